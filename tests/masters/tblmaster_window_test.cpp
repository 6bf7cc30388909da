// The workbench window over a real pair of catalogues, before and after the
// user merges a table. With TALVEK_SCREENSHOTS set the two pictures are saved
// there (run under a display server to look at them).
#include "TblMasterFixture.h"
#include "ShowWorkbenchWindow.h"
#include "Screenshots.h"

#include "../database/CheckedLogonUsers.h"
#include "../platform/FbTestDatabase.h"

#include "commonwin/ModalRun.h"
#include "configbase/ConfigBase.h"
#include "database/CallRestrCond.h"
#include "database/ConfigDB.h"
#include "database/DatabaseServices.h"
#include "queries/QueryMan.h"
#include "querieswin/BatchWindows.h"
#include "tables/BatchOperations.h"
#include "tables/TableServices.h"
#include "workbench/UpgradeTreeView.h"
#include "workbench/fmUpgrade.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QPushButton>
#include <QScopeGuard>
#include <QPixmap>
#include <QTest>

TEST_F(TblMasterTest, WindowShowsBothTreesBeforeAndAfterAMerge)
{
    // The pair "sample-dats" writes for a newcomer.
    TSamplePair pair;
    ASSERT_TRUE(WriteSampleTablePair(dir.path(), pair));
    newPath = pair.NewPath;
    curPath = pair.CurPath;

    TfmUpgrade window(nullptr, Tbl);
    ShowWorkbenchWindow(window, newPath, curPath);
    ASSERT_FALSE(HasFatalFailure());
    TWorkbench& bench = window.Bench();

    TUpgradeNode* orders = Find(bench.NewTree(), QStringLiteral("ORDERS"));
    ASSERT_TRUE(orders);
    bench.NewTree().Expand(orders);
    bench.NewTree().Expand(orders->Child(11));
    bench.NewTree().Select(orders->Child(11)->LastChild());
    window.Refresh();
    EXPECT_EQ(orders->State(), nsDiff);
    EXPECT_EQ(orders->Child(11)->LastChild()->State(), nsNew);
    EXPECT_EQ(Find(bench.NewTree(), QStringLiteral("STORES"))->State(), nsNew);
    EXPECT_EQ(Find(bench.CurTree(), QStringLiteral("OLD_TABLE"))->State(), nsNew);
    EXPECT_EQ(Find(bench.NewTree(), QStringLiteral("GOODS"))->State(), nsNone);

    SaveScreenshot(&window, "tblmaster_before");

    // The user merges ORDERS ("Дополнить ->") and answers Yes.
    bench.NewTree().Select(orders);
    bench.RaiseCommand();
    bench.NewTree().Select(orders->Child(11)->LastChild());
    window.Refresh();
    EXPECT_EQ(orders->State(), nsNone);
    EXPECT_EQ(Installed(QStringLiteral("ORDERS"))->Fields.Count(), 5);
    SaveScreenshot(&window, "tblmaster_after");
    window.hide();
    bench.ReleaseRun();
}

