// The access record of one menu item in the classic rights model and one
// listed user's rights, edited without a window.
#include "admin/AccessEdit.h"
#include "admin/AdmUser.h"
#include "admin/RoleMan.h"
#include "configbase/ConfigBase.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Pads n to eight decimal digits in the first group, so Guid(2) is
// {00000002-0000-0000-0000-000000000000}. Levels() cuts out just these eight characters, which is
// why it can show a user as "00000002".
QUuid Guid(int n)
{
    return QUuid(QStringLiteral("{%1-0000-0000-0000-000000000000}").arg(n, 8, 10, QLatin1Char('0')));
}

// The users live in the global AdmUser() list and not in the fixture. The constructor empties that
// list before adding its four and the destructor frees it again; otherwise the users of one test
// would turn up in the next.
class AccessEditTest : public ::testing::Test {
protected:
    AccessEditTest()
    {
        FreeAdmUser();
        // ivanov and admin in both stores, sidorov in the table only, root an
        // administrator without a GUID.
        Add("ivanov", 1, utSimple, uoBoth);
        Add("admin", 2, utAdministrator, uoBoth);
        Add("sidorov", 3, utSimple, uoDatabase);
        Add("root", 0, utAdministrator, uoFile);
        Edit.Record->Code = "M1";
    }
    ~AccessEditTest() override { FreeAdmUser(); }
    // A guid of 0 gives the user a null GUID, which is how root becomes an administrator without
    // one. The expected AllUsers lists follow the order of these calls, so a reordering changes
    // them.
    static void Add(const QString& login, int guid, uint8_t type, uint8_t origin)
    {
        auto user = std::make_unique<TDescUser>(origin);
        user->Login = login;
        user->GUID = guid ? Guid(guid) : QUuid();
        user->UserType = type;
        AdmUser().Users.push_back(std::move(user));
    }
    // Puts an entry straight into the record, past Add() and its event. The shown lists are not
    // refreshed, so call it before Show().
    void List(int guid, int8_t level)
    {
        auto entry = std::make_unique<TAcsUser>();
        entry->GUID = Guid(guid);
        entry->Level = level;
        Edit.Record->Users.push_back(std::move(entry));
    }
    QStringList Levels() const
    {
        QStringList levels;
        for (const auto& e : Edit.Record->Users)
            levels << e->GUID.toString(QUuid::WithoutBraces).left(8) + '=' + QString::number(e->Level);
        return levels;
    }
    QStringList EventTexts() const
    {
        QStringList texts;
        for (const auto& e : Edit.Events.Events())
            texts << e->Message;
        return texts;
    }

    TAccessEdit Edit;
};

} // namespace

TEST_F(AccessEditTest, OpeningListsTheUsersOfTheUsersFile)
{
    // The record starts as a black list, as the caption below shows, and aclNone is the level
    // Add() would give there. Once listed, ivanov leaves AllUsers. Root is offered although he has
    // no GUID; sidorov is held back for his origin.
    List(1, aclNone);
    Edit.Show();
    EXPECT_EQ(Edit.AllUsers, (QStringList{"admin", "root"})) << "a user of the table only is not offered";
    EXPECT_EQ(Edit.SelUsers, QStringList{"ivanov"});
    EXPECT_EQ(Edit.ListCaption, "\"Черный\" список");
    EXPECT_TRUE(Edit.AddEnabled);
    EXPECT_TRUE(Edit.RemoveEnabled);
    EXPECT_FALSE(Edit.ActivatorShown);
}

