/*
 * Keeps the list of roles in memory and their descriptions in a configuration file that is opened
 * for one operation and closed again. The catalogue loads itself on first use; descriptions are
 * fetched anew from the file by ReadStored. SaveRole and DeleteRole change the file first and the
 * entries afterwards, so an exception from the file leaves the catalogue as it was. Windows may
 * hold entries across a reload, so a save first finds the entry that now stands for the role. The
 * collection's name index is rebuilt on demand and must be marked stale when a name changes.
 */
#include "admin/RoleMan.h"

#include "common/MiscUtils.h"
#include "common/TextUtils.h"
#include "configbase/CfgRecordIO.h"
#include "configbase/DatOpen.h"

#include <QDir>
#include <QVariant>

namespace {

const QString kRoleTypeCode = QStringLiteral("RO");
const QString kRolesPart = QStringLiteral("Roles");

QString RoleMessageText(int ident)
{
    switch (ident) {
    case RLS_NoRoleInfo: return QStringLiteral("Нет описания роли с именем '%s'");
    default: return QString();
    }
}

// "Roles" below the root, created when the store may be written.
int OpenRolesPart(TCustomConfigBase& base)
{
    return base.OpenPart(-1, kRolesPart, !base.IsReadOnly());
}

// The slot is returned by reference so that creating and freeing the catalogue work on the same
// pointer.
std::unique_ptr<TRoleMan>& RoleManSlot()
{
    static std::unique_ptr<TRoleMan> slot;
    return slot;
}

} // namespace

EXRoleError::EXRoleError(int ident, const QStringList& args) : Exception(FormatTexts(RoleMessageText(ident), args)) {}

// ---------------------------------------------------------------------------
// The description

const TCfgRecordTable<TRoleInfo>& TRoleInfo::Props()
{
    using S = TCfgStore;
    using R = TRoleInfo;
    // This one table drives reading, writing and copying, so a field added here takes part in all
    // three. RoleName is not in it because it names the collection itself.
    static const TCfgRecordTable<R> table{
        {0, S::Str, &R::RoleDesc},    {1, S::Bool, &R::Enabled},  {103, S::Str, &R::ChangedBy},
        {104, S::Str, &R::ChangedAt}, {105, S::Str, &R::ADGroup},
    };
    return table;
}

void TRoleInfo::Assign(const TRoleInfo& source)
{
    if (&source == this)
        return;
    // IsNew and RoleName are outside the record table and have to be copied by hand.
    IsNew = source.IsNew;
    RoleName = source.RoleName;
    AssignRecord(Props(), *this, source);
}

void TRoleInfo::SetDefaults()
{
    RoleName.clear();
    RoleDesc.clear();
    ADGroup.clear();
    ChangedBy.clear();
    ChangedAt.clear();
    Enabled = true;
}

bool TRoleInfo::ReadFrom(TCustomConfigBase& base, int parentPart, const QString& name)
{
    // Set before the collection is opened, so the description carries its designation even when
    // nothing is stored.
    RoleName = name;
    TCfgHandle coll(base, base.OpenCollection(parentPart, name, false), true);
    if (!coll.IsValid())
        return false;
    IsNew = false;
    TCfgProps p(base, coll.Get());
    ReadRecord(Props(), p, *this);
    return true;
}

void TRoleInfo::WriteTo(TCustomConfigBase& base, int parentPart)
{
    TCfgHandle coll(base, base.OpenCollection(parentPart, RoleName, true), true);
    RequireHandle(coll.Get(), QStringLiteral("коллекцию"), RoleName);
    TCfgProps p(base, coll.Get());
    WriteRecord(Props(), p, *this);
    // Cleared only after the record was written; an exception on the way leaves the description
    // new.
    IsNew = false;
}

// ---------------------------------------------------------------------------
// The collection

TRoleItemPtr TRoleCollect::GetItem(int index) const
{
    return index >= 0 && index < Count() ? m_items[static_cast<size_t>(index)] : nullptr;
}

// Copies into the existing entry instead of replacing it, so holders of the pointer see the new
// values. An index out of range does nothing.
void TRoleCollect::SetItem(int index, const TRoleItem& source)
{
    if (const TRoleItemPtr item = GetItem(index)) {
        item->Assign(source);
        m_indexValid = false;
    }
}

// Compares identity, not names; -1 tells that the entry is not in the catalogue.
int TRoleCollect::IndexOf(const TRoleItem* item) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_items[static_cast<size_t>(i)].get() == item)
            return i;
    return -1;
}

TRoleItemPtr TRoleCollect::Add()
{
    m_items.push_back(std::make_shared<TRoleItem>());
    m_indexValid = false;
    return m_items.back();
}

void TRoleCollect::Remove(const TRoleItemPtr& item)
{
    // Holders of the entry keep it; the catalogue only lets go of it.
    std::erase(m_items, item);
    m_indexValid = false;
}

