/*
 * Cuts, pads, searches, compares and formats texts by 1-based positions, sorts value types by
 * small numeric codes, and moves bytes between code pages. Most cutting functions end in Part,
 * which clamps positions instead of failing, while functions that build long results pass the size
 * through CheckedLength, which throws before the memory is taken. Recoding goes from the source
 * bytes through a Unicode text to the target bytes, and an unknown page or a character that cannot
 * be stored raises an exception. Nothing here keeps state between calls.
 */
#include "common/TextUtils.h"

#include "common/SysUtils.h"
#include "common/Variant.h"
#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "platform/ProgramLocale.h"


#include <algorithm>
#include <climits>
#include <vector>
#include <cstdlib>

namespace {

// Control characters count as blank along with the space, so tabs, line breaks and NUL are trimmed
// too. The no-break space (160) is not blank and survives trimming.
bool IsBlankChar(QChar c)
{
    return c.unicode() <= 32;
}

// Longer texts than any the system works with are refused with an error
// before memory for them is asked: a wild count must not end the program.
constexpr qint64 kMaxTextLength = qint64(1) << 28;

// Lengths arrive as 64-bit values so that a product or sum of two counts is tested before it can
// wrap. A negative length becomes zero; exactly 268435456 characters still pass, one more throws.
qsizetype CheckedLength(qint64 length)
{
    if (length > kMaxTextLength)
        throw Exception(QStringLiteral("Недостаточно памяти"));
    return static_cast<qsizetype>(length < 0 ? 0 : length);
}

// The part rule on 1-based positions.
QString Part(const QString& text, qint64 start, qint64 count)
{
    if (count < 0)
        return QString();
    // A start before the text moves to the first character without shortening the count: "abcd"
    // from -2 for 3 characters gives "abc".
    if (start < 1)
        start = 1;
    if (start > text.size())
        return QString();
    // In "abcd" from position 3 there are 2 characters left, so a count of 5 is cut to 2.
    const qint64 available = text.size() - start + 1;
    return text.mid(start - 1, count < available ? count : available);
}

}  // namespace

// ---- binary values

TBlobValue::TBlobValue(const QVariant& value)
{
    // Bytes are stored unchanged, while any other kind is first written as text and then stored in
    // Windows-1251. An invalid or null variant leaves the data empty.
    if (value.metaType().id() == QMetaType::QByteArray)
        m_data = value.toByteArray();
    else if (value.isValid() && !value.isNull())
        m_data = TextToCodePageOrRefuse(VariantToText(value), TCodePage::Cp1251);
}

TBlobValue::TBlobValue(QIODevice& stream)
{
    if (!stream.isOpen() || !stream.isReadable())
        return;
    // A random-access stream is read from its beginning wherever it stood before. A sequential one
    // cannot be rewound, so it gives only what is still ahead. The stream stays open, and its
    // owner closes it.
    if (!stream.isSequential())
        stream.seek(0);
    m_data = stream.readAll();
}

TBlobValue& TBlobValue::operator=(const QString& text)
{
    m_data = TextToCodePageOrRefuse(text, TCodePage::Cp1251);
    return *this;
}

// ---- emptiness and value types

bool IsEmptyValue(const QString& text)
{
    for (QChar c : text)
        if (!IsBlankChar(c))
            return false;
    return true;
}

bool IsEmptyValue(double value)
{
    // Negative zero is empty as well, since it compares equal to zero; NaN compares equal to
    // nothing and so is not empty.
    return value == 0.0;
}

bool IsEmptyValue(int value)
{
    return value == 0;
}

bool IsEmptyValue(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return true;
    // Only a text is looked into here. A zero number held in a variant is therefore not empty,
    // although the same zero passed as a plain double or int is.
    if (value.metaType().id() == QMetaType::QString)
        return IsEmptyValue(value.toString());
    return false;
}

bool IsEmptyValue(const TBlobValue& value)
{
    return value.IsEmpty();
}

bool AreCompatibleValueTypes(qint16 a, qint16 b)
{
    // Codes 0 and 8, number and whole number, stand for each other; every other code matches only
    // itself.
    return a == b || (a == 0 && b == 8) || (a == 8 && b == 0);
}

