/*
 * Hosts the FastReport engine out of a library loaded at run time and drives it through numbered
 * slots of its interface objects. Load starts the engine component, fetches the report object and
 * hands it a formula evaluator and a query manager; the report calls after that go through
 * Engine(), which throws while no report object is held. Slot results pass through
 * CheckComponentResult, and small local guards free engine texts even when that check throws.
 * Values cross over as tagged variants, and templates as read and write callbacks over a byte
 * array. A design saved inside the designer comes back through DesignerSaved, and the named
 * variables at the end are a separate program-wide list.
 */
#include "components/FastReport.h"

#include "common/PlatformInfo.h"
#include "components/FRServices.h"
#include "reports/ReportMan.h"
#include "reports/XRInfo.h"

#include <QDate>
#include <QDateTime>

#include <cstring>

using namespace TalvekComponent;

namespace TalvekComponent {
const TalvekGuid CLSID_EngineComponent = {0x268E0AB3, 0xBBD1, 0x4586, {0x8C, 0x6F, 0xB2, 0x86, 0x22, 0x57, 0xF5, 0x2E}};
const TalvekGuid IID_EngineComponent = {0x2D742083, 0x3E61, 0x40C0, {0x91, 0x6D, 0x5E, 0x25, 0x81, 0x4D, 0x80, 0xB1}};
const TalvekGuid CLSID_EngineReport = {0xDCE5C57C, 0x7EDB, 0x4F6B, {0x96, 0x8F, 0x8C, 0x14, 0x52, 0xF1, 0xB7, 0xDE}};
const TalvekGuid IID_EngineReport = {0x0068716B, 0xC2E5, 0x4BC6, {0xA6, 0x5C, 0x6C, 0xB7, 0xED, 0x74, 0xFB, 0x80}};
// The two parameter identifiers are not passed to GetClassObject: they are asked of objects
// already in hand, the report in GetParameters and an enumerated item in Next.
const TalvekGuid IID_EngineParameters = {0xBCC1CC80, 0x1755, 0x4760, {0xAF, 0x5A, 0x77, 0x90, 0x64, 0x9E, 0x11, 0x56}};
const TalvekGuid IID_EngineParameter = {0x4536E22A, 0x2787, 0x4253, {0x8D, 0x17, 0xCF, 0x61, 0x7C, 0x98, 0x69, 0xB8}};
}  // namespace TalvekComponent

// ---- values

namespace {

// Dates travel as a count of days from this midnight, so 31 December 1899 is 1 and 1 January 1900
// is 2. Both conversion directions must use the same zero.
const QDateTime& DayZero()
{
    static const QDateTime zero(QDate(1899, 12, 30), QTime(0, 0));
    return zero;
}

}  // namespace

// The target is overwritten without freeing what it held, so pass a fresh or already freed
// variant. The caller then owns the result and releases it with FreeLibraryVariant. A null target
// is ignored.
void VariantToLibrary(const QVariant& value, TalvekVariant* out)
{
    if (!out)
        return;
    *out = TalvekVariant{};
    if (!value.isValid()) {
        out->Type = TALVEK_VT_EMPTY;
        return;
    }
    // Null strings are let through on purpose of this test and go out as text; a null of another
    // type goes out as the null tag.
    if (value.isNull() && value.typeId() != QMetaType::QString) {
        out->Type = TALVEK_VT_NULL;
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
        out->Type = TALVEK_VT_INT;
        out->Int = value.toLongLong();
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        out->Type = TALVEK_VT_FLOAT;
        out->Float = value.toDouble();
        return;
    case QMetaType::Bool:
        out->Type = TALVEK_VT_BOOL;
        out->Int = value.toBool() ? 1 : 0;
        return;
    case QMetaType::QDate:
        out->Type = TALVEK_VT_DATE;
        out->Float = double(DayZero().date().daysTo(value.toDate()));
        return;
    case QMetaType::QDateTime:
        out->Type = TALVEK_VT_DATE;
        // The time of day becomes the fraction of a day of 86400000 ms, so noon on 31 December
        // 1899 is 1.5.
        out->Float = double(DayZero().msecsTo(value.toDateTime())) / 86400000.0;
        return;
    // Types without a case of their own, ULongLong among them, travel as whatever toString makes
    // of them.
    default:
        out->Type = TALVEK_VT_TEXT;
        ToLibraryText(&out->Text, value.toString());
    }
}

