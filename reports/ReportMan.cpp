/*
 * Reads report template entries from a list of DAT files, picks the visible ones, and loads,
 * edits, saves and deletes whole templates through them. The collection keeps two vectors: the
 * entries read, and the visible subset that ResolveDuplicates derives from them. The catalogue is
 * read on first use through EnsureLoaded, and m_loaded tells whether a read is due. Loading a
 * template stores its entry in the info's Item, which SaveReport needs to find the file to write.
 * Entries are shared pointers, so one handed out can outlive its place in the vectors; ResolveItem
 * then looks for its successor before a save.
 */
#include "reports/ReportMan.h"

#include "common/MessageBox.h"
#include "common/MiscUtils.h"
#include "common/WaitBox.h"
#include "common/ProtocolView.h"
#include "configbase/CfgRecordIO.h"
#include "configbase/ConfigBase.h"
#include "database/DatCatalogue.h"
#include "database/DatFilePath.h"
#include "reports/FRWrapper.h"
#include "reports/RUtils.h"
#include "reports/ReportWindowsService.h"
#include "reports/XREditModel.h"
#include "reports/XRInfo.h"
#include "reports/XReport.h"
#include "tables/TblMan.h"

#include <QDir>
#include <QHash>
#include <QVariant>

// Lets a QVariant carry a shared entry; the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(TXRItemPtr)

namespace {

const QString kTypeCode = QStringLiteral("RE");

// A blank line separates one remark from the previous one, so the first remark gets none.
void AddRemark(QStringList& remarks, const QString& text)
{
    if (!remarks.isEmpty())
        remarks << QString();
    remarks << text;
}

// A function-local static is built on first call, so the slot does not depend on the
// initialisation order of other globals.
std::unique_ptr<TReportMan>& GlobalSlot()
{
    static std::unique_ptr<TReportMan> slot;
    return slot;
}

} // namespace

// ---------------------------------------------------------------------------
// Errors

QString ReportMessageText(int ident)
{
    // The number of "%s" places is a contract with the throwing code, which passes its arguments
    // in the same order: 13017 takes the table first, then the field.
    switch (ident) {
    case 13011: return QStringLiteral("Нет шаблона отчета\nс псевдонимом '%s'");
    case 13014: return QStringLiteral("Нечисловой тип итогового значения!\nЭлемент: '%s'\nПолоса: '%s'\nГруппа: '%s'");
    case 13015: return QStringLiteral("В источнике данных отчета нет поля '%s'");
    case 13016: return QStringLiteral("Невозможно открыть справочную таблицу '%s'");
    case 13017: return QStringLiteral("В справочной таблице '%s' нет поля '%s'");
    case 13018: return QStringLiteral("Ошибка чтения шаблона SQL-запроса '%s'.\n%s");
    case 13019: return QStringLiteral("Ошибка выполнения SQL-запроса '%s'.\n%s");
    case 13020: return QStringLiteral("В шаблоне отчета не заданы колонки!");
    case 13021: return QStringLiteral("Запрос '%s' не возвращает набор данных!");
    case 13022: return QStringLiteral("Не задан псевдоним справочной таблицы!");
    case 13023: return QStringLiteral("Не задан перечень ключевых полей основной или справочной таблицы!");
    case 13024: return QStringLiteral("Не задано поле справочной таблицы для вычисления результата!");
    case 13025: return QStringLiteral("Неравенство числа ключевых полей\nв основной и в справочной таблицах!");
    case 13026: return QStringLiteral("Не найдено описание справочной таблицы '%s'");
    case 13027: return QStringLiteral("Ошибка вычисления по справочной таблице '%s':\n%s");
    case 15032: return QStringLiteral("Ошибка вычисления формулы:\n'%s'\n%s");
    case 15033: return QStringLiteral("Тип поля '%s' отличается от ожидавшегося");
    case 15034: return QStringLiteral("Формула:\n'%s'\nдолжна возвращать логический тип!");
    default: return QString();
    }
}

