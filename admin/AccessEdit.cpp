/*
 * Holds the state and actions behind the editing of access rights, without drawing anything
 * itself. One editor handles a list of users kept as a black list, a white list or the
 * administrators; another the level and options of a single user's entry; a third handles users
 * and roles together with a separate ban list. Show builds the visible lines from the record, and
 * adding or removing changes the lines and the record together and writes an event. The lines are
 * plain text and do not share positions with the record's entries, so entries are found again by
 * GUID or role name.
 */
#include "admin/AccessEdit.h"

#include "admin/EventLog.h"
#include "admin/RoleMan.h"

#include <algorithm>

using namespace Qt::StringLiterals;

void ClearAccessRecordUsers(TAccessMenuIt& record)
{
    record.Users.clear();
}

void CopyAccessRecord(const TAccessMenuIt& source, TAccessMenuIt& target)
{
    // The target is emptied before the source is read, so the two must be different records. Users
    // are copied one by one and belong to the target afterwards; bans are not touched here.
    ClearAccessRecordUsers(target);
    target.Code = source.Code;
    target.ListKind = source.ListKind;
    target.DefaultParam = source.DefaultParam;
    target.Level = source.Level;
    for (const auto& user : source.Users)
        target.Users.push_back(std::make_unique<TAcsUser>(*user));
}

// ---------------------------------------------------------------- the item

TAccessEdit::TAccessEdit() : Record(std::make_unique<TAccessMenuIt>()) {}

void TAccessEdit::SelectFirst()
{
    AllIndex = AllUsers.isEmpty() ? -1 : 0;
    SelIndex = SelUsers.isEmpty() ? -1 : 0;
}

void TAccessEdit::Show()
{
    if (ActivatorItem) {
        ActivatorIndex = static_cast<int>(Activators.indexOf(Record->DefaultParam));
        // Activators must be filled before this. A default the list does not know is replaced by
        // the first activator in the record itself, so merely showing it can change it.
        if (ActivatorIndex < 0 && !Activators.isEmpty()) {
            ActivatorIndex = 0;
            Record->DefaultParam = Activators[0];
        }
    }
    // Shown is expected to be still false here, so that the call sets just the kind, caption and
    // activator visibility. Once Shown is true the same call empties the record's users.
    SetListKind(Record->ListKind);
    AllUsers.clear();
    SelUsers.clear();
    // The users the users file knows; a listed one goes to the list.
    for (const auto& user : AdmUser().Users)
        if (user->Origin != uoDatabase)
            AllUsers << user->Login;
    // Entries whose GUID fits no user of the users file get no line but stay in the record. A
    // second entry for the same user finds its login already taken out of AllUsers and adds no
    // duplicate line.
    for (const auto& entry : Record->Users) {
        for (const auto& user : AdmUser().Users) {
            if (user->Origin == uoDatabase || user->GUID != entry->GUID)
                continue;
            if (AllUsers.removeOne(user->Login))
                SelUsers << user->Login;
            break;
        }
    }
    SelectFirst();
    const bool admins = Record->ListKind == alkAdmins;
    AddEnabled = !admins && !AllUsers.isEmpty();
    RemoveEnabled = !admins && !SelUsers.isEmpty();
    Shown = true;
}

void TAccessEdit::SetListKind(int kind)
{
    Record->ListKind = static_cast<uint8_t>(kind);
    switch (kind) {
    case alkBlack:
        ListCaption = u"\"Черный\" список"_s;
        ActivatorShown = ActivatorItem;
        break;
    case alkWhite:
        ListCaption = u"\"Белый\" список"_s;
        ActivatorShown = false;
        break;
    default:
        ListCaption = u"Администраторы"_s;
        ActivatorShown = ActivatorItem;
        break;
    }
    if (!Shown)
        return;
    // A change of kind after showing starts the list afresh, because an entry's level has a
    // different meaning in each kind; what was listed before is dropped.
    ClearAccessRecordUsers(*Record);
    AllUsers.clear();
    SelUsers.clear();
    if (kind != alkAdmins) {
        for (const auto& user : AdmUser().Users)
            AllUsers << user->Login;
        AddEnabled = !AllUsers.isEmpty();
        RemoveEnabled = false;
    } else {
        for (const auto& user : AdmUser().Users) {
            // The administrators' list is computed, not chosen: each administrator with a GUID
            // gets a full entry, and both buttons stay off. One without a GUID stays among the
            // other users, since an entry could not be tied to him.
            if (user->UserType == utAdministrator && !user->GUID.isNull()) {
                auto entry = std::make_unique<TAcsUser>();
                entry->GUID = user->GUID;
                entry->Level = aclFull;
                if (ActivatorItem)
                    entry->AccessParam = Record->DefaultParam;
                Record->Users.push_back(std::move(entry));
                SelUsers << user->Login;
            } else {
                AllUsers << user->Login;
            }
        }
        AddEnabled = false;
        RemoveEnabled = false;
    }
    SelectFirst();
}

