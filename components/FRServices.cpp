/*
 * Puts the program's queries, data sets, fields and formula evaluator behind slot tables that a
 * component library calls through plain C. The library asks the query manager for a query by file
 * and alias and receives a wrapper around a cached data set; that wrapper hands out field wrappers
 * and can be linked to a master or registered with the evaluator as a source for formulas. Wrapped
 * data sets and fields keep their last failure text in the object, while the query manager and the
 * evaluator report through the shared component error text. The evaluator needs Init before its
 * other operations.
 */
#include "components/FRServices.h"

#include "common/MValue.h"
#include "common/SysUtils.h"
#include "components/FastReport.h"
#include "common/ConfigAccess.h"
#include "database/KQuery.h"
#include "documents/RegisterPositions.h"
#include "evaluator/EvId.h"
#include "evaluator/EvIds.h"
#include "evaluator/Evaluate.h"
#include "evaluator/FormulaBuilder.h"
#include "platform/db/DataSet.h"
#include "queries/QueryCom.h"
#include "queries/QueryInfo.h"
#include "queries/QueryMan.h"
#include "queries/QueryWindows.h"
#include "queries/TfQueryUtils.h"
#include "screenforms/MasOb.h"

using namespace TalvekComponent;

namespace {

template <class T>
TalvekResult Required(T* out)
{
    return out ? TALVEK_S_OK : TALVEK_E_POINTER;
}

// Turns an exception into TALVEK_E_FAIL and leaves its message in the caller's own text, unlike
// Guarded, which collects messages in the shared component error text. A success does not clear
// the text, so it must be read right after a failed call; later it may still describe an older
// one.
TalvekResult GuardedOn(QString& errorText, const std::function<void()>& body)
{
    try {
        body();
        return TALVEK_S_OK;
    } catch (const Exception& e) {
        // The program's own message is already a QString and is taken as it is; what() of a
        // standard exception, std::bad_alloc included, is read in the local 8-bit encoding.
        errorText = e.Message();
    } catch (const std::exception& e) {
        errorText = QString::fromLocal8Bit(e.what());
    } catch (...) {
        errorText = QStringLiteral("Неизвестная ошибка.");
    }
    return TALVEK_E_FAIL;
}

}  // namespace

// ---- field types

uint8_t EngineFieldType(int fieldType)
{
    // These numbers cross the binary boundary, so they are spelled out one by one and do not
    // depend on the values of the program's own enumeration. A type that is not listed answers 0.
    switch (fieldType) {
    case ftString: return 1;
    case ftSmallint: return 2;
    case ftInteger: return 3;
    case ftBoolean: return 5;
    case ftFloat: return 6;
    case ftCurrency: return 7;
    case ftBCD: return 8;
    case ftDate: return 9;
    case ftTime: return 10;
    case ftDateTime: return 11;
    case ftBlob: return 15;
    case ftMemo: return 16;
    case ftLargeint: return 25;
    default: return 0;
    }
}

// Widths are in characters. A string takes its declared size, so a field of size 40 answers 40;
// ftSmallint's 6 is the length of "-32768" and ftInteger's 11 that of "-2147483648". Types without
// a case, such as ftFloat and ftDate, answer 10.
int DefaultDisplayWidth(const TField& field)
{
    switch (field.DataType()) {
    case ftString: return field.Size();
    case ftSmallint: return 6;
    case ftInteger: return 11;
    case ftLargeint: return 15;
    case ftBoolean: return 5;
    case ftDateTime: return 18;
    default: return 10;
    }
}

// ---- IField