namespace {

// The "%s" places of a message filled in order; the arguments are never
// read as format text themselves.
QString FormatReportMessage(int ident, const QStringList& args)
{
    const QString pattern = ReportMessageText(ident);
    QString out;
    int next = 0;
    // Only the pattern is scanned, so a "%s" inside an argument is copied as it is. For 13017 with
    // {T, F} the first place gets T and the second F; a missing argument leaves its place empty
    // and a surplus one is ignored.
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == u'%' && i + 1 < pattern.size() && pattern[i + 1] == u's') {
            out += next < args.size() ? args[next] : QString();
            ++next;
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

} // namespace

// No substitution happens here, so this form suits the messages without places, such as 13020.
EXReportError::EXReportError(int ident) : Exception(ReportMessageText(ident)), m_ident(ident) {}

EXReportError::EXReportError(int ident, const QString& arg)
    : Exception(FormatReportMessage(ident, {arg})), m_ident(ident)
{
}

EXReportError::EXReportError(int ident, const QStringList& args)
    : Exception(FormatReportMessage(ident, args)), m_ident(ident)
{
}

// ---------------------------------------------------------------------------
// The collection

TXRItemPtr TRepCollect::GetItem(int index) const
{
    // An index out of range answers null, which lets SetItem ignore it.
    return index >= 0 && index < Count() ? m_items[static_cast<size_t>(index)] : nullptr;
}

// Overwrites the entry's content in place, so everyone who holds the same shared entry sees the
// change.
void TRepCollect::SetItem(int index, const TXRItem& source)
{
    if (TXRItemPtr item = GetItem(index))
        item->Assign(source);
}

// Compares identity, not alias: an entry of the same name from another file or an earlier load is
// not found.
int TRepCollect::IndexOf(const TXRItem* item) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_items[static_cast<size_t>(i)].get() == item)
            return i;
    return -1;
}

TXRItemPtr TRepCollect::GetListItem(int index) const
{
    return index >= 0 && index < GetListCount() ? m_all[static_cast<size_t>(index)] : nullptr;
}

// Replaces the pointer in the full list only; the visible list follows at the next
// ResolveDuplicates.
void TRepCollect::SetListItem(int index, const TXRItemPtr& item)
{
    if (index >= 0 && index < GetListCount())
        m_all[static_cast<size_t>(index)] = item;
}

// The entry joins both lists and is visible at once. While its alias is empty, a ResolveDuplicates
// run would drop it from the visible list again.
TXRItemPtr TRepCollect::AddNew(int kind, const QString& fileName)
{
    auto item = std::make_shared<TXRItem>();
    item->DatFile = fileName.trimmed().isEmpty() ? MainFile : fileName;
    item->Priority = 0;
    item->Kind = static_cast<uint8_t>(kind);
    item->IsNew = true;
    m_items.push_back(item);
    m_all.push_back(item);
    return item;
}

void TRepCollect::RemoveItem(const TXRItemPtr& item)
{
    // Holders of the entry keep it; the catalogue only lets go of it.
    std::erase(m_items, item);
    // It has to leave the full list too, or the next ResolveDuplicates would make it visible
    // again.
    std::erase(m_all, item);
}

void TRepCollect::Clear()
{
    m_items.clear();
    m_all.clear();
}

