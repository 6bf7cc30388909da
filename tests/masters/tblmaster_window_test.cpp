// The workbench window over a real pair of catalogues, before and after the
// user merges a table. With TALVEK_SCREENSHOTS set the two pictures are saved
// there (run under a display server to look at them).
#include "TblMasterFixture.h"
#include "ShowWorkbenchWindow.h"
#include "Screenshots.h"

#include "workbench/fmUpgrade.h"

#include <QImage>
#include <QPixmap>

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
