/*
 * Loads table-type descriptions from the registered DAT files into an in-memory catalogue and
 * writes single descriptions back. LoadCatalog opens each file, ReadDatFile appends one text-only
 * entry per stored type, and Merge derives the visible list from everything read. Lookups by name
 * go through a lower-case index that is rebuilt lazily once it is marked old. Reading, saving or
 * deleting one type opens the DAT file named in its entry for the length of the call and closes
 * the part handle before the file. Changes reach the file first and the catalogue second.
 */
#include "tableforms/TTypeMan.h"

#include "common/MiscUtils.h"
#include "common/TextUtils.h"
#include "configbase/CfgRecordIO.h"
#include "configbase/DatOpen.h"
#include "database/DatCatalogue.h"
#include "database/DatFilePath.h"

#include <QDir>

namespace {

const QString kTTypeTypeCode = QStringLiteral("TT");
const QString kTypesPart = QStringLiteral("TblTypes");
const QString kToolBarPart = QStringLiteral("TFTOOLBAR");

// Key for lookups that ignore letter case. Merge compares exact designations instead, so "Abc" and
// "ABC" may both be visible while sharing the key "abc".
QString NameKey(const QString& name)
{
    return name.toLower();
}

QString TypeMessageText(int ident)
{
    switch (ident) {
    case TTS_NoTypeInfo: return QStringLiteral("Нет описания типа таблицы с именем '%s'");
    default: return QString();
    }
}

// Opens "TblTypes" of an open store, creating it when the store may be written.
int OpenTypesPart(TCustomConfigBase& base)
{
    return base.OpenPart(-1, kTypesPart, !base.IsReadOnly());
}

// A function-local static is built on the first call, so the slot does not depend on the
// initialisation order of other source files.
std::unique_ptr<TTTypeMan>& TTypeManSlot()
{
    static std::unique_ptr<TTTypeMan> slot;
    return slot;
}

} // namespace

// ---------------------------------------------------------------------------
// Errors

EXTTypeError::EXTTypeError(int ident) : Exception(FormatTexts(TypeMessageText(ident), {})) {}

EXTTypeError::EXTTypeError(int ident, const QString& arg) : Exception(FormatTexts(TypeMessageText(ident), {arg})) {}

EXTTypeError::EXTTypeError(const QString& format, const QStringList& args) : Exception(FormatTexts(format, args)) {}

// ---------------------------------------------------------------------------
// The description

void TTTypeInfo::Assign(const TTTypeInfo& source, bool withoutToolBar)
{
    // Item and Buttons are not copied. Callers set Item themselves, and an entry's own Info.Item
    // stays empty, because an entry pointing at itself would never be freed.
    if (&source == this)
        return;
    IsNew = source.IsNew;
    Name = source.Name;
    Description = source.Description;
    TmplModule = source.TmplModule;
    TmplFunc = source.TmplFunc;
    ChangedBy = source.ChangedBy;
    ChangedAt = source.ChangedAt;
    if (!withoutToolBar)
        ToolBar.Assign(source.ToolBar);
}

void TTTypeInfo::Clear()
{
    // IsNew, Item and Buttons keep their values here; LoadTTypeInfoFromItem sets the first two
    // after the call.
    for (QString* text : {&Name, &Description, &TmplModule, &TmplFunc, &ChangedBy, &ChangedAt})
        text->clear();
    ToolBar.Clear();
}

// The texts come from a collection and the buttons from a part of the same name. The inner block
// releases the collection's handle before the part is opened. If the part is missing, the result
// is false although the texts are already replaced and IsNew is already cleared.
bool TTTypeInfo::Read(TCustomConfigBase& base, int typesPart, bool textsOnly, const QString& name)
{
    Name = name;
    if (typesPart < 0)
        return false;  // no "TblTypes": the root must not be read in its place
    {
        TCfgHandle coll(base, base.OpenCollection(typesPart, name, false), true);
        if (!coll.IsValid())
            return false;
        IsNew = false;
        TCfgProps p(base, coll.Get());
        TTTypeInfoBase::Read(p);
        Name = name;  // the designation is the collection's name, not property 0
    }
    if (textsOnly)
        return true;
    TCfgHandle part(base, base.OpenPart(typesPart, name, false), false);
    if (!part.IsValid())
        return false;
    ReadTfToolBar(ToolBar, base, part.Get(), false, kToolBarPart);
    return true;
}