void TAccessEdit::ChangeEvent(const QString& login)
{
    const TChangeUserEvent event(u"Изменен доступ пользователя "_s + login + u" к объекту "_s + Record->Code + u"."_s,
                                 QString());
    Events.WriteEvent(&event);
}

void TAccessEdit::Add()
{
    if (AllIndex < 0 || AllIndex >= AllUsers.size())
        return;
    const QString login = AllUsers[AllIndex];
    const TDescUser* user = AdmUser().UserByLogin(login);
    if (!user)
        return;
    auto entry = std::make_unique<TAcsUser>();
    entry->GUID = user->GUID;
    // The condition covers both tests: an activator item or a white list grants aclFull, and only
    // a black list or administrators' record without activator gets aclNone. Being on a plain
    // black list thus means no access.
    entry->Level = ActivatorItem || Record->ListKind == alkWhite ? aclFull : aclNone;
    entry->AccessParam = Record->DefaultParam;
    Record->Users.push_back(std::move(entry));
    AllUsers.removeAt(AllIndex);
    SelUsers << login;
    SelIndex = static_cast<int>(SelUsers.size()) - 1;
    AllIndex = AllUsers.isEmpty() ? -1 : 0;
    AddEnabled = !AllUsers.isEmpty();
    RemoveEnabled = true;
    ChangeEvent(login);
}

TAcsUser* TAccessEdit::SelectedEntry() const
{
    if (SelIndex < 0 || SelIndex >= SelUsers.size())
        return nullptr;
    // The way from line to entry leads over the login to the GUID, since an entry stores no login.
    // A user gone from the list in the meantime gives null, and Remove then does nothing.
    const TDescUser* user = AdmUser().UserByLogin(SelUsers[SelIndex]);
    if (!user)
        return nullptr;
    for (const auto& entry : Record->Users)
        if (entry->GUID == user->GUID)
            return entry.get();
    return nullptr;
}

void TAccessEdit::Remove()
{
    TAcsUser* entry = SelectedEntry();
    if (!entry)
        return;
    // The login is copied before the line goes, as it is still needed for AllUsers and the event.
    const QString login = SelUsers[SelIndex];
    // Compares addresses, so exactly this entry goes even if another has the same GUID. The
    // pointer is invalid from here on.
    std::erase_if(Record->Users, [entry](const auto& e) { return e.get() == entry; });
    SelUsers.removeAt(SelIndex);
    AllUsers << login;
    SelIndex = SelUsers.isEmpty() ? -1 : 0;
    RemoveEnabled = !SelUsers.isEmpty();
    AddEnabled = true;
    ChangeEvent(login);
}

void TAccessEdit::SetActivator(int index)
{
    if (index < 0 || index >= Activators.size())
        return;
    ActivatorIndex = index;
    // Entries already in the record keep their own parameter; the new default reaches only those
    // added later.
    Record->DefaultParam = Activators[index];
}

// ---------------------------------------------------------------- one user

void TAcsUserEdit::Show()
{
    // The rules run in order and later ones override earlier ones. For a black list without
    // activator FullShown is first switched off, then on again if record authorisation is allowed;
    // likewise AdmList brings back the veto that a white list hides. Flags no rule touches keep
    // the value they had before.
    if (ActivatorItem) {
        ActivatorShown = true;
        HalfShown = false;
        ActivatorIndex = Entry ? static_cast<int>(Activators.indexOf(Entry->AccessParam)) : -1;
    } else {
        ActivatorShown = false;
        if (BlackList)
            FullShown = false;
        else
            VetoShown = false;
    }
    if (AuthAllowed && BlackList)
        FullShown = true;
    if (AdmList)
        VetoShown = true;
    if (NotTableForm) {
        HalfShown = false;
        FullCaption = u"Открыт"_s;
    }
    // Record authorisation filters what a user may see, so it is offered only for an entry that
    // has some access.
    AuthEnabled = AuthAllowed && Entry && Entry->Level != aclNone;
}

void TAcsUserEdit::SetLevel(int level)
{
    if (Entry)
        Entry->Level = static_cast<int8_t>(level);
    // Going to aclNone disables the option but leaves the entry's RecordAuth as it was, so it
    // returns unchanged with a higher level.
    AuthEnabled = AuthAllowed && level != aclNone;
}

void TAcsUserEdit::SetActivator(const QString& text)
{
    if (Entry)
        Entry->AccessParam = text;
}

void TAcsUserEdit::SetRecordAuth(bool on)
{
    if (Entry)
        Entry->RecordAuth = on;
}

