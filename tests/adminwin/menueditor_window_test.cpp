// The menu editor, the titles dialog and the operations editor on screen
// (offscreen): what the model holds reaches the controls, clicks reach the
// model, the close box asks, and system procedures 1 and 23 open them.
#include "../HostileEntries.h"
#include "../Screenshots.h"
#include "RoleCatalogue.h"
#include "../admin/MenuAdminFixture.h"
#include "../admin/MenuItemBuilders.h"

#include "admin/AdmUser.h"
#include "admin/RoleMan.h"
#include "admin/VspAct.h"
#include "adminwin/AccessWindows.h"
#include "adminwin/MenuEditorWindow.h"
#include "common/RequestTestUtils.h"
#include "database/DatFilePath.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>

namespace {

// Each test gets a menu file of its own, loaded into menu. What was saved is checked by reading
// that file again through a second object, never by asking the edited one.
class MenuEditorWindowTest : public MenuAdminTest {
protected:
    void SetUp() override
    {
        MenuAdminTest::SetUp();
        // These three are global and would carry users, menu and operations over from an earlier
        // test; TearDown frees them again before the base fixture goes.
        FreeAdmUser();
        FreeGlobalMenuAdmin();
        FreeGlobalVspActions();
        // "Файл" holds a leaf, a separator and a nested submenu, "Справка" one leaf. The codes
        // OPEN and HELP are the ones the duplicate and accelerator tests work with.
        user = MakeMenu("s/user.dat", 50,
                        {Submenu("FILE", "&Файл",
                                 {Leaf("OPEN", "Открыть", "ORDERS", "0"), Leaf("SEP", "-", "", "1"),
                                  Submenu("REPS", "Отчеты", {Leaf("R1", "Первый", "R", "0")})}),
                         Submenu("HELP", "Справка", {Leaf("ABOUT", "О программе", "ABOUT", "0")})});
        WriteText("cfg/sys.ini", "[NAME]\r\nADMIN.DAT=Меню\r\n[PATH]\r\nADMIN.DAT=..\\s\\user.dat\r\n");
        FreeDatFilePaths();
        menu.SetMainFile(user, 50);
        menu.Load(false);
        // The configured caption is what the titles dialog falls back to; a test sets ShownCaption
        // to differ from it.
        AdmUser().ConfiguredCaption = "Талвек";
        AdmUser().ConfiguredTitle = "Талвек";
        for (const char* login : {"ivanov", "petrov"}) {
            auto entry = std::make_unique<TDescUser>(uoBoth);
            entry->Login = login;
            entry->GUID = QUuid::createUuid();
            AdmUser().Users.push_back(std::move(entry));
        }
    }
    void TearDown() override
    {
        FreeAdmUser();
        FreeGlobalVspActions();
        FreeGlobalMenuAdmin();
        MenuAdminTest::TearDown();
    }

    static QTreeWidgetItem* Node(QTreeWidget* tree, const QString& text)
    {
        // Searches the whole tree for the exact text. The first match is taken, and null means
        // there is none.
        const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.front();
    }

