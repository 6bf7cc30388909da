// The workbench window of the screen-form master over a real pair of
// "FORMS.DAT" files: before and after "Добавить ->", and after a property
// replace. With TALVEK_SCREENSHOTS set the pictures are saved there.
#include "ScrMasterFixture.h"

#include "workbench/fmUpgrade.h"

TEST_F(ScrMasterTest, WindowBeforeAndAfterAnAddAndAPropertyReplace)
{
    WriteVersions();
    TfmUpgrade window(nullptr, Scr);
    ShowWorkbenchWindow(window, newPath, curPath);
    ASSERT_FALSE(HasFatalFailure());
    TWorkbench& bench = window.Bench();

    TUpgradeNode* added = Find(bench.NewTree(), QStringLiteral("ADDED:Новая"));
    ASSERT_TRUE(added);
    EXPECT_EQ(added->State(), nsNew);
    bench.NewTree().Select(added);
    window.Refresh();
    SaveScreenshot(&window, "scrmaster_before");

    bench.AddCommand();
    window.Refresh();
    EXPECT_EQ(added->State(), nsNone);
    EXPECT_TRUE(Stored(QStringLiteral("ADDED")));
    SaveScreenshot(&window, "scrmaster_after_add");

    TUpgradeNode* doc = Find(bench.NewTree(), QStringLiteral("DOC:Документ новый"));
    ASSERT_TRUE(doc);
    bench.NewTree().Expand(doc);
    bench.NewTree().Expand(doc->Child(4));
    TUpgradeNode* edits = doc->Child(4)->Child(5);
    bench.NewTree().Expand(edits);
    bench.NewTree().Expand(edits->Child(0));
    TUpgradeNode* text = edits->Child(0)->Child(2);
    ASSERT_EQ(text->State(), nsDiff);
    bench.NewTree().Select(text);
    bench.ReplaceCommand();
    bench.NewTree().Select(text);
    window.Refresh();
    EXPECT_NE(text->State(), nsDiff);
    EXPECT_EQ(Stored(QStringLiteral("DOC"))->Edits[0]->Text, QStringLiteral("Текст Edit1 новый"));
    SaveScreenshot(&window, "scrmaster_after_replace");
    window.hide();
    bench.ReleaseRun();
}
