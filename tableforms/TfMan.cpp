/*
 * Keeps a catalogue of table-form descriptions spread over DAT files with priorities, and reads,
 * writes and deletes them there. LoadCatalog turns the files of m_datFiles into items and Resolve
 * picks one item per exact alias; m_all keeps the overridden ones too, so that a deletion can
 * bring one back. GetItems, FindItem and the alias lists load on demand, so files are added before
 * the first of these calls or wait for the next load. Full descriptions are read by opening an
 * item's file again, and a save writes the file first and then updates the shared item.
 */
#include "tableforms/TfMan.h"

#include "common/MessageBox.h"
#include "common/ProtocolView.h"
#include "common/TextUtils.h"
#include "configbase/ConfigBase.h"
#include "configbase/ConfigBaseFile.h"
#include "database/DatCatalogue.h"
#include "database/DatFilePath.h"
#include "tableforms/TfCom.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>

#include <algorithm>

namespace {

const QString kTypeCode = QStringLiteral("TF");
const QString kDatName = QStringLiteral("TFMAN.DAT");

// Opens a table-form DAT file or raises: a file that does not open must
// never pass for a file without descriptions.
void OpenFormFile(TConfigBase& base, const QString& path, bool readOnly, const QString& typeCode, int threshold)
{
    const bool opened = readOnly ? base.OpenReadOnly(true, path, false, typeCode, threshold)
                                 : base.Open(path, false, typeCode, threshold);
    // The message takes its wording from kTypeCode, not from typeCode, so it reads the same
    // whatever type the caller asked to open with.
    if (!opened)
        throw EConfigBase(QStringLiteral("Не могу открыть файл ") + DatContentsPlural(kTypeCode) + QStringLiteral(":\n")
                          + path);
}

} // namespace

QString TfManString(int id)
{
    switch (id) {
    case TFS_NoTfAlias: return QStringLiteral("Не задан псевдоним табличной формы");
    case TFS_NoTfInfo: return QStringLiteral("Нет описания табличной формы\nс псевдонимом '%s'");
    case TFS_BadTfInfo: return QStringLiteral("Ошибка в описании табличной формы '%s'");
    // An unknown id gives an empty text, and an ETfError made from it then carries only its code.
    default: return QString();
    }
}

ETfError ETfError::ResFmt(int id, const QString& argument)
{
    QString text = TfManString(id);
    // Only the first "%s" is replaced, and the inserted argument is not searched again.
    // TFS_NoTfInfo with "ORD" ends in 'ORD'; a text without a place for the argument stays whole.
    const qsizetype at = text.indexOf(QLatin1String("%s"));
    if (at >= 0)
        text.replace(at, 2, argument);
    return ETfError(id, text);
}

// ---------------------------------------------------------------------------
// Items

void TTfItem::Assign(const TTfItem& other)
{
    if (&other == this)
        return;
    New = other.New;
    Alias = other.Alias;
    Caption = other.Caption;
    TblAlias = other.TblAlias;
    ScreenForm = other.ScreenForm;
    CanLookup = other.CanLookup;
    DatFile = other.DatFile;
    Priority = other.Priority;
    ReadOnlyFile = other.ReadOnlyFile;
}

void TTfItem::SetReadOnlyRequest(bool value, const QString* reason)
{
    // A call without a reason clears the one left by an earlier request, so an old text can't show
    // up with a new opening.
    ReadOnlyRequest = value;
    ReadOnlyReason = reason ? *reason : QString();
}

TTfItemPtr TTfCollect::GetItem(int index) const
{
    return index >= 0 && index < Count() ? m_items[static_cast<size_t>(index)] : nullptr;
}

// Compares by identity, not by alias: a second item with the same alias is not a match, and -1
// means the item is not in the resolved list.
int TTfCollect::IndexOf(const TTfItem* item) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_items[static_cast<size_t>(i)].get() == item)
            return i;
    return -1;
}

TTfItemPtr TTfCollect::AddItem(const QString& datFile)
{
    auto item = std::make_shared<TTfItem>();
    item->DatFile = IsEmptyValue(datFile) ? m_defaultFile : datFile;
    // The item enters both lists. Resolve rebuilds m_items from m_all, so an item missing from
    // m_all would vanish at the next deletion with reload; one still without an alias is dropped
    // there anyway.
    m_items.push_back(item);
    m_all.push_back(item);
    return item;
}

