#pragma once
// Text helpers in the manner of an xBase library, used by every subsystem.
// Positions count from 1; no function fails on a position or count out of
// range: the part rule decides (a start below 1 counts as 1, a start past the
// end or a negative count gives the empty text, a count past the end is cut).
#include "platform/db/DataSet.h"

#include <QByteArray>
#include <QChar>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <type_traits>

// Binary data held as one byte string; copying copies the bytes.
class TBlobValue {
public:
    TBlobValue() = default;
    // The variant's bytes, or its text in code page 1251.
    explicit TBlobValue(const QVariant& value);
    // Every byte of the stream, read from position 0.
    explicit TBlobValue(QIODevice& stream);
    TBlobValue& operator=(const QString& text);

    bool IsEmpty() const { return m_data.isEmpty(); }
    int Size() const { return static_cast<int>(m_data.size()); }
    const QByteArray& Data() const { return m_data; }
    void SetData(const QByteArray& data) { m_data = data; }

private:
    QByteArray m_data;
};

// Emptiness: a text is empty when every character is blank (codes 0 to 32);
// numbers when they equal 0; a variant when it holds nothing, null, or a
// blank text.
bool IsEmptyValue(const QString& text);
inline bool IsEmptyValue(const char* text) { return IsEmptyValue(QString::fromUtf8(text)); }
bool IsEmptyValue(double value);
bool IsEmptyValue(int value);
bool IsEmptyValue(const QVariant& value);
bool IsEmptyValue(const TBlobValue& value);

// Value-type codes: 0 number, 1 text, 2 date, 3 logical, 7 unknown,
// 8 integer, 9 binary.
bool AreCompatibleValueTypes(qint16 a, qint16 b);
bool AreConvertibleValueTypes(qint16 a, qint16 b);
bool HasAnyBits(quint32 a, quint32 b);
// The value-type code of a database field type; 7 for types without one
// (time, BCD, large integers among them).
int FieldTypeToValueType(TFieldType type);
int TypeCodeMask(qint16 code);
int TypeCodesMask(const QList<qint16>& codes);
// Form 0 the adjective ("Числовой"), form 1 the noun ("Число").
QString ValueTypeName(int code, int form);

int TextLength(const QString& text);
QString LeftText(const QString& text, int n);
QString RightText(const QString& text, int n);
// Start 0 gives the empty text; a negative start -k begins k characters from
// the end.
QString SubText(const QString& text, int start, int count);
QString SubTextFrom(const QString& text, int start);
QString TrimText(const QString& text);
QString TrimTextLeft(const QString& text);
QString TrimTextRight(const QString& text);
QString LowerText(const QString& text);
QString UpperText(const QString& text);
QString CapitalizeText(const QString& text);
QString ReplicateText(const QString& text, int n);
inline QString RepeatText(const QString& text, int n) { return ReplicateText(text, n); }
QString ReplicateChar(QChar c, int n);
// The character of that code in code page 1251.
QString ReplicateChar(int code, int n);
QString SpaceText(int n);
QString PadTextRight(const QString& text, int width, QChar fill = u' ');
QString PadTextLeft(const QString& text, int width, QChar fill = u' ');
bool IsLatinLetter(QChar c);
bool StartsWithLatinLetter(const QString& text);

int PosText(const QString& sought, const QString& text);
int PosTextFrom(const QString& sought, const QString& text, int start);
int LastPosText(const QString& sought, const QString& text);
// Character 0 outside 1..length.
QChar CharAt(const QString& text, int position);
int CountTextBlocks(const QString& sought, const QString& text);
QString ReplaceTextAt(const QString& text, int position, int count, const QString& insert);
QString ReplaceAllText(const QString& text, const QString& sought, const QString& replacement);
QString DeleteAllText(const QString& text, const QString& sought);
// The program's order of texts (CollateText of platform/ProgramLocale.h),
// the same under every locale: -1, 0 or 1. Without regard to letter case,
// and with it (a small letter first where only case differs).
int CompareTextNoCase(const QString& a, const QString& b);
int CompareTextCase(const QString& a, const QString& b);
// The text with every character case-folded: two texts are equal so
// exactly when they compare equal without regard to case (QString::compare
// with Qt::CaseInsensitive), for keying many of them.
QString FoldedForCompare(QStringView text);

// True when the text equals the first candidate or any further one given
// (up to eleven more).
template <class... Rest>
bool TextEqualsAny(const QString& text, const QString& first, const Rest&... rest)
{
    static_assert(sizeof...(Rest) <= 11, "at most twelve candidates");
    static_assert((std::is_convertible_v<const Rest&, QString> && ...), "candidates are texts");
    return text == first || ((text == QString(rest)) || ...);
}

// "NAME - [Title]" gives "NAME"; the empty text when "[" stands before
// position 5 or is missing.
QString NameBeforeTitle(const QString& displayText);
// Clears the list and fills it with the pieces between delimiters, empty
// pieces included; returns their number.
int SplitText(const QString& text, QStringList& list, const QString& delimiter);
int FindNameIndex(const std::function<QString(int)>& nameOf, int count, const QString& name,
                  int skipIndex);

// The format function of the platform for text arguments: "%s" takes the next
// argument, "%0:s" a given one, with width ("-" left-aligns) and precision
// (the most characters); "%%" is a percent sign. A directive that does not
// read so stays as it stands; an argument is never read as a format.
QString FormatTexts(const QString& format, const QStringList& args);

// Counted nouns: "файл;файла;файлов" and 3 gives "файла"; "@" becomes the number.
QString FormatCountWithNoun(const QString& forms, int n);
// Which of the three forms of a noun goes with the count n: 1 ("рубль"),
// 2 ("рубля") or 3 ("рублей").
int NounFormOfCount(int n);
// The chosen form is a format ("%s файлов") with two arguments, both the number.
QString FormatCountWithForms(const QString& form1, const QString& form2, const QString& form3, int n);

// Code pages by number (1251, 866, 65001 for UTF-8, ...); raises Exception
// for a code page the system cannot convert.
QByteArray RecodeText(const QByteArray& text, int sourceCodePage, int targetCodePage);
QByteArray AnsiToUtf8Text(const QByteArray& text);
QByteArray Utf8ToAnsiText(const QByteArray& text);

QVariant TextToVariant(const QString& text);
QString VariantToText(const QVariant& value);

// The SQL text with every "/*" ... "*/" comment outside single and double
// quotes removed; an unclosed comment runs to the end.
QString RemoveSqlComments(const QString& sql);
