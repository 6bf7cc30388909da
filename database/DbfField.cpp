/*
 * Converts values between dataset fields and the fixed-width texts of a DBF record. The factory
 * picks a class by type letter, and one of the two Init methods then sets name, width and
 * decimals, which must happen before a value is stored because the conversions use the width.
 * SetFromField puts a value into Text, padded to the width, and CopyToParam turns Text into a
 * typed parameter, with blanks standing for null. Memo fields differ: their content goes to Data
 * and Text holds a block number.
 */
#include "database/DbfField.h"

#include "common/ConvertTexts.h"
#include "common/SysUtils.h"
#include "platform/CodePage.h"

#include <cmath>
#include <cstring>

namespace {

QChar ProgramSeparator() { return FormatSettings().DecimalSeparator; }

QByteArray TrimmedBytes(const QByteArray& text) { return text.trimmed(); }

// Fixed-point text of a value with its decimals, rounded to at most
// `precision` significant digits; a value whose whole part has more digits
// than that comes out in exponent form. Always with ".".
QByteArray FixedText(double value, int precision, int decimals)
{
    // Both limits are held within 18 digits, so a column 20 wide still asks for 18 at most.
    precision = qBound(1, precision, 18);
    decimals = qBound(0, decimals, 18);
    const double magnitude = std::fabs(value);
    // The logarithm gives the digits before the point: 12345.6 has a logarithm of about 4.09,
    // hence 5. Values below 1 are taken apart because the logarithm of zero is infinite and
    // smaller ones would give no digits.
    const int wholeDigits = magnitude < 1.0 ? 1 : int(std::floor(std::log10(magnitude))) + 1;
    if (wholeDigits > precision)
        return QByteArray::number(value, 'E', precision - 1);
    // A double carries at most 17 significant digits: rounding to more
    // changes nothing, and exact digits that far are slow to find.
    const double rounded = precision >= 17 ? value : QByteArray::number(value, 'g', precision).toDouble();
    // With precision 6 and 2 decimals, 1234.5678 is first rounded to 1234.57 and then written as
    // "1234.57".
    return QByteArray::number(rounded, 'f', decimals);
}

// The text in code page 866, at most `width` bytes of it (-1: all). A
// character that has neither its place nor a nearest one there, within
// what is kept, refuses the value: written, it would stand as a control
// byte in place of a letter.
QByteArray OemBytes(const QString& text, qsizetype width = -1)
{
    TCodePageText oem = TextToCodePage(text, TCodePage::Cp866, width);
    if (!oem.Complete())
        throw EConvertError(NotInCodePageText(text, oem, TCodePage::Cp866));
    // A member of a local object is not moved by a plain return, so the move is spelled out to
    // avoid a copy.
    return std::move(oem.Bytes);
}

// The parameter gets its type even without a value, so a null keeps the column's type.
void SetNullParam(TParam& param, TFieldType type)
{
    param.DataType = type;
    param.ParamType = ptInput;
    param.Clear();
}

}  // namespace

// Field and Reason are also kept apart from the message, for handlers that need the one without
// the other.
EDbfFieldError::EDbfFieldError(const QString& field, const QString& reason)
    : EConvertError(QStringLiteral("Ошибка заполнения поля '") + field + QStringLiteral("' (") + reason + u')'),
      Field(field), Reason(reason)
{
}

// ---------------------------------------------------------------- base

TDBFField::~TDBFField() = default;

// Aligns to the left: "abc" in a width of 5 gets two blanks behind it, and a longer text loses its
// end. The numeric classes override this to align to the right.
void TDBFField::FitWidth()
{
    if (Text.size() > Width)
        Text.truncate(Width);
    else if (Text.size() < Width)
        Text.append(Blanks(0));
}

// Oem tells which of the two code pages the bytes of the file are in.
QString TDBFField::GetText() const { return Oem ? FromCp866(Text) : FromCp1251(Text); }

// A positive count gives that many blanks; zero or less gives what Text lacks to reach Width, so 3
// bytes in a width of 10 give 7. A text already long enough gives none.
QByteArray TDBFField::Blanks(int count) const
{
    const int n = count > 0 ? count : Width - int(Text.size());
    return n > 0 ? QByteArray(n, ' ') : QByteArray();
}

QByteArray TDBFField::GetTrimmedText() const { return TrimmedBytes(Text); }

