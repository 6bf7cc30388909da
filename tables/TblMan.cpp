/*
 * Keeps a catalogue of table descriptions read from one or more DAT files, and reads, saves,
 * renames and deletes single descriptions in them. A load reads the files aside, Merge picks one
 * entry per alias by priority, and the result then replaces the collection, which also keeps the
 * entries that lost. An entry shares its description with callers, and the description points back
 * to the entry without owning it, which is how a save finds its place. Saves and full reads put a
 * new description object into the entry, so earlier holders keep theirs unchanged. FindItem and
 * FillList load the catalogue when needed, whereas GetItems returns it as it stands.
 */
#include "tables/TblMan.h"

#include <QFileInfo>

#include "common/DbmsKind.h"
#include "common/MiscUtils.h"
#include "common/ProtocolView.h"
#include "configbase/ConfigBase.h"
#include "database/DatCatalogue.h"
#include "database/DatFilePath.h"
#include "dataset/XTableError.h"
#include "tables/XTable.h"

#include <QDir>

namespace {

// Passed when the whole catalogue is loaded; reading, saving or deleting a single description
// passes an empty type code instead.
const QString kTypeCode = QStringLiteral("TB");

// Makes Find ignore case. Merge compares aliases exactly, so "Goods" and "GOODS" can both be in
// the catalogue, and Find then answers with the first.
QString AliasKey(const QString& alias)
{
    return alias.toLower();
}

// Opens a table DAT file or raises: a file that does not open must never
// pass for a file without descriptions.
void OpenTableFile(TConfigBase& base, const QString& path, bool readOnly, const QString& typeCode, int threshold)
{
    const bool opened = readOnly ? base.OpenReadOnly(true, path, false, typeCode, threshold)
                                 : base.Open(path, false, typeCode, threshold);
    if (!opened)
        throw EConfigBase(QStringLiteral("Не удалось открыть файл описаний таблиц:\n") + path);
}

} // namespace

// ---------------------------------------------------------------------------
// Priorities and the audit of changes

TTblPriorities GetTblPriorities()
{
    TTblPriorities p;
    // Without current DAT paths the defaults of TTblPriorities are returned.
    if (TDatFilePath* paths = CurrentDatFilePaths()) {
        p.System = paths->GetSystemPriority();
        p.Working = paths->GetUserPriority();
        p.Writable = paths->GetWritablePriority();
    }
    return p;
}

int TblReadOnlyThreshold(bool usePriorities)
{
    return usePriorities ? GetTblPriorities().Writable : 0;
}

bool TblIsReadOnlyByPriority(bool usePriorities, bool readOnlyFlag, int priority)
{
    if (!usePriorities)
        return readOnlyFlag;
    const TTblPriorities p = GetTblPriorities();
    // With system priority 10 and working priority 20, an entry of 10 is read-only whatever its
    // flag, one of 20 only when flagged, and one of 30 is not, even when flagged.
    return priority <= p.System || (readOnlyFlag && priority == p.Working);
}

void WriteMetaDataChange(const QString& message, const QString& message1)
{
    TService<IMetaDataChanges>::Get().Write(message, message1);
}

// ---------------------------------------------------------------------------
// Entries

void TTblItem::Assign(const TTblItem& other)
{
    if (&other == this)
        return;
    // Fills a new description and then swaps it in, so whoever holds the former object does not
    // see it change.
    auto info = std::make_shared<TTblInfo>();
    info->Assign(*other.TblInfo);
    TblInfo = std::move(info);
    DatFile = other.DatFile;
    Priority = other.Priority;
    Stale = other.Stale;
    ReadOnly = other.ReadOnly;
}

// An index out of range gives null instead of failing.
TTblItemPtr TTblCollect::GetItem(int index) const
{
    return index >= 0 && index < Count() ? m_items[static_cast<size_t>(index)] : nullptr;
}

// Looks for this very object, not for its alias. ResolveItem uses it to learn whether an entry has
// left the catalogue.
int TTblCollect::IndexOf(const TTblItem* item) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_items[static_cast<size_t>(i)].get() == item)
            return i;
    return -1;
}

