// The import of a directory unit's users on Firebird: logins taken and cut,
// entries skipped, users present by login or by directory name, new users
// stored closed one by one with their audit rows, and the protocol.
#include "TestSlapd.h"
#include "UsersFixture.h"

#include "admin/ADImport.h"
#include "admin/UserList.h"

using namespace testslapd;

namespace {

class ADImportTest : public UsersFixture {
protected:
    void SetUp() override
    {
        UsersFixture::SetUp();
        REQUIRE_TEST_SLAPD(Shared());
        Directory = std::make_unique<TDirectoryScope>(Shared().Uri);
        MakeTables(false, false);
        DescribeUsersTable(30);
        // Ivanov's login is known without a directory name; Petrov's
        // directory name belongs to another login.
        AddUser("ivanov@corp.example", "", "Иванов");
        AddUser("old", "CN=Petrov,OU=Staff,DC=corp,DC=example", "Старый");
        AdmUser().ReloadUsers();
    }
    void TearDown() override
    {
        Directory.reset();
        FreeGlobalTblMan();
        UsersFixture::TearDown();
    }
    void AddUser(const QString& login, const QString& ident, const QString& name)
    {
        AdmUser().Users.push_back(TUserListModel::MakeUser(login, ident, utSimple, name));
        AdmUser().SaveUser(*AdmUser().Users.back(), false);
    }
    void DescribeUsersTable(int loginLength)
    {
        ::DescribeUsersTable(Path(QStringLiteral("TBLMAN%1.DAT").arg(++m_files)), Fb->Alias, loginLength);
    }
    TADImport Import(const QString& base, const QString& group)
    {
        TLDAP ldap;
        ldap.OnStatus = [](const QString&) {};
        ldap.SetSearchBase(base);
        TADImport import;
        import.Run(ldap, group, TADImport::LoginLength());
        import.Finish();
        return import;
    }
    QString Stored(const QString& login) const
    {
        return Scalar("select FIO || '|' || ADM from CFG_USERACCS where LOGIN = '" + login + "'").toString();
    }

