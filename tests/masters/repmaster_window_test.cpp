// The workbench window of the report master over a real pair of catalogues,
// before and after the user adds a column. With TALVEK_SCREENSHOTS set the
// two pictures are saved there.
#include "RepMasterFixture.h"
#include "ShowWorkbenchWindow.h"
#include "Screenshots.h"

#include "workbench/fmUpgrade.h"

TEST_F(RepMasterTest, WindowShowsBothTreesBeforeAndAfterAColumnAdd)
{
    // SALES gets one extra column, C4, under header H1 in the new version. STOCK is equal on both
    // sides, ORDERS exists just in the new file and OLD_REPORT just in the installed one.
    TReportPtr sales = MakeReport(QStringLiteral("SALES"));
    TXRHeaderItem* c4 = sales->FindItem(QStringLiteral("H1"))->AddSubItem();
    c4->Name = QStringLiteral("C4");
    c4->Description = QStringLiteral("Сумма с НДС");
    c4->GetColumn()->Alias = QStringLiteral("C4");
    newPath = dir.filePath(QStringLiteral("NEW/REPMAN.DAT"));
    curPath = dir.filePath(QStringLiteral("CUR/REPMAN.DAT"));
    QDir(dir.path()).mkpath(QStringLiteral("NEW"));
    QDir(dir.path()).mkpath(QStringLiteral("CUR"));
    WriteReports(newPath, {sales, MakeReport(QStringLiteral("STOCK")), MakeReport(QStringLiteral("ORDERS"))});
    WriteReports(curPath, {MakeReport(QStringLiteral("SALES")), MakeReport(QStringLiteral("STOCK")),
                           MakeReport(QStringLiteral("OLD_REPORT"))});

    TfmUpgrade window(nullptr, Rep);
    ShowWorkbenchWindow(window, newPath, curPath);
    // An ASSERT inside the helper returns from the helper alone, so the test has to check for it
    // and stop here.
    ASSERT_FALSE(HasFatalFailure());
    TWorkbench& bench = window.Bench();

    TUpgradeNode* report = Find(bench.NewTree(), QStringLiteral("SALES:Отчет SALES"));
    ASSERT_TRUE(report);
    // Opened from the top down, the report first and then its column list, so that the new column
    // can be found and selected.
    bench.NewTree().Expand(report);
    TUpgradeNode* columns = Find(bench.NewTree(), QStringLiteral("SALES:Отчет SALES/Колонки"));
    bench.NewTree().Expand(columns);
    TUpgradeNode* column = Find(bench.NewTree(), QStringLiteral("SALES:Отчет SALES/Колонки/Сумма с НДС"));
    ASSERT_TRUE(column);
    bench.NewTree().Select(column);
    window.Refresh();
    // One added column is enough to mark the whole report as different, while the column itself is
    // new.
    EXPECT_EQ(report->State(), nsDiff);
    EXPECT_EQ(column->State(), nsNew);
    EXPECT_EQ(Find(bench.NewTree(), QStringLiteral("ORDERS:Отчет ORDERS"))->State(), nsNew);
    EXPECT_EQ(Find(bench.CurTree(), QStringLiteral("OLD_REPORT:Отчет OLD_REPORT"))->State(), nsNew);
    SaveScreenshot(&window, "repmaster_before");

    // The command works on the selection made above, the new column.
    bench.AddCommand();
    window.Refresh();
    EXPECT_EQ(column->State(), nsNone);
    EXPECT_EQ(report->State(), nsNone);
    // C4 lands after C2, inside H1, and not at the end after C3: the add keeps the column's place
    // in the header tree.
    EXPECT_EQ(HeaderNames(*Installed(QStringLiteral("SALES")), true), (QStringList{"C1", "C2", "C4", "C3"}));
    TUpgradeNode* added = Find(bench.CurTree(), QStringLiteral("SALES:Отчет SALES/Колонки/Сумма с НДС"));
    ASSERT_TRUE(added);
    bench.CurTree().Expand(added->Parent());
    bench.CurTree().Select(added);
    window.Refresh();
    SaveScreenshot(&window, "repmaster_after");
    window.hide();
    // The run is released while the window and its workbench still exist.
    bench.ReleaseRun();
}