    QString user;
    // Message boxes are recorded and answered No unless a test changes the answer, so a window
    // closed with changes in it saves nothing by default.
    TBoxRecorder boxes{IDNO};
};

TEST_F(MenuEditorWindowTest, TheEditorShowsTheMenuAndStoresWhatIsTyped)
{
    TMnuAdmForm window(menu);
    window.show();
    EXPECT_EQ(window.windowTitle(), "Администратор главного меню");
    ASSERT_EQ(window.MainItemsList->count(), 2);
    // The caption was stored as "&Файл"; the list shows it without the mnemonic sign.
    EXPECT_EQ(window.MainItemsList->item(0)->text(), "Файл");
    EXPECT_FALSE(window.SaveBtn->isEnabled());
    EXPECT_TRUE(window.CaptionBtn->isVisible());
    ASSERT_NE(Node(window.SubMnuTreeView, "<ЛИНИЯ>"), nullptr);
    EXPECT_FALSE(window.SubItemCaptionEdit->isEnabled()) << "the root shows no submenu item";

    window.SubMnuTreeView->setCurrentItem(Node(window.SubMnuTreeView, "Открыть"));
    EXPECT_EQ(window.SubItemCaptionEdit->text(), "Открыть");
    EXPECT_TRUE(window.Kinds.Radios[makTableForm]->isChecked());
    // isHidden() tells whether the group itself was hidden. isVisible() would also depend on which
    // tab page is in front.
    EXPECT_FALSE(window.Kinds.Groups[makTableForm]->isHidden());
    EXPECT_EQ(window.Kinds.LinkTfEdit->text(), "ORDERS - [???]");
    EXPECT_TRUE(window.lbInfo->text().startsWith("50:"));
    window.SubPages->setCurrentIndex(0);
    SaveScreenshot(&window, "menu_editor");
    window.SubPages->setCurrentIndex(2);
    SaveScreenshot(&window, "menu_editor_tools");

    // The clipboard's pop-up: "Вставить" waits for a cut or copy.
    QMenu* popup = window.BuildPopupMenu(true);
    ASSERT_EQ(popup->actions().size(), 3);
    EXPECT_EQ(popup->actions()[0]->text(), "Вырезать");
    EXPECT_EQ(popup->actions()[1]->text(), "Копировать");
    EXPECT_FALSE(popup->actions()[2]->isEnabled());
    popup->actions()[1]->trigger();
    // The state of the lines is settled when the menu is built, so it is built again after the
    // copy to see "Вставить" enabled.
    popup = window.BuildPopupMenu(true);
    EXPECT_TRUE(popup->actions()[2]->isEnabled());
    popup->popup(window.mapToGlobal(QPoint(560, 80)));
    SaveScreenshot(popup, "menu_editor_popup");
    popup->hide();
    window.Model().ClipMode = TMenuEditModel::cmNone;

    // An invalid accelerator keeps the selection and focuses its edit.
    window.ShortCutEdit->setText("Ctrl+Ctrl");
    // setText() does not emit textEdited, which Qt keeps for the user's typing, so the tests emit
    // it by hand. Without it the form would not take the text as an edit, and "Сохранить" would
    // stay off.
    window.ShortCutEdit->textEdited("Ctrl+Ctrl");
    EXPECT_TRUE(window.SaveBtn->isEnabled());
    // Leaving an item stores its edits first. The refused accelerator turns the selection back, so
    // the current item is still "Открыть" on the next line.
    window.SubMnuTreeView->setCurrentItem(Node(window.SubMnuTreeView, "Отчеты"));
    EXPECT_EQ(window.SubMnuTreeView->currentItem()->text(0), "Открыть");
    EXPECT_EQ(boxes.Boxes.back().text, "Неверный акселератор");
    // The edit is read when the item is left, and blanks around the text are cut: " Ctrl+O " is
    // stored as "Ctrl+O".
    window.ShortCutEdit->setText(" Ctrl+O ");
    window.SubMnuTreeView->setCurrentItem(Node(window.SubMnuTreeView, "Отчеты"));
    EXPECT_EQ(window.Model().WorkItems().FindByCode("OPEN")->ShortCut, "Ctrl+O");
    EXPECT_FALSE(window.ShortCutEdit->isEnabled()) << "a submenu holder has no accelerator";

    // The close box asks; No closes without saving.
    boxes.Boxes.clear();
    window.close();
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].text, "Сохранить изменения?");
    EXPECT_FALSE(window.isVisible());
    // A second object reads the file from disk. The edited model holds "Ctrl+O" by now, while the
    // file must still have no accelerator.
    TMenuAdmin again;
    again.SetMainFile(user, 50);
    again.Load(false);
    EXPECT_EQ(again.GetItems()->FindByCode("OPEN")->ShortCut, "");
}