TTblItemPtr TTblCollect::AddItem(const QString& datFile)
{
    auto item = std::make_shared<TTblItem>();
    item->DatFile = datFile.isEmpty() ? m_defaultFile : datFile;
    // The link back to the entry is what a later save resolves, so it is set before the entry can
    // be found.
    item->TblInfo->Item = item;
    m_items.push_back(item);
    // Must go into both lists: a merge after a deletion builds the visible list anew from m_all
    // and would otherwise lose the entry.
    m_all.push_back(item);
    m_indexValid = false;
    return item;
}

void TTblCollect::RemoveItem(const TTblItemPtr& item)
{
    // Holders of the entry keep it; the catalogue only lets go of it.
    std::erase(m_items, item);
    // An entry left here would come back with the next merge.
    std::erase(m_all, item);
    m_indexValid = false;
}

void TTblCollect::RebuildIndex() const
{
    m_index.clear();
    m_index.reserve(static_cast<qsizetype>(m_items.size()));
    for (const TTblItemPtr& item : m_items) {
        const QString key = AliasKey(item->TblInfo->Alias);
        if (!m_index.contains(key))
            m_index.insert(key, item);  // the first in catalogue order answers
    }
    m_indexValid = true;
}

// A miss in a valid index is final and triggers no rebuild, so a rename has to be announced
// through AliasesChanged for the new name to be found. Only a hit whose alias has changed is
// noticed here; it causes one rebuild and a second try.
TTblItemPtr TTblCollect::Find(const QString& alias) const
{
    const QString key = AliasKey(alias);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!m_indexValid)
            RebuildIndex();
        const auto it = m_index.constFind(key);
        if (it == m_index.constEnd())
            return nullptr;
        // A description renamed behind the catalogue's back makes the index old.
        if (AliasKey(it.value()->TblInfo->Alias) == key)
            return it.value();
        m_indexValid = false;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// The catalogue

TTblMan::TTblMan()
    : m_currentFile(QDir::currentPath() + QStringLiteral("/TBLMAN.DAT"))
{
    // The default way to show the load messages. It can be replaced, and LoadCatalog shows nothing
    // when it is empty.
    ShowProtocol = [](const QStringList& lines, const QString& caption) {
        TProtocolView view(&lines, caption);
        view.Execute(0);
    };
}

TTblMan::~TTblMan() = default;

void TTblMan::EnsureLoaded()
{
    // Uses fixed options, not those of the last load, which Reload repeats. A deletion with
    // rebuild clears m_loaded, so the next call here reads the files again.
    if (!m_loaded)
        LoadCatalog(TBL_READ_PROPERTIES, false);
}

TTblCollect& TTblMan::GetItems()
{
    return m_items;
}

TTblItemPtr TTblMan::FindItem(const QString& alias)
{
    EnsureLoaded();
    return m_items.Find(alias);
}

// Registers a file without reading it. The same resolved path, ignoring case, is kept once with
// the higher priority: added with 5 and then with 3, it stays at 5.
void TTblMan::AddDatFile(const QString& path, int priority)
{
    const QString resolved = ResolveDatFileName(path);
    bool found = false;
    for (TTblDatFile& file : m_datFiles) {
        if (file.Path.compare(resolved, Qt::CaseInsensitive) == 0) {
            if (priority > file.Priority)
                file.Priority = priority;
            found = true;
            break;
        }
    }
    if (!found)
        m_datFiles.push_back({resolved, priority});
    // The file named last becomes current even if it was already listed; the next load replaces
    // this by the file of highest priority.
    m_currentFile = resolved;
}

void TTblMan::SetDatFiles(const std::vector<TTblDatFile>& files)
{
    // The list is emptied before the argument is read, so the argument must not be m_datFiles
    // itself. The loaded entries stay until the next load.
    m_datFiles.clear();
    for (const TTblDatFile& file : files)
        AddDatFile(file.Path, file.Priority);
}