// A hit whose entry has another name by now forces one rebuild and a second look: after "Clerk"
// became "Auditor" directly, "clerk" first hits the old key and then gives null. A miss is not
// retried, so code that writes RoleName itself has to call NamesChanged for the new name to be
// found.
TRoleItemPtr TRoleCollect::Find(const QString& name) const
{
    const QString key = name.toLower();
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!m_indexValid) {
            m_index.clear();
            for (const TRoleItemPtr& item : m_items) {
                const QString k = item->Info.RoleName.toLower();
                if (!m_index.contains(k))
                    m_index.insert(k, item);  // the first in catalogue order answers
            }
            m_indexValid = true;
        }
        const auto it = m_index.constFind(key);
        if (it == m_index.constEnd())
            return nullptr;
        // A description renamed behind the catalogue's back makes the index old.
        if (it.value()->Info.RoleName.toLower() == key)
            return it.value();
        m_indexValid = false;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// The catalogue

TRoleMan::TRoleMan()
    : FileName(QDir::currentPath() + QStringLiteral("/ROLES.DAT"))
{
}

TRoleMan::~TRoleMan() = default;

void TRoleMan::OpenFile(TConfigBase& base, bool forWriting)
{
    OpenDatFile(base, FileName, {.Kind = kRoleTypeCode, .CheckKind = false, .Create = true, .ForWriting = forWriting});
}

void TRoleMan::Load()
{
    TConfigBase base;
    OpenDatFile(base, FileName, {.Kind = kRoleTypeCode, .Create = true});
    // Taken while the file is open, because it is needed again after the close.
    const bool readOnly = base.IsReadOnly();
    TCfgHandle roles(base, OpenRolesPart(base), false);

    // Read aside: the catalogue in use changes only when the file was read.
    TRoleCollect fresh;
    if (roles.IsValid()) {
        std::vector<std::pair<QString, bool>> children = ListChildNames(base, roles.Get());
        for (const auto& [name, hasPart] : children) {
            if (!hasPart)
                continue;
            TCfgHandle part(base, base.OpenPart(roles.Get(), name, false), false);
            fresh.Add()->Info.ReadFrom(base, part.Get(), name);
        }
        // Roles of the earlier layout: a collection directly below "Roles"
        // becomes a part holding it. A collection whose name a part's role
        // has already stays as it is; a file that may not be written is
        // only read.
        for (const auto& [name, hasPart] : children) {
            // The second pass runs when all parts are in, so a part wins over a collection of the
            // same name; Find ignores letter case here too.
            if (hasPart || fresh.Find(name))
                continue;
            const TRoleItemPtr item = fresh.Add();
            item->Info.ReadFrom(base, roles.Get(), name);
            if (readOnly)
                continue;
            // The description is already held by the entry, so the collection can go before the
            // part of the same name is made and written.
            base.DeleteCollection(roles.Get(), name);
            TCfgHandle part(base, base.OpenPart(roles.Get(), name, true), false);
            RequireHandle(part.Get(), QStringLiteral("оглавление"), name);
            item->Info.WriteTo(base, part.Get());
        }
    }
    // The handle is closed before its base. On an exception the declaration order gives the same
    // sequence, since roles is destroyed ahead of base.
    roles.Close();
    base.Close();

    m_items = std::move(fresh);
    ReadOnly = readOnly;
    m_loaded = true;
}

// Load sets the flag as its last step, so a failed load is tried again at the next access.
void TRoleMan::EnsureLoaded()
{
    if (!m_loaded)
        Load();
}

TRoleCollect& TRoleMan::GetItems()
{
    EnsureLoaded();
    return m_items;
}

TRoleItemPtr TRoleMan::FindRole(const QString& name)
{
    EnsureLoaded();
    return m_items.Find(name);
}

void TRoleMan::FillRoleList(TRoleList* list, bool withDescription)
{
    EnsureLoaded();
    if (!list)
        return;
    list->clear();
    for (int i = 0; i < m_items.Count(); ++i) {
        const TRoleItemPtr item = m_items.GetItem(i);
        const TRoleInfo& info = item->Info;
        // With the description a line reads like "Clerk - [Front office]", without it just
        // "Clerk".
        list->push_back(
            {withDescription ? info.RoleName + QStringLiteral(" - [") + info.RoleDesc + QLatin1Char(']') : info.RoleName,
             item});
    }
}

