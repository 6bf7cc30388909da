/*
 * Keeps a catalogue of stored queries read from a list of DAT files and writes changed
 * descriptions back to a file picked by priority. Load reads into a collection set aside, lets it
 * choose among entries of one name, then puts it into m_items and rebuilds m_list, which shares
 * the same description objects. FindItem and the lookups built on it load on first use, while the
 * const ones work on whatever is there. Saving and deleting turn a description back into its entry
 * through ResolveItem, and that entry decides the file to open.
 */
#include "queries/QueryMan.h"

#include "common/FileDialogs.h"
#include "common/MessageBox.h"
#include "common/ProtocolView.h"
#include "configbase/ConfigBase.h"
#include "configbase/GroupedParts.h"
#include "database/DatCatalogue.h"
#include "database/DatFilePath.h"
#include "tables/TblMan.h"

#include <QRegularExpression>
#include <QSet>

const QString DefaultQueryDatName = QStringLiteral("queries.dat");
QString QueryDatFolder()
{
    const TQueryDatFolder* folder = TService<TQueryDatFolder>::Find();
    return folder ? folder->QueryDatFolder : QString();
}

namespace {

const QString kTypeCode = QStringLiteral("QR");

bool SameText(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool HasFolder(const QString& name)
{
    return name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char(':'));
}

// The n-th piece (from 0) of a text cut at "[" and "]", empty pieces left out.
QString ListTextWord(const QString& text, int n)
{
    static const QRegularExpression brackets(QStringLiteral("[\\[\\]]"));
    // For "TOP [Top clients]" the pieces are "TOP " and "Top clients": word 0 trims to "TOP", word
    // 1 is the caption, and word 2 is past the end and gives an empty text.
    const QStringList words = text.split(brackets, Qt::SkipEmptyParts);
    return n < words.size() ? words[n].trimmed() : QString();
}

auto QueryReader(bool keepRaw)
{
    // keepRaw is captured by value, since the reader is called after this function has returned.
    return [keepRaw](TConfigBase& base, TQueryInfo& info, const QString& group, const QString& alias) {
        info.LoadFromParts(base, group, alias, keepRaw);
    };
}

} // namespace

QString ResolveQueryDatPath(const QString& name)
{
    if (HasFolder(name))
        return name;
    if (!LookupDatFilePath(name).isEmpty())
        return ResolveDatFileName(name);
    const QString folder = QueryDatFolder();
    if (!folder.trimmed().isEmpty())
        return AddTrailingBackslash(folder) + name;
    return name;
}

void TQueryItem::Assign(const TQueryItem& other)
{
    if (&other == this)
        return;
    FullName = other.FullName;
    DatFile = other.DatFile;
    Priority = other.Priority;
    ReadOnly = other.ReadOnly;
    // The content is copied into this item's own description instead of sharing the pointer, so
    // holders of Info see the new content. Both Info pointers must be set, as the default member
    // value provides.
    Info->Assign(*other.Info);
}

// ---------------------------------------------------------------------------
// The collection

void TQueryCollect::SetReadItem(int index, const TQueryItemPtr& item)
{
    if (index >= 0 && index < GetReadCount())
        m_all[static_cast<size_t>(index)] = item;
}

void TQueryCollect::ReadBase(TConfigBase& base, bool keepRaw, int priority, const QString& file)
{
    ReadEntries(base, file, priority, TGroupWalk::SubPartsOnly, QueryReader(keepRaw));
}

// ---------------------------------------------------------------------------
// Loading and finding

TQueryMan::TQueryMan(const QString& mainFile) : MainFile(mainFile)
{
    ShowProtocol = [](const QStringList& lines, const QString& caption) {
        TProtocolView view(&lines, caption);
        view.Execute(0);
    };
}

TQueryMan::~TQueryMan() = default;

