/*
 * Keeps the table of handles that stand for program objects in the library's hands, and the
 * functions that read and write those objects through it. A handle is a running number, not an
 * address, and each lookup checks both the number and the expected kind. Lent handles last until
 * EndCall, while owned ones stay until Free or Forget. The accessors run their bodies inside Run,
 * where a failure is thrown and comes out as a result code. WizObjectsTable gathers them for the
 * library, which fetches that table through the slot behind GetTable.
 */
#include "components/WizHandles.h"

#include "admin/AdmUser.h"
#include "configbase/TblInfoBase.h"
#include "procedures/BPInfo.h"
#include "queries/QueryInfo.h"
#include "screenforms/MBases.h"
#include "screenforms/MasOb.h"
#include "tableforms/TTypeMan.h"
#include "tableforms/TfMan.h"
#include "tables/TblMan.h"

namespace TalvekComponent {

const TalvekGuid IID_IWizObjects = {0x6B1F0C52, 0x47A1, 0x4F0E, {0x9C, 0x43, 0x0D, 0x2E, 0x8A, 0x5B, 0x7C, 0x11}};

// Gives the captions alone; the handles attached to the entries are left out.
QStringList TWizList::Texts() const
{
    QStringList texts;
    texts.reserve(qsizetype(Entries.size()));
    for (const TEntry& e : Entries)
        texts << e.Text;
    return texts;
}

// Replaces the whole content, and the new entries carry no object. Passing the result of Texts
// back in therefore loses the handles the list had.
void TWizList::SetTexts(const QStringList& texts)
{
    Entries.clear();
    for (const QString& t : texts)
        Entries.push_back({t, nullptr});
}

// Throws and never returns, which is why callers can use it as the last branch without setting a
// result.
void RaiseInvalidArgument()
{
    throw EComponentException(QStringLiteral("Неверный объект в аргументе операции."), TALVEK_E_INVALIDARG);
}

// Called before the work starts, so a call with nowhere to put its answer changes nothing. In
// Create, for instance, an owned handle would otherwise be made that nobody could free.
void CheckOut(const void* out)
{
    if (!out)
        throw EComponentException(QStringLiteral("Не задан адрес результата операции."), TALVEK_E_POINTER);
}

// ---- the table of handles

THandles& THandles::Instance()
{
    // Built on first use and shared by the whole program. The methods take no lock, so calls into
    // the table must not overlap on different threads.
    static THandles handles;
    return handles;
}

TalvekHandle THandles::Add(TEntry entry)
{
    // Numbers are handed out in rising order and not reused after a removal. A handle kept too
    // long is then simply not found, instead of meaning some newer object.
    const std::uintptr_t id = m_next++;
    m_entries.emplace(id, std::move(entry));
    return reinterpret_cast<TalvekHandle>(id);
}

// Lends an object for the length of a call. The same kind and object give the same handle: lending
// one query twice adds one entry and returns its number both times.
TalvekHandle THandles::Lend(int kind, void* object, std::shared_ptr<void> keep)
{
    if (!object)
        return nullptr;
    const TKey key{kind, object};
    // On a repeated loan the new keep-alive is dropped and the one from the first loan stays in
    // force.
    if (auto it = m_lent.find(key); it != m_lent.end())
        return reinterpret_cast<TalvekHandle>(it->second);
    TalvekHandle handle = Add(TEntry{kind, object, std::move(keep), false});
    m_lent.emplace(key, reinterpret_cast<std::uintptr_t>(handle));
    return handle;
}

// Makes a new handle on every call, even for an object already in the table, and does not record
// it in m_lent. Each such handle has to be freed separately. A null object gives a null handle.
TalvekHandle THandles::Own(int kind, void* object, std::shared_ptr<void> keep)
{
    return object ? Add(TEntry{kind, object, std::move(keep), true}) : nullptr;
}

// Raises an invalid argument for an unknown handle and for one of another kind. The stored pointer
// is untyped, so this check is what makes the cast to the caller's type valid.
void* THandles::Object(TalvekHandle handle, int kind) const
{
    auto it = m_entries.find(reinterpret_cast<std::uintptr_t>(handle));
    if (it == m_entries.end() || it->second.Kind != kind)
        RaiseInvalidArgument();
    return it->second.Object;
}

// Null means either an unknown handle or an entry without a keep-alive; the two cases look alike
// to the caller.
std::shared_ptr<void> THandles::Keep(TalvekHandle handle) const
{
    auto it = m_entries.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == m_entries.end() ? nullptr : it->second.KeepAlive;
}

// Does not throw on an unknown handle, so accessors can switch on the answer and let their default
// branch reject it.
int THandles::Kind(TalvekHandle handle) const
{
    auto it = m_entries.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == m_entries.end() ? TALVEK_H_NONE : it->second.Kind;
}

bool THandles::Owned(TalvekHandle handle) const
{
    auto it = m_entries.find(reinterpret_cast<std::uintptr_t>(handle));
    return it != m_entries.end() && it->second.Owned;
}

void THandles::Free(TalvekHandle handle)
{
    auto it = m_entries.find(reinterpret_cast<std::uintptr_t>(handle));
    if (it == m_entries.end())
        RaiseInvalidArgument();
    // Without this a later Lend of the same object would find the old number in m_lent and return
    // a handle that no longer exists.
    if (!it->second.Owned)
        m_lent.erase(TKey{it->second.Kind, it->second.Object});
    // The object may hold handles itself (a list): take it out first.
    std::shared_ptr<void> keep = std::move(it->second.KeepAlive);
    // The entry goes first; the object itself may be destroyed only when keep leaves scope, after
    // the iterator is finished with.
    m_entries.erase(it);
}

// For an object that is going away: drops every handle to it, lent or owned and whatever the kind,
// because one address may be entered under several kinds.
void THandles::Forget(void* object)
{
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->second.Object == object) {
            m_lent.erase(TKey{it->second.Kind, object});
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
}

// Ends all loans at once. Owned handles survive, so a list made by Create is still usable in the
// next call.
void THandles::EndCall()
{
    // Collects the keep-alives so that no object is destroyed while the loop walks the map. They
    // are released on return, when both maps are already consistent.
    std::vector<std::shared_ptr<void>> kept;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (!it->second.Owned) {
            kept.push_back(std::move(it->second.KeepAlive));
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
    m_lent.clear();
}

// ---- the accessors

namespace {

// Common frame of the accessors. The body reports failure by throwing and otherwise the result is
// TALVEK_S_OK. Being noexcept, it lets no exception cross into the library's code.
template <class F>
TalvekResult Run(F&& body) noexcept
{
    return Guarded([&] {
        body();
        return TALVEK_S_OK;
    });
}

// Finds the stored string behind a property and returns its address, so GetText and SetText share
// one mapping. Null means this kind has no such property, which both callers turn into an invalid
// argument. The address is into the live object and must not be kept beyond the call.
QString* TextField(TalvekHandle handle, int property)
{
    switch (H().Kind(handle)) {
    case TALVEK_H_TEXT:
    case TALVEK_H_FONT:
        if (property == TALVEK_P_TEXT)
            return &H().Get<TWizText>(handle, H().Kind(handle)).Text;
        break;
    case TALVEK_H_QUERY: {
        auto& q = H().Get<TQueryInfo>(handle, TALVEK_H_QUERY);
        switch (property) {
        case TALVEK_P_NAME: return &q.Alias;
        case TALVEK_P_GROUP: return &q.Group;
        case TALVEK_P_CAPTION: return &q.Caption;
        case TALVEK_P_DATABASE: return &q.DbAlias;
        case TALVEK_P_TEXT: return &q.SQL;
        case TALVEK_P_CHANGED_BY: return &q.ChangedBy;
        case TALVEK_P_CHANGED_AT: return &q.ChangedAt;
        }
        break;
    }
    case TALVEK_H_PROCEDURE: {
        auto& p = H().Get<TBPInfo>(handle, TALVEK_H_PROCEDURE);
        switch (property) {
        case TALVEK_P_NAME: return &p.Alias;
        case TALVEK_P_GROUP: return &p.Group;
        case TALVEK_P_CAPTION: return &p.Caption;
        case TALVEK_P_CHANGED_BY: return &p.ChangedBy;
        case TALVEK_P_CHANGED_AT: return &p.ChangedAt;
        }
        break;
    }
    case TALVEK_H_TABLE: {
        auto& t = H().Get<TTblInfoBase>(handle, TALVEK_H_TABLE);
        if (property == TALVEK_P_NAME)
            return &t.Alias;
        if (property == TALVEK_P_CAPTION)
            return &t.Caption;
        break;
    }
    case TALVEK_H_FIELD: {
        auto& f = H().Get<TTblField>(handle, TALVEK_H_FIELD);
        if (property == TALVEK_P_NAME)
            return &f.Alias;
        if (property == TALVEK_P_CAPTION)
            return &f.Caption;
        if (property == TALVEK_P_FIELD)
            return &f.FieldName;
        if (property == TALVEK_P_PLACE)
            return &f.Place;
        break;
    }
    case TALVEK_H_TABLEFORM: {
        auto& f = H().Get<TTfInfo>(handle, TALVEK_H_TABLEFORM);
        if (property == TALVEK_P_NAME)
            return &f.Alias;
        if (property == TALVEK_P_CAPTION)
            return &f.Caption;
        if (property == TALVEK_P_TABLE_TYPE)
            return &f.TblAlias;
        break;
    }
    case TALVEK_H_TABLETYPE: {
        auto& t = H().Get<TTTypeInfo>(handle, TALVEK_H_TABLETYPE);
        // The first text serves as the name and the second as the caption.
        if (property == TALVEK_P_NAME)
            return &t.Texts[0];
        if (property == TALVEK_P_CAPTION)
            return &t.Texts[1];
        break;
    }
    case TALVEK_H_BASE: {
        auto& b = H().Get<TMBase>(handle, TALVEK_H_BASE);
        if (property == TALVEK_P_NAME)
            return &b.Name;
        if (property == TALVEK_P_CAPTION)
            return &b.Caption;
        if (property == TALVEK_P_TABLE_TYPE)
            return &b.TableType;
        break;
    }
    case TALVEK_H_GROUP: {
        auto& g = H().Get<TMGroup>(handle, TALVEK_H_GROUP);
        if (property == TALVEK_P_NAME)
            return &g.Name;
        if (property == TALVEK_P_CAPTION)
            return &g.Caption;
        break;
    }
    case TALVEK_H_PLACENAME:
    case TALVEK_H_PLACE: {
        // A place contains a TMName, so both kinds lead to the same fields. Setting the caption of
        // a place changes the name record inside it.
        TMName& n = H().Kind(handle) == TALVEK_H_PLACE ? H().Get<TMesto>(handle, TALVEK_H_PLACE).Name
                                                        : H().Get<TMName>(handle, TALVEK_H_PLACENAME);
        switch (property) {
        case TALVEK_P_NAME: return &n.Name;
        case TALVEK_P_GROUP: return &n.Group;
        case TALVEK_P_CAPTION: return &n.Caption;
        case TALVEK_P_BASE: return &n.BaseName;
        case TALVEK_P_TABLE_TYPE: return &n.TableType;
        case TALVEK_P_FIELD: return &n.FieldName;
        }
        break;
    }
    }
    return nullptr;
}

// Texts that are worked out, not stored as such.
bool ComputedText(TalvekHandle handle, int property, QString& text)
{
    // Returns true when it has filled text; false sends GetText on to TextField.
    const int kind = H().Kind(handle);
    if (kind == TALVEK_H_PROCEDURE && property == TALVEK_P_TEXT) {
        text = H().Get<TBPInfo>(handle, kind).Text;
        return true;
    }
    // The full name can be read but not set: neither SetText nor TextField has a case for it.
    if ((kind == TALVEK_H_PLACE || kind == TALVEK_H_PLACENAME) && property == TALVEK_P_FULL_NAME) {
        text = kind == TALVEK_H_PLACE ? H().Get<TMesto>(handle, kind).FullName()
                                      : H().Get<TMName>(handle, kind).GetFullName();
        return true;
    }
    if (kind == TALVEK_H_PLACE && property == TALVEK_P_VALUE) {
        text = H().Get<TMesto>(handle, kind).AsText();
        return true;
    }
    if (kind == TALVEK_H_USER) {
        // The password never leaves the program.
        const auto& user = H().Get<TDescUser>(handle, kind);
        switch (property) {
        case TALVEK_P_NAME: text = user.Login; return true;
        case TALVEK_P_CAPTION: text = user.FullName; return true;
        case TALVEK_P_GROUP: text = user.JoinRoles(); return true;
        }
    }
    // A user property other than the three above ends here. TextField has no case for users, so
    // GetText then raises an invalid argument.
    return false;
}

TalvekResult GetText(TalvekHandle handle, int32_t property, TalvekText* out)
{
    return Run([&] {
        CheckOut(out);
        QString text;
        // Computed texts are asked for first, since TextField knows nothing of a procedure's text
        // or a place's value.
        if (!ComputedText(handle, property, text)) {
            QString* field = TextField(handle, property);
            if (!field)
                RaiseInvalidArgument();
            text = *field;
        }
        ToLibraryText(out, text);
    });
}

TalvekResult SetText(TalvekHandle handle, int32_t property, const TalvekText* text)
{
    return Run([&] {
        const QString value = FromLibraryText(text);
        const int kind = H().Kind(handle);
        // The procedure text and the place value are written here because TextField offers no
        // string for them. They mirror two of the cases in ComputedText.
        if (kind == TALVEK_H_PROCEDURE && property == TALVEK_P_TEXT) {
            H().Get<TBPInfo>(handle, kind).Text = value;
            return;
        }
        if (kind == TALVEK_H_PLACE && property == TALVEK_P_VALUE) {
            H().Get<TMesto>(handle, kind).SetAsText(value);
            return;
        }
        QString* field = TextField(handle, property);
        if (!field)
            RaiseInvalidArgument();
        *field = value;
    });
}

// Only three pairs of kind and property have a number. Anything else, including an unknown handle,
// raises an invalid argument and leaves the result untouched.
TalvekResult GetInt(TalvekHandle handle, int32_t property, int32_t* out)
{
    return Run([&] {
        CheckOut(out);
        const int kind = H().Kind(handle);
        if (kind == TALVEK_H_PLACE && property == TALVEK_P_NUMBER)
            *out = int32_t(H().Get<TMesto>(handle, kind).Flags);
        else if (kind == TALVEK_H_QUERY && property == TALVEK_P_KIND)
            *out = H().Get<TQueryInfo>(handle, kind).Kind;
        else if (kind == TALVEK_H_USER && property == TALVEK_P_KIND)
            *out = H().Get<TDescUser>(handle, kind).UserType;
        else
            RaiseInvalidArgument();
    });
}

TalvekResult SetInt(TalvekHandle handle, int32_t property, int32_t value)
{
    return Run([&] {
        const int kind = H().Kind(handle);
        // The bits pass through the unsigned conversion unchanged: -1 becomes 4294967295. GetInt
        // casts the other way.
        if (kind == TALVEK_H_PLACE && property == TALVEK_P_NUMBER)
            H().Get<TMesto>(handle, kind).Flags = quint32(value);
        else if (kind == TALVEK_H_QUERY && property == TALVEK_P_KIND && (value == 0 || value == 1))
            H().Get<TQueryInfo>(handle, kind).Kind = int8_t(value);
        else
            RaiseInvalidArgument();
    });
}

// An unknown handle is not an error here: the answer is TALVEK_H_NONE with a successful result.
TalvekResult KindOf(TalvekHandle handle, int32_t* out)
{
    return Run([&] {
        CheckOut(out);
        *out = H().Kind(handle);
    });
}

// Only these four kinds can be made by the library; the others reach it from the program. The
// caller owns the new handle and must pass it to FreeHandle.
TalvekResult Create(int32_t kind, TalvekHandle* out)
{
    return Run([&] {
        CheckOut(out);
        if (kind == TALVEK_H_LIST)
            *out = H().Own(kind, std::make_shared<TWizList>());
        else if (kind == TALVEK_H_TEXT || kind == TALVEK_H_FONT)
            *out = H().Own(kind, std::make_shared<TWizText>());
        else if (kind == TALVEK_H_PLACENAME)
            *out = H().Own(kind, std::make_shared<TMName>());
        else
            RaiseInvalidArgument();
    });
}

TalvekResult FreeHandle(TalvekHandle handle)
{
    return Run([&] { H().Free(handle); });
}

using TUsers = std::vector<std::unique_ptr<TDescUser>>;

TalvekResult Count(TalvekHandle list, int32_t* out)
{
    return Run([&] {
        CheckOut(out);
        // Counts what Item can walk, so the two switches must cover the same kinds.
        switch (H().Kind(list)) {
        case TALVEK_H_LIST: *out = int32_t(H().Get<TWizList>(list, TALVEK_H_LIST).Entries.size()); break;
        case TALVEK_H_USERS: *out = int32_t(H().Get<TUsers>(list, TALVEK_H_USERS).size()); break;
        case TALVEK_H_TABLE: *out = H().Get<TTblInfoBase>(list, TALVEK_H_TABLE).Fields.Count(); break;
        default: RaiseInvalidArgument();
        }
    });
}

[[noreturn]] void RaiseIndex(int index)
{
    throw Exception(QStringLiteral("Индекс списка вне границ (%1)").arg(index));
}

// Gives an entry's text and object together. Valid indexes run from 0 to the count less one: with
// three entries, 2 is the last and both 3 and -1 raise an error. Both out pointers are required,
// even if the caller wants just one.
TalvekResult Item(TalvekHandle list, int32_t index, TalvekText* text, TalvekHandle* object)
{
    return Run([&] {
        CheckOut(text);
        CheckOut(object);
        switch (H().Kind(list)) {
        case TALVEK_H_LIST: {
            const auto& entries = H().Get<TWizList>(list, TALVEK_H_LIST).Entries;
            // The sign is tested before the cast, because a negative index would turn into a huge
            // unsigned number.
            if (index < 0 || std::size_t(index) >= entries.size())
                RaiseIndex(index);
            ToLibraryText(text, entries[std::size_t(index)].Text);
            *object = entries[std::size_t(index)].Object;
            break;
        }
        case TALVEK_H_USERS: {
            const auto& users = H().Get<TUsers>(list, TALVEK_H_USERS);
            if (index < 0 || std::size_t(index) >= users.size())
                RaiseIndex(index);
            // The user still belongs to the list's unique_ptr, and the loan below adds no
            // keep-alive. The handle is good only while that list holds the user.
            TDescUser* user = users[std::size_t(index)].get();
            ToLibraryText(text, user->Login);
            *object = H().Lend(TALVEK_H_USER, user);
            break;
        }
        case TALVEK_H_TABLE: {
            auto& table = H().Get<TTblInfoBase>(list, TALVEK_H_TABLE);
            // Here the bounds check is the null result of GetItem.
            TTblField* field = table.Fields.GetItem(index);
            if (!field)
                RaiseIndex(index);
            // Lending the field with the table's keep-alive holds the table in memory as long as
            // the field's handle, since the field lives inside it.
            ToLibraryText(text, field->Alias);
            *object = H().Lend(TALVEK_H_FIELD, field, H().Keep(list));
            break;
        }
        default:
            RaiseInvalidArgument();
        }
    });
}

TalvekResult Add(TalvekHandle list, const TalvekText* text, TalvekHandle object)
{
    return Run([&] {
        auto& entries = H().Get<TWizList>(list, TALVEK_H_LIST).Entries;
        // A null object is allowed and means a plain text entry. A handle that is set must be
        // known at this moment; its kind does not matter.
        if (object && H().Kind(object) == TALVEK_H_NONE)
            RaiseInvalidArgument();
        entries.push_back({FromLibraryText(text), object});
    });
}

// Empties a list of the TALVEK_H_LIST kind; user lists and tables are rejected by the kind check.
TalvekResult Clear(TalvekHandle list)
{
    return Run([&] { H().Get<TWizList>(list, TALVEK_H_LIST).Entries.clear(); });
}

// Sits in the object's slot table, so it receives the object first and ignores it. The table
// returned is static, shared by all callers and not to be freed.
TalvekResult GetTable(TalvekObject*, const TalvekWizObjects** out)
{
    if (!out)
        return TALVEK_E_POINTER;
    *out = &WizObjectsTable();
    return TALVEK_S_OK;
}

}  // namespace

const TalvekWizObjects& WizObjectsTable()
{
    // Filled by position, so the order must follow the fields of TalvekWizObjects. FreeHandle and
    // Clear have the same signature, and swapping them would compile yet send calls to the wrong
    // function.
    static const TalvekWizObjects table = {
        uint32_t(sizeof(TalvekWizObjects)), &KindOf, &Create, &FreeHandle, &GetText, &SetText, &GetInt, &SetInt,
        &Count, &Item, &Add, &Clear,
    };
    return table;
}

const TalvekSlot* IWizObjects::Slots()
{
    using S = TUnknownSlots<TWizObjects>;
    // The position in this array is the contract: the three base functions come first and GetTable
    // is at index 3. The casts remove the signatures, so the compiler cannot notice a wrong order.
    static const TalvekSlot table[] = {
        reinterpret_cast<TalvekSlot>(&S::QueryInterface),
        reinterpret_cast<TalvekSlot>(&S::AddRef),
        reinterpret_cast<TalvekSlot>(&S::Release),
        reinterpret_cast<TalvekSlot>(&GetTable),
    };
    return table;
}

}  // namespace TalvekComponent

namespace TalvekComponent {

// Passes straight to FromLibraryText, so both treat a text, including a null one, in the same way.
QString InText(const TalvekText* text)
{
    return FromLibraryText(text);
}

}  // namespace TalvekComponent
