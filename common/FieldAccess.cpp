/*
 * Reads fields, query parameters and variants as plain C++ types and writes typed values back.
 * Lookups by name or alias end in the variant readers, where a missing value becomes the blank or
 * zero of its type; dates are tested for null on the field or parameter, and bytes refuse Null.
 * The field writers meet in SetFieldValue, which decides between clearing and writing while a
 * guard object holds the handlers back. The table data set and the input dialog are reached
 * through services: AliasField insists on its service, while the writers and InputValue carry on
 * without one.
 */
#include "common/FieldAccess.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QTime>

#include <memory>

namespace {


// Our variant kinds that Qt SQL cannot bind travel as its own types.
QVariant ToDbVariant(const Variant& v)
{
    // SetParamVariant and SetFieldValue both pass their values through here, so a variant kind
    // that needs another form for the database gets its case in this one place.
    switch (VarType(v)) {
    case varDate: return QVariant(DateTimeToQDateTime(VarToDate(v)));
    case varCurrency: return QVariant(VarToCurrency(v).ToDouble());
    default: return v;
    }
}

// The bytes are decoded as UTF-8, so a literal with Cyrillic letters also reaches the lookup
// intact.
QString Latin(const char* name)
{
    return QString::fromUtf8(name);
}

}  // namespace

// ---------------------------------------------------------------- variants

// Records are read field by field in tight loops: the kinds rows hold most
// are taken straight from the variant, the rest through the conversions.
QString VariantAsText(const Variant& value)
{
    // The exact type is checked before the cast below, which reads the string in place without a
    // conversion or a copy.
    if (value.typeId() == QMetaType::QString) {
        if (value.isNull())
            return QString();
        const QString& text = *static_cast<const QString*>(value.constData());
        // A text that counts as empty is returned as a null QString, so callers get one form of
        // "nothing" whether the value was missing or blank.
        return IsEmptyValue(text) ? QString() : text;
    }
    return IsEmptyValue(value) ? QString() : VarToString(value);
}

double VariantAsFloat(const Variant& value)
{
    // Each case casts constData to exactly the type it has matched; a further type needs its own
    // case and must not share a cast.
    switch (value.typeId()) {
    case QMetaType::Double:
        return HoldsNullValue(value) ? 0.0 : *static_cast<const double*>(value.constData());
    case QMetaType::Int:
        return HoldsNullValue(value) ? 0.0 : double(*static_cast<const int*>(value.constData()));
    // A double holds whole numbers exactly only up to 2^53, so 9007199254740993 is returned as
    // 9007199254740992. Large keys are better read as a variant.
    case QMetaType::LongLong:
        return HoldsNullValue(value) ? 0.0 : double(*static_cast<const qlonglong*>(value.constData()));
    // Text, currency and the remaining kinds are tested for emptiness first, so a blank text gives
    // 0 and is not handed to VarToDouble.
    default:
        return IsEmptyValue(value) ? 0.0 : VarToDouble(value);
    }
}

bool VariantAsBool(const Variant& value)
{
    // As in the integer and currency readers below, the emptiness test comes before the
    // conversion, which therefore sees only values that hold something.
    return IsEmptyValue(value) ? false : VarToBool(value);
}

int VariantAsInteger(const Variant& value)
{
    return IsEmptyValue(value) ? 0 : VarToInteger(value);
}

Currency VariantAsCurrency(const Variant& value)
{
    return IsEmptyValue(value) ? Currency() : VarToCurrency(value);
}

// Unlike the other readers this one tells Null from Empty. The exception also comes out of
// FieldAsBlob, ParamAsBlob and the readers by name and alias, so a caller that expects Null has to
// test for it beforehand.
TBlobValue VariantAsBlob(const Variant& value)
{
    TBlobValue blob;
    if (VarIsNull(value))
        throw EVariantError(QStringLiteral("Невозможно преобразовать вариант типа (Null) в тип (Array Byte)"));
    if (!VarIsEmpty(value))
        blob.SetData(VarToBytes(value));
    return blob;
}

// ---------------------------------------------------------------- fields

