// The table-form master offscreen: opened by system procedure 3, as a
// chooser and as the import chooser; the protocol of a table-form
// comparison; the editor's trees page in both modes.
#include "../QtPrinters.h"
#include "../Screenshots.h"
#include "../commonwin/WindowTestUtils.h"
#include "TfEditFormFixture.h"

#include "admin/MenuAdmin.h"
#include "admin/SystemProcedures.h"
#include "platform/Registry.h"
#include "tableforms/TfCompare.h"
#include "tableformswin/ComProtDlg.h"
#include "tableformswin/TfListForm.h"
#include "tableformswin/TfTreePage.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTreeWidget>

namespace tflistform_test {

// Reads the top-level rows in the order they are shown, so comparing the result checks the sorting
// as well as the texts. Child rows are not visited.
QStringList Column(QTreeWidget* tree, int column)
{
    QStringList texts;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        texts << tree->topLevelItem(i)->text(column);
    return texts;
}

// Gives each test a form file with BANKS and ACTS added and the "Chief" rights in the registry.
// The lists the tests expect also hold GOODS_TF, which makes three forms.
class TfListWindows : public TfEditFormTest {
protected:
    void SetUp() override
    {
        TfEditFormTest::SetUp();
        RegWriteString("SOFTWARE\\Talvek\\SQL\\Security", "Rights", "Chief");
        MakeTfDat("TFMAN.DAT", 50, {{"BANKS", "Банки"}, {"ACTS", "Акты"}});
        // Marks the manager as not loaded once the file is written, so that forms read earlier do
        // not stand in for the new ones.
        man.SetLoaded(false);
        RegisterTfListWindow();
    }
    void TearDown() override
    {
        ReleaseTfListWindow();
        // The registry value outlives the fixture object, so it is emptied here to keep the rights
        // from reaching later tests.
        RegWriteString("SOFTWARE\\Talvek\\SQL\\Security", "Rights", "");
        TfEditFormTest::TearDown();
    }
};

TEST_F(TfListWindows, TheMasterOpenedBySystemProcedureThree)
{
    // The system procedure is started by its number alone and is given no manager, so the file is
    // added to the global one. That manager is freed at the end of the test.
    GlobalTfMan().AddDatFile(dat, 50);
    GlobalTfMan().ShowProtocol = nullptr;
    RegisterAdminSystemProcedures();
    bool shown = false;
    // The handler is set up before the procedure runs, because a modal window holds the caller
    // until it is closed. The shown flag proves that the handler ran; without it, the checks
    // inside could be skipped unnoticed.
    OnModal<TTfListForm>([&](TTfListForm* form) {
        shown = true;
        EXPECT_EQ(form->windowTitle(), "Шаблоны табличных форм  (Файл: " + dat + ")");
        EXPECT_TRUE(form->PanelExit->isVisible());
        EXPECT_FALSE(form->PanelOk->isVisible());
        EXPECT_TRUE(form->OpenBtn->isVisible());
        EXPECT_EQ(Column(form->TfList, 0), QStringList({"ACTS", "BANKS", "GOODS_TF"}));
        EXPECT_EQ(form->TfList->headerItem()->text(2), "Таблица");
        EXPECT_EQ(form->NumItemsLabel->text(), "3 шаблон(а,ов)");
        EXPECT_TRUE(form->DelBtn->isEnabled() && form->CompLBtn->isEnabled() && form->OpenBtn->isEnabled());
        SaveScreenshot(form, "tflist_master");
        form->TfList->header()->sectionClicked(1);
        EXPECT_EQ(Column(form->TfList, 1), QStringList({"Акты", "Банки", "Товары"}));
        // This menu item changes what the third column shows, from the table to the priority. Each
        // of the three forms reports 50.
        form->mnPriority->trigger();
        EXPECT_EQ(form->TfList->headerItem()->text(2), "Приоритет");
        EXPECT_EQ(Column(form->TfList, 2), QStringList({"50", "50", "50"}));
        // Ends the modal window; RunSystemProcedure returns only after that.
        form->ExitBtn->click();
    });
    RunSystemProcedure(3);
    EXPECT_TRUE(shown);
    ReleaseAdminSystemProcedures();
    FreeGlobalTfMan();
}

TEST_F(TfListWindows, ChooserAndImportChooser)
{
    OnModal<TTfListForm>([](TTfListForm* form) {
        EXPECT_TRUE(form->windowTitle().startsWith("Шаблоны табличных форм  (Файл: "));
        EXPECT_FALSE(form->PanelExit->isVisible());
        EXPECT_TRUE(form->PanelOk->isVisible());
        EXPECT_EQ(form->ChngBtn->text(), "Просмотр...");
        // The condition joins the buttons with "or", so a single enabled one among New, Import and
        // Compare fails the check.
        EXPECT_FALSE(form->NewBtn->isEnabled() || form->ImportBtn->isEnabled() || form->CompBtn->isEnabled());
        EXPECT_TRUE(form->OkBtn->isDefault());
        SaveScreenshot(form, "tflist_chooser");
        // Rows are sorted by alias as ACTS, BANKS, GOODS_TF, so row 1 is BANKS, the alias
        // ExecuteMaster must hand back.
        form->TfList->setCurrentItem(form->TfList->topLevelItem(1));
        form->OkBtn->click();
    });
    QString alias;
    EXPECT_TRUE(man.ExecuteMaster(nullptr, &alias, nullptr, false, true));
    EXPECT_EQ(alias, "BANKS");

    OnModal<TTfListForm>([](TTfListForm* form) {
        EXPECT_EQ(form->NumItemsLabel->text(), "3 шаблон(а,ов)     Выделено: 0");
        EXPECT_FALSE(form->OkBtn->isEnabled());
        // Rows are added to the selection one at a time, leaving out row 1. The label then counts
        // 2, OK becomes enabled, and the list returned holds ACTS and GOODS_TF.
        form->TfList->topLevelItem(0)->setSelected(true);
        form->TfList->topLevelItem(2)->setSelected(true);
        EXPECT_EQ(form->NumItemsLabel->text(), "3 шаблон(а,ов)     Выделено: 2");
        EXPECT_TRUE(form->OkBtn->isEnabled());
        SaveScreenshot(form, "tflist_import");
        form->OkBtn->click();
    });
    QStringList chosen;
    EXPECT_TRUE(man.ExecuteMaster(nullptr, &alias, &chosen, true, true));
    EXPECT_EQ(chosen, QStringList({"ACTS", "GOODS_TF"}));
}

TEST_F(TfListWindows, ASelectionSortedByCaptionMovesDownOneLine)
{
    QList<QPair<QString, QString>> forms;
    // Captions run against the aliases: F00 is "Форма 59" and F59 is "Форма 00". Sorting by
    // caption therefore turns the whole list round, and sixty rows are more than the small window
    // can show.
    for (int i = 0; i < 60; ++i)
        forms.append({QStringLiteral("F%1").arg(i, 2, 10, QLatin1Char('0')),
                      QStringLiteral("Форма %1").arg(59 - i, 2, 10, QLatin1Char('0'))});
    MakeTfDat("TFMAN.DAT", 50, forms);
    man.SetLoaded(false);
    OnModal<TTfListForm>([](TTfListForm* form) {
        form->resize(500, 300);
        // Lets the resize reach the layout, so that the scroll bar's range is up to date when it
        // is read.
        QApplication::processEvents();
        QScrollBar* bar = form->TfList->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 1);
        const int top = bar->value();
        form->TfList->header()->sectionClicked(1);
        EXPECT_EQ(bar->value(), top) << "sorted by caption without a selection";
        form->TfList->header()->sectionClicked(0);
        EXPECT_EQ(bar->value(), top);
        // F00 is at the top by alias and goes to the very end by caption. The view is still
        // expected to move by a single step, not to follow the selected row to its new place.
        form->TfList->topLevelItem(0)->setSelected(true);
        form->TfList->header()->sectionClicked(1);
        EXPECT_EQ(bar->value(), top + bar->singleStep()) << "sorted by caption with a selection";
        form->CancelBtn->click();
    });
    QString alias;
    QStringList chosen;
    man.ExecuteMaster(nullptr, &alias, &chosen, true, true);
}