bool AreConvertibleValueTypes(qint16 a, qint16 b)
{
    // Text (1) and binary data (9) are added as a pair that needs conversion, which is why the
    // stricter test above leaves them out.
    return AreCompatibleValueTypes(a, b) || (a == 1 && b == 9) || (a == 9 && b == 1);
}

bool HasAnyBits(quint32 a, quint32 b)
{
    return (a & b) != 0;
}

int FieldTypeToValueType(TFieldType type)
{
    switch (type) {
    case ftString:
    case ftMemo:
        return 1;
    // Integer columns give 0 as well, not the whole-number code 8; AreCompatibleValueTypes accepts
    // the two as equal.
    case ftSmallint:
    case ftInteger:
    case ftFloat:
    case ftCurrency:
    // Scaled and 64-bit columns are numbers too: the server reports every
    // NUMERIC/DECIMAL column this way, money columns among them.
    case ftBCD:
    case ftLargeint:
        return 0;
    case ftBoolean:
        return 3;
    case ftDate:
    case ftDateTime:
        return 2;
    case ftBlob:
        return 9;
    default:
        return 7;
    }
}

// Codes without a bit of their own share 32, so a mask cannot tell 7 from 9. The results for
// -32767 and -32766 also contain the bits of codes 0 and 1, so a test by HasAnyBits for a number
// matches -32767 too.
int TypeCodeMask(qint16 code)
{
    switch (code) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 8;
    case 3: return 16;
    case 8: return 64;
    case -32768: return 0x8000;
    case -32767: return 0x8001;
    case -32766: return 0x8002;
    default: return 32;
    }
}

int TypeCodesMask(const QList<qint16>& codes)
{
    // Codes 0 and 2 give 1 | 8 = 9. Repeated codes change nothing, and an empty list gives 0.
    int mask = 0;
    for (qint16 code : codes)
        mask |= TypeCodeMask(code);
    return mask;
}

QString ValueTypeName(int code, int form)
{
    // Form 0 asks for the adjective and form 1 for the noun; the date and the unknown type have
    // one word for both.
    if (form != 0 && form != 1)
        return QString();
    const bool noun = form == 1;
    switch (code) {
    case 0: return noun ? QStringLiteral("Число") : QStringLiteral("Числовой");
    case 1: return noun ? QStringLiteral("Строка") : QStringLiteral("Строковый");
    case 2: return QStringLiteral("Дата");
    case 3: return noun ? QStringLiteral("Логическое") : QStringLiteral("Логический");
    case 8: return noun ? QStringLiteral("Целое") : QStringLiteral("Целый");
    default: return QStringLiteral("Неизвестный");
    }
}

// ---- cutting and padding

int TextLength(const QString& text)
{
    return static_cast<int>(text.size());
}

QString LeftText(const QString& text, int n)
{
    return Part(text, 1, n);
}

QString RightText(const QString& text, int n)
{
    if (n <= 0)
        return QString();
    // A count longer than the text puts the start before 1, and Part then returns the whole text:
    // "abc" with 5 starts at -1, which becomes 1.
    return Part(text, qint64(text.size()) - n + 1, n);
}

QString SubText(const QString& text, int start, int count)
{
    if (start == 0)
        return QString();
    qint64 from = start;
    // A negative start counts from the end, -1 being the last character: in "abcdef", -2 becomes 6
    // - 2 + 1 = 5, the "e".
    if (from < 0)
        from = qint64(text.size()) + from + 1;
    return Part(text, from, count);
}

QString SubTextFrom(const QString& text, int start)
{
    if (start == 0)
        return QString();
    if (start < 0)
        return RightText(text, start == INT_MIN ? INT_MAX : -start);
    return Part(text, start, text.size());
}

QString TrimText(const QString& text)
{
    // Both ends found first: one copy, not two.
    qsizetype first = 0;
    qsizetype end = text.size();
    while (first < end && IsBlankChar(text[first]))
        ++first;
    // The bound is first, not zero, so in a text of blanks alone both ends meet and the length
    // comes out as 0, not negative.
    while (end > first && IsBlankChar(text[end - 1]))
        --end;
    if (first == 0 && end == text.size())
        return text;
    return QString(text.constData() + first, end - first);
}