// Reduces the entries to one per exact alias. The input is in file order, and a winner takes over
// the place of the entry it replaces, so the order follows the first appearance of each alias.
std::vector<TTblItemPtr> TTblMan::Merge(const std::vector<TTblItemPtr>& all, QStringList& protocol) const
{
    std::vector<TTblItemPtr> merged;
    QHash<QString, size_t> byAlias;  // exact alias -> place in merged
    std::vector<std::pair<QString, TTblItemPtr>> sameLevel;
    for (const TTblItemPtr& item : all) {
        const QString& alias = item->TblInfo->Alias;
        const auto it = byAlias.constFind(alias);
        if (it == byAlias.constEnd()) {
            byAlias.insert(alias, merged.size());
            merged.push_back(item);
            continue;
        }
        TTblItemPtr& existing = merged[it.value()];
        // On equal priority the earlier entry stays and the pair is noted. A higher one replaces
        // it only if the present entry is above the system priority: with system priority 10, an
        // entry of 15 gives way to one of 20, but an entry of 10 does not.
        if (existing->Priority == item->Priority)
            sameLevel.emplace_back(item->DatFile, existing);
        else if (existing->Priority < item->Priority && existing->Priority > m_systemPriority)
            existing = item;
    }
    for (const auto& [file, existing] : sameLevel) {
        const QString& alias = existing->TblInfo->Alias;
        // The messages wait until all entries are merged, because a later file may have replaced
        // the entry noted; the clash then has no effect and is not reported.
        if (merged[byAlias.value(alias)] != existing)
            continue;
        protocol << QStringLiteral("Описание '") + alias + QStringLiteral("' содержится одновременно в дат-файлах ")
                        + file + QStringLiteral(" и ") + existing->DatFile;
    }
    return merged;
}

void TTblMan::LoadCatalog(int options, bool rawCopies)
{
    // Held in a local variable until all files are read, so a failed load leaves the former value
    // in the member.
    const int systemPriority = m_usePriorities ? GetTblPriorities().System : m_systemPriority;
    if (m_datFiles.empty())
        m_datFiles.push_back({m_currentFile, 0});

    // Everything is read aside first: the catalogue in use changes only
    // when every file was read.
    std::vector<TTblItemPtr> all;
    QString defaultFile;
    // Starts below 0 so that a file of priority 0 can become the default. Files of equal priority
    // leave the earlier one in place.
    int best = -1;
    TPriorityRefusals lowFiles;
    const int threshold = TblReadOnlyThreshold(m_usePriorities);
    for (const TTblDatFile& file : m_datFiles) {
        // A load only reads: it takes no writer's lock, so that a save by
        // another process is not refused meanwhile. Whether the file can be
        // written is asked of the file.
        const QString resolved = ResolveDatFileName(file.Path);
        // A resolved name beginning with "~" is not treated as a disk file: it is opened in the
        // ordinary way, and the opened base is asked whether it is read-only.
        const bool datFile = !resolved.startsWith(QLatin1Char('~'));
        TConfigBase base;
        OpenTableFile(base, file.Path, datFile, kTypeCode, 0);
        if (file.Priority > best) {
            best = file.Priority;
            defaultFile = file.Path;
        }
        const bool readOnly = datFile ? !QFileInfo(resolved).isWritable() : base.IsReadOnly();
        // Read here without a threshold; a save opens the file with it.
        lowFiles.Note(base, file.Path, threshold);
        const std::vector<QString> names = ListChildren(base, -1, false);
        std::vector<TTblItemPtr> items;
        items.reserve(names.size());
        // All entries exist before the reading starts, so each read fills the slot of its own
        // index and never resizes the list, whatever order the reads take.
        for (std::size_t i = 0; i < names.size(); ++i) {
            auto item = std::make_shared<TTblItem>();
            item->DatFile = file.Path;
            item->Priority = file.Priority;
            item->ReadOnly = readOnly;
            items.push_back(std::move(item));
        }
        // Takes the base as a parameter, since a parallel read may hand it another one than the
        // base opened above.
        auto read = [&](TConfigBase& from, std::size_t i) {
            items[i]->TblInfo->ReadParts(from, -1, names[i], options, rawCopies);
        };
        // Index names with their owner ask the database aliases, which are
        // read only where they live.
        if (options & (TBL_READ_PROPERTIES | TBL_READ_NO_TRANSLATE)) {
            ReadInParallel(base, file.Path, names.size(), read);
        } else {
            for (std::size_t i = 0; i < names.size(); ++i)
                read(base, i);
        }
        // Entries are linked and appended by index after the reading, which keeps the order of the
        // names in the file; Merge depends on that order.
        for (TTblItemPtr& item : items) {
            item->TblInfo->Item = item;
            all.push_back(std::move(item));
        }
        base.Close();
    }

    // Must be set before Merge, which compares against this member.
    m_systemPriority = systemPriority;
    QStringList protocol;
    std::vector<TTblItemPtr> merged = Merge(all, protocol);
    m_items.m_items = std::move(merged);
    // Keeps the entries that lost the merge too, so that deleting a winner can bring back the one
    // it hid.
    m_items.m_all = std::move(all);
    m_items.m_defaultFile = defaultFile;
    m_items.m_indexValid = false;
    // From now on this is the file that takes saves of entries below the working priority.
    m_currentFile = defaultFile;
    m_lowFiles = std::move(lowFiles);
    m_loaded = true;
    // Remembered so that Reload repeats the same kind of load.
    m_loadOptions = options;
    m_loadRawCopies = rawCopies;
    m_loadProtocol = protocol;
    // Shown last, when the new catalogue is already complete, so code running while the window is
    // open finds it in place.
    if (!protocol.isEmpty() && ShowProtocol)
        ShowProtocol(protocol, QStringLiteral("Протокол загрузки мастера таблиц"));
}