// Tries the part first, then a collection directly below "Roles"; the latter is needed for
// read-only files, which Load cannot convert. Where nothing is stored only RoleName is set, and
// the other fields keep what the caller had in them.
void TRoleMan::ReadStored(const QString& name, TRoleInfo& info)
{
    TConfigBase base;
    OpenFile(base, false);
    TCfgHandle roles(base, OpenRolesPart(base), false);
    if (roles.IsValid()) {
        TCfgHandle part(base, base.OpenPart(roles.Get(), name, false), false);
        if (part.IsValid())
            info.ReadFrom(base, part.Get(), name);
        else
            info.ReadFrom(base, roles.Get(), name);  // the earlier layout
    } else {
        info.RoleName = name;
    }
    roles.Close();
    base.Close();
}

void TRoleMan::ReadRole(const QString& name, TRoleInfo& info)
{
    const TRoleItemPtr item = FindRole(name);
    if (!item)
        throw EXRoleError(RLS_NoRoleInfo, {name});
    // Reads by the entry's own spelling, since the search ignored letter case: asking for "clerk"
    // reads the part "Clerk".
    ReadStored(item->Info.RoleName, info);
    info.Item = item;
}

void TRoleMan::LoadRoleInfo(const TRoleItemPtr& item, TRoleInfo& info)
{
    // A new entry that already has a name is a copy of another role, so the stored description of
    // that name is read for it.
    if (item->Info.IsNew && item->Info.RoleName.isEmpty())
        info.SetDefaults();
    else
        ReadStored(item->Info.RoleName, info);
    // A successful read clears IsNew; without restoring it, a copy would be saved as if it were
    // the stored role.
    info.IsNew = item->Info.IsNew;
    info.Item = item;
}

TRoleItemPtr TRoleMan::ResolveItem(const TRoleInfo& info)
{
    const TRoleItemPtr& item = info.Item;
    if (!item)
        throw EXRoleError(RLS_NoRoleInfo, {info.RoleName});
    // Before the first load there is no list to check against, so the entry is taken as it is.
    if (!m_loaded || m_items.IndexOf(item.get()) >= 0)
        return item;
    // The entry left the catalogue (a reload): the entry that now stands for
    // the same role takes the save.
    if (TRoleItemPtr current = m_items.Find(item->Info.RoleName))
        return current;
    return item;
}

void TRoleMan::SaveRole(TRoleInfo& info)
{
    const TRoleItemPtr item = ResolveItem(info);
    TConfigBase base;
    OpenFile(base, true);
    TCfgHandle roles(base, base.OpenPart(-1, kRolesPart, true), false);
    RequireHandle(roles.Get(), QStringLiteral("оглавление"), kRolesPart);
    // The entry still has the name from before the edit, as it is updated only after the file is
    // closed.
    const QString oldName = item->Info.RoleName;
    // New descriptions are left out because a copy's entry carries its source's name: saving a
    // copy of "Clerk" as "Clerk2" would otherwise delete "Clerk" from the file.
    if (!info.IsNew && oldName != info.RoleName && !oldName.isEmpty())
        base.DeletePart(roles.Get(), oldName);  // a rename
    {
        // The inner block closes the role's part before "Roles" and the base are closed.
        TCfgHandle part(base, base.OpenPart(roles.Get(), info.RoleName, true), false);
        RequireHandle(part.Get(), QStringLiteral("оглавление"), info.RoleName);
        info.WriteTo(base, part.Get());
    }
    roles.Close();
    base.Close();

    // WriteTo has cleared IsNew in the description, so this also marks the entry as stored, which
    // the list checks after editing.
    item->Info.Assign(info);
    info.Item = item;
    m_items.NamesChanged();
    // Called last, so the handler finds the file closed and the entry up to date.
    if (OnSaved)
        OnSaved();
}

void TRoleMan::DeleteRole(const TRoleItemPtr& item)
{
    if (!item)
        return;
    // An entry never saved has nothing in the file, so the file is not opened for it. For a stored
    // one the entry goes only after the part was deleted.
    if (!item->Info.IsNew) {
        TConfigBase base;
        OpenFile(base, true);
        TCfgHandle roles(base, base.OpenPart(-1, kRolesPart, true), false);
        RequireHandle(roles.Get(), QStringLiteral("оглавление"), kRolesPart);
        base.DeletePart(roles.Get(), item->Info.RoleName);
        roles.Close();
        base.Close();
    }
    m_items.Remove(item);
}

void TRoleMan::ShowRoleError(const QString& text)
{
    ShowErrorBox(text, QStringLiteral("Менеджер ролей"));
}

// ---------------------------------------------------------------------------

TRoleMan& GlobalRoleMan()
{
    // Made on demand with the default file name; the roles themselves are read at the first access
    // to them.
    std::unique_ptr<TRoleMan>& slot = RoleManSlot();
    if (!slot)
        slot = std::make_unique<TRoleMan>();
    return *slot;
}

void FreeGlobalRoleMan()
{
    // References handed out earlier become invalid here, and a later GlobalRoleMan call starts
    // with a new, unloaded catalogue.
    RoleManSlot().reset();
}
