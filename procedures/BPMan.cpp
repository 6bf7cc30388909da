/*
 * Keeps the procedures read from the DAT files and writes changed ones back. Load fills the
 * entries and the group names; Refresh loads too and then takes the snapshot m_list. FindInfo,
 * Exists and FillListByGroup search that snapshot, while FindItem, ResolveItem and ExistsInGroup
 * search the entries themselves, so a deletion shows in the second set at once and in the first
 * after the next Refresh. A save or deletion first resolves the description to its entry, then the
 * entry to a file, and then opens that file.
 */
#include "procedures/BPMan.h"

#include "procedures/BPActionInfo.h"
#include "procedures/BPPrg.h"

#include "common/ProtocolView.h"
#include "configbase/ConfigBase.h"
#include "configbase/GroupedParts.h"
#include "database/DatCatalogue.h"
#include "database/DatFilePath.h"
#include "procedures/BPActionInfo.h"
#include "procedures/BPPrg.h"
#include "tables/TblMan.h"

#include <QSet>

namespace {

const QString kTypeCode = QStringLiteral("BP");

// The slot is made on first use, so it does not depend on the order in which static objects are
// set up. FindBPGlobalTables can look into it without making a catalogue.
std::unique_ptr<TBPMan>& GlobalSlot()
{
    static std::unique_ptr<TBPMan> slot;
    return slot;
}

bool SameText(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

void ReadProcedure(TConfigBase& base, TBPInfo& info, const QString& group, const QString& alias)
{
    info.LoadFromParts(base, group, alias);
}

} // namespace

const QString& BPNotFoundPrefix()
{
    static const QString text = QStringLiteral("Нет бизнес-процедуры с псевдонимом ");
    return text;
}

void TBPItem::Assign(const TBPItem& other)
{
    if (&other == this)
        return;
    FullName = other.FullName;
    DatFile = other.DatFile;
    Priority = other.Priority;
    ReadOnly = other.ReadOnly;
    // The texts go into this entry's own TBPInfo. Sharing the pointer instead would let an edit
    // through one entry change the other.
    Info->Assign(*other.Info);
}

// ---------------------------------------------------------------------------
// The collection

TBPItemPtr TBPCollect::AddItem(const QString& file)
{
    return AddEntry(file, GetTblPriorities().Working);
}

void TBPCollect::LoadBase(TConfigBase& base, const QString& file, int priority)
{
    ReadEntries(base, file, priority, TGroupWalk::CollectionEndsGroup, ReadProcedure);
}

// ---------------------------------------------------------------------------
// The catalogue

TBPMan::TBPMan()
{
    // The default only; the member may be replaced or emptied, and Load tests it before the call.
    ShowProtocol = [](const QStringList& lines, const QString& caption) {
        TProtocolView view(&lines, caption);
        view.Execute(0);
    };
}

TBPMan::~TBPMan() = default;

void TBPMan::AddDatFile(const QString& file, int priority)
{
    MainFile = AddDatFileLine(DatFiles, file, priority);
}

void TBPMan::Load()
{
    // With nothing listed, the main file is read with priority 0. The line stays in DatFiles and
    // serves later loads too.
    if (DatFiles.isEmpty())
        DatFiles << ResolveDatFileName(MainFile) + QStringLiteral("=0");

    // Everything is read aside: the catalogue in use changes only when
    // every file was read.
    TBPCollect fresh;
    fresh.MainFile = m_items.MainFile;
    fresh.ReadFiles(DatFiles, false, kTypeCode, TGroupWalk::CollectionEndsGroup, ReadProcedure,
                    TblReadOnlyThreshold(UsePriorities));
    // The choice needs all copies that were read, so it comes after ReadFiles and before the
    // entries are handed over.
    m_protocol = fresh.ResolveDuplicates(GetTblPriorities().System);

    // Thousands of procedures share a few dozen groups: each text is
    // placed in the sorted list once.
    QStringList groups;
    QSet<QString> seen;
    // Walks the losing copies as well, so a group is listed even when none of its procedures won.
    // The set compares exactly: spellings that differ in case both reach AddGroupName.
    for (const TBPItemPtr& item : fresh.m_all)
        if (const QString& group = item->Info->Group; !seen.contains(group)) {
            seen.insert(group);
            AddGroupName(groups, group);
        }

    m_items.TakeFrom(fresh);
    m_groups = std::move(groups);
    MainFile = m_items.MainFile;
    // Set only after everything above succeeded, and before the protocol is shown, so that a
    // catalogue call made while the protocol is on screen does not start another load.
    m_loaded = true;
    if (!m_protocol.isEmpty() && ShowProtocol)
        ShowProtocol(m_protocol, QStringLiteral("Протокол загрузки мастера бизнес процедур"));
}

void TBPMan::EnsureLoaded()
{
    if (!m_loaded)
        Load();
}

int TBPMan::GetList(TBPList& list)
{
    EnsureLoaded();
    // Filled aside, so a failure leaves the caller's list as it was. The entries and the list
    // share the descriptions; only the names are copied.
    TBPList filled;
    filled.reserve(m_items.m_items.size());
    for (const TBPItemPtr& item : m_items.m_items)
        filled.push_back({item->FullName, item->Info});
    list = std::move(filled);
    return static_cast<int>(list.size());
}

void TBPMan::FillList(TBPList& list, bool withCaption)
{
    EnsureLoaded();
    // Cleared after the load, so a load that throws leaves the caller's list untouched.
    list.clear();
    for (const TBPItemPtr& item : m_items.m_items)
        list.push_back({withCaption ? item->FullName + QStringLiteral(" [") + item->Info->Caption + QLatin1Char(']')
                                    : item->FullName,
                        item->Info});
}

void TBPMan::Refresh()
{
    // Dropping the flag makes GetList load again. When that load throws, the old entries and the
    // old m_list remain, but the flag stays down and the next EnsureLoaded tries once more.
    m_loaded = false;
    GetList(m_list);
}

std::shared_ptr<TBPInfo> TBPMan::FindInfo(const QString& fullAlias) const
{
    for (const TBPListEntry& entry : m_list)
        if (SameText(entry.Text, fullAlias))
            return entry.Info;
    return nullptr;
}

TBPItemPtr TBPMan::FindItem(const QString& fullAlias)
{
    // Refresh rather than EnsureLoaded, so that the first look-up also fills m_list for the
    // functions that search only there.
    if (!m_loaded)
        Refresh();
    for (const TBPItemPtr& item : m_items.m_items)
        if (SameText(item->FullName, fullAlias))
            return item;
    return nullptr;
}

void TBPMan::LoadInfo(const QString& fullAlias, TBPInfo& info)
{
    if (fullAlias.isEmpty())
        throw Exception(QStringLiteral("Имя процедуры не указано"));
    const TBPItemPtr item = FindItem(fullAlias);
    if (!item)
        throw Exception(QStringLiteral("В файле ") + MainFile + QStringLiteral(" отсутствует описание процедуры ") +
                        fullAlias);
    info.Assign(*item->Info);
    // This tie is what ResolveItem follows when the description is saved or deleted later. It does
    // not keep the entry alive.
    info.Item = item;
}

// Tries the tied entry first, then the loaded entries by alias, and does not start a load itself.
// Null sends the save or deletion to the main file.
TBPItemPtr TBPMan::ResolveItem(const TBPInfo& info)
{
    if (TBPItemPtr item = info.Item.lock())
        return item;
    // The entry was let go (a load, a deletion): the entry that now stands
    // for the same procedure takes the save. A new procedure has none.
    if (!WasTied(info.Item) || !m_loaded)
        return nullptr;
    for (const TBPItemPtr& item : m_items.m_items)
        if (SameText(item->FullName, info.GetFullAlias()))
            return item;
    return nullptr;
}

QString TBPMan::TargetFile(const TBPItem& item) const
{
    // A procedure below the working priority is kept as an override in the
    // main file, never in its own lower file.
    if (UsePriorities && GetTblPriorities().Working > item.Priority)
        return MainFile;
    return item.DatFile;
}

QString TBPMan::SaveTarget(const TBPItem* item) const
{
    return ChooseDatFile(QStringLiteral("BP.DAT"), item ? TargetFile(*item) : ResolveDatFileName(MainFile));
}

QString TBPMan::SaveRefusal(const TBPItemPtr& item) const
{
    return m_items.PriorityRefusal(SaveTarget(item.get()));
}

QString TBPMan::DeleteRefusal(const TBPItemPtr& item) const
{
    // A procedure without an entry is deleted without the threshold.
    return item ? m_items.PriorityRefusal(TargetFile(*item)) : QString();
}

// Writes the file only. The entry and the snapshot keep their texts until the catalogue is loaded
// again.
void TBPMan::SaveInfo(const TBPInfo& info)
{
    const TBPItemPtr item = ResolveItem(info);
    const QString file = SaveTarget(item.get());
    TConfigBase base;
    if (!base.Open(file, false, QString(), TblReadOnlyThreshold(UsePriorities)))
        RaiseDatNotOpened(file, kTypeCode);
    info.SaveToBase(base);
    base.Close();
}

void TBPMan::DeleteFromFile(const TBPInfo& info)
{
    DeleteFromFile(info, ResolveItem(info));
}

void TBPMan::DeleteFromFile(const TBPInfo& info, const TBPItemPtr& item)
{
    const QString file = item ? TargetFile(*item) : ResolveDatFileName(MainFile);
    TConfigBase base;
    // The threshold applies only when there is an entry. DeleteRefusal follows the same rule, and
    // the two must stay in step or the answer given beforehand would not match what happens here.
    if (!base.Open(file, false, QString(), item ? TblReadOnlyThreshold(UsePriorities) : 0))
        RaiseDatNotOpened(file, kTypeCode);
    info.DeleteFromBase(base);
    base.Close();
}

void TBPMan::Delete(const TBPInfo* info)
{
    if (!info)
        return;
    const TBPItemPtr item = ResolveItem(*info);
    // The file comes first: when it cannot be opened the error leaves here and the entry stays in
    // the catalogue. The item pointer keeps the entry alive, which matters when info is the
    // entry's own description.
    DeleteFromFile(*info, item);
    if (item)
        m_items.RemoveAndFree(item);
}

void TBPMan::DeleteGroup(const QString& group)
{
    // A copy, because RemoveAndFree changes m_all during the walk. An error midway leaves the
    // earlier deletions done and the group name still listed.
    const std::vector<TBPItemPtr> all = m_items.m_all;
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if (!SameText((*it)->Info->Group, group))
            continue;
        DeleteFromFile(*(*it)->Info, *it);
        m_items.RemoveAndFree(*it);
    }
    RemoveGroupName(m_groups, group);
}

