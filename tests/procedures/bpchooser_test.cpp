// What "Бизнес-процедуры" lists over a catalogue made in the test: the group
// filter, both sorts, the count, the full alias chosen; and the wizard calls
// of the catalogue through the host's window service.
#include "CatalogueTestUtil.h"

#include "procedures/BPChooser.h"
#include "procedures/BPMan.h"

namespace {

using namespace Qt::StringLiterals;

// Drives the procedure chooser and the catalogue's wizard calls without a real window. Make writes
// descriptions into a temporary DAT file and registers it with man; a TBPChooser over that
// catalogue is then filled, filtered and sorted, and its rows, status text and choice are compared
// as plain texts. The wizard test puts a recording window into a service scope, so EditInWizard
// and RunWizard reach it, and its exceptions are expected to end as message boxes collected by the
// base fixture. Make has to come before Fill.
class BPChooserTest : public CatalogueFixture {
protected:
    // Each entry is group, alias and caption in UTF-8. They all go into the one file BP.DAT, so a
    // test calls this once.
    void Make(std::initializer_list<std::array<const char*, 3>> procs)
    {
        const QString path = MakeDat(u"BP.DAT"_s, "BP", 50, [&](TConfigBase& base) {
            for (const auto& p : procs) {
                TBPInfo info;
                info.Group = QString::fromUtf8(p[0]);
                info.Alias = QString::fromUtf8(p[1]);
                info.Caption = QString::fromUtf8(p[2]);
                info.SaveToBase(base);
            }
        });
        man.AddDatFile(path, 50);
    }
    static QStringList Texts(const TBPChooser& chooser)
    {
        QStringList out;
        for (const auto& row : chooser.Rows())
            out << row.Text;
        return out;
    }
    QString SelectedText(const TBPChooser& chooser) const
    {
        // Selected is -1 when no row is selected, so it is checked before it is used as an index.
        return chooser.Selected < 0 ? u"<none>"_s : chooser.Rows()[size_t(chooser.Selected)].Text;
    }

