/*
 * Keeps the users' rights to menu items and carries the logon. Access records are read from the
 * users file into memory, changed there and written back as a whole. GetMenuItemAccess answers
 * from them for Current, under the classic or the role model as the configuration says.
 * LogonDialog collects the name and database, then CheckUser verifies the password, loads the
 * users and fills Current, so questions about rights belong after it. Other parts reach the logon
 * through service objects that forward to one shared object created on first use.
 */
#include "admin/AdmUser.h"

#include "admin/DirectoryClient.h"
#include "admin/EventLog.h"
#include "admin/PasswordHash.h"
#include "admin/MenuAdmin.h"
#include "admin/AdminRequests.h"
#include "admin/RoleMan.h"
#include "admin/UserReg.h"
#include "common/ConfigAccess.h"
#include "common/MessageBox.h"
#include "common/PlatformInfo.h"
#include "configbase/CfgRecord.h"
#include "configbase/DatOpen.h"
#include "configbase/PGP.h"
#include "database/AliasMan.h"
#include "database/DatFilePath.h"
#include "database/MainConnection.h"
#include "database/RecordSql.h"
#include "database/ReserveDatabase.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/db/DataSet.h"
#include "platform/db/Database.h"

#include <QDateTime>
#include <algorithm>

namespace {

// Layout of the rights in the users file: a root part named MNUUSER plus the menu file key holds
// one part per item code. That part has the MNUITEMPROP collection with the item's own properties
// and the sub-parts LSTUSER and LSTBANUSER with one collection per entry.
const QString kRightsPart = QStringLiteral("MNUUSER");
const QString kItemProps = QStringLiteral("MNUITEMPROP");
const QString kUsersPart = QStringLiteral("LSTUSER");
const QString kBansPart = QStringLiteral("LSTBANUSER");

// One range serves list kinds and access levels alike. A new code above 2 would be neither read
// nor written until this check is widened.
bool IsKnownCode(int32_t value)
{
    return value >= 0 && value <= 2;
}

// A kind or level: read only a known value, written only when known.
template <class T>
void ReadCode(TCfgProps& p, int number, T& field)
{
    int32_t v = 0;
    // A missing or unknown value leaves the field as it was, so a stored 7 yields the default of a
    // freshly made record.
    if (p.Long(number, v) && IsKnownCode(v))
        field = static_cast<T>(v);
}

template <class T>
void WriteCode(TCfgProps& p, int number, T value)
{
    if (IsKnownCode(value))
        p.WLong(number, value);
}

// Each row ties a property number in the file to a member, or to a pair of functions where plain
// copying is not enough. The numbers are the stored format: changing one makes existing files lose
// that property on reading.
const TCfgRecordTable<TAccessMenuIt>& ItemProps()
{
    using R = TAccessMenuIt;
    static const TCfgRecordTable<R> table{
        {20, TCfgStore::Str, &R::DefaultParam},
        {10, TCfgStore::Long, {},
         [](TCfgProps& p, R& r) {
             // The kind found in the file is passed over here, so a save that follows a load under
             // the role model no longer carries a black or administrators' list back to the file.
             if (NewRightsModel())
                 r.ListKind = alkWhite;  // the role model knows white lists only
             else
                 ReadCode(p, 10, r.ListKind);
         },
         [](TCfgProps& p, const R& r) { WriteCode(p, 10, r.ListKind); }},
        {30, TCfgStore::Long, {}, [](TCfgProps& p, R& r) { ReadCode(p, 30, r.Level); },
         [](TCfgProps& p, const R& r) { WriteCode(p, 30, r.Level); }},
    };
    return table;
}

// Person and role entries share this table. Both the GUID and the role name are stored, and what
// an entry is gets read back from these properties, not from the name of its collection.
const TCfgRecordTable<TAcsUser>& UserProps()
{
    using R = TAcsUser;
    static const TCfgRecordTable<R> table{
        {20, TCfgStore::Long, {}, [](TCfgProps& p, R& r) { ReadCode(p, 20, r.Level); },
         [](TCfgProps& p, const R& r) { WriteCode(p, 20, r.Level); }},
        {10, TCfgStore::Binary, {}, [](TCfgProps& p, R& r) { p.Base().ReadGuid(p.Handle(), 10, r.GUID); },
         [](TCfgProps& p, const R& r) { p.Base().WriteGuid(p.Handle(), 10, r.GUID); }},
        {30, TCfgStore::Str, &R::AccessParam},
        {40, TCfgStore::Bool, &R::RecordAuth},
        {50, TCfgStore::Str, &R::RoleName},
    };
    return table;
}

const TCfgRecordTable<TBanUser>& BanProps()
{
    using R = TBanUser;
    static const TCfgRecordTable<R> table{
        {10, TCfgStore::Binary, {}, [](TCfgProps& p, R& r) { p.Base().ReadGuid(p.Handle(), 10, r.GUID); },
         [](TCfgProps& p, const R& r) { p.Base().WriteGuid(p.Handle(), 10, r.GUID); }},
        {20, TCfgStore::Str, &R::Name},
    };
    return table;
}

// The collection of an entry: "ROLE" + role name, or "USER" + the GUID in
// registry form.
QString EntryName(bool isRole, const QUuid& guid, const QString& roleName)
{
    return isRole ? QStringLiteral("ROLE") + roleName : QStringLiteral("USER") + GuidToText(guid);
}

// Reads every collection of a sub-part into a list of entries.
template <class E>
void ReadEntries(TCustomConfigBase& base, int parent, const QString& partName, const TCfgRecordTable<E>& props,
                 std::vector<std::unique_ptr<E>>& entries)
{
    // A missing sub-part means an empty list, not an error. A collection that cannot be opened is
    // skipped and the rest are still read.
    TCfgHandle part(base, base.OpenPart(parent, partName, false), false);
    if (!part.IsValid())
        return;
    for (const QString& name : ListChildren(base, part.Get(), true)) {
        TCfgHandle coll(base, base.OpenCollection(part.Get(), name, false), true);
        if (!coll.IsValid())
            continue;
        auto entry = std::make_unique<E>();
        TCfgProps p(base, coll.Get());
        ReadRecord(props, p, *entry);
        entries.push_back(std::move(entry));
    }
}

template <class E>
void WriteEntries(TCustomConfigBase& base, int parent, const QString& partName, const TCfgRecordTable<E>& props,
                  const std::vector<std::unique_ptr<E>>& entries, QString (*nameOf)(const E&))
{
    // The sub-part is created even for an empty list. Nothing old is removed here: SaveMenuRights
    // deletes the whole root beforehand, and without that, entries taken off a list would stay in
    // the file.
    TCfgHandle part(base, base.OpenPart(parent, partName, true), false);
    RequireHandle(part.Get(), QStringLiteral("оглавление"), partName);
    for (const auto& entry : entries) {
        const QString name = nameOf(*entry);
        TCfgHandle coll(base, base.OpenCollection(part.Get(), name, true), true);
        RequireHandle(coll.Get(), QStringLiteral("коллекцию"), name);
        TCfgProps p(base, coll.Get());
        WriteRecord(props, p, *entry);
    }
}

// An entry of a person, not of a role, whose GUID is the user's.
template <class E>
bool IsUsersEntry(const E& entry, const QUuid& user)
{
    return !entry.IsRole() && entry.GUID == user;
}

std::unique_ptr<TAdmUser>& AdmUserSlot()
{
    static std::unique_ptr<TAdmUser> slot;
    return slot;
}

} // namespace

