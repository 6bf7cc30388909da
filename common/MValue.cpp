/*
 * Implements TMValue, a variant with a value type and the flags Defined and Null, and its exchange
 * with fields, parameters, text and the clipboard. Field and parameter cells go through
 * MakeValueOf, which tries AssignPlainCell first and then the general conversions. Assigning a
 * plain value runs a converting constructor, so type, value and flags are replaced together.
 * ValueToClipboardBlock and ValueFromClipboardBlock share one layout per type, and a change to one
 * needs the same change in the other.
 */
#include "common/MValue.h"

#include "common/FieldAccess.h"
#include "common/FieldValue.h"
#include "common/MessageBox.h"
#include "common/NumUtils.h"
#include "platform/CodePage.h"
#include "platform/db/DataSet.h"

#include <QtEndian>

#include <climits>
#include <cmath>
#include <cstring>

namespace {
const QString kNotConvertible = QStringLiteral("Неверное преобразование");

// A currency counts as vtNumber, the type the Currency constructor gives too. A variant of a kind
// not listed becomes vtUnknown.
qint16 TypeOfVariant(const Variant& v)
{
    switch (VarType(v)) {
    case varSmallint:
    case varInteger:
    case varByte:
        return vtInteger;
    case varSingle:
    case varDouble:
    case varCurrency:
        return vtNumber;
    case varDate:
        return vtDate;
    case varBoolean:
        return vtLogical;
    case varString:
        return vtText;
    default:
        return vtUnknown;
    }
}

// An empty date is held as a date with a reserved value, not as a Null variant; AsVariant,
// AsString and AsDate compare against that value.
Variant EmptyDateVariant()
{
    return VarFromDate(TDateTime(EmptyDateValue));
}

// The cells read most, a text and a number (double or int) that is neither
// Null nor Empty, set in place without the general conversions; the result
// is the one MakeValueOf gives. False for every other cell.
bool AssignPlainCell(TMValue& target, int valueType, const Variant& v)
{
    const QMetaType type = v.metaType();
    if (valueType == vtText) {
        // The cell's bytes are cast below without conversion, so the exact type must match first.
        if (type != QMetaType::fromType<QString>() || v.isNull())
            return false;
        const QString& text = *static_cast<const QString*>(v.constData());
        if (IsEmptyValue(text))
            target.Value.setValue(QString());
        else
            target.Value.setValue(text);
    } else if (valueType == vtNumber) {
        // An int cell is widened, 7 to 7.0, so that a vtNumber made here holds a double as one
        // made by VarToDouble does.
        if (type == QMetaType::fromType<double>() && !v.isNull())
            target.Value.setValue(*static_cast<const double*>(v.constData()));
        else if (type == QMetaType::fromType<int>() && !v.isNull())
            target.Value.setValue(double(*static_cast<const int*>(v.constData())));
        else
            return false;
    } else {
        return false;
    }
    // Reached only after a value was stored; the paths that return false leave the target
    // untouched.
    target.Type = qint16(valueType);
    target.Defined = true;
    target.Null = false;
    return true;
}

TMValue MakeValueOf(TFieldType dataType, const Variant& v, bool isNull)
{
    TMValue result;
    const int valueType = FieldTypeToValueType(dataType);
    if (AssignPlainCell(result, valueType, v))
        return result;
    // Each case assigns a plain value, which sets the type and Defined. A value type without a
    // case leaves result as constructed: vtUnknown and not defined.
    switch (valueType) {
    case vtNumber:
        result = IsEmptyValue(v) ? 0.0 : VarToDouble(v);
        break;
    case vtText:
        result = IsEmptyValue(v) ? QString() : VarToString(v);
        break;
    case vtDate:
        result = isNull || VarIsNull(v) || VarIsEmpty(v) ? TNullDate() : TNullDate(VarToDate(v));
        break;
    case vtLogical:
        result = IsEmptyValue(v) ? false : VarToBool(v);
        break;
    case vtBinary: {
        // A NULL blob reads as no bytes, as an absent one does.
        TBlobValue blob;
        if (!VarIsEmpty(v) && !VarIsNull(v))
            blob.SetData(VarToBytes(v));
        result = blob;
        break;
    }
    default:
        break;
    }
    // Must follow the switch, whose assignments set Null themselves. A NULL number thus reads as
    // 0.0 with Null true.
    result.Null = isNull;
    return result;
}
}  // namespace

TMValue::TMValue() : Type(vtUnknown), Value(), Defined(false), Null(true) {}

