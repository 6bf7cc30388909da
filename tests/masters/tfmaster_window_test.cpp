// The workbench window of the table-form master over a real pair of
// catalogues, before and after the user merges a form ("Дополнить ->").
// With TALVEK_SCREENSHOTS set the two pictures are saved there.
#include "TfMasterFixture.h"
#include "ShowWorkbenchWindow.h"
#include "Screenshots.h"

#include "workbench/fmUpgrade.h"

// Drives a real window through one merge: it writes two catalogues that differ by a PHONE column
// in CLIENTS and by one form present on each side alone, checks the node states, runs the command
// on CLIENTS and checks the states and the installed form again.
TEST_F(TfMasterTest, WindowShowsBothTreesBeforeAndAfterAMerge)
{
    auto clients = MakeForm(QStringLiteral("CLIENTS"));
    clients->Columns.Add()->FieldName = QStringLiteral("PHONE");
    WriteFormCatalog(newPath, {clients, MakeForm(QStringLiteral("GOODS")), MakeForm(QStringLiteral("STORES"))});
    WriteFormCatalog(curPath, {MakeForm(QStringLiteral("CLIENTS")), MakeForm(QStringLiteral("GOODS")),
                               MakeForm(QStringLiteral("OLD_FORM"))});

    TfmUpgrade window(nullptr, Tf);
    ShowWorkbenchWindow(window, newPath, curPath);
    // A fatal assertion inside the helper returns only from the helper, so the failure has to be
    // tested for here before the window is used.
    ASSERT_FALSE(HasFatalFailure());
    TWorkbench& bench = window.Bench();

    TUpgradeNode* form = Find(bench.NewTree(), QStringLiteral("CLIENTS"));
    ASSERT_TRUE(form);
    bench.NewTree().Expand(form);
    bench.NewTree().Expand(form->Child(tfpColumns));
    bench.NewTree().Select(form->Child(tfpColumns)->LastChild());
    window.Refresh();
    EXPECT_EQ(form->State(), nsDiff);
    EXPECT_EQ(form->Child(tfpColumns)->LastChild()->State(), nsNew);
    EXPECT_EQ(Find(bench.NewTree(), QStringLiteral("STORES"))->State(), nsNew);
    EXPECT_EQ(Find(bench.CurTree(), QStringLiteral("OLD_FORM"))->State(), nsNew);
    SaveScreenshot(&window, "tfmaster_before");

    // The command works on the selected node, so the selection moves from the column back to the
    // whole form first.
    bench.NewTree().Select(form);
    bench.RaiseCommand();
    bench.NewTree().Select(form->Child(tfpColumns)->LastChild());
    window.Refresh();
    // The same new-tree node went from nsDiff to nsNone: the merge updates its state in place,
    // without the trees being opened again.
    EXPECT_EQ(form->State(), nsNone);
    auto installed = Installed(QStringLiteral("CLIENTS"));
    EXPECT_EQ(installed->ColumnKeys().last(), QStringLiteral("PHONE"));
    SaveScreenshot(&window, "tfmaster_after");
    window.hide();
    bench.ReleaseRun();
}
