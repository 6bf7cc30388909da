/*
 * Writes dates, months and day numbers in words, in Russian or English. For a date, RunsOf finds
 * where the letters d, m and y stand in the format, and AppendDateInWords replaces those runs from
 * left to right in a local buffer that is appended to the result at the end. MonthInWords reads a
 * period given as text, and DayInWords builds an ordinal from word tables. Unusable formats,
 * periods and parameters raise EConvertError, while a null date or an empty period gives no text.
 */
#include "evaluator/DateInWords.h"

#include "common/PCBComm.h"
#include "common/SysUtils.h"
#include "common/TextUtils.h"

#include <algorithm>
#include <array>
#include <charconv>

#include <QVarLengthArray>

namespace {
struct TRun {
    int pos = 0;  // 1-based, 0 when the letter is absent
    int len = 0;
};

// The first run of each letter of a date format.
struct TFormatRuns {
    QString Format;  // held: its characters stay while it is cached
    TRun m, d, y;
};

// The runs of the format, worked out in one pass. A document writes each of
// its few date formats for every record: the last four are kept, found by
// the text they were worked out for.
const TFormatRuns& RunsOf(const QString& format)
{
    // Each thread has its own cache, so no lock is needed. The returned reference points into it
    // and holds only until later formats on the same thread take over that slot.
    thread_local std::array<TFormatRuns, 4> cache;
    thread_local std::size_t next = 0;
    // Comparing address and length avoids reading the characters. It is enough because the entry
    // holds a share of the text: the buffer cannot be freed and reused meanwhile, and a QString
    // changed while shared moves to a new buffer.
    for (const TFormatRuns& entry : cache) {
        if (entry.Format.isNull() || entry.Format.constData() != format.constData() ||
            entry.Format.size() != format.size())
            continue;
        // Characters the text does not own (no capacity of its own) may
        // change under the same address.
        if (entry.Format.capacity() > 0 || entry.Format == format)
            return entry;
    }
    // Slots are refilled in turn, whether or not they were used lately: the fifth format replaces
    // the first.
    TFormatRuns& entry = cache[next];
    next = (next + 1) % cache.size();
    entry = TFormatRuns{format, {}, {}, {}};
    // "mmmm" writes as "mmm" does: the whole run is replaced.
    const QChar* chars = format.constData();
    const qsizetype size = format.size();
    for (qsizetype i = 0; i < size;) {
        const char16_t c = chars[i].unicode();
        TRun* run = c == u'm' ? &entry.m : (c == u'd' ? &entry.d : (c == u'y' ? &entry.y : nullptr));
        qsizetype end = i + 1;
        if (run) {
            while (end < size && chars[end] == c)
                ++end;
            // Only the first run of a letter counts; a later one stays in the output as plain
            // text. For "dd mmm yyyy" the runs are d {1, 2}, m {4, 3} and y {8, 4}. Capital
            // letters are not recognised.
            if (run->pos == 0)
                *run = {int(i) + 1, int(end - i)};
        }
        i = end;
    }
    return entry;
}

// Rows: 0 masculine nominative, 1 masculine genitive, 2 neuter nominative,
// 3 neuter genitive; then the same four in English.
using TOrdinalRow = std::array<const char16_t*, 20>;

// In this and the following rows, entry i is the word for day i + 1, up to 20. Later days are put
// together in DayInWords, so the order and the length of the rows must stay.
const TOrdinalRow kMasculineNominative = {
    u"первый", u"второй", u"третий", u"четвёртый", u"пятый", u"шестой", u"седьмой",
    u"восьмой", u"девятый", u"десятый", u"одиннадцатый", u"двенадцатый", u"тринадцатый", u"четырнадцатый",
    u"пятнадцатый", u"шестнадцатый", u"семнадцатый", u"восемнадцатый", u"девятнадцатый", u"двадцатый"};
const TOrdinalRow kGenitive = {
    u"первого", u"второго", u"третьего", u"четвёртого", u"пятого", u"шестого", u"седьмого",
    u"восьмого", u"девятого", u"десятого", u"одинадцатого", u"двенадцатого", u"тринадцатого", u"четырнадцатого",
    u"пятнадцатого", u"шестнадцатого", u"семнадцатого", u"восемнадцатого", u"девятнадцатого", u"двадцатого"};
const TOrdinalRow kNeuterNominative = {
    u"первое", u"второе", u"третье", u"четвёртое", u"пятое", u"шестое", u"седьмое",
    u"восьмое", u"девятое", u"десятое", u"одиннадцатое", u"двенадцатое", u"тринадцатое", u"четырнадцатое",
    u"пятнадцатое", u"шестнадцатое", u"семнадцатое", u"восемнадцатое", u"девятнадцатое", u"двадцатое"};
const TOrdinalRow kEnglishNominative = {
    u"first", u"second", u"third", u"fourth", u"fifth ", u"sixth", u"seventh", u"eighth", u"ninth", u"tenth ",
    u"eleventh", u"twelfth", u"thirteenth", u"fourteenth", u"fifteenth", u"sixteenth", u"seventeenth",
    u"eighteenth", u"nineteenth", u"twentieth"};
const TOrdinalRow kEnglishGenitive = {
    u"first", u"second", u"third", u"fourth", u"fifth ", u"sixth", u"seventh", u"eighth", u"ninth", u"tenth",
    u"eleventh", u"twelfth", u"thirteenth", u"fourteenth", u"fifteenth", u"sixteenth", u"seventeenth",
    u"eighteenth", u"nineteenth", u"twentieth"};

// Gender matters only in the Russian nominative: the Russian genitive is the same for both
// genders, and the English words do not vary by it.
const TOrdinalRow& OrdinalRow(bool english, bool neuter, bool genitive)
{
    if (english)
        return genitive ? kEnglishGenitive : kEnglishNominative;
    if (genitive)
        return kGenitive;
    return neuter ? kNeuterNominative : kMasculineNominative;
}

QString ThirtiethWord(bool english, bool neuter, bool genitive)
{
    if (english)
        return QStringLiteral("thirtieth");
    if (genitive)
        return QStringLiteral("тридцатого");
    return neuter ? QStringLiteral("тридцатое") : QStringLiteral("тридцатый");
}

// False for a text of the first pair, true for one of the second (in any
// case); any other text is a bad parameter of that number.
bool Choose(const QString& text, std::array<const char16_t*, 2> first, std::array<const char16_t*, 2> second,
            int parameter)
{
    // The text is raised to capitals once, so the words in the pairs must be written in capitals
    // to match.
    const QString upper = UpperText(text);
    const auto in = [&upper](const std::array<const char16_t*, 2>& pair) {
        return upper == QStringView(pair[0]) || upper == QStringView(pair[1]);
    };
    if (in(first))
        return false;
    if (in(second))
        return true;
    throw EConvertError(QStringLiteral("Неверный параметр %1 в функции ДЕНЬ_ПРОПИСЬЮ: ").arg(parameter) + text);
}
}  // namespace