// Fills only the full list; ResolveDuplicates must run afterwards before the entries become
// visible.
void TRepCollect::ReadFile(TConfigBase& base, int parentPart, int priority, bool clearFirst, const QString& fileName)
{
    if (clearFirst)
        Clear();
    const bool readOnly = base.IsReadOnly();
    for (const auto& [name, hasPart] : ListChildNames(base, parentPart)) {
        auto item = std::make_shared<TXRItem>();
        item->DatFile = fileName.trimmed().isEmpty() ? MainFile : fileName;
        // These values and the class defaults stand when the part or its PROPERTIES cannot be
        // opened; the entry is listed all the same, with kind 1 and source kind 2.
        item->Kind = 1;
        item->IsNew = false;
        item->Alias = name;
        item->Priority = priority;
        item->ReadOnly = readOnly;
        TCfgHandle part(base, base.OpenPart(parentPart, name, false), false);
        if (part.IsValid()) {
            TCfgHandle coll(base, base.OpenCollection(part.Get(), QStringLiteral("PROPERTIES"), false), true);
            if (coll.IsValid()) {
                TCfgProps p(base, coll.Get());
                p.Str(1, item->Description);
                p.Str(3, item->SourceTable);
                p.Str(18, item->TableForm);
                p.ShortByte(7, item->Kind);
                p.ShortByte(2, item->SourceKind);
            }
            // The collection lies inside the part, so it is closed first.
            coll.Close();
        }
        part.Close();
        m_all.push_back(std::move(item));
    }
}

// Rebuilds the visible list from the full one, in the order the entries were read. With system
// priority 1, an alias read at 2 and then at 5 ends with the entry of 5, since 2 < 5 and 2 > 1.
// Read at 1 and then at 5 it keeps the entry of 1, since 1 > 1 fails.
QStringList TRepCollect::ResolveDuplicates(int systemPriority)
{
    m_items.clear();
    std::vector<std::pair<QString, TXRItemPtr>> sameLevel;
    for (const TXRItemPtr& item : m_all) {
        if (!item || item->Alias.isEmpty())
            continue;
        bool known = false;
        for (TXRItemPtr& existing : m_items) {
            if (existing->Alias != item->Alias)
                continue;
            known = true;
            if (existing->Priority == item->Priority) {
                // The first entry read wins a tie; the pair keeps the file of the loser together
                // with the winner.
                sameLevel.emplace_back(item->DatFile, existing);
                continue;
            }
            // A template at or below the system priority is never replaced.
            if (existing->Priority < item->Priority && existing->Priority > systemPriority) {
                existing = item;
                break;
            }
        }
        if (!known)
            m_items.push_back(item);
    }
    QStringList protocol;
    for (const auto& [file, existing] : sameLevel) {
        // A tie no longer matters once a higher priority has replaced its winner: with system
        // priority 0, priorities 2, 2 and 5 record the tie of the twos, then 5 takes the place and
        // no line is reported.
        if (IndexOf(existing.get()) < 0)
            continue;
        protocol << DuplicateDescriptionLine(existing->Alias, file, existing->DatFile);
    }
    return protocol;
}

// ---------------------------------------------------------------------------
// The catalogue

TReportMan::TReportMan()
    : MainFile(QDir::currentPath() + QStringLiteral("/REPMAN.DAT"))
{
    // Being a replaceable function, the protocol window can be exchanged or set empty before the
    // first load; an empty one suppresses the display.
    ShowProtocol = [](const QStringList& lines, const QString& caption, quint16 options) {
        TProtocolView view(&lines, caption);
        view.Execute(options);
    };
}

TReportMan::~TReportMan() = default;

// Only registers the file. A catalogue already loaded does not change until the next
// LoadCatalogue.
void TReportMan::SetMainFile(const QString& fileName, int priority)
{
    MainFile = AddDatFileLine(DatFiles, fileName, priority);
}

