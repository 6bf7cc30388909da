// The workbench window over a real pair of catalogues, before and after the
// user merges a table. With TALVEK_SCREENSHOTS set the two pictures are saved
// there (run under a display server to look at them).
#include "TblMasterFixture.h"
#include "ShowWorkbenchWindow.h"
#include "Screenshots.h"

#include "workbench/UpgradeTreeView.h"
#include "workbench/fmUpgrade.h"

#include <QApplication>
#include <QImage>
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