QString DateInWords(const TNullDate& date, const QString& format, int flags)
{
    QString result;
    AppendDateInWords(result, date, format, flags);
    return result;
}

void AppendDateInWords(QString& result, const TNullDate& date, const QString& givenFormat, int flags)
{
    // Nothing is appended for a null date; what the result already holds stays.
    if (date.IsNull())
        return;
    const bool english = flags & dwEnglish;
    static const QString kEnglishFormat = QStringLiteral("mmm dd, yyyy");
    static const QString kRussianFormat = QStringLiteral("dd mmm yyyy");
    // The reference is bound either to a static default or to the caller's text, so no copy is
    // made and the cache sees the same address for each record.
    const QString& format = IsEmptyValue(givenFormat) ? (english ? kEnglishFormat : kRussianFormat) : givenFormat;
    const TFormatRuns& runs = RunsOf(format);
    const TRun& m = runs.m;
    const TRun& d = runs.d;
    const TRun& y = runs.y;
    // A four-letter month counts as three, so both give the name. A length of 0 means that the
    // letter is absent, which is allowed for each of them. The check comes before any output, so a
    // bad format leaves the result unchanged.
    const int monthWidth = m.len == 4 ? 3 : m.len;
    if (d.len > 2 || monthWidth > 3 || (y.len != 4 && y.len != 2 && y.len != 0))
        throw EConvertError(QStringLiteral("Неверный формат даты в функции propis: ") + givenFormat);

    quint16 year = 0, month = 0, day = 0;
    date.DecodeDate(year, month, day);
    // Documents write a date per record: the pieces go into one buffer in
    // the order they stand, the format between them kept as it is, and
    // into the text at once.
    struct TPiece {
        TRun run;
        char16_t letter;
    };
    std::array<TPiece, 3> pieces{};
    int count = 0;
    // Absent letters are left out here. Their position 0 would sort first and give a negative
    // length when the text before them is cut out below.
    for (const TPiece& p : {TPiece{d, u'd'}, TPiece{y, u'y'}, TPiece{m, u'm'}})
        if (p.run.len > 0)
            pieces[std::size_t(count++)] = p;
    // Three at most: put in order by hand.
    for (int i = 1; i < count; ++i)
        for (int j = i; j > 0 && pieces[std::size_t(j - 1)].run.pos > pieces[std::size_t(j)].run.pos; --j)
            std::swap(pieces[std::size_t(j - 1)], pieces[std::size_t(j)]);
    // No piece writes more than sixteen characters over its run.
    QVarLengthArray<char16_t, 128> buffer(format.size() + 3 * 16);
    // Writing through this pointer is not checked against the end of the buffer. A longer year
    // word or month name must still fit the spare room allotted per piece, or that allowance has
    // to grow.
    char16_t* out = buffer.data();
    const auto put = [&out](QStringView text) {
        for (const QChar c : text)
            *out++ = c.unicode();
    };
    const auto putNumber = [&out](int n, int width) {
        // Width 1 writes 5 as "5", width 2 as "05"; 12 takes both digits at either width.
        if (n >= 10 || width >= 2)
            *out++ = char16_t(u'0' + n / 10 % 10);
        *out++ = char16_t(u'0' + n % 10);
    };
    static constexpr QStringView kYearWord(u" года", 5);
    static constexpr QStringView kShortYearWord(u" г.", 3);
    static constexpr QStringView kEnglishYearWord(u"year ", 5);
    static constexpr QStringView kEnglishShortYearWord(u"yr.", 3);
    qsizetype at = 0;
    for (int i = 0; i < count; ++i) {
        const TPiece& p = pieces[std::size_t(i)];
        // Copies the format text between the previous piece and this one; run positions count from
        // 1, hence the -1. In "dd mmm yyyy" the first piece leaves at = 2, the month stands at 4,
        // and 4 - 1 - 2 = 1 character, the space, is copied.
        put(QStringView(format).sliced(at, p.run.pos - 1 - at));
        at = p.run.pos - 1 + p.run.len;
        if (p.letter == u'd') {
            putNumber(day, p.run.len);
        } else if (p.letter == u'm') {
            if (monthWidth < 3)
                putNumber(month, monthWidth);
            else
                put(english ? MonthNameEnglish(month) : MonthNameGenitive(month));
        } else {
            // A 16-bit year has at most five digits, so eight places are enough and the conversion
            // cannot fail.
            char number[8];
            const char* numberEnd = std::to_chars(number, number + sizeof number, int(year)).ptr;
            char16_t wide[8];
            std::copy(static_cast<const char*>(number), numberEnd, wide);
            const QStringView digits(wide, numberEnd - number);
            // The two-digit form gets no year word, whatever the flags say.
            if (p.run.len == 2) {
                // Takes two characters from position 3 of the year's digits.
                put(SubText(digits.toString(), 3, 2));
            } else if (flags & dwNoYearWord) {
                put(digits);
            } else if (english) {
                // The English word stands before the digits, "year 2024", the Russian one after
                // them, "2024 года". The long English word brings its own space; the short one has
                // none, giving "yr.2024".
                put((flags & dwShortYearWord) ? kEnglishShortYearWord : kEnglishYearWord);
                put(digits);
            } else {
                put(digits);
                put((flags & dwShortYearWord) ? kShortYearWord : kYearWord);
            }
        }
    }
    // The rest of the format after the last piece; with no pieces at all, this is the whole
    // format.
    put(QStringView(format).sliced(at));
    result.append(reinterpret_cast<const QChar*>(buffer.constData()), out - buffer.constData());
}

