// The users part. The logon: the password check on a real "CFG_USERACCS"
// of an embedded Firebird, the logon's question with its remembered user
// and database, and the logon component's file names. The menu rights: the users
// file's part of a menu key, the current user's access in both rights models,
// and spreading a user list over a submenu.
#include "AdminTestUtil.h"
#include "../database/AliasTestUtil.h"
#include "../platform/FbTestDatabase.h"

#include "admin/AdmUser.h"
#include "admin/AdminServices.h"
#include "database/AppConfiguration.h"
#include "admin/EventLog.h"
#include "admin/MenuAdmin.h"
#include "admin/RoleMan.h"
#include "admin/AdminRequests.h"
#include "admin/UserReg.h"
#include "platform/IniFile.h"

#include <vector>

namespace {

// Tests that need the database call ConnectMain themselves; until then Fb is empty. SetUp and
// TearDown both free the global user data, so AutoLogon or MustChangePassword set by one test does
// not reach the next.
class AdmUserTest : public AliasFixture {
protected:
    void SetUp() override
    {
        AliasFixture::SetUp();
        FreeAdmUser();
    }
    void TearDown() override
    {
        // The aliases and the main connection go before Fb, whose database they refer to. The base
        // fixture was set up first and is torn down last.
        AliasMan().Clear();
        FreeMainConnection();
        Fb.reset();
        FreeAdmUser();
        AliasFixture::TearDown();
    }

    // "TALVEK" on a fresh Firebird file holding the users table.
    void ConnectMain()
    {
        Fb = std::make_unique<TFbTestDatabase>("FBUSERS");
        Fb->Db->DatabaseName = "FBUSERS_FIXTURE";
        Fb->Exec("create table CFG_USERACCS (LOGIN varchar(30), HASHP varchar(32), D_EXPIRE timestamp)");
        // "пароль" for all three; ivan's password never expires.
        Fb->Exec("insert into CFG_USERACCS values ('Ivan', '749789E4982B0C563F6729AAC100A614', null)");
        Fb->Exec("insert into CFG_USERACCS values ('PETR', '749789E4982B0C563F6729AAC100A614', '2000-01-01')");
        Fb->Exec("insert into CFG_USERACCS values ('OLGA', '749789E4982B0C563F6729AAC100A614', '2999-01-01')");
        // The four aliases lead to the one FBUSERS database. RES1 and RES2 carry Type=3, which
        // makes them reserve databases. The file has to be loaded before ConnectAlias can find
        // TALVEK by name.
        WriteIni("[TALVEK]\nBdeAlias=FBUSERS\nLP=0\nLogin=SYSDBA\n[TalvekTMP]\nBdeAlias=FBUSERS\nLP=0\n"
                 "[RES1]\nBdeAlias=FBUSERS\nType=3\n[RES2]\nBdeAlias=FBUSERS\nType=3\n");
        AliasMan().LoadFromIni(IniPath());
        // ASSERT_TRUE leaves just this helper, not the test that called it. If the connection
        // fails, the test goes on, and its later failures follow from this one.
        ASSERT_TRUE(ConnectAlias("TALVEK", true, true));
    }

