// The five masters over two databases started from their menu commands:
// each opens its workbench over both aliases, and a command changes the
// installed database while the window is up. With TALVEK_SCREENSHOTS set
// the pictures are saved there.
#include "Screenshots.h"
#include "TwoAliasFixture.h"

#include "commonwin/ModalRun.h"
#include "workbench/ToolServices.h"
#include "workbench/fmUpgrade.h"

#include <QTreeView>

namespace {

using TableMastersWindowTest = TTwoAliasTest;

// Starts each master by its entry as the menu does and takes over at the moment its window would
// open. All five run one after another on the same two databases, so what one adds is still there
// for the next.
TEST_F(TableMastersWindowTest, MenuCommandsOpenTheMastersOverTwoAliases)
{
    // The first list seeds the new database, the second the installed one. What only the first
    // has, such as OP2 or K2, can be added.
    Seed({"INSERT INTO LOCKOPER VALUES ('OP1', 'Печать', '0')", "INSERT INTO LOCKOPER VALUES ('OP2', 'Отчет', '0')",
          "INSERT INTO LOCKOPRM VALUES ('OP1', 'P1', 'Первый')", "INSERT INTO LOCKSOBJ VALUES ('B1', 'Документ', '0')",
          "INSERT INTO LOCKSPRM VALUES ('B1', 'P1', 'Номер', 'K', 'Cmp', 'lib.dll')",
          "INSERT INTO LOCKLIST VALUES ('OP1', 'B1', 'Документ', 2, 0, 'F1')",
          "INSERT INTO LST_FUNC VALUES ('K1', 'NAME', 2, 'f2', 'c', 'MOVIES')",
          "INSERT INTO LST_FUNC VALUES ('K2', 'NAME', 10, 'f10', 'c', 'MOVIES')",
          "INSERT INTO LST_ACT VALUES ('F', 'G', 'X', 1, 'K1', NULL, '1', 'A1')"},
         {"INSERT INTO LOCKOPER VALUES ('OP1', 'Печать старая', '0')",
          "INSERT INTO LOCKSOBJ VALUES ('B1', 'Документ', '0')",
          "INSERT INTO LST_FUNC VALUES ('K1', 'NAME', 2, 'old', 'c', 'MOVIES')"});
    // The row count covers what was seeded as well: LOCKOPER ends with 2, OP1 from the seed and
    // OP2 added. The null entries mean the window is only opened.
    const struct {
        MasterKind kind;
        const char* caption;
        const char* picture;
        const char* added;  // a new object the window adds
        const char* table;  // where it lands
        const char* rows;   // rows there afterwards
    } cases[] = {
        {LockOper, "Мастер монопольных операций", "lockoper", "OP2:Отчет", "LOCKOPER", "2"},
        {LockObj, "Мастер объектов блокировки", "lockobj", nullptr, nullptr, nullptr},
        {LockList, "Мастер настроек блокировок", "locklist", "OP1:Печать/Настройки/B1:Документ", "LOCKLIST", "1"},
        {LFun, "Мастер списка функций", "lfun", "MOVIES. Поле NAME. Номер 10", "LST_FUNC", "2"},
        {LAct, "Мастер списка действий", "lact", "F. Группа G.", "LST_ACT", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        UseKind(c.kind);
        int shown = 0;
        TModalPresenterScope scope([&](QDialog& d) {
            // Casting to a reference throws if some other dialog turns up.
            auto& window = dynamic_cast<TfmUpgrade&>(d);
            TWorkbench& bench = window.Bench();
            ++shown;
            EXPECT_TRUE(window.windowTitle().contains(QString::fromUtf8(c.caption)))
                << window.windowTitle().toStdString();
            EXPECT_FALSE(bench.NewTree().IsEmpty());
            // The installed database has no actions, so LAct may start with an empty tree there.
            EXPECT_FALSE(bench.CurTree().IsEmpty() && c.kind != LAct);
            window.resize(1100, 700);
            window.show();
            TUpgradeNode* top = bench.NewTree().Root(0);
            bench.NewTree().Expand(top, true);
            bench.NewTree().Select(top);
            // The tree was changed directly, so the window has to be brought up to date before the
            // picture.
            window.Refresh();
            SaveScreenshot(&window, QString::fromLatin1(c.picture) + QStringLiteral("_before"));
            if (c.added) {
                TUpgradeNode* added = FindNodeByPath(bench.NewTree(), QString::fromUtf8(c.added));
                // Testing the pointer first turns a wrong path into a failed check and not a
                // crash.
                EXPECT_TRUE(added && bench.AddNode(added, true, true));
                window.Refresh();
                SaveScreenshot(&window, QString::fromLatin1(c.picture) + QStringLiteral("_after"));
            }
            window.hide();
            // Ends the modal run as if the user had closed the window, which lets RunMasterEntry()
            // return.
            return int(QDialog::Accepted);
        });
        RunMasterEntry(c.kind);
        EXPECT_EQ(shown, 1);
        // Read after the master has ended, so the row has to be in the database and not just in
        // the tree.
        if (c.table)
            EXPECT_EQ(Rows(*curDb, QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(c.table)),
                      QStringList{QString::fromLatin1(c.rows)});
        // The aliases are asked for once per start; clearing the list keeps the count right for
        // the next case.
        EXPECT_EQ(aliases.Captions.size(), 1u);
        aliases.Captions.clear();
    }
    // front() is evaluated only when the check fails, and then the list is not empty.
    EXPECT_TRUE(boxes.empty()) << boxes.front().toStdString();
}

}  // namespace