void TTblMan::Reload()
{
    // Does nothing only when there is neither a load to repeat nor a file to read; with files
    // registered it performs the first load as well.
    if (!m_loaded && m_datFiles.empty())
        return;
    LoadCatalog(m_loadOptions, m_loadRawCopies);
}

void TTblMan::FillList(TTblList& list, bool detailed)
{
    EnsureLoaded();
    list.clear();
    list.reserve(m_items.m_items.size());
    for (const TTblItemPtr& item : m_items.m_items) {
        const TTblInfo& info = *item->TblInfo;
        // The detailed form is "GOODS - [Goods]". The entry goes along with its text, so a chosen
        // line need not be searched for by alias.
        list.push_back({detailed ? info.Alias + QStringLiteral(" - [") + info.Caption + QLatin1Char(']') : info.Alias,
                        item});
    }
}

void TTblMan::LoadCatalogAndFill(TTblList& list, bool detailed, int options, bool rawCopies)
{
    LoadCatalog(options, rawCopies);
    FillList(list, detailed);
}

bool TTblMan::ReadItem(const TTblItem& item, TTblInfo& info, int options)
{
    TConfigBase base;
    OpenTableFile(base, item.DatFile, true, QString(), 0);
    // Reads under the alias the entry holds, which is the stored one, not under any alias already
    // in info.
    const bool read = info.ReadParts(base, -1, item.TblInfo->Alias, options, false);
    base.Close();
    return read;
}

void TTblMan::LoadTblInfo(const QString& alias, TTblInfo& info, int options)
{
    if (alias.isEmpty())
        throw EXTableError::Res(QString(), XTS_NoTableAlias);
    const TTblItemPtr item = FindItem(alias);
    if (!item)
        throw EXTableError::ResFmt(alias, alias, XTS_NoTableInfo);
    // A stored description gone from its file since the catalogue was read
    // is unknown: an empty one would pass for a table without a name.
    if (!ReadItem(*item, info, options) && !item->TblInfo->IsNew())
        throw EXTableError::ResFmt(alias, alias, XTS_NoTableInfo);
    // Ties the filled copy to its entry, so that SaveTblInfo can find it even after the alias in
    // info is edited.
    info.Item = item;
}