TEST_F(TfListWindows, TheProtocolOfAComparison)
{
    TTfInfo left;
    TTfInfo right;
    // Both sides are loaded from the same form, so the changes made below, a column width of 120
    // and one added tree, are the differences put between them.
    man.LoadTfInfo("GOODS_TF", left, false, false, false);
    man.LoadTfInfo("GOODS_TF", right, false, false, false);
    right.Columns.GetItem(0)->Width = 120;
    right.Trees.Add()->TreeName = "Группы";
    const TTfComparison c = CompareTfInfoLines(left, right, dat, "/другой/TFMAN.DAT");
    TComProtDlg dlg;
    dlg.Fill(c.Lines, "Результат сравнения описаний", CMP_OPT_MORE | CMP_OPT_DIFFERENCES, "tfcomp.txt");
    dlg.show();
    SaveScreenshot(&dlg, "tfcomp_protocol");
    EXPECT_TRUE(dlg.ImportBtn->isVisible());
}

TEST_F(TfListWindows, TheTreesPageInBothModes)
{
    TTfInfo info;
    auto form = Open(info);
    {
        // The first tree keeps its default mode and is expected on page 1 of the property book;
        // the second has mode 2 and is expected on page 2.
        TTreeInfoItem* self = info.Trees.Add();
        self->TreeName = "По группам товаров";
        self->CodeField = "KOD";
        self->GroupRefField = "NAME";
        self->NameField = "NAME";
        TTreeInfoItem* special = info.Trees.Add();
        special->TreeName = "Отдельная таблица";
        special->Mode = 2;
        special->GroupTable = "GOODS";
        special->GroupCodeFields = "KOD";
        // Shown on the page as the ticked DisableAddEdit box, which is checked after the second
        // tree is chosen.
        special->FilterMode = 1;
    }
    // The table the self tree's fields are checked against when it is left.
    TTblInfo goods;
    tblMan.LoadTblInfo("GOODS", goods, 0);
    // The trees were added after the editor was opened, so the page is loaded from the form
    // description here, before it is brought to the front.
    form->TreePage->Load(false, &goods, form->windowTitle());
    form->TfPage->setCurrentWidget(form->TreePage);
    TTfTreePage* page = form->TreePage;
    EXPECT_EQ(page->lbTrees->count(), 2);
    EXPECT_EQ(page->eTreeName->text(), "По группам товаров");
    SaveScreenshot(form.get(), "tftree_common");
    page->pcTrees->setCurrentWidget(page->TabSheet8);
    EXPECT_EQ(page->TreePropBook->currentIndex(), 1);
    EXPECT_EQ(page->CodeFieldAliasSelf->text(), "KOD");
    SaveScreenshot(form.get(), "tftree_mode1");
    // The second tree is picked from the common tab, and the settings tab is then opened again to
    // show that tree's fields.
    page->pcTrees->setCurrentWidget(page->tsTreeCommon);
    page->lbTrees->setCurrentRow(1);
    page->pcTrees->setCurrentWidget(page->TabSheet8);
    EXPECT_EQ(page->TreePropBook->currentIndex(), 2);
    EXPECT_EQ(page->GroupTableAlias->text(), "GOODS");
    EXPECT_TRUE(page->DisableAddEdit->isChecked());
    SaveScreenshot(form.get(), "tftree_mode2");

    // Without a tree "Настройки" cannot be opened.
    form->TreePage->Editor().ReadOnly = false;
    // Answers yes to the question about deleting all trees, so that the click is not left waiting
    // for a user.
    TMessageBoxPresenterScope answer([](const TMessageBoxRequest&) { return IDYES; });
    page->bDelAllTrees->click();
    EXPECT_EQ(page->lbTrees->count(), 0);
    // The switch is tried with an empty list and must be undone: the common tab is current again
    // straight afterwards.
    page->pcTrees->setCurrentWidget(page->TabSheet8);
    EXPECT_EQ(page->pcTrees->currentWidget(), page->tsTreeCommon);
    EXPECT_FALSE(page->eTreeName->isEnabled());
}