void TQueryMan::Load(bool keepRaw)
{
    Status = 0;
    // A list already filled, by AddDatFile or an earlier load, is used as it is. If the
    // configuration yields nothing, the next step falls back to the main file.
    if (UseDatabasePaths && DatFiles.isEmpty())
        if (TDatFilePath* paths = CurrentDatFilePaths())
            paths->GetDatFileList(DatFiles, MainFile);
    if (DatFiles.isEmpty())
        DatFiles << ResolveQueryDatPath(MainFile) + QStringLiteral("=0");

    // Everything is read aside: the catalogue in use changes only when
    // every file was read. The last file of the list is read first.
    TQueryCollect fresh;
    fresh.MainFile = m_items.MainFile.isEmpty() ? ResolveQueryDatPath(MainFile) : m_items.MainFile;
    try {
        fresh.ReadFiles(DatFiles, true, kTypeCode, TGroupWalk::SubPartsOnly, QueryReader(keepRaw),
                        TblReadOnlyThreshold(UseDatabasePaths));
    } catch (...) {
        Status = -1;
        throw;
    }
    m_protocol = fresh.SelectItems(GetTblPriorities().System);
    m_items.TakeFrom(fresh);
    m_list.clear();
    for (const TQueryItemPtr& item : m_items.m_items)
        m_list.push_back({item->FullName, item->Info});
    FillGroupList();
    // The flag goes up before the protocol is shown: a lookup made meanwhile finds the catalogue
    // ready instead of starting a second load.
    m_loaded = true;
    if (!m_protocol.isEmpty() && ShowProtocol)
        ShowProtocol(m_protocol, QStringLiteral("Протокол загрузки мастера запросов"));
}

void TQueryMan::FillGroupList()
{
    // Thousands of queries share a few dozen groups: each text is placed
    // in the sorted list once.
    m_groups.clear();
    QSet<QString> seen;
    for (const TQueryItemPtr& item : m_items.m_all)
        if (const QString& group = item->Info->Group; !seen.contains(group)) {
            seen.insert(group);
            AddGroupName(m_groups, group);
        }
}

void TQueryMan::EnsureLoaded(bool keepRaw)
{
    // keepRaw counts only for a load made here: once the catalogue is loaded, asking with true
    // does not read the files again.
    if (!m_loaded)
        Load(keepRaw);
}

void TQueryMan::Reload()
{
    // The flag drops first, so if the load raises, the next lookup tries again instead of
    // answering from the old entries. Files added through AddDatFile are forgotten with the list,
    // and keepRaw is off whatever the earlier load used.
    m_loaded = false;
    DatFiles.clear();
    Load(false);
}

int TQueryMan::GetQueryList(TQueryList& list, bool keepRaw)
{
    EnsureLoaded(keepRaw);
    list = m_list;
    return static_cast<int>(list.size());
}

TQueryItemPtr TQueryMan::FindItem(const QString& fullName)
{
    EnsureLoaded(false);
    for (const TQueryItemPtr& item : m_items.m_items)
        if (SameText(item->FullName, fullName))
            return item;
    return nullptr;
}

QString TQueryMan::MissingText(const QString& fullName) const
{
    return QStringLiteral("В файле ") + ResolveQueryDatPath(MainFile) +
           QStringLiteral(" отсутствует описание запроса ") + fullName;
}

bool TQueryMan::LoadQuery(const QString& fullName, TQueryInfo& info)
{
    if (fullName.isEmpty())
        throw Exception(QStringLiteral("Имя запроса не указано"));
    const TQueryItemPtr item = FindItem(fullName);
    if (!item)
        throw Exception(MissingText(fullName));
    info.Assign(*item->Info);
    // The tie lets SaveQuery and DeleteQuery find the entry, and so the file, this copy came from.
    // It does not keep the entry alive, which is why ResolveItem has to lock it.
    info.Item = item;
    return true;
}