QString FieldAsText(const TField* field, bool pad)
{
    const QString text = VariantAsText(field->Value());
    // The size of a text field counts its terminating zero: with DataSize 11 the width is 10, and
    // "ab" is returned with eight blanks after it.
    return pad ? PadTextRight(text, field->DataSize() - 1) : text;
}

double FieldAsFloat(const TField* field) { return VariantAsFloat(field->Value()); }
bool FieldAsBool(const TField* field) { return VariantAsBool(field->Value()); }
int FieldAsInteger(const TField* field) { return VariantAsInteger(field->Value()); }
Currency FieldAsCurrency(const TField* field) { return VariantAsCurrency(field->Value()); }

TNullDate FieldAsDate(const TField* field)
{
    // Null is asked of the field itself, so a missing date comes back as an empty TNullDate and
    // does not go through VarToDate.
    if (field->IsNull())
        return TNullDate();
    return TNullDate(VarToDate(field->Value()));
}

Variant FieldAsVariant(const TField* field)
{
    const Variant v = field->Value();
    // Only text is normalised, a blank one becoming a variant with a null QString. Other kinds are
    // returned as they are, so a Null number stays Null here while FieldAsInteger would make it 0.
    if (VarType(v) == varString)
        return Variant(VariantAsText(v));
    return v;
}

TBlobValue FieldAsBlob(const TField* field) { return VariantAsBlob(field->Value()); }