namespace {

// The operations behind a field's slot table. Each one finds its wrapper again through
// FromInterface, checks its out pointer before touching the field, and runs reads that may raise
// inside Guard, so that the failure's text stays with this field and GetErrorText can return it.
struct TFieldSlots {
    static TIFieldWrapper* Self(TalvekObject* o) { return TIFieldWrapper::FromInterface(o); }
    static TalvekResult QueryInterface(TalvekObject*, const TalvekGuid*, TalvekObject** out)
    {
        // The out pointer is cleared even though the answer is a refusal, so a caller that ignores
        // the code does not go on with a stale pointer.
        if (out)
            *out = nullptr;
        return TALVEK_E_NOTIMPL;
    }
    static int32_t AddRef(TalvekObject* o) { return Self(o)->AddRef(); }
    static int32_t Release(TalvekObject* o) { return Self(o)->Release(); }
    static TalvekResult GetDataType(TalvekObject* o, uint8_t* out)
    {
        if (!out)
            return TALVEK_E_POINTER;
        *out = EngineFieldType(Self(o)->Field()->DataType());
        return TALVEK_S_OK;
    }
    static TalvekResult GetIsNull(TalvekObject* o, uint8_t* out)
    {
        if (!out)
            return TALVEK_E_POINTER;
        return Self(o)->Guard([&] { *out = Self(o)->Field()->IsNull() ? 1 : 0; });
    }
    static TalvekResult GetFieldName(TalvekObject* o, TalvekText* out)
    {
        if (!out)
            return TALVEK_E_POINTER;
        return Self(o)->Guard([&] { ToLibraryText(out, Self(o)->Field()->FieldName()); });
    }
    static TalvekResult GetDataSet(TalvekObject* o, TalvekObject** out)
    {
        // The pointer is borrowed: it holds as long as the field wrapper does, because that
        // wrapper keeps a reference to its data set. A caller that wants it longer must call
        // AddRef itself.
        if (!out)
            return TALVEK_E_POINTER;
        // No new reference: the field holds its data set.
        *out = Self(o)->Owner()->Interface();
        return TALVEK_S_OK;
    }
    static TalvekResult GetOnGetText(TalvekObject*, void** code, void** context)
    {
        if (!code || !context)
            return TALVEK_E_POINTER;
        // The program's fields carry no get-text handler.
        *code = nullptr;
        *context = nullptr;
        return TALVEK_S_OK;
    }
    static TalvekResult GetDisplayText(TalvekObject* o, TalvekText* out)
    {
        if (!out)
            return TALVEK_E_POINTER;
        return Self(o)->Guard([&] {
            // The text is made from the data type and the value together, so the same value can
            // read differently under another type. GetValue passes the value on in its own type
            // instead.
            const TField* f = Self(o)->Field();
            ToLibraryText(out, FieldValueText(f->DataType(), f->Value()));
        });
    }
    static TalvekResult GetValue(TalvekObject* o, TalvekVariant* out)
    {
        if (!out)
            return TALVEK_E_POINTER;
        return Self(o)->Guard([&] { VariantToLibrary(Self(o)->Field()->Value(), out); });
    }
    static TalvekResult GetAsInteger(TalvekObject* o, int32_t* out)
    {
        if (!out)
            return TALVEK_E_POINTER;
        return Self(o)->Guard([&] { *out = Self(o)->Field()->AsInteger(); });
    }
    static TalvekResult SetAsInteger(TalvekObject* o, int32_t value)
    {
        return Self(o)->Guard([&] { Self(o)->Field()->SetAsInteger(value); });
    }
    static TalvekResult GetAsFloat(TalvekObject* o, double* out)
    {
        if (!out)
            return TALVEK_E_POINTER;
        return Self(o)->Guard([&] { *out = Self(o)->Field()->AsFloat(); });
    }
    static TalvekResult GetDisplayWidth(TalvekObject* o, int32_t* out)
    {
        if (!out)
            return TALVEK_E_POINTER;
        return Self(o)->Guard([&] { *out = DefaultDisplayWidth(*Self(o)->Field()); });
    }
    static TalvekResult GetDisplayLabel(TalvekObject* o, TalvekText* out)
    {
        if (!out)
            return TALVEK_E_POINTER;
        // The program's fields carry no label apart from their name.
        return Self(o)->Guard([&] { ToLibraryText(out, Self(o)->Field()->FieldName()); });
    }
    static TalvekResult GetErrorText(TalvekObject* o, TalvekText* out)
    {
        if (!out)
            return TALVEK_E_POINTER;
        return Self(o)->Guard([&] { ToLibraryText(out, Self(o)->ErrorText()); });
    }
};

// The cast drops the function's signature, so the compiler cannot notice a wrong parameter list or
// a swapped entry. Each function must match what the library expects at that position.
#define ABI_SLOT(f) reinterpret_cast<TalvekSlot>(&f)

// The position in the table is the contract with the library: entries may not be moved or removed.
// The table is static, so its address stays the same for the whole run, and FromInterface uses
// that address to recognise a field.
const TalvekSlot* FieldSlots()
{
    using S = TFieldSlots;
    static const TalvekSlot table[] = {
        ABI_SLOT(S::QueryInterface), ABI_SLOT(S::AddRef),       ABI_SLOT(S::Release),        ABI_SLOT(S::GetDataType),
        ABI_SLOT(S::GetIsNull),      ABI_SLOT(S::GetFieldName), ABI_SLOT(S::GetDataSet),     ABI_SLOT(S::GetOnGetText),
        ABI_SLOT(S::GetDisplayText), ABI_SLOT(S::GetValue),     ABI_SLOT(S::GetAsInteger),   ABI_SLOT(S::SetAsInteger),
        ABI_SLOT(S::GetAsFloat),     ABI_SLOT(S::GetDisplayWidth), ABI_SLOT(S::GetDisplayLabel), ABI_SLOT(S::GetErrorText),
    };
    return table;
}

}  // namespace

TIFieldWrapper::TIFieldWrapper(TFastReportDataSetWrapper* owner, TField* field) : m_field(field), m_owner(owner)
{
    m_header.Slots = FieldSlots();
    m_header.Owner = this;
    // The field keeps its data set's wrapper alive, so a library may release the data set first
    // and go on using the field. The destructor gives this reference back.
    m_owner->AddRef();
}

TIFieldWrapper::~TIFieldWrapper()
{
    m_owner->Release();
}

TIFieldWrapper* TIFieldWrapper::FromInterface(TalvekObject* object)
{
    // The table address proves that the object was made here; only then is the cast to the header
    // with its Owner valid. Null or an object with another table answers null.
    if (!object || object->Slots != FieldSlots())
        return nullptr;
    return static_cast<THeader*>(object)->Owner;
}

int32_t TIFieldWrapper::Release()
{
    // The count is kept in a local because the object, and m_count with it, is gone after delete.
    const int32_t count = --m_count;
    if (count == 0)
        delete this;
    return count;
}

TalvekResult TIFieldWrapper::Guard(const std::function<void()>& body)
{
    return GuardedOn(m_errorText, body);
}

// ---- IDataSet