void TDBFField::InitCommon(char letter, const TField& field, int number, int width, int decimals)
{
    TypeLetter = letter;
    FieldNumber = number;
    Name = field.FieldName();
    Width = width;
    Decimals = decimals;
    // A field that has not been given a value reads as empty, and Text has its full width from the
    // start.
    Text = QByteArray(width, ' ');
}

// Reads the name from bytes 0 to 10, the letter from 11, the width from 16 and the decimals from
// 17, so the caller must pass at least 18 bytes. The letter is taken over without a check.
void TDBFField::InitFromDescriptor(const char* descriptor, int number)
{
    FieldNumber = number;
    TypeLetter = descriptor[11];
    // The name ends at its first zero byte, or after 11 bytes when it has none.
    Name = FromCp866(QByteArrayView(descriptor, qstrnlen(descriptor, 11)));
    // Read as unsigned, or a width of 200 would come out as -56.
    Width = quint8(descriptor[16]);
    Decimals = qint8(descriptor[17]);
    Text = QByteArray(Width, ' ');
}

// The record has no mark for null, so an all-blank text stands for it; a string of nothing but
// spaces therefore comes back as null.
bool TDBFField::IsEmpty() const { return TrimmedBytes(Text).isEmpty(); }

template <class F>
void TDBFField::Converting(F convert)
{
    try {
        convert();
    } catch (const EConvertError& e) {
        throw EDbfFieldError(Name, e.Message());
    }
}

// ---------------------------------------------------------------- string

void TDBFFieldString::InitFromField(const TField& field, int number)
{
    // A text field's data size counts its terminating zero: a field of 255
    // characters would need a width the descriptor's byte cannot hold.
    InitCommon('C', field, number, qMin(field.DataSize(), MaxWidth), 0);
}

void TDBFFieldString::CopyToParam(TParam& param) const
{
    if (IsEmpty())
        return SetNullParam(param, ftString);
    QByteArray text = Text;
    // Only the padding at the end goes; leading blanks belong to the value, so "  ab   " gives "
    // ab".
    while (text.endsWith(' '))
        text.chop(1);
    param.SetTyped(ftString, Oem ? FromCp866(text) : FromCp1251(text));
}