void TReportMan::LoadCatalogue()
{
    // Without priorities SystemPriority keeps whatever value it was given.
    if (UsePriorities)
        SystemPriority = GetDatFilePaths()->GetSystemPriority();
    if (DatFiles.isEmpty())
        DatFiles << MainFile + QStringLiteral("=0");

    // Everything is read aside; the catalogue in use changes at the end.
    TRepCollect fresh;
    // Starting from the current main file keeps it when no file can be opened.
    fresh.MainFile = m_items.MainFile;
    // Below zero, so that a file of priority 0 can become the main file.
    int highest = -1;
    QStringList remarks;
    TPriorityRefusals lowFiles;
    const int threshold = GetReadOnlyThreshold(UsePriorities);
    for (qsizetype i = 0; i < DatFiles.size();) {
        const QString file = DatLineFile(DatFiles[i]);
        try {
            TConfigBase base;
            if (!base.Open(file, false, kTypeCode, 0)) {
                AddRemark(remarks, QStringLiteral("Файл ") + file + QStringLiteral(" не найден"));
                // The missing file leaves the list for good and is not tried by later loads. The
                // index stays, because the next line has moved into this place.
                DatFiles.removeAt(i);
                continue;
            }
            const int priority = DatLinePriority(DatFiles[i]);
            // The strict comparison keeps the first of equals: priorities 0, 3, 3 make the second
            // file the main one.
            if (priority > highest) {
                highest = priority;
                fresh.MainFile = file;
            }
            // Read here without a threshold; a save opens the file with it.
            lowFiles.Note(base, file, threshold);
            fresh.ReadFile(base, -1, priority, false, file);
            base.Close();
        } catch (const Exception& e) {
            // Unlike a missing file, a failing one stays in DatFiles and is tried again by the
            // next load. Entries read from it before the error are kept.
            AddRemark(remarks, QStringLiteral("Файл ") + file + QStringLiteral(" - ошибка:"));
            remarks += TextToLines(e.Message());
        }
        ++i;
    }
    LoadRemarks = remarks;
    // The remarks are shown while the previous catalogue is still in place.
    if (!remarks.isEmpty() && ShowProtocol)
        ShowProtocol(remarks, QStringLiteral("Замечания по перечню шаблонов отчетов"), PROT_SINGLE_CLOSE);

    // Only the full list is taken over; the visible one still holds the old entries until
    // ShowDuplicates resolves it below.
    m_items.m_all = std::move(fresh.m_all);
    m_items.MainFile = fresh.MainFile;
    m_lowFiles = std::move(lowFiles);
    ShowDuplicates();
    // A load that opened no file keeps the file new templates go to.
    if (!m_items.MainFile.isEmpty())
        MainFile = m_items.MainFile;
    // Set last, so that an exception escaping a first load leaves the catalogue marked as not
    // loaded and the next access tries again.
    m_loaded = true;
}

void TReportMan::ShowDuplicates()
{
    // Resolving is the real work here and happens even when no protocol can be shown.
    const QStringList protocol = m_items.ResolveDuplicates(SystemPriority);
    if (!protocol.isEmpty() && ShowProtocol)
        ShowProtocol(protocol, QStringLiteral("Протокол загрузки мастера отчетов"), 0);
}

void TReportMan::EnsureLoaded()
{
    if (!m_loaded)
        LoadCatalogue();
}

// The reference stays good across reloads, but its content changes: keep entries, not indexes.
TRepCollect& TReportMan::GetItems()
{
    EnsureLoaded();
    return m_items;
}

// Searches the visible entries only, so a template hidden by another priority is not found. No
// match answers null.
TXRItemPtr TReportMan::FindReport(const QString& alias)
{
    EnsureLoaded();
    for (const TXRItemPtr& item : m_items.m_items)
        if (item->Alias.compare(alias, Qt::CaseInsensitive) == 0)
            return item;
    return nullptr;
}

void TReportMan::ListDescriptions(TXRItemList* list, bool all)
{
    if (list)
        list->clear();
    // Runs before the null test, so a call without a list still loads the catalogue.
    EnsureLoaded();
    if (!list)
        return;
    for (const TXRItemPtr& item : m_items.m_items)
        if (all || item->SourceKind != 2)
            list->push_back({item->Description, item});
}

namespace {

// Alias A with description D gives "A - [D]".
void AddListed(TXRItemList& list, const TXRItemPtr& item, bool withDescription)
{
    list.push_back({withDescription ? item->Alias + QStringLiteral(" - [") + item->Description + QLatin1Char(']')
                                    : item->Alias,
                    item});
}

} // namespace