    std::unique_ptr<TDirectoryScope> Directory;
    int m_files = 0;
};

TEST_F(ADImportTest, UnitImportedWithItsProtocol)
{
    TLogScope log;
    const QString me = GetWindowsUserName();
    const TADImport import = Import(kStaff, QString());
    const QStringList expected{
        "Результаты импорта пользователей из AD.",
        "Организационная единица пользователей: " + kStaff,
        "Группа AD: ",
        "",
        "Найдено пользователей: 8",
        "Добавлено пользователей: 4",
        "Присутствуют в списке: 2",
        "Пропущено записей: 2",  // Sidorov (no account name) and TALVEK
        "",
        "ivanov@corp.example: идентификатор AD \"cn=Ivanov," + kStaff + "\" отличается от сохраненного в списке \"\"",
        "petrov: идентификатор AD \"cn=Petrov," + kStaff + "\" используется пользователем \"old\"",
        "star: добавлен",
        "stark: добавлен",
        "averyveryverylongloginname_exc: добавлен",  // cut to the 30 of LOGIN
        me + ": добавлен",
    };
    EXPECT_EQ(import.Protocol, expected);
    EXPECT_EQ(import.Added, 4);

    // Stored closed, the name the display name or else the login, the
    // directory name kept; the existing users untouched.
    EXPECT_EQ(Stored("star"), "Звезда|3");
    EXPECT_EQ(Stored("stark"), "stark|3");
    EXPECT_EQ(Stored("averyveryverylongloginname_exc"), "Длинный|3");
    EXPECT_EQ(Stored("ivanov@corp.example"), "Иванов|2");
    EXPECT_EQ(Stored("petrov"), "");
    AdmUser().ReloadUsers();
    ASSERT_NE(AdmUser().UserByLogin("star"), nullptr);
    EXPECT_EQ(AdmUser().UserByLogin("star")->ADIdent, "cn=Star*(x)," + kStaff);
    EXPECT_EQ(AdmUser().UserByLogin("old")->ADIdent, "CN=Petrov,OU=Staff,DC=corp,DC=example");
    // One audit row per user added.
    EXPECT_EQ(std::count_if(log.Log->Lines.begin(), log.Log->Lines.end(), [](const QString& l) { return l.endsWith("|star"); }), 1) << log.Log->Lines.join('\n').toStdString();
    EXPECT_EQ(log.Log->Lines.size(), 4) << log.Log->Lines.join('\n').toStdString();

    // A second import finds them all present.
    const TADImport again = Import(kStaff, QString());
    EXPECT_EQ(again.Added, 0);
    EXPECT_EQ(again.Present, 6);
    EXPECT_EQ(again.Protocol[11], "star: присутствует в списке");
}

TEST_F(ADImportTest, GroupMembersOnlyAndEmptySearch)
{
    const QString admins = "cn=Admins," + kGroups;
    EXPECT_EQ(TADImport::SearchFilter(admins),
              "(&(objectCategory=person)(objectClass=user)(cn=*)(memberOf=" + admins + "))");
    EXPECT_EQ(TADImport::SearchFilter("x*)(cn=*"),
              "(&(objectCategory=person)(objectClass=user)(cn=*)(memberOf=x\\2a\\29\\28cn=\\2a))");
    const TADImport members = Import(kStaff, admins);
    EXPECT_EQ(members.Protocol[2], "Группа AD: " + admins);
    EXPECT_EQ(members.Protocol[4], "Найдено пользователей: 3");
    EXPECT_EQ(members.Added, 2);  // Star*(x) and the operator; Ivanov is present

    // A pattern typed as a group finds nobody instead of everybody.
    EXPECT_EQ(Import(kStaff, "*").Found, 0);

    const TADImport none = Import(kEmpty, QString());
    EXPECT_EQ(none.Protocol,
              QStringList({"Результаты импорта пользователей из AD.", "Организационная единица пользователей: " + kEmpty,
                           "Группа AD: ", "", "Найдено пользователей: 0"}));
}

TEST_F(ADImportTest, LoginLengthComesFromTheTableDescription)
{
    for (const auto& [declared, used] : {std::pair{30, 30}, {12, 12}, {0, 30}}) {
        DescribeUsersTable(declared);
        EXPECT_EQ(TADImport::LoginLength(), used) << declared;
    }
    DescribeUsersTable(12);
    const TADImport import = Import(kStaff, QString());
    EXPECT_TRUE(import.Protocol.contains("averyveryver: добавлен")) << import.Protocol.join('\n').toStdString();
    // Cut before the comparison: ivanov@corp. is a new login.
    EXPECT_TRUE(import.Protocol.contains("ivanov@corp.: добавлен")) << import.Protocol.join('\n').toStdString();
}

// A user the database refuses ends the import; those stored before stay and
// are listed.
TEST_F(ADImportTest, FailureKeepsTheUsersAdded)
{
    DescribeUsersTable(40);  // longer than the column of the table
    TLDAP ldap;
    ldap.OnStatus = [](const QString&) {};
    ldap.SetSearchBase(kStaff);
    TADImport import;
    EXPECT_THROW(import.Run(ldap, QString(), TADImport::LoginLength()), std::exception);
    import.Finish();
    EXPECT_EQ(import.Added, 2);
    EXPECT_EQ(import.Protocol.mid(11), QStringList({"star: добавлен", "stark: добавлен"}));
    EXPECT_EQ(import.Protocol[5], "Добавлено пользователей: 2");
    EXPECT_EQ(Stored("stark"), "stark|3");
    EXPECT_EQ(AdmUser().UserByLogin("averyveryverylongloginname_exceeding@cor"), nullptr);
}

TEST_F(ADImportTest, PresenceByLoginOrDirectoryName)
{
    AddUser("prefix", "Short", "");
    AddUser("twice", "CN=Twice", "");
    AddUser("second", "cn=twice,OU=Staff", "");
    const struct {
        const char* login;
        QString dn;
        bool present;
        QString reason;
    } cases[] = {
        {"IVANOV@CORP.EXAMPLE", "cn=Ivanov," + kStaff, true,
         "идентификатор AD \"cn=Ivanov," + kStaff + "\" отличается от сохраненного в списке \"\""},
        {"someone", "cn=Petrov," + kStaff, true,
         "идентификатор AD \"cn=Petrov," + kStaff + "\" используется пользователем \"old\""},
        {"old", "cn=petrov," + kStaff, true, "присутствует в списке"},
        {"new", "cn=New," + kStaff, false, ""},
        // A name is a prefix of the entry's; the first user in the list decides.
        {"short", "cn=Short,ou=Sub," + kStaff, true,
         "идентификатор AD \"cn=Short,ou=Sub," + kStaff + "\" используется пользователем \"prefix\""},
        {"twice", "cn=Twice," + kStaff, true, "присутствует в списке"},
        {"second", "cn=Twice," + kStaff, true,
         "идентификатор AD \"cn=Twice," + kStaff + "\" используется пользователем \"twice\""},
        {"second", "cn=Other," + kStaff, true,
         "идентификатор AD \"cn=Other," + kStaff + "\" отличается от сохраненного в списке \"cn=twice,OU=Staff\""},
    };
    // The index the import uses answers as the walk over the list does.
    const TUserPresence presence;
    for (const auto& c : cases) {
        QString reason = "stale";
        EXPECT_EQ(TADImport::IsUserPresent(c.login, c.dn, reason), c.present) << c.login;
        EXPECT_EQ(reason, c.reason) << c.login;
        QString indexed = "stale";
        EXPECT_EQ(presence.IsUserPresent(c.login, c.dn, indexed), c.present) << c.login;
        EXPECT_EQ(indexed, c.reason) << c.login;
    }
}

}  // namespace