QString MonthInWords(const QString& period, int flags)
{
    if (IsEmptyValue(period))
        return QString();
    const auto bad = [&period]() {
        return EConvertError(QStringLiteral("Неверное значение даты в функции propis: ") + period);
    };
    // Length and the presence of a dot decide the reading: "03.2024" has the month in front, while
    // "202403" and "2024-03" have the year in front.
    if (period.size() != 6 && period.size() != 7)
        throw bad();
    QString yearText;
    int month = 0;
    if (period.contains(u'.')) {
        yearText = period.right(4);
        month = TextToLong(period.left(2));
    } else {
        yearText = period.left(4);
        month = TextToLong(period.right(2));
    }
    if (month < 1 || month > 12 || yearText.size() != 4)
        throw bad();
    // With English set, dwGenitiveMonth has no effect. A comma follows the month name, and the
    // year word again comes before the year.
    if (flags & dwEnglish) {
        if (!(flags & dwNoYearWord))
            yearText = ((flags & dwShortYearWord) ? QStringLiteral("yr.") : QStringLiteral("year ")) + yearText;
        return MonthNameEnglish(month) + QStringLiteral(", ") + yearText;
    }
    if (!(flags & dwNoYearWord))
        yearText += (flags & dwShortYearWord) ? QStringLiteral(" г.") : QStringLiteral(" года");
    // The genitive is used here only on request, whereas a full date takes it for each month
    // written as a Russian name.
    const QString monthWord = (flags & dwGenitiveMonth) ? MonthNameGenitive(month) : MonthName(month, false);
    return monthWord + u' ' + yearText;
}