// Both the collection and the part are opened with creation allowed, so a new type and an existing
// one take the same path. IsNew falls last: an exception on the way leaves the description marked
// as new.
void TTTypeInfo::Write(TCustomConfigBase& base, int typesPart)
{
    {
        TCfgHandle coll(base, base.OpenCollection(typesPart, Name, true), true);
        RequireHandle(coll.Get(), QStringLiteral("коллекцию"), Name);
        TCfgProps p(base, coll.Get());
        TTTypeInfoBase::Write(p);
    }
    TCfgHandle part(base, base.OpenPart(typesPart, Name, true), false);
    RequireHandle(part.Get(), QStringLiteral("оглавление"), Name);
    WriteTfToolBar(ToolBar, base, part.Get(), kToolBarPart);
    IsNew = false;
}

void TTTypeItem::Assign(const TTTypeItem& source)
{
    if (&source == this)
        return;
    Info.Assign(source.Info, true);
    DatFile = source.DatFile;
    Priority = source.Priority;
    ReadOnly = source.ReadOnly;
}

// ---------------------------------------------------------------------------
// The collection

TTTypeItemPtr TTTypeCollect::GetItem(int index) const
{
    // An index out of range gives null, and the sign test comes before the cast to an unsigned
    // type.
    return index >= 0 && index < Count() ? m_items[static_cast<size_t>(index)] : nullptr;
}

// Compares addresses, not designations, so ResolveItem can tell an entry that is still listed from
// a namesake created by a reload.
int TTTypeCollect::IndexOf(const TTTypeItem* item) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_items[static_cast<size_t>(i)].get() == item)
            return i;
    return -1;
}

TTTypeItemPtr TTTypeCollect::GetAllItem(int index) const
{
    return index >= 0 && index < AllCount() ? m_all[static_cast<size_t>(index)] : nullptr;
}

// The entry goes into both lists because Merge rebuilds the visible one from m_all and would
// otherwise drop it. With IsNew set and no designation yet, it passes Merge without being matched
// against others.
TTTypeItemPtr TTTypeCollect::AddItem(const QString& fileName)
{
    auto item = std::make_shared<TTTypeItem>();
    item->DatFile = fileName.isEmpty() ? MainFile : fileName;
    m_items.push_back(item);
    m_all.push_back(item);
    m_indexValid = false;
    return item;
}

void TTTypeCollect::DeleteItem(const TTTypeItemPtr& item)
{
    // Holders of the entry keep it; the catalogue only lets go of it.
    std::erase(m_items, item);
    // Without this the next Merge would bring the entry back.
    std::erase(m_all, item);
    // The index still holds the removed entry, whose designation still matches its key, so Find
    // would go on returning it.
    m_indexValid = false;
}

void TTTypeCollect::ReadDatFile(TCustomConfigBase& base, int typesPart, int priority, const QString& fileName)
{
    const bool readOnly = base.IsReadOnly();
    for (const auto& [name, hasPart] : ListChildNames(base, typesPart)) {
        auto item = std::make_shared<TTTypeItem>();
        item->DatFile = fileName.isEmpty() ? MainFile : fileName;
        item->Priority = priority;
        item->ReadOnly = readOnly;
        // The result is not needed for listing: an entry whose collection does not open is kept
        // with its designation alone and IsNew still true.
        item->Info.Read(base, typesPart, true, name);
        m_all.push_back(std::move(item));
    }
}

void TTTypeCollect::ClearAll()
{
    m_items.clear();
    m_all.clear();
    m_indexValid = false;
}

