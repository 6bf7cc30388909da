/*
 * Sorts a QVariant into automation kind codes and converts or compares it by that kind. VarType
 * makes the classification the rest builds on; NumberOf reduces number, currency, date and logical
 * kinds to one double, while TextOf and DateOf hide which Qt type carries a text or a date. The
 * conversions deal with their special kinds first, then try a number or text reading, and end in
 * ConvertFail, which throws an EVariantError naming both kinds. Nothing is kept between calls.
 */
#include "common/Variant.h"

#include "platform/CodePage.h"

#include <climits>
#include <cmath>

Currency Currency::FromDouble(double value)
{
    // Scaling comes before rounding: 1.23456 becomes 12345.6, then 12346, which reads back as
    // 1.2346.
    double scaled = std::nearbyint(value * 10000.0);
    // The bound lies just under the largest qint64 (about 9.223e18), since casting a double
    // outside that range is undefined; NaN and infinities fail the first test.
    if (!std::isfinite(scaled) || std::fabs(scaled) > 9.2e18)
        throw EVariantError(QStringLiteral("Переполнение при преобразовании в денежный тип"));
    return Currency(qint64(scaled));
}

int VarType(const Variant& v)
{
    // Tested before isNull(), which is true for an invalid variant as well and would turn Empty
    // into Null.
    if (!v.isValid())
        return varEmpty;
    if (v.isNull())
        return varNull;
    const int id = v.metaType().id();
    // Ids of registered types are assigned at run time, so they cannot be case labels in the
    // switch below.
    if (id == qMetaTypeId<TDateTime>())
        return varDate;
    if (id == qMetaTypeId<Currency>())
        return varCurrency;
    switch (id) {
    case QMetaType::Short:
    case QMetaType::UShort:
        return varSmallint;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
        return varInteger;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return varInt64;
    case QMetaType::Float:
        return varSingle;
    case QMetaType::Double:
        return varDouble;
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return varDate;
    case QMetaType::Bool:
        return varBoolean;
    case QMetaType::UChar:
    case QMetaType::Char:
    case QMetaType::SChar:
        return varByte;
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QChar:
        return varString;
    default:
        // A code outside TVarKind: NumberOf refuses it, KindName calls it Unknown and the
        // conversions raise.
        return 0xFFF;
    }
}

Variant VarNull()
{
    // A null pointer makes a variant that is valid yet null, which is what sets Null apart from
    // Empty.
    return QVariant::fromValue(nullptr);
}

Variant VarFromDate(TDateTime value)
{
    return QVariant::fromValue(value);
}

Variant VarFromCurrency(Currency value)
{
    return QVariant::fromValue(value);
}

Variant VarFromBytes(const QByteArray& bytes)
{
    return QVariant(bytes);
}

namespace {
QString KindName(int kind)
{
    switch (kind) {
    case varEmpty: return QStringLiteral("Empty");
    case varNull: return QStringLiteral("Null");
    case varSmallint: return QStringLiteral("Smallint");
    case varInteger: return QStringLiteral("Integer");
    case varSingle: return QStringLiteral("Single");
    case varDouble: return QStringLiteral("Double");
    case varCurrency: return QStringLiteral("Currency");
    case varDate: return QStringLiteral("Date");
    case varBoolean: return QStringLiteral("Boolean");
    case varByte: return QStringLiteral("Byte");
    case varInt64: return QStringLiteral("Int64");
    case varString: return QStringLiteral("String");
    default: return QStringLiteral("Unknown");
    }
}

[[noreturn]] void ConvertFail(const Variant& v, int target)
{
    throw EVariantError(QStringLiteral("Невозможно преобразовать вариант типа (%1) в тип (%2)")
                            .arg(KindName(VarType(v)), KindName(target)));
}

QString TextOf(const Variant& v)
{
    // toString() would read the bytes as UTF-8 and garble Cyrillic text held in code page 1251.
    if (v.metaType().id() == QMetaType::QByteArray)
        return FromCp1251(v.toByteArray());
    return v.toString();
}

TDateTime DateOf(const Variant& v)
{
    const int id = v.metaType().id();
    if (id == QMetaType::QDate)
        return DateTimeFromQDate(v.toDate());
    if (id == QMetaType::QDateTime)
        return DateTimeFromQDateTime(v.toDateTime());
    // Callers must have checked for varDate first: value() gives a default TDateTime for a type it
    // cannot convert.
    return v.value<TDateTime>();
}

// The number a variant of a numeric kind holds; false for other kinds.
bool NumberOf(const Variant& v, double& out)
{
    switch (VarType(v)) {
    case varSmallint:
    case varInteger:
    case varInt64:
    case varByte:
    case varSingle:
    case varDouble:
        out = v.toDouble();
        return true;
    case varCurrency:
        out = v.value<Currency>().ToDouble();
        return true;
    case varDate:
        out = DateOf(v).Val;
        return true;
    case varBoolean:
        // True is -1, the automation convention, so in VarEquals it matches the number -1 and not
        // 1.
        out = v.toBool() ? -1.0 : 0.0;
        return true;
    default:
        return false;
    }
}
}  // namespace

