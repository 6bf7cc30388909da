// The windows of the value-list chooser and the table types, offscreen:
// the chooser sized to its texts with its key search, the type list as the
// master and as the import chooser, and the type editor's three pages, all
// opened the way the program opens them.
#include "../HostileEntries.h"
#include "../Screenshots.h"
#include "../commonwin/WindowTestUtils.h"
#include "../tableforms/TTypeManFixture.h"

#include "common/FileDialogs.h"
#include "commonwin/Glyphs.h"
#include "filters/CondGroup.h"
#include "platform/Registry.h"
#include "tableforms/TfButtonRun.h"
#include "tableformswin/TTypeEditForm.h"
#include "tableformswin/TTypeListForm.h"
#include "commonwin/ValListForm.h"
#include "tableforms/ValList.h"

#include <QToolButton>
#include <QCheckBox>
#include <QHeaderView>
#include <QImage>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTextEdit>
#include <QTreeWidget>

namespace {

// Reads one column from top to bottom in the order shown, so a test can compare the whole order
// after a sort at once. Only top-level rows are read; child rows would be missed.
QStringList Column(QTreeWidget* tree, int column)
{
    QStringList texts;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        texts << tree->topLevelItem(i)->text(column);
    return texts;
}

TEST(ValListWindow, SizedToTextsWithKeySearch)
{
    TValListRequest request;
    // Each line is a key, a tab and a description, which fill the two columns. Three of the keys
    // start with M, at rows 0, 2 and 4, and the key search below relies on that.
    request.Lines = {"MEMO\tМногострочный текст", "XFILE\tФайл...", "MOVE_TO\tВ другую группу",
                     "COND_DRAW\tРаскраска строк", "MARK\tОтметить строку"};
    // The header text has one part per line: the window title first, then the headings of the two
    // columns.
    request.Header = ParseValListHeader("Стандартные кнопки\nИдентификатор\nПодсказка");
    request.WidthHint = 104;
    request.Selected = 1;
    TValListChooserForm form;
    // Taken before Setup, so the width expected below comes from the scale the form was built with
    // and not from anything Setup changes.
    const TValListGeometry built = form.BuiltGeometry();
    form.Setup(request);
    EXPECT_EQ(form.windowTitle(), "Стандартные кнопки");
    EXPECT_EQ(form.ListBox->headerItem()->text(0), "Идентификатор");
    EXPECT_EQ(form.ListBox->headerItem()->text(1), "Подсказка");
    // The width hint is given for 96 dots per inch and grows with the screen: 104 stays 104 at 96
    // and becomes 130 at 120. Multiplying before dividing keeps the integer result from losing the
    // scale.
    EXPECT_EQ(form.ListBox->header()->sectionSize(0), 104 * built.Ppi / 96);
    EXPECT_EQ(form.SelectedRow(), 1);
    form.show();
    SaveScreenshot(&form, "vallist_stdbuttons");
    EXPECT_GE(form.minimumWidth(), form.OkBtn->width() + form.CancelBtn->width() + 24);

    // "m" goes to the next row starting with it and wraps at the end.
    QTest::keyClicks(form.ListBox, "m");
    // The search starts after the current row, not on it: from row 1 the first "m" finds MOVE_TO
    // at 2, and the second passes COND_DRAW and finds MARK at 4.
    EXPECT_EQ(form.SelectedRow(), 2);
    QTest::keyClicks(form.ListBox, "m");
    EXPECT_EQ(form.SelectedRow(), 4);
    // Case does not matter. From row 4 nothing follows, so the search wraps to MEMO at row 0. The
    // "q" after it matches no key and leaves the row as it was.
    QTest::keyClicks(form.ListBox, "M");
    EXPECT_EQ(form.SelectedRow(), 0);
    QTest::keyClicks(form.ListBox, "q");
    EXPECT_EQ(form.SelectedRow(), 0);
    form.OkBtn->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // The whole line is handed back, with its tab and description, so a caller that wants only the
    // key has to cut it off.
    EXPECT_EQ(form.ChosenLine, "MEMO\tМногострочный текст");

    // One column for lines without comments; OK without a row cancels.
    TValListChooserForm plain;
    // The request is used a second time, so every field filled for the first form is set again;
    // otherwise the old header, width and selected row would carry over. Selected = -1 opens the
    // form with no row chosen.
    request.Lines = {"Январь", "Февраль", "Март"};
    request.Header = TValListHeader();
    request.WidthHint = 0;
    request.Selected = -1;
    plain.Setup(request);
    EXPECT_EQ(plain.ListBox->columnCount(), 1);
    plain.show();
    SaveScreenshot(&plain, "vallist_onecolumn");
    plain.OkBtn->click();
    EXPECT_EQ(plain.result(), QDialog::Rejected);
}

TEST(ValListWindow, ChosenThroughSelectFromValueList)
{
    RegisterValListWindow();
    TSelVals holder;
    // The holder works both ways: its "B" picks the row selected at the start, row 1, and after OK
    // it holds the key of the chosen line, "C", without the description. The return value is the
    // index of that line.
    holder.Text = "B";
    // The handler is set before the call that opens the window, because that call returns only
    // when the window closes. The handler therefore has to close the form itself, here with OK.
    OnModal<TValListChooserForm>([](TValListChooserForm* form) {
        EXPECT_EQ(form->windowTitle(), "Выбор типа таблицы");
        EXPECT_EQ(form->SelectedRow(), 1);
        form->SelectRow(2);
        form->OkBtn->click();
    });
    EXPECT_EQ(SelectFromValueList({"A\tАкты", "B\tБанки", "C\tКлиенты"}, nullptr, &holder, "Выбор типа таблицы", 0),
              2);
    EXPECT_EQ(holder.Text, "C");
    ReleaseValListWindow();
}

// Gives the window tests an editing right, a bitmap and a file of three types, already added to
// the manager. Both windows are registered after the base set-up and released before the base
// tear-down.
class TTypeWindows : public TTypeManTest {
protected:
    void SetUp() override
    {
        TTypeManTest::SetUp();
        // With this value the editor allows changes. The read-only test overwrites it with an
        // empty string before it opens the editor.
        RegWriteString("SOFTWARE\\Talvek\\SQL\\Security", "Rights", "Chief");
        RegisterTTypeWindows();
        RegisterValListWindow();
        // Twice as wide as high on purpose: the editor takes the picture as a row of square
        // glyphs, so 32 by 16 must give 32 / 16 = 2 of them.
        QImage picture(32, 16, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        picture.save(Path("pic.bmp"), "BMP");
        // The types are written out of alphabetical order, so a list showing ACT, DOC, REE has
        // sorted them. REE has two buttons, which the duplicate check in the editor needs.
        main = MakeTypes("d/TBLTYPES.DAT", 50,
                         {{"REE", "Реестр", {"SEND", "PRINT"}}, {"DOC", "Документ", {}}, {"ACT", "Акт", {"SIGN"}}});
        man.AddDatFile(main, 50);
    }
    void TearDown() override
    {
        ReleaseTTypeWindows();
        ReleaseValListWindow();
        TTypeManTest::TearDown();
    }
    // Being a member, it exists before SetUp writes to the registry and outlives TearDown.
    // Declared ahead of the manager, it is also destroyed after it.
    TTempUserSettings settings;
    TTTypeMan man;
    QString main;
    // Name relative to the test folder. The file dialog hook reads it at each call, so a test
    // changes it between clicks to pick another file.
    QString fileToPick;
};

TEST_F(TTypeWindows, MasterListSortsAndOpensTheEditor)
{
    OnModal<TTTypeListForm>([this](TTTypeListForm* form) {
        EXPECT_EQ(form->windowTitle(), "Типы таблиц  (Файл: " + main + ")");
        EXPECT_TRUE(form->PanelExit->isVisible());
        EXPECT_FALSE(form->PanelOk->isVisible());
        EXPECT_EQ(Column(form->TTypeList, 0), QStringList({"ACT", "DOC", "REE"}));
        EXPECT_EQ(form->NumItemsLabel->text(), "3 шаблон(а,ов)");
        EXPECT_TRUE(form->NewFromBtn->isEnabled() && form->DelBtn->isEnabled() && form->ChngBtn->isEnabled());
        form->TTypeList->setCurrentItem(form->TTypeList->topLevelItem(2));
        SaveScreenshot(form, "ttypelist_master");
        // Emits the header's signal directly, with no mouse. This also reaches column 2 below,
        // whose click the list has to ignore by itself. The current row must still be REE
        // afterwards, since the editor opens for it.
        form->TTypeList->header()->sectionClicked(1);
        EXPECT_EQ(Column(form->TTypeList, 1), QStringList({"Акт", "Документ", "Реестр"}));
        EXPECT_EQ(form->TTypeList->currentItem()->text(0), "REE");
        form->TTypeList->header()->sectionClicked(2);  // not clickable
        EXPECT_EQ(Column(form->TTypeList, 1), QStringList({"Акт", "Документ", "Реестр"}));
        // Set only now, just before the click that opens the editor on top of the list. That click
        // returns once the editor is cancelled, and only then can the exit button close the list.
        OnModal<TTTypeEditForm>([](TTTypeEditForm* editor) {
            EXPECT_EQ(editor->windowTitle(), "Тип таблиц:  Реестр");
            SaveScreenshot(editor, "ttypeedit_from_master");
            editor->CancelBtn->click();
        });
        form->ChngBtn->click();
        form->ExitBtn->click();
    });
    // The last argument picks the mode: false opens the master, true the import chooser. Leaving
    // by the exit button counts as success, even though the editor was cancelled.
    EXPECT_TRUE(man.ExecuteMaster(nullptr, nullptr, nullptr, false));
}

TEST_F(TTypeWindows, ImportChooserIsReadOnlyWithCounts)
{
    QStringList names;
    QString name;
    OnModal<TTTypeListForm>([this](TTTypeListForm* form) {
        EXPECT_EQ(form->windowTitle(), "Импорт описания типа таблицы  (Файл: " + main + ")");
        EXPECT_TRUE(form->PanelOk->isVisible());
        EXPECT_FALSE(form->PanelExit->isVisible());
        for (QPushButton* b : {form->NewBtn, form->NewFromBtn, form->DelBtn, form->ImportBtn})
            EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
        EXPECT_EQ(form->ChngBtn->text(), "Просмотр...");
        EXPECT_EQ(form->NumItemsLabel->text(), "3 шаблон(а,ов)     Выделено: 0");
        EXPECT_FALSE(form->OkBtn->isEnabled());
        // Rows 0 and 2 of the sorted list are ACT and REE, the names expected back in that order.
        // OK stays disabled until something is selected.
        form->TTypeList->topLevelItem(0)->setSelected(true);
        form->TTypeList->topLevelItem(2)->setSelected(true);
        EXPECT_EQ(form->NumItemsLabel->text(), "3 шаблон(а,ов)     Выделено: 2");
        EXPECT_TRUE(form->OkBtn->isEnabled());
        SaveScreenshot(form, "ttypelist_import");
        form->OkBtn->click();
    });
    EXPECT_TRUE(man.ExecuteMaster(nullptr, &name, &names, true));
    EXPECT_EQ(names, QStringList({"ACT", "REE"}));
}

TEST_F(TTypeWindows, EditorPagesHotKeyAndPicture)
{
    TBoxRecorder boxes;
    // Stands in for the file dialog: it fills in the full path and returns true, as if the user
    // had confirmed the choice.
    THookScope<IFileDialogPresenter> files([this](TFileDialogRequest& r) {
        r.FileName = Path(fileToPick);
        return true;
    });
    OnModal<TTTypeEditForm>([this, &boxes](TTTypeEditForm* form) {
        EXPECT_EQ(form->windowTitle(), "Тип таблиц:  Реестр");
        EXPECT_EQ(form->TTypeNameEdit->text(), "REE");
        EXPECT_FALSE(form->SaveBtn->isEnabled());
        SaveScreenshot(form, "ttypeedit_general");
        form->TTypePage->setCurrentIndex(1);
        // Text set from code counts as a change too, so the save button, disabled on opening,
        // becomes enabled.
        form->TmplModuleEdit->setText("docs.so");
        SaveScreenshot(form, "ttypeedit_templates");
        EXPECT_TRUE(form->SaveBtn->isEnabled());

        form->TTypePage->setCurrentIndex(2);
        EXPECT_EQ(form->ToolsList->count(), 2);
        EXPECT_EQ(form->ToolIDEdit->text(), "SEND");
        // A picture that is no bitmap is refused, the button keeps none.
        fileToPick = "d/TBLTYPES.DAT";
        form->PictLoadBtn->click();
        // The count is checked before going on, because the hot key message is later read by its
        // index, 1, right after this one.
        ASSERT_EQ(boxes.Boxes.size(), 1u);
        EXPECT_TRUE(form->Picture.isEmpty());
        fileToPick = "pic.bmp";
        form->PictLoadBtn->click();
        EXPECT_FALSE(form->Picture.isEmpty());
        EXPECT_EQ(form->PictNumGlyphsEdit->text(), "2");
        SaveScreenshot(form, "ttypeedit_tools");

        // The hot key F9 is reserved: told, and kept.
        form->PageControl1->setCurrentIndex(2);
        form->LocalMenuChkBox->click();
        EXPECT_TRUE(form->HotKeyCmb->isEnabled());
        form->HotKeyCmb->setKeySequence(QKeySequence(Qt::Key_F9));
        // Called directly, since the focus never really leaves the field here and the check on the
        // key would not run.
        form->HotKeyCmbExit();
        ASSERT_EQ(boxes.Boxes.size(), 2u);
        EXPECT_EQ(boxes.Boxes[1].text, "Данная комбинация клавиш уже используется в системе Талвек");
        EXPECT_EQ(boxes.Boxes[1].caption, "Мастер табличных форм");
        SaveScreenshot(form, "ttypeedit_menuitem");
        // Off keeps it in the button, on shows it again.
        form->LocalMenuChkBox->click();
        EXPECT_TRUE(form->HotKeyCmb->keySequence().isEmpty());
        form->LocalMenuChkBox->click();
        EXPECT_EQ(form->HotKeyCmb->keySequence(), QKeySequence(Qt::Key_F9));

        form->PageControl1->setCurrentIndex(1);
        form->RadioButton3->click();
        form->Memo1->setPlainText("Msg(1)");
        SaveScreenshot(form, "ttypeedit_procedure");

        // A second button in other case is refused and keeps the user there.
        form->ToolsList->setCurrentRow(1);
        // Row 1 is PRINT. The new name is checked when another row is chosen: "send" equals SEND
        // apart from case, so the selection jumps back to row 1.
        form->ToolIDEdit->setText("send");
        form->ToolsList->setCurrentRow(0);
        EXPECT_EQ(form->ToolsList->currentRow(), 1);
        EXPECT_EQ(boxes.Boxes.back().text, "Идентификатор кнопки уже используется");
        // A free name again, so OK goes through. It is saved as PRINT, without the spaces and in
        // capitals.
        form->ToolIDEdit->setText(" print ");
        form->OkBtn->click();
    });
    EXPECT_TRUE(man.EditTTypeInfo(nullptr, man.FindItem("REE"), false));
    TTTypeInfo saved;
    man.LoadTTypeInfo("REE", saved);
    EXPECT_EQ(saved.TmplModule, "docs.so");
    const TTfToolItem* send = saved.ToolBar.FindItem("SEND");
    ASSERT_NE(send, nullptr);
    EXPECT_TRUE(send->LocalMenu);
    // The key is stored as a Windows virtual key code, not as Qt's: F1 is 0x70, so F9 is 0x78.
    EXPECT_EQ(send->HotKey, 0x78);
    // Saving adds a line end and one more line feed after the text, so "Msg(1)" does not come back
    // exactly as typed.
    EXPECT_EQ(send->Action, "Msg(1)\r\n\n");
    // "BM" opens every Windows bitmap file: the glyph keeps the file header, not just the pixels.
    EXPECT_TRUE(send->Glyph.startsWith("BM"));
    EXPECT_EQ(send->GlyphCount, 2);
    EXPECT_EQ(saved.ToolBar.GetItem(1)->ButtonId, "PRINT");
}

// The picture button reads the chosen file through the one door: what is
// no plain file, or more than the memory left, is refused at once, naming
// the file and why, and the button keeps no picture. Each in a child that
// an alarm ends should the button wait.
TEST_F(TTypeWindows, APictureFileThatIsNoPlainFileIsRefusedNamingIt)
{
    TBoxRecorder boxes;
    QString chosen;
    THookScope<IFileDialogPresenter> files([&chosen](TFileDialogRequest& r) {
        r.FileName = chosen;
        return true;
    });
    OnModal<TTTypeEditForm>([&](TTTypeEditForm* form) {
        form->TTypePage->setCurrentIndex(2);
        ASSERT_TRUE(form->PictLoadBtn->isEnabled());
        ASSERT_TRUE(form->Picture.isEmpty());
        // The callback runs once for each path and returns what the user would be told: the text
        // of the message, or a marker if a picture was taken or no message came. An empty list
        // means that no entry gave a finding.
        EXPECT_EQ(HostileFindingsOfEach(QStringLiteral("кнопка.bmp"),
                                        [&](const QString& path) {
                                            chosen = path;
                                            // Emptied before each click, so the last message can
                                            // only come from this path.
                                            boxes.Boxes.clear();
                                            form->PictLoadBtn->click();
                                            if (!form->Picture.isEmpty())
                                                return QStringLiteral("a picture taken");
                                            return boxes.Boxes.empty() ? QStringLiteral("no box")
                                                                       : boxes.Boxes.back().text;
                                        }),
                  QStringList());
        form->CancelBtn->click();
    });
    EXPECT_FALSE(man.EditTTypeInfo(nullptr, man.FindItem("REE"), false));
}

TEST_F(TTypeWindows, ReadOnlyEditorAsksNothing)
{
    RegWriteString("SOFTWARE\\Talvek\\SQL\\Security", "Rights", "");
    TBoxRecorder boxes;
    OnModal<TTTypeEditForm>([](TTTypeEditForm* form) {
        EXPECT_FALSE(form->OkBtn->isEnabled());
        EXPECT_FALSE(form->NewToolBtn->isEnabled());
        EXPECT_FALSE(form->TTypeNameEdit->isEnabled());
        EXPECT_TRUE(form->ToolsList->isEnabled());
        // The memo is read-only rather than disabled, and the button list stays enabled, so a user
        // without the right can still go through the buttons and read their code.
        EXPECT_TRUE(form->Memo1->isReadOnly());
        form->TTypePage->setCurrentIndex(2);
        SaveScreenshot(form, "ttypeedit_readonly");
        form->CancelBtn->click();
    });
    // Cancelling returns false, and no message may appear on the way, not even a question about
    // saving.
    EXPECT_FALSE(man.EditTTypeInfo(nullptr, man.FindItem("ACT"), false));
    EXPECT_TRUE(boxes.Boxes.empty());
}

TEST_F(TTypeWindows, ABuiltInButtonBringsTheProgramsPicture)
{
    TBoxRecorder boxes;
    OnModal<TTTypeEditForm>([](TTTypeEditForm* form) {
        form->TTypePage->setCurrentIndex(2);
        EXPECT_EQ(form->ToolIDEdit->text(), "SEND");
        OnModal<TValListChooserForm>([](TValListChooserForm* chooser) {
            // The row is looked up by its key, so the test does not depend on where XFILE stands
            // among the built-in buttons.
            for (int i = 0; i < chooser->ListBox->topLevelItemCount(); ++i)
                if (chooser->ListBox->topLevelItem(i)->text(0).trimmed() == "XFILE")
                    chooser->SelectRow(i);
            chooser->OkBtn->click();
        });
        form->ToolIDBtn->click();
        EXPECT_EQ(form->ToolIDEdit->text(), "XFILE");
        // Choosing the built-in button replaces both the name and the picture of the current one
        // at once, before OK. The saved type is then searched by the new name, as SEND has become
        // XFILE.
        EXPECT_EQ(form->Picture, ProgramBitmap("BM_XFILE"));
        form->OkBtn->click();
    });
    EXPECT_TRUE(man.EditTTypeInfo(nullptr, man.FindItem("REE"), false));
    TTTypeInfo saved;
    man.LoadTTypeInfo("REE", saved);
    const TTfToolItem* file = saved.ToolBar.FindItem("XFILE");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Glyph, ProgramBitmap("BM_XFILE"));
}

}  // namespace