QVariant VariantFromLibrary(const TalvekVariant& value)
{
    switch (value.Type) {
    case TALVEK_VT_NULL:
        // This variant is null yet valid, which keeps it apart from the invalid QVariant that the
        // empty tag gives.
        return QVariant(QMetaType::fromType<QString>());
    case TALVEK_VT_INT:
        // Numbers that fit 32 bits come back as int, larger ones as qlonglong: 2147483647 is still
        // an int, 2147483648 is not.
        if (value.Int >= INT32_MIN && value.Int <= INT32_MAX)
            return QVariant(int(value.Int));
        return QVariant(qlonglong(value.Int));
    case TALVEK_VT_FLOAT:
        return QVariant(value.Float);
    case TALVEK_VT_DATE: {
        // The cast cuts towards zero, so half a millisecond is added with the sign of the value to
        // round to the nearest one: 999.9996 ms gives 1000, and -999.9996 ms gives -1000.
        const qint64 ms = qint64(value.Float * 86400000.0 + (value.Float >= 0 ? 0.5 : -0.5));
        const QDateTime at = DayZero().addMSecs(ms);
        // The tag does not say whether a time was meant, so an exact midnight comes back as a
        // plain QDate, even if it was sent as a QDateTime.
        if (at.time() == QTime(0, 0))
            return QVariant(at.date());
        return QVariant(at);
    }
    case TALVEK_VT_BOOL:
        return QVariant(value.Int != 0);
    case TALVEK_VT_TEXT:
        return QVariant(FromLibraryText(&value.Text));
    default:
        return {};
    }
}

// The text is freed whatever the tag says, so the variant must have been zeroed or filled before.
// The reset leaves no stale text pointer behind.
void FreeLibraryVariant(TalvekVariant& value)
{
    FreeLibraryText(value.Text);
    value = TalvekVariant{};
}

// ---- parameters

void TFastReportParameter::WriteFrom(const TXRParam& param)
{
    // The UTF-8 bytes sit in named locals because the lent texts refer to them until the slot call
    // returns.
    const QByteArray value = param.Value.toUtf8();
    const QByteArray description = param.Description.toUtf8();
    const TalvekText valueText = LendText(value);
    const TalvekText descriptionText = LendText(description);
    // Only the value, description and visibility are sent; the name and type in param have no
    // effect here.
    CheckComponentResult(Object.Get(), CallSlot<TalvekParameterSetProps>(Object.Get(), 3, &valueText,
                                                                         &descriptionText, int32_t(param.Visible)));
}

// The fields of param are assigned only after the result check, so a failed call leaves it as it
// was.
void TFastReportParameter::ReadInto(TXRParam& param)
{
    TalvekText name{}, value{}, description{};
    uint8_t ignored = 0, visible = 0;
    const TalvekResult result =
        CallSlot<TalvekParameterGetProps>(Object.Get(), 4, &name, &value, &description, &ignored, &visible);
    // Set up before the check, so the three texts are freed on the failing path too. They start
    // zeroed, which lets the guard run even if the engine filled none of them.
    struct TFree {
        TalvekText* Texts[3];
        ~TFree()
        {
            for (TalvekText* t : Texts)
                FreeLibraryText(*t);
        }
    } free{{&name, &value, &description}};
    CheckComponentResult(Object.Get(), result);
    param.Name = FromLibraryText(&name);
    param.Value = FromLibraryText(&value);
    param.Description = FromLibraryText(&description);
    param.Visible = visible != 0;
    // A fixed value: nothing returned by the call feeds it.
    param.Type = 1;
}