QString TrimTextLeft(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && IsBlankChar(text[i]))
        ++i;
    return text.mid(i);
}

QString TrimTextRight(const QString& text)
{
    qsizetype n = text.size();
    while (n > 0 && IsBlankChar(text[n - 1]))
        --n;
    return text.left(n);
}

QString LowerText(const QString& text)
{
    return text.toLower();
}

QString UpperText(const QString& text)
{
    return text.toUpper();
}

QString CapitalizeText(const QString& text)
{
    if (text.isEmpty())
        return QString();
    // The rest is put in lower case, so capitals inside the text are lost: "aBC" gives "Abc".
    return text.left(1).toUpper() + text.mid(1).toLower();
}

QString ReplicateText(const QString& text, int n)
{
    if (n <= 0 || text.isEmpty())
        return QString();
    // The total length is what gets checked; dividing it by the text's size gives n back. The test
    // for an empty text above also keeps this division from having a zero divisor.
    return text.repeated(CheckedLength(qint64(text.size()) * n) / text.size());
}

QString ReplicateChar(QChar c, int n)
{
    return QString(CheckedLength(n), c);
}

QString ReplicateChar(int code, int n)
{
    // Only the low byte of the code counts, read as a Windows-1251 character: 192 gives the
    // Cyrillic capital A, and 321 gives the same as 65.
    const char byte = static_cast<char>(code & 0xFF);
    const QString c = FromCp1251(QByteArrayView(&byte, 1));
    return ReplicateChar(c.isEmpty() ? QChar(code & 0xFF) : c[0], n);
}

QString SpaceText(int n)
{
    return ReplicateChar(QChar(u' '), n);
}

QString PadTextRight(const QString& text, int width, QChar fill)
{
    if (width <= 0)
        return QString();
    // The result has exactly the given width, so a longer text loses its end here. Callers that
    // must not lose characters compare the size first, as FormatTexts does.
    if (text.size() >= width)
        return text.left(width);
    const qsizetype pad = CheckedLength(width - text.size());
    // The buffer starts with undefined contents; the copy and the fill together must cover every
    // character of it.
    QString result(text.size() + pad, Qt::Uninitialized);
    QChar* out = std::copy(text.cbegin(), text.cend(), result.data());
    std::fill_n(out, pad, fill);
    return result;
}

QString PadTextLeft(const QString& text, int width, QChar fill)
{
    if (width <= 0)
        return QString();
    // A longer text keeps its end, not its beginning: "12345" in width 3 gives "345".
    if (text.size() >= width)
        return text.right(width);
    const qsizetype pad = CheckedLength(width - text.size());
    QString result(pad + text.size(), Qt::Uninitialized);
    std::fill_n(result.data(), pad, fill);
    std::copy(text.cbegin(), text.cend(), result.data() + pad);
    return result;
}

bool IsLatinLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}

bool StartsWithLatinLetter(const QString& text)
{
    // An empty or blank text passes as well, and testing that first keeps text[0] from being read
    // in an empty text.
    return IsEmptyValue(text) || IsLatinLetter(text[0]);
}

// ---- searching and replacing

int PosText(const QString& sought, const QString& text)
{
    if (sought.isEmpty())
        return 0;
    // A miss is -1 in Qt, so adding one gives both the 1-based position and 0 for not found.
    return static_cast<int>(text.indexOf(sought, 0, Qt::CaseSensitive)) + 1;
}

int PosTextFrom(const QString& sought, const QString& text, int start)
{
    const int found = PosText(sought, SubTextFrom(text, start));
    if (found == 0)
        return 0;
    // With a positive start the position is counted in the whole text: "c" in "abcabc" from 4 is
    // found at 3 in the tail, giving 3 + 4 - 1 = 6. With a negative start it stays counted within
    // the tail, and start 0 finds nothing.
    return start > 0 ? found + start - 1 : found;
}

int LastPosText(const QString& sought, const QString& text)
{
    if (sought.isEmpty())
        return 0;
    return static_cast<int>(text.lastIndexOf(sought, -1, Qt::CaseSensitive)) + 1;
}

QChar CharAt(const QString& text, int position)
{
    if (position < 1 || position > text.size())
        return QChar(0);
    return text[position - 1];
}