bool IsNumberField(const TField* field)
{
    // The null test lets a caller pass the result of FindField straight in, whether or not the
    // field was found.
    if (!field)
        return false;
    switch (field->DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftLargeint:
    case ftFloat:
    case ftBCD:
    case ftCurrency:
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------- parameters

QString ParamAsText(const TParam* param) { return VariantAsText(param->Value()); }
// Parameters share the variant readers with fields, so both follow the same rules for empty
// values.
double ParamAsFloat(const TParam* param) { return VariantAsFloat(param->Value()); }
bool ParamAsBool(const TParam* param) { return VariantAsBool(param->Value()); }
int ParamAsInteger(const TParam* param) { return VariantAsInteger(param->Value()); }
Currency ParamAsCurrency(const TParam* param) { return VariantAsCurrency(param->Value()); }
TBlobValue ParamAsBlob(const TParam* param) { return VariantAsBlob(param->Value()); }

TNullDate ParamAsDate(const TParam* param)
{
    if (param->IsNull())
        return TNullDate();
    return TNullDate(VarToDate(param->Value()));
}

Variant ParamAsVariant(const TParam* param)
{
    const Variant v = param->Value();
    // The same treatment of text as in FieldAsVariant; the two must stay alike for a value to read
    // the same from a field and from a parameter.
    if (VarType(v) == varString)
        return Variant(VariantAsText(v));
    return v;
}

// ---------------------------------------------------------------- by name

QString FieldByNameAsText(const TDataSet* dataSet, const QString& name, bool pad)
{
    // The field object is needed for its declared size when padding; the number and boolean
    // readers below need only the value and take it by FieldValues.
    return FieldAsText(dataSet->FieldByName(name), pad);
}

double FieldByNameAsFloat(const TDataSet* dataSet, const QString& name)
{
    return VariantAsFloat(dataSet->FieldValues(name));
}

bool FieldByNameAsBool(const TDataSet* dataSet, const QString& name)
{
    return VariantAsBool(dataSet->FieldValues(name));
}

int FieldByNameAsInteger(const TDataSet* dataSet, const QString& name)
{
    return VariantAsInteger(dataSet->FieldValues(name));
}

Currency FieldByNameAsCurrency(const TDataSet* dataSet, const QString& name)
{
    return VariantAsCurrency(dataSet->FieldValues(name));
}

TNullDate FieldByNameAsDate(const TDataSet* dataSet, const QString& name)
{
    return FieldAsDate(dataSet->FieldByName(name));
}

Variant FieldByNameAsVariant(const TDataSet* dataSet, const QString& name)
{
    return FieldAsVariant(dataSet->FieldByName(name));
}

TBlobValue FieldByNameAsBlob(const TDataSet* dataSet, const QString& name)
{
    return FieldAsBlob(dataSet->FieldByName(name));
}

QString FieldByNameAsText(const TDataSet* dataSet, const char* name, bool pad)
{
    // Latin yields a QString, so this call picks the QString overload and does not recurse. The
    // other literal overloads work the same way.
    return FieldByNameAsText(dataSet, Latin(name), pad);
}

double FieldByNameAsFloat(const TDataSet* dataSet, const char* name)
{
    return FieldByNameAsFloat(dataSet, Latin(name));
}

TNullDate FieldByNameAsDate(const TDataSet* dataSet, const char* name)
{
    return FieldByNameAsDate(dataSet, Latin(name));
}

int FieldByNameAsInteger(const TDataSet* dataSet, const char* name)
{
    return FieldByNameAsInteger(dataSet, Latin(name));
}

Currency FieldByNameAsCurrency(const TDataSet* dataSet, const char* name)
{
    return FieldByNameAsCurrency(dataSet, Latin(name));
}

QString FieldByNameAsTextDef(const TDataSet* dataSet, const QString& name, const QString& def, bool pad)
{
    // FindField answers null for an unknown name where FieldByName raises. The default stands in
    // for a missing field only: a field that exists but is null gives an empty text, not the
    // default.
    const TField* field = dataSet->FindField(name);
    return field ? FieldAsText(field, pad) : def;
}

int FieldByNameAsIntegerDef(const TDataSet* dataSet, const QString& name, int def)
{
    const TField* field = dataSet->FindField(name);
    // Here too a null value in an existing field reads as 0, whatever default was passed.
    return field ? FieldAsInteger(field) : def;
}

TMValue FieldByNameAsValue(const TDataSet* dataSet, const QString& name)
{
    return TMValue(*dataSet->FieldByName(name));
}

// ---------------------------------------------------------------- by alias

TField* AliasField(TXTable* table, const QString& alias)
{
    // A missing table is reported as a field not found, with the alias in the message, before the
    // reference to the table is formed.
    if (!table)
        throw Exception(QStringLiteral("Поле '%1' не найдено").arg(alias));
    return TService<IXTableAccess>::Get().FieldByAlias(*table, alias);
}

QString AliasFieldAsText(TXTable* table, const QString& alias, bool pad)
{
    return FieldAsText(AliasField(table, alias), pad);
}
double AliasFieldAsFloat(TXTable* table, const QString& alias) { return FieldAsFloat(AliasField(table, alias)); }
bool AliasFieldAsBool(TXTable* table, const QString& alias) { return FieldAsBool(AliasField(table, alias)); }
TNullDate AliasFieldAsDate(TXTable* table, const QString& alias) { return FieldAsDate(AliasField(table, alias)); }
int AliasFieldAsInteger(TXTable* table, const QString& alias) { return FieldAsInteger(AliasField(table, alias)); }
Currency AliasFieldAsCurrency(TXTable* table, const QString& alias)
{
    return FieldAsCurrency(AliasField(table, alias));
}
TBlobValue AliasFieldAsBlob(TXTable* table, const QString& alias) { return FieldAsBlob(AliasField(table, alias)); }

QString AliasFieldAsText(TXTable* table, const char* alias, bool pad)
{
    return AliasFieldAsText(table, Latin(alias), pad);
}
double AliasFieldAsFloat(TXTable* table, const char* alias) { return AliasFieldAsFloat(table, Latin(alias)); }
bool AliasFieldAsBool(TXTable* table, const char* alias) { return AliasFieldAsBool(table, Latin(alias)); }
TNullDate AliasFieldAsDate(TXTable* table, const char* alias) { return AliasFieldAsDate(table, Latin(alias)); }
int AliasFieldAsInteger(TXTable* table, const char* alias) { return AliasFieldAsInteger(table, Latin(alias)); }
Currency AliasFieldAsCurrency(TXTable* table, const char* alias)
{
    return AliasFieldAsCurrency(table, Latin(alias));
}

// ---------------------------------------------------------------- widths

int FieldTextWidth(const TField* field)
{
    // Our layer has no variable-length byte fields: only text loses a byte.
    if (IsTextField(field->DataType()))
        return field->DataSize() - 1;
    // Other types report their size unchanged: a size of 8 stays 8, while a text field of size 21
    // holds 20 characters.
    return field->DataSize();
}

int FieldByNameTextWidth(const TDataSet* dataSet, const QString& name)
{
    return FieldTextWidth(dataSet->FieldByName(name));
}

TField* GetDataSetField(const TDataSet* dataSet, int index)
{
    return dataSet->Fields(index);
}

// ---------------------------------------------------------------- parameter setters

void SetParamText(TParam* param, const QString& value) { param->SetTyped(ftString, value); }
// SetTyped states the data type together with the value, so the type of the parameter does not
// hang on what the variant happens to hold.
void SetParamFloat(TParam* param, double value) { param->SetTyped(ftFloat, value); }
void SetParamBool(TParam* param, bool value) { param->SetTyped(ftBoolean, value); }
void SetParamInteger(TParam* param, int value) { param->SetTyped(ftInteger, value); }
// The amount travels as a double but keeps the currency type, the same form ToDbVariant gives to
// currency variants.
void SetParamCurrency(TParam* param, Currency value) { param->SetTyped(ftCurrency, value.ToDouble()); }
// No data type is named here, because the kind of the value is known only at run time.
void SetParamVariant(TParam* param, const Variant& value) { param->SetValue(ToDbVariant(value)); }

void SetParamDate(TParam* param, const TNullDate& value)
{
    if (value.IsNull()) {
        // A null date is still given the date-time type, so the parameter stays typed without a
        // value.
        param->SetTyped(ftDateTime, QVariant());
        return;
    }
    quint16 year, month, day, hour, min, sec, msec;
    value.DecodeDate(year, month, day);
    value.DecodeTime(hour, min, sec, msec);
    // Half a second and more rounds up, which may give 60 seconds. QTime does not accept 60, so
    // the carry below must be finished before the time is built. For 31.12.2023 23:59:59.700 the
    // seconds become 60, then the minutes 60, then the hours 24, and the result is 01.01.2024
    // 00:00:00.
    int s = sec + (msec >= 500 ? 1 : 0);
    int m = min;
    int h = hour;
    QDate date(year, month, day);
    if (s >= 60) {
        s -= 60;
        ++m;
    }
    if (m >= 60) {
        m -= 60;
        ++h;
    }
    if (h >= 24) {
        h = 0;
        // addDays carries over the ends of months and years.
        date = date.addDays(1);
    }
    param->SetTyped(ftDateTime, QDateTime(date, QTime(h, m, s, 0)));
}

// ---------------------------------------------------------------- field writers

namespace {

// Sets handlers aside for the write and puts them back however it ends.
class TQuietWrite {
public:
    // The data source's change handler is held back for every write, the field's own handlers and
    // read-only flag only for a silent one.
    TQuietWrite(TField* field, bool silent) : m_field(field), m_silent(silent)
    {
        TDataSet* ds = field->DataSet();
        // The master source is preferred; the control that owns the data set is asked only when
        // there is none. At most one source is muted, and with neither found none is.
        m_source = ds ? ds->MasterSource : nullptr;
        if (!m_source && ds)
            if (IXTableAccess* access = TService<IXTableAccess>::Find())
                m_source = access->OwnerControlSource(*ds);
        if (m_source) {
            m_dataChange = std::move(m_source->OnDataChange);
            // A moved-from std::function is left in an unspecified state, so the handler must be
            // emptied explicitly to be sure that it does not fire.
            m_source->OnDataChange = nullptr;
        }
        if (m_silent) {
            m_validate = std::move(field->OnValidate);
            m_change = std::move(field->OnChange);
            // The flag is saved before it is lowered below, since the destructor puts back this
            // saved value and not a fixed one.
            m_readOnly = field->ReadOnly;
            field->OnValidate = nullptr;
            field->OnChange = nullptr;
            field->ReadOnly = false;
        }
    }
    // Runs during exception unwinding too, so a failed write leaves the handlers in place. The
    // field and the source must outlive the guard, and a handler assigned during the write is
    // overwritten here.
    ~TQuietWrite()
    {
        if (m_source)
            m_source->OnDataChange = std::move(m_dataChange);
        if (m_silent) {
            m_field->OnValidate = std::move(m_validate);
            m_field->OnChange = std::move(m_change);
            m_field->ReadOnly = m_readOnly;
        }
    }
    // A copy would restore a second time, and with handlers already moved away.
    TQuietWrite(const TQuietWrite&) = delete;
    TQuietWrite& operator=(const TQuietWrite&) = delete;

private:
    TField* m_field;
    bool m_silent;
    // Stays null when no source was found, which tells the destructor to restore none.
    TDataSource* m_source = nullptr;
    std::function<void(TDataSource*, TField*)> m_dataChange;
    std::function<void(TField*)> m_validate;
    std::function<void(TField*)> m_change;
    bool m_readOnly = false;
};

// Empty dates, empty bytes and untyped values clear the field before notNull is looked at. The
// remaining values clear it only when they are empty, marked Null and the column accepts null: an
// empty text marked Null clears a nullable column but is written as text into a not-null one.
bool ClearsField(const TMValue& value, bool notNull)
{
    switch (value.GetType()) {
    case vtDate:
        if (value.AsDate().IsNull())
            return true;
        break;
    case vtBinary:
        // Null is tested first, so the bytes are asked for only when there is a value.
        if (VarIsNull(value.Value) || value.AsBlob().IsEmpty())
            return true;
        break;
    case vtUnknown: return true;
    default: break;
    }
    return value.IsEmpty() && value.Null && !notNull;
}

}  // namespace

void SetFieldValue(TField* field, const TMValue& value, bool silent)
{
    bool notNull = false;
    IXTableAccess* access = TService<IXTableAccess>::Find();
    // Asked before the guard exists, so an exception from the description leaves the handlers
    // untouched. For a data set that is not a table one the answer is false and the column counts
    // as nullable.
    if (access && !access->DescriptionNotNull(*field, notNull))
        notNull = false;
    // The guard must be a named object: a temporary would put the handlers back at the end of this
    // statement, before the write.
    TQuietWrite quiet(field, silent);
    if (ClearsField(value, notNull)) {
        // A field that is already null is left alone, so clearing it again causes no write.
        if (!field->IsNull())
            field->Clear();
        return;
    }
    field->SetValue(ToDbVariant(value.AsVariant()));
}

void SetFieldValueByName(TDataSet* dataSet, const QString& name, const TMValue& value, bool silent)
{
    SetFieldValue(dataSet->FieldByName(name), value, silent);
}

void SetAliasFieldValue(TXTable* table, const QString& alias, const TMValue& value, bool silent)
{
    SetFieldValue(AliasField(table, alias), value, silent);
}

void SetAliasFieldValue(TXTable* table, const char* alias, const TMValue& value, bool silent)
{
    SetAliasFieldValue(table, Latin(alias), value, silent);
}

bool IsEmptyValue(const TField& field)
{
    return TMValue(field).IsEmpty();
}

// ---------------------------------------------------------------- contexts

QString EditOpenText(qint16 editOpen)
{
    switch (editOpen) {
    case mrOk: return QStringLiteral("mrOk");
    case mrCancel: return QStringLiteral("mrCancel");
    case mrYes: return QStringLiteral("mrYes");
    case mrNo: return QStringLiteral("mrNo");
    // Codes without a text of their own, mrIgnore among them, come out as "mrNone"; 5 turned into
    // text and back therefore gives 0.
    default: return QStringLiteral("mrNone");
    }
}

bool EditOpenFromText(const QString& text, qint16& editOpen)
{
    // The reverse of EditOpenText: a code added to one has to be added to the other.
    static const struct {
        const char* Text;
        qint16 Code;
    } kCodes[] = {{"mrOk", mrOk}, {"mrCancel", mrCancel}, {"mrYes", mrYes}, {"mrNo", mrNo}, {"mrNone", mrNone}};
    for (const auto& c : kCodes)
        if (text.compare(QLatin1String(c.Text), Qt::CaseInsensitive) == 0) {
            editOpen = c.Code;
            return true;
        }
    // An unknown text leaves editOpen as the caller set it, so the result must be checked before
    // the code is used.
    return false;
}

// ---------------------------------------------------------------- input dialog

bool InputValue(const QString& prompt, TMValue& value, const QString& caption, bool multiLine)
{
    IValueInputPresenter* presenter = TService<IValueInputPresenter>::Find();
    // A missing presenter answers false just like a cancelled dialog; the caller cannot tell the
    // two apart.
    return presenter && presenter->Call(prompt, value, caption, multiLine);
}
