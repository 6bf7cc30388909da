// The access windows of the classic rights model and the branch choice on
// screen (offscreen): the model's state reaches the controls and the clicks
// reach the model.
#include "../Screenshots.h"
#include "RoleCatalogue.h"

#include "admin/AdminRequests.h"
#include "admin/AdmUser.h"
#include "adminwin/AccessWindows.h"
#include "adminwin/AdminWindows.h"
#include "adminwin/SelDescUsers.h"
#include "commonwin/FAskChoice.h"
#include "admin/RoleMan.h"
#include "configbase/ConfigBase.h"
#include "database/ConfigDB.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Fills the global user list that the windows read. The order of the logins matters: the tests
// pick rows by number, with ivanov at 0, petrov at 1 and admin at 2.
class AccessWindowTest : public ::testing::Test {
protected:
    AccessWindowTest()
    {
        // Users left over from an earlier test would shift the row numbers, so the list is emptied
        // first.
        FreeAdmUser();
        int n = 0;
        for (const char* login : {"ivanov", "petrov", "admin"}) {
            auto user = std::make_unique<TDescUser>(uoBoth);
            user->Login = login;
            // The counter is padded to eight digits, so the first user gets 00000001 as the first
            // group and each user has a GUID of its own.
            user->GUID = QUuid(QStringLiteral("{%1-0000-0000-0000-000000000000}").arg(++n, 8, 10, QLatin1Char('0')));
            // One administrator among the three lets a test tell the administrators' list from the
            // full one.
            user->UserType = login == QLatin1String("admin") ? utAdministrator : utSimple;
            AdmUser().Users.push_back(std::move(user));
        }
    }
    ~AccessWindowTest() override { FreeAdmUser(); }
};

} // namespace

TEST_F(AccessWindowTest, ItemWindowFollowsItsModel)
{
    TFAccess window;
    window.Edit.ItemCaption = "Справочник контрагентов";
    window.Edit.Record->Code = "M7";
    window.Edit.ActivatorItem = true;
    window.Edit.Activators = QStringList{"Чтение", "Запись"};
    // Carries the model into the controls, so the caption, the code and the activators have to be
    // set before it.
    window.FormShow();
    window.show();
    EXPECT_EQ(window.windowTitle(), "Права доступа к пункту меню.");
    EXPECT_EQ(window.Eitem->text(), "Справочник контрагентов");
    EXPECT_EQ(window.LBalluser->count(), 3);
    EXPECT_EQ(window.Lspis->text(), "\"Черный\" список");
    EXPECT_TRUE(window.GBactiv->isVisible());
    EXPECT_EQ(window.CBactacs->currentText(), "Чтение");

    // Adding works on the row selected in the list of all users; row 1 is petrov.
    window.LBalluser->setCurrentRow(1);
    window.SBAdd->click();
    ASSERT_EQ(window.LBseluser->count(), 1);
    EXPECT_EQ(window.LBseluser->item(0)->text(), "petrov");
    EXPECT_EQ(window.Edit.Record->Users.size(), 1u);

    // The user's rights: answered inside, applied to the entry.
    window.RunUserWindow = [](TFAcsUser& user) {
        EXPECT_EQ(user.windowTitle(), "Права пользователя.");
        EXPECT_EQ(user.Euser->text(), "petrov");
        EXPECT_FALSE(user.RBhalf->isVisibleTo(&user)) << "an activator has no read-only";
        user.show();
        SaveScreenshot(&user, "acsuser");
        // Index 1 is "Запись", the second activator given to the model above.
        user.CBparactiv->setCurrentIndex(1);
        user.BitBtn3->click();
        return 0;
    };
    window.BBacsuserClick();
    EXPECT_EQ(window.Edit.Record->Users[0]->AccessParam, "Запись");
    SaveScreenshot(&window, "faccess");

    // This choice fills the list by user type, so admin shows up without having been added, and
    // adding and removing are switched off.
    window.RGitems[2]->click();
    EXPECT_EQ(window.Lspis->text(), "Администраторы");
    EXPECT_EQ(window.LBseluser->count(), 1);
    EXPECT_EQ(window.LBseluser->item(0)->text(), "admin");
    EXPECT_FALSE(window.SBAdd->isEnabled());
    EXPECT_FALSE(window.SBremuv->isEnabled());
    // Leaving the administrators' choice must not carry admin over into the next list, and the
    // activator group goes away with it.
    window.RGitems[1]->click();
    EXPECT_FALSE(window.GBactiv->isVisible());
    EXPECT_EQ(window.LBseluser->count(), 0);
    window.BitBtn3->click();
    EXPECT_TRUE(window.Edit.Applied);
}

TEST_F(AccessWindowTest, UserWindowCancelLeavesTheEntry)
{
    TFAccess window;
    // Set before FormShow, so the entry is added under the rules of a white list.
    window.Edit.Record->ListKind = alkWhite;
    window.FormShow();
    window.LBalluser->setCurrentRow(0);
    window.SBAdd->click();
    window.RunUserWindow = [](TFAcsUser& user) {
        EXPECT_FALSE(user.RBveto->isVisibleTo(&user)) << "a white list has no closed button";
        // A level is picked and then cancelled. The check below has to find the level the entry
        // had when it was added.
        user.RBhalf->click();
        user.BitBtn2->click();
        return 0;
    };
    window.BBacsuserClick();
    EXPECT_EQ(window.Edit.Record->Users[0]->Level, aclFull);
}