int CountTextBlocks(const QString& sought, const QString& text)
{
    // The text is compared in steps of the sought length, so only matches on block borders count:
    // "ab" in "aabb" gives 0, in "abab" 2. An empty sought text steps by 1 to keep the loop moving
    // and never matches.
    const qsizetype len = sought.isEmpty() ? 1 : sought.size();
    int count = 0;
    for (qsizetype i = 0; i < text.size(); i += len)
        if (QStringView(text).mid(i, len) == sought)
            ++count;
    return count;
}

QString ReplaceTextAt(const QString& text, int position, int count, const QString& insert)
{
    // The signs of position and count are dropped, after widening, so that the lowest int has an
    // absolute value.
    const qint64 pos = std::llabs(qint64(position));
    const qint64 cnt = std::llabs(qint64(count));
    QString result = text;
    if (pos >= 1 && pos <= result.size()) {
        const qint64 available = result.size() - pos + 1;
        result.remove(pos - 1, cnt < available ? cnt : available);
    }
    // Position 0 removes nothing and inserts at the front; a position past the end appends.
    // "abcdef" at 2 for 3 with "X" becomes "aef" and then "aXef".
    qint64 at = pos < 1 ? 1 : pos;
    if (at > result.size() + 1)
        at = result.size() + 1;
    // Called only for its exception, before the insertion takes memory.
    CheckedLength(qint64(result.size()) + insert.size());
    result.insert(at - 1, insert);
    return result;
}

QString ReplaceAllText(const QString& text, const QString& sought, const QString& replacement)
{
    if (sought.isEmpty())
        return text;
    qsizetype at = text.indexOf(sought, 0, Qt::CaseSensitive);
    // Nothing to replace: the text itself, shared, not a copy.
    if (at < 0)
        return text;
    QString result;
    result.reserve(text.size());
    qsizetype from = 0;
    for (;; at = text.indexOf(sought, from, Qt::CaseSensitive)) {
        if (at < 0)
            break;
        result += QStringView(text).mid(from, at - from);
        result += replacement;
        CheckedLength(result.size());
        // The search goes on behind the match in the source text, so the replacement is never
        // searched itself and replacing "a" by "aa" comes to an end.
        from = at + sought.size();
    }
    result += QStringView(text).mid(from);
    return result;
}

QString DeleteAllText(const QString& text, const QString& sought)
{
    return ReplaceAllText(text, sought, QString());
}

int CompareTextNoCase(const QString& a, const QString& b)
{
    const int r = CollateText(a, b, Qt::CaseInsensitive);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

QString FoldedForCompare(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        // A surrogate pair is joined before folding, because its halves have no case of their own.
        // An unpaired half is passed on as it is.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(char16_t(c), text[++i].unicode());
        for (const QChar unit : QChar::fromUcs4(QChar::toCaseFolded(c)))
            out += unit;
    }
    return out;
}

