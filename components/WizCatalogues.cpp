/*
 * Gives plug-in libraries the program's query and business procedure catalogues as tables of plain
 * function slots. A call arrives with handles and library texts, which are turned into program
 * objects and strings; the catalogue does the work, and the results go back as lent or owned
 * handles, texts or flags. Slots that are alike in both catalogues share one template, while
 * storing and moving follow each catalogue's own rules. A description belongs to a file item
 * through a weak link, and slots that need the file throw without it. Stand-alone managers serve a
 * private catalogue through the same slots.
 */
#include "components/WizCatalogues.h"

#include "admin/AdmUser.h"
#include "common/MessageBox.h"
#include "common/PlatformInfo.h"
#include "components/WizServices.h"
#include "database/DatFilePath.h"
#include "database/ServerStoredObject.h"
#include "platform/db/Database.h"
#include "procedures/BPMan.h"
#include "queries/QueryMan.h"
#include "tableforms/TTypeEdit.h"
#include "tableforms/TfMan.h"

namespace TalvekComponent {

// The manager's base class receives the address of this constant, not a copy, so it has to live as
// long as the managers do. A changed value would no longer match the id a library was built with.
const TalvekGuid IID_IQueryManager = {0x3F962858, 0x9527, 0x45EA, {0x9E, 0x31, 0x71, 0x59, 0x69, 0x1C, 0xE2, 0xCF}};
const TalvekGuid IID_IBPManager = {0xD3379238, 0x2579, 0x4925, {0xA6, 0x2F, 0xF3, 0x46, 0xBB, 0xA2, 0xB0, 0x18}};

namespace {

// Turns a handle into a shared pointer. Get resolves the handle for the expected kind, then Keep
// is asked for shared ownership, which is joined to the typed pointer. If Keep yields nothing, the
// result owns nothing, so it must not be stored beyond the call.
template <class T>
std::shared_ptr<T> Described(TalvekHandle handle, int kind)
{
    T* object = &H().Get<T>(handle, kind);
    if (std::shared_ptr<void> keep = H().Keep(handle))
        return std::shared_ptr<T>(keep, object);
    // Lent for the call by its holder, who outlives it.
    return std::shared_ptr<T>(std::shared_ptr<T>{}, object);
}

bool SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Appends and never clears, so a caller that wants a fresh list has to empty the target first.
// Each entry carries its text and a lent handle to its description.
template <class List>
void FillFrom(TWizList& target, const List& entries, int kind)
{
    for (const auto& entry : entries)
        target.Entries.push_back({entry.Text, H().Lend(kind, entry.Info)});
}

// A list of texts the catalogue owns, lent as one list object.
TalvekHandle LendTexts(std::shared_ptr<TWizList>& slot, const QStringList& texts)
{
    // The list is made once and reused: a later call overwrites the texts of the same object, so a
    // library still holding the earlier list sees the new contents.
    if (!slot)
        slot = std::make_shared<TWizList>();
    slot->SetTexts(texts);
    return H().Lend(TALVEK_H_LIST, slot);
}

// Builds the long text and, beside it, a short list of names. The head "Sales [Monthly]" appears
// whole in the text and as "• Sales" in the list. A head without " [" stays whole, since left()
// with -1 returns the full string; a name that itself contains " [" is cut there.
void ShowAll(const QString& caption, const std::vector<std::pair<QString, QString>>& entries)
{
    QString text;
    QStringList list;
    for (const auto& [head, body] : entries) {
        text += QStringLiteral("• ") + head + u'\n' + u'\n' + body + u'\n' + QString(70, u'-') + u'\n';
        list << QStringLiteral("• ") + head.left(head.indexOf(QStringLiteral(" [")));
    }
    TService<IWizardWindows>::Get().ShowView(caption, text, list);
}

// The font record's text is handed to the settings service directly, so the service works on the
// library's own record. The null handle is refused before the lookup.
void SyncFont(TalvekHandle font, const TalvekText* key, const TalvekText* description, int32_t save)
{
    if (!font)
        RaiseInvalidArgument();
    auto& record = H().Get<TWizText>(font, TALVEK_H_FONT);
    TService<IWizardWindows>::Get().SyncFontSetting(record.Text, InText(key), InText(description), (save & 0xFF) != 0);
}

// Only the low byte of the word counts: 0x00000100 is false and 0x00000101 is true. Testing the
// whole word would let the upper three bytes change the answer.
bool Flag(int32_t word)
{
    return (word & 0xFF) != 0;
}

// ---- what the two catalogues' slots share

TQueryItemPtr ItemOf(const TQueryInfo& info);
// These two declarations must stand before the templates. When ItemOf is called with a
// template-dependent argument, a later definition would be found only through the argument's own
// namespace, not in this unnamed one.
TBPItemPtr ItemOf(const TBPInfo& info);

// Declared without a body, so using the shared slots with a catalogue that has no specialization
// fails at compile time.
template <class Catalogue>
struct TCatalogueOf;
template <>
struct TCatalogueOf<TQueryMan> {
    using Info = TQueryInfo;
    static constexpr int Kind = TALVEK_H_QUERY;
    // Returned by reference because one slot reads the flag and another writes it. The query
    // catalogue keeps this switch under a different member name than the procedure catalogue.
    static bool& UsePriorities(TQueryMan& catalogue) { return catalogue.UseDatabasePaths; }
};
template <>
struct TCatalogueOf<TBPMan> {
    using Info = TBPInfo;
    static constexpr int Kind = TALVEK_H_PROCEDURE;
    static bool& UsePriorities(TBPMan& catalogue) { return catalogue.UsePriorities; }
};

// The slots that read or make descriptions the same way in either catalogue.
template <class Catalogue>
struct TCatalogueSlots {
    using Of = TCatalogueOf<Catalogue>;
    using Info = typename Of::Info;