TMValue::TMValue(const Variant& value) : Type(TypeOfVariant(value)), Value(value), Defined(true), Null(VarIsNull(value)) {}

TMValue::TMValue(double value) : Type(vtNumber), Value(value), Defined(true), Null(false) {}

TMValue::TMValue(int value) : Type(vtInteger), Value(value), Defined(true), Null(false) {}

TMValue::TMValue(const QString& value) : Type(vtText), Value(value), Defined(true), Null(false) {}

// Without this overload a string literal would pick the bool constructor, because pointer to bool
// is a built-in conversion and wins over the one to QString.
TMValue::TMValue(const char* value) : TMValue(QString::fromUtf8(value)) {}

TMValue::TMValue(bool value) : Type(vtLogical), Value(value), Defined(true), Null(false) {}

TMValue::TMValue(Currency value) : Type(vtNumber), Value(VarFromCurrency(value)), Defined(true), Null(false) {}

TMValue::TMValue(TDateTime value) : Type(vtDate), Value(VarFromDate(value)), Defined(true), Null(false) {}

// A null date keeps both marks: the Null flag and the reserved date in Value, so it is still known
// as empty where only Value is looked at.
TMValue::TMValue(const TNullDate& value)
    : Type(vtDate),
      Value(value.IsNull() ? EmptyDateVariant() : VarFromDate(value.GetValue())),
      Defined(true),
      Null(value.IsNull())
{
}

TMValue::TMValue(const TBlobValue& value)
    : Type(vtBinary), Value(VarFromBytes(value.Data())), Defined(true), Null(false)
{
}

TMValue::TMValue(const TField& field) : TMValue(MakeValueOfField(field)) {}

TMValue::TMValue(const TParam& param) : TMValue(MakeValueOfParam(param)) {}

// Relabels a value: the variant is copied as it is and not converted to the new type.
TMValue::TMValue(const TMValue& other, qint16 type)
    : Type(type), Value(other.Value), Defined(other.Defined), Null(other.Null)
{
}

TMValue& TMValue::operator=(const TMValue& other)
{
    if (this != &other) {
        Defined = other.Defined;
        Type = other.Type;
        Value = other.Value;
        Null = other.Null;
    }
    return *this;
}

TMValue& TMValue::operator=(TMValue&& other) noexcept
{
    Defined = other.Defined;
    Type = other.Type;
    Value = std::move(other.Value);
    Null = other.Null;
    return *this;
}

Variant TMValue::AsVariant() const
{
    // The reserved empty date leaves as the plain number 0.0, so callers do not meet the reserved
    // value.
    if (Type == vtDate && VariantEqualsNumber(Value, EmptyDateValue))
        return Variant(0.0);
    return Value;
}

double TMValue::AsFloat() const
{
    return VariantAsFloat(Value);
}

int TMValue::AsInteger() const
{
    return IsEmptyValue(Value) ? 0 : VarToInteger(Value);
}

Currency TMValue::AsCurrency() const
{
    return IsEmptyValue(Value) ? Currency() : VarToCurrency(Value);
}

QString TMValue::AsString() const
{
    // Texts are what formulas pass around most: taken as they are.
    if (Value.typeId() == QMetaType::QString)
        return HoldsNullValue(Value) ? QString() : *static_cast<const QString*>(Value.constData());
    if (VarIsNull(Value) || VarIsEmpty(Value))
        return QString();
    // Without this test an empty date would be printed as the reserved date.
    if (VarType(Value) == varDate && VariantEqualsNumber(Value, EmptyDateValue))
        return QString();
    return VarToString(Value);
}

TNullDate TMValue::AsDate() const
{
    // A date held as one is read where it lies.
    if (Value.typeId() == qMetaTypeId<TDateTime>() && !HoldsNullValue(Value)) {
        const TDateTime date = *static_cast<const TDateTime*>(Value.constData());
        return date.Val == EmptyDateValue ? TNullDate(TDateTime(EmptyDateValue), true) : TNullDate(date);
    }
    // Catches the reserved value held in another form, such as a plain double, before the
    // conversion makes an ordinary date of it.
    if (VariantEqualsNumber(Value, EmptyDateValue))
        return TNullDate(TDateTime(EmptyDateValue), true);
    return TNullDate(VarToDate(Value));
}