// Both trees keep their selection in view; the one the keyboard is in shows
// it in the selection colour, the other in quiet grey, and a click on the
// other tree moves both.
TEST_F(TblMasterTest, TheTreeWithTheKeyboardIsShown)
{
    TTablePtr wider = MakeTable(QStringLiteral("CLIENTS"));
    wider->FindField(QStringLiteral("F1"))->Length = 40;
    WriteBoth({wider, MakeTable(QStringLiteral("GOODS"))},
              {MakeTable(QStringLiteral("CLIENTS")), MakeTable(QStringLiteral("GOODS"))});

    TfmUpgrade window(nullptr, Tbl);
    ShowActive(window);
    ASSERT_FALSE(HasFatalFailure());
    TWorkbench& bench = window.Bench();
    bench.NewTree().Select(Find(bench.NewTree(), QStringLiteral("GOODS")));
    bench.CurTree().Select(Find(bench.CurTree(), QStringLiteral("GOODS")));
    window.Refresh();

    // The colour a tree paints its selected row in, at the row's right end.
    const auto selectionColour = [](TUpgradeTreeView* view) {
        const QRect row = view->visualRect(view->currentIndex());
        const QImage image = view->viewport()->grab().toImage();
        return image.pixelColor(row.right() - 2, row.center().y());
    };
    const QPalette palette = window.palette();
    const QColor focused = palette.color(QPalette::Active, QPalette::Highlight);
    const QColor quiet = UnfocusedSelectionColour(palette);
    // The style shades a row a little: a colour is the nearer of the two.
    const auto nearer = [&](const QColor& seen) {
        const auto distance = [&seen](const QColor& c) {
            return std::abs(seen.red() - c.red()) + std::abs(seen.green() - c.green()) + std::abs(seen.blue() - c.blue());
        };
        return distance(focused) < distance(quiet) ? QStringLiteral("selection") : QStringLiteral("grey");
    };
    ASSERT_GT(std::abs(focused.blue() - quiet.blue()) + std::abs(focused.red() - quiet.red()), 60);
    for (TUpgradeTreeView* target : {window.tvCur, window.tvNew, window.tvCur}) {
        TUpgradeTreeView* other = target == window.tvNew ? window.tvCur : window.tvNew;
        SCOPED_TRACE(target == window.tvNew ? "new tree clicked" : "installed tree clicked");
        const QRect row = target->visualRect(target->currentIndex());
        QTest::mouseClick(target->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
        ASSERT_EQ(QApplication::focusWidget(), target);
        EXPECT_EQ(nearer(selectionColour(target)), "selection");
        EXPECT_EQ(nearer(selectionColour(other)), "grey");
    }
    SaveScreenshot(&window, "tblmaster_installed_tree_has_the_keyboard");
    window.tvNew->setFocus();
    SaveScreenshot(&window, "tblmaster_new_tree_has_the_keyboard");
    window.hide();
    bench.ReleaseRun();
}

namespace {

class TBatchAdministrator : public IConfigOperator {
public:
    QString OperatorCode() override { return QStringLiteral("admin"); }
    QString OperatorName() override { return QStringLiteral("Администратор"); }
    bool IsAdministrator() override { return true; }
    bool BranchAccessEnabled() override { return false; }
    int ReadBranchValue(TDescript&) override { return 0; }
    int WriteBranchValue(TDescript&, const TMValue&) override { return 0; }
    void WriteEvent(const QString&, const QString&) override {}
};

// A table of the batch's database: an integer key ID and a text NAME.
TTablePtr BatchTable(const QString& alias)
{
    auto info = std::make_shared<TTblInfo>();
    info->Alias = info->TableName = alias;
    info->Caption = QStringLiteral("Таблица ") + alias;
    info->DbAlias = QStringLiteral("BATCHDB");
    info->ServerType = 4;
    for (const char* name : {"ID", "NAME"}) {
        TTblField* f = info->Fields.Add();
        f->Alias = f->FieldName = QString::fromUtf8(name);
        f->FieldType = name[0] == 'I' ? 0 : 1;
        f->SubType = name[0] == 'I' ? 11 : 33;
        f->Length = name[0] == 'I' ? 0 : 20;
        f->NotNull = name[0] == 'I';
    }
    TTblIndex* key = info->Indexes.Add();
    key->IndexName = QStringLiteral("PK_") + alias;
    key->KeyFields = QStringLiteral("ID");
    key->Primary = key->Unique = true;
    return info;
}

}  // namespace

// One run of the program: the batch opened once (the first logon reads the
// table catalogue), the table master deletes BIG and adds NEWT in the
// installed catalogue by its keys, and the batch opened again (as the logon's
// restructuring question opens it) works from the catalogue as it now
// stands: it lists NEWT and not BIG, asks about every missing table by its
// name, and NEWT stands in the database afterwards, rows and all.
TEST_F(TblMasterTest, TheBatchAfterTheTableMasterWorksFromTheCatalogueAsItStands)
{
    TFbTestDatabase db(QStringLiteral("BATCHDB"));
    db.Exec("CREATE TABLE GOODS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20))");
    WriteBoth({BatchTable(QStringLiteral("GOODS")), BatchTable(QStringLiteral("NEWT"))},
              {BatchTable(QStringLiteral("GOODS")), BatchTable(QStringLiteral("BIG"))});
    const QString procs = dir.filePath(QStringLiteral("proc.dat"));
    {
        TConfigBase base;
        ASSERT_TRUE(base.Create(procs, 512));
        base.SetVersion(86, QStringLiteral("QR"));
        base.Close();
    }
    ProcQueryMan().UseDatabasePaths = false;
    ProcQueryMan().DatFiles = QStringList{procs + QStringLiteral("=0")};
    CallRestrCond() = TCallRestrCond();
    UpgradeSettings()->MasterProt = false;
    // The services the program lends, an administrator logged on.
    TBatchAdministrator admin;
    TServiceScope<IConfigOperator> adminScope(&admin);
    TCheckedUsers loggedOn;
    TServiceScope<ILogonUsers> usersScope(&loggedOn);
    RegisterTableServices();
    RegisterDatabaseServices();
    RegisterBatchWindows();
    const auto cleanUp = qScopeGuard([] {
        ReleaseBatchWindows();
        ReleaseDatabaseServices();
        ReleaseTableServices();
        FreeGlobalTblMan();
        ProcQueryMan().DatFiles.clear();
        ProcQueryMan().UseDatabasePaths = true;
        CallRestrCond() = TCallRestrCond();
    });
    // The first logon reads the installation's catalogue.
    GlobalTblMan().SetDatFiles({{curPath, 0}});
    GlobalTblMan().LoadCatalog();

    // The batch window as the user meets it: its tables listed, then
    // "Выполнить" with "Создание" alone, or "Выход".
    QStringList listed;
    bool run = false;
    TModalPresenterScope modal([&](QDialog& d) {
        auto& pack = dynamic_cast<TfmPack&>(d);
        listed.clear();
        for (const TBatchTable& t : pack.Model().Tables)
            listed << t.Item->TblInfo->Alias;
        if (!run) {
            pack.buCancel->click();
            return pack.result();
        }
        for (QCheckBox* box : {pack.cbRestruct, pack.cbProc})
            if (box->isChecked())
                box->click();
        SaveScreenshot(&pack, "batch_after_the_table_master");
        pack.buOK->click();
        return pack.result();
    });
    IDatabaseServices& services = TService<IDatabaseServices>::Get();
    services.ShowBatchOperations();
    EXPECT_EQ(listed, (QStringList{"GOODS", "BIG"}));

    // The table master: BIG deleted (Ctrl+D), NEWT added (Ctrl+A).
    {
        TfmUpgrade window(nullptr, Tbl);
        ShowActive(window);
        ASSERT_FALSE(HasFatalFailure());
        TWorkbench& bench = window.Bench();
        window.tvCur->setFocus();
        bench.CurTree().Select(Find(bench.CurTree(), QStringLiteral("BIG")));
        QTest::keyClick(window.tvCur, Qt::Key_D, Qt::ControlModifier);
        window.tvNew->setFocus();
        bench.NewTree().Select(Find(bench.NewTree(), QStringLiteral("NEWT")));
        QTest::keyClick(window.tvNew, Qt::Key_A, Qt::ControlModifier);
        window.Refresh();
        SaveScreenshot(&window, "tblmaster_before_the_batch");
        window.hide();
        bench.ReleaseRun();
    }
    EXPECT_FALSE(Installed(QStringLiteral("BIG")));
    ASSERT_TRUE(Installed(QStringLiteral("NEWT")));

    boxes.clear();
    run = true;
    services.ShowBatchOperations();
    EXPECT_EQ(listed, (QStringList{"GOODS", "NEWT"}));
    QStringList asked;
    for (const QString& box : boxes)
        if (box.endsWith(QStringLiteral(" не найдена. Создать таблицу?")))
            asked << box;
    EXPECT_EQ(asked, QStringList{"Таблица NEWT не найдена. Создать таблицу?"});
    ASSERT_FALSE(boxes.empty());
    EXPECT_TRUE(boxes.back().startsWith(QStringLiteral("Обработка завершена.\n"))) << boxes.back().toStdString();
    EXPECT_FALSE(boxes.back().contains(QStringLiteral("Ошибок - 1"))) << boxes.back().toStdString();

    // The table is there for rows.
    db.Exec("INSERT INTO NEWT (ID, NAME) VALUES (7, 'новая')");
    EXPECT_EQ(db.Scalar("SELECT NAME FROM NEWT WHERE ID = 7").toString(), QStringLiteral("новая"));
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'BIG'").toInt(), 0);
}