// ---------------------------------------------------------------- role model

void CopyAccessRecordWithBans(const TAccessMenuIt& source, TAccessMenuIt& target)
{
    // Cleared separately because CopyAccessRecord leaves bans alone. As there, source and target
    // must be different records.
    target.Bans.clear();
    CopyAccessRecord(source, target);
    for (const auto& ban : source.Bans)
        target.Bans.push_back(std::make_unique<TBanUser>(*ban));
}

TAccessNewEdit::TAccessNewEdit() : Access(std::make_unique<TAccessMenuIt>()) {}

QString TAccessNewEdit::RoleLine(const QString& role)
{
    // Users and roles share the same lists and are told apart by this prefix alone. It is six
    // characters long with its leading space, which is why mid(6) elsewhere gives back the role
    // name; a change here must be carried through to those places. The space also sorts roles
    // ahead of ordinary logins.
    return u" Роль:"_s + role;
}

bool TAccessNewEdit::IsRoleLine(const QString& line)
{
    return line.startsWith(u" Роль:"_s);
}

namespace {
const TDescUser* ListedUserByGuid(const QUuid& guid)
{
    // Returns a pointer into the user list, which keeps ownership; users that come from the
    // database are passed over.
    for (const auto& user : AdmUser().Users)
        if (user->Origin != uoDatabase && user->GUID == guid)
            return user.get();
    return nullptr;
}
} // namespace

void TAccessNewEdit::Refresh()
{
    // Sorting moves lines, so callers set their indexes after this call and not before.
    AllUsers.sort();
    SelUsers.sort();
    BanUsers.sort();
    AddEnabled = AddBanEnabled = !AllUsers.isEmpty();
    RemoveEnabled = !SelUsers.isEmpty();
    RemoveBanEnabled = !BanUsers.isEmpty();
    // The administrators' list cannot be edited by hand, but the ban buttons stay usable, so an
    // administrator can still be banned.
    if (Access->ListKind == alkAdmins)
        AddEnabled = RemoveEnabled = false;
}

void TAccessNewEdit::Show()
{
    ActivatorShown = HasActivator;
    if (HasActivator) {
        ActivatorIndex = static_cast<int>(Activators.indexOf(Access->DefaultParam));
        if (ActivatorIndex < 0 && !Activators.isEmpty()) {
            ActivatorIndex = 0;
            Access->DefaultParam = Activators[0];
        }
    }
    AllUsers.clear();
    SelUsers.clear();
    BanUsers.clear();
    for (const auto& user : AdmUser().Users)
        if (user->Origin != uoDatabase)
            AllUsers << user->Login;
    TRoleList roles;
    GlobalRoleMan().FillRoleList(&roles, false);
    QStringList roleNames;
    for (const TRoleListEntry& entry : roles)
        if (entry.Item) {
            roleNames << entry.Item->Info.RoleName;
            AllUsers << RoleLine(entry.Item->Info.RoleName);
        }
    // A null GUID marks a role, known by its name; otherwise the GUID names a user. Taking the
    // line out of AllUsers keeps each line in one list at a time. Unknown users and roles get no
    // line, while their entries stay in the record.
    auto take = [&](const QUuid& guid, const QString& role, QStringList& into) {
        QString line;
        if (guid.isNull()) {
            if (roleNames.contains(role))
                line = RoleLine(role);
        } else if (const TDescUser* user = ListedUserByGuid(guid)) {
            line = user->Login;
        }
        if (!line.isEmpty() && AllUsers.removeOne(line))
            into << line;
    };
    // Users are taken before bans, so someone who is in both appears in SelUsers only; the ban
    // itself remains in the record.
    for (const auto& entry : Access->Users)
        take(entry->GUID, entry->RoleName, SelUsers);
    for (const auto& ban : Access->Bans)
        take(ban->GUID, ban->Name, BanUsers);
    Refresh();
    AllIndex = AllUsers.isEmpty() ? -1 : 0;
    SelIndex = SelUsers.isEmpty() ? -1 : 0;
    BanIndex = BanUsers.isEmpty() ? -1 : 0;
    Shown = true;
}

QString TAccessNewEdit::EventText(const QString& line) const
{
    if (IsRoleLine(line))
        return u"Изменен доступ роли "_s + line.mid(6);
    const TDescUser* user = AdmUser().UserByLogin(line);
    return u"Изменен доступ пользователя "_s + (user ? user->Login : line);
}

void TAccessNewEdit::Log(const QString& line, const QString& tail)
{
    const TChangeUserEvent event(EventText(line) + u" к объекту "_s + Access->Code + tail, QString());
    Events.WriteEvent(&event);
}