bool TMValue::AsBool() const
{
    static const QString kTrue = QStringLiteral("1;t;T;true;TRUE;True;Д;д;Да;ДА;y;Y;YES;Yes;yes");
    static const QString kFalse = QStringLiteral("0;f;F;false;FALSE;False;Н;н;Нет;НЕТ;n;N;NO;No;no");
    const QString text = AsString();
    if (PosText(text, kTrue) > 0)
        return true;
    if (PosText(text, kFalse) > 0)
        return false;
    // A text found in neither list is tried as a whole number, so 5 is true. A failed conversion
    // is raised again with the text in its message.
    try {
        return AsInteger() != 0;
    } catch (const Exception&) {
        throw Exception(QStringLiteral("Значение '") + text + QStringLiteral("'\n не является логическим!"));
    }
}

TBlobValue TMValue::AsBlob() const
{
    TBlobValue blob;
    if (!VarIsEmpty(Value))
        blob.SetData(VarToBytes(Value));
    return blob;
}

bool TMValue::IsEmpty() const
{
    // Zero is empty for both number types. Types without a case, vtLogical and vtBinary among
    // them, count as empty whatever they hold.
    switch (Type) {
    case vtNumber:
        return AsFloat() == 0;
    case vtText:
        return IsEmptyValue(AsString());
    case vtDate:
        return AsDate().IsNull();
    case vtInteger:
        return AsInteger() == 0;
    default:
        return true;
    }
}

bool TMValue::IsEmptyOrNull() const
{
    return IsEmpty() || VarIsEmpty(Value) || VarIsNull(Value);
}

bool TMValue::operator==(const TMValue& other) const
{
    // Types must match exactly, so integer 1 and number 1.0 differ. Defined takes no part.
    if (Type != other.Type || Null != other.Null)
        return false;
    if (Type == vtDate)
        return AsDate() == other.AsDate();
    return VarEquals(Value, other.Value);
}

// Sets the type and its empty value but neither flag. For a type not listed Value stays as it was.
// The result is a copy, so a chained call works on the copy.
TMValue TMValue::SetEmpty(qint16 type)
{
    Type = type;
    switch (type) {
    case vtNumber:
        Value = Variant(0.0);
        break;
    case vtText:
    case vtUnknown:
    case vtBinary:
        Value = Variant(QString());
        break;
    case vtDate:
        Value = EmptyDateVariant();
        break;
    case vtLogical:
        Value = Variant(false);
        break;
    case vtInteger:
        Value = Variant(0);
        break;
    default:
        break;
    }
    return *this;
}

TMValue TMValue::Clear(qint16 type)
{
    SetEmpty(type);
    // The one difference from SetEmpty: a cleared value counts as defined. Null keeps its state.
    Defined = true;
    return *this;
}

TMValue TMValue::Clear()
{
    return Clear(Type);
}

namespace {
TDateTime ParseSqlDateLiteral(const QString& text, int dash)
{
    static const char* const kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                          "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    // The parts are found from the first dash, so the day may have one or two digits. In
    // 5-MAR-2021 the dash is at 1, the month at 2 and the year at 6.
    const int day = StrToInt(text.left(dash));
    const QString monthText = text.mid(dash + 1, 3);
    // Stays 13 when no name matches, and goes to EncodeDate like that. The names match in capitals
    // only.
    int month = 13;
    for (int i = 0; i < 12; ++i)
        if (monthText == QLatin1String(kMonths[i])) {
            month = i + 1;
            break;
        }
    const int year = StrToInt(text.mid(dash + 5, 4));
    return EncodeDate(year, month, day);
}
}  // namespace

// The current type decides how the text is read. A successful assignment also makes the value
// defined and not null.
bool TMValue::SetAsText(const QString& text, bool raise)
{
    try {
        switch (Type) {
        case vtNumber:
            *this = StrToFloat(text);
            break;
        case vtText:
            *this = text;
            break;
        case vtDate: {
            const int dash = text.indexOf(u'-');
            if (dash >= 0) {
                *this = ParseSqlDateLiteral(text, dash);
            } else if (IsEmptyValue(text)) {
                *this = TNullDate();
            } else {
                bool ok = false;
                TNullDate d = TextToNullDate(text, &ok);
                *this = d;
                if (!ok)
                    throw EConvertError(QStringLiteral("Неверный формат даты"));
            }
            break;
        }
        case vtLogical: {
            // Case and outer spaces do not matter. Any other text means false and raises nothing.
            const QString t = text.toLower().trimmed();
            *this = t == QLatin1String("1") || t == QStringLiteral("да") || t == QLatin1String("yes") ||
                    t == QLatin1String("true") || t == QStringLiteral("истина");
            break;
        }
        case vtInteger:
            *this = StrToInt(text);
            break;
        default:
            break;
        }
        return true;
    } catch (const Exception& e) {
        // Raised anew as a plain Exception with the same message, so callers cannot tell the
        // original class. Without raise the user sees the message and the caller gets false.
        if (raise)
            throw Exception(e.Message());
        ShowExceptionMessage(&e);
        return false;
    }
}