TFastReportParameters::TFastReportParameters(TalvekObject* parameters) : m_object(parameters) {}

// Asks the engine for one item and returns false at the end of the list, leaving the holder
// unchanged. The end is a success code, TALVEK_S_FALSE, so it has to be tested apart from
// failures.
bool TFastReportParameters::Next(TFastReportParameter& holder)
{
    TUnknownPtr returned;
    const TalvekResult result =
        CheckComponentResult(m_object.Get(), CallSlot<TalvekParametersNext>(m_object.Get(), 3, int32_t(1),
                                                                           returned.ReleaseAndGetAddress(),
                                                                           static_cast<int32_t*>(nullptr)));
    if (result == TALVEK_S_FALSE || !returned)
        return false;
    TUnknownPtr parameter;
    // The enumerated item arrives as a general object; the parameter slots may be called only on
    // the interface asked for here.
    CheckComponentResult(returned.Get(),
                         QueryInterfaceOf(returned.Get(), IID_EngineParameter, parameter.ReleaseAndGetAddress()));
    holder.Object = parameter;
    return true;
}

// An unknown name gives false and leaves the holder alone. Unlike in Next, the returned object is
// used directly, with no further interface query.
bool TFastReportParameters::Find(const QString& name, TFastReportParameter& holder)
{
    const QByteArray utf8 = name.toUtf8();
    const TalvekText text = LendText(utf8);
    TUnknownPtr returned;
    const TalvekResult result = CheckComponentResult(
        m_object.Get(), CallSlot<TalvekParametersFind>(m_object.Get(), 7, &text, returned.ReleaseAndGetAddress()));
    if (result == TALVEK_S_FALSE || !returned)
        return false;
    holder.Object = returned;
    return true;
}

void TFastReportParameters::Reset()
{
    CheckComponentResult(m_object.Get(), CallSlot<TalvekEngineNoArgs>(m_object.Get(), 5));
}

// ---- the engine report

TFastReport::TFastReport(TXRInfo* owner) : m_owner(owner) {}

TFastReport::~TFastReport()
{
    Unload();
}

// If Load throws, the half-made report is destroyed by its unique_ptr and the caller gets the
// exception.
std::unique_ptr<TFastReport> CreateFastReport(TXRInfo* owner)
{
    auto report = std::make_unique<TFastReport>(owner);
    report->Load(QStringLiteral("TalvekFR.dll"));
    return report;
}

// Any earlier engine is dropped first, so a repeated call replaces it. The steps after the library
// is loaded are all or nothing: a failure unloads everything and is thrown on.
void TFastReport::Load(const QString& name)
{
    Unload();
    m_library.Load(name);
    try {
        const QString impossible = QStringLiteral("'.\nПостроение отчетов FastReport невозможно.");
        auto getClassObject = reinterpret_cast<TalvekGetClassObject>(m_library.Resolve("GetClassObject"));
        if (!getClassObject)
            throw Exception(QStringLiteral("Не найдена функция 'GetClassObject' в библиотеке '") + name + impossible);
        {
            // The component is needed only for the initialising call, so its reference ends with
            // this block, before the report object is requested.
            TUnknownPtr component;
            const TalvekResult got =
                getClassObject(&CLSID_EngineComponent, &IID_EngineComponent, component.ReleaseAndGetAddress());
            if (got < 0 || !component)
                throw Exception(QStringLiteral("Не удалось инициализировать компонент 'FastReport' из библиотеки '") +
                                name + impossible);
            TApplication* application = new TApplication;
            // Gives up the creating reference even if the call throws; afterwards the application
            // object lives on only through references taken by the engine.
            struct TDrop {
                TApplication* Object;
                ~TDrop() { Object->Release(); }
            } drop{application};
            CheckComponentResult(component.Get(),
                                 CallSlot<TalvekEngineInitialize>(component.Get(), 3, application->Interface()));
        }
        const TalvekResult got =
            getClassObject(&CLSID_EngineReport, &IID_EngineReport, m_engineReport.ReleaseAndGetAddress());
        if (got < 0 || !m_engineReport)
            throw Exception(QStringLiteral("Не удалось получить объект класса 'FastReport' из библиотеки '") + name +
                            impossible);
        // Assign comes before Release so that the evaluator is still held when Init runs. An
        // exception from Init then finds it in m_evaluator, where Unload lets it go.
        auto* evaluate = new TFastReportEvaluate;
        m_evaluator.Assign(evaluate->Interface());
        evaluate->Release();
        evaluate->Init();
        auto* queries = new TFastReportQueryManager(this);
        m_queryManager.Assign(queries->Interface());
        queries->Release();
        // Comes last because the engine should receive the evaluator only after Init has
        // completed.
        CheckComponentResult(Engine(), CallSlot<TalvekEngineSetHost>(Engine(), 5, m_evaluator.Get(),
                                                                     m_queryManager.Get()));
    } catch (...) {
        Unload();
        throw;
    }
}