QString AccessLevelText(int level)
{
    switch (level) {
    case aclFull: return QStringLiteral("Полный доступ");
    case aclReadOnly: return QStringLiteral("Только чтение");
    case aclNone: return QStringLiteral("Пункт недоступен");
    default: return QStringLiteral("<>");
    }
}

bool NewRightsModel()
{
    int value = 0;
    // A missing parameter means the classic model. The configuration is asked at each call, so the
    // answer can differ between two calls if the parameter is changed.
    return ReadConfigInteger(QStringLiteral("kfg_NewRights"), value) && value != 0;
}

// ---------------------------------------------------------------------------
// One item's record

TAcsUser* TAccessMenuIt::FindUserEntry(const QUuid& guid, const QString& roleName) const
{
    // The GUID selects the way of searching: a null one looks for a role by name, any other is
    // compared with the entries' GUIDs and the role name is ignored.
    for (const auto& entry : Users)
        if (guid.isNull() ? entry->IsRole() && entry->RoleName == roleName : entry->GUID == guid)
            return entry.get();
    return nullptr;
}

TBanUser* TAccessMenuIt::FindBanEntry(const QUuid& guid, const QString& name) const
{
    for (const auto& entry : Bans)
        if (guid.isNull() ? entry->IsRole() && entry->Name == name : entry->GUID == guid)
            return entry.get();
    return nullptr;
}