namespace {

// Raises on a text that is too long or not UTF-8, so it has to be called inside a Guard body and
// not before it.
QString SlotText(const TalvekText* text)
{
    return FromLibraryText(text);
}

// The operations behind a data set's slot table. They work on the wrapped data set directly, apart
// from those that concern the wrapper's own state: filter text, master link, parameters, the
// after-close handler and the error text.
struct TDataSetSlots {
    using W = TFastReportDataSetWrapper;
    static W* Self(TalvekObject* o) { return W::FromInterface(o); }
    static TDataSet* Data(TalvekObject* o) { return Self(o)->DataSet(); }
    static TalvekResult QueryInterface(TalvekObject*, const TalvekGuid*, TalvekObject** out)
    {
        if (out)
            *out = nullptr;
        return TALVEK_E_NOTIMPL;
    }
    static int32_t AddRef(TalvekObject* o) { return Self(o)->AddRef(); }
    static int32_t Release(TalvekObject* o) { return Self(o)->Release(); }
    static TalvekResult GetActive(TalvekObject* o, uint8_t* out)
    {
        if (!out)
            return TALVEK_E_POINTER;
        return Self(o)->Guard([&] { *out = Data(o)->Active() ? 1 : 0; });
    }
    static TalvekResult GetEof(TalvekObject* o, uint8_t* out)
    {
        if (!out)
            return TALVEK_E_POINTER;
        *out = Data(o)->Eof() ? 1 : 0;
        return TALVEK_S_OK;
    }
    static TalvekResult GetBof(TalvekObject* o, uint8_t* out)
    {
        if (!out)
            return TALVEK_E_POINTER;
        *out = Data(o)->Bof() ? 1 : 0;
        return TALVEK_S_OK;
    }
    static TalvekResult GetField(TalvekObject* o, int32_t index, TalvekObject** out)
    {
        if (!out)
            return TALVEK_E_POINTER;
        *out = nullptr;
        // Every call makes a new field wrapper, even for the same index, and the library ends it
        // through its Release slot. The out pointer was cleared before, so it stays null when
        // finding the field raises.
        return Self(o)->Guard([&] { *out = (new TIFieldWrapper(Self(o), Data(o)->Fields(index)))->Interface(); });
    }
    static TalvekResult GetFilter(TalvekObject* o, TalvekText* out);
    static TalvekResult SetFilter(TalvekObject* o, const TalvekText* text);
    static TalvekResult GetFiltered(TalvekObject* o, uint8_t* out)
    {
        if (!out)
            return TALVEK_E_POINTER;
        *out = Data(o)->Filtered() ? 1 : 0;
        return TALVEK_S_OK;
    }
    static TalvekResult SetFiltered(TalvekObject* o, int32_t on)
    {
        // Just the low byte counts as the flag, whatever the library left in the upper bytes of
        // the argument: 0x101 switches the filter on, 0x100 switches it off.
        return Self(o)->Guard([&] { Data(o)->SetFiltered((on & 0xFF) != 0); });
    }
    static TalvekResult GetFieldNames(TalvekObject* o, TalvekStringList* list)
    {
        // The callbacks are checked as well as the list itself, since both are called below
        // without a further test.
        if (!list || !list->Clear || !list->Add)
            return TALVEK_E_POINTER;
        return Self(o)->Guard([&] {
            list->Clear(list->Self);
            TDataSet* data = Data(o);
            for (int i = 0; i < data->FieldCount(); ++i) {
                // The bytes are held in a local for the length of the Add call, because the list
                // receives a bare pointer and a size.
                const QByteArray name = data->Fields(i)->FieldName().toUtf8();
                list->Add(list->Self, name.constData(), int32_t(name.size()));
            }
        });
    }
    // Hands out a bookmark allocated on the heap as an opaque pointer, which the library must give
    // back through FreeBookmark. A closed or empty data set answers success with null, and
    // FreeBookmark accepts that null without effect.
    static TalvekResult GetBookmark(TalvekObject* o, void** out)
    {
        if (!out)
            return TALVEK_E_POINTER;
        *out = nullptr;
        return Self(o)->Guard([&] {
            TDataSet* data = Data(o);
            if (data->Active() && !data->IsEmpty())
                *out = new TBookmark(data->GetBookmark());
        });
    }
    static TalvekResult FreeBookmark(TalvekObject* o, void* bookmark)
    {
        return Self(o)->Guard([&] { delete static_cast<TBookmark*>(bookmark); });
    }
    // Turns the library's opaque pointer back into a bookmark and raises when it is null or no
    // longer valid in this data set. It must run inside a Guard body. The pointer itself has to
    // come from GetBookmark and not have been freed, since the validity test already reads it.
    static TBookmark& Mark(TDataSet* data, void* bookmark)
    {
        auto* mark = static_cast<TBookmark*>(bookmark);
        if (!mark || !data->BookmarkValid(*mark))
            throw Exception(QStringLiteral("Закладка не найдена в наборе данных."));
        return *mark;
    }
    static TalvekResult GotoBookmark(TalvekObject* o, void* bookmark)
    {
        return Self(o)->Guard([&] { Data(o)->GotoBookmark(Mark(Data(o), bookmark)); });
    }
    static TalvekResult CompareBookmarks(TalvekObject* o, void* a, void* b, int32_t* out)
    {
        if (!out)
            return TALVEK_E_POINTER;
        return Self(o)->Guard([&] {
            // Both marks are validated before they are compared, so a lost one is reported as a
            // failure and not as an order. On failure the out value is left unwritten.
            const TBookmark first = Mark(Data(o), a);
            const TBookmark second = Mark(Data(o), b);
            *out = first < second ? -1 : first > second ? 1 : 0;
        });
    }
    static TalvekResult FindField(TalvekObject* o, const TalvekText* name, TalvekObject** out)
    {
        if (!out)
            return TALVEK_E_POINTER;
        *out = nullptr;
        return Self(o)->Guard([&] {
            // An unknown name is not an error: the call succeeds and the out pointer stays null.
            // GetField differs in taking its field by index.
            if (TField* field = Data(o)->FindField(SlotText(name)))
                *out = (new TIFieldWrapper(Self(o), field))->Interface();
        });
    }
    static TalvekResult Open(TalvekObject* o)
    {
        return Self(o)->Guard([&] {
            // Parameters are bound when the query opens, so the master's current values must be in
            // place before that. Without a master link this step does nothing.
            Self(o)->FillFromMaster();
            Data(o)->Open();
        });
    }
    static TalvekResult Close(TalvekObject* o) { return Self(o)->Guard([&] { Data(o)->Close(); }); }
    static TalvekResult First(TalvekObject* o) { return Self(o)->Guard([&] { Data(o)->First(); }); }
    static TalvekResult Last(TalvekObject* o) { return Self(o)->Guard([&] { Data(o)->Last(); }); }
    static TalvekResult Next(TalvekObject* o) { return Self(o)->Guard([&] { Data(o)->Next(); }); }
    static TalvekResult Edit(TalvekObject* o) { return Self(o)->Guard([&] { Data(o)->Edit(); }); }
    static TalvekResult Append(TalvekObject* o) { return Self(o)->Guard([&] { Data(o)->Append(); }); }
    static TalvekResult Post(TalvekObject* o) { return Self(o)->Guard([&] { Data(o)->Post(); }); }
    static TalvekResult SetMasterDataSet(TalvekObject* o, TalvekObject* master)
    {
        // Two results are kept apart: Guard only tells whether an exception was raised, while the
        // wrapper's own code says why a link was refused. For a data set that is not a query,
        // guarded is TALVEK_S_OK and the library receives TALVEK_E_NOTIMPL from result.
        TalvekResult result = TALVEK_E_FAIL;
        const TalvekResult guarded = Self(o)->Guard([&] { result = Self(o)->SetMasterDataSet(master); });
        return guarded < 0 ? guarded : result;
    }
    static TalvekResult SetParams(TalvekObject* o, int32_t execute, TalvekStringList* lines)
    {
        return Self(o)->SetParams((execute & 0xFF) != 0, lines);
    }
    static TalvekResult SetAfterClose(TalvekObject* o, void* code, void* context);
    static TalvekResult GetErrorText(TalvekObject* o, TalvekText* out)
    {
        if (!out)
            return TALVEK_E_POINTER;
        return Self(o)->Guard([&] { ToLibraryText(out, Self(o)->ErrorText()); });
    }
};

// As with the fields, the order is fixed by the library and the address of this table identifies a
// data set in FromInterface.
const TalvekSlot* DataSetSlots()
{
    using S = TDataSetSlots;
    static const TalvekSlot table[] = {
        ABI_SLOT(S::QueryInterface), ABI_SLOT(S::AddRef),           ABI_SLOT(S::Release),      ABI_SLOT(S::GetActive),
        ABI_SLOT(S::GetEof),         ABI_SLOT(S::GetBof),           ABI_SLOT(S::GetField),     ABI_SLOT(S::GetFilter),
        ABI_SLOT(S::SetFilter),      ABI_SLOT(S::GetFiltered),      ABI_SLOT(S::SetFiltered),  ABI_SLOT(S::GetFieldNames),
        ABI_SLOT(S::GetBookmark),    ABI_SLOT(S::FreeBookmark),     ABI_SLOT(S::GotoBookmark), ABI_SLOT(S::CompareBookmarks),
        ABI_SLOT(S::FindField),      ABI_SLOT(S::Open),             ABI_SLOT(S::Close),        ABI_SLOT(S::First),
        ABI_SLOT(S::Last),           ABI_SLOT(S::Next),             ABI_SLOT(S::Edit),         ABI_SLOT(S::Append),
        ABI_SLOT(S::Post),           ABI_SLOT(S::SetMasterDataSet), ABI_SLOT(S::SetParams),    ABI_SLOT(S::SetAfterClose),
        ABI_SLOT(S::GetErrorText),
    };
    // Seven rows of four and GetErrorText make 29. The check catches an entry lost or added, but
    // not two that changed places.
    static_assert(sizeof(table) / sizeof(table[0]) == 29);
    return table;
}

}  // namespace