int CompareTextCase(const QString& a, const QString& b)
{
    const int r = CollateText(a, b, Qt::CaseSensitive);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

QString NameBeforeTitle(const QString& displayText)
{
    const int bracket = PosText(QStringLiteral("["), displayText);
    // The name is followed by three characters before the bracket, which are dropped unchecked: in
    // "Abc - [T]" the bracket is at 7, so 3 characters remain. Below 5 no room is left for a name.
    if (bracket < 5)
        return QString();
    return LeftText(displayText, bracket - 4);
}

int SplitText(const QString& text, QStringList& list, const QString& delimiter)
{
    list.clear();
    if (delimiter.isEmpty())
        list.append(text);
    else
        list = text.split(delimiter, Qt::KeepEmptyParts, Qt::CaseSensitive);
    // At least 1, since an empty text splits into one empty piece; FormatCountWithNoun relies on
    // this when it takes a piece without a test.
    return static_cast<int>(list.size());
}

int FindNameIndex(const std::function<QString(int)>& nameOf, int count, const QString& name,
                  int skipIndex)
{
    if (!nameOf)
        return -1;
    // The skipped index lets an item look for others with its own name; a negative one skips
    // nothing. The comparison is case-sensitive and the first match wins.
    for (int i = 0; i < count; ++i)
        if (i != skipIndex && nameOf(i) == name)
            return i;
    return -1;
}

// ---- counted nouns

int NounFormOfCount(int n)
{
    const int a = n % 10;
    const int b = n % 100;
    // The last digit chooses the form, except that 5 to 20 within the hundred take the third: 21
    // gives 1, 22 gives 2, 12 and 112 give 3.
    if (a == 0 || a > 4 || (b > 4 && b < 21))
        return 3;
    return a == 1 ? 1 : 2;
}

QString FormatCountWithNoun(const QString& forms, int n)
{
    const int index = NounFormOfCount(n);
    QStringList pieces;
    const int count = SplitText(forms, pieces, QStringLiteral(";"));
    // When fewer forms are given than needed, the last one serves: with two forms, index 3 takes
    // the second.
    const QString& form = pieces[(count < index ? count : index) - 1];
    return ReplaceAllText(form, QStringLiteral("@"), QString::number(n));
}

// A field is "%", then optionally an index with ":", "-" for left alignment, a width, "." with a
// precision, and finally "s" in either case. "%%" gives one percent sign.
QString FormatTexts(const QString& format, const QStringList& args)
{
    QString out;
    int next = 0;
    const qsizetype len = format.size();
    qsizetype i = 0;
    while (i < len) {
        const QChar c = format[i];
        if (c != u'%') {
            out += c;
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        if (j < len && format[j] == u'%') {
            out += u'%';
            i = j + 1;
            continue;
        }
        auto readNumber = [&](qsizetype& k, int& value) {
            const qsizetype start = k;
            qint64 v = 0;
            while (k < len && format[k].isDigit() && format[k].unicode() < 128) {
                v = v * 10 + (format[k].unicode() - u'0');
                // Capped after each digit, so a long run of digits cannot overflow.
                if (v > 100000)
                    v = 100000;
                ++k;
            }
            value = static_cast<int>(v);
            return k > start;
        };
        // Digits are an index only if a colon follows. Otherwise j has not moved and the same
        // digits are read again as the width: "%2:s" takes argument 2, counted from zero, while
        // "%2s" pads to 2.
        int index = -1;
        {
            qsizetype k = j;
            int v = 0;
            if (readNumber(k, v) && k < len && format[k] == u':') {
                index = v;
                j = k + 1;
            }
        }
        bool left = false;
        if (j < len && format[j] == u'-') {
            left = true;
            ++j;
        }
        int width = 0;
        readNumber(j, width);
        // -1 means no limit. A point without digits sets 0, which cuts the value to nothing.
        int precision = -1;
        if (j < len && format[j] == u'.') {
            ++j;
            readNumber(j, precision);
        }
        const int argIndex = index >= 0 ? index : next;
        // An unfinished field, or one without an argument, goes out as written up to j, and the
        // scan resumes there, so a following "%" can still open a field. The text "50%" comes out
        // unchanged.
        if (j >= len || format[j].toLower() != u's' || argIndex >= args.size()) {
            out += format.mid(i, j - i);
            i = j;
            continue;
        }
        QString value = args[argIndex];
        // An index also moves the running position: after "%1:s" a plain "%s" takes argument 2.
        next = argIndex + 1;
        // The precision cuts first and the width then pads: "%-5.2s" with "abcd" gives "ab" and
        // three spaces. The width alone never shortens a value.
        if (precision >= 0 && value.size() > precision)
            value = value.left(precision);
        if (value.size() < width)
            value = left ? PadTextRight(value, width) : PadTextLeft(value, width);
        out += value;
        i = j + 1;
    }
    return out;
}


QString FormatCountWithForms(const QString& form1, const QString& form2, const QString& form3, int n)
{
    // The sign is dropped after widening, so -21 takes the first form just as 21 does; 12 leaves
    // remainder 12 and takes the third.
    const int m = static_cast<int>(std::llabs(qint64(n)) % 100);
    const QString* form = &form3;
    if (m % 10 == 1 && m != 11)
        form = &form1;
    else if (m % 10 >= 2 && m % 10 <= 4 && (m < 12 || m > 14))
        form = &form2;
    const QString number = QString::number(n);
    // The number is passed twice, so a form may show it in two plain "%s" fields.
    return FormatTexts(*form, {number, number});
}

// ---- code pages and variants

namespace {

QByteArray CodePageName(int codePage)
{
    switch (codePage) {
    case 0: return "windows-1251";  // the system's ANSI code page
    case 1: return "IBM866";        // and its OEM one
    case 65001: return "UTF-8";
    case 1200: return "UTF-16LE";
    case 1201: return "UTF-16BE";
    case 20866: return "KOI8-R";
    case 21866: return "KOI8-U";
    case 28591: return "ISO-8859-1";
    case 28595: return "ISO-8859-5";
    case 20127: return "US-ASCII";
    case 10007: return "x-mac-cyrillic";
    default:
        if (codePage >= 1250 && codePage <= 1258)
            return "windows-" + QByteArray::number(codePage);
        if (codePage == 437 || codePage == 850 || codePage == 852 || codePage == 855 || codePage == 866)
            return "IBM" + QByteArray::number(codePage);
        return QByteArray();
    }
}

[[noreturn]] void RaiseCodePageError(int codePage)
{
    throw Exception(QStringLiteral("Кодовая страница %1 не поддерживается системой").arg(codePage));
}

}  // namespace

QByteArray RecodeText(const QByteArray& text, int sourceCodePage, int targetCodePage)
{
    // An empty text returns before the pages are looked up, so even an unknown page number raises
    // nothing for it.
    if (text.isEmpty())
        return QByteArray();
    const QByteArray sourceName = CodePageName(sourceCodePage);
    const QByteArray targetName = CodePageName(targetCodePage);
    // A number in the table is not enough: the converter must know the name too. The source page
    // is checked first, so it is the one reported when both are unknown.
    if (sourceName.isEmpty() || !IsCodePage(sourceName))
        RaiseCodePageError(sourceCodePage);
    if (targetName.isEmpty() || !IsCodePage(targetName))
        RaiseCodePageError(targetCodePage);
    const QString wide = sourceName == "IBM866" ? FromCp866(text) : FromCodePage(text, sourceName);
    // A character the target lacks goes as its nearest one (1251, 866), or
    // refuses the text: Qt's converters would put a control byte or "?".
    if (targetName == "windows-1251" || targetName == "IBM866")
        return TextToCodePageOrRefuse(wide, targetName == "IBM866" ? TCodePage::Cp866 : TCodePage::Cp1251);
    // For the other targets the flag comes back false when a character did not fit; the bytes are
    // then dropped and the error names that character.
    bool complete = true;
    QByteArray bytes = ToCodePage(wide, targetName, &complete);
    if (!complete)
        throw Exception(
            NotInCodePageText(wide, MissingCodePageCharacter(wide, targetName), QString::fromLatin1(targetName)));
    return bytes;
}

QByteArray AnsiToUtf8Text(const QByteArray& text)
{
    return RecodeText(text, 1251, 65001);
}

QByteArray Utf8ToAnsiText(const QByteArray& text)
{
    return RecodeText(text, 65001, 1251);
}

QVariant TextToVariant(const QString& text)
{
    return QVariant(text);
}

QString VariantToText(const QVariant& value)
{
    // Null reads as the empty text here, as the platform's text of a variant
    // does; every other kind as the system's variant gives it.
    if (!value.isValid() || value.isNull())
        return QString();
    try {
        return VarToString(value);
    } catch (const EVariantError&) {
        // A kind the system's conversion refuses falls back to Qt's own, which gives an empty text
        // for types it cannot convert.
        return value.toString();
    }
}

QString RemoveSqlComments(const QString& sql)
{
    QString out;
    out.reserve(sql.size());
    // A null character means outside quotes; otherwise it holds the quote that will close the
    // text, so comment marks inside quoted texts stay. A doubled quote closes and reopens at once,
    // which leaves it intact.
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (!quote.isNull()) {
            out += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
            out += c;
            continue;
        }
        if (c == u'/' && i + 1 < sql.size() && sql.at(i + 1) == u'*') {
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            if (end < 0)
                break;
            // This is the closing slash; the loop's own step moves past it.
            i = end + 1;
            continue;
        }
        out += c;
    }
    return out;
}