bool TBPMan::GroupExists(const QString& group) const
{
    return HasGroupName(m_groups, group);
}

bool TBPMan::Exists(const TBPInfoBase& info) const
{
    for (const TBPListEntry& entry : m_list)
        if (SameText(entry.Info->Group, info.Group) && SameText(entry.Info->Alias, info.Alias))
            return true;
    return false;
}

bool TBPMan::ExistsInGroup(const QString& group, const TBPInfoBase& info) const
{
    // Covers every copy the load read, not only the chosen ones.
    for (const TBPItemPtr& item : m_items.m_all)
        if (SameText(item->Info->Group, group) && SameText(item->Info->Alias, info.Alias))
            return true;
    return false;
}

void TBPMan::FillListByGroup(TBPList& list, const QString& group, int mode) const
{
    // Appends without clearing, so the caller empties the list first if it wants only this group.
    for (const TBPListEntry& entry : m_list) {
        const TBPInfo& info = *entry.Info;
        if (!group.isEmpty() && !SameText(info.Group, group))
            continue;
        list.push_back({mode == 0 ? info.Alias : mode == 1 ? info.Caption : info.GetListText(), entry.Info});
    }
}

// ---------------------------------------------------------------------------

TBPMan& GlobalBPMan()
{
    std::unique_ptr<TBPMan>& slot = GlobalSlot();
    if (!slot) {
        // The slot is filled before the classes register, so a registration that reaches the
        // global tables finds this catalogue instead of coming back here to make another.
        slot = std::make_unique<TBPMan>();
        // The built-in classes, before any text is tokenised.
        RegisterClassM();
        RegisterFormActionClasses();
    }
    return *slot;
}

TBPGlobalTables* FindBPGlobalTables()
{
    // Null before the catalogue is made and after DoneBPMan; asking does not create one.
    return GlobalSlot() ? &GlobalSlot()->Tables() : nullptr;
}

void InitBPMan()
{
    GlobalBPMan();
}

void DoneBPMan()
{
    // Frees the language's tables along with the catalogue, so tokens that link to their functions
    // or classes must not be used afterwards. A later GlobalBPMan call would build a new catalogue
    // and register the classes again.
    GlobalSlot().reset();
}