TalvekResult TDataSetSlots::GetFilter(TalvekObject* o, TalvekText* out)
{
    if (!out)
        return TALVEK_E_POINTER;
    return Self(o)->Guard([&] { ToLibraryText(out, Self(o)->FilterText()); });
}

TalvekResult TDataSetSlots::SetFilter(TalvekObject* o, const TalvekText* text)
{
    return Self(o)->Guard([&] { Self(o)->SetFilterText(SlotText(text)); });
}

TalvekResult TDataSetSlots::SetAfterClose(TalvekObject* o, void* code, void* context)
{
    Self(o)->SetAfterClose(code, context);
    return TALVEK_S_OK;
}

TFastReportDataSetWrapper::TFastReportDataSetWrapper(TDataSet* dataSet) : m_dataSet(dataSet)
{
    m_header.Slots = DataSetSlots();
    m_header.Owner = this;
}

TFastReportDataSetWrapper::~TFastReportDataSetWrapper()
{
    Unlink();
}

TFastReportDataSetWrapper* TFastReportDataSetWrapper::FromInterface(TalvekObject* object)
{
    // Also serves as the test of data sets a library passes in, for the master link and for the
    // evaluator: an object with another table is turned away before the cast.
    if (!object || object->Slots != DataSetSlots())
        return nullptr;
    return static_cast<THeader*>(object)->Owner;
}

int32_t TFastReportDataSetWrapper::Release()
{
    const int32_t count = --m_count;
    if (count == 0)
        delete this;
    return count;
}

TalvekResult TFastReportDataSetWrapper::Guard(const std::function<void()>& body)
{
    return GuardedOn(m_errorText, body);
}

// The data set has one handler, so a new one replaces the last and a null code removes it. The
// library's function receives its own context first and then this wrapper's interface.
void TFastReportDataSetWrapper::SetAfterClose(void* code, void* context)
{
    m_afterCloseCode = code;
    m_afterCloseContext = context;
    if (!code) {
        m_dataSet->AfterClose = nullptr;
        return;
    }
    auto handler = reinterpret_cast<TalvekAfterCloseHandler>(code);
    TalvekObject* self = Interface();
    m_dataSet->AfterClose = [handler, context, self](TDataSet*) { handler(context, self); };
}

// Undoes SetMasterDataSet and may be called with no link in place. The query lets go of the data
// source before that is destroyed, but only if it still points to ours; a source set by someone
// else is left alone.
void TFastReportDataSetWrapper::Unlink()
{
    auto* query = dynamic_cast<TQuery*>(m_dataSet);
    if (m_dataSource) {
        if (query && query->MasterSource == m_dataSource.get())
            query->MasterSource = nullptr;
        m_dataSource.reset();
    }
    if (m_master) {
        // The listener goes before the reference does: it captures this wrapper, so it must not
        // stay on a master that outlives it.
        if (m_masterListener)
            m_master->DataSet()->RemoveScrollListener(m_masterListener);
        m_masterListener = 0;
        // The member is cleared before Release, because that call may destroy the master wrapper
        // and this object should not point to it meanwhile.
        TFastReportDataSetWrapper* master = m_master;
        m_master = nullptr;
        master->Release();
    }
}