// The picture button reads the chosen file through the one door: what is
// no plain file, or more than the memory left, is refused at once, naming
// the file and why, and the item keeps its picture. Each in a child that an
// alarm ends should the button wait.
TEST_F(MenuEditorWindowTest, APictureFileThatIsNoPlainFileIsRefusedNamingIt)
{
    TMnuAdmForm window(menu);
    window.show();
    window.SubMnuTreeView->setCurrentItem(Node(window.SubMnuTreeView, "Открыть"));
    QString chosen;
    // Stands in for the file dialog. It reads chosen by reference, so a path assigned just before
    // a click is the one the button gets.
    window.ChoosePictureFile = [&chosen] { return chosen; };
    // Runs the check for one hostile path after another and collects the findings; an empty list
    // means that each was refused as wanted. The check hands back the text shown to the user, or a
    // marker when a picture was taken or no box came.
    EXPECT_EQ(HostileFindingsOfEach(QStringLiteral("кнопка.bmp"),
                                    [&](const QString& path) {
                                        chosen = path;
                                        boxes.Boxes.clear();
                                        window.btnLoadBmp->click();
                                        // "Открыть" has no picture at first, so any icon on the
                                        // button can come only from the refused file.
                                        if (!window.btnBmp->icon().isNull())
                                            return QStringLiteral("a picture taken");
                                        return boxes.Boxes.empty() ? QStringLiteral("no box") : boxes.Boxes.back().text;
                                    }),
              QStringList());
    // A picture that is one is taken.
    QTemporaryDir dir;
    // The same file name and the same button with a real bitmap: without this half a button that
    // refused everything would pass.
    chosen = dir.filePath("кнопка.bmp");
    QImage picture(32, 16, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    ASSERT_TRUE(picture.save(chosen, "BMP"));
    boxes.Boxes.clear();
    window.btnLoadBmp->click();
    // The text after << is evaluated only when the expectation fails, that is, when there is a box
    // to take from the list.
    EXPECT_TRUE(boxes.Boxes.empty()) << boxes.Boxes.front().text.toStdString();
    EXPECT_FALSE(window.btnBmp->icon().isNull());
}

// A duplicate main code refused while a submenu item is shown: Yes puts a
// new code into the main side's edit and focuses it there, so the repeat of
// "Сохранить" or "Отменить" succeeds.
TEST_F(MenuEditorWindowTest, ARefusedCodeOnSaveIsReplacedAndTheRepeatSucceeds)
{
    // Both ways of saving meet the refusal. The first round really writes the file, so the second
    // starts from a main item that already has a renewed code.
    for (bool throughCancel : {false, true}) {
        SCOPED_TRACE(throughCancel ? "Отменить" : "Сохранить");
        TMnuAdmForm window(menu);
        window.show();
        window.SubMnuTreeView->setCurrentItem(Node(window.SubMnuTreeView, "Открыть"));
        // Both sides start on page 0, so that the later move of the main side to page 1, where its
        // code edit is, can be seen.
        window.MainPages->setCurrentIndex(0);
        window.SubPages->setCurrentIndex(0);
        // "HELP" is the code of the second main item, here typed for the first one.
        window.MainItemCodeEdit->setText("HELP");
        window.MainItemCodeEdit->textEdited("HELP");
        ASSERT_TRUE(window.SaveBtn->isEnabled());
        // Yes serves two questions: whether to generate a new code and, on the way through
        // "Отменить", whether to save.
        boxes.SetAnswer(IDYES);
        boxes.Boxes.clear();
        (throughCancel ? window.CancelBtn : window.SaveBtn)->click();
        ASSERT_FALSE(boxes.Boxes.empty());
        // The last box is looked at because "Отменить" asks about saving before the code is
        // refused.
        EXPECT_EQ(boxes.Boxes.back().text, "Код пункта меню не уникальный.\nСгенерировать новый код?");
        const QString renewed = window.MainItemCodeEdit->text();
        EXPECT_NE(renewed, "HELP");
        EXPECT_FALSE(renewed.isEmpty());
        // The submenu item on show is not touched: the new code belongs to the main side, even
        // though a submenu item is selected.
        EXPECT_EQ(window.SubItemCodeEdit->text(), "OPEN");
        EXPECT_EQ(window.MainPages->currentIndex(), 1);
        // The window's focusWidget() is asked instead of hasFocus(), which would also need the
        // window to be the active one.
        EXPECT_EQ(window.focusWidget(), window.MainItemCodeEdit);
        EXPECT_TRUE(window.isVisible());
        if (!throughCancel)
            SaveScreenshot(&window, "menu_editor_code_refused");

        boxes.Boxes.clear();
        (throughCancel ? window.CancelBtn : window.SaveBtn)->click();
        // "Сохранить" now stores without a word; "Отменить" asks its one question again, gets Yes,
        // saves and closes the window.
        EXPECT_EQ(boxes.Boxes.size(), throughCancel ? 1u : 0u) << "only the question to save";
        EXPECT_FALSE(window.SaveBtn->isEnabled());
        EXPECT_EQ(window.isVisible(), !throughCancel);
        TMenuAdmin again;
        again.SetMainFile(user, 50);
        again.Load(false);
        // The file must hold the renewed code beside "HELP", which stays with its rightful item.
        EXPECT_NE(again.GetItems()->FindByCode(renewed), nullptr);
        EXPECT_NE(again.GetItems()->FindByCode("HELP"), nullptr);
        boxes.SetAnswer(IDNO);
    }
}

// A submenu item's duplicate code answered No keeps the focus on the
// submenu side's code edit when the main list's command stores it.
TEST_F(MenuEditorWindowTest, ASubmenuCodeRefusedWithNoFocusesTheSubmenuSide)
{
    TMnuAdmForm window(menu);
    window.show();
    window.SubMnuTreeView->setCurrentItem(Node(window.SubMnuTreeView, "Открыть"));
    window.MainPages->setCurrentIndex(0);
    window.SubPages->setCurrentIndex(0);
    // "HELP" belongs to a main item: codes have to differ across the whole menu, not just within
    // one submenu.
    window.SubItemCodeEdit->setText("HELP");
    window.SubItemCodeEdit->textEdited("HELP");
    boxes.Boxes.clear();
    // Adding a main item first stores what is being edited. The duplicate is refused there, so the
    // command ends with two items in the list.
    window.AddMainItemBtn->click();
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(window.MainItemsList->count(), 2) << "nothing added";
    // No leaves the typed code as it is for the user to correct; the submenu side turns to its
    // code page, and the main side keeps its page.
    EXPECT_EQ(window.SubItemCodeEdit->text(), "HELP");
    EXPECT_EQ(window.SubPages->currentIndex(), 1);
    EXPECT_EQ(window.MainPages->currentIndex(), 0);
    EXPECT_EQ(window.focusWidget(), window.SubItemCodeEdit);
}

// A caption a picker fills in shows in the tree as a typed one does, and a
// picked "-" makes the item a line.
TEST_F(MenuEditorWindowTest, APickedCaptionShowsInTheTree)
{
    TMnuAdmForm window(menu);
    window.show();
    window.AddSubItemBtn->click();
    QTreeWidgetItem* node = window.SubMnuTreeView->currentItem();
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(window.SubItemCaptionEdit->text(), "");
    // Appends a name to the list of procedures and selects it, as a user's choice would. The name
    // goes into the caption, which is still empty in a newly added item.
    const auto pick = [&](const QString& name) {
        window.Kinds.SysProcCmb->addItem(name);
        window.Kinds.SysProcCmb->setCurrentIndex(window.Kinds.SysProcCmb->count() - 1);
    };
    pick("Пересчёт");
    EXPECT_EQ(window.SubItemCaptionEdit->text(), "Пересчёт");
    EXPECT_EQ(node->text(0), "Пересчёт");
    window.AddSubItemBtn->click();
    node = window.SubMnuTreeView->currentItem();
    pick("-");
    EXPECT_EQ(node->text(0), "<ЛИНИЯ>");
    // A line can't hold a submenu, so the button that would create one goes off along with the
    // changed caption.
    EXPECT_FALSE(window.CreatSubMnuBtn->isEnabled());
}

TEST_F(MenuEditorWindowTest, RightsWindowsOfBothModels)
{
    const TOneRoleCatalogue roles;  // for the role model's window
    // A reference to the base fixture's parameters: 0 selects the classic rights window, 1 the one
    // for roles. It is set before the form is made.
    TNewRights& rights = params;
    for (int model : {0, 1}) {
        rights.Value = model;
        TMnuAdmForm window(menu);
        window.show();
        int shown = 0;
        // Runs in place of the modal loop. It marks the edit as applied, as the user's
        // confirmation would, and returns Accepted; without both the form would have no change to
        // take over.
        window.RunAccessWindow = [&](QDialog& dialog) {
            dialog.resize(dialog.sizeHint().expandedTo(QSize(520, 380)));
            dialog.show();
            SaveScreenshot(&dialog, model ? "menu_editor_rights_roles" : "menu_editor_rights");
            ++shown;
            // One of the two casts succeeds, depending on the model, so a single hook serves both
            // windows.
            if (auto* classic = dynamic_cast<TFAccess*>(&dialog))
                classic->Edit.Applied = true;
            if (auto* roles = dynamic_cast<TFAccessNew*>(&dialog))
                roles->Edit.Applied = true;
            return int(QDialog::Accepted);
        };
        boxes.Boxes.clear();
        boxes.SetAnswer(IDYES);
        window.Button1->click();
        EXPECT_EQ(shown, 1);
        EXPECT_TRUE(window.SaveBtn->isEnabled());
        // Only the role model offers the submenu the same rights.
        const auto asked = std::count_if(boxes.Boxes.begin(), boxes.Boxes.end(), [](const TMessageBoxRequest& r) {
            // Counted by its text, so that other boxes don't disturb the result: none for the
            // classic model, one for the roles.
            return r.text == "Распространить права доступа на пункты подменю?";
        });
        EXPECT_EQ(asked, model ? 1 : 0);
        boxes.SetAnswer(IDNO);
    }
}

TEST_F(MenuEditorWindowTest, TitlesDialog)
{
    // The caption now shown goes before the configured "Талвек" when the dialog fills its edit.
    AdmUser().ShownCaption = "Склад";
    TApplTitle dialog;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Заголовки");
    EXPECT_EQ(dialog.edCaption->text(), "Склад");
    SaveScreenshot(&dialog, "titles");
    dialog.RxSBDefCaption->click();
    EXPECT_EQ(dialog.edCaption->text(), "Талвек");
    dialog.OkBtn->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    TConfigBase base;
    // The file itself is read, since the dialog writes the titles into the menu file.
    ASSERT_TRUE(base.OpenReadOnly(true, user, false, QString(), 0));
    const int titles = base.OpenCollection(-1, "TITLES", false);
    ASSERT_GE(titles, 0);
    // Starts as "x" so that an empty result must come from the file and not from a read that left
    // the variable alone.
    QString caption = "x";
    base.ReadString(titles, 1, caption);
    base.Close();
    // The default caption is stored as an empty string and not as "Талвек", so a later change of
    // the configured caption is not held back by a copy in the file.
    EXPECT_EQ(caption, "");

    // Without a current caption its edit and button are off.
    AdmUser().ShownCaption.clear();
    AdmUser().ConfiguredCaption.clear();
    TApplTitle bare;
    EXPECT_FALSE(bare.edCaption->isEnabled());
    EXPECT_FALSE(bare.RxSBDefCaption->isEnabled());
}

TEST_F(MenuEditorWindowTest, SystemProceduresOpenTheEditors)
{
    // The procedures take no menu of their own and work on the global one, so the fixture's file
    // is set there as well.
    GlobalMenuAdmin().SetMainFile(user, 50);
    GlobalMenuAdmin().Load(false);
    RegisterMenuEditorWindows();
    QStringList seen;
    const auto grabAndClose = [&](const char* name, std::function<void(QWidget*)> more = {}) {
        // The timer is started before the window opens, because the call that opens it blocks; it
        // then fires inside the modal window's own event loop. The name and the extra step are
        // captured by value, as the helper has returned by that time.
        QTimer::singleShot(0, [&seen, name, more] {
            QWidget* modal = QApplication::activeModalWidget();
            ASSERT_NE(modal, nullptr);
            seen << modal->windowTitle();
            SaveScreenshot(modal, name);
            if (more)
                more(modal);
            // The window is known here as a plain QWidget, so its slot is called by name. Without
            // it the modal loop would not end and the test would hang.
            QMetaObject::invokeMethod(modal, "reject");
        });
    };
    grabAndClose("menu_editor_by_procedure");
    TService<IMenuEditor>::Find()->EditMenu(GlobalMenuAdmin());
    grabAndClose("operations_editor", [](QWidget* modal) {
        // The tab widget is found by its object name, so renaming pgAction in the form breaks this
        // step.
        auto* pages = modal->findChild<QTabWidget*>("pgAction");
        ASSERT_NE(pages, nullptr);
        pages->setCurrentIndex(1);
        SaveScreenshot(modal, "operations_editor_final");
    });
    RunSystemProcedure(23);
    ReleaseMenuEditorWindows();
    // The order proves which call opened what: the menu editor came through the service, the
    // operations editor through procedure 23.
    EXPECT_EQ(seen, (QStringList{"Администратор главного меню", "Подготовительно-заключительные действия"}));
}

TEST_F(MenuEditorWindowTest, OperationsEditorPages)
{
    GlobalMenuAdmin().SetMainFile(user, 50);
    // The form takes no menu argument, so the global main file has to be set before it is made.
    TActEditForm window;
    window.show();
    EXPECT_EQ(window.pgAction->tabText(0), "Подготовительные операции");
    EXPECT_EQ(window.pgAction->tabText(1), "Заключительные операции");
    // The choice to run an operation once exists for the final operations alone; on the
    // preparatory page the pointer is null and must not be used.
    EXPECT_EQ(window.Pages[0].RunOnce, nullptr);
    ASSERT_NE(window.Pages[1].RunOnce, nullptr);
    EXPECT_FALSE(window.Pages[0].Name->isEnabled()) << "an empty page";
    window.Pages[0].Add->click();
    EXPECT_EQ(window.Pages[0].List->count(), 1);
    window.Pages[0].Name->setText("Проверка");
    window.Pages[0].Name->textEdited("Проверка");
    window.Pages[0].Kinds.Radios[makAddIn]->click();
    // The quotes hold a module name with a blank together. They are taken off on storing, as the
    // check after the save shows.
    window.Pages[0].Kinds.ePlugIns->setText("\"my mod.dll\"");
    EXPECT_TRUE(window.SaveBtn->isEnabled());
    SaveScreenshot(&window, "operations_editor_preparatory");
    window.SaveBtn->click();
    EXPECT_FALSE(window.SaveBtn->isEnabled());
    // Loaded anew from the file into a separate list; true selects the preparatory operations,
    // those of page 0.
    TVspActItems again(true);
    LoadVspActions(again);
    ASSERT_EQ(again.Count(), 1);
    EXPECT_EQ(again.GetItem(0)->Caption, "Проверка");
    EXPECT_EQ(again.GetItem(0)->AddInModule, "my mod.dll");
    // Closed with the focus in the name edit: the focus leaving it as the
    // dialog goes must not reach the half-destroyed form.
    window.activateWindow();
    // Widget focus counts only in an active window, and activation arrives through events, hence
    // the wait. The test's real check is the destruction of the form after the last line.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 30000));
    window.Pages[0].Name->setFocus();
    ASSERT_TRUE(window.Pages[0].Name->hasFocus());
}

// A name a picker fills in shows in the list line as a typed one does.
TEST_F(MenuEditorWindowTest, APickedOperationNameShowsInTheList)
{
    GlobalMenuAdmin().SetMainFile(user, 50);
    TActEditForm window;
    window.show();
    window.Pages[0].Add->click();
    ASSERT_EQ(window.Pages[0].List->count(), 1);
    window.Pages[0].Kinds.SysProcCmb->addItem("Пересчёт");
    // The added name is the last in the list, so its index is the count less one. Selecting it
    // must reach both the name edit and the list line.
    window.Pages[0].Kinds.SysProcCmb->setCurrentIndex(window.Pages[0].Kinds.SysProcCmb->count() - 1);
    EXPECT_EQ(window.Pages[0].Name->text(), "Пересчёт");
    EXPECT_EQ(window.Pages[0].List->item(0)->text(), "Пересчёт");
}

// An operation left without a name is refused on add, move and save: the
// name edit gets the focus and its line is selected again.
TEST_F(MenuEditorWindowTest, AnOperationWithoutANameIsRefusedWhereItsNameIsEdited)
{
    GlobalMenuAdmin().SetMainFile(user, 50);
    TActEditForm window;
    window.show();
    auto& page = window.Pages[0];
    page.Add->click();
    page.Name->setText("Первая");
    page.Name->textEdited("Первая");
    page.Add->click();
    ASSERT_EQ(page.List->count(), 2);
    page.Name->setText("Вторая");
    page.Name->textEdited("Вторая");
    // Moves "Вторая" from row 1 to row 0. From there "Down" has somewhere to go, so all three
    // commands below can be clicked on the same line.
    page.Up->click();
    ASSERT_EQ(page.List->currentRow(), 0);
    const std::vector<std::pair<const char*, QAbstractButton*>> commands{
        {"add", page.Add}, {"move", page.Down}, {"save", window.SaveBtn}};
    for (const auto& [name, button] : commands) {
        SCOPED_TRACE(name);
        // The name is emptied anew for each command, while the line stays the same, since a
        // refused command leaves the selection where it was.
        page.Name->setText(QString());
        page.Name->textEdited(QString());
        // The focus is put on the list first, so that finding it on the name edit afterwards shows
        // that the refusal moved it.
        page.List->setFocus();
        boxes.Boxes.clear();
        button->click();
        ASSERT_EQ(boxes.Boxes.size(), 1u);
        // Nothing of the command may take effect: no third line after "add" and still row 0 after
        // "move".
        EXPECT_EQ(page.List->count(), 2);
        EXPECT_EQ(page.List->currentRow(), 0);
        EXPECT_EQ(window.focusWidget(), page.Name);
    }
}

}  // namespace