double VarToDouble(const Variant& v)
{
    const int kind = VarType(v);
    if (kind == varEmpty)
        return 0.0;
    double d;
    if (NumberOf(v, d))
        return d;
    if (kind == varString && TryStrToFloat(TextOf(v), d))
        return d;
    ConvertFail(v, varDouble);
}

int VarToInteger(const Variant& v)
{
    const int kind = VarType(v);
    if (kind == varEmpty)
        return 0;
    double d;
    if (!NumberOf(v, d)) {
        if (kind != varString || !TryStrToFloat(TextOf(v), d))
            ConvertFail(v, varInteger);
    }
    // Halves go to the even neighbour (the default rounding mode).
    double r = std::nearbyint(d);
    // Checked after rounding and before the cast: 2147483647.4 rounds to INT_MAX and passes,
    // 2147483647.5 rounds to 2147483648 and raises.
    if (!std::isfinite(r) || r < double(INT_MIN) || r > double(INT_MAX))
        ConvertFail(v, varInteger);
    return int(r);
}

Currency VarToCurrency(const Variant& v)
{
    // Returned as held, because a detour through double could lose digits of a large amount.
    if (VarType(v) == varCurrency)
        return v.value<Currency>();
    try {
        return Currency::FromDouble(VarToDouble(v));
    } catch (const EVariantError&) {
        // Raised anew so that the message names Currency as the target instead of Double; an
        // overflow in FromDouble ends here too.
        ConvertFail(v, varCurrency);
    }
}

QString VarToString(const Variant& v)
{
    switch (VarType(v)) {
    case varEmpty:
        return QString();
    case varNull:
        // ConvertFail does not return, so control cannot fall into the integer cases.
        ConvertFail(v, varString);
    case varSmallint:
    case varInteger:
    case varInt64:
    case varByte:
        return QString::number(v.toLongLong());
    case varSingle:
    case varDouble:
        return FloatToStr(v.toDouble());
    case varCurrency:
        return FloatToStr(v.value<Currency>().ToDouble());
    case varBoolean:
        return v.toBool() ? QStringLiteral("-1") : QStringLiteral("0");
    case varDate: {
        TDateTime d = DateOf(v);
        double day = std::trunc(d.Val);
        // A whole number of days prints as a date alone, day 0 included; 0.5 has day 0 and prints
        // as a time alone; 1.5 prints both.
        if (d.Val == day)
            return DateToStr(d);
        if (day == 0)
            return TimeToStr(d);
        return DateTimeToStr(d);
    }
    case varString:
        return TextOf(v);
    default:
        ConvertFail(v, varString);
    }
}

bool VarToBool(const Variant& v)
{
    const int kind = VarType(v);
    if (kind == varEmpty)
        return false;
    if (kind == varBoolean)
        return v.toBool();
    double d;
    if (NumberOf(v, d))
        return d != 0;
    if (kind == varString) {
        QString t = TextOf(v).trimmed();
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
        // Other texts count by their number, so "0" is false and "-1" is true; a text that is
        // neither word nor number raises.
        if (TryStrToFloat(t, d))
            return d != 0;
    }
    ConvertFail(v, varBoolean);
}

TDateTime VarToDate(const Variant& v)
{
    const int kind = VarType(v);
    if (kind == varEmpty)
        return TDateTime(0.0);
    if (kind == varDate)
        return DateOf(v);
    double d;
    // A plain number is taken as a day count with the time as its fraction, so 1.5 is noon of day
    // 1.
    if (NumberOf(v, d))
        return TDateTime(d);
    TDateTime result;
    if (kind == varString && TryStrToDateTime(TextOf(v), result))
        return result;
    ConvertFail(v, varDate);
}

QByteArray VarToBytes(const Variant& v)
{
    // Binary data must skip VarToString, as decoding to text and encoding again need not give the
    // same bytes.
    if (v.metaType().id() == QMetaType::QByteArray)
        return v.toByteArray();
    return TextToCodePageOrRefuse(VarToString(v), TCodePage::Cp1251);
}

bool VarEquals(const Variant& a, const Variant& b)
{
    const int ka = VarType(a), kb = VarType(b);
    if (ka == varEmpty || kb == varEmpty)
        return ka == kb;
    if (ka == varNull || kb == varNull)
        return ka == kb;
    double da, db;
    const bool na = NumberOf(a, da), nb = NumberOf(b, db);
    if (na && nb)
        return da == db;
    if (ka == varString && kb == varString) {
        // Two byte arrays compare raw; if only one side is bytes, it is decoded first so that it
        // can match a QString.
        if (a.metaType().id() == QMetaType::QByteArray && b.metaType().id() == QMetaType::QByteArray)
            return a.toByteArray() == b.toByteArray();
        return TextOf(a) == TextOf(b);
    }
    // Here b is no number, so db is free to take the value read from its text.
    if (na && kb == varString && TryStrToFloat(TextOf(b), db))
        return da == db;
    if (nb && ka == varString && TryStrToFloat(TextOf(a), da))
        return da == db;
    try {
        // Reached by a number against a text that is no number, such as a date against its printed
        // form, and by unknown kinds, which raise and so count as unequal.
        return VarToString(a) == VarToString(b);
    } catch (const EVariantError&) {
        return false;
    }
}