TEST_F(AccessWindowTest, BranchChoiceOnScreen)
{
    QString shown;
    // Queued before RequestChoice, which blocks in its own event loop: the function runs inside
    // that loop and closes the dialog. Without it the test would hang.
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        shown = dialog->windowTitle();
        SaveScreenshot(dialog, "branch_choice");
        if (auto* box = dialog->findChild<QDialog*>(); box && box != dialog)
            box->reject();
        // Accepting without touching the alternatives has to return the preselected index, 1.
        static_cast<QDialog*>(dialog)->accept();
    });
    TChoiceQuestion question;
    question.Caption = "Выбор филиала";
    question.Question = "Выберите филиал для работы";
    question.Items = QStringList{"Головной офис", "Филиал 5", "Филиал 7"};
    question.Selected = 1;
    EXPECT_EQ(RequestChoice(question), 1) << "the preselected branch";
    EXPECT_EQ(shown, "Выбор филиала");
}

// The question of the colour settings of a table form: its group caption
// heads the alternatives.
TEST_F(AccessWindowTest, ColourChoiceOnScreen)
{
    QString group;
    int checked = -1;
    // Runs while RequestChoice is waiting. The results go to outer variables, because the dialog
    // may not be used once the call has returned.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TFAskChoice*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        group = dialog->AskGroup->title();
        checked = dialog->ItemIndex();
        SaveScreenshot(dialog, "colour_choice");
        // Alternative 1 is checked at this moment, but a rejected dialog gives -1 and not the
        // checked index.
        dialog->reject();
    });
    TChoiceQuestion question;
    question.Caption = "Настройка цветов";
    question.GroupCaption = " Который цвет настроить? ";
    question.Items = QStringList{"Цвет для архивных кодов", "Цвет для выделения отмеченных строк"};
    question.Selected = 1;
    EXPECT_EQ(RequestChoice(question), -1) << "cancelled";
    EXPECT_EQ(group, " Который цвет настроить? ");
    EXPECT_EQ(checked, 1);
}

TEST_F(AccessWindowTest, SpreadingChoiceOnScreen)
{
    TDescript font("kfg_font", "Шрифт окна", cfgText, true, "");
    TDescript rows("TMP_rows", "Число строк", cfgInteger, true, "0");
    // The list holds pointers to the two locals above, which are declared before the window and so
    // outlive it.
    const std::vector<TDescript*> changed{&font, &rows};
    TSelDescUsers window(changed);
    // The users come from the users module's list as it is reloaded; with
    // no store the ones in memory stay.
    window.Model.Users = {{"petrov", "Петров Пётр", true}, {"sidorov", "Сидоров С.", true}};
    window.Model.Descs = {{"kfg_font", "Шрифт окна", true}, {"TMP_rows", "Кэширование: Число строк", true}};
    window.Model.SetAll(true, true);
    window.show();
    window.buClearAllUsers->click();
    // Settings are still picked, but with no user left there is nobody to spread them to, so OK is
    // off until one is ticked.
    EXPECT_FALSE(window.buOK->isEnabled());
    EXPECT_EQ(window.SelUsers->text(), "Выбрано 0 из 2");
    // Ticking the row in the tree has to reach the model: row 1 is sidorov, whose login is then
    // the one returned.
    window.rclbSelUsers->topLevelItem(1)->setCheckState(0, Qt::Checked);
    EXPECT_TRUE(window.buOK->isEnabled());
    EXPECT_EQ(window.Model.CheckedLogins(), QStringList{"sidorov"});
    SaveScreenshot(&window, "seldescusers");
}

TEST_F(AccessWindowTest, RoleModelWindowOnScreen)
{
    // Declared before the window so that it is destroyed after it: the window works on the global
    // role catalogue set up here.
    const TOneRoleCatalogue roles;
    TFAccessNew window;
    window.Edit.ItemCaption = "Журнал документов";
    window.Edit.Access->Code = "M9";
    // This is what enables the authorisation box in the user window further down.
    window.Edit.HasTableForm = true;
    window.FormShow();
    window.show();
    // petrov goes to the allowed users and ivanov to the banned ones, so each of the two lists
    // must hold one entry.
    window.LBalluser->setCurrentRow(1);
    window.SBAdd->click();
    window.LBalluser->setCurrentRow(0);
    window.SBAddBan->click();
    EXPECT_EQ(window.LBseluser->count(), 1);
    EXPECT_EQ(window.LBbanuser->count(), 1);
    EXPECT_TRUE(window.SBRemoveBan->isEnabled());
    window.RunUserWindow = [](TFAcsUser& user) {
        EXPECT_TRUE(user.cbAutoriz->isEnabled()) << "a table form allows record authorisation";
        user.cbAutoriz->click();
        user.BitBtn3->click();
        return 0;
    };
    // The user window opens for the selected entry, so the row is chosen first.
    window.LBseluser->setCurrentRow(0);
    window.BBacsuserClick();
    // Entry 0 is petrov, the first user added. The box ticked in the user window has to arrive in
    // the model's own record.
    EXPECT_TRUE(window.Edit.Access->Users[0]->RecordAuth);
    SaveScreenshot(&window, "faccessnew");
}