    TBPMan man;
};

TEST_F(BPChooserTest, AnEmptyCatalogue)
{
    Make({});
    TBPChooser chooser(man);
    chooser.Fill();
    EXPECT_TRUE(chooser.Rows().empty());
    EXPECT_FALSE(chooser.OkEnabled());
    // The group list holds its empty entry, the one for no filter, even when there are no
    // procedures.
    EXPECT_EQ(chooser.Groups(), QStringList({QString()}));
    EXPECT_EQ(chooser.StatusText(), u"0 шаблон(а,ов)"_s);
    EXPECT_FALSE(chooser.Choose());
    EXPECT_EQ(chooser.Chosen, nullptr);
}

TEST_F(BPChooserTest, GroupsSortsAndFullAliases)
{
    Make({{"Склад", "Приход", "Б приход"},
          {"Склад", "Расход", "А расход"},
          {"Основная", "Печать", "В печать"},
          {"склад", "Остаток", "Г остаток"},
          {"Касса", "Ордер", "Д ордер"}});
    TBPChooser chooser(man);
    chooser.Fill();
    // Sorted without regard to case, as the list box sorts; the file keeps
    // one spelling of a group, the description its own.
    EXPECT_EQ(Texts(chooser), QStringList({u"Касса.Ордер"_s, u"Печать"_s, u"Склад.Остаток"_s,
                                           u"Склад.Приход"_s, u"Склад.Расход"_s}));
    // Four entries for five procedures: the empty one, Касса, Основная, and a single entry for
    // both spellings of Склад.
    EXPECT_EQ(chooser.Groups(), QStringList({QString(), u"Касса"_s, u"Основная"_s, u"склад"_s}));
    EXPECT_EQ(chooser.Selected, 0);
    EXPECT_TRUE(chooser.OkEnabled());
    EXPECT_EQ(chooser.StatusText(), u"5 шаблон(а,ов)"_s);

    // The group in capitals takes both spellings, under aliases.
    chooser.FilterByGroup(u"склад"_s);
    EXPECT_EQ(Texts(chooser), QStringList({u"Остаток"_s, u"Приход"_s, u"Расход"_s}));
    // Index 1 is Приход. The row shows the short alias, yet Choose has to answer with the group in
    // front.
    chooser.Selected = 1;
    ASSERT_TRUE(chooser.Choose());
    EXPECT_EQ(chooser.ChosenAlias, u"Склад.Приход"_s);

    // Sorted by caption, the chosen procedure stays selected.
    EXPECT_TRUE(chooser.SortBy(1));
    // Остаток, Приход and Расход carry the captions Г, Б and А, so the order turns round and the
    // selected procedure is in the middle both times.
    EXPECT_EQ(Texts(chooser), QStringList({u"А расход"_s, u"Б приход"_s, u"Г остаток"_s}));
    EXPECT_EQ(SelectedText(chooser), u"Б приход"_s);
    EXPECT_FALSE(chooser.SortBy(1)) << "the sort column again changes nothing";
    EXPECT_EQ(SelectedText(chooser), u"Б приход"_s);

    // A group chosen after the sort by caption lists captions; back by alias, aliases.
    chooser.FilterByGroup(u"Основная"_s);
    EXPECT_EQ(Texts(chooser), QStringList({u"В печать"_s}));
    ASSERT_TRUE(chooser.Choose());
    EXPECT_EQ(chooser.ChosenAlias, u"Печать"_s) << "the default group's alias alone";
    EXPECT_TRUE(chooser.SortBy(0));
    chooser.FilterByGroup(u"Касса"_s);
    EXPECT_EQ(Texts(chooser), QStringList({u"Ордер"_s}));

    // The empty entry: every procedure under its full name again.
    chooser.FilterByGroup(QString());
    EXPECT_EQ(Texts(chooser).size(), 5);
    EXPECT_EQ(Texts(chooser).first(), u"Касса.Ордер"_s);

    chooser.FilterByGroup(u"Нет такой"_s);
    EXPECT_FALSE(chooser.OkEnabled());
    EXPECT_FALSE(chooser.Choose());
}

TEST_F(BPChooserTest, SortingKeepsTheLastOfEqualTexts)
{
    Make({{"А", "Один", "Общее"}, {"Б", "Два", "Общее"}, {"В", "Три", "Другое"}});
    TBPChooser chooser(man);
    chooser.Fill();
    chooser.Selected = 0;  // А.Один
    ASSERT_TRUE(chooser.SortBy(1));
    EXPECT_EQ(Texts(chooser), QStringList({u"Другое"_s, u"Общее"_s, u"Общее"_s}));
    // By caption the rows are Другое, Общее, Общее. The selected caption Общее matches rows 1 and
    // 2, and the selection lands on the last match, 2.
    EXPECT_EQ(chooser.Selected, 2);
    chooser.Selected = -1;
    ASSERT_TRUE(chooser.SortBy(0));
    EXPECT_EQ(chooser.Selected, -1);
}

class TWizardWindow : public IBPWizardWindow {
public:
    std::shared_ptr<TBPInfo> EditBPInWizard(TBPMan& catalogue, const QString& fullAlias) override
    {
        // The call is noted before the throw, so failing calls appear in Calls too.
        Calls << u"edit "_s + fullAlias;
        if (Fail)
            throw Exception(u"Библиотека не загружена"_s);
        // An Answer the catalogue does not know gives a null pointer, which plays the cancelled
        // wizard.
        return catalogue.FindInfo(Answer);
    }
    bool OpenBPWizard(TBPMan&) override
    {
        Calls << u"open"_s;
        if (Fail)
            throw Exception(u"Библиотека не загружена"_s);
        return true;
    }
    QStringList Calls;
    QString Answer;
    bool Fail = false;
};

TEST_F(BPChooserTest, WizardCallsAnsweredCancelledAndFailing)
{
    Make({{"Склад", "Приход", "П"}});
    man.Refresh();
    TWizardWindow window;
    TServiceScope<IBPWizardWindow> scope(&window);

    window.Answer = u"Склад.Приход"_s;
    std::shared_ptr<TBPInfo> edited = man.EditInWizard(u"склад.приход"_s);
    ASSERT_NE(edited, nullptr);
    EXPECT_EQ(edited->GetFullAlias(), u"Склад.Приход"_s);

    window.Answer = u"Нет.Такой"_s;
    EXPECT_EQ(man.EditInWizard(u"Склад.Приход"_s), nullptr) << "cancelled";
    EXPECT_TRUE(man.RunWizard());

    window.Fail = true;
    EXPECT_EQ(man.EditInWizard(u"Склад.Приход"_s), nullptr);
    EXPECT_FALSE(man.RunWizard());
    EXPECT_EQ(window.Calls, QStringList({u"edit склад.приход"_s, u"edit Склад.Приход"_s, u"open"_s,
                                         u"edit Склад.Приход"_s, u"open"_s}));
    // Two failing calls give two boxes, each with a full stop added to the message; the cancelled
    // edit adds none.
    EXPECT_EQ(boxes, QStringList({u"Библиотека не загружена."_s, u"Библиотека не загружена."_s}));
}

}  // namespace
