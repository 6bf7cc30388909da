// The role list and the role editor on screen (offscreen), each opened by
// its function: TRoleMan::ExecuteMaster and TRoleMan::EditRole.
#include "admin/RoleManFixture.h"
#include "Screenshots.h"
#include "common/RequestTestUtils.h"

#include "admin/RoleEdit.h"
#include "adminwin/RoleWindows.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

namespace {

// Drives the modal role windows from inside their own event loops. A test first queues an action
// with OnModal, then makes the call that opens the window; that call blocks until the action
// clicks a button that closes it, and the results are checked afterwards. The fixture supplies a
// loaded manager with three roles, while the chooser test builds its own and the scrolling test
// reloads the shared one with forty.
class RoleWindowTest : public RoleManTest {
protected:
    void SetUp() override
    {
        RoleManTest::SetUp();
        Man.FileName = MakeRoles("r/ROLES.DAT", {{"BUH", "Бухгалтер"}, {"ADM", "Администратор"}, {"KAS", "Кассир"}});
        Man.Load();
    }
    // Runs the action on the modal window once it shows.
    static void OnModal(std::function<void(QWidget*)> action)
    {
        // A zero timer fires only when an event loop runs next, which is the loop of the window
        // about to open. The active modal widget is therefore looked up at that moment and not
        // when the action is queued. The action is captured by value because it outlives this
        // call.
        QTimer::singleShot(0, [action] { action(QApplication::activeModalWidget()); });
    }
    TRoleMan Man;
    TBoxRecorder Boxes{IDNO};
};

} // namespace

TEST_F(RoleWindowTest, MasterListAndEditor)
{
    // Has to be queued before ExecuteMaster, which does not return while the list is open.
    OnModal([](QWidget* w) {
        auto* list = qobject_cast<TRoleListForm*>(w);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->windowTitle(), "Менеджер ролей");
        EXPECT_EQ(list->RoleList->topLevelItemCount(), 3);
        EXPECT_EQ(list->NumItemsLabel->text(), "3 шаблон(а,ов)");
        EXPECT_TRUE(list->ExitBtn->isVisible());
        SaveScreenshot(list, "rolelist");
        // The editor of the second role, opened by the edit button.
        list->RoleList->setCurrentItem(list->RoleList->topLevelItem(1));
        // Queued from within the list's action, so it runs in the nested loop that the edit
        // button's click starts.
        OnModal([](QWidget* e) {
            auto* editor = qobject_cast<TRoleEditForm*>(e);
            ASSERT_NE(editor, nullptr);
            EXPECT_EQ(editor->windowTitle(), "Роль:  Бухгалтер");
            EXPECT_TRUE(editor->RoleNameEdit->isReadOnly());
            EXPECT_FALSE(editor->SaveBtn->isEnabled());
            editor->RoleDescEdit->setText("Главный бухгалтер");
            // QLineEdit emits textEdited only for typing, not for setText, so the signal is sent
            // by hand to make the editor notice the change.
            emit editor->RoleDescEdit->textEdited("Главный бухгалтер");
            EXPECT_TRUE(editor->SaveBtn->isEnabled());
            EXPECT_EQ(editor->windowTitle(), "Роль:  Главный бухгалтер");
            SaveScreenshot(editor, "roleedit");
            // OK is pressed without Save, and the new description must still reach the list and
            // the manager.
            editor->OkBtn->click();
        });
        list->ChngBtn->click();
        // The click above returns only after the editor has closed, so the line can be checked at
        // once.
        EXPECT_EQ(list->RoleList->topLevelItem(1)->text(1), "Главный бухгалтер");
        list->ExitBtn->click();
    });
    EXPECT_TRUE(Man.ExecuteMaster());
    EXPECT_EQ(Man.FindRole("BUH")->Info.RoleDesc, "Главный бухгалтер");
}