    std::unique_ptr<TFbTestDatabase> Fb;
    TBoxRecorder Boxes;
};

TEST_F(AdmUserTest, PasswordCheckOnFirebird)
{
    ConnectMain();
    const struct {
        const char* login;
        QString password;
        const char* error;  // empty: passes
        bool expired;
    } cases[] = {
        {"Ivan", QStringLiteral("пароль"), "", false},
        {"IVAN", QStringLiteral("пароль"), "", false},  // the login without regard to case
        {"ivan", QStringLiteral("Пароль"), "Неверный логин или пароль", false},  // the password with it
        {"ivan", QString(), "Неверный логин или пароль", false},
        {"nobody", QStringLiteral("секрет42"), "Неверный логин или пароль", false},
        {"OLGA", QStringLiteral("пароль"), "", false},
        {"petr", QStringLiteral("пароль"), "", true},
        {"' or 1=1 --", QStringLiteral("секрет42"), "Неверный логин или пароль", false},
    };
    for (const auto& c : cases) {
        // The flag lies on the global object and the recorder keeps its boxes, so both are cleared
        // for each row. Otherwise the expired password of petr would still show in the row after
        // it.
        AdmUser().MustChangePassword = false;
        Boxes.Boxes.clear();
        bool result = false;
        // ErrorOf gives the text of the exception, or "no error" when nothing is thrown, which
        // tells a refusal from a plain false. An unknown login and a wrong password get the same
        // text.
        const QString error = ErrorOf([&] { result = AdmUser().CheckPassword("TALVEK", c.login, c.password); });
        if (*c.error) {
            EXPECT_EQ(error, c.error) << c.login;
            // QString::contains is true for an empty string, so without this condition the row
            // with no password would fail.
            if (!c.password.isEmpty())
                EXPECT_FALSE(error.contains(c.password)) << "no password in an error text";
            continue;
        }
        EXPECT_EQ(error, "no error") << c.login;
        EXPECT_TRUE(result) << c.login;
        EXPECT_EQ(AdmUser().MustChangePassword, c.expired) << c.login;
        // An expired password is still accepted: CheckPassword returns true, sets
        // MustChangePassword and shows one box. The caller has to look at the flag, since the
        // result alone does not tell petr from OLGA.
        if (c.expired) {
            ASSERT_EQ(Boxes.Boxes.size(), 1u);
            EXPECT_EQ(Boxes.Boxes[0].text, "Срок действия пароля истек.");
            EXPECT_EQ(Boxes.Boxes[0].caption, "Отказано в доступе");
        } else {
            EXPECT_TRUE(Boxes.Boxes.empty()) << c.login;
        }
    }
}

TEST_F(AdmUserTest, PasswordCheckIsSkippedWhereThePartSaysSo)
{
    ConnectMain();
    // A reserve database counts as the configuration database; another
    // database object is not checked.
    EXPECT_EQ(ErrorOf([] { AdmUser().CheckPassword("RES1", "ivan", "x"); }), "Неверный логин или пароль");
    AddEngineAlias("OTHERALIAS", "INTRBASE");
    TDatabase other;
    other.DatabaseName = "OTHER";
    other.AliasName = "OTHERALIAS";
    // "x" is not ivan's password, yet the answer is true, because the users table is not asked for
    // this database. A name that belongs to no database is an error and not a pass.
    EXPECT_TRUE(AdmUser().CheckPassword("OTHER", "ivan", "x"));
    EXPECT_EQ(ErrorOf([] { AdmUser().CheckPassword("NO_DB", "ivan", "x"); }), "БД с именем 'NO_DB' не найдена");
    AdmUser().AutoLogon = true;
    EXPECT_TRUE(AdmUser().CheckPassword("TALVEK", "ivan", "x")) << "a directory logon is not checked";
    // Put back, or the last check would be skipped as a directory logon and return true.
    AdmUser().AutoLogon = false;
    // Without a connected main database the logon cannot go on.
    Info("TALVEK").Connected = false;
    // The password is the right one, so the false can only come from the lost connection. This
    // case returns false and does not throw.
    EXPECT_FALSE(AdmUser().CheckPassword("TALVEK", "ivan", "пароль"));
}

// The logon's question answered in code: what it offers, and what happens
// with nobody to ask.
class LogonRequestTest : public AliasFixture, public ILogonRequest {
protected:
    // Asked takes its copy before the entries are overwritten, so it holds what LogonDialog
    // offered. The name and password are filled in even when Answer is false, which lets the
    // cancelled case show that they are thrown away.
    bool AskLogon(TLogonEntries& entries) override
    {
        Asked.push_back(entries);
        entries.UserName = QStringLiteral("ivan");
        entries.Password = QStringLiteral("secret");
        return Answer;
    }
    std::vector<TLogonEntries> Asked;
    bool Answer = true;
};

TEST_F(LogonRequestTest, TheEntriesOfferedAndTheAnswerTaken)
{
    TIniFile ini(UserSettingsPath());
    ini.WriteString("User", "LastName", "petr");
    // In the first case TALVEK is the one database, so the choice is fixed and the remembered RES2
    // counts for nothing. In the second, TALVEK is not offered beside the reserve databases, and
    // RES2 is found at index 1. In the third, GONE is not in the list and the choice falls back to
    // index 0.
    const struct {
        const char* name;
        const char* aliases;
        const char* lastBase;
        QStringList databases;
        int database;
        bool fixed;
    } cases[] = {
        {"no reserve database", "[TALVEK]\nBdeAlias=X\n", "RES2", {"TALVEK"}, 0, true},
        {"the last one", "[TALVEK]\nType=3\n[RES1]\nType=3\n[RES2]\nType=3\n", "RES2", {"RES1", "RES2"}, 1, false},
        {"one gone", "[TALVEK]\nType=3\n[RES1]\nType=3\n[RES2]\nType=3\n", "GONE", {"RES1", "RES2"}, 0, false},
    };
    // Makes the fixture the ILogonRequest service for the length of this test, so LogonDialog ends
    // up in AskLogon above.
    TServiceScope<ILogonRequest> scope(this);
    for (const auto& c : cases) {
        WriteIni(c.aliases);
        AliasMan().LoadFromIni(IniPath());
        ini.WriteString("User", "LastBase", c.lastBase);
        Asked.clear();
        TLogonInfo info;
        ASSERT_TRUE(AdmUser().LogonDialog(info)) << c.name;
        ASSERT_EQ(Asked.size(), 1u) << c.name;
        EXPECT_EQ(Asked[0].UserName, "petr") << c.name;
        EXPECT_TRUE(Asked[0].Password.isEmpty()) << c.name;
        EXPECT_EQ(Asked[0].Databases, c.databases) << c.name;
        EXPECT_EQ(Asked[0].Database, c.database) << c.name;
        EXPECT_EQ(Asked[0].DatabaseFixed, c.fixed) << c.name;
        EXPECT_FALSE(Asked[0].NameFixed) << c.name;
        EXPECT_EQ(info.UserName, "ivan") << c.name;
        EXPECT_EQ(info.Password, "secret") << c.name;
        EXPECT_EQ(info.Database, c.databases[c.database]) << c.name;
    }
    Answer = false;
    TLogonInfo cancelled;
    EXPECT_FALSE(AdmUser().LogonDialog(cancelled));
    EXPECT_TRUE(cancelled.UserName.isEmpty()) << "a cancelled logon hands nothing over";
}

TEST_F(LogonRequestTest, NobodyToAskCancelsTheLogon)
{
    WriteIni("[TALVEK]\nBdeAlias=X\n");
    AliasMan().LoadFromIni(IniPath());
    // A precondition: with a service still registered, the false results below would no longer
    // show what happens when nobody can be asked.
    ASSERT_EQ(TService<ILogonRequest>::Find(), nullptr);
    TLogonInfo info;
    EXPECT_FALSE(AdmUser().LogonDialog(info));
    EXPECT_TRUE(info.UserName.isEmpty());
    TPasswordEntries password;
    EXPECT_FALSE(RequestPassword(password));
    EXPECT_TRUE(password.NewPassword.isEmpty());
}

TEST(UserReg, FileNamesArePublished)
{
    TBoxRecorder boxes;
    {
        // Both components are destroyed at the end of this inner block. The checks after it depend
        // on that: the current component is null again and the published paths are back at their
        // defaults.
        TUserReg reg(nullptr);
        EXPECT_EQ(reg.DataFile(), "ADMIN");
        reg.SetDataFile("Upgrade");
        reg.SetDataFile("  ");
        ASSERT_EQ(boxes.Boxes.size(), 1u);
        EXPECT_EQ(boxes.Boxes[0].text, "Имя .DAT файла не может быть пустым");
        EXPECT_EQ(boxes.Boxes[0].caption, "Предупреждение");
        EXPECT_EQ(reg.DataFile(), "Upgrade") << "the old name stays";
        reg.SetPathFile("UPGRADE.DB");
        reg.SetSuppressStart(true);
        // Loaded() publishes the settings, so the names have to be set before it. "Upgrade" gets
        // its extension on the way and becomes "Upgrade.dat", while the path file is taken over as
        // it stands.
        reg.Loaded();
        EXPECT_EQ(CurrentUserReg(), &reg);
        EXPECT_EQ(DatPathLogon().DataFile, "Upgrade.dat");
        EXPECT_EQ(DatPathLogon().PathFile, "UPGRADE.DB");
        EXPECT_TRUE(DatPathLogon().NoCfgFileRequired);

        TUserReg library(nullptr);
        // This component had none of its names set, so publishing stops with a box and EAbort. It
        // does not take the place of reg, which stays the current one.
        EXPECT_THROW(library.PublishSettings(), EAbort);
        EXPECT_EQ(boxes.Boxes.back().text, "Не задано имя конфигурационного файла");
        EXPECT_EQ(CurrentUserReg(), &reg);
    }
    EXPECT_EQ(CurrentUserReg(), nullptr);
    EXPECT_EQ(DatPathLogon().PathFile, TDatPathLogon().PathFile) << "the defaults come back";
}

} // namespace