// Example: A and B from a file of priority 0, then A from a file of priority 5. The first two give
// [A0, B0]; A5 beats A0, which is erased, and the list ends as [B0, A5].
void TTTypeCollect::Merge()
{
    std::vector<TTTypeItemPtr> visible;
    QHash<QString, size_t> byName;  // exact designation -> place in visible
    for (const TTTypeItemPtr& item : m_all) {
        const TTTypeInfo& info = item->Info;
        // Types added and not yet named are all listed.
        if (info.IsNew && info.Name.isEmpty()) {
            visible.push_back(item);
            continue;
        }
        const auto it = byName.constFind(info.Name);
        if (it == byName.constEnd()) {
            byName.insert(info.Name, visible.size());
            visible.push_back(item);
            continue;
        }
        // On equal priorities the entry read first stays.
        if (visible[it.value()]->Priority >= item->Priority)
            continue;
        // The replacement moves to the end.
        visible.erase(visible.begin() + static_cast<std::ptrdiff_t>(it.value()));
        // The erase moved every later entry down one place, so the stored positions are rebuilt.
        // The contains test lets the first entry keep a name, which matters for unnamed new
        // entries sharing the empty one.
        byName.clear();
        for (size_t i = 0; i < visible.size(); ++i)
            if (!byName.contains(visible[i]->Info.Name))
                byName.insert(visible[i]->Info.Name, i);
        byName.insert(info.Name, visible.size());
        visible.push_back(item);
    }
    m_items = std::move(visible);
    m_indexValid = false;
}

// The first attempt may use an old index. If the entry it yields has since been renamed, the index
// is rebuilt and the second attempt answers from current names. A name missing from the index
// gives null without a rebuild, so code that renames an entry has to call NamesChanged.
TTTypeItemPtr TTTypeCollect::Find(const QString& name) const
{
    // Unnamed new entries are indexed under the empty key, so an empty name must not reach the
    // index.
    if (name.isEmpty())
        return nullptr;
    const QString key = NameKey(name);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!m_indexValid) {
            m_index.clear();
            m_index.reserve(static_cast<qsizetype>(m_items.size()));
            for (const TTTypeItemPtr& item : m_items) {
                const QString k = NameKey(item->Info.Name);
                if (!m_index.contains(k))
                    m_index.insert(k, item);  // the first in catalogue order answers
            }
            m_indexValid = true;
        }
        const auto it = m_index.constFind(key);
        if (it == m_index.constEnd())
            return nullptr;
        // A description renamed behind the catalogue's back makes the index old.
        if (NameKey(it.value()->Info.Name) == key)
            return it.value();
        m_indexValid = false;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// The catalogue

TTTypeMan::TTTypeMan()
    : DatFileName(QDir::currentPath() + QStringLiteral("/TBLTYPES.DAT"))
{
    // The texts are narrow literals decoded with fromUtf8 below, so a row added here must be UTF-8
    // as well.
    const struct {
        const char* Key;
        const char* Hint;
        const char* Bitmap;
    } standard[] = {
        {"MEMO", "Многострочный текст", "BM_MEMO"},
        {"XFILE", "Файл...", "BM_XFILE"},
        {"MOVE_TO", "В другую группу", "BM_MOVE_TO"},
        {"COND_DRAW", "Раскраска строк", "BM_COND_DRAW"},
    };
    for (const auto& s : standard) {
        auto item = std::make_unique<TCustButItem>();
        item->Hint = QString::fromUtf8(s.Hint);
        item->BitmapName = QString::fromUtf8(s.Bitmap);
        StdButtons.Add(QString::fromUtf8(s.Key), std::move(item));
    }
}

TTTypeMan::~TTTypeMan() = default;

// AddDatFileLine edits DatFiles in place, and the line count before and after tells whether a file
// was added. A changed priority alone takes effect at the next LoadCatalog.
void TTTypeMan::AddDatFile(const QString& fileName, int priority)
{
    const qsizetype listed = DatFiles.size();
    DatFileName = AddDatFileLine(DatFiles, fileName, priority);
    if (DatFiles.size() != listed)
        LoadCatalog();
}

void TTTypeMan::LoadCatalog()
{
    // With nothing registered, the default file becomes a registered one of priority 0.
    if (DatFiles.isEmpty())
        DatFiles << DatFileLine(DatFileName, 0);

    // Everything is read aside: the catalogue in use changes only when
    // every file was read.
    TTTypeCollect fresh;
    fresh.MainFile = m_items.MainFile;
    // Starting at -1 lets a file of priority 0 become the main file. The test below is strict, so
    // priorities 0, 5, 5 choose the second file, not the third.
    int highest = -1;
    for (const QString& line : DatFiles) {
        const QString file = DatLineFile(line);
        const int priority = DatLinePriority(line);
        TConfigBase base;
        OpenDatFile(base, file, {.Kind = kTTypeTypeCode});
        if (priority > highest) {
            highest = priority;
            fresh.MainFile = file;
        }
        // A writable file without the part gets an empty one here; a read-only file without it
        // adds no entries.
        TCfgHandle types(base, OpenTypesPart(base), false);
        if (types.IsValid())
            fresh.ReadDatFile(base, types.Get(), priority, file);
        // The handle belongs to base and has to be closed before it.
        types.Close();
        base.Close();
    }
    fresh.Merge();

    // Entries added but not yet saved are absent from the fresh lists and leave the catalogue
    // here; ResolveItem still lets their holders save them.
    m_items = std::move(fresh);
    DatFileName = m_items.MainFile;
    m_loaded = true;
}