// Brings the membership of this list in line with the source and returns the number of changes.
// With A and B here and B and C in the source, A is removed, C is added and the result is 2, while
// B keeps its own level and parameter. A null log just leaves out the events.
int TAccessMenuIt::MergeFrom(const TAccessMenuIt& source, TEventLog* log)
{
    // A ban counts as being listed. Someone banned here is therefore not added from the source,
    // and someone the source bans is not removed here.
    auto listed = [](const TAccessMenuIt& record, const TAcsUser& entry) {
        return record.FindBanEntry(entry.GUID, entry.RoleName) || record.FindUserEntry(entry.GUID, entry.RoleName);
    };
    std::vector<TAcsUser> added;
    for (const auto& entry : source.Users) {
        if (listed(*this, *entry))
            continue;
        TAcsUser fresh;
        if (entry->IsRole())
            fresh.RoleName = entry->RoleName;
        else
            fresh.GUID = entry->GUID;
        fresh.Level = entry->Level;
        // The parameter comes from this record's default and not from the source entry, whose
        // value belongs to another item.
        fresh.AccessParam = DefaultParam;
        added.push_back(fresh);
    }
    // Both differences are worked out before anything changes, so an entry just added cannot be
    // taken for one to remove. The pointers stay good while other entries are erased, since the
    // list holds each entry on the heap.
    std::vector<const TAcsUser*> removed;
    for (const auto& entry : Users)
        if (!listed(source, *entry))
            removed.push_back(entry.get());

    auto message = [this](const TAcsUser& entry, const QString& change) {
        QString who;
        if (entry.IsRole()) {
            who = QStringLiteral("Изменен доступ роли ") + entry.RoleName;
        } else {
            const TDescUser* user = AdmUser().FindUserByGuid(entry.GUID);
            who = QStringLiteral("Изменен доступ пользователя ") + (user ? user->Login : GuidToText(entry.GUID));
        }
        return who + QStringLiteral(" к объекту ") + Code + change + AccessLevelText(Level);
    };
    int count = 0;
    for (const TAcsUser* entry : removed) {
        // The text must be made before the erase, which frees the entry it describes.
        const QString text = message(*entry, QStringLiteral(". Удален из списка: "));
        std::erase_if(Users, [entry](const auto& e) { return e.get() == entry; });
        ++count;
        if (log) {
            const TChangeUserEvent event(text, QString());
            log->WriteEvent(&event);
        }
    }
    for (const TAcsUser& entry : added) {
        Users.push_back(std::make_unique<TAcsUser>(entry));
        ++count;
        if (log) {
            const TChangeUserEvent event(message(entry, QStringLiteral(". Добавлен в список: ")), QString());
            log->WriteEvent(&event);
        }
    }
    return count;
}

// ---------------------------------------------------------------------------
// The users module

QString TAdmUser::GetMenuFileKey()
{
    // The key is the lower-cased file name up to its first dot: "Main.Test.DAT" gives "main", and
    // a name without a dot is used whole. Menu files that differ only after the first dot or in
    // letter case share one set of rights.
    const QString file = DatPathFileName(DatPathLogon().DataFile).toLower();
    const qsizetype dot = file.indexOf(QLatin1Char('.'));
    return dot < 0 ? file : file.left(dot);
}

QString TAdmUser::GetUsersFileName()
{
    return GetDatFilePaths()->GetDatFile(QStringLiteral("USERACCS.DAT"), 0);
}

TDescUser* TAdmUser::FindUserByGuid(const QUuid& guid) const
{
    for (const auto& user : Users)
        if (user->GUID == guid)
            return user.get();
    return nullptr;
}

TAccessMenuIt* TAdmUser::MenuAccessItem(int index) const
{
    // An index out of range gives null, so the -1 of FindMenuAccessItem can be passed straight in.
    return index >= 0 && index < MenuAccessCount() ? m_records[static_cast<size_t>(index)].get() : nullptr;
}

void TAdmUser::LoadMenuRights()
{
    TConfigBase base;
    OpenDatFile(base, GetUsersFileName(), {.Kind = QString(), .CheckKind = false});
    // Records are gathered in a local list and replace the old ones at the very end. If opening or
    // reading throws, the rights in memory stay as they were.
    std::vector<std::unique_ptr<TAccessMenuIt>> records;
    TCfgHandle root(base, base.OpenPart(-1, kRightsPart + GetMenuFileKey(), false), false);
    if (root.IsValid()) {
        for (const auto& [code, hasPart] : ListChildNames(base, root.Get())) {
            auto record = std::make_unique<TAccessMenuIt>();
            record->Code = code;
            TCfgHandle part(base, base.OpenPart(root.Get(), code, false), false);
            // A code without a part of its own still gives a record, with default properties and
            // empty lists. Under the role model such a record grants nobody access.
            if (part.IsValid()) {
                TCfgHandle coll(base, base.OpenCollection(part.Get(), kItemProps, false), true);
                if (coll.IsValid()) {
                    TCfgProps p(base, coll.Get());
                    ReadRecord(ItemProps(), p, *record);
                }
                coll.Close();
                ReadEntries(base, part.Get(), kUsersPart, UserProps(), record->Users);
                ReadEntries(base, part.Get(), kBansPart, BanProps(), record->Bans);
            }
            records.push_back(std::move(record));
        }
    }
    // The handles refer to the base, so the root is closed first; left to its destructor, it would
    // be closed after the base.
    root.Close();
    base.Close();
    // Pointers to earlier records, as given out by MenuAccessItem and AddMenuAccessItem, are dead
    // from here on.
    m_records = std::move(records);
}