std::shared_ptr<TQueryInfo> TQueryMan::FindQueryInfo(const QString& fullName, int flags)
{
    // An empty name answers null without a box even when QI_SHOW_REASON is set. The flags combine
    // as bits: 3 both demands a data set and shows why a query is refused.
    if (fullName.isEmpty())
        return nullptr;
    const TQueryItemPtr item = FindItem(fullName);
    if (!item) {
        if (flags & QI_SHOW_REASON)
            ShowMessageBox(MissingText(fullName), QString(), MB_ICONEXCLAMATION);
        return nullptr;
    }
    if ((flags & QI_NEED_DATA_SET) && !item->Info->ReturnsDataSet) {
        if (flags & QI_SHOW_REASON)
            ShowMessageBox(QStringLiteral("Ошибка в описании запроса ") + fullName + QStringLiteral(", файл ") +
                               item->DatFile,
                           QString(), MB_ICONEXCLAMATION);
        return nullptr;
    }
    // This is the shared object, not a copy: a change made through it shows in the catalogue too.
    // LoadQuery fills a separate description for editing.
    return item->Info;
}

bool TQueryMan::GroupExists(const QString& group) const
{
    return HasGroupName(m_groups, group);
}

bool TQueryMan::SameQuery(const TQueryInfoBase* a, const TQueryInfoBase* b)
{
    return a && b && SameText(a->Alias, b->Alias) && SameText(a->Group, b->Group);
}

bool TQueryMan::QueryExists(const TQueryInfoBase& info) const
{
    for (const TQueryListEntry& entry : m_list)
        if (SameQuery(entry.Info.get(), &info))
            return true;
    return false;
}

// ---------------------------------------------------------------------------
// Lists

void TQueryMan::FillAliasList(TQueryList& list, bool withCaptions, bool referenceBooksOnly)
{
    EnsureLoaded(false);
    list.clear();
    for (const TQueryItemPtr& item : m_items.m_items) {
        if (referenceBooksOnly && !item->Info->ReferenceBook)
            continue;
        list.push_back({withCaptions ? item->FullName + QStringLiteral(" [") + item->Info->Caption + QLatin1Char(']')
                                     : item->FullName,
                        item->Info});
    }
}

void TQueryMan::GetAliasList(TQueryList& list, bool withCaptions)
{
    EnsureLoaded(false);
    list.clear();
    for (const TQueryListEntry& entry : m_list) {
        const TQueryInfo& info = *entry.Info;
        list.push_back({withCaptions ? info.Alias + QStringLiteral(" - [") + info.Caption + QLatin1Char(']')
                                     : info.Alias,
                        entry.Info});
    }
}

void TQueryMan::FillList(TQueryList& list, const QString& group, int mode) const
{
    // Nothing is cleared or loaded here, so a caller can gather several groups in one list, and
    // before the first load the call adds nothing.
    for (const TQueryListEntry& entry : m_list) {
        const TQueryInfo& info = *entry.Info;
        if (!group.isEmpty() && !SameText(info.Group, group))
            continue;
        list.push_back({mode == 0 ? info.Alias : mode == 1 ? info.Caption : info.GetListText(), entry.Info});
    }
}

void TQueryMan::GetFieldList(const QString& fullName, QStringList& list, bool withDescriptions) const
{
    list.clear();
    for (const TQueryListEntry& entry : m_list) {
        if (!SameText(entry.Text, fullName))
            continue;
        for (const auto& field : entry.Info->Fields)
            list << (withDescriptions ? field->Name + QStringLiteral(" [") + field->Description + QLatin1Char(']')
                                      : field->Name);
        return;
    }
}

QString TQueryMan::GetUniqueFieldName(const TQueryInfoBase& info)
{
    for (const auto& field : info.Fields)
        if (field->Unique)
            return field->Name;
    return QString();
}

QString TQueryMan::AliasFromListText(const QString& text)
{
    return ListTextWord(text, 0);
}

QString TQueryMan::CaptionFromListText(const QString& text)
{
    return ListTextWord(text, 1);
}

// ---------------------------------------------------------------------------
// Changing

TQueryItemPtr TQueryMan::ResolveItem(const TQueryInfo& info)
{
    // While the entry lives, the tie gives it directly, even if the caller has since changed the
    // alias or group.
    if (TQueryItemPtr item = info.Item.lock())
        return item;
    // The entry was let go (a load, a deletion): the entry that now stands
    // for the same query takes the save. A new query has none.
    if (!WasTied(info.Item) || !m_loaded)
        return nullptr;
    // The name is rebuilt the way entries spell it: stored group "SALES" and alias "TOP" give
    // "SALES.TOP", and without a group just "TOP".
    const QString group = info.StoredGroup();
    const QString fullName = group.isEmpty() ? info.Alias : group + QLatin1Char('.') + info.Alias;
    for (const TQueryItemPtr& item : m_items.m_items)
        if (SameText(item->FullName, fullName))
            return item;
    return nullptr;
}