void TAccessNewEdit::Add()
{
    if (AllIndex < 0 || AllIndex >= AllUsers.size() || Access->ListKind == alkAdmins)
        return;
    const QString line = AllUsers[AllIndex];
    auto entry = std::make_unique<TAcsUser>();
    if (IsRoleLine(line)) {
        // The GUID stays null, and that is how SelectedEntry and Show recognise a role entry.
        entry->RoleName = line.mid(6);
    } else {
        const TDescUser* user = AdmUser().UserByLogin(line);
        if (!user)
            return;
        entry->GUID = user->GUID;
    }
    entry->Level = aclFull;
    entry->AccessParam = Access->DefaultParam;
    Access->Users.push_back(std::move(entry));
    AllUsers.removeAt(AllIndex);
    SelUsers << line;
    Refresh();
    // Refresh has sorted the list, so the new line is looked up rather than assumed to be last.
    SelIndex = static_cast<int>(SelUsers.indexOf(line));
    AllIndex = AllUsers.isEmpty() ? -1 : 0;
    Log(line, u". Добавлен в список: "_s + AccessLevelText(aclFull));
}

TAcsUser* TAccessNewEdit::SelectedEntry() const
{
    if (SelIndex < 0 || SelIndex >= SelUsers.size())
        return nullptr;
    const QString& line = SelUsers[SelIndex];
    const bool role = IsRoleLine(line);
    const TDescUser* user = role ? nullptr : AdmUser().UserByLogin(line);
    for (const auto& entry : Access->Users) {
        // A role must match by name and have no GUID, so a user entry that happens to carry a role
        // name is not mistaken for it.
        if (role ? entry->GUID.isNull() && entry->RoleName == line.mid(6) : user && entry->GUID == user->GUID)
            return entry.get();
    }
    return nullptr;
}

void TAccessNewEdit::Remove()
{
    TAcsUser* entry = SelectedEntry();
    if (!entry)
        return;
    // A copy, not a reference: the line is removed from SelUsers below and used afterwards.
    const QString line = SelUsers[SelIndex];
    std::erase_if(Access->Users, [entry](const auto& e) { return e.get() == entry; });
    SelUsers.removeAt(SelIndex);
    AllUsers << line;
    Refresh();
    SelIndex = SelUsers.isEmpty() ? -1 : 0;
    // The line just given back is selected among the available ones, so it can be added again or
    // banned at once.
    AllIndex = static_cast<int>(AllUsers.indexOf(line));
    // The level named in the event is the record's own, not that of the erased entry, which no
    // longer exists.
    Log(line, u". Удален из списка: "_s + AccessLevelText(Access->Level));
}

void TAccessNewEdit::AddBan()
{
    if (AllIndex < 0 || AllIndex >= AllUsers.size())
        return;
    const QString line = AllUsers[AllIndex];
    auto ban = std::make_unique<TBanUser>();
    if (IsRoleLine(line)) {
        ban->Name = line.mid(6);
    } else {
        const TDescUser* user = AdmUser().UserByLogin(line);
        if (!user)
            return;
        ban->GUID = user->GUID;
    }
    // A ban carries no level or parameter: being in the list is the whole statement. Unlike Add,
    // this also works for the administrators' kind.
    Access->Bans.push_back(std::move(ban));
    AllUsers.removeAt(AllIndex);
    BanUsers << line;
    Refresh();
    BanIndex = static_cast<int>(BanUsers.indexOf(line));
    AllIndex = AllUsers.isEmpty() ? -1 : 0;
    Log(line, u". Добавлен в список запрета"_s);
}

void TAccessNewEdit::RemoveBan()
{
    if (BanIndex < 0 || BanIndex >= BanUsers.size())
        return;
    const QString line = BanUsers[BanIndex];
    const bool role = IsRoleLine(line);
    const TDescUser* user = role ? nullptr : AdmUser().UserByLogin(line);
    auto it = std::find_if(Access->Bans.begin(), Access->Bans.end(), [&](const auto& b) {
        return role ? b->GUID.isNull() && b->Name == line.mid(6) : user && b->GUID == user->GUID;
    });
    // Without a matching ban, for instance when the user has left the list, the lines stay as they
    // are and no event is written.
    if (it == Access->Bans.end())
        return;
    Access->Bans.erase(it);
    BanUsers.removeAt(BanIndex);
    AllUsers << line;
    Refresh();
    BanIndex = BanUsers.isEmpty() ? -1 : 0;
    AllIndex = static_cast<int>(AllUsers.indexOf(line));
    Log(line, u". Удален из списка запрета"_s);
}

void TAccessNewEdit::SetActivator(int index)
{
    if (index < 0 || index >= Activators.size())
        return;
    ActivatorIndex = index;
    // As in the other editor, only entries added afterwards take the new default.
    Access->DefaultParam = Activators[index];
}