// m_loaded is set at the very end of LoadCatalog, so a load that failed is tried again on the next
// call.
void TTTypeMan::EnsureLoaded()
{
    if (!m_loaded)
        LoadCatalog();
}

TTTypeCollect& TTTypeMan::GetItems()
{
    EnsureLoaded();
    return m_items;
}

TTTypeItemPtr TTTypeMan::FindItem(const QString& name)
{
    EnsureLoaded();
    return m_items.Find(name);
}

void TTTypeMan::SetPrintHooks(const QString& name, TPrintHooks hooks)
{
    // Hooks set again for the same designation replace the earlier ones. No load is needed, as the
    // type is checked when the hooks are looked up.
    m_printHooks.insert(name.toLower(), std::move(hooks));
}

// The cheap tests come first, so a program without hooks does not load the catalogue for this
// question. The result points into m_printHooks and must not be kept across a SetPrintHooks call.
const TTTypeMan::TPrintHooks* TTTypeMan::FindPrintHooks(const QString& name)
{
    if (name.isEmpty() || m_printHooks.isEmpty() || !FindItem(name))
        return nullptr;
    const auto it = m_printHooks.constFind(name.toLower());
    return it == m_printHooks.constEnd() ? nullptr : &it.value();
}

namespace {

// The callback chooses between visible entries and all entries read. With the file, a type ORDERS
// from TBLTYPES.DAT reads "ORDERS - [TBLTYPES.DAT]"; the entry travels beside the text, so nobody
// has to parse it.
void FillNames(TTTypeList* list, bool withFile, int count, const std::function<TTTypeItemPtr(int)>& at)
{
    if (!list)
        return;
    list->clear();
    for (int i = 0; i < count; ++i) {
        const TTTypeItemPtr item = at(i);
        list->push_back({withFile ? item->Info.Name + QStringLiteral(" - [") + item->DatFile + QLatin1Char(']')
                                  : item->Info.Name,
                         item});
    }
}

} // namespace

void TTTypeMan::GetNames(TTTypeList* list, bool withFile)
{
    // The load must come first, because Count() is evaluated as an argument before FillNames runs.
    EnsureLoaded();
    FillNames(list, withFile, m_items.Count(), [this](int i) { return m_items.GetItem(i); });
}

void TTTypeMan::GetAllNames(TTTypeList* list, bool withFile)
{
    EnsureLoaded();
    FillNames(list, withFile, m_items.AllCount(), [this](int i) { return m_items.GetAllItem(i); });
}

void TTTypeMan::ReadFromItemFile(const TTTypeItem& item, const QString& name, TTTypeInfo& info)
{
    TConfigBase base;
    // Opening for reading keeps OpenTypesPart from creating a missing part during a mere look at a
    // type.
    OpenDatFile(base, item.DatFile, {.Kind = kTTypeTypeCode, .CheckKind = false, .ReadOnly = true});
    TCfgHandle types(base, OpenTypesPart(base), false);
    info.Read(base, types.Get(), false, name);
    types.Close();
    base.Close();
}

void TTTypeMan::LoadTTypeInfo(const QString& name, TTTypeInfo& info)
{
    const TTTypeItemPtr item = FindItem(name);
    if (!item)
        throw EXTTypeError(TTS_NoTypeInfo, name);
    // The entry's own spelling is passed on: asking for "orders" may find "ORDERS", and that is
    // the name to open in the file.
    ReadFromItemFile(*item, item->Info.Name, info);
    info.Item = item;
}