void TReportMan::ListItems(TXRItemList& list, bool withDescription, bool all)
{
    list.clear();
    EnsureLoaded();
    for (const TXRItemPtr& item : m_items.m_items)
        if (all || item->SourceKind != 2)
            AddListed(list, item, withDescription);
}

void TReportMan::ListAllItems(TXRItemList& list, bool withDescription, bool all)
{
    list.clear();
    EnsureLoaded();
    // The full list also holds the entries hidden by duplicates. It may contain null or unnamed
    // ones, which ResolveDuplicates would have skipped, so they are tested here.
    for (const TXRItemPtr& item : m_items.m_all)
        if (item && !item->Alias.isEmpty() && (all || item->SourceKind != 2))
            AddListed(list, item, withDescription);
}

// Takes the selection and order of ListItems and then swaps the alias text for the description.
void TReportMan::FillList(TXRItemList& list, bool all)
{
    ListItems(list, false, all);
    for (TXRListEntry& entry : list)
        entry.Text = entry.Item->Description;
}

// A blank file means the manager's main file at the time of the call, not at the time the entry
// was made.
QString TReportMan::FileOf(const TXRItem& item) const
{
    return item.DatFile.trimmed().isEmpty() ? MainFile : item.DatFile;
}

void TReportMan::LoadReport(const QString& alias, TXRInfo& info, bool keepRaw)
{
    const TXRItemPtr item = FindReport(alias);
    // LoadReportItems dereferences its entries, so an unknown alias has to stop here.
    if (!item)
        throw EXReportError(13011, alias);
    LoadReportItem(item, info, keepRaw);
}

void TReportMan::LoadReportItem(const TXRItemPtr& item, TXRInfo& info, bool keepRaw)
{
    LoadReportItems({{item, &info}}, keepRaw);
}

void TReportMan::LoadReportItems(const std::vector<std::pair<TXRItemPtr, TXRInfo*>>& reports, bool keepRaw)
{
    std::vector<TXRItemPtr> items;
    items.reserve(reports.size());
    bool sideBySide = true;
    for (const auto& report : reports) {
        items.push_back(report.first);
        // A single report outside editor mode makes the whole batch read one after another.
        sideBySide = sideBySide && report.second->EditorMode;
    }
    // The engine bridge is made here, not by the first of several reads.
    FRWrapper();
    // The index refers to the given list, so each info gets its own template although the reading
    // is grouped by file.
    ReadItems(items, [&](TCustomConfigBase& base, std::size_t i) {
        const TXRItemPtr& item = reports[i].first;
        TXRInfo& info = *reports[i].second;
        info.LoadFromBase(base, -1, keepRaw, item->Alias);
        // This link is what a later save resolves; without it ResolveItem raises 13011.
        info.Item = item;
        info.PrtInfo.SettingsFile = FileOf(*item);
        info.PrtInfo.SettingsPath = item->Alias;
    }, sideBySide);
}

void TReportMan::ReadItems(const std::vector<TXRItemPtr>& items,
                           const std::function<void(TCustomConfigBase& base, std::size_t index)>& read,
                           bool sideBySide)
{
    // Opening a DAT file reads it whole: each file is opened once, its
    // entries read in the given order.
    QStringList files;
    // Runs parallel to files. Entries in files X, Y, X give files {X, Y} and byFile {{0, 2}, {1}}.
    std::vector<std::vector<std::size_t>> byFile;
    QHash<QString, int> fileIndex;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const QString file = FileOf(*items[i]);
        auto it = fileIndex.constFind(file);
        if (it == fileIndex.constEnd()) {
            it = fileIndex.insert(file, int(files.size()));
            files << file;
            byFile.emplace_back();
        }
        byFile[std::size_t(*it)].push_back(i);
    }
    for (qsizetype f = 0; f < files.size(); ++f) {
        TConfigBase base;
        // Files are handled one at a time, so when a later one fails, read has already been called
        // for the entries of the earlier ones.
        if (!base.OpenReadOnly(true, files[f], false, kTypeCode, 0))
            throw EAbort();
        const std::vector<std::size_t>& indexes = byFile[std::size_t(f)];
        // A template is a tree of tens of collections: a part is worth it
        // from a few dozen on.
        if (sideBySide)
            ReadInParallel(
                base, files[f], indexes.size(), [&](TConfigBase& from, std::size_t k) { read(from, indexes[k]); }, 25);
        else
            for (std::size_t i : indexes)
                read(base, i);
        base.Close();
    }
}