// The argument must be the caller's own pointer and not a reference to an entry of AllItems(),
// because erasing shifts the entries while they are compared with it.
void TTfCollect::RemoveItem(const TTfItemPtr& item)
{
    std::erase(m_items, item);
    std::erase(m_all, item);
}

TTfItemPtr TTfCollect::Find(const QString& alias) const
{
    for (const TTfItemPtr& item : m_items)
        if (CompareTextNoCase(item->Alias, alias) == 0)
            return item;
    return nullptr;
}

// ---------------------------------------------------------------------------
// The catalogue

TTfMan::TTfMan()
    : m_currentFile(QDir::currentPath() + QLatin1Char('/') + kDatName)
{
    // The default can be replaced or emptied by the program; LoadCatalog tests it before the call.
    ShowProtocol = [](const QStringList& lines, const QString& caption) {
        TProtocolView view(&lines, caption);
        view.Execute(0);
    };
}

TTfMan::~TTfMan()
{
    // Components may outlive the catalogue, so each one is cut loose here and keeps no pointer to
    // a destroyed object.
    for (TTfCom* component : m_components) {
        component->m_registered = false;
        component->m_catalogue = nullptr;
    }
}

void TTfMan::AddDatFile(const QString& path, int priority)
{
    const QString resolved = ResolveDatFileName(path);
    bool found = false;
    for (TTblDatFile& file : m_datFiles) {
        if (file.Path.compare(resolved, Qt::CaseInsensitive) == 0) {
            // A file added twice is kept once with the higher priority: 20 and then 50 gives 50,
            // and 50 and then 20 stays 50.
            file.Priority = std::max(file.Priority, priority);
            found = true;
            break;
        }
    }
    if (!found)
        m_datFiles.push_back({resolved, priority});
    // Set for a file already known as well. The next load replaces this choice with the default
    // file it works out.
    m_currentFile = resolved;
}

void TTfMan::EnsureLoaded()
{
    if (!m_loaded)
        LoadCatalog();
}

TTfCollect& TTfMan::GetItems()
{
    EnsureLoaded();
    return m_items;
}

TTfItemPtr TTfMan::FindItem(const QString& alias)
{
    EnsureLoaded();
    return m_items.Find(alias);
}

// Works in one pass over the items in load order. The result keeps the order in which aliases
// first appeared, since a winner takes the place of the item it overrides.
std::vector<TTfItemPtr> TTfMan::Resolve(const std::vector<TTfItemPtr>& all, QStringList& protocol) const
{
    // Descriptions at or below the system priority are never replaced.
    const int system = GetTblPriorities().System;
    std::vector<TTfItemPtr> merged;
    // The key is the exact alias, so spellings that differ in letter case stay separate items
    // here, while Find returns the first of them.
    QHash<QString, size_t> byAlias; // exact alias -> place in merged
    std::vector<std::pair<TTfItemPtr, TTfItemPtr>> sameLevel;
    for (const TTfItemPtr& item : all) {
        if (item->Alias.isEmpty())
            continue;
        const auto it = byAlias.constFind(item->Alias);
        if (it == byAlias.constEnd()) {
            byAlias.insert(item->Alias, merged.size());
            merged.push_back(item);
            continue;
        }
        // A reference into merged, so assigning to it swaps the winner in. It stays valid because
        // merged grows only in the branch above, which leaves the step.
        TTfItemPtr& existing = merged[it.value()];
        // With a system priority of 30, an item of 50 gives way to one of 80, but one of 30 stays
        // even against 80. At equal priority the first one read stays and the pair is noted.
        if (existing->Priority == item->Priority)
            sameLevel.emplace_back(item, existing);
        else if (existing->Priority < item->Priority && existing->Priority > system)
            existing = item;
    }
    // Reported only after the pass, when the winners are known: two items of 50 are no conflict if
    // a later one of 80 replaced them both.
    for (const auto& [item, existing] : sameLevel) {
        if (merged[byAlias.value(existing->Alias)] != existing)
            continue;
        protocol << QStringLiteral("Описание '") + existing->Alias
                        + QStringLiteral("' содержится одновременно в дат-файлах ") + item->DatFile
                        + QStringLiteral(" и ") + existing->DatFile;
    }
    return merged;
}