void TTTypeMan::LoadTTypeInfoFromItem(const TTTypeItemPtr& item, TTTypeInfo& info)
{
    // An entry added but not yet named has nothing stored that could be read.
    if (item->Info.IsNew && item->Info.Name.isEmpty())
        info.Clear();
    else
        ReadFromItemFile(*item, item->Info.Name, info);
    // Read clears IsNew and Clear leaves it alone, so both branches take the flag from the entry.
    info.IsNew = item->Info.IsNew;
    info.Item = item;
}

void TTTypeMan::OpenForChange(TConfigBase& base, const TTTypeItem& item)
{
    // The threshold is worked out at each opening, so a change of UsePriorities applies from the
    // next save or deletion.
    OpenDatFile(base, item.DatFile,
                {.Kind = kTTypeTypeCode, .CheckKind = false, .Threshold = GetReadOnlyThreshold(UsePriorities),
                 .ForWriting = true});
}

TTTypeItemPtr TTTypeMan::ResolveItem(const TTTypeInfo& info)
{
    const TTTypeItemPtr& item = info.Item;
    if (!item)
        throw EXTTypeError(TTS_NoTypeInfo, info.Name);
    // Before the first load the visible list says nothing about the entry, so it is used as it is.
    // Further down, Find ignores letter case, hence the added exact comparison: "ABC" must not
    // receive a save meant for "abc".
    if (!m_loaded || m_items.IndexOf(item.get()) >= 0)
        return item;
    // The entry left the catalogue (a reload): the entry that now stands for
    // the same type takes the save.
    if (TTTypeItemPtr current = m_items.Find(item->Info.Name); current && current->Info.Name == item->Info.Name)
        return current;
    return item;
}

void TTTypeMan::SaveTTypeInfo(TTTypeInfo& info)
{
    const TTTypeItemPtr item = ResolveItem(info);
    TConfigBase base;
    OpenForChange(base, *item);
    TCfgHandle types(base, base.OpenPart(-1, kTypesPart, true), false);
    RequireHandle(types.Get(), QStringLiteral("оглавление"), kTypesPart);
    const QString oldName = item->Info.Name;
    // Letter case counts as a rename too. With the entry at "A" and the description at "B", the
    // collection and part "A" are deleted and "B" is then written into the same file.
    if (!info.IsNew && info.Name != oldName && !oldName.isEmpty()) {
        // A rename: the old designation leaves the file.
        base.DeleteCollection(types.Get(), oldName);
        base.DeletePart(types.Get(), oldName);
    }
    info.Write(base, types.Get());
    types.Close();
    base.Close();

    // Reached after the file was written and closed, so a failed save leaves the entry's texts as
    // they were. The buttons stay out, since entries hold texts alone.
    item->Info.Assign(info, true);
    // ResolveItem may have chosen another entry than the one the description came with; later
    // saves should start from that one.
    info.Item = item;
    // Without this a lookup of the new designation would miss in the old index.
    m_items.NamesChanged();
    if (OnSaved)
        OnSaved();
}

void TTTypeMan::DeleteItem(const TTTypeItemPtr& item)
{
    if (!item)
        return;
    // A new entry was not written to its file, so it is just dropped from the lists.
    if (!item->Info.IsNew) {
        TConfigBase base;
        OpenForChange(base, *item);
        TCfgHandle types(base, base.OpenPart(-1, kTypesPart, true), false);
        RequireHandle(types.Get(), QStringLiteral("оглавление"), kTypesPart);
        base.DeleteCollection(types.Get(), item->Info.Name);
        base.DeletePart(types.Get(), item->Info.Name);
        types.Close();
        base.Close();
    }
    m_items.DeleteItem(item);
    // No file is read again: an entry hidden by the deleted one is still in m_all and becomes
    // visible through this merge.
    m_items.Merge();
}

void TTTypeMan::ShowError(const QString& text)
{
    ShowErrorBox(text, QStringLiteral("Менеджер типов таблиц"), true);
}

// ---------------------------------------------------------------------------

TTTypeMan& GlobalTTypeMan()
{
    std::unique_ptr<TTTypeMan>& slot = TTypeManSlot();
    if (!slot)
        slot = std::make_unique<TTTypeMan>();
    return *slot;
}

// References from GlobalTTypeMan() are dead after this, and a later call to it would build a new,
// unloaded catalogue.
void FreeGlobalTTypeMan()
{
    TTypeManSlot().reset();
}