void TDBFFieldString::SetFromField(const TField& field)
{
    Converting([&] {
        // A date-time is written with its time in every row, midnight too:
        // one format for the whole column.
        if (field.DataType() == ftDateTime && !field.IsNull()) {
            Text = OemBytes(field.AsDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")), Width);
        } else {
            Text = OemBytes(field.AsString(), Width);
        }
    });
    FitWidth();
}

// ---------------------------------------------------------------- integer

void TDBFField::FitWidthRight()
{
    // Puts the blanks in front: 42 in a width of 10 gets eight of them before it.
    if (Text.size() > Width)
        Text.truncate(Width);
    else if (Text.size() < Width)
        Text.prepend(Blanks(0));
}

void TDBFFieldInt::FitWidth() { FitWidthRight(); }

void TDBFFieldInt::InitFromField(const TField& field, int number) { InitCommon('N', field, number, 10, 0); }

void TDBFFieldInt::CopyToParam(TParam& param) const
{
    if (IsEmpty())
        return SetNullParam(param, ftInteger);
    param.SetTyped(ftInteger, AsInteger());
}

void TDBFFieldInt::SetFromField(const TField& field)
{
    if (field.IsNull()) {
        Text = QByteArray(Width, ' ');
        return;
    }
    const TFieldType type = field.DataType();
    // Fractional types go through FloatToStr so that the text has the program's separator, which
    // is searched for next. The fraction is cut off and not rounded: 12.75 is stored as 12.
    QString text = type == ftFloat || type == ftBCD || type == ftCurrency ? FloatToStr(field.AsFloat())
                                                                           : field.AsString();
    const qsizetype separator = text.indexOf(ProgramSeparator());
    if (separator >= 0)
        text.truncate(separator);
    Converting([&] {
        int value = 0;
        // A leading "$" marks a hexadecimal number in the Delphi notation, so such a text is
        // refused even where TryStrToInt would read it.
        if (!TryStrToInt(text.trimmed(), value) || text.trimmed().startsWith(u'$'))
            throw EConvertError(NotAnIntegerText(text));
        // Assigned last, so a refused value leaves the previous Text in place.
        Text = QByteArray::number(value);
    });
    FitWidth();
}

// Gives 0 for blanks as well; CopyToParam tests IsEmpty beforehand to tell a null from a zero.
qint32 TDBFFieldInt::AsInteger() const
{
    bool ok = false;
    const int value = TrimmedBytes(Text).toInt(&ok);
    return ok ? value : 0;
}

// ---------------------------------------------------------------- floating point

void TDBFFieldFloat::FitWidth() { FitWidthRight(); }

// A new column is 20 wide with 4 decimals: 123.5 becomes "123.5000" behind twelve blanks.
void TDBFFieldFloat::InitFromField(const TField& field, int number) { InitCommon('F', field, number, 20, 4); }

void TDBFFieldFloat::InitFromDescriptor(const char* descriptor, int number)
{
    TDBFField::InitFromDescriptor(descriptor, number);
    // The letter follows the class and not the descriptor, whatever letter the file had there.
    TypeLetter = 'F';
}

void TDBFFieldFloat::CopyToParam(TParam& param) const
{
    if (IsEmpty())
        return SetNullParam(param, ftFloat);
    param.SetTyped(ftFloat, AsFloat());
}

void TDBFFieldFloat::SetFromField(const TField& field)
{
    if (field.IsNull()) {
        Text = QByteArray(Width, ' ');
        return;
    }
    Converting([&] {
        const TFieldType type = field.DataType();
        double value = 0;
        // Texts are parsed here so that one that is no number is reported with its own wording;
        // other types convert themselves.
        if (type == ftString || type == ftMemo) {
            if (!TryStrToFloat(field.AsString().trimmed(), value))
                throw EConvertError(NotANumberText(field.AsString()));
        } else {
            value = field.AsFloat();
        }
        // The width also serves as the limit of significant digits.
        Text = FixedText(value, Width, Decimals);
    });
    FitWidth();
}

double TDBFFieldFloat::AsFloat() const
{
    // Files hold ".": that is what the program's separator replaces.
    QByteArray text = TrimmedBytes(Text);
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (ok)
        return value;
    const QChar separator = ProgramSeparator();
    // The separator is searched for as a single byte, so one outside ASCII is left out. With a
    // comma as separator, "3,5" fails the first reading and is read again as "3.5".
    if (separator != u'.' && separator.unicode() < 0x80)
        if (const qsizetype at = text.indexOf(char(separator.unicode())); at >= 0) {
            text[at] = '.';
            const double other = text.toDouble(&ok);
            if (ok)
                return other;
        }
    return 0.0;
}

// ---------------------------------------------------------------- date

void TDBFFieldDate::InitFromField(const TField& field, int number) { InitCommon('D', field, number, 8, 0); }

void TDBFFieldDate::CopyToParam(TParam& param) const
{
    if (IsEmpty())
        return SetNullParam(param, ftDateTime);
    // The column has no time, so the parameter gets midnight.
    param.SetTyped(ftDateTime, QDateTime(AsDate(), QTime(0, 0)));
}

void TDBFFieldDate::SetFromField(const TField& field)
{
    if (field.IsNull()) {
        Text = QByteArray(Width, ' ');
        return;
    }
    Converting([&] {
        QDate date;
        const QVariant value = field.Value();
        if (field.DataType() == ftDate) {
            date = value.toDate();
        } else if (field.DataType() == ftDateTime) {
            const QDateTime at = value.toDateTime();
            // A date column holds no time of day.
            if (at.time() != QTime(0, 0))
                throw EConvertError(NotADateText(field.AsString()));
            date = at.date();
        } else {
            const QString text = field.AsString().trimmed();
            TDateTime read;
            // A blank inside the text means a time follows the date, so it is refused even for
            // midnight. A fraction in the value read is a time of day too, as whole days are
            // counted before the point.
            if (text.contains(u' ') || !TryStrToDateTime(text, read) || read.Val != std::floor(read.Val))
                throw EConvertError(NotADateText(text));
            date = DateTimeToQDateTime(read).date();
        }
        if (!date.isValid())
            throw EConvertError(NotADateText(field.AsString()));
        // Year, month and day without separators fill the eight bytes exactly: 5 March 2024 is
        // "20240305".
        Text = date.toString(QStringLiteral("yyyyMMdd")).toLatin1();
    });
    FitWidth();
}

// Cuts the text at fixed places: "20240305" gives 2024, 3 and 5. A part that is no number stops
// the loop and leaves zeros, which make the date invalid and raise the error.
QDate TDBFFieldDate::AsDate() const
{
    int parts[3] = {0, 0, 0};
    const int starts[3] = {0, 4, 6};
    const int lengths[3] = {4, 2, 2};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        const int value = Text.mid(starts[i], lengths[i]).toInt(&ok);
        if (!ok)
            break;
        parts[i] = value;
    }
    const QDate date(parts[0], parts[1], parts[2]);
    // QDate accepts years before the first, so the year is tested separately.
    if (!date.isValid() || parts[0] < 1)
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return date;
}