// Makes the wrapped query a detail of another data set whose fields fill the parameters of the
// same names. Null or a foreign object removes the present link and succeeds. All refusals come
// before the old link is touched, so a failed call leaves it working, though the new master may
// have been opened by then.
TalvekResult TFastReportDataSetWrapper::SetMasterDataSet(TalvekObject* masterObject)
{
    auto* query = dynamic_cast<TQuery*>(m_dataSet);
    if (!query) {
        m_errorText = QStringLiteral("Связь Master/Detail реализована только для запросов.");
        return TALVEK_E_NOTIMPL;
    }
    TFastReportDataSetWrapper* master = FromInterface(masterObject);
    if (!master) {
        Unlink();
        return TALVEK_S_OK;
    }
    // Opened first, so that its fields can be searched by name below.
    master->DataSet()->Open();
    TDataSet* masterData = master->DataSet();
    // One shared name is enough. With parameters CODE and PERIOD and a master that has the field
    // CODE, the loop stops after the first parameter; PERIOD keeps the value it was given
    // otherwise.
    bool matched = false;
    for (int i = 0; i < query->Params().Count() && !matched; ++i)
        matched = masterData->FindField(query->Params().Items(i)->Name()) != nullptr;
    if (!matched) {
        m_errorText = QStringLiteral(
            "Набор данных не может быть установлен в качестве главного для запроса так как в запросе не "
            "используются параметры с именами такими же как и имена полей главного набора данных");
        return TALVEK_E_FAIL;
    }
    // Both ends of the old link are cut before the master changes, so the query never looks at a
    // source that is half switched over.
    query->MasterSource = nullptr;
    if (m_dataSource)
        m_dataSource->DataSet = nullptr;
    // The new reference is taken before the old one is released. When the same master is set
    // again, the other order could drop its last reference and destroy it in between.
    master->AddRef();
    if (m_master) {
        if (m_masterListener)
            m_master->DataSet()->RemoveScrollListener(m_masterListener);
        m_master->Release();
    }
    m_master = master;
    if (!m_dataSource)
        m_dataSource = std::make_unique<TDataSource>();
    m_dataSource->DataSet = masterData;
    query->MasterSource = m_dataSource.get();
    // The detail follows the master's record, as a linked query does.
    m_masterListener = masterData->AddScrollListener([this](TDataSet*) {
        // A closed detail has nothing to refresh; it picks up the master's values when it is
        // opened.
        if (!m_dataSet->Active())
            return;
        // The query is reopened because new parameter values take effect only on opening. A
        // failure is kept as this detail's error text and does not break off the master's move to
        // its next record.
        try {
            m_dataSet->Close();
            FillFromMaster();
            m_dataSet->Open();
        } catch (const Exception& e) {
            m_errorText = e.Message();
        }
    });
    return TALVEK_S_OK;
}

// Copies the master's current values, with their types, into the query's parameters of the same
// names. Both the Open slot and the scroll listener call it just before opening the query.
void TFastReportDataSetWrapper::FillFromMaster()
{
    auto* query = dynamic_cast<TQuery*>(m_dataSet);
    // Does nothing unless the link made by SetMasterDataSet is in force; a MasterSource that
    // someone else put in place is not ours to read.
    if (!query || !m_dataSource || !m_dataSource->DataSet || query->MasterSource != m_dataSource.get())
        return;
    TDataSet* master = m_dataSource->DataSet;
    for (int i = 0; i < query->Params().Count(); ++i) {
        TParam* param = query->Params().Items(i);
        // A parameter without a field of its name is passed over, so a value from SetParams
        // survives here, while one that has such a field is overwritten.
        if (TField* field = master->FindField(param->Name()))
            param->SetTyped(field->DataType(), field->Value());
    }
}

// Takes lines of the form NAME='value', sets the query's parameters from them and, if asked,
// executes the statement. It catches exceptions itself instead of using Guard, because a failed
// execution must answer a code of its own. Parameters set before a failing one keep their new
// values. For a data set that is not a query the lines are read and freed, nothing is executed,
// and the call succeeds.
TalvekResult TFastReportDataSetWrapper::SetParams(bool execute, TalvekStringList* lines)
{
    try {
        auto* query = dynamic_cast<TQuery*>(m_dataSet);
        QStringList list;
        if (lines && lines->Count && lines->Get) {
            const int32_t count = lines->Count(lines->Self);
            for (int32_t i = 0; i < count; ++i) {
                // Starts zeroed, so a Get that writes nothing leaves no Release to be called.
                // TakeLibraryText copies the text and frees it through the library.
                TalvekText line{};
                lines->Get(lines->Self, i, &line);
                list << TakeLibraryText(line);
            }
        }
        if (query) {
            for (int i = 0; i < query->Params().Count(); ++i) {
                TParam* param = query->Params().Items(i);
                // The equals sign belongs to the prefix, so the parameter CODE does not pick up a
                // line for CODE2. Case is ignored and the first matching line wins; without one
                // the parameter keeps its value.
                const QString prefix = param->Name() + u'=';
                const auto line = std::find_if(list.cbegin(), list.cend(), [&](const QString& l) {
                    return l.startsWith(prefix, Qt::CaseInsensitive);
                });
                if (line == list.cend())
                    continue;
                const QString quoted = line->mid(prefix.size());
                // The first and last characters are taken to be quotes and dropped unseen. For
                // CODE='15' the prefix is 5 characters long, the rest is 4, and mid(1, 2) gives
                // 15. A rest shorter than two characters gives an empty value.
                const QString value = quoted.size() >= 2 ? quoted.mid(1, quoted.size() - 2) : QString();
                try {
                    // A date is parsed here and bound as ftDateTime; other types receive the text
                    // itself. Text that cannot be converted ends the call with the parameter's
                    // name in the message.
                    if (param->DataType == ftDate)
                        param->SetTyped(ftDateTime, QVariant(DateTimeToQDateTime(StrToDateTime(value))));
                    else
                        param->SetValue(value);
                } catch (const Exception& e) {
                    m_errorText = QStringLiteral("Ошибка при инициализации параметра набора данных '") + param->Name() +
                                  QStringLiteral("':\n") + e.Message();
                    return TALVEK_E_FAIL;
                }
            }
            if (execute) {
                try {
                    query->ExecSQL();
                } catch (const Exception& e) {
                    m_errorText = e.Message();
                    // A code apart from TALVEK_E_FAIL lets the library tell a statement that
                    // failed to run from lines it could not apply.
                    return TALVEK_E_EXISTS_OR_EXEC;
                }
            }
        }
        return TALVEK_S_OK;
    } catch (const Exception& e) {
        m_errorText = e.Message();
    } catch (...) {
        m_errorText = QStringLiteral("Неизвестная ошибка.");
    }
    return TALVEK_E_FAIL;
}