// Unlike SetAsText it shows no message: failures leave as exceptions, and so does a type without a
// case, vtLogical included.
TMValue TMValue::SetAsTextLenient(const QString& text)
{
    switch (Type) {
    case vtNumber:
        *this = TextToFloat(text);
        break;
    case vtText:
        *this = text;
        break;
    case vtDate: {
        bool ok = true;
        TNullDate d = TextToNullDate(text, &ok);
        // An empty text is let through even when it does not parse. The check comes before the
        // assignment, so a refused text leaves the old value.
        if (!ok && !IsEmptyValue(text))
            throw EConvertError(QStringLiteral("Неверный формат даты"));
        *this = d;
        break;
    }
    case vtInteger: {
        // The fraction is cut towards zero: 3.9 gives 3 and -3.9 gives -3.
        const double d = std::trunc(TextToFloat(text));
        // Written as a negated range so that NaN, which fails every comparison, is refused too;
        // converting such a number to int would be undefined.
        if (!(d >= double(INT_MIN) && d <= double(INT_MAX)))
            throw EVariantError(kNotConvertible);
        *this = int(d);
        break;
    }
    default:
        throw EVariantError(kNotConvertible);
    }
    return *this;
}

QString TMValue::GetText() const
{
    switch (Type) {
    case vtNumber:
        return FloatToStr(AsFloat());
    case vtText:
        return AsString();
    case vtDate:
        return NullDateToText(AsDate());
    case vtLogical:
        return AsBool() ? QStringLiteral("Да") : QStringLiteral("Нет");
    case vtInteger:
        return QString::number(AsInteger());
    default:
        throw EVariantError(kNotConvertible);
    }
}

QString TMValue::FormatText(const QString& format) const
{
    if (IsEmptyValue(format))
        return GetText();
    switch (Type) {
    case vtNumber:
    case vtInteger:
        // Integers go through the same numeric format as numbers, by way of double.
        return FormatFloat(format, AsFloat());
    case vtText:
        return FormatMaskText(format, AsString());
    case vtDate:
        return FormatDateTime(format, AsDate().GetValue());
    case vtLogical:
        return AsBool() ? QStringLiteral("Да") : QStringLiteral("Нет");
    default:
        throw EVariantError(kNotConvertible);
    }
}

bool IsEmptyValue(const TMValue& value)
{
    return value.IsEmpty();
}

bool VariantEqualsNumber(const Variant& value, double number)
{
    // Every date read asks whether it is the empty one: a date or a double
    // compares without building a variant.
    const int id = value.typeId();
    // A null-holding variant must go the general way, as its stored bytes are no value to compare.
    if ((id == qMetaTypeId<TDateTime>() || id == QMetaType::Double) && !HoldsNullValue(value))
        return id == QMetaType::Double ? *static_cast<const double*>(value.constData()) == number
                                       : static_cast<const TDateTime*>(value.constData())->Val == number;
    return VarEquals(value, Variant(number));
}

TMValue MakeValueOfField(const TField& field)
{
    const Variant& v = field.CurrentCell();
    return MakeValueOf(field.DataType(), v, v.isNull());
}

void AssignValueOfField(TMValue& target, const TField& field)
{
    // Read where the data set holds it: a cell copied out costs as much as
    // the assignment.
    const Variant& v = field.CurrentCell();
    // Plain cells are written into the existing target; only the others build a new value and move
    // it in.
    if (!AssignPlainCell(target, FieldTypeToValueType(field.DataType()), v))
        target = MakeValueOf(field.DataType(), v, v.isNull());
}

TMValue MakeValueOfParam(const TParam& param)
{
    // A parameter states for itself whether it is null; for a field that is taken from the cell.
    return MakeValueOf(param.DataType, param.Value(), param.IsNull());
}

// Clipboard block: 32-bit type, 32-bit size n, then n bytes of data; all
// numbers little-endian.
QString RegisterValueClipboardFormat()
{
    // Qt takes a MIME type of this form as the Windows clipboard format named in its value part.
    return QStringLiteral("application/x-qt-windows-mime;value=\"Talvek+SQL TMValue\"");
}

