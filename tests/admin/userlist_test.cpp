// The administrator's user list without a window, on the users tables of a
// Firebird file and a users file.
#include "UsersFixture.h"

#include "admin/UserList.h"

#include <optional>

namespace {

// Drives the list's model against two users that both stores know: Ivan, an administrator and the
// session's user, and petr, a simple user with a directory name. The tables, the users file and
// AdmUser() are shared by the model and the checks, so a test can act through Model and then look
// at the list, the rows or the log. Each test calls Activate first.
class UserListTest : public UsersFixture {
protected:
    void SetUp() override
    {
        UsersFixture::SetUp();
        MakeTables(true, true);
        // The end dates and the matching entries in the users file keep Activate quiet: a null
        // date or a user of the table alone brings up a box.
        Fb->Exec("insert into CFG_USERACCS values ('Ivan', null, '2030-01-01', 'Иванов', '', '', 1)");
        Fb->Exec("insert into CFG_USERACCS values ('petr', null, '2030-01-01', 'Петров', '', '', 2)");
        Fb->Exec("insert into CFG_USERACCS_M values ('Ivan', 'UPG', 1)");
        Fb->Exec("insert into CFG_USERACCS_M values ('petr', 'UPG', 2)");
        WriteFileUsers({{G1, "Ivan", "Иванов", "", "", 1}, {G2, "petr", "Петров", "", "CN=Petr", 2}});
        AdmUser().ReloadUsers();
        // Set after the reload, since the lookup works on the loaded list; DeleteCurrent refuses
        // this user.
        AdmUser().Current = *AdmUser().UserByLogin("Ivan");
    }
    TBoxRecorder Boxes{IDOK};
    TLogScope Log;
    TUserListModel Model;
};

} // namespace

TEST_F(UserListTest, AddingChecksTheLogin)
{
    Model.Activate();
    EXPECT_TRUE(Boxes.Boxes.empty());
    struct Case {
        const char* Name;
        TUserCard Card;
        QString Error;
    };
    // The card's last value is a zero-based type, so olga's 0 becomes utAdministrator (1). TALVEK
    // is refused although the list has no such user, and its text carries no name or directory
    // lines.
    const Case cases[] = {
        {"a login taken in another letter case", {"IVAN", "Кто-то", "", 1},
         "Пользователь с идентификатором IVAN уже есть в списке\nНаименование:     Иванов\nИдентификатор AD: "},
        {"the system's own account", {"TALVEK", "Система", "", 1}, "Пользователь с идентификатором TALVEK уже есть в списке"},
        {"a new user", {"olga", "Ольга", "", 0}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Model.AddUser(c.Card), c.Error);
    }
    const TDescUser* olga = AdmUser().UserByLogin("olga");
    ASSERT_NE(olga, nullptr);
    EXPECT_EQ(olga->UserType, utSimple) << "whatever the card's type";
    EXPECT_EQ(olga->GeneralType, utAdministrator);
    EXPECT_LT(olga->ExpiryDate.date(), QDate::currentDate()) << "the empty password starts expired";
    EXPECT_EQ(Model.CurrentUser(), olga);
    EXPECT_EQ(Scalar("select FIO from CFG_USERACCS where LOGIN = 'olga'").toString(), "Ольга");
    // Three attempts leave one line: a refused card is not logged.
    EXPECT_EQ(Log.Log->Lines.size(), 1);
}

TEST_F(UserListTest, EditingTypesRolesAndDeleting)
{
    Model.Activate();
    // A directory user's roles are shown but not edited here.
    Model.Select(AdmUser().FindUser("petr"));
    EXPECT_FALSE(Model.RolesEditable);
    EXPECT_EQ(Model.TypeIndex, 1);

    // A type change counts only while the radio group has the focus.
    Model.SetTypeIndex(2);
    // Index 2 stands for utWithdrawn (3), yet petr stays simple because the group has no focus.
    EXPECT_EQ(Model.CurrentUser()->UserType, utSimple);
    Model.TypeFocused = true;
    Model.SetTypeIndex(2);
    EXPECT_EQ(Model.CurrentUser()->UserType, utWithdrawn);
    // The ignored call must not have logged anything either; the line count is checked before
    // Lines[0] is read.
    ASSERT_EQ(Log.Log->Lines.size(), 1);
    EXPECT_EQ(Log.Log->Lines[0].section('|', 1), "Изменен признак пользователя petr");

    // The card: another user's login is refused; a new directory name
    // empties the roles.
    Model.CurrentUser()->Roles = QStringList{"R1"};
    EXPECT_EQ(Model.EditUser({"Ivan", "Петров", "CN=Petr", 1}),
              "Пользователь с идентификатором Ivan уже есть в списке");
    // Its own login passes, so the search for a duplicate leaves out the row being edited.
    EXPECT_EQ(Model.EditUser({"petr", "Петров П.", "CN=Petr", 1}), "");
    EXPECT_EQ(Model.CurrentUser()->Roles, QStringList{"R1"}) << "the same directory name keeps the roles";
    // CN=Other differs from the stored CN=Petr and so clears R1; type 0 makes the general type
    // utAdministrator.
    EXPECT_EQ(Model.EditUser({"petr", "Петров П.", "CN=Other", 0}), "");
    EXPECT_TRUE(Model.CurrentUser()->Roles.isEmpty());
    EXPECT_EQ(Model.CurrentUser()->GeneralType, utAdministrator);
    EXPECT_EQ(Scalar("select FIO from CFG_USERACCS where LOGIN = 'petr'").toString(), "Петров П.");

    // The logged-on user cannot be deleted; another one can, after the question.
    Boxes.Boxes.clear();
    Model.Select(AdmUser().FindUser("Ivan"));
    EXPECT_FALSE(Model.DeleteCurrent());
    ASSERT_EQ(Boxes.Boxes.size(), 1u);
    EXPECT_EQ(Boxes.Boxes[0].text, "Пользователь, в настоящее время работающий в системе, не может быть удалён");
    Model.Select(AdmUser().FindUser("petr"));
    EXPECT_TRUE(Model.DeleteCurrent());
    EXPECT_EQ(AdmUser().FindUser("petr"), -1);
    EXPECT_EQ(Scalar("select count(*) from CFG_USERACCS where LOGIN = 'petr'").toInt(), 0);
}