void TAdmUser::SaveMenuRights()
{
    TConfigBase base;
    OpenDatFile(base, GetUsersFileName(), {.Kind = QString(), .CheckKind = false, .ForWriting = true});
    const QString rootName = kRightsPart + GetMenuFileKey();
    // The whole root is dropped and rebuilt from memory, which is how deleted records and entries
    // leave the file. Rights kept under the keys of other menu files are not touched. The records
    // must have been loaded before, as an empty list here wipes this menu's rights.
    base.DeletePart(-1, rootName);
    TCfgHandle root(base, base.OpenPart(-1, rootName, true), false);
    RequireHandle(root.Get(), QStringLiteral("оглавление"), rootName);
    for (const auto& record : m_records) {
        TCfgHandle part(base, base.OpenPart(root.Get(), record->Code, true), false);
        RequireHandle(part.Get(), QStringLiteral("оглавление"), record->Code);
        {
            // The block closes the property collection before the entry lists of the same part are
            // written.
            TCfgHandle coll(base, base.OpenCollection(part.Get(), kItemProps, true), true);
            RequireHandle(coll.Get(), QStringLiteral("коллекцию"), kItemProps);
            TCfgProps p(base, coll.Get());
            WriteRecord(ItemProps(), p, *record);
        }
        WriteEntries<TAcsUser>(base, part.Get(), kUsersPart, UserProps(), record->Users, [](const TAcsUser& e) {
            return EntryName(e.IsRole(), e.GUID, e.RoleName);
        });
        WriteEntries<TBanUser>(base, part.Get(), kBansPart, BanProps(), record->Bans,
                               [](const TBanUser& e) { return EntryName(e.IsRole(), e.GUID, e.Name); });
    }
    root.Close();
    base.Close();
}

void TAdmUser::ClearMenuRights()
{
    m_records.clear();
}

TAccessMenuIt* TAdmUser::AddMenuAccessItem(const QString& code)
{
    // No search for an existing record is made. With two records of one code FindMenuAccessItem
    // returns the first, so callers look before adding. The returned pointer survives later
    // additions, because the vector moves owners and not the records.
    m_records.push_back(std::make_unique<TAccessMenuIt>());
    m_records.back()->Code = code;
    return m_records.back().get();
}

int TAdmUser::FindMenuAccessItem(const QString& code) const
{
    for (int i = 0; i < MenuAccessCount(); ++i)
        if (m_records[static_cast<size_t>(i)]->Code == code)
            return i;
    return -1;
}

void TAdmUser::DeleteMenuAccessItems(const TCustMenuItem* item)
{
    // An item that is read-only, has no positive priority or lies below the working layer ends the
    // descent, so the records of its sub-items stay too. With working priority 5, an item of
    // priority 3 is left alone with its whole branch.
    if (!item || item->Priority <= 0 || item->ReadOnly || item->Priority < GetDatFilePaths()->GetUserPriority())
        return;
    if (item->SubItems)
        for (int i = 0; i < item->SubItems->ListCount(); ++i)
            DeleteMenuAccessItems(item->SubItems->GetListItem(i));
    // An item that overrides one of another file keeps its record.
    const int index = FindMenuAccessItem(item->Code);
    // The index is looked up after the sub-items are done, since their erasures shift the
    // positions of the records behind them.
    if (index >= 0 && item->MergeState == 1)
        m_records.erase(m_records.begin() + index);
}