// ---------------------------------------------------------------- logical

void TDBFFieldBool::InitFromField(const TField& field, int number) { InitCommon('L', field, number, 1, 0); }

void TDBFFieldBool::CopyToParam(TParam& param) const
{
    if (IsEmpty())
        return SetNullParam(param, ftBoolean);
    param.SetTyped(ftBoolean, AsBoolean());
}

void TDBFFieldBool::SetFromField(const TField& field)
{
    if (field.IsNull())
        Text = QByteArray(1, ' ');
    else
        Text = QByteArray(1, field.AsBoolean() ? 'T' : 'F');
}

bool TDBFFieldBool::AsBoolean() const
{
    const QByteArray text = TrimmedBytes(Text);
    // An empty text is contained in any other, so without the first test a blank field would read
    // as true. Y and T in either case mean true; N, F and "?" mean false.
    return !text.isEmpty() && QByteArrayView("YyTt").contains(text);
}

// ---------------------------------------------------------------- memo

void TDBFFieldMemo::InitFromField(const TField& field, int number) { InitCommon('M', field, number, 10, 0); }

void TDBFFieldMemo::CopyToParam(TParam&) const
{
    // Raised for empty memos too: a caller that copies whole records has to leave memo fields out.
    throw Exception(QStringLiteral("Не реализовано копирование memo-полей в параметр"));
}

void TDBFFieldMemo::SetFromField(const TField& field)
{
    // Binary data stays as it is; only texts take the file's code page.
    if (field.DataType() == ftMemo || field.DataType() == ftString)
        Converting([&] { Data = OemBytes(field.AsString()); });
    else
        Data = field.AsBytes();
}

// Text of a memo is the number of the block where its data starts, aligned to the right. The
// largest 32-bit number has ten digits and just fills the width InitFromField sets.
void TDBFFieldMemo::SetBlockNumber(quint32 block)
{
    Text = QByteArray::number(block);
    FitWidthRight();
}

// ---------------------------------------------------------------- factory

std::unique_ptr<TDBFField> CreateDBFField(char letter)
{
    // Letters are matched by case, and an unknown one raises. The object returned has no name or
    // width until one of its Init methods has run.
    switch (letter) {
    case 'C': return std::make_unique<TDBFFieldString>();
    case 'D': return std::make_unique<TDBFFieldDate>();
    case 'F': return std::make_unique<TDBFFieldFloat>();
    case 'L': return std::make_unique<TDBFFieldBool>();
    case 'M': return std::make_unique<TDBFFieldMemo>();
    case 'N': return std::make_unique<TDBFFieldInt>();
    default: throw Exception(QStringLiteral("Неизвестный тип данных ") + QString::fromLatin1(&letter, 1));
    }
}

// Returns 0 for a type that has no DBF column, which callers must check before they create a
// field.
char DbfLetterOfFieldType(TFieldType type)
{
    switch (type) {
    case ftString: return 'C';
    case ftSmallint:
    case ftInteger:
    case ftLargeint: return 'N';
    case ftBoolean: return 'L';
    case ftFloat:
    case ftCurrency:
    case ftBCD: return 'F';
    case ftDate:
    case ftDateTime: return 'D';
    case ftBlob:
    case ftMemo: return 'M';
    case ftUnknown:
    case ftTime: break;
    }
    return 0;
}

QList<char> DbfLettersOfFieldType(TFieldType type)
{
    const char own = DbfLetterOfFieldType(type);
    if (!own)
        return {};
    // A date column refuses a time of day, so a date-time may also go into a text column, which
    // keeps it. The type's own letter comes first in the list.
    if (type == ftDateTime)
        return {own, 'C'};
    return {own};
}