TXRItemPtr TReportMan::ResolveItem(const TXRInfo& info)
{
    TXRItemPtr item = info.Item;
    if (!item)
        throw EXReportError(13011, info.Alias);
    // Without a loaded catalogue there is nothing to compare with, so the entry is taken as it is;
    // DeleteReport with reload leaves this state.
    if (!m_loaded || m_items.IndexOf(item.get()) >= 0)
        return item;
    // The entry left the catalogue (a reload, a deletion): the entry that
    // now stands for the same template takes the save.
    for (const TXRItemPtr& current : m_items.m_items)
        if (current->Alias == item->Alias)
            return current;
    // No visible entry has this alias, so the save goes through the detached entry and the file it
    // names.
    return item;
}

// With user priority 5, a template of priority 2 is saved to the main file and one of priority 5
// to its own file.
bool TReportMan::SavesAside(const TXRItem& item) const
{
    // A template below the working priority is kept as an override in the
    // main file, never in its own lower file.
    return UsePriorities && GetDatFilePaths()->GetUserPriority() > item.Priority;
}

QString TReportMan::SaveTarget(const TXRItem& item) const
{
    return SavesAside(item) ? MainFile : FileOf(item);
}

QString TReportMan::SaveRefusal(const TXRItemPtr& item) const
{
    // A new template is an entry of priority 0 over the main file (AddNew).
    TXRItem fresh;
    // Follows the same path as a real entry: if this file name is blank, FileOf falls back to the
    // manager's main file.
    fresh.DatFile = m_items.MainFile;
    return m_lowFiles.Of(SaveTarget(item ? *item : fresh));
}

QString TReportMan::DeleteRefusal(const TXRItemPtr& item) const
{
    // A deletion always works on the entry's own file, so SaveTarget, which may point to the main
    // file, does not apply.
    return item ? m_lowFiles.Of(FileOf(*item)) : QString();
}

void TReportMan::SaveReport(TXRInfo& info)
{
    const TXRItemPtr item = ResolveItem(info);
    const int working = UsePriorities ? GetDatFilePaths()->GetUserPriority() : 0;
    // Both this and the target file are worked out before the entry changes, because they depend
    // on its priority and file, which the redirect overwrites below.
    const bool redirect = SavesAside(*item);
    const QString file = SaveTarget(*item);

    TConfigBase base;
    if (!base.Open(file, false, kTypeCode, GetReadOnlyThreshold(UsePriorities)))
        throw EAbort();
    // The entry still carries the stored alias at this point; it takes the new one only after the
    // write.
    if (!info.IsNew && info.Alias != item->Alias)
        base.DeletePart(-1, item->Alias);  // renamed
    info.SaveToBase(base, -1);
    if (redirect) {
        uint8_t priority = 0;
        // The copy now ranks with the file it went to; the user priority stands in when that file
        // gives none.
        item->Priority = base.GetPriority(priority) ? priority : working;
        item->DatFile = file;
        item->ReadOnly = false;
    }
    base.Close();
    // Must precede the reset of IsNew, which chooses between the words for created and changed.
    WriteMetaDataChange((item->IsNew ? QStringLiteral("Создан") : QStringLiteral("Изменен")) +
                            QStringLiteral(" шаблон отчета ") + info.Alias,
                        QString());

    item->IsNew = false;
    item->Alias = info.Alias;
    item->Description = info.Caption;
    item->Kind = info.TemplateKind;
    // For kind 3 the entry keeps its table, form and source kind, since the info's values are not
    // copied.
    if (item->Kind != 3) {
        item->SourceTable = info.TableAlias;
        item->TableForm = info.TableFormAlias;
        item->SourceKind = info.SourceKind;
    }
    // ResolveItem may have chosen another entry than the info came with; the next save should
    // start from this one.
    info.Item = item;
    // A copy saved at a higher priority hides the template it stands in for.
    std::erase_if(m_items.m_items, [&](const TXRItemPtr& other) {
        // Only the visible list is thinned. The hidden entry stays in the full list, so
        // ListAllItems still shows it and a later resolve can bring it back.
        return other != item && other->Priority < item->Priority &&
               other->Alias.compare(item->Alias, Qt::CaseInsensitive) == 0;
    });
    // Called last, when the file is closed and the entry and lists already show the saved state.
    if (OnSaved)
        OnSaved();
}

