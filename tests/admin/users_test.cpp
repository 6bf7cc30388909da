// The users of the program on a real Firebird file and a users file: the
// merge of both stores, saving and deleting, the logon's identification of
// the user, the password hash, the password parameters, the role events and
// the role column.
#include "admin/UsersFixture.h"

#include "tableforms/BranchFilter.h"
#include "tableforms/TfMan.h"
#include "tableforms/TfOpen.h"
#include "tables/TableServices.h"
#include "tables/TblMan.h"
#include "tables/XTable.h"

#include <QScopeGuard>

namespace {

// Table-form windows as the rows each one was given ("ID NAME").
class TFormRows : public ITfFormWindows {
public:
    void BringForward(QObject*) override {}
    // Reads the opened data set from first to last row and keeps the first two fields as text, so
    // row (1, 'Болт') becomes "1 Болт". The window is an empty QObject owned by this class; the
    // raw pointer returned is good until the next call replaces it.
    QObject* CreateWindow(TTfOpening& opening) override
    {
        TXTable& rows = *opening.DataSet;
        for (rows.First(); !rows.Eof(); rows.Next())
            Rows << rows.Fields(0)->AsString() + u' ' + rows.Fields(1)->AsString();
        Window = std::make_unique<QObject>();
        return Window.get();
    }
    void ShowWindow(QObject*, bool) override {}
    void CloseWindow(QObject*) override {}
    bool ShowRecordScreenForm(TTfOpening&) override { return false; }
    bool RunLookup(const TTfLookupRun&) override { return false; }
    QStringList Rows;
    std::unique_ptr<QObject> Window;
};

// ---------------------------------------------------------------- merge

TEST_F(UsersFixture, BothStoresMergeIntoOneList)
{
    // The first flag creates the module types' table, the second the role table.
    MakeTables(true, true);
    Fb->Exec("insert into CFG_USERACCS values ('Ivan', null, null, 'Иванов И.', 'OLD1;OLD2', '', 1)");
    Fb->Exec("insert into CFG_USERACCS values ('PETR', null, '2030-01-02', 'Петров', 'R1;;R2', 'X', 2)");
    Fb->Exec("insert into CFG_USERACCS values ('  ', null, null, 'пустой', '', '', 1)");
    Fb->Exec("insert into CFG_USERACCS values ('olga', null, null, 'Ольга', '', '', 7)");
    Fb->Exec("insert into CFG_USERACCS_M values ('PETR', 'UPG', 1)");
    // A row of another module than UPG, so it must not decide Ivan's type here.
    Fb->Exec("insert into CFG_USERACCS_M values ('Ivan', 'OTHER', 2)");
    Fb->Exec("insert into CFG_ROLELIST values ('Ivan', 'ROLE_A')");
    // The file's IVAN joins the table's Ivan, letter case aside. The table's spelling, name and
    // type win, while GUID and directory name come from the file; type 2 and role F1 are not used.
    WriteFileUsers({{G1, "IVAN", "из файла", "F1", "CN=Ivan", 2},
                    {G2, "fileonly", "Только файл", "A;B", "", 2},
                    {G3, "Talvek", "система", "", "", 1},
                    {G4, "notype", "", "", "", -1}});

    TAdmUser& adm = AdmUser();
    adm.ReloadUsers();
    QStringList logins;
    for (const auto& u : adm.Users)
        logins << u->Login;
    // Users of the table come first, then those of the file alone.
    EXPECT_EQ(logins, (QStringList{"Ivan", "PETR", "olga", "fileonly", "notype"})) << "TALVEK is never listed";

    const TDescUser* ivan = adm.UserByLogin("IVAN");
    ASSERT_NE(ivan, nullptr);
    EXPECT_EQ(ivan->Origin, uoBoth);
    EXPECT_EQ(ivan->FullName, "Иванов И.") << "the database's name";
    EXPECT_EQ(ivan->Roles, QStringList{"ROLE_A"}) << "the role rows before ROLELIST";
    EXPECT_EQ(ivan->GUID, G1) << "the file's GUID";
    EXPECT_EQ(ivan->ADIdent, "CN=Ivan");
    EXPECT_EQ(ivan->UserType, utAdministrator) << "no row for this module: the general type";

    // PETR has a general type of 2 and a UPG row of 1: GeneralType stays utSimple, UserType
    // follows the module's row. With no role rows of his own, ROLELIST is split, and "R1;;R2"
    // gives three pieces.
    const TDescUser* petr = adm.UserByLogin("petr");
    ASSERT_NE(petr, nullptr);
    EXPECT_EQ(petr->Origin, uoDatabase);
    EXPECT_EQ(petr->GeneralType, utSimple);
    EXPECT_EQ(petr->UserType, utAdministrator) << "the module's row";
    EXPECT_EQ(petr->Roles, (QStringList{"R1", "", "R2"})) << "ROLELIST split, empty pieces kept";
    EXPECT_EQ(petr->ExpiryDate.date(), QDate(2030, 1, 2));
    EXPECT_EQ(petr->BannedModules, "X");
    EXPECT_EQ(adm.UserByLogin("olga")->UserType, utWithdrawn) << "an unknown stored type";

    const TDescUser* fileOnly = adm.UserByLogin("FILEONLY");
    ASSERT_NE(fileOnly, nullptr);
    EXPECT_EQ(fileOnly->Origin, uoFile);
    EXPECT_EQ(fileOnly->FullName, "Только файл");
    EXPECT_EQ(fileOnly->Roles, (QStringList{"A", "B"}));
    EXPECT_EQ(fileOnly->UserType, utSimple) << "from \"USERS\" + menu key";
    EXPECT_EQ(adm.UserByLogin("notype")->UserType, utWithdrawn);
    EXPECT_EQ(adm.FindUser("nobody"), -1);
}

// All four rows store type 1, yet none comes out as administrator: with no module table the type
// is taken from the users file, and whoever has 0 or nothing there is withdrawn.
TEST_F(UsersFixture, WithoutTheModuleTableTheFileGivesTheType)
{
    MakeTables(false, false);
    Fb->Exec("insert into CFG_USERACCS values ('a', null, null, '', 'X;Y', '', 1)");
    Fb->Exec("insert into CFG_USERACCS values ('b', null, null, '', '', '', 1)");
    Fb->Exec("insert into CFG_USERACCS values ('c', null, null, '', '', '', 1)");
    Fb->Exec("insert into CFG_USERACCS values ('d', null, null, '', '', '', 1)");
    WriteFileUsers({{G1, "A", "", "", "", 2}, {G2, "B", "", "", "", 0}, {G3, "C", "", "", "", -1}});
    TAdmUser& adm = AdmUser();
    EXPECT_FALSE(adm.HasModuleTable());
    EXPECT_FALSE(adm.HasRoleTable());
    adm.ReloadUsers();
    const std::pair<const char*, int> cases[] = {
        {"a", utSimple},      // the file's type
        {"b", utWithdrawn},   // a stored 0
        {"c", utWithdrawn},   // no collection under the menu key
        {"d", utWithdrawn},   // not in the file: no GUID
    };
    for (const auto& [login, type] : cases)
        EXPECT_EQ(adm.UserByLogin(login)->UserType, type) << login;
    EXPECT_EQ(adm.UserByLogin("a")->Roles, (QStringList{"X", "Y"}));
}

TEST(UserTypes, TextsAndMapping)
{
    // Each row is value, mapped type, text. 0 to 3 map to themselves, 4 and -1 go to 3, but the
    // text goes by the raw value: 4 maps to 3 and still reads "<>".
    const std::tuple<int, uint8_t, const char*> cases[] = {
        {0, 0, "<>"},
        {1, 1, "Администратор"},
        {2, 2, "Простой пользователь"},
        {3, 3, "Пользователь временно лишенный доступа"},
        {4, 3, "<>"},
        {-1, 3, "<>"},
    };
    for (const auto& [value, mapped, text] : cases) {
        EXPECT_EQ(MapUserType(value), mapped) << value;
        EXPECT_EQ(UserTypeText(value), text) << value;
    }
    TDescUser user;
    EXPECT_EQ(user.Origin, uoFile);
    EXPECT_EQ(user.UserType, utWithdrawn);
    // An empty text gives no roles, not one empty role.
    user.SplitRoles("");
    EXPECT_TRUE(user.Roles.isEmpty());
    EXPECT_EQ(user.JoinRoles(), "");
    // Splitting and joining must give the text back, empty piece included. Role names are compared
    // with letter case: the role is ADMIN, so HasRole("admin") is false.
    user.SplitRoles("ADMIN;;B");
    EXPECT_EQ(user.JoinRoles(), "ADMIN;;B");
    EXPECT_TRUE(TAdmUser::HasAdmRole(user));
    EXPECT_FALSE(user.HasRole("admin"));
}

// ---------------------------------------------------------------- saving

TEST_F(UsersFixture, SaveWritesBothStoresAndTheHash)
{
    MakeTables(true, true);
    TAdmUser& adm = AdmUser();
    // Starts with no GUID and as a user of the file, so that both being changed after the call
    // shows SaveUser writes into the object it is given.
    TDescUser user(uoFile);
    user.Login = "Новый";
    user.FullName = "Новиков Н.";
    user.Password = "password";
    user.GeneralType = utSimple;
    user.UserType = utAdministrator;
    user.ADIdent = "CN=Novikov";
    user.Roles = QStringList{"R1", "", "R2"};
    user.ExpiryDate = QDateTime(QDate(2031, 5, 6), QTime());
    // The second argument says that the password is new, which makes SaveUser check and hash it.
    adm.SaveUser(user, true);
    EXPECT_FALSE(user.GUID.isNull());
    EXPECT_EQ(user.Origin, uoBoth);

    EXPECT_EQ(Scalar("select HASHP from CFG_USERACCS where LOGIN = 'Новый'").toString(),
              "5F9706BFAF87B74CDA08AE7B830DC6D0");
    // The empty role survives in ROLELIST but gets no row in CFG_ROLELIST.
    EXPECT_EQ(Scalar("select ROLELIST from CFG_USERACCS").toString(), "R1;;R2");
    // The general type goes to the user's row (2), the module's own to CFG_USERACCS_M under UPG
    // (1).
    EXPECT_EQ(Scalar("select ADM from CFG_USERACCS").toInt(), 2);
    EXPECT_EQ(Column("select ROLE from CFG_ROLELIST order by ROLE"), (QStringList{"R1", "R2"}));
    EXPECT_EQ(Column("select MODULE || '=' || ADM from CFG_USERACCS_M"), QStringList{"UPG=1"});
    EXPECT_EQ(adm.GetModuleType("Новый"), utAdministrator);
    // The file holds the user twice, under USERS and under USERS with the menu key, each child
    // named USER plus the GUID.
    EXPECT_EQ(Children(Path("u/USERACCS.DAT"), "USERS"), QStringList{"USER" + GuidToText(user.GUID)});
    EXPECT_EQ(Children(Path("u/USERACCS.DAT"), "USERSupgrade"), QStringList{"USER" + GuidToText(user.GUID)});

    // Without a changed password the hash stays; the rest follows.
    user.FullName = "Новиков Н.Н.";
    user.Password = "другой";
    user.UserType = utSimple;
    // With false the new Password is ignored, while name and module type are written over the same
    // row: the count stays 1.
    adm.SaveUser(user, false);
    EXPECT_EQ(Scalar("select HASHP from CFG_USERACCS").toString(), "5F9706BFAF87B74CDA08AE7B830DC6D0");
    EXPECT_EQ(Scalar("select FIO from CFG_USERACCS").toString(), "Новиков Н.Н.");
    EXPECT_EQ(Scalar("select count(*) from CFG_USERACCS").toInt(), 1);
    EXPECT_EQ(Column("select ADM from CFG_USERACCS_M"), QStringList{"2"});

    // Read back, the file's and the database's halves meet again.
    adm.ReloadUsers();
    ASSERT_EQ(adm.Users.size(), 1u);
    EXPECT_EQ(adm.Users[0]->GUID, user.GUID);
    EXPECT_EQ(adm.Users[0]->ADIdent, "CN=Novikov");
    EXPECT_EQ(adm.Users[0]->Origin, uoBoth);
    EXPECT_TRUE(adm.Users[0]->Password.isEmpty()) << "no password is read back";

    TDescUser blank;
    // Spaces alone count as empty.
    blank.Login = "  ";
    EXPECT_EQ(ErrorOf([&] { adm.SaveUser(blank, false); }), "Имя пользователя не может быть пустым");
}

TEST_F(UsersFixture, LongRoleListsGoToTheRoleTableOnly)
{
    // 127 + 1 + 127 gives 255 characters and 128 + 1 + 127 gives 256: the last length that goes
    // into ROLELIST and the first that does not.
    const QString roles255 = QString(127, 'a') + ';' + QString(127, 'b');
    const QString roles256 = QString(128, 'a') + ';' + QString(127, 'b');
    ASSERT_EQ(roles255.length(), 255);
    MakeTables(false, true);
    TAdmUser& adm = AdmUser();
    TDescUser user;
    user.Login = "u";
    user.SplitRoles(roles255);
    adm.SaveUser(user, true);
    EXPECT_EQ(Scalar("select ROLELIST from CFG_USERACCS").toString(), roles255);
    user.SplitRoles(roles256);
    adm.SaveUser(user, false);
    // One character too many empties the column rather than cutting the list, so half a role name
    // cannot be read back.
    EXPECT_EQ(Scalar("select ROLELIST from CFG_USERACCS").toString(), "");
    EXPECT_EQ(Column("select ROLE from CFG_ROLELIST order by ROLE"), user.Roles);
    adm.ReloadUsers();
    EXPECT_EQ(adm.UserByLogin("u")->JoinRoles(), roles256);
}

TEST_F(UsersFixture, LongRoleListsWithoutTheRoleTableAreRefused)
{
    MakeTables(false, false);
    TDescUser user;
    user.Login = "u";
    user.SplitRoles(QString(128, 'a') + ';' + QString(127, 'b'));
    // The 256 characters have nowhere to go without CFG_ROLELIST. The refusal must come before the
    // insert, hence the empty table afterwards.
    EXPECT_EQ(ErrorOf([&] { AdmUser().SaveUser(user, true); }),
              "Отсутствует таблица CFG_ROLELIST. Сохранение пользователя не возможно.");
    EXPECT_EQ(Scalar("select count(*) from CFG_USERACCS").toInt(), 0);
}

// The stored hash is of the password's bytes in code page 1251: one the
// code page cannot hold as it is would stand for another password, so a
// new one is refused before the file or a row changes; an unchanged one
// is not looked at.
TEST_F(UsersFixture, APasswordTheHashCannotStandForIsRefused)
{
    MakeTables(true, true);
    TAdmUser& adm = AdmUser();
    TDescUser user(uoFile);
    user.Login = "u";
    user.FullName = "Первый";
    user.Password = "password";
    adm.SaveUser(user, true);
    // Taken after the good save and compared byte for byte later: a refusal must leave no trace in
    // the file.
    const QByteArray file = Bytes(Path("u/USERACCS.DAT"));

    const QString refusal = QStringLiteral("Пароль содержит знак, которого нет в кодировке CP1251");
    // 中 has no counterpart in code page 1251; ï has none either but is close to a plain i, which a
    // lenient conversion could put in its place. Both must be refused.
    for (const QString& password : {QStringLiteral("пароль中"), QStringLiteral("naïve")}) {
        SCOPED_TRACE(password.toStdString());
        user.FullName = "Второй";
        user.Password = password;
        EXPECT_EQ(ErrorOf([&] { adm.SaveUser(user, true); }), refusal);
        EXPECT_EQ(Scalar("select HASHP from CFG_USERACCS").toString(), "5F9706BFAF87B74CDA08AE7B830DC6D0");
        EXPECT_EQ(Scalar("select FIO from CFG_USERACCS").toString(), "Первый");
        EXPECT_EQ(Bytes(Path("u/USERACCS.DAT")), file);

        TDescUser fresh;
        fresh.Login = "new";
        fresh.Password = password;
        EXPECT_EQ(ErrorOf([&] { adm.SaveUser(fresh, true); }), refusal);
        EXPECT_EQ(Scalar("select count(*) from CFG_USERACCS").toInt(), 1);
    }
    // The password still holds "naïve" from the loop's last pass. Saving with false goes through
    // all the same and keeps the old hash, as an unchanged password is not examined.
    user.FullName = "Второй";
    adm.SaveUser(user, false);
    EXPECT_EQ(Scalar("select HASHP from CFG_USERACCS").toString(), "5F9706BFAF87B74CDA08AE7B830DC6D0");
    EXPECT_EQ(Scalar("select FIO from CFG_USERACCS").toString(), "Второй");
}

TEST_F(UsersFixture, DeleteRemovesTheUserEverywhere)
{
    MakeTables(false, true);
    TLogScope log;
    TNewRights params;
    // The parameters are declared before the scope that lends them, so they outlive it.
    TServiceScope<IConfigParams> paramsScope{&params};
    TAdmUser& adm = AdmUser();
    TDescUser user;
    user.Login = "gone";
    user.Roles = QStringList{"R"};
    adm.SaveUser(user, true);
    TDescUser keep;
    keep.Login = "kept";
    adm.SaveUser(keep, true);
    // One menu item names the deleted user under both Users and Bans, and the kept one under
    // Users. After the deletion only the kept user's entry may be left.
    TAccessMenuIt* item = adm.AddMenuAccessItem("ITEM");
    item->Users.push_back(std::make_unique<TAcsUser>());
    item->Users.back()->GUID = user.GUID;
    item->Users.push_back(std::make_unique<TAcsUser>());
    item->Users.back()->GUID = keep.GUID;
    item->Bans.push_back(std::make_unique<TBanUser>());
    item->Bans.back()->GUID = user.GUID;
    adm.SaveMenuRights();
    adm.ReloadUsers();

    adm.DeleteUser(user.GUID);
    EXPECT_EQ(Column("select LOGIN from CFG_USERACCS"), QStringList{"kept"});
    EXPECT_EQ(Scalar("select count(*) from CFG_ROLELIST").toInt(), 0);
    EXPECT_EQ(Children(Path("u/USERACCS.DAT"), "USERS"), QStringList{"USER" + GuidToText(keep.GUID)});
    EXPECT_EQ(Children(Path("u/USERACCS.DAT"), "USERSupgrade"), QStringList{"USER" + GuidToText(keep.GUID)});
    adm.LoadMenuRights();
    const TAccessMenuIt* read = adm.MenuAccessItem(0);
    ASSERT_EQ(read->Users.size(), 1u);
    EXPECT_EQ(read->Users[0]->GUID, keep.GUID);
    EXPECT_TRUE(read->Bans.empty());
    EXPECT_EQ(log.Log->Lines, QStringList{"Удаление пользователя|gone"});
}

TEST_F(UsersFixture, AFailedDeleteLeavesTheFileAlone)
{
    MakeTables(false, false);
    TAdmUser& adm = AdmUser();
    TDescUser user;
    user.Login = "stays";
    adm.SaveUser(user, true);
    adm.ReloadUsers();
    // With the table gone the database part of the deletion has to fail.
    Fb->Exec("drop table CFG_USERACCS");
    TLogScope log;
    EXPECT_NE(ErrorOf([&] { adm.DeleteUser(user.GUID); }), "no error");
    // The entry is still there: the file may change only once the table's part has succeeded, and
    // the log line is written only for a completed deletion.
    EXPECT_EQ(Children(Path("u/USERACCS.DAT"), "USERS"), QStringList{"USER" + GuidToText(user.GUID)});
    EXPECT_TRUE(log.Log->Lines.isEmpty());
}

TEST_F(UsersFixture, MigrationAndSynchronisation)
{
    MakeTables(false, true);
    TAdmUser& adm = AdmUser();
    TDescUser one;
    one.Login = "one";
    one.Roles = QStringList{"R1", "R2"};
    adm.SaveUser(one, true);
    Fb->Exec("delete from CFG_ROLELIST");
    WriteFileUsers({{G2, "fileonly", "Ф", "A", "", 2}});
    adm.ReloadUsers();

    QString errors;
    // Puts the users known only to the file into the table: fileonly gets a row, one already has
    // his. Trouble is reported through the text passed in, empty here.
    adm.SyncUsersToDatabase(errors);
    EXPECT_EQ(errors, "");
    EXPECT_EQ(Column("select LOGIN from CFG_USERACCS order by LOGIN"), (QStringList{"fileonly", "one"}));
    // The role table must be empty again for MigrateRoles to have work; with a row in it, as
    // below, it returns before it needs the limit.
    Fb->Exec("delete from CFG_ROLELIST");
    adm.ReloadUsers();
    // The role table is filled from the lists once; the limit comes from the
    // table descriptions, which this test does not have.
    EXPECT_NE(ErrorOf([&] { adm.MigrateRoles(); }), "no error");
    Fb->Exec("insert into CFG_ROLELIST values ('x', 'y')");
    EXPECT_EQ(ErrorOf([&] { adm.MigrateRoles(); }), "no error") << "a filled table is left";
}

TEST_F(UsersFixture, MigrationWithoutTheRoleTable)
{
    MakeTables(false, false);
    EXPECT_TRUE(ErrorOf([] { AdmUser().MigrateRoles(); })
                    .startsWith("Ошибка при выполнении запроса по таблице CFG_ROLELIST: "));
}

// ---------------------------------------------------------------- passwords

TEST(PasswordHash, IsTheMd5OfCodePage1251)
{
    // The expected values are upper-case hex. The Cyrillic word is the one that tells the code
    // page apart, since its UTF-8 bytes would hash differently; the empty text and the ASCII word
    // would not.
    const std::pair<QString, const char*> cases[] = {
        {QString(), "D41D8CD98F00B204E9800998ECF8427E"},
        {QStringLiteral("password"), "5F9706BFAF87B74CDA08AE7B830DC6D0"},
        {QStringLiteral("пароль"), "749789E4982B0C563F6729AAC100A614"},
    };
    for (const auto& [text, hash] : cases)
        EXPECT_EQ(TPasswordHash().HashText(text), hash) << text.toStdString();
}

// ---------------------------------------------------------------- logon

TEST_F(CheckUserTest, IdentifiesTheUser)
{
    TAdmUser& adm = AdmUser();
    // Typed as IVAN, the login finds the stored Ivan: Current takes the table's spelling, while
    // the settings file remembers what was typed.
    ASSERT_TRUE(adm.CheckUser({"IVAN", QStringLiteral("пароль"), "TALVEK"}));
    EXPECT_EQ(adm.Current.Login, "Ivan");
    EXPECT_EQ(adm.Current.FullName, "Иванов");
    EXPECT_EQ(adm.Current.Password, "пароль");
    const TIniFile ini(UserSettingsPath());
    EXPECT_EQ(ini.ReadString("User", "LastName", ""), "IVAN");
    EXPECT_EQ(ini.ReadString("User", "LastBase", ""), "TALVEK");
    for (const auto& user : adm.Users)
        if (user->Login != "Ivan")
            EXPECT_TRUE(user->Password.isEmpty()) << "plain passwords stay with the session's user";
    EXPECT_TRUE(Boxes.Boxes.empty());

    // Runs on top of the logon that succeeded, to show that a throw leaves Current as it was.
    EXPECT_EQ(ErrorOf([&] { adm.CheckUser({"ivan", "wrong", "TALVEK"}); }), "Неверный логин или пароль");
    EXPECT_EQ(adm.Current.Login, "Ivan") << "a refused logon changes nothing";
    EXPECT_EQ(adm.Current.Password, "пароль");
}

TEST_F(CheckUserTest, RefusesWhatThePartRefuses)
{
    TAdmUser& adm = AdmUser();
    EXPECT_EQ(ErrorOf([&] { adm.CheckUser({"Ivan", "wrong", "TALVEK"}); }), "Неверный логин или пароль");
    EXPECT_EQ(ErrorOf([&] { adm.CheckUser({"barred", QStringLiteral("пароль"), "TALVEK"}); }),
              "Пользователь не имеет права на запуск данного модуля");

    // A user the password check lets through (a directory logon) but the
    // users table does not know.
    adm.AutoLogon = true;
    // AutoLogon takes the empty password past the password check, so the refusal comes from the
    // lookup.
    EXPECT_EQ(ErrorOf([&] { adm.CheckUser({"ghost", "", "TALVEK"}); }), "Пользователь не найден");
    adm.AutoLogon = false;

    // Raised beforehand to see CheckUser lower it; result starts as true for the same reason, so
    // the false below can only come from the call.
    adm.MustChangePassword = true;
    bool result = true;
    // A withdrawn user is turned away by a box and a false result, not by an exception, unlike the
    // refusals above.
    EXPECT_EQ(ErrorOf([&] { result = adm.CheckUser({"off", QStringLiteral("пароль"), "TALVEK"}); }), "no error");
    EXPECT_FALSE(result);
    EXPECT_FALSE(adm.MustChangePassword);
    ASSERT_EQ(Boxes.Boxes.size(), 1u);
    EXPECT_EQ(Boxes.Boxes[0].text, "Вы временно не допущены к работе с этой задачей");
    EXPECT_EQ(Boxes.Boxes[0].caption, "Отказано в доступе");
    EXPECT_EQ(TIniFile(UserSettingsPath()).ReadString("User", "LastName", ""), "off") << "written for type 3 too";
}

// The main logical database "TALVEK" names the engine alias "FBLOGON": a
// table form described on "TALVEK" opens on a connection of its own and the
// logged-on user is checked on it, with the program's own users part.
TEST_F(CheckUserTest, ATableFormOpensWhenTheEngineAliasIsNamedOtherwise)
{
    // Only the logical database's object answers to a database name, as in
    // the program.
    Fb->Db->DatabaseName = "FBLOGON_FIXTURE";
    Fb->Exec("create table GOODS (ID integer not null primary key, NAME varchar(30))");
    Fb->Exec("insert into GOODS values (1, 'Болт')");
    Fb->Exec("insert into GOODS values (2, 'Гайка')");
    // The users part and the tables' services as the program lends them;
    // branches are not in play.
    RegisterLogonUsers();
    RegisterTableServices();
    // Releases in the reverse order of the registrations, also when an ASSERT leaves the test
    // early.
    const auto release = qScopeGuard([] {
        ReleaseTableServices();
        ReleaseLogonUsers();
    });
    struct TNoBranches : ITableFormBranches {
        bool Enabled() override { return false; }
        QString CurrentBranchCode() override { return "*"; }
        bool IsCommonTable(const QString&) override { return false; }
        void HideBranchColumns(TXTable&) override {}
    } branches;
    TServiceScope<ITableFormBranches> branchScope(&branches);
    // The logon comes first: opening a form checks the current user's login and password again.
    ASSERT_TRUE(AdmUser().CheckUser({"Ivan", QStringLiteral("пароль"), "TALVEK"}));

    TTblInfo goods;
    goods.Alias = goods.TableName = "GOODS";
    goods.DbAlias = "TALVEK";
    goods.ServerType = stInterbase;
    for (const char* name : {"ID", "NAME"}) {
        TTblField* f = goods.Fields.Add();
        f->Alias = f->FieldName = name;
        f->FieldType = name[0] == 'I' ? 0 : 1;
        f->Length = name[0] == 'I' ? 0 : 30;
    }
    TTblIndex* key = goods.Indexes.Add();
    key->IndexName = "PK_GOODS";
    key->KeyFields = "ID";
    key->Primary = key->Unique = true;
    TTfInfo form;
    form.Alias = "GOODS";
    form.Caption = "Товары";
    form.TblAlias = "GOODS";
    for (const char* name : {"ID", "NAME"})
        form.Columns.Add()->FieldName = name;
    TTfMan forms;
    {
        // The block writes the table's and the form's description to files and closes both, since
        // the managers below read them from there.
        TConfigBase tables;
        ASSERT_TRUE(tables.Create(Path("cfg/TBLMAN.DAT"), 512));
        tables.SetVersion(86, "TB");
        goods.WriteParts(tables, -1, false);
        tables.Close();
        TConfigBase base;
        ASSERT_TRUE(base.Create(Path("cfg/TFMAN.DAT"), 512));
        base.SetVersion(86, "TF");
        form.WriteParts(base, -1, false);
        base.Close();
    }
    GlobalTblMan().SetUsePriorities(false);
    GlobalTblMan().SetDatFiles({{Path("cfg/TBLMAN.DAT"), 50}});
    GlobalTblMan().LoadCatalog();
    forms.AddDatFile(Path("cfg/TFMAN.DAT"), 50);
    // The form names its table by alias alone (TblAlias), so the form manager needs the table
    // manager to resolve it.
    forms.Tables = &GlobalTblMan();
    TFormRows windows;
    TServiceScope<ITfFormWindows> scope(&windows);
    TTfInfo shown;
    forms.LoadTfInfo("GOODS", shown, false, true, true);
    EXPECT_TRUE(forms.ShowFormModal(nullptr, shown, false, QString(), false, TTfOpenCaller::Any));
    EXPECT_EQ(windows.Rows, (QStringList{"1 Болт", "2 Гайка"}));
    // The message reads Boxes[0] only when the check fails, that is when there is one.
    ASSERT_TRUE(Boxes.Boxes.empty()) << Boxes.Boxes[0].text.toStdString();

    // The check is made on the main database, not passed over: a password
    // changed meanwhile refuses the next opening.
    Fb->Exec("update CFG_USERACCS set HASHP = 'X' where LOGIN = 'Ivan'");
    // Rows from the first opening would otherwise hide that no window was filled this time.
    windows.Rows.clear();
    // HASHP 'X' matches no MD5 text, so the password kept from the logon no longer passes.
    // ShowFormModal reports this in a box and returns false before a window gets rows.
    EXPECT_FALSE(forms.ShowFormModal(nullptr, shown, false, QString(), false, TTfOpenCaller::Any));
    EXPECT_TRUE(windows.Rows.isEmpty());
    ASSERT_EQ(Boxes.Boxes.size(), 1u);
    EXPECT_TRUE(Boxes.Boxes[0].text.endsWith("Неверный логин или пароль")) << Boxes.Boxes[0].text.toStdString();
}

TEST_F(CheckUserTest, AttemptLimitEvents)
{
    TLogScope log;
    RegisterLogonUsers();
    TService<ILogonUsers>::Get().WriteFailedLogon("ivan");
    WriteChangeAttemptLimitEvent("petr");
    ReleaseLogonUsers();
    // The four fields are number, caption, detail and login. A failed logon puts the name last; a
    // failed change of user puts it in the detail and leaves the last field empty.
    EXPECT_EQ(log.Log->Lines,
              (QStringList{"58|Превышено максимальное количество попыток входа||ivan",
                           "58|Превышено максимальное количество попыток входа при смене пользователя|"
                           "Попытка войти как \"petr\"|"}));
    EXPECT_EQ(NumberedEventCaption(58), "Неудачная регистрация в системе");
}

// ---------------------------------------------------------------- roles

TEST(RoleEvents, TextsAndTheSwitchEvent)
{
    TLogScope log;
    // Five calls give seven lines. A switch line follows the line it belongs to: adding an enabled
    // role gives added and enabled, and the change with true, false gives changed and disabled.
    WriteRoleAdded("R", true);
    WriteRoleChanged("R", "CN=G", "Описание", false, true);
    WriteRoleChanged("R", "", "", true, false);
    WriteRoleEnabled("R", true);
    WriteRoleDeleted("R");
    EXPECT_EQ(log.Log->Lines, (QStringList{
                                  "7|Добавлена роль \"R\"||",
                                  "7|Включена роль \"R\"||",
                                  "7|Изменена роль \"R\"|Группа AD=\"CN=G\"\nОписание=\"Описание\"|",
                                  "7|Изменена роль \"R\"|Группа AD=\"\"\nОписание=\"\"|",
                                  "7|Отключена роль \"R\"||",
                                  "7|Включена роль \"R\"||",
                                  "7|Удалена роль \"R\"||",
                              }));
}

TEST_F(UsersFixture, RoleColumn)
{
    for (const auto& [name, desc] : {std::pair{"Б", "второй"}, {"A", "первый"}}) {
        TRoleInfo role;
        role.RoleName = name;
        role.RoleDesc = desc;
        role.Item = GlobalRoleMan().GetItems().Add();
        GlobalRoleMan().SaveRole(role);
    }
    EXPECT_EQ(RoleLookupLines(), (QStringList{"A\tпервый", "Б\tвторой"}));
    EXPECT_EQ(RoleLookupHeader(), "Перечень ролей\nРоль\nОписание роли");
    // Only a non-empty value in the field ROLE is looked up; an empty one passes, and so does a
    // value in another field such as OTHER.
    EXPECT_EQ(ErrorOf([] { CheckRoleField("ROLE", "a"); }), "no error") << "letter case aside";
    EXPECT_EQ(ErrorOf([] { CheckRoleField("ROLE", ""); }), "no error");
    EXPECT_EQ(ErrorOf([] { CheckRoleField("OTHER", "X"); }), "no error");
    EXPECT_EQ(ErrorOf([] { CheckRoleField("ROLE", "X"); }), "Нет роли с именем X");
}

// ---------------------------------------------------------------- parameters

TEST_F(UserParamsTest, PasswordParametersAreCachedAndWritten)
{
    OpenOrFail();
    // Nothing is stored yet, so these are the defaults: no minimum length and 30 for the validity.
    EXPECT_EQ(AdmUser().GetMinPasswordLength(), 0);
    EXPECT_EQ(AdmUser().GetPasswordValidity(), 30);
    EXPECT_TRUE(AdmUser().SetMinPasswordLength(6));
    EXPECT_TRUE(AdmUser().SetPasswordValidity(90));
    EXPECT_EQ(AdmUser().GetMinPasswordLength(), 6);
    // Drops both the user object and the configuration's cached values; otherwise the next reads
    // could be answered from memory.
    FreeAdmUser();
    ConfigDB().Invalidate();
    EXPECT_EQ(AdmUser().GetMinPasswordLength(), 6) << "read back from the database";
    EXPECT_EQ(AdmUser().GetPasswordValidity(), 90);

    // A short password is refused before anything is written.
    TDescUser user;
    user.Login = "u";
    user.Password = "12345";
    // Five characters against the minimum of 6. The GUID is still null, so the length is checked
    // before SaveUser gives one.
    EXPECT_EQ(ErrorOf([&] { AdmUser().SaveUser(user, true); }), "Пароль пользователя 'u' должен быть не менее 6 символов");
    EXPECT_TRUE(user.GUID.isNull());
}

}  // namespace

namespace {

TEST(AdmModules, StartSetsTheOracleLanguage)
{
    // A null array means the variable was not set at all, which the end of the test needs to tell
    // from an empty value.
    const QByteArray saved = qgetenv("NLS_LANG");
    // Cleared so that the value checked below can only come from InitAdmModules.
    qunsetenv("NLS_LANG");
    TBoxRecorder boxes;
    InitAdmModules();
    EXPECT_EQ(qgetenv("NLS_LANG"), "RUSSIAN_CIS.CL8MSWIN1251");
    EXPECT_TRUE(boxes.Boxes.empty());
    if (saved.isNull())
        qunsetenv("NLS_LANG");
    else
        qputenv("NLS_LANG", saved);
}

}  // namespace