// The alias is taken by value, so a caller may pass info.Alias itself although info is overwritten
// during the read. The answer is always true, as failure raises.
bool TTblMan::FillTblInfo(QString alias, TTblInfo& info, int options)
{
    LoadTblInfo(alias, info, options);
    return true;
}

std::shared_ptr<TTblInfo> TTblMan::GetTblInfo(const QString& alias)
{
    const TTblItemPtr item = FindItem(alias);
    if (!item)
        throw EXTableError::ResFmt(alias, alias, XTS_NoTableInfo);
    // A save marks the entry stale, and the first request after it reads the description from the
    // file again. The entry changes only after the read, so an exception leaves it stale with its
    // former description.
    if (item->Stale) {
        // Read into a new object: whoever holds the former one keeps it whole.
        auto full = std::make_shared<TTblInfo>();
        full->Assign(*item->TblInfo);
        ReadItem(*item, *full, 0);
        full->Item = item;
        item->TblInfo = std::move(full);
        item->Stale = false;
    }
    return item->TblInfo;
}

void TTblMan::GetItemTblInfo(const TTblItemPtr& item, TTblInfo& info)
{
    const TTblInfo& own = *item->TblInfo;
    // Only a new entry without an alias gets starting values; a new one that has a name is read
    // under that name.
    if (own.IsNew() && own.Alias.isEmpty()) {
        info.Clear();
        info.DbAlias = QStringLiteral("TALVEK");
        // The server of a logical database is known through the catalogue
        // service of the alias manager; without it a new table gets type 0.
        const QString kind = TService<IDbmsCatalog>::Find() ? GetAliasDbmsName(info.DbAlias) : QString();
        info.ServerType = kind == QLatin1String("MSSQL") ? 3 : kind == QLatin1String("ORACLE") ? 7 : 0;
    } else {
        ReadItem(*item, info, 0);
    }
    // Whether it is new comes from the entry and is set after info was cleared or read, so neither
    // can overwrite it.
    info.SetNew(own.IsNew());
    info.Item = item;
}

// Finds the entry that a save has to change. The link in info gives null once the entry is gone,
// and an entry that still exists may no longer belong to the catalogue, so both are tested.
TTblItemPtr TTblMan::ResolveItem(const TTblInfo& info)
{
    TTblItemPtr item = info.Item.lock();
    if (item && m_items.IndexOf(item.get()) >= 0)
        return item;
    // The entry left the catalogue (a reload, a deletion): the entry that
    // now stands for the same table takes the save.
    const QString alias = item ? item->TblInfo->Alias : info.Alias;
    // Searches by the old entry's alias when there is one, because info may already carry a new
    // name that the catalogue does not know.
    if (TTblItemPtr current = FindItem(alias))
        return current;
    throw EXTableError::ResFmt(info.Alias, info.Alias, XTS_NoTableInfo);
}

QString TTblMan::SaveTarget(const TTblItem& item) const
{
    const int working = m_usePriorities ? GetTblPriorities().Working : 0;
    // With working priority 20, an entry of 10 is saved to the current file and its own file is
    // left alone, while an entry of 20 goes back to its own. Without priorities each entry stays
    // in its file.
    return m_usePriorities && item.Priority < working ? m_currentFile : item.DatFile;
}

QString TTblMan::SaveRefusal(const TTblItemPtr& item) const
{
    // Asks about the file the save would really write to, with what the last load noted; without
    // an entry that is the current file.
    return m_lowFiles.Of(item ? SaveTarget(*item) : m_currentFile);
}

QString TTblMan::DeleteRefusal(const TTblItemPtr& item) const
{
    // A new entry is in no file yet, so no file can refuse its deletion.
    return item && !item->TblInfo->IsNew() ? m_lowFiles.Of(item->DatFile) : QString();
}