TEST_F(UserListTest, UsersOfTheTableOnlyAreStoredWhenTheListIsLeft)
{
    // No end date and no entry in the users file: each of the two gives a box of its own below.
    Fb->Exec("insert into CFG_USERACCS values ('tableonly', null, null, 'Из таблицы', '', '', 0)");
    Model.Activate();
    ASSERT_EQ(Boxes.Boxes.size(), 2u);
    EXPECT_TRUE(Boxes.Boxes[0].text.startsWith("Внимание! В списке есть пользователи, которые присутствуют только в "
                                               "таблице пользователей.\n"));
    EXPECT_EQ(Boxes.Boxes[1].text, "У пользователей tableonly не указана дата окончания действия пароля");
    EXPECT_TRUE(Model.SaveTableOnlyUsers);
    const TDescUser* user = AdmUser().UserByLogin("tableonly");
    ASSERT_NE(user, nullptr);
    EXPECT_FALSE(user->GUID.isNull());
    // Activate set the flag; Leave does the storing. The list is then reloaded, because Origin
    // becomes uoBoth only when both stores hold the login.
    Model.Leave();
    AdmUser().ReloadUsers();
    EXPECT_EQ(AdmUser().UserByLogin("tableonly")->Origin, uoBoth) << "now in the users file too";
}

// "По модулям": a type changed in the module types' form is taken like the
// radio group's own change; an unchanged one, or no form, changes nothing.
TEST_F(UserListTest, TypesByModules)
{
    Model.Activate();
    struct Case {
        const char* Name;
        const char* Login;   // the current row; empty: none
        bool Form;           // a form is lent
        int StoredType;      // what the form leaves in CFG_USERACCS_M (0: untouched)
        uint8_t UserType;    // after
        int Events;
    };
    // The order matters, as the cases share petr's row: the two that expect utSimple run before
    // the one that stores 3. In the last case the loop goes on before UserType and Events are
    // compared.
    const Case cases[] = {
        {"no form", "petr", false, 0, utSimple, 0},
        {"the form changes nothing", "petr", true, 0, utSimple, 0},
        {"access withdrawn in the form", "petr", true, 3, utWithdrawn, 1},
        {"no current row", "", true, 1, utAdministrator, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Log.Log->Lines.clear();
        QStringList shown;
        // Engaged only when the case has a form, so ByModules finds none in the first case; the
        // scope ends with each pass.
        std::optional<THookScope<IModuleTypesForm>> form;
        if (c.Form)
            form.emplace([&](const QString& login) {
                shown << login;
                if (c.StoredType)
                    Fb->Exec(QStringLiteral("update CFG_USERACCS_M set ADM = %1 where LOGIN = '%2'")
                                 .arg(c.StoredType)
                                 .arg(login));
            });
        Model.Select(*c.Login ? AdmUser().FindUser(QString::fromUtf8(c.Login)) : -1);
        Model.ByModules();
        if (!*c.Login) {
            EXPECT_TRUE(shown.isEmpty());
            continue;
        }
        EXPECT_EQ(shown, c.Form ? QStringList{"petr"} : QStringList());
        EXPECT_EQ(Model.CurrentUser()->UserType, c.UserType);
        EXPECT_EQ(Model.TypeIndex, int(c.UserType) - 1);
        // The focus flag must be down after ByModules, or a later SetTypeIndex would count as the
        // user's own change.
        EXPECT_FALSE(Model.TypeFocused);
        ASSERT_EQ(Log.Log->Lines.size(), size_t(c.Events));
        if (c.Events)
            EXPECT_EQ(Log.Log->Lines[0].section('|', 1), "Изменен признак пользователя petr");
    }
}