TEST_F(AccessEditTest, AddingAndRemovingByListKind)
{
    struct Case {
        const char* Name;
        int Kind;
        bool Activator;
        int8_t Level;
    };
    const Case cases[] = {
        {"a black list shuts the user out", alkBlack, false, aclNone},
        {"a white list lets him in", alkWhite, false, aclFull},
        {"an activator item lets him in on a black list", alkBlack, true, aclFull},
    };
    // Each case has its own TAccessEdit, so the record and the event list start empty and the
    // count of two events below holds. The users still come from the shared global list.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TAccessEdit edit;
        edit.Record->Code = "M1";
        edit.Record->ListKind = uint8_t(c.Kind);
        edit.ActivatorItem = c.Activator;
        edit.Activators = QStringList{"P1", "P2"};
        edit.Show();
        // With an activator the first parameter when none matches.
        const QString param = c.Activator ? "P1" : "";
        EXPECT_EQ(edit.Record->DefaultParam, param);
        edit.AllIndex = int(edit.AllUsers.indexOf("admin"));
        edit.Add();
        ASSERT_EQ(edit.Record->Users.size(), 1u);
        EXPECT_EQ(edit.Record->Users[0]->Level, c.Level);
        EXPECT_EQ(edit.Record->Users[0]->AccessParam, param);
        EXPECT_EQ(edit.SelUsers, QStringList{"admin"});
        EXPECT_EQ(edit.AllUsers, (QStringList{"ivanov", "root"}));
        edit.Remove();
        EXPECT_TRUE(edit.Record->Users.empty());
        // Remove() puts the login at the end and not back in its old place: ivanov, admin, root
        // becomes ivanov, root, admin. An index kept across the two calls would point at another
        // user.
        EXPECT_EQ(edit.AllUsers, (QStringList{"ivanov", "root", "admin"}));
        EXPECT_FALSE(edit.RemoveEnabled);
        ASSERT_EQ(edit.Events.Events().size(), 2u);
        EXPECT_EQ(edit.Events.Events()[0]->Message, "Изменен доступ пользователя admin к объекту M1.");
    }
}

TEST_F(AccessEditTest, SwitchingTheListKindDropsTheListedUsers)
{
    List(1, aclNone);
    Edit.Show();
    // The change of kind empties the record itself, not just the shown list, and fills AllUsers
    // again from the whole user list. That brings in sidorov, who was not offered on opening.
    Edit.SetListKind(alkWhite);
    EXPECT_TRUE(Edit.Record->Users.empty());
    EXPECT_TRUE(Edit.SelUsers.isEmpty());
    EXPECT_EQ(Edit.AllUsers, (QStringList{"ivanov", "admin", "sidorov", "root"})) << "now every user is offered";
    Edit.SetListKind(alkBlack);
    EXPECT_TRUE(Edit.Record->Users.empty()) << "switching back restores nothing";

    // The system item lists every administrator with a GUID; nobody is
    // added or removed by hand.
    Edit.ActivatorItem = true;
    Edit.Record->DefaultParam = "P";
    // The switch fills the record by itself. Admin has the administrator type and Guid(2), so he
    // is entered with level 0, full access. Root has the type but a null GUID, so he stays in
    // AllUsers.
    Edit.SetListKind(alkAdmins);
    EXPECT_EQ(Edit.ListCaption, "Администраторы");
    EXPECT_EQ(Edit.SelUsers, QStringList{"admin"});
    EXPECT_EQ(Edit.AllUsers, (QStringList{"ivanov", "sidorov", "root"}));
    EXPECT_EQ(Levels(), QStringList{"00000002=0"});
    EXPECT_EQ(Edit.Record->Users[0]->AccessParam, "P");
    EXPECT_FALSE(Edit.AddEnabled);
    EXPECT_FALSE(Edit.RemoveEnabled);
    // Neither emptying the record nor filling it with administrators is logged, unlike the changes
    // made through Add() and Remove().
    EXPECT_TRUE(EventTexts().isEmpty());
}