TEST_F(RoleWindowTest, ChooserAnswersTheCurrentRole)
{
    // Cancelled, OK without a current line, a line picked after sorting by
    // the description.
    TRoleMan man;
    // The descriptions run opposite to the designations: ADM, BUH, KAS by designation becomes KAS,
    // BUH, ADM by description, so a sort cannot go unnoticed.
    man.FileName = MakeRoles("r/CHOICE.DAT", {{"ADM", "Юрист"}, {"BUH", "Бухгалтер"}, {"KAS", "Архивариус"}});
    man.Load();
    for (int run = 0; run < 3; ++run) {
        // The timer is single-shot, so every pass queues its own action with its own run number.
        OnModal([run](QWidget* w) {
            auto* chooser = qobject_cast<TSelRoleForm*>(w);
            ASSERT_NE(chooser, nullptr);
            EXPECT_EQ(chooser->windowTitle(), "Роли");
            EXPECT_EQ(chooser->StatusLabel->text(), "3 шаблон(а,ов)");
            QTreeWidget* list = chooser->ListBox;
            auto column = [list](int c) {
                QStringList texts;
                for (int i = 0; i < list->topLevelItemCount(); ++i)
                    texts << list->topLevelItem(i)->text(c);
                return texts;
            };
            EXPECT_EQ(column(0), QStringList({"ADM", "BUH", "KAS"}));
            if (run == 0) {
                chooser->CancelBtn->click();
                return;
            }
            if (run == 1) {
                list->setCurrentItem(nullptr);
                // Without a current line a title click sorts nothing.
                emit list->header()->sectionClicked(1);
                EXPECT_EQ(column(0), QStringList({"ADM", "BUH", "KAS"}));
                chooser->OkBtn->click();
                return;
            }
            list->setCurrentItem(list->topLevelItem(2));
            emit list->header()->sectionClicked(1);
            EXPECT_EQ(column(1), QStringList({"Архивариус", "Бухгалтер", "Юрист"}));
            // The current line follows its role: KAS moves from row 2 to row 0 and stays current.
            EXPECT_EQ(list->currentItem()->text(0), "KAS");
            // After the sort row 2 holds "Юрист", so the answer must be ADM. Getting KAS would
            // mean the row was still matched against the old order.
            list->setCurrentItem(list->topLevelItem(2));
            SaveScreenshot(chooser, "selrole");
            chooser->OkBtn->click();
        });
        const TRoleItemPtr chosen = TService<IRoleWindows>::Get().ChooseRole(man);
        // Adds the run number to any failure message below.
        SCOPED_TRACE(run);
        if (run < 2) {
            EXPECT_EQ(chosen, nullptr);
            continue;
        }
        ASSERT_NE(chosen, nullptr);
        EXPECT_EQ(chosen->Info.RoleName, "ADM");
    }
}

// The import's chooser: view-only, several lines picked, answered in list order.
TEST_F(RoleWindowTest, ImportChooserTakesSeveralRoles)
{
    OnModal([](QWidget* w) {
        auto* list = qobject_cast<TRoleListForm*>(w);
        ASSERT_NE(list, nullptr);
        EXPECT_TRUE(list->windowTitle().startsWith("Импорт описания роли  (Файл: "));
        EXPECT_FALSE(list->NewBtn->isEnabled() || list->ImportBtn->isEnabled());
        // The count of picked lines follows the picking; OK waits for one.
        EXPECT_EQ(list->NumItemsLabel->text(), "3 шаблон(а,ов)     Выделено: 0");
        EXPECT_FALSE(list->OkBtn->isEnabled());
        // Row 2 is picked before row 0, so the expected answer ADM, KAS shows list order and not
        // the order of picking.
        list->RoleList->topLevelItem(2)->setSelected(true);
        EXPECT_EQ(list->NumItemsLabel->text(), "3 шаблон(а,ов)     Выделено: 1");
        EXPECT_TRUE(list->OkBtn->isEnabled());
        list->RoleList->topLevelItem(0)->setSelected(true);
        EXPECT_EQ(list->NumItemsLabel->text(), "3 шаблон(а,ов)     Выделено: 2");
        SaveScreenshot(list, "roleimport");
        list->OkBtn->click();
    });
    QString chosen;
    QStringList names;
    ASSERT_TRUE(Man.ExecuteMaster(&chosen, &names, true));
    EXPECT_EQ(names, (QStringList{"ADM", "KAS"}));
}

// After a sort by the description that kept picked lines, the import's list
// scrolls one line down; a sort by the designation does not.
TEST_F(RoleWindowTest, ImportChooserScrollsOneLineAfterSortingByTheDescription)
{
    // Forty lines give the list something to scroll. The two-digit padding, R00 to R39, makes text
    // order equal number order for both columns, so sorting leaves the lines in place and a change
    // of the top line can only come from scrolling.
    std::vector<TRoleSpec> many;
    for (int i = 0; i < 40; ++i)
        many.push_back({QStringLiteral("R%1").arg(i, 2, 10, QLatin1Char('0')),
                        QStringLiteral("Роль %1").arg(i, 2, 10, QLatin1Char('0'))});
    Man.FileName = MakeRoles("r/MANY.DAT", many);
    Man.Load();
    // Neither value is a valid expected row, so the checks at the end fail if the action never got
    // as far as measuring.
    int topAfterDescription = -1, topAfterName = -1;
    OnModal([&](QWidget* w) {
        auto* list = qobject_cast<TRoleListForm*>(w);
        ASSERT_NE(list, nullptr);
        QTreeWidget* lines = list->RoleList;
        // Index of the line drawn at the viewport's upper edge, which is 0 when nothing is
        // scrolled.
        const auto top = [lines] { return lines->indexOfTopLevelItem(lines->itemAt(0, 0)); };
        lines->scrollToTop();
        lines->topLevelItem(0)->setSelected(true);
        lines->topLevelItem(1)->setSelected(true);
        ASSERT_EQ(top(), 0);
        emit lines->header()->sectionClicked(1);
        topAfterDescription = top();
        SaveScreenshot(list, "roleimport_sorted");
        // Back to the top, so the second sort is measured from the same start as the first.
        lines->scrollToTop();
        emit lines->header()->sectionClicked(0);
        topAfterName = top();
        list->CancelBtn->click();
    });
    QString chosen;
    QStringList names;
    Man.ExecuteMaster(&chosen, &names, true);
    EXPECT_EQ(topAfterDescription, 1);
    EXPECT_EQ(topAfterName, 0);
}