    static TalvekResult Groups(Catalogue& catalogue, std::shared_ptr<TWizList>& slot, TalvekHandle* out)
    {
        CheckOut(out);
        *out = LendTexts(slot, catalogue.Groups());
        return TALVEK_S_OK;
    }
    static TalvekResult GetUsePriorities(Catalogue& catalogue, uint8_t* out)
    {
        CheckOut(out);
        *out = Of::UsePriorities(catalogue) ? 1 : 0;
        return TALVEK_S_OK;
    }
    static TalvekResult SetUsePriorities(Catalogue& catalogue, int32_t flag)
    {
        Of::UsePriorities(catalogue) = Flag(flag);
        return TALVEK_S_OK;
    }
    static TalvekResult GetFileName(Catalogue& catalogue, TalvekText* out)
    {
        CheckOut(out);
        ToLibraryText(out, catalogue.MainFile);
        return TALVEK_S_OK;
    }
    static TalvekResult SetFileName(Catalogue& catalogue, const TalvekText* name)
    {
        catalogue.MainFile = InText(name);
        return TALVEK_S_OK;
    }
    static TalvekResult HasGroup(Catalogue& catalogue, const TalvekText* group, uint8_t* out)
    {
        CheckOut(out);
        *out = catalogue.GroupExists(InText(group)) ? 1 : 0;
        return TALVEK_S_OK;
    }
    // Create and Copy register a new object with Own, while catalogue entries are handed out with
    // Lend. Create ties the description to no file item, so the file and priority slots throw for
    // it until such a link exists.
    static TalvekResult Create(TalvekHandle* out)
    {
        CheckOut(out);
        *out = H().Own(Of::Kind, std::make_shared<Info>());
        return TALVEK_S_OK;
    }
    static TalvekResult Copy(TalvekHandle info, TalvekHandle* out)
    {
        auto described = Described<Info>(info, Of::Kind);
        CheckOut(out);
        *out = H().Own(Of::Kind, std::make_shared<Info>(*described));
        return TALVEK_S_OK;
    }
    // A description without a file item ends in the exception from ItemOf, not in an empty text.
    static TalvekResult FileOf(TalvekHandle info, TalvekText* out)
    {
        auto described = Described<Info>(info, Of::Kind);
        CheckOut(out);
        ToLibraryText(out, ItemOf(*described)->DatFile);
        return TALVEK_S_OK;
    }
    static TalvekResult PriorityOf(TalvekHandle info, int32_t* out)
    {
        auto described = Described<Info>(info, Of::Kind);
        CheckOut(out);
        *out = ItemOf(*described)->Priority;
        return TALVEK_S_OK;
    }
};

}  // namespace

// The result shares ownership only if the handle registry can give it. Otherwise it is valid for
// the current call alone.
std::shared_ptr<TQueryInfo> QueryOf(TalvekHandle handle)
{
    return Described<TQueryInfo>(handle, TALVEK_H_QUERY);
}

std::shared_ptr<TBPInfo> ProcedureOf(TalvekHandle handle)
{
    return Described<TBPInfo>(handle, TALVEK_H_PROCEDURE);
}

// For texts that serve as both input and output: the old contents are released before the new ones
// are written. Slots whose text is output only call ToLibraryText directly and release nothing.
void ReplaceLibraryText(TalvekText* text, const QString& value)
{
    CheckOut(text);
    FreeLibraryText(*text);
    ToLibraryText(text, value);
}

// ---- queries

TTalvekWIZ_IQueryManager::TTalvekWIZ_IQueryManager(TQueryMan* catalogue)
    : Implementation(&IID_IQueryManager), m_catalogue(catalogue)
{
}

TTalvekWIZ_IQueryManager::~TTalvekWIZ_IQueryManager() = default;

namespace {

// The item is already in the catalogue's collection when this returns, though nothing has been
// saved. Its Working priority is the value ReplaceQuery tests before it deletes an old entry.
TQueryItemPtr NewQueryItem(TQueryMan& catalogue)
{
    TQueryItemPtr item = catalogue.Items().AddItem(QString());
    item->Priority = GetTblPriorities().Working;
    return item;
}

// The item's description takes a copy of the given one and is written.
std::shared_ptr<TQueryInfo> StoreInItem(TQueryMan& catalogue, const TQueryItemPtr& item, const TQueryInfo& info)
{
    // The link is set after Assign so that it points to this item, whatever link the given
    // description carried. Saving comes last, when contents and link agree.
    item->Info->Assign(info);
    item->Info->Item = item;
    catalogue.SaveQuery(*item->Info);
    return item->Info;
}

// Locks the weak link and throws, naming the query, when the item is gone or was never set. The
// returned pointer keeps the item alive while the caller deletes and saves.
TQueryItemPtr ItemOf(const TQueryInfo& info)
{
    TQueryItemPtr item = info.Item.lock();
    if (!item)
        throw Exception(QStringLiteral("Запрос \"") + info.Alias + QStringLiteral("\" не связан с файлом."));
    return item;
}

}  // namespace

TalvekResult TTalvekWIZ_IQueryManager::GetState(int32_t* out)
{
    CheckOut(out);
    *out = m_catalogue->Status;
    return TALVEK_S_OK;
}

TalvekResult TTalvekWIZ_IQueryManager::GetGroups(TalvekHandle* out)
{
    return TCatalogueSlots<TQueryMan>::Groups(*m_catalogue, m_groupList, out);
}

TalvekResult TTalvekWIZ_IQueryManager::GetUsePriorities(uint8_t* out)
{
    return TCatalogueSlots<TQueryMan>::GetUsePriorities(*m_catalogue, out);
}

TalvekResult TTalvekWIZ_IQueryManager::SetUsePriorities(int32_t flag)
{
    return TCatalogueSlots<TQueryMan>::SetUsePriorities(*m_catalogue, flag);
}

TalvekResult TTalvekWIZ_IQueryManager::GetFileName(TalvekText* out)
{
    return TCatalogueSlots<TQueryMan>::GetFileName(*m_catalogue, out);
}

TalvekResult TTalvekWIZ_IQueryManager::SetFileName(const TalvekText* name)
{
    return TCatalogueSlots<TQueryMan>::SetFileName(*m_catalogue, name);
}

// Clearing is needed because FillFrom only appends. The names have a slot of their own, so this
// call does not disturb a group list lent earlier; an earlier query list, however, is the same
// object and changes with it.
TalvekResult TTalvekWIZ_IQueryManager::GetQueryList(TalvekHandle* out)
{
    CheckOut(out);
    auto& slot = m_nameList;
    if (!slot)
        slot = std::make_shared<TWizList>();
    slot->Entries.clear();
    FillFrom(*slot, m_catalogue->QueryList(), TALVEK_H_QUERY);
    *out = H().Lend(TALVEK_H_LIST, slot);
    return TALVEK_S_OK;
}

TalvekResult TTalvekWIZ_IQueryManager::Reload()
{
    m_catalogue->Reload();
    return TALVEK_S_OK;
}

TalvekResult TTalvekWIZ_IQueryManager::GetDefaultFileName(TalvekText* out)
{
    CheckOut(out);
    ToLibraryText(out, DefaultQueryDatName);
    return TALVEK_S_OK;
}

// A description without a file item counts as writable here, where the file and priority slots
// would throw.
TalvekResult TTalvekWIZ_IQueryManager::IsReadOnly(TalvekHandle info, uint8_t* out)
{
    auto query = QueryOf(info);
    CheckOut(out);
    const TQueryItemPtr item = query->Item.lock();
    *out = item && IsReadOnlyByPriority(m_catalogue->UseDatabasePaths, item->ReadOnly, item->Priority) ? 1 : 0;
    return TALVEK_S_OK;
}

// The catalogue stores a copy. The caller's description is not linked to the new item and its
// handle does not lead to the stored one; StoreQuery is the slot that hands that out.
TalvekResult TTalvekWIZ_IQueryManager::AddQuery(TalvekHandle info)
{
    auto query = QueryOf(info);
    StoreInItem(*m_catalogue, NewQueryItem(*m_catalogue), *query);
    return TALVEK_S_OK;
}

// Both handles are resolved before anything changes, so a bad second handle cannot leave the old
// query deleted. With the flag set the old query is left alone and the new one gets its own item.
TalvekResult TTalvekWIZ_IQueryManager::ReplaceQuery(int32_t newItem, TalvekHandle old, TalvekHandle info)
{
    auto previous = QueryOf(old);
    auto query = QueryOf(info);
    TQueryItemPtr item;
    if (Flag(newItem)) {
        item = NewQueryItem(*m_catalogue);
    } else {
        // The item is held in a shared pointer before the delete, because it is used again
        // afterwards. The delete has to precede StoreInItem: the old description may be the item's
        // own, and Assign would overwrite the details by which its entry is found. An item of
        // another priority is overwritten without a delete.
        item = ItemOf(*previous);
        if (item->Priority == GetTblPriorities().Working)
            m_catalogue->DeleteQuery(*previous);
    }
    StoreInItem(*m_catalogue, item, *query);
    return TALVEK_S_OK;
}

// With the flag set, a copy goes into a new item and the handle of that stored copy comes back.
// Otherwise the given description itself is saved and its own handle is returned.
TalvekResult TTalvekWIZ_IQueryManager::StoreQuery(int32_t newItem, TalvekHandle info, TalvekHandle* out)
{
    auto query = QueryOf(info);
    CheckOut(out);
    if (Flag(newItem)) {
        *out = H().Lend(TALVEK_H_QUERY, StoreInItem(*m_catalogue, NewQueryItem(*m_catalogue), *query));
    } else {
        m_catalogue->SaveQuery(*query);
        *out = info;
    }
    return TALVEK_S_OK;
}

TalvekResult TTalvekWIZ_IQueryManager::Contains(TalvekHandle info, uint8_t* out)
{
    auto query = QueryOf(info);
    CheckOut(out);
    *out = m_catalogue->QueryExists(*query) ? 1 : 0;
    return TALVEK_S_OK;
}

// Works on a copy that already has the new group, so a name clash is found before the file or the
// stored description is touched. A clash sets the error text and returns a code instead of
// throwing.
TalvekResult TTalvekWIZ_IQueryManager::MoveToGroup(TalvekHandle info, const TalvekText* group)
{
    auto query = QueryOf(info);
    const QString name = InText(group);
    TQueryInfo copy(*query);
    copy.Group = name;
    if (m_catalogue->QueryExists(copy)) {
        SetComponentErrorText(QStringLiteral("В группе \"") + name + QStringLiteral("\" уже есть запрос ") +
                              query->Alias);
        return TALVEK_E_QUERY_EXISTS;
    }
    const TQueryItemPtr item = ItemOf(*query);
    // The order matters: the entry is deleted while the item's description still has its old
    // group, and only then takes over the copy. The other way round, the delete would be asked for
    // the entry under its new group. User and time go into the copy first, so that they are saved
    // with it.
    m_catalogue->DeleteQuery(*item->Info);
    GetUserAndTimeStamp(copy.ChangedBy, copy.ChangedAt);
    item->Info->Assign(copy);
    m_catalogue->SaveQuery(*item->Info);
    return TALVEK_S_OK;
}

// Appends to the list, unlike FillAliasList, which replaces its contents. An empty group name
// lists the whole catalogue; otherwise groups are compared without regard to case. Mode 0 shows
// the alias, 1 the caption, any other value the list text.
TalvekResult TTalvekWIZ_IQueryManager::FillGroupList(TalvekHandle list, const TalvekText* group, int32_t mode)
{
    auto& target = H().Get<TWizList>(list, TALVEK_H_LIST);
    const QString name = InText(group);
    // TQueryMan::FillList's rule, walked in place: a library lists the
    // catalogue often, and an intermediate list doubled the cost.
    const TQueryList& all = m_catalogue->QueryList();
    // Room for the whole catalogue is an upper bound: a group filter can only leave entries out.
    target.Entries.reserve(target.Entries.size() + all.size());
    for (const TQueryListEntry& entry : all) {
        const TQueryInfo& info = *entry.Info;
        if (!name.isEmpty() && !SameName(info.Group, name))
            continue;
        target.Entries.push_back({mode == 0   ? info.Alias
                                  : mode == 1 ? info.Caption
                                              : info.GetListText(),
                                  H().Lend(TALVEK_H_QUERY, entry.Info)});
    }
    return TALVEK_S_OK;
}

TalvekResult TTalvekWIZ_IQueryManager::DeleteGroup(const TalvekText* group)
{
    m_catalogue->DeleteGroup(InText(group));
    return TALVEK_S_OK;
}

// Calls DeleteQueryItem, whereas ReplaceQuery and MoveToGroup call DeleteQuery and then save the
// same item again. The two must not be swapped.
TalvekResult TTalvekWIZ_IQueryManager::RemoveQuery(TalvekHandle info)
{
    auto query = QueryOf(info);
    m_catalogue->DeleteQueryItem(*query);
    return TALVEK_S_OK;
}

// The result is gathered in a local list first, so if the catalogue throws, the library's list
// still has its old entries.
TalvekResult TTalvekWIZ_IQueryManager::FillAliasList(TalvekHandle list, int32_t captions, int32_t markedOnly)
{
    auto& target = H().Get<TWizList>(list, TALVEK_H_LIST);
    TQueryList found;
    m_catalogue->FillAliasList(found, Flag(captions), Flag(markedOnly));
    target.Entries.clear();
    FillFrom(target, found, TALVEK_H_QUERY);
    return TALVEK_S_OK;
}

// Changes the description behind the handle in place. No save is requested here; a library that
// wants the new fields in the file calls StoreQuery afterwards.
TalvekResult TTalvekWIZ_IQueryManager::SyncFields(TalvekHandle info)
{
    QueryOf(info)->RefreshFields();
    return TALVEK_S_OK;
}

// The answer is 0 from the start and becomes 1 only when the object was created and then found
// valid. Refusals throw; when CreateObjectAsk gives false, the call still returns TALVEK_S_OK with
// 0.
TalvekResult TTalvekWIZ_IQueryManager::CreateServerObject(const TalvekText* database, const TalvekText* text,
                                                          const TalvekText* name, uint8_t* out)
{
    CheckOut(out);
    *out = 0;
    // A library makes server objects only in an administrator's hands.
    if (AdmUser().Current.UserType != utAdministrator)
        throw Exception(QStringLiteral("Создавать объекты на сервере может только администратор."));
    const QString objectName = InText(name);
    // Only a server alias of the configuration: never a folder of file
    // tables, never a connection the library names itself.
    const QString alias = InText(database);
    const QString driver = TSession::Default().GetAliasDriverName(alias);
    std::unique_ptr<TServerStoredObject> object;
    // An empty driver name and "STANDARD" both leave the object null, so an unknown alias and a
    // file-table alias end in the same exception as a driver for which no object can be made.
    if (!driver.isEmpty() && driver != u"STANDARD")
        object = CreateStoredObjectForAlias(alias, false, true);
    if (!object)
        throw Exception(QStringLiteral("Неизвестный тип СУБД"));
    object->SetModes(2);
    if (object->CreateObjectAsk(objectName, InText(text), true, nullptr)) {
        // A creation call that reports success is not taken as proof: the object is looked up by
        // name, and an invalid one brings a message and the answer 0.
        if (object->IsObjectValid(objectName))
            *out = 1;
        else
            ShowErrorMessage(QStringLiteral("Произошла ошибка при создании объекта."));
    }
    return TALVEK_S_OK;
}

TalvekResult TTalvekWIZ_IQueryManager::SyncParams(TalvekHandle info)
{
    QueryOf(info)->RefreshParams();
    return TALVEK_S_OK;
}

// Has no out-field: a failed run reaches the library only if TestRun throws. TestQuery is the slot
// that answers with a flag.
TalvekResult TTalvekWIZ_IQueryManager::CheckQuery(TalvekHandle info)
{
    QueryOf(info)->TestRun();
    return TALVEK_S_OK;
}

TalvekResult TTalvekWIZ_IQueryManager::FillFieldList(const TalvekText* alias, TalvekHandle list, int32_t captions)
{
    auto& target = H().Get<TWizList>(list, TALVEK_H_LIST);
    QStringList names;
    m_catalogue->GetFieldList(InText(alias), names, Flag(captions));
    target.SetTexts(names);
    return TALVEK_S_OK;
}

TalvekResult TTalvekWIZ_IQueryManager::AliasFromListText(const TalvekText* entry, TalvekText* out)
{
    CheckOut(out);
    ToLibraryText(out, TQueryMan::AliasFromListText(InText(entry)));
    return TALVEK_S_OK;
}

TalvekResult TTalvekWIZ_IQueryManager::TestQuery(TalvekHandle info, int32_t flag, uint8_t* out)
{
    auto query = QueryOf(info);
    CheckOut(out);
    *out = m_catalogue->TestQuery(query, Flag(flag)) ? 1 : 0;
    return TALVEK_S_OK;
}

TalvekResult TTalvekWIZ_IQueryManager::GetFromTables(const TalvekText* sql, TalvekHandle list)
{
    auto& target = H().Get<TWizList>(list, TALVEK_H_LIST);
    QStringList tables;
    TQueryMan::GetFromTables(InText(sql), tables);
    target.SetTexts(tables);
    return TALVEK_S_OK;
}

// Edits a copy of the lines and writes it back at the end, so an exception in between leaves the
// library's list as it was.
TalvekResult TTalvekWIZ_IQueryManager::SetOrderBy(TalvekHandle lines, const TalvekText* order)
{
    auto& target = H().Get<TWizList>(lines, TALVEK_H_LIST);
    QStringList texts = target.Texts();
    TQueryMan::AddOrderBy(texts, InText(order));
    target.SetTexts(texts);
    return TALVEK_S_OK;
}

// The alias is both input and output: its present text is passed to the selection window as the
// starting choice. It is replaced only when the window reports a choice; after a cancel the text
// is unchanged and the answer is 0.
TalvekResult TTalvekWIZ_IQueryManager::SelectReport(const TalvekText* first, const TalvekText* second,
                                                    const TalvekText* caption, TalvekText* alias, uint8_t* out)
{
    CheckOut(alias);
    CheckOut(out);
    QString chosen = FromLibraryText(alias);
    *out = 0;
    if (TService<IWizardWindows>::Get().SelectReport(InText(first), InText(second), InText(caption), chosen)) {
        ReplaceLibraryText(alias, chosen);
        *out = 1;
    }
    return TALVEK_S_OK;
}

TalvekResult TTalvekWIZ_IQueryManager::ShowAllQueries()
{
    std::vector<std::pair<QString, QString>> entries;
    // The " [" after the name is what ShowAll cuts at for its short list, so the two places have
    // to change together.
    for (const TQueryListEntry& e : m_catalogue->QueryList())
        entries.emplace_back(e.Text + QStringLiteral(" [") + e.Info->Caption + QStringLiteral("] БД: ") + e.Info->DbAlias,
                             e.Info->SQL);
    ShowAll(QString(), entries);
    return TALVEK_S_OK;
}

TalvekResult TTalvekWIZ_IQueryManager::HasGroup(const TalvekText* group, uint8_t* out)
{
    return TCatalogueSlots<TQueryMan>::HasGroup(*m_catalogue, group, out);
}

TalvekResult TTalvekWIZ_IQueryManager::CreateQueryInfo(TalvekHandle* out)
{
    return TCatalogueSlots<TQueryMan>::Create(out);
}

TalvekResult TTalvekWIZ_IQueryManager::CopyQueryInfo(TalvekHandle info, TalvekHandle* out)
{
    return TCatalogueSlots<TQueryMan>::Copy(info, out);
}

TalvekResult TTalvekWIZ_IQueryManager::GetFileOf(TalvekHandle info, TalvekText* out)
{
    return TCatalogueSlots<TQueryMan>::FileOf(info, out);
}

TalvekResult TTalvekWIZ_IQueryManager::GetPriorityOf(TalvekHandle info, int32_t* out)
{
    return TCatalogueSlots<TQueryMan>::PriorityOf(info, out);
}

TalvekResult TTalvekWIZ_IQueryManager::SyncFontSetting(TalvekHandle font, const TalvekText* key,
                                                       const TalvekText* description, int32_t save)
{
    SyncFont(font, key, description, save);
    return TALVEK_S_OK;
}

TalvekResult TTalvekWIZ_IQueryManager::GetTableFormCaption(const TalvekText* alias, TalvekText* out)
{
    // A caption that cannot be read leaves the text as it was.
    try {
        CheckOut(out);
        const QString name = InText(alias);
        TTfInfo info;
        // The form is loaded before the caller's text is replaced, since replacing releases the
        // old text. Alias "ORDERS" with the caption "Orders" gives "ORDERS - [Orders]". The result
        // is TALVEK_S_OK either way, so only the text shows whether it worked.
        GlobalTfMan().LoadTfInfo(name, info, false, true, true);
        ReplaceLibraryText(out, name + QStringLiteral(" - [") + info.Caption + u']');
    } catch (...) {
    }
    return TALVEK_S_OK;
}

// Nothing here deletes the new manager: its lifetime passes to the caller, through the AddRef and
// Release slots of the returned interface.
TalvekResult TTalvekWIZ_IQueryManager::CreateStandAlone(TalvekObject** out)
{
    CheckOut(out);
    *out = (new TStandAloneQueryManager)->Interface();
    return TALVEK_S_OK;
}

// Compares addresses, not file names: a stand-alone manager gives 0 whatever file its catalogue
// reads.
TalvekResult TTalvekWIZ_IQueryManager::IsServerObjectCatalogue(uint8_t* out)
{
    CheckOut(out);
    *out = m_catalogue == &TriggerQueryMan() || m_catalogue == &ProcQueryMan() ? 1 : 0;
    return TALVEK_S_OK;
}

// The position in the table is the contract, since a library calls a slot by its index. Inserting,
// removing or reordering a line would send existing libraries to the wrong function with the wrong
// arguments; a new slot belongs after the last one, number 41. The table is static, so the
// returned pointer stays valid.
const TalvekSlot* IQueryManager::Slots()
{
    using C = TTalvekWIZ_IQueryManager;
    using U = TUnknownSlotsOf<C>;
    static const TalvekSlot table[] = {
        U::Query(),
        U::AddRef(),
        U::Release(),
        SlotOf<&C::GetState>(),             // 3
        SlotOf<&C::GetGroups>(),
        SlotOf<&C::GetUsePriorities>(),
        SlotOf<&C::SetUsePriorities>(),
        SlotOf<&C::GetFileName>(),
        SlotOf<&C::SetFileName>(),
        SlotOf<&C::GetQueryList>(),
        SlotOf<&C::Reload>(),               // 10
        SlotOf<&C::GetDefaultFileName>(),
        SlotOf<&C::IsReadOnly>(),
        SlotOf<&C::AddQuery>(),
        SlotOf<&C::ReplaceQuery>(),
        SlotOf<&C::StoreQuery>(),           // 15
        SlotOf<&C::Contains>(),
        SlotOf<&C::MoveToGroup>(),
        SlotOf<&C::FillGroupList>(),
        SlotOf<&C::DeleteGroup>(),
        SlotOf<&C::RemoveQuery>(),          // 20
        SlotOf<&C::FillAliasList>(),
        SlotOf<&C::SyncFields>(),
        SlotOf<&C::CreateServerObject>(),
        SlotOf<&C::SyncParams>(),
        SlotOf<&C::CheckQuery>(),           // 25
        SlotOf<&C::FillFieldList>(),
        SlotOf<&C::AliasFromListText>(),
        SlotOf<&C::TestQuery>(),
        SlotOf<&C::GetFromTables>(),
        SlotOf<&C::SetOrderBy>(),           // 30
        SlotOf<&C::SelectReport>(),
        SlotOf<&C::ShowAllQueries>(),
        SlotOf<&C::HasGroup>(),
        SlotOf<&C::CreateQueryInfo>(),
        SlotOf<&C::CopyQueryInfo>(),        // 35
        SlotOf<&C::GetFileOf>(),
        SlotOf<&C::GetPriorityOf>(),
        SlotOf<&C::SyncFontSetting>(),
        SlotOf<&C::GetTableFormCaption>(),
        SlotOf<&C::CreateStandAlone>(),     // 40
        SlotOf<&C::IsServerObjectCatalogue>(),
    };
    return table;
}

// The base is built before m_own exists, so it starts with a null catalogue and gets the real one
// in the body.
TStandAloneQueryManager::TStandAloneQueryManager()
    : TTalvekWIZ_IQueryManager(nullptr), m_own(std::make_unique<TQueryMan>(DefaultQueryDatName))
{
    SetCatalogue(m_own.get());
}

// m_own is destroyed before the base class part, so the base's pointer is cleared first and never
// refers to a deleted catalogue.
TStandAloneQueryManager::~TStandAloneQueryManager()
{
    SetCatalogue(nullptr);
}

// ---- business procedures

namespace {

TBPItemPtr ItemOf(const TBPInfo& info)
{
    TBPItemPtr item = info.Item.lock();
    if (!item)
        throw Exception(QStringLiteral("Бизнес-процедура \"") + info.Alias + QStringLiteral("\" не связана с файлом."));
    return item;
}

// The procedure counterpart of the query helpers, in one step: it makes the item itself and sets
// no priority. As there, the link follows Assign so that the source's link cannot replace it.
std::shared_ptr<TBPInfo> StoreInItem(TBPMan& catalogue, const TBPInfo& info)
{
    TBPItemPtr item = catalogue.Items().AddItem(QString());
    item->Info->Assign(info);
    item->Info->Item = item;
    catalogue.SaveInfo(*item->Info);
    return item->Info;
}

}  // namespace

TTalvekWIZ_IBPManager::TTalvekWIZ_IBPManager(TBPMan* catalogue)
    : Implementation(&IID_IBPManager), m_catalogue(catalogue)
{
}

TTalvekWIZ_IBPManager::~TTalvekWIZ_IBPManager() = default;

// Looks up by alias alone, while Contains passes a whole description to the catalogue.
TalvekResult TTalvekWIZ_IBPManager::Exists(const TalvekText* alias, uint8_t* out)
{
    CheckOut(out);
    *out = m_catalogue->FindInfo(InText(alias)) ? 1 : 0;
    return TALVEK_S_OK;
}

// Lets SelectProcedure do the choosing and only turns its handle into the full alias. The handle
// is read only after a success code and a set flag, because otherwise it is still null; the
// caller's text then stays as it was.
TalvekResult TTalvekWIZ_IBPManager::SelectAlias(TalvekText* alias, uint8_t* out)
{
    CheckOut(alias);
    CheckOut(out);
    TalvekHandle chosen = nullptr;
    const TalvekResult result = SelectProcedure(&chosen, out);
    if (result >= 0 && *out)
        ReplaceLibraryText(alias, ProcedureOf(chosen)->GetFullAlias());
    return result;
}

// The chooser returns only an alias, which is then looked up in this catalogue. A cancelled choice
// and an alias this catalogue lacks give the same answer, 0 with a success code. The handle is
// written only together with 1, so a caller must test the flag first.
TalvekResult TTalvekWIZ_IBPManager::SelectProcedure(TalvekHandle* info, uint8_t* out)
{
    CheckOut(info);
    CheckOut(out);
    *out = 0;
    QString alias;
    if (!TService<IBPChooser>::Get().Call(nullptr, alias))
        return TALVEK_S_OK;
    if (std::shared_ptr<TBPInfo> found = m_catalogue->FindInfo(alias)) {
        *info = H().Lend(TALVEK_H_PROCEDURE, found);
        *out = 1;
    }
    return TALVEK_S_OK;
}

// A missing alias is not an error here: the empty result of FindInfo goes to Lend as it is.
TalvekResult TTalvekWIZ_IBPManager::FindProcedure(const TalvekText* alias, TalvekHandle* out)
{
    CheckOut(out);
    *out = H().Lend(TALVEK_H_PROCEDURE, m_catalogue->FindInfo(InText(alias)));
    return TALVEK_S_OK;
}

// Adds to whatever the list already holds, while FillList below replaces the contents. Group and
// mode are interpreted by the catalogue itself.
TalvekResult TTalvekWIZ_IBPManager::FillGroupList(TalvekHandle list, const TalvekText* group, int32_t mode)
{
    auto& target = H().Get<TWizList>(list, TALVEK_H_LIST);
    TBPList found;
    m_catalogue->FillListByGroup(found, InText(group), mode);
    FillFrom(target, found, TALVEK_H_PROCEDURE);
    return TALVEK_S_OK;
}

TalvekResult TTalvekWIZ_IBPManager::DeleteGroup(const TalvekText* group)
{
    m_catalogue->DeleteGroup(InText(group));
    return TALVEK_S_OK;
}

// The local shared pointer lasts until the call ends, so where the handle could be kept, the
// description survives the catalogue letting go of it.
TalvekResult TTalvekWIZ_IBPManager::RemoveProcedure(TalvekHandle info)
{
    auto procedure = ProcedureOf(info);
    m_catalogue->Delete(procedure.get());
    return TALVEK_S_OK;
}

// A null handle means no arguments and is passed on as a null pointer, which differs from an empty
// list. The lines are a local copy, so changes the procedure makes to them do not return to the
// library's list.
TalvekResult TTalvekWIZ_IBPManager::ExecuteText(TalvekHandle arguments, const TalvekText* text, int32_t* out)
{
    CheckOut(out);
    QStringList lines;
    if (arguments)
        lines = H().Get<TWizList>(arguments, TALVEK_H_LIST).Texts();
    *out = m_catalogue->ExecuteText(arguments ? &lines : nullptr, InText(text));
    return TALVEK_S_OK;
}

TalvekResult TTalvekWIZ_IBPManager::HasGroup(const TalvekText* group, uint8_t* out)
{
    return TCatalogueSlots<TBPMan>::HasGroup(*m_catalogue, group, out);
}

TalvekResult TTalvekWIZ_IBPManager::Refresh()
{
    m_catalogue->Refresh();
    return TALVEK_S_OK;
}

TalvekResult TTalvekWIZ_IBPManager::GetFileName(TalvekText* out)
{
    return TCatalogueSlots<TBPMan>::GetFileName(*m_catalogue, out);
}

TalvekResult TTalvekWIZ_IBPManager::SetFileName(const TalvekText* name)
{
    return TCatalogueSlots<TBPMan>::SetFileName(*m_catalogue, name);
}

TalvekResult TTalvekWIZ_IBPManager::Contains(TalvekHandle info, uint8_t* out)
{
    auto procedure = ProcedureOf(info);
    CheckOut(out);
    *out = m_catalogue->Exists(*procedure) ? 1 : 0;
    return TALVEK_S_OK;
}

TalvekResult TTalvekWIZ_IBPManager::CreateBPInfo(TalvekHandle* out)
{
    return TCatalogueSlots<TBPMan>::Create(out);
}

TalvekResult TTalvekWIZ_IBPManager::CopyBPInfo(TalvekHandle info, TalvekHandle* out)
{
    return TCatalogueSlots<TBPMan>::Copy(info, out);
}

// Follows the query rule: a procedure without a file item is reported as writable instead of
// raising an error.
TalvekResult TTalvekWIZ_IBPManager::IsReadOnly(TalvekHandle info, uint8_t* out)
{
    auto procedure = ProcedureOf(info);
    CheckOut(out);
    const TBPItemPtr item = procedure->Item.lock();
    *out = item && IsReadOnlyByPriority(m_catalogue->UsePriorities, item->ReadOnly, item->Priority) ? 1 : 0;
    return TALVEK_S_OK;
}

TalvekResult TTalvekWIZ_IBPManager::GetGroups(TalvekHandle* out)
{
    return TCatalogueSlots<TBPMan>::Groups(*m_catalogue, m_groupList, out);
}

// Same order as for queries: check for a clash with the copy, remove the old entry while the item
// still has the old group, stamp, assign, save. DeleteFromFile is used and not Delete, because the
// item is saved again right after.
TalvekResult TTalvekWIZ_IBPManager::MoveToGroup(TalvekHandle info, const TalvekText* group)
{
    auto procedure = ProcedureOf(info);
    const QString name = InText(group);
    TBPInfo copy(*procedure);
    copy.Group = name;
    if (m_catalogue->Exists(copy)) {
        SetComponentErrorText(QStringLiteral("В группе \"") + name + QStringLiteral("\" уже есть бизнес-процедура ") +
                              procedure->Alias);
        return TALVEK_E_EXISTS_OR_EXEC;
    }
    const TBPItemPtr item = ItemOf(*procedure);
    m_catalogue->DeleteFromFile(*item->Info);
    GetUserAndTimeStamp(copy.ChangedBy, copy.ChangedAt);
    item->Info->Assign(copy);
    m_catalogue->SaveInfo(*item->Info);
    return TALVEK_S_OK;
}

// The caller's description stays unlinked after this; StoreProcedure with its flag set also links
// it.
TalvekResult TTalvekWIZ_IBPManager::AddProcedure(TalvekHandle info)
{
    StoreInItem(*m_catalogue, *ProcedureOf(info));
    return TALVEK_S_OK;
}

TalvekResult TTalvekWIZ_IBPManager::GetFileOf(TalvekHandle info, TalvekText* out)
{
    return TCatalogueSlots<TBPMan>::FileOf(info, out);
}

TalvekResult TTalvekWIZ_IBPManager::CreateStandAlone(TalvekObject** out)
{
    CheckOut(out);
    *out = (new TStandAloneBPManager)->Interface();
    return TALVEK_S_OK;
}

TalvekResult TTalvekWIZ_IBPManager::GetUsePriorities(uint8_t* out)
{
    return TCatalogueSlots<TBPMan>::GetUsePriorities(*m_catalogue, out);
}

TalvekResult TTalvekWIZ_IBPManager::SetUsePriorities(int32_t flag)
{
    return TCatalogueSlots<TBPMan>::SetUsePriorities(*m_catalogue, flag);
}

TalvekResult TTalvekWIZ_IBPManager::ShowAllProcedures()
{
    std::vector<std::pair<QString, QString>> entries;
    for (const TBPListEntry& e : m_catalogue->CatalogueList())
        entries.emplace_back(e.Text + QStringLiteral(" [") + e.Info->Caption + u']', QString(e.Info->Text));
    ShowAll(QStringLiteral("Все процедуры"), entries);
    return TALVEK_S_OK;
}

TalvekResult TTalvekWIZ_IBPManager::GetPriorityOf(TalvekHandle info, int32_t* out)
{
    return TCatalogueSlots<TBPMan>::PriorityOf(info, out);
}

// With the flag set, a copy is stored in a new item and its handle returned. Otherwise the given
// description is saved and the out handle is null, unlike StoreQuery, which hands the same handle
// back.
TalvekResult TTalvekWIZ_IBPManager::StoreProcedure(int32_t newItem, TalvekHandle info, TalvekHandle* out)
{
    auto procedure = ProcedureOf(info);
    CheckOut(out);
    if (Flag(newItem)) {
        std::shared_ptr<TBPInfo> stored = StoreInItem(*m_catalogue, *procedure);
        // The caller's own description is tied to the new item too, so its handle can afterwards
        // be used with slots that need a file item, such as GetFileOf or MoveToGroup.
        procedure->Item = stored->Item;
        *out = H().Lend(TALVEK_H_PROCEDURE, stored);
    } else {
        *out = nullptr;
        m_catalogue->SaveInfo(*procedure);
    }
    return TALVEK_S_OK;
}

TalvekResult TTalvekWIZ_IBPManager::SyncFontSetting(TalvekHandle font, const TalvekText* key,
                                                    const TalvekText* description, int32_t save)
{
    SyncFont(font, key, description, save);
    return TALVEK_S_OK;
}

// Refills one list object on each call, so a list obtained earlier changes as well. FillList
// instead writes into a list the library supplies, and takes its entries from GetList.
TalvekResult TTalvekWIZ_IBPManager::GetProcedureList(TalvekHandle* out)
{
    CheckOut(out);
    auto& slot = m_nameList;
    if (!slot)
        slot = std::make_shared<TWizList>();
    slot->Entries.clear();
    FillFrom(*slot, m_catalogue->CatalogueList(), TALVEK_H_PROCEDURE);
    *out = H().Lend(TALVEK_H_LIST, slot);
    return TALVEK_S_OK;
}

TalvekResult TTalvekWIZ_IBPManager::FillList(TalvekHandle list)
{
    auto& target = H().Get<TWizList>(list, TALVEK_H_LIST);
    TBPList found;
    m_catalogue->GetList(found);
    target.Entries.clear();
    FillFrom(target, found, TALVEK_H_PROCEDURE);
    return TALVEK_S_OK;
}

// The alias goes into the wizard as the starting name and comes back changed only if the wizard
// reports success. A name found in this catalogue is returned as its full alias; one that is not
// found is returned just as the wizard left it, still with the answer 1.
TalvekResult TTalvekWIZ_IBPManager::EditInWizard(TalvekText* alias, uint8_t* out)
{
    CheckOut(alias);
    CheckOut(out);
    QString name = FromLibraryText(alias);
    *out = 0;
    if (TService<IBPWizard>::Get().Call(nullptr, name)) {
        if (std::shared_ptr<TBPInfo> found = m_catalogue->FindInfo(name))
            name = found->GetFullAlias();
        ReplaceLibraryText(alias, name);
        *out = 1;
    }
    return TALVEK_S_OK;
}

// Here the alias is input only and the result is a handle. It is set to null beforehand, so a
// cancelled wizard or an exception leaves a defined value.
TalvekResult TTalvekWIZ_IBPManager::EditInWizardInfo(const TalvekText* alias, TalvekHandle* out)
{
    CheckOut(out);
    *out = nullptr;
    QString name = InText(alias);
    if (TService<IBPWizard>::Get().Call(nullptr, name))
        *out = H().Lend(TALVEK_H_PROCEDURE, m_catalogue->FindInfo(name));
    return TALVEK_S_OK;
}

namespace {

// Fills a table position that offers no operation. It reads no argument and just reports that the
// call is not implemented.
TalvekResult NotAnOperation(TalvekObject*)
{
    return TALVEK_E_NOTIMPL;
}

}  // namespace

// As with the query table, the index is what libraries rely on. Shared operations sit at different
// places in the two: HasGroup is 11 here and 33 there. The entry without an operation at 32 must
// stay, or EditInWizard and EditInWizardInfo would move from 33 and 34.
const TalvekSlot* IBPManager::Slots()
{
    using C = TTalvekWIZ_IBPManager;
    using U = TUnknownSlotsOf<C>;
    static const TalvekSlot table[] = {
        U::Query(),
        U::AddRef(),
        U::Release(),
        SlotOf<&C::Exists>(),               // 3
        SlotOf<&C::SelectAlias>(),
        SlotOf<&C::SelectProcedure>(),
        SlotOf<&C::FindProcedure>(),
        SlotOf<&C::FillGroupList>(),
        SlotOf<&C::DeleteGroup>(),
        SlotOf<&C::RemoveProcedure>(),
        SlotOf<&C::ExecuteText>(),          // 10
        SlotOf<&C::HasGroup>(),
        SlotOf<&C::Refresh>(),
        SlotOf<&C::GetFileName>(),
        SlotOf<&C::SetFileName>(),
        SlotOf<&C::Contains>(),             // 15
        SlotOf<&C::CreateBPInfo>(),
        SlotOf<&C::CopyBPInfo>(),
        SlotOf<&C::IsReadOnly>(),
        SlotOf<&C::GetGroups>(),
        SlotOf<&C::MoveToGroup>(),          // 20
        SlotOf<&C::AddProcedure>(),
        SlotOf<&C::GetFileOf>(),
        SlotOf<&C::CreateStandAlone>(),
        SlotOf<&C::GetUsePriorities>(),
        SlotOf<&C::SetUsePriorities>(),     // 25
        SlotOf<&C::ShowAllProcedures>(),
        SlotOf<&C::GetPriorityOf>(),
        SlotOf<&C::StoreProcedure>(),
        SlotOf<&C::SyncFontSetting>(),
        SlotOf<&C::GetProcedureList>(),     // 30
        SlotOf<&C::FillList>(),
        reinterpret_cast<TalvekSlot>(&NotAnOperation), // the destructor's place
        SlotOf<&C::EditInWizard>(),
        SlotOf<&C::EditInWizardInfo>(),
    };
    return table;
}

// The catalogue is handed over in the body, once m_own has been built; the base constructor runs
// too early for it.
TStandAloneBPManager::TStandAloneBPManager() : TTalvekWIZ_IBPManager(nullptr), m_own(std::make_unique<TBPMan>())
{
    SetCatalogue(m_own.get());
}

// Detaches the base from the catalogue before m_own deletes it.
TStandAloneBPManager::~TStandAloneBPManager()
{
    SetCatalogue(nullptr);
}

}  // namespace TalvekComponent