namespace {

// Keeps the caption and message as one line of text and not the event pointer, so the lines can be
// compared whatever becomes of the events. They stand in the order in which they were written.
class RecordingLog : public TEventLog {
public:
    QStringList Lines;
    void WriteEvent(const TEvent* event) override { Lines << event->Caption + '|' + event->Message; }
};

const QUuid Me = QUuid::fromString(QStringLiteral("{11111111-2222-3333-4444-555555555555}"));
// The letters are in lower case on purpose of the round trip: the part names there hold the GUID
// in upper case, which Me, made of digits alone, could not show.
const QUuid Other = QUuid::fromString(QStringLiteral("{aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee}"));

// The tests rest on what is set here: the users file found through sys.ini, the menu key taken
// from DataFile, and the role catalogue. The value in params selects the rights model, 0 for the
// classic one and 1 for roles.
class MenuRightsTest : public AdminFixture {
protected:
    void SetUp() override
    {
        AdminFixture::SetUp();
        MakeDat("u/USERACCS.DAT", "", -1);
        WriteText("cfg/sys.ini", "[NAME]\r\nUSERACCS.DAT=Пользователи\r\n[PATH]\r\nUSERACCS.DAT=..\\u\\USERACCS.DAT\r\n");
        DatPathLogon().DataFile = "Upgrade.dat";
        // Roles: two switched on, one switched off.
        MakeDat("u/ROLES.DAT", "RO", -1);
        GlobalRoleMan().FileName = Path("u/ROLES.DAT");
        for (const auto& [name, enabled] : {std::pair{"R1", true}, {"R2", true}, {"OFF", false}}) {
            const TRoleItemPtr item = GlobalRoleMan().GetItems().Add();
            TRoleInfo info;
            info.RoleName = name;
            info.Enabled = enabled;
            info.Item = item;
            GlobalRoleMan().SaveRole(info);
        }
    }
    void TearDown() override
    {
        FreeAdmUser();
        FreeGlobalRoleMan();
        AdminFixture::TearDown();
    }

