// TTblMan::ExecuteMaster over a window answered in code: the caption and
// modes it hands over, the choice it takes back, the save hook it lends and
// puts back, and a failing window shown with a beep and answered false.
#include "TblTestUtil.h"

#include "platform/Exception.h"

namespace {

struct TWindow : ITableMasterWindow {
    std::function<bool(TTblMan&, TTblMasterRun&)> Answer;
    bool Run(TTblMan& man, QObject*, TTblMasterRun& run) override { return Answer(man, run); }
};

class TblManMaster_ : public TblFixture {
protected:
    TblManMaster_() { TService<ITableMasterWindow>::Register(&window); }
    ~TblManMaster_() override { TService<ITableMasterWindow>::Register(nullptr); }
    TWindow window;
    TTblMan man;
};

TEST_F(TblManMaster_, ModesChoicesAndFailures)
{
    man.SetCurrentFile(QStringLiteral("/x/TBLMAN.DAT"));
    bool hookBefore = false;
    man.OnSaved = [&] { hookBefore = true; };
    std::vector<TTblMasterRun> runs;
    window.Answer = [&](TTblMan& m, TTblMasterRun& run) {
        runs.push_back(run);
        m.OnSaved = [] {};  // the window lends its own
        run.ChosenAlias = QStringLiteral("B");
        run.ChosenAliases = {QStringLiteral("A"), QStringLiteral("C")};
        return true;
    };
    EXPECT_TRUE(man.ExecuteMaster(nullptr, nullptr, false, nullptr));
    EXPECT_EQ(runs.back().Caption, QStringLiteral("Описания таблиц баз данных  (Файл: /x/TBLMAN.DAT)"));
    EXPECT_FALSE(runs.back().Chooser);
    QString alias;
    EXPECT_TRUE(man.ExecuteMaster(nullptr, &alias, false, nullptr));
    EXPECT_EQ(alias, QStringLiteral("B"));
    EXPECT_TRUE(runs.back().Chooser && !runs.back().MultiSelect && !runs.back().Importing);
    QStringList list = {QStringLiteral("Z")};
    EXPECT_TRUE(man.ExecuteMaster(nullptr, &alias, true, &list));
    EXPECT_EQ(list, QStringList({"Z", "A", "C"}));
    EXPECT_EQ(runs.back().Caption, QStringLiteral("Импорт описания таблицы  (Файл: /x/TBLMAN.DAT)"));
    EXPECT_TRUE(runs.back().MultiSelect && runs.back().Importing);
    ASSERT_TRUE(man.OnSaved);
    man.OnSaved();
    EXPECT_TRUE(hookBefore);

    // Cancelled: false, the alias as it was.
    window.Answer = [](TTblMan&, TTblMasterRun&) { return false; };
    alias = QStringLiteral("KEEP");
    EXPECT_FALSE(man.ExecuteMaster(nullptr, &alias, false, nullptr));
    EXPECT_EQ(alias, QStringLiteral("KEEP"));

    // A failing window: shown, false.
    window.Answer = [](TTblMan&, TTblMasterRun&) -> bool { throw Exception(QStringLiteral("Сбой окна")); };
    boxes.clear();
    EXPECT_FALSE(man.ExecuteMaster(nullptr, nullptr, false, nullptr));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("Сбой окна")));
}

} // namespace
