// Menu rights: the users file's part of a menu key, the current user's
// access in both rights models, and spreading a user list over a submenu.
#include "AdminTestUtil.h"

#include "admin/AdmUser.h"
#include "admin/EventLog.h"
#include "admin/MenuAdmin.h"
#include "admin/RoleMan.h"

namespace {

class RecordingLog : public TEventLog {
public:
    QStringList Lines;
    void WriteEvent(const TEvent* event) override { Lines << event->Caption + '|' + event->Message; }
};

const QUuid Me = QUuid::fromString(QStringLiteral("{11111111-2222-3333-4444-555555555555}"));
const QUuid Other = QUuid::fromString(QStringLiteral("{aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee}"));

class AdmUserTest : public AdminFixture {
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
        FreeGlobalAdmUser();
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
    static TAcsUser* AddRole(TAccessMenuIt& record, const QString& role, int level, const QString& param = {},
                             bool auth = false)
    {
        TAcsUser* e = AddUser(record, QUuid(), level, param, auth);
        e->RoleName = role;
        return e;
    }
    static void Ban(TAccessMenuIt& record, const QUuid& guid, const QString& name)
    {
        record.Bans.push_back(std::make_unique<TBanUser>());
        record.Bans.back()->GUID = guid;
        record.Bans.back()->Name = name;
    }

    TNewRights params;
    TServiceScope<IConfigParams> paramsScope{&params};
};

TEST_F(AdmUserTest, LevelTextsAndTheMenuKey)
{
    const std::pair<int, const char*> texts[] = {
        {0, "Полный доступ"}, {1, "Только чтение"}, {2, "Пункт недоступен"}, {3, "<>"}, {-1, "<>"}};
    for (const auto& [level, text] : texts)
        EXPECT_EQ(AccessLevelText(level), text) << level;

    const std::pair<const char*, const char*> keys[] = {
        {"Upgrade.dat", "upgrade"}, {"ADMIN.DAT", "admin"}, {"Menu.Main.dat", "menu"}, {"plain", "plain"}, {"", ""}};
    for (const auto& [file, key] : keys) {
        DatPathLogon().DataFile = file;
        EXPECT_EQ(TAdmUser::GetMenuFileKey(), key) << file;
    }
}

TEST_F(AdmUserTest, RightsRoundTripUnderTheMenuKey)
{
    TAdmUser& adm = GlobalAdmUser();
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
    b->Level = 7;
    adm.SaveMenuRights();

    const QString file = Path("u/USERACCS.DAT");
    EXPECT_EQ(Children(file, ""), QStringList{"MNUUSERupgrade"});
    EXPECT_EQ(Children(file, "MNUUSERupgrade"), (QStringList{"ITEM-A", "ITEM-B"}));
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
    adm.LoadMenuRights();
    EXPECT_EQ(adm.MenuAccessItem(0)->ListKind, alkWhite);
    EXPECT_EQ(adm.MenuAccessItem(1)->ListKind, alkWhite);

    // Other menu keys and the rest of the file stay.
    DatPathLogon().DataFile = "ADMIN.DAT";
    adm.ClearMenuRights();
    adm.SaveMenuRights();
    EXPECT_EQ(Children(file, ""), (QStringList{"MNUUSERupgrade", "MNUUSERadmin"}));
    EXPECT_EQ(Children(file, "MNUUSERadmin"), QStringList());
}

TEST_F(AdmUserTest, AccessInBothModels)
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
        FreeGlobalAdmUser();
        TAdmUser& adm = GlobalAdmUser();
        adm.Current.GUID = Me;
        adm.Current.UserType = c.UserType;
        adm.Current.Roles = c.Roles;
        if (c.Record)
            c.Record(*adm.AddMenuAccessItem("ITEM"));
        adm.AddMenuAccessItem("OTHER");
        params.Value = c.NewRights;
        item.ActionKind = c.ActionKind;
        TAcsUser access;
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

TEST_F(AdmUserTest, MergeFromCountsAndLogsEachChange)
{
    TAdmUser& adm = GlobalAdmUser();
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
    EXPECT_EQ(target.MergeFrom(source, &log), 3);
    ASSERT_EQ(target.Users.size(), 2u);
    EXPECT_EQ(target.Users[0]->GUID, Other);
    EXPECT_EQ(target.Users[0]->Level, 1);
    EXPECT_EQ(target.Users[0]->AccessParam, "TDEF");
    EXPECT_FALSE(target.Users[0]->RecordAuth);
    EXPECT_EQ(target.Users[1]->RoleName, "R1");
    EXPECT_EQ(log.Lines, (QStringList{
                             "Изменение прав пользователя|Изменен доступ роли R2 к объекту SUB. Удален из списка: Только чтение",
                             "Изменение прав пользователя|Изменен доступ пользователя petrov к объекту SUB. Добавлен в список: Только чтение",
                             "Изменение прав пользователя|Изменен доступ роли R1 к объекту SUB. Добавлен в список: Только чтение",
                         }));

    // Equal lists: nothing to do.
    log.Lines.clear();
    EXPECT_EQ(target.MergeFrom(source, &log), 0);
    EXPECT_TRUE(log.Lines.isEmpty());
    // Without a log the count is the same; an unknown user shows his GUID.
    TAccessMenuIt stranger;
    AddUser(stranger, QUuid::fromString(QStringLiteral("{00000000-0000-0000-0000-000000000001}")), 0);
    EXPECT_EQ(target.MergeFrom(stranger, nullptr), 3);
    EXPECT_EQ(stranger.MergeFrom(source, &log), 4);
    EXPECT_EQ(log.Lines.first(),
              "Изменение прав пользователя|Изменен доступ пользователя {00000000-0000-0000-0000-000000000001} к объекту "
              ". Удален из списка: Полный доступ");
}

TEST_F(AdmUserTest, RecordsOfDeletedItemsGoOnlyInTheWorkingLayer)
{
    struct Case {
        const char* Name;
        int Priority;
        bool ReadOnly;
        uint8_t MergeState;
        bool Dropped;
        bool SubmenuDropped;
    };
    const Case cases[] = {
        {"own item of the working file", 50, false, 1, true, true},
        {"an item overriding another file's keeps its record", 50, false, 2, false, true},
        {"a lower layer", 45, false, 1, false, false},
        {"priority 0", 0, false, 1, false, false},
        {"a read-only file", 50, true, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FreeGlobalAdmUser();
        TAdmUser& adm = GlobalAdmUser();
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

} // namespace