    static TAcsUser* AddUser(TAccessMenuIt& record, const QUuid& guid, int level, const QString& param = {},
                             bool auth = false)
    {
        record.Users.push_back(std::make_unique<TAcsUser>());
        TAcsUser* e = record.Users.back().get();
        e->GUID = guid;
        e->Level = int8_t(level);
        e->AccessParam = param;
        e->RecordAuth = auth;
        return e;
    }
    // A role is an ordinary entry with a null GUID and a role name; IsRole() is true for it after
    // loading.
    static TAcsUser* AddRole(TAccessMenuIt& record, const QString& role, int level, const QString& param = {},
                             bool auth = false)
    {
        TAcsUser* e = AddUser(record, QUuid(), level, param, auth);
        e->RoleName = role;
        return e;
    }
    // For a role pass a null GUID and the role's name. A banned user is found by his GUID, even
    // when the search gives no name.
    static void Ban(TAccessMenuIt& record, const QUuid& guid, const QString& name)
    {
        record.Bans.push_back(std::make_unique<TBanUser>());
        record.Bans.back()->GUID = guid;
        record.Bans.back()->Name = name;
    }

    TNewRights params;
    // Declared after params and therefore destroyed before it, so the registered service does not
    // outlive the object it points to.
    TServiceScope<IConfigParams> paramsScope{&params};
};

TEST_F(MenuRightsTest, LevelTextsAndTheMenuKey)
{
    const std::pair<int, const char*> texts[] = {
        {0, "Полный доступ"}, {1, "Только чтение"}, {2, "Пункт недоступен"}, {3, "<>"}, {-1, "<>"}};
    for (const auto& [level, text] : texts)
        EXPECT_EQ(AccessLevelText(level), text) << level;

    // The key is the file name up to its first dot, in lower case: "Menu.Main.dat" gives "menu"
    // and not "menu.main". Files that differ only after the first dot therefore share one key.
    const std::pair<const char*, const char*> keys[] = {
        {"Upgrade.dat", "upgrade"}, {"ADMIN.DAT", "admin"}, {"Menu.Main.dat", "menu"}, {"plain", "plain"}, {"", ""}};
    for (const auto& [file, key] : keys) {
        DatPathLogon().DataFile = file;
        EXPECT_EQ(TAdmUser::GetMenuFileKey(), key) << file;
    }
}

TEST_F(MenuRightsTest, RightsRoundTripUnderTheMenuKey)
{
    TAdmUser& adm = AdmUser();
    TAccessMenuIt* a = adm.AddMenuAccessItem("ITEM-A");
    a->ListKind = alkAdmins;
    a->DefaultParam = "по умолчанию";
    a->Level = aclReadOnly;
    AddUser(*a, Me, aclReadOnly, "P1", true);
    AddRole(*a, "R1", aclFull, "PR");
    Ban(*a, Other, "petrov");
    Ban(*a, QUuid(), "R2");
    TAccessMenuIt* b = adm.AddMenuAccessItem("ITEM-B");
    b->ListKind = 5;  // not a kind: stored without it
    // 7 is none of the three levels and is read back as aclFull, just as the kind 5 is read back
    // as alkBlack.
    b->Level = 7;
    adm.SaveMenuRights();

    const QString file = Path("u/USERACCS.DAT");
    EXPECT_EQ(Children(file, ""), QStringList{"MNUUSERupgrade"});
    EXPECT_EQ(Children(file, "MNUUSERupgrade"), (QStringList{"ITEM-A", "ITEM-B"}));
    // A part is named USER plus the GUID for a user and ROLE plus the name for a role, in the
    // order of the entries.
    EXPECT_EQ(Children(file, "MNUUSERupgrade\\ITEM-A\\LSTUSER"),
              (QStringList{"USER{11111111-2222-3333-4444-555555555555}", "ROLER1"}));
    EXPECT_EQ(Children(file, "MNUUSERupgrade\\ITEM-A\\LSTBANUSER"),
              (QStringList{"USER{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}", "ROLER2"}));
    // Empty lists are written as empty parts.
    EXPECT_EQ(Children(file, "MNUUSERupgrade\\ITEM-B"), (QStringList{"MNUITEMPROP", "LSTUSER", "LSTBANUSER"}));
    EXPECT_EQ(Children(file, "MNUUSERupgrade\\ITEM-B\\LSTUSER"), QStringList());

    adm.ClearMenuRights();
    EXPECT_EQ(adm.MenuAccessCount(), 0);
    adm.LoadMenuRights();
    ASSERT_EQ(adm.MenuAccessCount(), 2);
    const TAccessMenuIt* a2 = adm.MenuAccessItem(adm.FindMenuAccessItem("ITEM-A"));
    EXPECT_EQ(a2->ListKind, alkAdmins);
    EXPECT_EQ(a2->DefaultParam, "по умолчанию");
    EXPECT_EQ(a2->Level, aclReadOnly);
    ASSERT_EQ(a2->Users.size(), 2u);
    EXPECT_EQ(a2->Users[0]->GUID, Me);
    EXPECT_EQ(a2->Users[0]->Level, aclReadOnly);
    EXPECT_EQ(a2->Users[0]->AccessParam, "P1");
    EXPECT_TRUE(a2->Users[0]->RecordAuth);
    EXPECT_TRUE(a2->Users[1]->IsRole());
    EXPECT_EQ(a2->Users[1]->RoleName, "R1");
    ASSERT_EQ(a2->Bans.size(), 2u);
    EXPECT_EQ(a2->FindBanEntry(Other, QString())->Name, "petrov");
    EXPECT_NE(a2->FindBanEntry(QUuid(), "R2"), nullptr);
    EXPECT_EQ(a2->FindBanEntry(QUuid(), "r2"), nullptr);  // role names compare exactly
    const TAccessMenuIt* b2 = adm.MenuAccessItem(adm.FindMenuAccessItem("ITEM-B"));
    EXPECT_EQ(b2->ListKind, alkBlack);
    EXPECT_EQ(b2->Level, aclFull);
    EXPECT_EQ(adm.FindMenuAccessItem("item-b"), -1);

    // In the role model every list is a white list.
    params.Value = 1;
    // ITEM-A was stored as an administrators list and is still read as a white one. The kind is
    // settled while loading, so the records are loaded again after params has changed.
    adm.LoadMenuRights();
    EXPECT_EQ(adm.MenuAccessItem(0)->ListKind, alkWhite);
    EXPECT_EQ(adm.MenuAccessItem(1)->ListKind, alkWhite);

    // Other menu keys and the rest of the file stay.
    DatPathLogon().DataFile = "ADMIN.DAT";
    // The records are cleared before saving, so an empty part appears under the new key. Left in
    // memory, they would be written there as well.
    adm.ClearMenuRights();
    adm.SaveMenuRights();
    EXPECT_EQ(Children(file, ""), (QStringList{"MNUUSERupgrade", "MNUUSERadmin"}));
    EXPECT_EQ(Children(file, "MNUUSERadmin"), QStringList());
}

TEST_F(MenuRightsTest, AccessInBothModels)
{
    struct Case {
        const char* Name;
        int NewRights;
        std::function<void(TAccessMenuIt&)> Record;  // null: no record for the item
        uint8_t UserType;
        QStringList Roles;
        int ActionKind;
        int Level;
        QString Param;
        bool Auth;
        QString RoleName;
    };
    const QString def = "DEF";
    // In the classic model an own entry comes first, then the kind of list; DefaultParam is handed
    // over for an activator and not for a table form. With roles, R1 at level 1 and R2 at level 0
    // give 0, the wider access, while the parameter stays "P1" from the first match and RecordAuth
    // comes from R2. A ban wipes all this out, and RoleName then names the banned role, or stays
    // empty for a banned user.
    const Case cases[] = {
        {"classic, no record", 0, nullptr, 2, {}, makActivator, aclFull, "", false, ""},
        {"classic, own entry", 0, [](TAccessMenuIt& r) { r.ListKind = alkWhite; AddUser(r, Me, 1, "OWN", true); }, 2,
         {}, makActivator, aclReadOnly, "OWN", true, ""},
        {"classic, black list, activator", 0, [&def](TAccessMenuIt& r) { r.DefaultParam = def; }, 2, {},
         makActivator, aclFull, "DEF", false, ""},
        {"classic, black list, table form", 0, [&def](TAccessMenuIt& r) { r.DefaultParam = def; }, 2, {},
         makTableForm, aclFull, "", false, ""},
        {"classic, white list", 0, [](TAccessMenuIt& r) { r.ListKind = alkWhite; AddUser(r, Other, 0); }, 2, {},
         makTableForm, aclNone, "", false, ""},
        {"classic, administrators, admin", 0, [&def](TAccessMenuIt& r) { r.ListKind = alkAdmins; r.DefaultParam = def; },
         1, {}, makActivator, aclFull, "DEF", false, ""},
        {"classic, administrators, user", 0, [](TAccessMenuIt& r) { r.ListKind = alkAdmins; }, 2, {}, makActivator,
         aclNone, "", false, ""},
        {"classic, a role grants nothing", 0, [](TAccessMenuIt& r) { r.ListKind = alkWhite; AddRole(r, "R1", 0); }, 2,
         {"R1"}, makTableForm, aclNone, "", false, ""},
        {"classic, bans are not asked", 0, [](TAccessMenuIt& r) { Ban(r, Me, "me"); }, 2, {}, makTableForm, aclFull,
         "", false, ""},
        {"roles, no record", 1, nullptr, 1, {"R1"}, makTableForm, aclNone, "", false, ""},
        {"roles, two roles give the wider access", 1,
         [](TAccessMenuIt& r) { AddRole(r, "R1", 1, "P1"); AddRole(r, "R2", 0, "P2", true); }, 2, {"R1", "R2"},
         makTableForm, aclFull, "P1", true, ""},
        {"roles, own entry and a role", 1,
         [](TAccessMenuIt& r) { AddUser(r, Me, 1, "OWN"); AddRole(r, "R1", 0, "PR"); }, 2, {"R1"}, makTableForm,
         aclFull, "OWN", false, ""},
        {"roles, a banned role wins over an earlier grant", 1,
         [](TAccessMenuIt& r) { AddRole(r, "R1", 0, "P1", true); Ban(r, QUuid(), "R2"); }, 2, {"R1", "R2"},
         makTableForm, aclNone, "", false, "R2"},
        {"roles, the user banned", 1, [](TAccessMenuIt& r) { AddUser(r, Me, 0, "OWN"); Ban(r, Me, "me"); }, 2, {},
         makTableForm, aclNone, "", false, ""},
        {"roles, a switched-off role neither grants", 1, [](TAccessMenuIt& r) { AddRole(r, "OFF", 0); }, 2, {"OFF"},
         makTableForm, aclNone, "", false, ""},
        {"roles, nor bans", 1, [](TAccessMenuIt& r) { AddRole(r, "R1", 1); Ban(r, QUuid(), "OFF"); }, 2,
         {"OFF", "R1"}, makTableForm, aclReadOnly, "", false, ""},
        {"roles, an unknown role is skipped", 1, [](TAccessMenuIt& r) { AddRole(r, "NOBODY", 0); }, 2, {"NOBODY"},
         makTableForm, aclNone, "", false, ""},
        {"roles, role names compare exactly", 1, [](TAccessMenuIt& r) { AddRole(r, "r1", 0); }, 2, {"R1"},
         makTableForm, aclNone, "", false, ""},
        {"roles, a list kind grants nothing", 1, [](TAccessMenuIt& r) { r.ListKind = alkBlack; }, 1, {"R1"},
         makTableForm, aclNone, "", false, ""},
    };
    TCustMenuItem item;
    item.Code = "ITEM";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // This destroys the global object, so the reference below has to be taken anew for each
        // case.
        FreeAdmUser();
        TAdmUser& adm = AdmUser();
        adm.Current.GUID = Me;
        adm.Current.UserType = c.UserType;
        adm.Current.Roles = c.Roles;
        // Calling an empty std::function throws, and null is how a case asks for an item without a
        // record.
        if (c.Record)
            c.Record(*adm.AddMenuAccessItem("ITEM"));
        // With a second record present, the lookup has to go by the item's code; taking whatever
        // record is there would go unnoticed without it.
        adm.AddMenuAccessItem("OTHER");
        params.Value = c.NewRights;
        item.ActionKind = c.ActionKind;
        TAcsUser access;
        // The old values show that the fields are overwritten even where nothing is granted. GUID
        // is not set here and must come back as the current user's.
        access.AccessParam = "old";
        access.RoleName = "old";
        adm.GetMenuItemAccess(item, access);
        EXPECT_EQ(access.Level, c.Level);
        EXPECT_EQ(access.AccessParam, c.Param);
        EXPECT_EQ(access.RecordAuth, c.Auth);
        EXPECT_EQ(access.RoleName, c.RoleName);
        EXPECT_EQ(access.GUID, Me);
    }
}