void TReportMan::DeleteReport(const TXRItemPtr& item, bool reload)
{
    if (!item)
        return;
    TConfigBase base;
    // A file that cannot be opened ends the call before the catalogue is touched.
    if (!base.Open(FileOf(*item), false, kTypeCode, GetReadOnlyThreshold(UsePriorities)))
        throw EAbort();
    // A new entry has no part in the file, so there is nothing to delete or log; it only leaves
    // the lists.
    if (!item->IsNew) {
        base.DeletePart(-1, item->Alias);
        WriteMetaDataChange(QStringLiteral("Удален шаблон отчет ") + item->Alias, QString());
    }
    m_items.RemoveItem(item);
    if (reload) {
        // The next access through EnsureLoaded reads the files again. Until then the list is
        // resolved from the entries in memory, where a template the deleted one had hidden can
        // take its place.
        m_loaded = false;
        ShowDuplicates();
    }
    base.Close();
}

bool TReportMan::CheckAlias(const TXRInfo& info)
{
    const QString alias = info.Alias.trimmed();
    if (alias.isEmpty()) {
        ReportError(QStringLiteral("Не задан псевдоним отчета!"));
        return false;
    }
    EnsureLoaded();
    for (const TXRItemPtr& item : m_items.m_items) {
        // The template's own entry is skipped, or keeping its alias unchanged would count as a
        // clash.
        if (item == info.Item || item->Alias.compare(alias, Qt::CaseInsensitive) != 0)
            continue;
        ShowInfoBox(QStringLiteral("Псевдоним '") + alias + QStringLiteral("' уже используется.\nВведите другое имя!"));
        return false;
    }
    return true;
}

