// The user list window and the user card on screen (offscreen), over users
// held in memory.
#include "../Screenshots.h"
#include "common/RequestTestUtils.h"

#include "admin/AdmUser.h"
#include "adminwin/UserListWindow.h"

#include <QButtonGroup>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace {

// Rebuilds the global user list for each test with ivanov, petrov and admin at positions 0, 1 and
// 2. The tests select rows by these numbers, so a user inserted before another shifts them.
// FreeAdmUser runs before and after because the list outlives the fixture.
class UserListWindowTest : public ::testing::Test {
protected:
    UserListWindowTest()
    {
        FreeAdmUser();
        const char* users[][3] = {{"ivanov", "Иванов Иван Иванович", ""}, {"petrov", "Петров Пётр", "CN=Petrov"},
                                  {"admin", "Администратор системы", ""}};
        for (const auto& u : users) {
            auto user = std::make_unique<TDescUser>(uoBoth);
            user->Login = u[0];
            user->FullName = u[1];
            user->ADIdent = u[2];
            // Both sides are character pointers, and a bare == would compare addresses; the
            // QLatin1String makes it compare the text.
            user->UserType = QLatin1String(u[0]) == "admin" ? utAdministrator : utSimple;
            user->ExpiryDate = QDateTime(QDate(2030, 1, 1), QTime());
            TAdmUser::NewGuid(user->GUID);
            AdmUser().Users.push_back(std::move(user));
        }
    }
    ~UserListWindowTest() override { FreeAdmUser(); }
    TBoxRecorder Boxes{IDOK};
};

} // namespace

TEST_F(UserListWindowTest, GridTypeAndRoleButtonsFollowTheRow)
{
    TFListUser window;
    window.FillGrid();
    window.show();
    EXPECT_EQ(window.windowTitle(), "Список пользователей");
    ASSERT_EQ(window.SG->rowCount(), 3);
    EXPECT_EQ(window.SG->item(1, 1)->text(), "Петров Пётр");
    EXPECT_EQ(window.Types->checkedId(), 1);
    EXPECT_TRUE(window.AddRoleBtn->isEnabled());
    // Row 1 is petrov, the one user with a non-empty ADIdent, and that is what turns the role
    // button off.
    window.SG->setCurrentCell(1, 0);
    EXPECT_FALSE(window.AddRoleBtn->isEnabled()) << "a directory user's roles are not edited here";
    window.SG->setCurrentCell(2, 0);
    EXPECT_EQ(window.Types->checkedId(), 0);
    SaveScreenshot(&window, "listuser");

    // By full name "Администратор" precedes "Иванов" and "Петров"; by login admin precedes ivanov
    // and petrov.
    window.btnFIO->click();
    EXPECT_EQ(window.SG->item(0, 0)->text(), "admin");
    window.btnName->click();
    EXPECT_EQ(window.SG->item(0, 0)->text(), "admin");
    EXPECT_EQ(window.SG->item(2, 0)->text(), "petrov");
    EXPECT_TRUE(Boxes.Boxes.empty());
}

TEST_F(UserListWindowTest, CardNeedsItsMainEntries)
{
    TFListUser window;
    window.FillGrid();
    int shown = 0;
    // The callback takes the place of the card's modal run: the card is read, edited and closed
    // inside it.
    window.RunCard = [&](TFDescUser& card) {
        ++shown;
        EXPECT_EQ(card.windowTitle(), "Редактирование карточки пользователя");
        EXPECT_EQ(card.EName->text(), "ivanov");
        EXPECT_TRUE(card.EName->isReadOnly());
        card.show();
        SaveScreenshot(&card, "descuser");
        // An empty full name makes BitBtn1 refuse with one message, so Saved stays false until
        // BitBtn2 leaves the card.
        card.EFIO->clear();
        card.BitBtn1->click();
        EXPECT_FALSE(card.Saved);
        card.BitBtn2->click();
    };
    // No row was chosen, so the first one, ivanov, is edited. The callback has run by the time
    // this returns, which keeps its references to locals valid.
    window.BitBtn5Click();
    EXPECT_EQ(shown, 1);
    ASSERT_EQ(Boxes.Boxes.size(), 1u);
    EXPECT_EQ(Boxes.Boxes[0].text, "Не заполнены основные реквизиты карточки. Сохранение невозможно.");
    EXPECT_EQ(Boxes.Boxes[0].caption, "Администрирование модуля");
    EXPECT_EQ(AdmUser().Users[0]->FullName, "Иванов Иван Иванович");
}