TEST_F(MenuRightsTest, MergeFromCountsAndLogsEachChange)
{
    TAdmUser& adm = AdmUser();
    adm.Users.push_back(std::make_unique<TDescUser>());
    adm.Users.back()->GUID = Other;
    adm.Users.back()->Login = "petrov";

    TAccessMenuIt source;
    AddUser(source, Other, 1, "SRC", true);
    AddRole(source, "R1", 0);
    AddUser(source, Me, 0);
    TAccessMenuIt target;
    target.Code = "SUB";
    target.Level = aclReadOnly;
    target.DefaultParam = "TDEF";
    AddRole(target, "R2", 0);
    Ban(target, Me, "me");  // banned here: neither added nor removed
    RecordingLog log;
    // R2 is not in the source and is removed; petrov and R1 are missing from the target and are
    // added; Me is banned in the target and passed over. That makes 3.
    EXPECT_EQ(target.MergeFrom(source, &log), 3);
    ASSERT_EQ(target.Users.size(), 2u);
    EXPECT_EQ(target.Users[0]->GUID, Other);
    EXPECT_EQ(target.Users[0]->Level, 1);
    // The new entry takes the target's DefaultParam and not "SRC", and RecordAuth is not carried
    // over either.
    EXPECT_EQ(target.Users[0]->AccessParam, "TDEF");
    EXPECT_FALSE(target.Users[0]->RecordAuth);
    EXPECT_EQ(target.Users[1]->RoleName, "R1");
    // Removals are logged before additions. The level in the text is the one of the target record:
    // the entries of R1 and R2 have level 0, yet their lines say read-only.
    EXPECT_EQ(log.Lines, (QStringList{
                             "Изменение прав пользователя|Изменен доступ роли R2 к объекту SUB. Удален из списка: Только чтение",
                             "Изменение прав пользователя|Изменен доступ пользователя petrov к объекту SUB. Добавлен в список: Только чтение",
                             "Изменение прав пользователя|Изменен доступ роли R1 к объекту SUB. Добавлен в список: Только чтение",
                         }));

    // Equal lists: nothing to do.
    log.Lines.clear();
    // The source still lists Me and the target does not, but the ban keeps that from counting as a
    // difference.
    EXPECT_EQ(target.MergeFrom(source, &log), 0);
    EXPECT_TRUE(log.Lines.isEmpty());
    // Without a log the count is the same; an unknown user shows his GUID.
    TAccessMenuIt stranger;
    AddUser(stranger, QUuid::fromString(QStringLiteral("{00000000-0000-0000-0000-000000000001}")), 0);
    // The target holds petrov and R1 by now: two removed and one added make 3. In the next call
    // the stranger record loses its one entry and, having no bans, takes the source's three, which
    // makes 4.
    EXPECT_EQ(target.MergeFrom(stranger, nullptr), 3);
    EXPECT_EQ(stranger.MergeFrom(source, &log), 4);
    EXPECT_EQ(log.Lines.first(),
              "Изменение прав пользователя|Изменен доступ пользователя {00000000-0000-0000-0000-000000000001} к объекту "
              ". Удален из списка: Полный доступ");
}