bool TReportMan::EditReport(QObject* owner, const TXRItemPtr& item, bool readOnly, const TXRInfo* source)
{
    TWaitCursor wait;
    if (!item)
        return false;
    if (item->Kind == 2)
        throw Exception(QStringLiteral("Составные отчеты находятся в разработке"));
    // Exactly one of the two is filled: kind 1 works on the Info inside the editor model,
    // otherwise a separate info is made. The reference below hides the difference from the loading
    // code.
    std::unique_ptr<TXREditModel> model;
    std::unique_ptr<TXRInfo> own;
    if (item->Kind == 1) {
        model = std::make_unique<TXREditModel>(this);
        model->ViewOnly = readOnly;
    } else {
        own = std::make_unique<TXRInfo>();
    }
    TXRInfo& info = model ? model->Info : *own;
    // Ties the content to the entry and aims both at the main file, where a new template will be
    // stored.
    const auto link = [&] {
        info.Item = item;
        item->DatFile = m_items.MainFile.isEmpty() ? MainFile : m_items.MainFile;
        info.PrtInfo.SettingsFile = item->DatFile;
    };
    if (source) {
        // Given content takes precedence over whatever the entry has stored, and nothing is read
        // from a DAT file.
        info.Assign(*source, false);
        link();
    } else if (item->IsNew && item->Alias.isEmpty()) {
        info.Clear();
        link();
        info.PrtInfo.LoadDefaults();
    } else {
        // Has to come before link, which replaces the entry's DatFile: a new entry that already
        // has an alias is first read from the file it names and only then aimed at the main file.
        LoadReportItem(item, info, false);
        if (item->IsNew)
            link();
    }
    // Set after the content is in place, so that the entry decides both values and not the loaded
    // or assigned template.
    info.IsNew = item->IsNew;
    info.TemplateKind = item->Kind;

    if (model) {
        model->Load();
        return TService<IReportTemplateWindows>::Get().EditTemplate(owner, *model);
    }
    if (info.IsNew) {
        // Gives both the entry and the info a starting name; CheckAlias below refuses it if
        // another visible template already uses it.
        item->Alias = info.Alias = QStringLiteral("NewReport");
        item->Description = info.Caption = QStringLiteral("Новый отчет");
    }
    // A refused alias opens the designer again with the edits still in info. The loop ends when
    // the designer answers false, the user declines to save, or the save is done.
    while (FRWrapper().DesignReport(info)) {
        if (ShowMessageBox(QStringLiteral("Сохранить внесенные изменения?"), QString(), MB_YESNO | MB_ICONQUESTION) !=
            IDYES)
            break;
        if (CheckAlias(info)) {
            SaveReport(info);
            break;
        }
    }
    return true;
}

bool TReportMan::RunReport(QObject* owner, const QString& alias)
{
    // Exceptions of the Exception family end here as a message box and a false answer; others pass
    // through to the caller.
    try {
        TXReport report;
        report.SetRepAlias(alias);
        QString sourceAlias = QString::number(0);
        const bool built = report.BuildReport(nullptr, sourceAlias, nullptr, QString());
        // A report that was not built is not printed, and the caller learns of it through the
        // false result.
        if (built)
            report.Print(owner, 0);
        return built;
    } catch (const Exception& e) {
        ReportError(e.Message());
        return false;
    }
}

bool TReportMan::ShowList(QObject* owner, QString* chosenAlias, QStringList* chosenAliases, bool importMode)
{
    TXRListRequest request;
    request.Chooser = chosenAlias != nullptr;
    // Several aliases can be chosen only when both pointers are given; chosenAliases alone opens
    // the plain browser.
    request.Multiple = request.Chooser && chosenAliases != nullptr;
    request.ImportMode = importMode;
    const bool accepted = TService<IReportTemplateWindows>::Get().ShowList(owner, *this, request);
    // A browser has no choice to confirm, so how its window was closed does not matter.
    if (!request.Chooser)
        return true;
    if (!accepted)
        return false;
    // The chosen aliases are appended to what the caller's list already holds, and chosenAlias
    // stays untouched in this case.
    if (request.Multiple)
        *chosenAliases << request.ChosenAliases;
    else
        *chosenAlias = request.SelectedAlias;
    return true;
}

void TReportMan::ReportError(const QString& text)
{
    ShowErrorBox(text, QStringLiteral("Менеджер отчетов"), true);
}

// ---------------------------------------------------------------------------

TReportMan* GetReportMan()
{
    // Null before InitReportMan and after DoneReportMan. The slot keeps ownership, so callers must
    // not delete the result.
    return GlobalSlot().get();
}

void InitReportMan()
{
    // A second call destroys the earlier manager, and pointers taken from GetReportMan before it
    // become invalid.
    GlobalSlot() = std::make_unique<TReportMan>();
}

void DoneReportMan()
{
    // Frees the manager at a chosen moment instead of during static destruction. Entries still
    // held elsewhere survive, being shared.
    GlobalSlot().reset();
}