// Works out what Current may do with an item. In the classic model the user's own entry decides,
// and otherwise the kind of the list. In the role model bans are looked at first, then the
// personal entry and the entries of the user's roles are joined, and nothing found means no
// access.
void TAdmUser::GetMenuItemAccess(const TCustMenuItem& item, TAcsUser& access)
{
    const QUuid me = Current.GUID;
    access = TAcsUser();
    access.GUID = me;
    const int index = FindMenuAccessItem(item.Code);
    const TAccessMenuIt* record = index >= 0 ? m_records[static_cast<size_t>(index)].get() : nullptr;

    if (!NewRightsModel()) {
        // The two models differ for an item without a record: it is open to everybody here and
        // closed to everybody in the role model.
        if (!record)
            return;  // full access
        for (const auto& entry : record->Users) {
            if (IsUsersEntry(*entry, me)) {
                access.Level = entry->Level;
                access.AccessParam = entry->AccessParam;
                access.RecordAuth = entry->RecordAuth;
                return;
            }
        }
        // Reached by users who are not on the list. A black list lets them in, an administrators'
        // list lets in user type 1, and a white list keeps them out.
        const bool open = record->ListKind == alkBlack || (record->ListKind == alkAdmins && Current.UserType == 1);
        access.Level = open ? aclFull : aclNone;
        if (open && item.ActionKind == makActivator)
            access.AccessParam = record->DefaultParam;
        return;
    }

    access.Level = aclNone;
    if (!record)
        return;
    // The role name left in the result tells why access was refused: the role that carries the
    // ban, or empty for a ban on the person.
    auto banned = [&access](const QString& roleName) {
        access.Level = aclNone;
        access.AccessParam.clear();
        access.RecordAuth = false;
        access.RoleName = roleName;
    };
    // A personal ban ends the search, so neither a personal entry nor a role can outweigh it.
    for (const auto& ban : record->Bans) {
        if (IsUsersEntry(*ban, me)) {
            banned(QString());
            return;
        }
    }
    bool found = false;
    for (const auto& entry : record->Users) {
        if (IsUsersEntry(*entry, me)) {
            access = *entry;
            found = true;
        }
    }
    // A ban on any enabled role returns at once, even when the personal entry or an earlier role
    // has already granted access. The order of the roles therefore has no effect on whether the
    // user is shut out.
    for (const QString& role : Current.Roles) {
        const TRoleItemPtr known = GlobalRoleMan().FindRole(role);
        if (!known || !known->Info.Enabled)
            continue;  // neither grants nor bans
        for (const auto& ban : record->Bans) {
            if (ban->IsRole() && ban->Name == role) {
                banned(role);
                return;
            }
        }
        for (const auto& entry : record->Users) {
            if (!entry->IsRole() || entry->RoleName != role)
                continue;
            // Levels run from 0 full through 1 read only to 2 closed, so the smaller number is the
            // wider right. A personal entry with 1 and a role with 0 give 0; a role with 2 takes
            // nothing away.
            access.Level = std::min(access.Level, entry->Level);
            // The parameter cannot be joined like the level: the personal entry's wins, otherwise
            // that of the first matching role in the order of Current.Roles.
            if (!found)
                access.AccessParam = entry->AccessParam;
            // One entry with this right is enough, whichever entry supplied the level.
            access.RecordAuth = access.RecordAuth || entry->RecordAuth;
            access.RoleName.clear();
            found = true;
        }
    }
    if (!found) {
        access.Level = aclNone;
        access.RecordAuth = false;
    }
}

// ---------------------------------------------------------------------------

TAdmUser& AdmUser()
{
    // The object is made on first use and again after FreeAdmUser, then without users or records.
    // References kept from before FreeAdmUser are dead.
    std::unique_ptr<TAdmUser>& slot = AdmUserSlot();
    if (!slot)
        slot = std::make_unique<TAdmUser>();
    return *slot;
}

void FreeAdmUser()
{
    AdmUserSlot().reset();
}

// ---------------------------------------------------------------- logon