void TTfMan::LoadCatalog()
{
    // Without added files the catalogue rests on the current file alone, which is TFMAN.DAT in the
    // working folder unless it was set otherwise.
    if (m_datFiles.empty())
        m_datFiles.push_back({m_currentFile, 0});

    // Everything is read aside first: the catalogue in use changes only
    // when every file was read.
    std::vector<TTfItemPtr> all;
    QString defaultFile;
    int best = -1;
    TPriorityRefusals lowFiles;
    const int threshold = TblReadOnlyThreshold(m_usePriorities);
    for (const TTblDatFile& file : m_datFiles) {
        TConfigBase base;
        OpenFormFile(base, file.Path, false, kTypeCode, 0);
        // The comparison is strict, so the first file of the highest priority becomes the default:
        // priorities 0, 50, 50 choose the second file.
        if (file.Priority > best) {
            best = file.Priority;
            defaultFile = file.Path;
        }
        const bool readOnly = base.IsReadOnly();
        // Read here without a threshold; a save opens the file with it.
        lowFiles.Note(base, IsEmptyValue(file.Path) ? defaultFile : file.Path, threshold);
        for (const QString& name : ListChildren(base, -1, false)) {
            auto item = std::make_shared<TTfItem>();
            item->Alias = name;
            item->DatFile = IsEmptyValue(file.Path) ? defaultFile : file.Path;
            item->Priority = file.Priority;
            item->ReadOnlyFile = readOnly;
            item->New = false;
            TCfgHandle coll(base, base.OpenPath(-1, name + QStringLiteral("\\PROPERTY"), true, false), true);
            // An alias whose PROPERTY part can't be opened still gets its item, with caption,
            // table alias, screen form and lookup flag left at their defaults.
            if (coll.IsValid()) {
                TCfgProps p(base, coll.Get());
                p.Str(1, item->Caption);
                p.Str(2, item->TblAlias);
                p.Bool(3, item->CanLookup);
                p.Str(17, item->ScreenForm);
            }
            all.push_back(std::move(item));
        }
        base.Close();
    }

    QStringList protocol;
    // Resolve has to read the list before the next line moves it away.
    m_items.m_items = Resolve(all, protocol);
    m_items.m_all = std::move(all);
    m_items.m_defaultFile = defaultFile;
    m_currentFile = defaultFile;
    m_lowFiles = std::move(lowFiles);
    m_loaded = true;
    m_loadProtocol = protocol;
    // Shown last, when the new state is complete and marked as loaded, so a handler that asks for
    // items doesn't start another load.
    if (!protocol.isEmpty() && ShowProtocol)
        ShowProtocol(protocol, QStringLiteral("Протокол загрузки мастера табличных форм"));
}

void TTfMan::ListAliases(TTfList& list)
{
    EnsureLoaded();
    list.clear();
    for (const TTfItemPtr& item : m_items.m_items)
        list.push_back({item->Alias, item});
}

void TTfMan::ListAllAliases(TTfList& list)
{
    EnsureLoaded();
    list.clear();
    for (const TTfItemPtr& item : m_items.m_all)
        if (!item->Alias.isEmpty())
            list.push_back({item->Alias, item});
}

void TTfMan::LoadTfInfo(const QString& alias, TTfInfo& info, bool keepRaw, bool withTableType,
                        bool mergeTypeButtons)
{
    if (alias.isEmpty())
        throw ETfError::Res(TFS_NoTfAlias);
    const TTfItemPtr item = FindItem(alias);
    if (!item)
        throw ETfError::ResFmt(TFS_NoTfInfo, alias);
    LoadTfInfoFromItem(item, info, keepRaw, withTableType, mergeTypeButtons);
}

void TTfMan::LoadTfInfoFromItem(const TTfItemPtr& item, TTfInfo& info, bool keepRaw, bool withTableType,
                                bool mergeTypeButtons)
{
    TConfigBase base;
    OpenFormFile(base, item->DatFile, true, QString(), 0);
    const bool found = info.ReadParts(base, -1, keepRaw, withTableType, mergeTypeButtons, item->Alias, Tables);
    base.Close();
    // An item whose description is gone from its file is a description
    // fault: left unread it would go on as a form without alias.
    if (!found)
        throw ETfError::ResFmt(TFS_NoTfInfo, item->Alias);
    // SaveTfInfo finds its item through this link. It doesn't keep the item alive, so a
    // description can outlast its item.
    info.Item = item;
}