TEST_F(AccessEditTest, UserRightsButtons)
{
    struct Case {
        const char* Name;
        bool Black, Adm, NotTableForm, Activator, Auth;
        int8_t Level;
        bool Full, Half, Veto, AuthEnabled;
        QString FullCaption;
    };
    // A black list alone hides the full button; allowing authorisation brings it back and enables
    // authorisation at aclReadOnly. At aclNone the button stays but authorisation is off. An
    // administrators list shows the closed button that a plain white list hides. The captions and
    // the two buttons of the "not a table form" case depend on that flag, not on the level.
    const Case cases[] = {
        {"white list: no closed button", false, false, false, false, false, aclFull, true, true, false, false, "Полный"},
        {"black list: no full button", true, false, false, false, false, aclNone, false, true, true, false, "Полный"},
        {"black list with authorisation: full again", true, false, false, false, true, aclReadOnly, true, true, true,
         true, "Полный"},
        {"closed: no authorisation", true, false, false, false, true, aclNone, true, true, true, false, "Полный"},
        {"administrators: closed shown", false, true, false, false, false, aclFull, true, true, true, false, "Полный"},
        {"not a table form", false, false, true, false, false, aclFull, true, false, false, false, "Открыт"},
        {"an activator: no read-only", true, false, false, true, false, aclFull, true, false, true, false, "Полный"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TAcsUser entry;
        entry.Level = c.Level;
        entry.AccessParam = "B";
        TAcsUserEdit edit;
        // The edit keeps a plain pointer and changes the entry in place, so the entry is declared
        // first and outlives it.
        edit.Entry = &entry;
        edit.BlackList = c.Black;
        edit.AdmList = c.Adm;
        edit.NotTableForm = c.NotTableForm;
        edit.ActivatorItem = c.Activator;
        edit.AuthAllowed = c.Auth;
        edit.Activators = QStringList{"A", "B"};
        edit.Show();
        EXPECT_EQ(edit.FullShown, c.Full);
        EXPECT_EQ(edit.HalfShown, c.Half);
        EXPECT_EQ(edit.VetoShown, c.Veto);
        EXPECT_EQ(edit.AuthEnabled, c.AuthEnabled);
        EXPECT_EQ(edit.FullCaption, c.FullCaption);
        EXPECT_EQ(edit.ActivatorShown, c.Activator);
        // "B" is the second of the two activators, hence row 1. For an item that is no activator
        // the index is -1, although Activators and AccessParam are filled here too.
        EXPECT_EQ(edit.ActivatorIndex, c.Activator ? 1 : -1);
    }
    // Closing the user shuts record authorisation; opening him enables it
    // only where it is allowed.
    TAcsUser entry;
    TAcsUserEdit edit;
    edit.Entry = &entry;
    edit.SetLevel(aclNone);
    EXPECT_EQ(entry.Level, aclNone);
    edit.SetLevel(aclFull);
    EXPECT_FALSE(edit.AuthEnabled);
    edit.AuthAllowed = true;
    // The new AuthAllowed shows in AuthEnabled once SetLevel() has run; the check comes after it
    // for that reason.
    edit.SetLevel(aclReadOnly);
    EXPECT_TRUE(edit.AuthEnabled);
    edit.SetRecordAuth(true);
    edit.SetActivator("Z");
    EXPECT_TRUE(entry.RecordAuth);
    EXPECT_EQ(entry.AccessParam, "Z");
}

TEST(AccessRecordCopy, UsersCopiedBansKept)
{
    TAccessMenuIt source;
    source.Code = "M";
    source.ListKind = alkWhite;
    source.DefaultParam = "P";
    source.Level = aclReadOnly;
    source.Users.push_back(std::make_unique<TAcsUser>());
    source.Users[0]->AccessParam = "X";
    source.Bans.push_back(std::make_unique<TBanUser>());
    TAccessMenuIt target;
    target.Users.push_back(std::make_unique<TAcsUser>());
    // Two entries here against one in the source: the copy replaces the list and does not append
    // to it, so one remains.
    target.Users.push_back(std::make_unique<TAcsUser>());
    CopyAccessRecord(source, target);
    EXPECT_EQ(target.Code, "M");
    EXPECT_EQ(target.ListKind, alkWhite);
    EXPECT_EQ(target.DefaultParam, "P");
    EXPECT_EQ(target.Level, aclReadOnly);
    ASSERT_EQ(target.Users.size(), 1u);
    EXPECT_EQ(target.Users[0]->AccessParam, "X");
    // The records own their entries through unique_ptr, so the copy makes a new entry. Editing the
    // target then leaves the source as it was.
    EXPECT_NE(target.Users[0].get(), source.Users[0].get());
    EXPECT_TRUE(target.Bans.empty());
}

namespace {

// Adds a role catalogue to the users of the base fixture, whose constructor runs first. The
// destructor body frees the role manager before m_dir is destroyed, so the catalogue's folder
// still exists at that moment.
class AccessNewEditTest : public AccessEditTest {
protected:
    AccessNewEditTest()
    {
        FreeGlobalRoleMan();
        // An empty catalogue file, then two roles in memory.
        const QString path = m_dir.filePath("ROLES.DAT");
        TConfigBase base;
        EXPECT_TRUE(base.Create(path, 512));
        base.SetVersion(86, "RO");
        base.ClosePart(base.OpenPart(-1, "Roles", true));
        base.Close();
        GlobalRoleMan().FileName = path;
        for (const char* name : {"BUH", "KAS"}) {
            TRoleItemPtr item = GlobalRoleMan().GetItems().Add();
            item->Info.RoleName = name;
            item->Info.IsNew = false;
        }
        New.Access->Code = "M2";
    }
    ~AccessNewEditTest() override { FreeGlobalRoleMan(); }
    QTemporaryDir m_dir;
    TAccessNewEdit New;
};

} // namespace

TEST_F(AccessNewEditTest, UsersAndRolesAllowedAndBanned)
{
    // Entries: a role, a user, a role the catalogue lost; a ban of a user.
    auto role = std::make_unique<TAcsUser>();
    role->RoleName = "KAS";
    New.Access->Users.push_back(std::move(role));
    auto user = std::make_unique<TAcsUser>();
    user->GUID = Guid(1);
    New.Access->Users.push_back(std::move(user));
    auto lost = std::make_unique<TAcsUser>();
    lost->RoleName = "GONE";
    New.Access->Users.push_back(std::move(lost));
    auto ban = std::make_unique<TBanUser>();
    ban->GUID = Guid(2);
    New.Access->Bans.push_back(std::move(ban));
    New.Show();
    // The prefix " Роль:" belongs to the row and not to the role name: taking the row " Роль:BUH"
    // below stores "BUH". GONE gets no row, so two rows stand for three entries, and a row number
    // cannot serve as an index into Access->Users.
    EXPECT_EQ(New.SelUsers, (QStringList{" Роль:KAS", "ivanov"}));
    EXPECT_EQ(New.BanUsers, QStringList{"admin"});
    EXPECT_EQ(New.AllUsers, (QStringList{" Роль:BUH", "root"})) << "a user of the table only is not offered";
    EXPECT_EQ(New.Access->Users.size(), 3u) << "an entry that matches nothing stays in the record";

    New.AllIndex = 0;  // the role BUH
    New.Add();
    EXPECT_EQ(New.Access->Users.back()->RoleName, "BUH");
    EXPECT_TRUE(New.Access->Users.back()->GUID.isNull());
    New.AllIndex = 0;  // root
    New.AddBan();
    EXPECT_EQ(New.Access->Bans.size(), 2u);
    EXPECT_TRUE(New.AllUsers.isEmpty());
    // With no row left to take, both ways of adding are switched off. The two removals below put
    // rows back and switch them on again.
    EXPECT_FALSE(New.AddEnabled);
    EXPECT_FALSE(New.AddBanEnabled);

    New.SelIndex = int(New.SelUsers.indexOf(" Роль:KAS"));
    New.Remove();
    New.BanIndex = int(New.BanUsers.indexOf("admin"));
    New.RemoveBan();
    EXPECT_TRUE(New.AddEnabled);
    QStringList texts;
    for (const auto& e : New.Events.Events())
        texts << e->Message;
    EXPECT_EQ(texts, (QStringList{"Изменен доступ роли BUH к объекту M2. Добавлен в список: Полный доступ",
                                  "Изменен доступ пользователя root к объекту M2. Добавлен в список запрета",
                                  "Изменен доступ роли KAS к объекту M2. Удален из списка: Полный доступ",
                                  "Изменен доступ пользователя admin к объекту M2. Удален из списка запрета"}));
}

TEST_F(AccessNewEditTest, AdministratorsListTakesNoHandAdditions)
{
    New.Access->ListKind = alkAdmins;
    New.Show();
    EXPECT_FALSE(New.AddEnabled);
    EXPECT_FALSE(New.RemoveEnabled);
    EXPECT_TRUE(New.AddBanEnabled);
    New.AllIndex = 0;
    // The button is off, but the method is called all the same: Add() itself has to refuse. There
    // are rows to take, as AddBanEnabled shows, so an empty list is not the reason.
    New.Add();
    EXPECT_TRUE(New.Access->Users.empty());
}