// The file is written and closed first, then the entry is changed, then listeners are told. An
// exception while opening or writing therefore leaves the entry with its former description.
void TTblMan::SaveTblInfo(TTblInfo& info, bool translateIndexNames)
{
    const TTblItemPtr item = ResolveItem(info);
    QString audit = QStringLiteral("Создано описание таблицы ");

    const int working = m_usePriorities ? GetTblPriorities().Working : 0;
    const bool moving = m_usePriorities && item->Priority < working;
    const QString target = SaveTarget(*item);

    TConfigBase base;
    // Here the priority threshold applies, unlike in a load, which opens the files with 0.
    OpenTableFile(base, target, false, QString(), TblReadOnlyThreshold(m_usePriorities));
    if (!info.IsNew()) {
        // Compares with the entry's alias, which is still the stored one. On a rename the part
        // under the old name is removed from the target file, or both names would remain there.
        const QString oldAlias = item->TblInfo->Alias;
        if (info.Alias != oldAlias && !oldAlias.isEmpty())
            base.DeletePart(-1, oldAlias);  // renamed
        audit = QStringLiteral("Изменено описание таблицы ");
    }
    info.WriteParts(base, -1, translateIndexNames);
    uint8_t stored = 0;
    // Read while the base is still open. A file that stores no priority counts as having the
    // working one.
    const int targetPriority = base.GetPriority(stored) ? stored : working;
    // The entry changes only once the file holds the save.
    base.Close();
    // The entry now belongs to the file it was written to, so later saves and deletions are
    // directed by its new file and priority.
    if (moving) {
        item->Priority = targetPriority;
        item->DatFile = target;
        item->ReadOnly = false;
    }

    info.Item = item;
    // The catalogue gets its own copy, so further edits to the caller's info do not show there
    // before the next save.
    auto saved = std::make_shared<TTblInfo>();
    saved->Assign(info, true);
    saved->Item = item;
    item->TblInfo = std::move(saved);
    item->Stale = true;
    // The alias may have changed, and a search for the new name in the old index would simply
    // miss.
    m_items.AliasesChanged();

    if (OnSaved)
        OnSaved();
    WriteMetaDataChange(audit + info.Alias, QString());
}

void TTblMan::DeleteTblInfo(const TTblItemPtr& item, bool rebuild)
{
    if (!item)
        return;
    // Copied now, because the audit text and the deletion both need the name.
    const QString alias = item->TblInfo->Alias;
    const bool stored = !item->TblInfo->IsNew();
    if (stored) {
        TConfigBase base;
        OpenTableFile(base, item->DatFile, false, QString(), TblReadOnlyThreshold(m_usePriorities));
        base.DeletePart(-1, alias);
        base.Close();
        WriteMetaDataChange(QStringLiteral("Удалено описание таблицы ") + alias, QString());
    }
    // Comes after the file was changed: if the deletion there raises, the entry stays in the
    // catalogue.
    m_items.RemoveItem(item);
    // Merging again lets an entry of the same alias from another file, hidden until now, take the
    // place of the deleted one. Clearing m_loaded then makes the next search read the files
    // afresh.
    if (rebuild) {
        QStringList protocol;  // the duplicates were reported by the load
        m_items.m_items = Merge(m_items.m_all, protocol);
        m_items.m_indexValid = false;
        m_loaded = false;
    }
}

// ---------------------------------------------------------------------------

QString FormatTableMessage(const QString& tableName, const QString& message)
{
    return FormatTableErrorText(tableName, message);
}

void ShowTableError(TTblMan*, const QString& tableName, const QString& message)
{
    ShowErrorBox(FormatTableMessage(tableName, message), QStringLiteral("Менеджер таблиц"), true);
}

namespace {
std::unique_ptr<TTblMan>& GlobalSlot()
{
    // Created at the first call, so it is ready even when other static objects ask for it during
    // start-up.
    static std::unique_ptr<TTblMan> slot;
    return slot;
}
} // namespace

TTblMan& GlobalTblMan()
{
    std::unique_ptr<TTblMan>& slot = GlobalSlot();
    // Made on first use and again after FreeGlobalTblMan, then without registered files or
    // entries. References obtained before that call must no longer be used.
    if (!slot)
        slot = std::make_unique<TTblMan>();
    return *slot;
}

void FreeGlobalTblMan()
{
    GlobalSlot().reset();
}