void TTfMan::LoadTfInfos(const std::vector<TTfItemPtr>& items, const std::vector<TTfInfo*>& infos, bool keepRaw)
{
    // Surplus entries of the longer list are left untouched.
    const std::size_t count = std::min(items.size(), infos.size());
    for (std::size_t begin = 0; begin < count;) {
        // The forms of one file in a row are read over one opening.
        std::size_t end = begin + 1;
        // Only neighbours are grouped: files A, A, B, A take three openings, so callers gain by
        // passing items sorted by file.
        while (end < count && items[end]->DatFile == items[begin]->DatFile)
            ++end;
        const QString& file = items[begin]->DatFile;
        TConfigBase base;
        OpenFormFile(base, file, true, QString(), 0);
        ReadInParallel(base, file, end - begin, [&](TConfigBase& from, std::size_t k) {
            // k counts from the start of the group: with begin 2, k 1 is entry 3. Each call writes
            // only the description of its own index, so the pointers in infos must differ.
            const std::size_t i = begin + k;
            infos[i]->ReadParts(from, -1, keepRaw, false, false, items[i]->Alias, Tables);
            infos[i]->Item = items[i];
        });
        base.Close();
        begin = end;
    }
}

QString TTfMan::SaveTarget(const TTfItem& item) const
{
    const int working = m_usePriorities ? GetTblPriorities().Working : 0;
    // With a working priority of 100, an item of 50 goes to the current file, while one of 100
    // stays in its own. With priorities switched off nothing moves.
    const bool moving = m_usePriorities && item.Priority < working;
    return ChooseDatFile(kDatName, moving ? m_currentFile : item.DatFile);
}

QString TTfMan::SaveRefusal(const TTfItemPtr& item) const
{
    // Asks SaveTarget, as the save itself does, so the refusal concerns the very file that would
    // be written.
    return m_lowFiles.Of(item ? SaveTarget(*item) : ChooseDatFile(kDatName, m_currentFile));
}

QString TTfMan::DeleteRefusal(const TTfItemPtr& item) const
{
    return item && !item->New ? m_lowFiles.Of(item->DatFile) : QString();
}

void TTfMan::SaveTfInfo(TTfInfo& info, bool withTableType)
{
    const TTfItemPtr item = info.Item.lock();
    // The item was destroyed since the description was read, so there is no file to save to.
    if (!item)
        throw ETfError::ResFmt(TFS_NoTfInfo, info.Alias);
    info.CheckStorable(); // before a rename deletes the old part
    const int working = m_usePriorities ? GetTblPriorities().Working : 0;
    // Taken, like the target, before the item changes: further down its priority and file are
    // overwritten, and the answer would then differ.
    const bool moving = m_usePriorities && item->Priority < working;
    const QString target = SaveTarget(*item);

    TConfigBase base;
    OpenFormFile(base, target, false, QString(), TblReadOnlyThreshold(m_usePriorities));
    QString audit = QStringLiteral("Созданно описание табличной формы ");
    if (!info.IsNew()) {
        // Parts are stored under the alias, so writing under a new name would leave the old part
        // beside it.
        if (info.Alias != item->Alias && !item->Alias.isEmpty())
            base.DeletePart(-1, item->Alias); // renamed
        audit = QStringLiteral("Изменено описание табличной формы ");
    }
    info.WriteParts(base, -1, withTableType, Tables);
    // The item now stands for the copy in the target file and takes that file's priority, or the
    // working one if the file has none. This needs the file still open. The description in the
    // former file is not deleted.
    if (moving) {
        uint8_t priority = 0;
        item->Priority = base.GetPriority(priority) ? priority : working;
        item->DatFile = target;
        item->ReadOnlyFile = false;
    }
    base.Close();

    // Reached only after the write, so a file that fails to open leaves the item as it was. Both
    // lists share the item and see the new values at once.
    item->New = false;
    item->Alias = info.Alias;
    item->Caption = info.Caption;
    item->TblAlias = info.TblAlias;
    item->CanLookup = info.CanLookup != 0;
    item->ScreenForm = info.ScreenForms;
    if (OnSaved)
        OnSaved();
    WriteMetaDataChange(audit + info.Alias, QString());
}