// ---- IQueryMan

namespace {

// The query manager's operations. They use the framework's Guarded, so a failure's message goes to
// the shared component error text and not into an object of its own.
struct TQueryManSlots {
    using Impl = TFastReportQueryManager;
    using U = TUnknownSlots<Impl>;
    static TalvekResult GetQuery(TalvekObject* o, const TalvekText* file, const TalvekText* alias,
                                 TalvekObject** out, uint8_t* resultSet)
    {
        if (!out || !resultSet)
            return TALVEK_E_POINTER;
        *out = nullptr;
        return Guarded([&] {
            // Both results are handed over only after GetQuery returned: if it raises, the query
            // pointer stays null and the flag is left unwritten.
            bool rows = false;
            *out = U::Self(o)->GetQuery(FromLibraryText(file), FromLibraryText(alias), rows);
            *resultSet = rows ? 1 : 0;
            return TALVEK_S_OK;
        });
    }
    static TalvekResult EditQuery(TalvekObject* o, const TalvekText* file, const TalvekText* alias, uint8_t* saved)
    {
        if (!saved)
            return TALVEK_E_POINTER;
        return Guarded([&] {
            *saved = U::Self(o)->EditQuery(FromLibraryText(file), FromLibraryText(alias)) ? 1 : 0;
            return TALVEK_S_OK;
        });
    }
    static TalvekResult EditDescription(TalvekObject* o, TalvekText* file, TalvekText* alias, uint8_t* saved)
    {
        if (!file || !alias || !saved)
            return TALVEK_E_POINTER;
        return Guarded([&] {
            QString fileName = FromLibraryText(file);
            QString aliasName = FromLibraryText(alias);
            // The starting values are kept because the wizard call changes both names in place,
            // and only a comparison shows which of the library's texts have to be replaced.
            const QString oldFile = fileName;
            const QString oldAlias = aliasName;
            const bool done = U::Self(o)->EditQueryDescription(fileName, aliasName);
            *saved = done ? 1 : 0;
            // The caller's texts are replaced only where they changed.
            if (fileName != oldFile) {
                // The old text is freed through its maker's Release before the structure is
                // overwritten; afterwards that Release pointer would be lost. The content was
                // already copied into fileName.
                FreeLibraryText(*file);
                ToLibraryText(file, fileName);
            }
            if (aliasName != oldAlias) {
                FreeLibraryText(*alias);
                ToLibraryText(alias, aliasName);
            }
            return TALVEK_S_OK;
        });
    }
};

}  // namespace

const TalvekSlot* IQueryMan::Slots()
{
    using S = TQueryManSlots;
    static const TalvekSlot table[] = {
        ABI_SLOT(S::U::QueryInterface), ABI_SLOT(S::U::AddRef),   ABI_SLOT(S::U::Release),
        ABI_SLOT(S::GetQuery),          ABI_SLOT(S::EditQuery),   ABI_SLOT(S::EditDescription),
    };
    return table;
}

namespace {

// Stands for the query manager offered to the engine; none of the
// framework's identities but IUnknown and IErrorInfo.
const TalvekGuid IID_QueryManNone = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

QString NotFound(const QString& alias, const QString& file)
{
    return QStringLiteral("Запрос с псевдонимом '") + alias + QStringLiteral("' в ДАТ-файле '") + file +
           QStringLiteral("' не найден");
}

// A name that is empty or all blanks stands for the default catalogue. Trimming serves the test
// only: any other name is passed on with its blanks.
QString QueryFile(const QString& file)
{
    return file.trimmed().isEmpty() ? QStringLiteral("queries.dat") : file;
}

}  // namespace

TFastReportQueryManager::TFastReportQueryManager(TFastReport* owner)
    : Implementation(&IID_QueryManNone), m_owner(owner)
{
}

TFastReportQueryManager::~TFastReportQueryManager() = default;

// Upper case makes the lookup ignore case: "a.dat" with "Sales" gives "A.DAT@SALES", as does
// "A.dat" with "SALES".
QString TFastReportQueryManager::CacheKey(const QString& file, const QString& alias)
{
    return file.toUpper() + u'@' + alias.toUpper();
}

// The cache remains the owner; the pointer holds until the entry is replaced or the manager is
// destroyed.
TKQuery* TFastReportQueryManager::FindCachedQuery(const QString& key) const
{
    const auto found = m_cache.find(key);
    return found == m_cache.end() ? nullptr : found->second.get();
}

// Putting a query under a key already in use destroys the query stored there, to which wrappers
// may still point. GetQuery therefore calls this only after finding nothing under the key.
void TFastReportQueryManager::CacheQuery(const QString& key, std::unique_ptr<TKQuery> query)
{
    m_cache[key] = std::move(query);
}

// Finds or makes the query, prepares it and wraps it. A cached query is prepared anew on each
// call, so it follows the present macro values and description. The wrapper is new each time, but
// those for the same file and alias share one data set, and so its position and filter. The query
// lives in the cache and not in the wrapper.
TalvekObject* TFastReportQueryManager::GetQuery(const QString& file, const QString& alias, bool& resultSet)
{
    if (alias.isEmpty())
        throw Exception(QStringLiteral("TFastReportQueryManager::GetQuery: Не указан псевдоним запроса."));
    const QString key = CacheKey(file, alias);
    TKQuery* query = FindCachedQuery(key);
    if (query) {
        PrepareQuery(file, alias, *query, resultSet);
    } else {
        auto fresh = std::make_unique<TKQuery>();
        // Prepared before it is cached: when preparation raises, the unfinished query is freed
        // here and the next call starts afresh.
        PrepareQuery(file, alias, *fresh, resultSet);
        query = fresh.get();
        CacheQuery(key, std::move(fresh));
    }
    return (new TFastReportDataSetWrapper(query))->Interface();
}