namespace {
void AppendU32(QByteArray& out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

void AppendDouble(QByteArray& out, double v)
{
    // The bits pass through an integer of the same size, because the byte order helper is to work
    // on a whole number and memcpy copies them unchanged.
    quint64 bits;
    std::memcpy(&bits, &v, 8);
    char b[8];
    qToLittleEndian(bits, b);
    out.append(b, 8);
}

double ReadDouble(const char* p)
{
    quint64 bits = qFromLittleEndian<quint64>(p);
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}
}  // namespace

QByteArray ValueToClipboardBlock(const TMValue& value)
{
    QByteArray data;
    switch (value.GetType()) {
    case vtNumber:
        AppendDouble(data, value.AsFloat());
        break;
    case vtText:
        data = ToCp1251(value.AsString());
        data.append('\0');
        break;
    case vtDate: {
        const TNullDate d = value.AsDate();
        AppendDouble(data, d.GetValue());
        // The null flag is byte 8, after the double. Three zero bytes fill the data up to 12; the
        // reader asks for 9.
        data.append(char(d.IsNull() ? 1 : 0));
        data.append(3, '\0');
        break;
    }
    case vtLogical:
        data.append(char(value.AsBool() ? 1 : 0));
        break;
    case vtInteger: {
        char b[4];
        qToLittleEndian(qint32(value.AsInteger()), b);
        data.append(b, 4);
        break;
    }
    case vtBinary:
        data = value.AsBlob().Data();
        // One closing zero byte follows the data, and the reader takes it off again.
        data.append('\0');
        break;
    default:
        return QByteArray();
    }
    QByteArray block;
    // Through quint16 first, so that a negative type is not sign-extended: -1 is written as 65535.
    // An integer's whole block is 8 + 4 = 12 bytes.
    AppendU32(block, quint32(quint16(value.GetType())));
    AppendU32(block, quint32(data.size()));
    block.append(data);
    return block;
}

bool ValueFromClipboardBlock(TMValue& value, const QByteArray& block, bool typed, const QString& plainText,
                             bool hasPlainText)
{
    // A block shorter than its header or than the size it states is damaged:
    // it is not read.
    if (block.size() < 8)
        return false;
    const quint32 type = qFromLittleEndian<quint32>(block.constData());
    const quint32 n = qFromLittleEndian<quint32>(block.constData() + 4);
    // The subtraction cannot go below zero, since blocks under 8 bytes have already been turned
    // away.
    if (n > quint32(block.size() - 8))
        return false;
    const char* data = block.constData() + 8;
    const qint16 blockType = qint16(type);
    // With typed the target keeps its own type, unless that is vtUnknown. The test on the full 32
    // bits is needed because the cast to qint16 drops the upper half: 65537 would pass as 1.
    if (typed && value.GetType() != vtUnknown && (type > 0x7FFF || !AreCompatibleValueTypes(blockType, value.GetType()))) {
        // A text target can still take the clipboard's plain text; any other incompatible target
        // is refused unchanged.
        if (value.GetType() != vtText || !hasPlainText)
            return false;
        value.SetAsText(plainText, true);
        return true;
    }
    switch (type) {
    case vtNumber: {
        if (n < 8)
            return false;
        const double d = ReadDouble(data);
        if (typed && value.GetType() == vtInteger) {
            const double t = std::trunc(d);
            // A number beyond the int range, or NaN, becomes 0 here, where SetAsTextLenient
            // raises. 2.9 becomes 2.
            value = (t >= double(INT_MIN) && t <= double(INT_MAX)) ? int(t) : 0;
        } else {
            value = d;
        }
        break;
    }
    case vtText:
        // The text ends at the first zero byte, or at the end of the data when there is none.
        value = FromCp1251(QByteArray(data, int(n)).split('\0').value(0));
        break;
    case vtDate:
        if (n < 9)
            return false;
        value = TNullDate(TDateTime(ReadDouble(data)), data[8] == 1);
        break;
    case vtLogical:
        if (n < 1)
            return false;
        value = data[0] != 0;
        break;
    case vtInteger: {
        if (n < 4)
            return false;
        const qint32 i = qFromLittleEndian<qint32>(data);
        // Widened so that the target stays a vtNumber; assigning the int would turn it into
        // vtInteger.
        if (typed && value.GetType() == vtNumber)
            value = double(i);
        else
            value = int(i);
        break;
    }
    case vtBinary: {
        TBlobValue blob;
        // Leaves out the closing zero byte; with n at 0 there is none to leave out, and the blob
        // is empty.
        blob.SetData(QByteArray(data, n > 0 ? int(n) - 1 : 0));
        value = blob;
        break;
    }
    default:
        break;
    }
    return true;
}