void TTfMan::DeleteTfInfo(const TTfItemPtr& item, bool reload)
{
    if (!item)
        return;
    std::unique_ptr<TConfigBase> base;
    // An item never stored has nothing in a file: no file is opened and no audit event written,
    // only its window and list entries go.
    if (!item->New) {
        base = std::make_unique<TConfigBase>();
        OpenFormFile(*base, item->DatFile, false, QString(), TblReadOnlyThreshold(m_usePriorities));
        base->DeletePart(-1, item->Alias);
        WriteMetaDataChange(QStringLiteral("Удалено описание табличной формы ") + item->Alias, QString());
    }
    if (item->OpenWindow) {
        // The window library owns the window; its close() slot is reached by name.
        QMetaObject::invokeMethod(item->OpenWindow, "close");
        // Lets pending events of the closing window run while the item is still in the lists.
        QCoreApplication::processEvents();
    }
    m_items.RemoveItem(item);
    if (reload) {
        QStringList protocol; // the duplicates were reported by the load
        // Brings forward what the deleted item had hidden: with an alias in files of 50 and 100,
        // deleting the item of 100 makes that of 50 the current one. Clearing the loaded flag
        // makes the next access read the files again.
        m_items.m_items = Resolve(m_items.m_all, protocol);
        m_loaded = false;
    }
    if (base)
        base->Close();
}

void TTfMan::RegisterTfCom(TTfCom* component)
{
    if (!component)
        return;
    // The pointer is not owned, so a component must unregister before it is destroyed.
    m_components.push_back(component);
    component->m_registered = true;
    component->m_catalogue = this;
}

void TTfMan::UnregisterTfCom(TTfCom* component)
{
    const auto it = std::find(m_components.begin(), m_components.end(), component);
    if (it == m_components.end())
        return;
    m_components.erase(it);
    component->m_registered = false;
    component->m_catalogue = nullptr;
}

TTfCom* TTfMan::FindTfCom(const QString& alias, const QString& tableType, bool lookupMode) const
{
    // Passes over components barred from lookups in lookup mode, and those already bound unless
    // they serve several forms.
    const auto skipped = [&](const TTfCom* c) { return (lookupMode && c->NoLookupMode) || (c->IsBound() && !c->MultiForm); };
    if (!alias.isEmpty()) {
        // Goes from the newest registration to the oldest and tests both kinds of match on each,
        // so a newer "ORD*" wins over an older exact "ORDERS".
        for (auto it = m_components.rbegin(); it != m_components.rend(); ++it) {
            const TTfCom* c = *it;
            if (skipped(c))
                continue;
            if (c->TfAlias == alias)
                return *it;
            const qsizetype star = c->TfAlias.indexOf(QLatin1Char('*'));
            // For "ORD*" the star is at 3, and "ORDERS" matches on its first three letters. A lone
            // "*" matches every alias that isn't empty.
            if (star >= 0 && c->TfAlias.left(star) == alias.left(star))
                return *it;
        }
    }
    // Reached only when no component fits the alias, so a match by alias outranks a newer one by
    // table type.
    if (!tableType.isEmpty())
        for (auto it = m_components.rbegin(); it != m_components.rend(); ++it)
            if (!skipped(*it) && (*it)->TblType == tableType)
                return *it;
    return nullptr;
}

QString TTfMan::SubstituteKeyValue(const QString& text, const QString& value)
{
    // Works on a copy, and an "@" inside the value is not replaced again.
    return QString(text).replace(QLatin1Char('@'), value);
}

void ShowTfManagerMessage(const QString& alias, const QString& text)
{
    ShowMessageBox(QStringLiteral("Табл. форма:  ") + alias + QLatin1Char('\n') + text,
                   QStringLiteral("Менеджер табличных форм"), MB_ICONEXCLAMATION);
}

namespace {
std::unique_ptr<TTfMan>& TfManSlot()
{
    static std::unique_ptr<TTfMan> slot;
    return slot;
}
} // namespace

TTfMan& GlobalTfMan()
{
    std::unique_ptr<TTfMan>& slot = TfManSlot();
    if (!slot)
        slot = std::make_unique<TTfMan>();
    return *slot;
}

void FreeGlobalTfMan()
{
    // References obtained from GlobalTfMan end here. A later call makes a new catalogue, not
    // loaded and without the files, components and handlers of the old one.
    TfManSlot().reset();
}