bool TQueryMan::BelowWorking(const TQueryItem& item) const
{
    // The comparison is strict: if Working were 10, an item of priority 9 would be below it and
    // one of 10 would not. Without DAT paths nothing counts as below, so a save goes by the item's
    // own file.
    return UseDatabasePaths && item.Priority < GetTblPriorities().Working;
}

QString TQueryMan::SaveTarget(const TQueryItem* item) const
{
    QString file;
    if (!item) {
        file = ResolveQueryDatPath(MainFile);
    } else if (BelowWorking(*item)) {
        // A query below the working priority is kept as an override in the
        // working file, never in its own lower file.
        TDatFilePath* paths = CurrentDatFilePaths();
        if (!paths)
            RaiseNoDatPath(MainFile, GetTblPriorities().Working);
        file = paths->GetUserDatFile(MainFile);
    } else {
        file = item->DatFile;
    }
    return ChooseDatFile(MainFile, file);
}

QString TQueryMan::DeleteTarget(const TQueryItem* item) const
{
    return !item ? ResolveQueryDatPath(MainFile) : BelowWorking(*item) ? MainFile : item->DatFile;
}

QString TQueryMan::SaveRefusal(const TQueryItemPtr& item) const
{
    // A new query is an entry of priority 0 over the main file (AddItem).
    TQueryItem fresh;
    fresh.DatFile = m_items.MainFile;
    try {
        return m_items.PriorityRefusal(SaveTarget(item ? item.get() : &fresh));
    } catch (const Exception&) {
        // No file of the working priority: the save says so itself.
        return QString();
    }
}

QString TQueryMan::DeleteRefusal(const TQueryItemPtr& item) const
{
    // A query without an entry is deleted without the threshold.
    return item ? m_items.PriorityRefusal(DeleteTarget(item.get())) : QString();
}

void TQueryMan::SaveQuery(const TQueryInfo& info)
{
    const TQueryItemPtr item = ResolveItem(info);
    // The target is settled before anything is opened, so a missing working path raises with no
    // file touched. The entries in memory are not refreshed here; that takes a Reload.
    const QString file = SaveTarget(item.get());
    TConfigBase base;
    if (!base.Open(file, false, QString(), TblReadOnlyThreshold(UseDatabasePaths)))
        RaiseDatNotOpened(file, kTypeCode);
    if (info.SaveToBase(base) < 0)
        throw EConfigBase(QStringLiteral("Не удалось создать оглавление '") + info.Alias + QLatin1Char('\''));
    base.Close();
}

void TQueryMan::DeleteQuery(const TQueryInfo& info)
{
    DeleteQuery(info, ResolveItem(info));
}

void TQueryMan::DeleteQuery(const TQueryInfo& info, const TQueryItemPtr& item)
{
    const QString file = DeleteTarget(item.get());
    TConfigBase base;
    if (!base.Open(file, false, QString(), item ? TblReadOnlyThreshold(UseDatabasePaths) : 0))
        RaiseDatNotOpened(file, kTypeCode);
    info.DeleteFromBase(base);
    base.Close();
}

void TQueryMan::DeleteQueryItem(const TQueryInfo& info)
{
    // The entry is looked up once and used for both steps. The file goes first: if it cannot be
    // opened, the error leaves the entry in the catalogue.
    const TQueryItemPtr item = ResolveItem(info);
    DeleteQuery(info, item);
    if (item)
        m_items.RemoveItem(item);
}

void TQueryMan::DeleteGroup(const QString& group)
{
    // The loop runs over a copy because RemoveItem changes the collection, and the copied pointers
    // keep the entries alive meanwhile. If a deletion raises, the entries already handled are gone
    // while the rest and the group name stay.
    const std::vector<TQueryItemPtr> all = m_items.m_all;
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if (!SameText((*it)->Info->Group, group))
            continue;
        DeleteQuery(*(*it)->Info, *it);
        m_items.RemoveItem(*it);
    }
    RemoveGroupName(m_groups, group);
}