// Interface references go before the library is freed, since releasing the engine's report runs
// code inside that library. Without a loaded library there is nothing to do, so the destructor and
// Load can call this unconditionally.
void TFastReport::Unload()
{
    if (!m_library.GetHandle())
        return;
    m_engineReport.Release();
    m_evaluator.Release();
    m_queryManager.Release();
    m_library.Free();
}

TalvekObject* TFastReport::Engine() const
{
    if (!m_engineReport)
        throw Exception(QStringLiteral("Отчет FastReport не загружен."));
    return m_engineReport.Get();
}

namespace {

// Shows a byte array to the engine as a stream. Abi.Self points back at this very object, so it
// must not be copied or moved once built, and it must outlive the engine call. The array is
// borrowed, not owned.
struct TByteStream {
    QByteArray* Bytes;
    qsizetype Position = 0;
    TalvekStream Abi{};

    explicit TByteStream(QByteArray* bytes) : Bytes(bytes)
    {
        Abi.Self = this;
        Abi.Read = &Read;
        Abi.Write = &Write;
    }
    // Returns the number of bytes copied, which may be fewer than asked: with 10 bytes and the
    // position at 8, a request for 5 yields 2, and the next one yields 0.
    static int32_t Read(void* self, void* buffer, int32_t size)
    {
        auto* s = static_cast<TByteStream*>(self);
        if (!buffer || size <= 0)
            return 0;
        const qsizetype n = std::min<qsizetype>(size, s->Bytes->size() - s->Position);
        if (n <= 0)
            return 0;
        std::memcpy(buffer, s->Bytes->constData() + s->Position, std::size_t(n));
        s->Position += n;
        return int32_t(n);
    }
    // Overwrites from the current position and grows the array only when needed: 5 bytes written
    // at position 8 of a 10-byte array make it 13 long.
    static int32_t Write(void* self, const void* data, int32_t size)
    {
        auto* s = static_cast<TByteStream*>(self);
        if (!data || size <= 0)
            return 0;
        const qsizetype end = s->Position + size;
        if (end > s->Bytes->size())
            s->Bytes->resize(end);
        std::memcpy(s->Bytes->data() + s->Position, data, std::size_t(size));
        s->Position = end;
        return size;
    }
};

// Takes over a text filled by the engine. The guard frees it whether the check throws or not, and
// only after the returned QString has been built.
QString TakeText(TalvekObject* object, TalvekResult result, TalvekText& text)
{
    struct TFree {
        TalvekText& Text;
        ~TFree() { FreeLibraryText(Text); }
    } free{text};
    CheckComponentResult(object, result);
    return FromLibraryText(&text);
}

}  // namespace

