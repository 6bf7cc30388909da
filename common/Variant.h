#pragma once
// The variant of the system: a QVariant read with the kinds and conversions of
// the classic automation variant. An invalid QVariant is Empty; a typed null
// (as Qt SQL gives for NULL) or a null pointer is Null. Texts are QString
// (the 8-bit string kind), binary data QByteArray, dates TDateTime (QDate and
// QDateTime from the database count as dates too), currency a Currency.
#include "common/SysUtils.h"
#include "platform/Exception.h"

#include <QVariant>

using Variant = QVariant;

// isNull() of a variant whose type is a value type (not a pointer), read
// without a call into Qt: the callers test it for every value they read.
inline bool HoldsNullValue(const Variant& v) { return v.data_ptr().is_null; }

// A failed conversion between variant kinds.
class EVariantError : public Exception {
public:
    using Exception::Exception;
};

// Fixed point with four decimals: the amount times 10,000.
struct Currency {
    qint64 Val = 0;
    constexpr Currency() = default;
    constexpr explicit Currency(qint64 scaled) : Val(scaled) {}
    static Currency FromDouble(double value);  // halves to even
    double ToDouble() const { return double(Val) / 10000.0; }
    friend bool operator==(Currency a, Currency b) { return a.Val == b.Val; }
};
Q_DECLARE_METATYPE(Currency)

// Kind codes of the automation variant.
enum TVarKind : int {
    varEmpty = 0,
    varNull = 1,
    varSmallint = 2,
    varInteger = 3,
    varSingle = 4,
    varDouble = 5,
    varCurrency = 6,
    varDate = 7,
    varOleStr = 8,
    varBoolean = 11,
    varByte = 17,
    varInt64 = 20,
    varString = 0x100,
};

int VarType(const Variant& v);
inline bool VarIsEmpty(const Variant& v) { return !v.isValid(); }
inline bool VarIsNull(const Variant& v) { return v.isValid() && v.isNull(); }
Variant VarNull();
Variant VarFromDate(TDateTime value);
Variant VarFromCurrency(Currency value);
// Text as it travels: binary data as their bytes in code page 1251.
Variant VarFromBytes(const QByteArray& bytes);

// Conversions; each raises EVariantError when the value cannot be converted
// (Null always; a text that is no number or date). Empty gives 0, false, the
// empty text or day 0. Numbers go to integers rounding halves to even.
double VarToDouble(const Variant& v);
int VarToInteger(const Variant& v);
Currency VarToCurrency(const Variant& v);
QString VarToString(const Variant& v);
bool VarToBool(const Variant& v);
TDateTime VarToDate(const Variant& v);
// Bytes as they are, any other value as its text in code page 1251 (a
// character it lacks as its nearest one; one without raises).
QByteArray VarToBytes(const Variant& v);

// Equality of two variants: Empty equals Empty, Null equals Null, numbers
// (dates and logicals included) compare by value, texts as texts, a text and
// a number by the number when the text reads as one.
bool VarEquals(const Variant& a, const Variant& b);
