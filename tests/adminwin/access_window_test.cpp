// The access windows of the classic rights model and the branch choice on
// screen (offscreen): the model's state reaches the controls and the clicks
// reach the model.
#include "../Screenshots.h"

#include "admin/AdminRequests.h"
#include "admin/AdmUser.h"
#include "adminwin/AccessWindows.h"
#include "adminwin/AdminWindows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

class AccessWindowTest : public ::testing::Test {
protected:
    AccessWindowTest()
    {
        FreeAdmUser();
        int n = 0;
        for (const char* login : {"ivanov", "petrov", "admin"}) {
            auto user = std::make_unique<TDescUser>(uoBoth);
            user->Login = login;
            user->GUID = QUuid(QStringLiteral("{%1-0000-0000-0000-000000000000}").arg(++n, 8, 10, QLatin1Char('0')));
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
    window.FormShow();
    window.show();
    EXPECT_EQ(window.windowTitle(), "Права доступа к пункту меню.");
    EXPECT_EQ(window.Eitem->text(), "Справочник контрагентов");
    EXPECT_EQ(window.LBalluser->count(), 3);
    EXPECT_EQ(window.Lspis->text(), "\"Черный\" список");
    EXPECT_TRUE(window.GBactiv->isVisible());
    EXPECT_EQ(window.CBactacs->currentText(), "Чтение");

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
        user.CBparactiv->setCurrentIndex(1);
        user.BitBtn3->click();
        return 0;
    };
    window.BBacsuserClick();
    EXPECT_EQ(window.Edit.Record->Users[0]->AccessParam, "Запись");
    SaveScreenshot(&window, "faccess");

    window.RGitems[2]->click();
    EXPECT_EQ(window.Lspis->text(), "Администраторы");
    EXPECT_EQ(window.LBseluser->count(), 1);
    EXPECT_EQ(window.LBseluser->item(0)->text(), "admin");
    EXPECT_FALSE(window.SBAdd->isEnabled());
    EXPECT_FALSE(window.SBremuv->isEnabled());
    window.RGitems[1]->click();
    EXPECT_FALSE(window.GBactiv->isVisible());
    EXPECT_EQ(window.LBseluser->count(), 0);
    window.BitBtn3->click();
    EXPECT_TRUE(window.Edit.Applied);
}

TEST_F(AccessWindowTest, UserWindowCancelLeavesTheEntry)
{
    TFAccess window;
    window.Edit.Record->ListKind = alkWhite;
    window.FormShow();
    window.LBalluser->setCurrentRow(0);
    window.SBAdd->click();
    window.RunUserWindow = [](TFAcsUser& user) {
        EXPECT_FALSE(user.RBveto->isVisibleTo(&user)) << "a white list has no closed button";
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
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        shown = dialog->windowTitle();
        SaveScreenshot(dialog, "branch_choice");
        if (auto* box = dialog->findChild<QDialog*>(); box && box != dialog)
            box->reject();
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