QString DayInWords(int day, const QString& gender, const QString& grammaticalCase, const QString& language)
{
    // A day outside 1 to 31 gives six underscores. This comes before the other parameters are
    // checked, so wrong ones raise no error for such a day.
    if (day <= 0 || day >= 32)
        return QStringLiteral("______");
    // The parameters are checked from the last to the first: if several are wrong, the error names
    // the language, number 4.
    const bool english = Choose(language, {u"RUS", u"РУС"}, {u"ENG", u"АНГ"}, 4);
    const bool genitive = Choose(grammaticalCase, {u"IM", u"ИМ"}, {u"RD", u"РД"}, 3);
    // The two look-alike letters M are different characters, Latin and Cyrillic, so both spellings
    // are needed.
    const bool neuter = Choose(gender, {u"M", u"М"}, {u"A", u"С"}, 2);

    const TOrdinalRow& row = OrdinalRow(english, neuter, genitive);
    if (day <= 20)
        return QString::fromUtf16(row[std::size_t(day - 1)]);
    // Must be handled before the composed words: 30 % 10 - 1 would be -1, outside the row.
    if (day == 30)
        return ThirtiethWord(english, neuter, genitive);
    QString prefix;
    if (english)
        prefix = day < 30 ? QStringLiteral("twenty ") : QStringLiteral("thirty ");
    else
        prefix = day < 30 ? QStringLiteral("двадцать ") : QStringLiteral("тридцать ");
    // Only the last word takes the case and gender. Day 23 takes entry 23 % 10 - 1 = 2, giving
    // "twenty third" or, in the genitive, "двадцать третьего".
    return prefix + QString::fromUtf16(row[std::size_t(day % 10 - 1)]);
}