// Looks for a registered component of that alias first and turns to the file's catalogue only
// without one, so a component hides a file entry of the same name. Either way the description's
// values are evaluated before the data set is prepared from it. An alias found in neither place
// raises.
void TFastReportQueryManager::PrepareQuery(const QString& file, const QString& alias, TKQuery& query,
                                           bool& resultSet)
{
    const QStringList* macros = m_owner ? m_owner->MacroValues : nullptr;
    TQueryMan catalogue(QueryFile(file));
    if (TQueryCom* component = TQueryMan::FindQueryComponent(alias)) {
        // OnInit runs before the description is looked at, so the component may supply one itself;
        // it is loaded only if still missing.
        if (component->OnInit)
            component->OnInit(component);
        if (!component->Description())
            component->LoadDescription();
        TQueryInfo* info = component->Description();
        EvalQueryValues(*info, nullptr, nullptr);
        component->PrepareDataSet(&query, macros);
        resultSet = info->ReturnsDataSet;
        return;
    }
    std::shared_ptr<TQueryInfo> info = catalogue.FindQueryInfo(alias, 0);
    if (!info)
        throw Exception(NotFound(alias, file));
    EvalQueryValues(*info, nullptr, nullptr);
    info->PrepareDataSet(&query, macros);
    resultSet = info->ReturnsDataSet;
}

bool TFastReportQueryManager::EditQuery(const QString& file, const QString& alias)
{
    return EditQueryAliasInWizard(alias, file);
}

// Both arguments are rewritten for the caller. A blank file name comes back as "queries.dat" even
// if the wizard is cancelled; the alias changes only after saving.
bool TFastReportQueryManager::EditQueryDescription(QString& file, QString& alias)
{
    file = QueryFile(file);
    TQueryMan catalogue(file);
    std::shared_ptr<TQueryInfo> info = catalogue.FindQueryInfo(alias, 0);
    if (!info)
        throw Exception(NotFound(alias, file));
    const bool saved = EditQueryInWizard(catalogue, *info, nullptr, 0);
    // The group becomes part of the alias except for the main one: Totals in the group Sales comes
    // back as "Sales.Totals", in the main group as plain "Totals".
    if (saved)
        alias = info->Group != QStringLiteral("Основная") ? info->Group + u'.' + info->Alias : info->Alias;
    return saved;
}

// ---- IEvaluate

TReportIdsDB::TReportIdsDB() : TEvIdsDB(QStringLiteral("Наборы данных отчета")) {}

TReportIdsDB::~TReportIdsDB() = default;

bool TReportIdsDB::HasDataSet(const QString& name) const
{
    return FindEntry(KeyOfAlias(name)) != nullptr;
}

// The name is held in three places, the key, the entry and the data set itself, and they are
// changed together so that a later lookup and the data set agree.
void TReportIdsDB::RenameDataSet(const QString& oldName, const QString& newName)
{
    TDSInfo* entry = FindEntry(KeyOfAlias(oldName));
    if (!entry)
        throw Exception(QStringLiteral("Набор данных '") + oldName + QStringLiteral("' не найден в контейнере"));
    // The entry found above is still used after this call, so rekeying must leave the object
    // itself where it is.
    RekeyEntry(KeyOfAlias(oldName), KeyOfAlias(newName));
    entry->Name = newName;
    if (entry->DataSet)
        entry->DataSet->Name = newName;
}

namespace {

const TalvekGuid IID_EvaluateNone = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};

// The evaluator's operations, guarded like the query manager's. An operation that answers
// TALVEK_E_FAIL because its method returned false adds nothing to the component error text; only
// an exception does.
struct TEvaluateSlots {
    using Impl = TFastReportEvaluate;
    using U = TUnknownSlots<Impl>;
    static TalvekResult Calculate(TalvekObject* o, const TalvekText* formula, TalvekVariant* out)
    {
        if (!out)
            return TALVEK_E_POINTER;
        *out = TalvekVariant{};
        return Guarded([&] {
            VariantToLibrary(U::Self(o)->Calculate(FromLibraryText(formula)), out);
            return TALVEK_S_OK;
        });
    }
    static TalvekResult EditFormula(TalvekObject* o, TalvekText* formula, uint8_t* confirmed)
    {
        if (!formula || !confirmed)
            return TALVEK_E_POINTER;
        return Guarded([&] {
            QString text = FromLibraryText(formula);
            const bool ok = U::Self(o)->EditFormula(text);
            *confirmed = ok ? 1 : 0;
            // The library's text is touched only when the user confirmed; otherwise it stays
            // exactly as lent. The old one is freed before the new one is written over it.
            if (ok) {
                FreeLibraryText(*formula);
                ToLibraryText(formula, text);
            }
            return TALVEK_S_OK;
        });
    }
    static TalvekResult AddDataSet(TalvekObject* o, TalvekObject* dataSet, const TalvekText* name)
    {
        return Guarded([&] {
            return U::Self(o)->AddDataSet(dataSet, FromLibraryText(name)) ? TALVEK_S_OK : TALVEK_E_FAIL;
        });
    }
    static TalvekResult RenameDataSet(TalvekObject* o, const TalvekText* oldName, const TalvekText* newName)
    {
        return Guarded([&] {
            U::Self(o)->RenameDataSet(FromLibraryText(oldName), FromLibraryText(newName));
            return TALVEK_S_OK;
        });
    }
    static TalvekResult AddScope(TalvekObject* o, const TalvekText* name)
    {
        return Guarded([&] {
            U::Self(o)->AddScope(FromLibraryText(name));
            return TALVEK_S_OK;
        });
    }
    static TalvekResult RemoveScope(TalvekObject* o, const TalvekText* name)
    {
        return Guarded([&] {
            U::Self(o)->RemoveScope(FromLibraryText(name));
            return TALVEK_S_OK;
        });
    }
    static TalvekResult AddConstant(TalvekObject* o, const TalvekText* scope, const TalvekText* name,
                                    const TalvekVariant* value, const TalvekText* description)
    {
        return Guarded([&] {
            // No value at all becomes an invalid QVariant, so a constant can be added without one.
            const QVariant v = value ? VariantFromLibrary(*value) : QVariant();
            return U::Self(o)->AddConstant(FromLibraryText(scope), FromLibraryText(name), v,
                                           FromLibraryText(description))
                       ? TALVEK_S_OK
                       : TALVEK_E_FAIL;
        });
    }
};

}  // namespace