TEST_F(MenuRightsTest, RecordsOfDeletedItemsGoOnlyInTheWorkingLayer)
{
    struct Case {
        const char* Name;
        int Priority;
        bool ReadOnly;
        uint8_t MergeState;
        bool Dropped;
        bool SubmenuDropped;
    };
    // The item's own record goes at priority 50 with MergeState 1 in a writable file. With
    // MergeState 2 it stays, but the submenu is still gone through. In the last three cases LEAF
    // stays too, although its own priority and state would let it go, so the walk does not enter
    // the submenu there.
    const Case cases[] = {
        {"own item of the working file", 50, false, 1, true, true},
        {"an item overriding another file's keeps its record", 50, false, 2, false, true},
        {"a lower layer", 45, false, 1, false, false},
        {"priority 0", 0, false, 1, false, false},
        {"a read-only file", 50, true, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FreeAdmUser();
        TAdmUser& adm = AdmUser();
        TCustMenuItems level;
        TCustMenuItem* sub = level.AddItem("f", false);
        sub->Code = "SUB";
        sub->Priority = c.Priority;
        sub->ReadOnly = c.ReadOnly;
        sub->MergeState = c.MergeState;
        sub->SubItems = std::make_unique<TCustMenuItems>(sub);
        TCustMenuItem* leaf = sub->SubItems->AddItem("f", false);
        leaf->Code = "LEAF";
        leaf->Priority = 50;
        leaf->MergeState = 1;
        adm.AddMenuAccessItem("SUB");
        adm.AddMenuAccessItem("LEAF");
        adm.DeleteMenuAccessItems(sub);
        EXPECT_EQ(adm.FindMenuAccessItem("SUB") < 0, c.Dropped);
        EXPECT_EQ(adm.FindMenuAccessItem("LEAF") < 0, c.SubmenuDropped);
    }
}

// The configuration store learns the running program from the logon: the
// module code of the published logon component and the current user's login.
TEST(UserReg, LendsTheModuleAndLoginOfTheRunningProgram)
{
    RegisterAdminServices();
    // The global user object is not freed in this test, so the login is kept and put back at the
    // end.
    const QString savedLogin = AdmUser().Current.Login;
    AdmUser().Current.Login = "IVANOV";
    // The services are registered but no logon component is published, so the error must be about
    // the registration data. EServiceMissing has its own handler, so that a service not found is
    // not taken for that error.
    try {
        TAppConfiguration app;
        ADD_FAILURE() << "no logon component";
    } catch (const EServiceMissing&) {
        ADD_FAILURE() << "the service is lent";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Не удалось получить регистрационные данные приложения");
    }
    {
        TUserReg reg(nullptr);
        reg.SCodReg = "UPGR";
        reg.SetSuppressStart(true);
        reg.Loaded();
        TAppConfiguration app;
        EXPECT_EQ(app.Module, "UPGR");
        EXPECT_EQ(app.UserName, "IVANOV");
        EXPECT_EQ(app.Computer, TAppConfiguration::ThisComputer());
    }
    AdmUser().Current.Login = savedLogin;
    ReleaseAdminServices();
    // After the release the failure is of the other kind: the service itself is missing, whatever
    // logon component there may be.
    EXPECT_THROW(TAppConfiguration(), EServiceMissing);
}

} // namespace
