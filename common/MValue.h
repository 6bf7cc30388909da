#pragma once
// The one typed value that formulas, screen-form places, input controls,
// procedures and data access hand to each other: a type code, the value as a
// variant, and the flags Defined and Null.
#include "common/NullDate.h"
#include "common/SysUtils.h"
#include "common/TextUtils.h"
#include "common/Variant.h"

#include <QString>

class TField;
class TParam;

// Type codes.
constexpr qint16 vtNumber = 0;
constexpr qint16 vtText = 1;
constexpr qint16 vtDate = 2;
constexpr qint16 vtLogical = 3;
constexpr qint16 vtUnknown = 7;
constexpr qint16 vtInteger = 8;
constexpr qint16 vtBinary = 9;

class TMValue {
public:
    TMValue();
    explicit TMValue(const Variant& value);
    TMValue(double value);
    TMValue(int value);
    TMValue(const QString& value);
    TMValue(const char* value);
    TMValue(bool value);
    TMValue(Currency value);
    TMValue(TDateTime value);
    TMValue(const TNullDate& value);
    TMValue(const TBlobValue& value);
    explicit TMValue(const TField& field);
    explicit TMValue(const TParam& param);
    TMValue(const TMValue& other) = default;
    TMValue(TMValue&& other) noexcept = default;
    // Relabels the value with another type code without converting it.
    TMValue(const TMValue& other, qint16 type);
    virtual ~TMValue() = default;

    TMValue& operator=(const TMValue& other);
    TMValue& operator=(TMValue&& other) noexcept;
    TMValue& operator=(const TField& field) { return *this = TMValue(field); }
    TMValue& operator=(double value) { return *this = TMValue(value); }
    TMValue& operator=(int value) { return *this = TMValue(value); }
    TMValue& operator=(const QString& value) { return *this = TMValue(value); }
    TMValue& operator=(const char* value) { return *this = TMValue(value); }
    TMValue& operator=(bool value) { return *this = TMValue(value); }
    TMValue& operator=(const TNullDate& value) { return *this = TMValue(value); }
    TMValue& operator=(TDateTime value) { return *this = TMValue(value); }
    TMValue& operator=(Currency value) { return *this = TMValue(value); }
    TMValue& operator=(const TBlobValue& value) { return *this = TMValue(value); }

    qint16 GetType() const { return Type; }
    // A copy of the value; the double 0 for an empty date.
    Variant AsVariant() const;
    double AsFloat() const;
    int AsInteger() const;
    Currency AsCurrency() const;
    QString AsString() const;
    TNullDate AsDate() const;
    // Raises Exception "Значение '<text>'\n не является логическим!" for a
    // text that is no logical value and no number.
    bool AsBool() const;
    TBlobValue AsBlob() const;
    // Conversions without any emptiness test (Null raises EVariantError).
    double ToFloat() const { return VarToDouble(Value); }
    int ToInteger() const { return VarToInteger(Value); }
    QString ToText() const { return VarToString(Value); }
    TDateTime ToDateTime() const { return VarToDate(Value); }
    bool ToBool() const { return AsBool(); }
    Variant& ValueRef() { return Value; }

    bool IsEmpty() const;
    bool IsEmptyOrNull() const;
    bool operator==(const TMValue& other) const;
    bool operator!=(const TMValue& other) const { return !(*this == other); }

    // Sets the type and the empty value of that type; Defined and Null stay.
    TMValue SetEmpty(qint16 type);
    TMValue Clear(qint16 type);
    TMValue Clear();
    // Parses the text by the current type. With raise set an error passes on;
    // otherwise it is shown and the result is false.
    bool SetAsText(const QString& text, bool raise);
    TMValue SetAsTextLenient(const QString& text);

    // Raise EVariantError "Неверное преобразование" for types 7 and 9.
    QString GetText() const;
    QString FormatText(const QString& format) const;

    qint16 Type;
    Variant Value;
    bool Defined;
    bool Null;
};

bool IsEmptyValue(const TMValue& value);
bool VariantEqualsNumber(const Variant& value, double number);

TMValue MakeValueOfField(const TField& field);
TMValue MakeValueOfParam(const TParam& param);

// The clipboard format of typed values (a MIME type of our own).
QString RegisterValueClipboardFormat();
// Putting values on the clipboard and taking them back is in
// commonwin/Clipboard.h.
// The clipboard block of a value (type, size, data), empty for a value that
// is not copied; and the reverse.
QByteArray ValueToClipboardBlock(const TMValue& value);
bool ValueFromClipboardBlock(TMValue& value, const QByteArray& block, bool typed, const QString& plainText,
                             bool hasPlainText);