void TFastReport::SaveToStream(QByteArray& stream)
{
    TByteStream s(&stream);
    // Starting at the end makes saving append to what the array already holds; a caller that wants
    // only the template clears the array first.
    s.Position = stream.size();
    CheckComponentResult(Engine(), CallSlot<TalvekEngineStreamSlot>(Engine(), 3, &s.Abi));
}

void TFastReport::LoadFromStream(const QByteArray& stream)
{
    // The stream adapter needs a writable array, so it works on a copy and the caller's bytes stay
    // untouched.
    QByteArray copy = stream;
    TByteStream s(&copy);
    CheckComponentResult(Engine(), CallSlot<TalvekEngineStreamSlot>(Engine(), 4, &s.Abi));
}

// The returned flag is the engine's own answer; a failed call is reported by the result check, not
// by false.
bool TFastReport::Prepare(TalvekEngineDataSetCallback callback, void* user)
{
    uint8_t prepared = 0;
    CheckComponentResult(Engine(), CallSlot<TalvekEnginePrepare>(Engine(), 6, callback, user, &prepared));
    return prepared != 0;
}

void TFastReport::FinishPrepare()
{
    CheckComponentResult(Engine(), CallSlot<TalvekEngineNoArgs>(Engine(), 7));
}

bool TFastReport::Design(TalvekEngineSaveCallback callback, void* user)
{
    uint8_t changed = 0;
    // Forgets a failure left from an earlier session, so that only saves made during this call can
    // be rethrown below.
    m_saveError = nullptr;
    CheckComponentResult(Engine(), CallSlot<TalvekEngineDesign>(Engine(), 8, callback, user, &changed));
    // A save that failed inside the designer could not cross the engine.
    if (std::exception_ptr error = std::exchange(m_saveError, nullptr))
        std::rethrow_exception(error);
    return changed != 0;
}

void TFastReport::Preview(void* printer)
{
    CheckComponentResult(Engine(), CallSlot<TalvekEnginePreview>(Engine(), 9, printer));
}

void TFastReport::PrintRange(const QString& range, int copies)
{
    const QByteArray utf8 = range.toUtf8();
    const TalvekText text = LendText(utf8);
    CheckComponentResult(Engine(), CallSlot<TalvekEnginePrintRange>(Engine(), 10, &text, int32_t(copies)));
}

int TFastReport::GetPageCount()
{
    int32_t count = 0;
    CheckComponentResult(Engine(), CallSlot<TalvekEngineGetInt>(Engine(), 11, &count));
    return count;
}

bool TFastReport::GetFlag12()
{
    uint8_t flag = 0;
    CheckComponentResult(Engine(), CallSlot<TalvekEngineGetFlag>(Engine(), 12, &flag));
    return flag != 0;
}

void TFastReport::SetReadOnly(bool readOnly)
{
    CheckComponentResult(Engine(), CallSlot<TalvekEngineSetFlag>(Engine(), 13, int32_t(readOnly)));
}

QString TFastReport::GetCaption()
{
    // Zeroed so that TakeText can free it even if the engine fails before writing to it.
    TalvekText text{};
    const TalvekResult result = CallSlot<TalvekEngineGetText>(Engine(), 14, &text);
    return TakeText(Engine(), result, text);
}

void TFastReport::SetCaption(const QString& caption)
{
    const QByteArray utf8 = caption.toUtf8();
    const TalvekText text = LendText(utf8);
    CheckComponentResult(Engine(), CallSlot<TalvekEngineSetText>(Engine(), 15, &text));
}

QString TFastReport::GetName()
{
    TalvekText text{};
    const TalvekResult result = CallSlot<TalvekEngineGetText>(Engine(), 16, &text);
    return TakeText(Engine(), result, text);
}

void TFastReport::SetName(const QString& name)
{
    const QByteArray utf8 = name.toUtf8();
    const TalvekText text = LendText(utf8);
    CheckComponentResult(Engine(), CallSlot<TalvekEngineSetText>(Engine(), 17, &text));
}