TEST_F(TfListWindows, ATreeIsLeftForAnotherOnlyWhenItPassesTheCheck)
{
    TTfInfo info;
    auto form = Open(info);
    for (const char* name : {"Первое", "Второе"}) {
        TTreeInfoItem* tree = info.Trees.Add();
        tree->TreeName = name;
        tree->Mode = 0;
    }
    // No table is passed here, so this test turns on the tree's name and not on its fields.
    form->TreePage->Load(false, nullptr, form->windowTitle());
    form->TfPage->setCurrentWidget(form->TreePage);
    TTfTreePage* page = form->TreePage;
    QStringList boxes;
    // Keeps the text of each message and answers OK, so the test can tell a refusal, with one
    // message, from a change of tree that passes, with none.
    TMessageBoxPresenterScope answer([&](const TMessageBoxRequest& r) {
        boxes << r.text;
        return IDOK;
    });
    // The name emptied: a click on the other tree is refused, the list stays.
    page->eTreeName->clear();
    page->lbTrees->setCurrentRow(1);
    // The refusal must put back both the list's row and the editor's own index; if they differed,
    // the fields would belong to another tree than the one marked. The emptied name stays in the
    // box for correction, and the second tree keeps its name.
    EXPECT_EQ(page->lbTrees->currentRow(), 0);
    EXPECT_EQ(page->Editor().Current, 0);
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_TRUE(page->eTreeName->text().isEmpty());
    EXPECT_EQ(info.Trees.GetItem(1)->TreeName, "Второе");

    // Named again: the other tree is shown.
    boxes.clear();
    page->eTreeName->setText("Первое");
    // The same move as before, now with a name filled in: no message appears and the fields show
    // the second tree.
    page->lbTrees->setCurrentRow(1);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
    EXPECT_EQ(page->lbTrees->currentRow(), 1);
    EXPECT_EQ(page->eTreeName->text(), "Второе");
}

} // namespace tflistform_test