namespace {

const QString kUserSection = QStringLiteral("User");
const QString kDenied = QStringLiteral("Отказано в доступе");
const QString kWrongLogin = QStringLiteral("Неверный логин или пароль");

QString PasswordHash(const QString& password)
{
    return TPasswordHash().HashText(password);
}

void ShowExpired()
{
    ShowMessageBox(QStringLiteral("Срок действия пароля истек."), kDenied, MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace

QString UserSettingsPath()
{
    // When no such file exists the plain path is returned, so reading gives the defaults and
    // CheckUser can create the file by writing to it.
    const QString path = DatFolder() + QStringLiteral("TALVEK.INI");
    const QString existing = FindExistingPath(path, QString());
    return existing.isEmpty() ? path : existing;
}

bool TAdmUser::LogonDialog(TLogonInfo& info)
{
    // A system user known to the directory whose name equals a user's
    // ADIdent as a whole logs on as that user without a password.
    QString userName;
    if (IDirectoryClient* directory = TService<IDirectoryClient>::Find()) {
        QString name;
        // A directory failure is shown and leaves the name empty, so the logon goes on with the
        // ordinary dialog.
        try {
            name = directory->GetCurrentUserDN();
        } catch (const Exception& e) {
            ShowExceptionMessage(&e);
        }
        if (!name.isEmpty()) {
            LoadUsersFromFile();
            for (const auto& user : Users) {
                // Users without a directory name are passed over, so an empty ADIdent cannot
                // match. The first match in list order wins.
                if (!user->ADIdent.isEmpty() && directory->CompareNames(user->ADIdent, name)) {
                    userName = user->Login;
                    AutoLogon = true;
                    DirectoryName = name;
                    break;
                }
            }
        }
    }
    const TIniFile ini(UserSettingsPath());
    if (!AutoLogon)
        userName = ini.ReadString(kUserSection, QStringLiteral("LastName"), QString()).left(19);
    const QString lastBase = ini.ReadString(kUserSection, QStringLiteral("LastBase"), QString()).left(29);
    ForceMS2000 = ini.ReadInteger(kUserSection, QStringLiteral("kfg_MS2000"), 0) != 0;

    TLogonEntries entries;
    entries.UserName = userName;
    const QStringList bases = ReserveDatabaseNames();
    // Without reserve databases the main alias is the sole choice and is fixed. Otherwise the last
    // used one is preselected; if it is no longer listed, indexOf gives -1 and max turns that into
    // the first line.
    if (bases.isEmpty()) {
        entries.Databases = QStringList{MainAliasName};
        entries.DatabaseFixed = true;
    } else {
        entries.Databases = bases;
        entries.Database = std::max(0, int(bases.indexOf(lastBase)));
    }
    entries.NameFixed = AutoLogon;
    // The dialog is left out when the directory has named the user and there is a single database.
    // With several databases it still appears, with the name fixed, so that one can be chosen.
    if ((!AutoLogon || entries.Databases.size() != 1) && !RequestLogon(entries))
        return false;
    info.UserName = entries.UserName;
    info.Password = entries.Password;
    info.Database = entries.ChosenDatabase();
    return !info.UserName.isEmpty();
}

// Completes the logon and fills Current. False means that the user has been refused; an unknown
// user and a banned module are thrown instead. The users are loaded twice, because the role
// configuration is applied to Current in between and the final copy has to come from the reloaded
// list.
bool TAdmUser::CheckUser(const TLogonInfo& info)
{
    if (!CheckPassword(info.Database, info.UserName, info.Password))
        return false;
    const QString notFound = QStringLiteral("Пользователь не найден");
    LoadUsersFromDatabase();
    TDescUser* user = UserByLogin(info.UserName);
    if (!user)
        throw Exception(notFound);
    // The typed password is kept for the session's user alone.
    user->Password = info.Password;
    Current = *user;
    const TUserReg* reg = CurrentUserReg();
    const QString module = reg ? reg->SCodReg : QString();
    // The module ban is checked before the role configuration is applied, so a banned user gets no
    // further than this.
    if (!module.isEmpty() && Current.BannedModules.contains(module))
        throw Exception(QStringLiteral("Пользователь не имеет права на запуск данного модуля"));
    if (IRoleConfiguration* roles = TService<IRoleConfiguration>::Find())
        roles->ApplyRoleConfiguration(Current);
    ReloadUsers();
    // The reload may have replaced the entries, so the earlier pointer is not used again: the user
    // is looked up anew and the typed password set once more before the copy.
    user = UserByLogin(info.UserName);
    if (!user)
        throw Exception(notFound);
    user->Password = info.Password;
    Current = *user;
    // The roles go into the copy in Current, so the user's entry in the list does not receive
    // them.
    AddSessionDirectoryRoles(Current);
    bool refused = false;
    if (Current.UserType == utWithdrawn) {
        ShowMessageBox(QStringLiteral("Вы временно не допущены к работе с этой задачей"), kDenied,
                       MB_OK | MB_ICONHAND);
        // A refused user is not asked for a new password, even if CheckPassword found the old one
        // expired.
        MustChangePassword = false;
        refused = true;
    }
    TIniFile ini(UserSettingsPath());
    // Name and database are remembered for the next dialog even when a withdrawn user is refused,
    // but not after a wrong password or an exception, which leave earlier.
    ini.WriteString(kUserSection, QStringLiteral("LastName"), info.UserName);
    ini.WriteString(kUserSection, QStringLiteral("LastBase"), info.Database);
    return !refused;
}

namespace {

void AddRolesOfGroups(TDescUser& user, const QStringList& groups, IDirectoryClient& directory)
{
    TRoleCollect& roles = GlobalRoleMan().GetItems();
    for (int i = 0; i < roles.Count(); ++i) {
        const TRoleInfo& role = roles.GetItem(i)->Info;
        if (role.ADGroup.isEmpty())
            continue;
        // A role is added once even if several of the user's groups match it, hence the break.
        // Roles without a directory group are skipped above and come from the user's own list
        // alone.
        for (const QString& group : groups) {
            if (directory.CompareNames(group, role.ADGroup)) {
                user.Roles << role.RoleName;
                break;
            }
        }
    }
}

}  // namespace

void TAdmUser::AddSessionDirectoryRoles(TDescUser& user)
{
    if (!AutoLogon || user.ADIdent.isEmpty())
        return;
    IDirectoryClient* directory = TService<IDirectoryClient>::Find();
    if (!directory)
        return;
    // The groups are asked for once per directory logon and reused after that. The flag is cleared
    // after the call, so if the call throws, the next attempt asks again.
    if (DirectoryGroupsStale) {
        DirectoryGroups = directory->GetUserGroups(DirectoryName);
        DirectoryGroupsStale = false;
    }
    AddRolesOfGroups(user, DirectoryGroups, *directory);
}

void TAdmUser::AddDirectoryRoles(TDescUser& user, IDirectoryClient& client)
{
    if (user.ADIdent.isEmpty())
        return;
    // Unlike the session variant this works for any user: it asks by the stored ADIdent at each
    // call and keeps no groups.
    AddRolesOfGroups(user, client.GetUserGroups(user.ADIdent), client);
}

void TAdmUser::ClearDirectoryLogon()
{
    AutoLogon = false;
    DirectoryName.clear();
    DirectoryGroups.clear();
    // Marks the group list as out of date, so a later directory logon does not get the groups of
    // the previous user.
    DirectoryGroupsStale = true;
}

// True lets the logon go on, and an expired password counts as true with MustChangePassword set.
// Refusals come in two forms, false or an exception, so callers must handle both. A directory
// logon, a server kind outside the three and a database other than the main one give true without
// a comparison here.
bool TAdmUser::CheckPassword(const QString& databaseName, const QString& userName, const QString& password)
{
    if (AutoLogon)
        return true;
    const QString kind = AliasServerKind(MainAliasName);
    const bool oracle = kind == QLatin1String("ORACLE");
    const bool msSql = kind == QLatin1String("MSSQL");
    const bool firebird = kind == QLatin1String("INTERBASE");
    if (!oracle && !msSql && !firebird)
        return true;
    if (!IsMainDatabaseName(databaseName))
        return true;
    const TAliasInfo* main = AliasMan().FindAlias(MainAliasName);
    // No message is shown in this case; the caller just sees a refusal.
    if (!main || !main->Connected)
        return false;

    // On Oracle the stored procedure does the checking and reports through its own error numbers:
    // 20001 refuses the logon, 20003 means an expired password and lets it go on to the change.
    // Other database errors are passed up unchanged.
    if (oracle) {
        TQuery proc;
        proc.DatabaseName = main->Name;
        proc.SetSQL(QStringLiteral("begin ") + PlainOwnerName(main->OwnerBase) + QStringLiteral(".SETROLETOUSER(:USR, :HASHP); end;"));
        proc.ParamByName(QStringLiteral("USR"))->SetTyped(ftString, userName);
        proc.ParamByName(QStringLiteral("HASHP"))->SetTyped(ftString, PasswordHash(password));
        try {
            proc.ExecSQL();
        } catch (const EDatabaseError& e) {
            if (e.NativeCode() == QLatin1String("20001")) {
                ShowMessageBox(kWrongLogin + QLatin1Char('.'), kDenied, MB_OK | MB_ICONHAND);
                return false;
            }
            if (e.NativeCode() == QLatin1String("20003")) {
                MustChangePassword = true;
                ShowExpired();
                return true;
            }
            throw;
        }
        return true;
    }

    TQuery query;
    query.DatabaseName = main->Name;
    // For MSSQL the server works out the days left by its own clock, so -0.5 means expired twelve
    // hours ago. For Firebird the date itself is fetched and compared with this computer's clock.
    if (msSql)
        query.SetSQL(QStringList{QStringLiteral("SELECT CFG_USERACCS.*, convert(float, D_EXPIRE-GETDATE()) EXPIRE"),
                                 QStringLiteral("FROM CFG_USERACCS WHERE UPPER(LOGIN)=UPPER(:USR)")});
    else
        query.SetSQL(QStringLiteral("SELECT HASHP, D_EXPIRE FROM CFG_USERACCS WHERE UPPER(LOGIN)=UPPER(:USR)"));
    query.ParamByName(QStringLiteral("USR"))->SetTyped(ftString, userName);
    query.Open();
    if (query.IsEmpty()) {
        // Firebird does not tell an unknown login from a wrong password.
        if (firebird)
            throw Exception(kWrongLogin);
        ShowMessageBox(kWrongLogin + QLatin1Char('.'), kDenied, MB_OK | MB_ICONHAND);
        return false;
    }
    // The stored hash is trimmed because a fixed-width column pads it with blanks, which would
    // spoil the comparison.
    if (query.FieldByName(QStringLiteral("HASHP"))->AsString().trimmed() != PasswordHash(password))
        throw Exception(kWrongLogin);
    bool expired = false;
    if (msSql) {
        const TField* expire = query.FieldByName(QStringLiteral("EXPIRE"));
        // An empty expiry date means that the password does not expire; the same holds for
        // Firebird below.
        expired = !expire->IsNull() && expire->AsFloat() < 0;
    } else {
        const TField* expiry = query.FieldByName(QStringLiteral("D_EXPIRE"));
        expired = !expiry->IsNull() && expiry->AsDateTime() < QDateTime::currentDateTime();
    }
    if (expired) {
        MustChangePassword = true;
        ShowExpired();
    }
    return true;
}

// Changes an existing row for the login and the current module. If there is no such row, the
// update touches nothing and no error follows, so the row has to be there beforehand.
void TAdmUser::StoreModuleAdm(const QString& login, int value)
{
    const TDBDop* dop = MainConnection();
    if (!dop || !dop->MainDatabase)
        throw Exception(QStringLiteral("Нет соединения с базой данных"));
    TQuery query;
    query.DatabaseName = dop->MainDatabase->DatabaseName;
    query.SetSQL(QStringLiteral("update CFG_USERACCS_M set ADM = :ADM where LOGIN = :LOGIN and MODULE = :MODULE"));
    query.ParamByName(QStringLiteral("ADM"))->SetTyped(ftInteger, value);
    query.ParamByName(QStringLiteral("LOGIN"))->SetTyped(ftString, login);
    const TUserReg* reg = CurrentUserReg();
    query.ParamByName(QStringLiteral("MODULE"))->SetTyped(ftString, reg ? reg->SCodReg : QString());
    query.ExecSQL();
}

// ---------------------------------------------------------------- services

namespace {

// Forwards the logon service to the shared users object and keeps no state itself. Each method
// asks AdmUser() anew, so it goes on working after the object has been freed and made again.
class TLogonUsers : public ILogonUsers {
public:
    bool LogonDialog(TLogonInfo& info) override { return AdmUser().LogonDialog(info); }
    bool CheckUser(const TLogonInfo& info) override { return AdmUser().CheckUser(info); }
    bool CheckPassword(const QString& databaseName, const QString& userName, const QString& password) override
    {
        return AdmUser().CheckPassword(databaseName, userName, password);
    }
    bool DirectoryLogon() override { return AdmUser().AutoLogon; }
    bool PasswordExpired() override { return AdmUser().MustChangePassword; }
    void SetPasswordExpired(bool expired) override { AdmUser().MustChangePassword = expired; }
    bool ChangePassword(const QString& userName) override
    {
        TAdmUser& adm = AdmUser();
        // The users are loaded when the list is empty or lacks this login, so a password can be
        // changed before CheckUser has loaded anything.
        if (adm.Users.empty() || !adm.UserByLogin(userName))
            adm.LoadUsersFromDatabase();
        TDescUser* user = adm.UserByLogin(userName);
        if (!user)
            throw Exception(QStringLiteral("Пользователь не найден"));
        return adm.EditPassword(*user);
    }
    void StorePendingModuleAdm() override
    {
        TAdmUser& user = AdmUser();
        const TUserReg* reg = CurrentUserReg();
        // State 1 stands for a value waiting to be stored. It becomes 2 after the update has gone
        // through, so an exception leaves the value waiting, and a second call after success does
        // nothing.
        if (user.ModuleAdmState != 1 || !reg || reg->SCodReg.isEmpty())
            return;
        user.StoreModuleAdm(user.Current.Login, user.ModuleAdmValue);
        user.ModuleAdmState = 2;
    }
    void WriteFailedLogon(const QString& userName) override { WriteAttemptLimitEvent(userName); }
    void CurrentUser(QString& login, QString& password) override
    {
        login = AdmUser().Current.Login;
        password = AdmUser().Current.Password;
    }
};
TLogonUsers g_logonUsers;

class TCurrentLogin : public ICurrentLogin {
public:
    QString Login() override { return AdmUser().Current.Login; }
};
TCurrentLogin g_currentLogin;

}  // namespace

void RegisterLogonUsers()
{
    // The services are handed pointers to file-level objects, so nothing has to be freed on
    // release, only unregistered.
    TService<ILogonUsers>::Register(&g_logonUsers);
    TService<ICurrentLogin>::Register(&g_currentLogin);
}

void ReleaseLogonUsers()
{
    // The services go first: a call arriving through one after FreeAdmUser would create the users
    // object again, empty.
    TService<ILogonUsers>::Unregister(&g_logonUsers);
    TService<ICurrentLogin>::Unregister(&g_currentLogin);
    FreeAdmUser();
}