void TFastReport::SetVariable(const QString& name, const QVariant& value)
{
    const QByteArray utf8 = name.toUtf8();
    const TalvekText text = LendText(utf8);
    TalvekVariant variant{};
    VariantToLibrary(value, &variant);
    // The converted value belongs to this method and is freed on every way out, including a failed
    // slot call.
    struct TFree {
        TalvekVariant& Value;
        ~TFree() { FreeLibraryVariant(Value); }
    } free{variant};
    CheckComponentResult(Engine(), CallSlot<TalvekEngineSetVariable>(Engine(), 18, &text, &variant));
}

TFastReportParameters TFastReport::GetParameters()
{
    TUnknownPtr parameters;
    // The parameter list is another interface of the report object itself.
    CheckComponentResult(Engine(), QueryInterfaceOf(Engine(), IID_EngineParameters, parameters.ReleaseAndGetAddress()));
    return TFastReportParameters(parameters.Get());
}

void TFastReport::StoreDesign(TXRInfo* info)
{
    if (!info)
        throw Exception(QStringLiteral("Не задано описание отчета"));
    // The first call to the engine comes before any change to info, so with no report loaded the
    // exception leaves the description as it was.
    info->Alias = GetName();
    info->Caption = GetCaption();
    GetUserAndTimeStamp(info->ChangedBy, info->ChangedAt);
    QByteArray& stream = info->GetTemplateStream();
    // SaveToStream appends, so without this the new template would land behind the old one.
    stream.clear();
    SaveToStream(stream);
}

// The save callback for Design; user must be the TFastReport itself. The design goes into the
// owner's description first and then to the catalogue, if there is one. Exceptions must not pass
// through the engine's frames, so they are parked in m_saveError for Design to rethrow.
void TFastReport::DesignerSaved(void* user)
{
    auto* report = static_cast<TFastReport*>(user);
    if (!report || !report->m_owner)
        return;
    try {
        report->StoreDesign(report->m_owner);
        if (TReportMan* catalogue = GetReportMan())
            catalogue->SaveReport(*report->m_owner);
    } catch (...) {
        // With several failed saves in one session, the first error is the one kept.
        if (!report->m_saveError)
            report->m_saveError = std::current_exception();
    }
}

// ---- variables

void TFastReportVar::SetValue(const QString& name, const QVariant& value)
{
    // Names are compared exactly, case included. Replacing the value in place keeps each name in
    // the list once and at its original position.
    for (TFRVariable& variable : m_list)
        if (variable.Name == name) {
            variable.Value = value;
            return;
        }
    m_list.push_back({name, value});
}

// An unknown name gives an invalid QVariant, as does a variable that holds one; Find tells the two
// apart.
QVariant TFastReportVar::GetValue(const QString& name) const
{
    const TFRVariable* variable = Find(name);
    return variable ? variable->Value : QVariant();
}

// The result points into m_list, so it should not be kept across a SetValue that may add an entry.
const TFastReportVar::TFRVariable* TFastReportVar::Find(const QString& name) const
{
    for (const TFRVariable& variable : m_list)
        if (variable.Name == name)
            return &variable;
    return nullptr;
}

namespace {

// Returns the owning pointer by reference so that creating and freeing act on the same slot, which
// is set up on first use.
std::unique_ptr<TFastReportVar>& VariablesSlot()
{
    static std::unique_ptr<TFastReportVar> slot;
    return slot;
}

}  // namespace

// Null until CreateFastReportVariables has run and again after FreeFastReportVariables.
TFastReportVar* FastReportVariables()
{
    return VariablesSlot().get();
}

// A repeated call keeps the existing list and its values.
void CreateFastReportVariables()
{
    if (!VariablesSlot())
        VariablesSlot() = std::make_unique<TFastReportVar>();
}

// Pointers obtained earlier from FastReportVariables dangle after this; a second call does
// nothing.
void FreeFastReportVariables()
{
    VariablesSlot().reset();
}