namespace {

// The directory lent to the logon and the role check: the system user's
// whole name picks the user, and whole group names grant the roles.
class DirectoryLenderTest : public CheckUserTest {
protected:
    void SetUp() override
    {
        CheckUserTest::SetUp();
        REQUIRE_TEST_SLAPD(Shared());
        Directory = std::make_unique<TDirectoryScope>(Shared().Uri);
        for (const auto& [name, group] :
             {std::pair{"BUH", "cn=accountants,ou=groups,dc=corp,dc=example"}, {"KAS", "CN=Admins,OU=Groups,DC=corp,DC=example"},
              {"PART", "CN=Admins,OU=Groups"}, {"NONE", ""}}) {
            TRoleInfo role;
            role.RoleName = name;
            role.ADGroup = group;
            role.Item = GlobalRoleMan().GetItems().Add();
            GlobalRoleMan().SaveRole(role);
        }
    }
    void TearDown() override
    {
        Directory.reset();
        CheckUserTest::TearDown();
    }
    std::unique_ptr<TDirectoryScope> Directory;
    TLdapDirectory Client;
};

TEST_F(DirectoryLenderTest, LogonByDirectoryNameAndRolesByGroups)
{
    TServiceScope<IDirectoryClient> scope(&Client);
    // "near" holds only the beginning of the name: the prefix match of
    // CompareNames would take him.
    WriteFileUsers({{G2, "near", "", "", "CN=Operator,OU=Staff", 1},
                    {G1, "Ivan", "", "", "CN=OPERATOR, OU=Staff, DC=corp, DC=example", 1}});
    TLogonInfo info;
    AdmUser().LogonDialog(info);
    EXPECT_TRUE(AdmUser().AutoLogon);
    EXPECT_EQ(info.UserName, "Ivan");
    EXPECT_EQ(AdmUser().DirectoryName, "cn=Operator," + kStaff);
    ASSERT_TRUE(AdmUser().CheckUser({"Ivan", "", "TALVEK"}));
    EXPECT_TRUE(AdmUser().Current.HasRole("KAS"));
    EXPECT_FALSE(AdmUser().Current.HasRole("PART")) << "a group name is compared whole";
    EXPECT_FALSE(AdmUser().Current.HasRole("BUH"));

    // Any user by his directory name, as the access report asks.
    TDescUser ivanov;
    ivanov.ADIdent = "cn=Ivanov," + kStaff;
    AdmUser().AddDirectoryRoles(ivanov, Client);
    EXPECT_EQ(ivanov.Roles, QStringList({"BUH", "KAS"}));
    TDescUser nobody;
    nobody.ADIdent = "Nobody*";
    AdmUser().AddDirectoryRoles(nobody, Client);
    EXPECT_TRUE(nobody.Roles.isEmpty());
}

}  // namespace