const TalvekSlot* IEvaluate::Slots()
{
    using S = TEvaluateSlots;
    static const TalvekSlot table[] = {
        ABI_SLOT(S::U::QueryInterface), ABI_SLOT(S::U::AddRef),      ABI_SLOT(S::U::Release),
        ABI_SLOT(S::Calculate),         ABI_SLOT(S::EditFormula),    ABI_SLOT(S::AddDataSet),
        ABI_SLOT(S::RenameDataSet),     ABI_SLOT(S::AddScope),       ABI_SLOT(S::RemoveScope),
        ABI_SLOT(S::AddConstant),
    };
    return table;
}

TFastReportEvaluate::TFastReportEvaluate() : Implementation(&IID_EvaluateNone) {}

TFastReportEvaluate::~TFastReportEvaluate()
{
    // The evaluator frees its scopes (the data-set scope among them) before
    // the places their scope reads.
    m_evaluator.reset();
    m_places.reset();
}

// Builds the evaluator with two scopes: the report's data sets, empty at first, and the standard
// places. A second call returns at once, so scopes and data sets added meanwhile are kept. The
// other methods use the evaluator and m_dataSets without a check and must come after it.
void TFastReportEvaluate::Init()
{
    if (m_evaluator)
        return;
    m_evaluator = std::make_unique<TEvaluate>(QString(), TEvaluate::efDotInNames, true);
    m_places = std::make_unique<TMasOb>();
    // The evaluator frees this scope; the pointer kept here is only for adding and renaming data
    // sets and is valid as long as the evaluator is.
    m_dataSets = new TReportIdsDB;
    m_evaluator->AddIds(m_dataSets, true, true);
    int self = 0;
    // With no such setting the code falls back to 1.
    if (!TService<IConfigParams>::Get().GetInteger(QStringLiteral("kfg_self"), self))
        self = 1;
    m_places->AddReePlaces(QStringLiteral("REE"));
    m_places->SetValue(QStringLiteral("POL@COD1"), TMValue(self));
    // This service may be absent; then the places hold just the values set above.
    if (IStandardPlaces* places = TService<IStandardPlaces>::Find())
        places->CompleteStandardPlaces(*m_places, false, nullptr);
    m_evaluator->AddIds(m_places->CreateEvIds(true), true, true);
}

QVariant TFastReportEvaluate::Calculate(const QString& formula)
{
    m_evaluator->Calculate(formula);
    return m_evaluator->GetResult().Holder().AsVariant();
}

// Lets the user edit a formula in the builder and writes it back only on confirmation. A missing
// builder raises; a cancelled one answers false with the argument unchanged.
bool TFastReportEvaluate::EditFormula(QString& formula)
{
    const quint32 flags = m_evaluator->GetFlags();
    // Puts the flags back on every way out, the exception and the early return included. Left in
    // compile-only mode, the evaluator would no longer compute formulas for later Calculate calls.
    struct TRestore {
        TEvaluate& Evaluator;
        quint32 Flags;
        ~TRestore() { Evaluator.SetFlags(Flags); }
    } restore{*m_evaluator, flags};
    m_evaluator->SetFlags(flags | TEvaluate::efCompileOnly);
    m_evaluator->SetText(formula);
    IFormulaBuilder* builder = FindFormulaBuilder();
    if (!builder)
        throw Exception(QStringLiteral("Конструктор формул недоступен."));
    // Builder mode 7: a formula of any type.
    if (!builder->EditFormulaOfType(*m_evaluator, nullptr, QStringLiteral("Конструктор формул"), 7, TFormulaArgTypes()))
        return false;
    formula = m_evaluator->GetText();
    return true;
}

// Registers the data set behind the wrapper under a name that formulas can use. An object that is
// not one of our data sets answers false. No reference to the wrapper is taken.
bool TFastReportEvaluate::AddDataSet(TalvekObject* object, const QString& name)
{
    TFastReportDataSetWrapper* wrapper = TFastReportDataSetWrapper::FromInterface(object);
    if (!wrapper)
        return false;
    m_dataSets->AddDataSet(wrapper->DataSet(), TEvSId(name), false);
    return true;
}

void TFastReportEvaluate::RenameDataSet(const QString& oldName, const QString& newName)
{
    // The container raises for an unknown name; the test here turns that case into a silent no-op
    // for the library.
    if (m_dataSets->HasDataSet(oldName))
        m_dataSets->RenameDataSet(oldName, newName);
}

// Starts an empty scope which AddConstant then finds by the same name, so it has to be called
// before constants are added to it.
void TFastReportEvaluate::AddScope(const QString& name)
{
    m_evaluator->AddIds(new TEvIdsBF(name, QString()), true, true);
}

void TFastReportEvaluate::RemoveScope(const QString& name)
{
    m_evaluator->RemoveIdsByName(name, true);
}

// Adds a constant to a scope that already exists; an unknown scope answers false and is not
// created. The scope is looked up in the whole evaluator, so it need not be one made by AddScope.
bool TFastReportEvaluate::AddConstant(const QString& scope, const QString& name, const QVariant& value,
                                      const QString& description)
{
    TEvIds* ids = m_evaluator->FindIds(scope);
    if (!ids)
        return false;
    ids->AddId(new TEvIdConst(TEvSId(name), TEvSId(name), Number_Value(TMValue(value)), description));
    return true;
}