void TQueryMan::AddDatFile(const QString& file, int priority)
{
    // The file is read at the next Load, not now. Added before the first load, it fills the list
    // and so keeps Load from asking the configuration.
    AddDatFileLine(DatFiles, file, priority);
}

// ---------------------------------------------------------------------------
// SQL text

void TQueryMan::GetFromTables(const QString& sql, QStringList& tables)
{
    tables.clear();
    const QString text = sql + QLatin1Char(' ');
    const qsizetype from = text.indexOf(QLatin1String("FROM "), 0, Qt::CaseInsensitive);
    if (from < 0)
        return;
    // For "SELECT * FROM A x, B WHERE x.ID=1" from is 9 and start is 13, the blank after FROM;
    // WHERE is found at 21, which leaves "A x, B" and gives the tables A and B.
    const qsizetype start = from + 4;
    qsizetype end = -1;
    for (const char* word : {"WHERE ", "GROUP ", "ORDER ", "HAVING "}) {
        end = text.indexOf(QLatin1String(word), start, Qt::CaseInsensitive);
        if (end >= 0)
            break;
    }
    QString clause = (end < 0 ? text.mid(start) : text.mid(start, end - start)).trimmed();
    clause.remove(QLatin1Char('\r'));
    const QStringList entries = clause.split(QLatin1Char(','));
    for (qsizetype i = 0; i < entries.size() && i < 128; ++i) {
        const QString entry = entries[i].trimmed();
        // An empty piece ends the list: "A,,B" gives just A, and an empty clause gives no tables.
        if (entry.isEmpty())
            break;
        QString table = entry.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).value(0);
        table.remove(QLatin1Char('"'));
        table.remove(QLatin1Char('\''));
        tables << table.trimmed();
    }
}

void TQueryMan::AddOrderBy(QStringList& sqlLines, const QString& order)
{
    static const QRegularExpression blanks(QStringLiteral(" {2,}"));
    QString text = sqlLines.join(QLatin1Char('\n'));
    // Runs of blanks are squeezed in a copy so that ORDER and BY are found with several blanks
    // between them. When there is no ordering, the caller's lines stay as they were and get one
    // more.
    text.replace(blanks, QStringLiteral(" "));
    const qsizetype at = text.indexOf(QLatin1String("ORDER BY"), 0, Qt::CaseInsensitive);
    if (at < 0) {
        sqlLines << QStringLiteral(" ORDER BY ") + order;
        return;
    }
    sqlLines = (text.left(at) + QStringLiteral("ORDER BY ") + order).split(QLatin1Char('\n'));
}

// ---------------------------------------------------------------------------

namespace {
std::unique_ptr<TQueryMan>& Slot(int which)
{
    static std::unique_ptr<TQueryMan> catalogues[3];
    return catalogues[which];
}

TQueryMan& Made(int which, const QString& mainFile)
{
    std::unique_ptr<TQueryMan>& slot = Slot(which);
    // mainFile counts only when the catalogue is made. After a reset the next call makes a new,
    // unloaded one, and references taken before the reset must no longer be used.
    if (!slot)
        slot = std::make_unique<TQueryMan>(mainFile);
    return *slot;
}
} // namespace

TQueryMan& GlobalQueryMan()
{
    return Made(0, DefaultQueryDatName);
}

TQueryMan& TriggerQueryMan()
{
    return Made(1, QStringLiteral("trigger.dat"));
}

TQueryMan& ProcQueryMan()
{
    return Made(2, QStringLiteral("proc.dat"));
}

void InitQueryMan()
{
    GlobalQueryMan();
}

void DoneQueryMan()
{
    Slot(0).reset();
}

void CreateTriggerQueryMan()
{
    TriggerQueryMan();
}

void CreateProcQueryMan()
{
    ProcQueryMan();
}

void ReleaseQueryMans()
{
    Slot(2).reset();
    Slot(1).reset();
}
