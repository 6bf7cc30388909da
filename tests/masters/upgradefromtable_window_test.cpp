// The masters kept in database tables as the menu starts them: the alias
// chooser, the workbench window over both databases and an add in it.
#include "Screenshots.h"
#include "TableUpgradeFixture.h"

#include "databasewin/DatabaseWindows.h"
#include "databasewin/SelAliases.h"
#include "masters/AliasChooser.h"
#include "masters/UpgrMirr.h"
#include "commonwin/ModalRun.h"
#include "workbench/fmUpgrade.h"

#include <QComboBox>
#include <QPushButton>

namespace {

// Drives the table-kept masters from UpgradeMirrors() down to the rows of the installed database.
// SetUp seeds two databases so that mirror 1 is in both and mirror 2 in the new one alone.
// RunMirrors answers the modal dialogs from a presenter: the alias chooser first, then the
// workbench window, where the test's own callback runs. Afterwards a test checks the window count,
// the message boxes or the tables. The base SetUp has to run first, since newDb and curDb are used
// right after it.
class TableMasterWindowTest : public TableUpgradeTest {
public:
    void SetUp() override
    {
        TableUpgradeTest::SetUp();
        chooser.reset();
        RegisterAliasChooser();
        RegisterDatabaseWindows();
        for (TFbTestDatabase* db : {&*newDb, &*curDb}) {
            db->Exec("INSERT INTO LST_MIRRORS VALUES (1, 'Приход товара', 'склад')");
            db->Exec("INSERT INTO LST_METHODS VALUES (10, 1, '1', 'по накладной')");
            db->Exec("INSERT INTO LST_MFIELDS VALUES (100, 10, 'SUMMA', 'S*1.2')");
        }
        // Mirror 2 stays out of curDb, so it compares as nsNew; adding it takes LST_MIRRORS there
        // from one row to two.
        newDb->Exec("INSERT INTO LST_MIRRORS VALUES (2, 'Расход товара', 'склад')");
        newDb->Exec("INSERT INTO LST_METHODS VALUES (11, 2, '1', 'по счету')");
        newDb->Exec("INSERT INTO LST_MDATASETS VALUES (300, 2, 'OUT')");
    }
    void TearDown() override
    {
        ReleaseDatabaseWindows();
        ReleaseAliasChooser();
        TableUpgradeTest::TearDown();
    }

    // The menu's entry; the chooser gets the two aliases, the window the
    // action (when it is shown at all).
    void RunMirrors(const QString& newAlias, const QString& curAlias, const std::function<void(TfmUpgrade&)>& inWindow)
    {
        TModalPresenterScope scope([&](QDialog& d) {
            if (auto* sel = dynamic_cast<TSelAliases*>(&d)) {
                sel->FormShow();
                sel->cbNewBDEAlias->setCurrentIndex(sel->cbNewBDEAlias->findText(newAlias));
                sel->cbCurBDEAlias->setCurrentIndex(sel->cbCurBDEAlias->findText(curAlias));
                sel->OkBtn->click();
                // A refused pair of aliases leaves the dialog unaccepted after the click; reject()
                // then ends it with a refusal, and the window branch below is not reached.
                if (sel->result() != QDialog::Accepted)
                    sel->reject();
                return sel->result();
            }
            // The cast is to a reference, so an unexpected dialog throws std::bad_cast instead of
            // being counted as a window.
            auto& window = dynamic_cast<TfmUpgrade&>(d);
            ++windows;
            window.show();
            window.Refresh();
            inWindow(window);
            window.hide();
            return int(QDialog::Accepted);
        });
        UpgradeMirrors();
        EXPECT_FALSE(RunningTableUpgrade()) << "released with the window";
    }
    int windows = 0;
};

TEST_F(TableMasterWindowTest, AddInTheWindow)
{
    RunMirrors("UPG_NEW", "UPG_CUR", [this](TfmUpgrade& window) {
        TWorkbench& bench = window.Bench();
        EXPECT_EQ(bench.Caption.count(" - Отражение документов"), 1);
        TUpgradeNode* node = Find(bench.NewTree(), "Расход товара");
        ASSERT_TRUE(node);
        EXPECT_EQ(node->State(), nsNew);
        bench.NewTree().Select(node);
        window.Refresh();
        SaveScreenshot(&window, "mirrors_before_add");
        // The command works on the tree's selection, which is why the node is selected and the
        // window refreshed before it.
        bench.AddCommand();
        window.Refresh();
        TUpgradeNode* added = Find(bench.CurTree(), "Расход товара/Методы/1");
        ASSERT_TRUE(added);
        bench.CurTree().Expand(added->Parent()->Parent(), true);
        bench.CurTree().Select(added);
        window.Refresh();
        SaveScreenshot(&window, "mirrors_after_add");
    });
    EXPECT_EQ(windows, 1);
    EXPECT_EQ(Count(*curDb, "LST_MIRRORS"), 2);
    // SetUp put OUT into newDb alone, so one row here shows that the add carried the mirror's
    // datasets along with its methods.
    EXPECT_EQ(Count(*curDb, "LST_MDATASETS", "DSNAME = 'OUT'"), 1);
    EXPECT_TRUE(NoOpenTransaction());
}

TEST_F(TableMasterWindowTest, TheSameAliasTwiceIsRefused)
{
    RunMirrors("UPG_NEW", "UPG_NEW", [](TfmUpgrade&) {});
    EXPECT_EQ(windows, 0);
    EXPECT_NE(std::find(boxes.begin(), boxes.end(), QString("Сам с собой сравниваться не буду.")), boxes.end());
}

}  // namespace
