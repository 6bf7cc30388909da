#include "evaluator/DateInWords.h"

#include "common/PCBComm.h"
#include "common/SysUtils.h"
#include "common/TextUtils.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {
struct TRun {
    int pos = 0;  // 1-based, 0 when the letter is absent
    int len = 0;
};

TRun FindRun(const QString& format, QChar letter)
{
    const qsizetype at = format.indexOf(letter);
    if (at < 0)
        return {};
    qsizetype end = at;
    while (end < format.size() && format[end] == letter)
        ++end;
    return {int(at) + 1, int(end - at)};
}

QString TwoDigits(int n)
{
    return QString::number(n).rightJustified(2, u'0');
}

// Rows: 0 masculine nominative, 1 masculine genitive, 2 neuter nominative,
// 3 neuter genitive; then the same four in English.
using TOrdinalRow = std::array<const char16_t*, 20>;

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

QString DateInWords(const TNullDate& date, const QString& givenFormat, int flags)
{
    if (date.IsNull())
        return QString();
    const bool english = flags & dwEnglish;
    QString format = givenFormat;
    if (IsEmptyValue(format))
        format = english ? QStringLiteral("mmm dd, yyyy") : QStringLiteral("dd mmm yyyy");
    TRun m = FindRun(format, u'm');
    if (m.len == 4) {
        format.remove(m.pos - 1, 1);
        m.len = 3;
    }
    const TRun d = FindRun(format, u'd');
    const TRun y = FindRun(format, u'y');
    if (d.len > 2 || m.len > 3 || (y.len != 4 && y.len != 2 && y.len != 0))
        throw EConvertError(QStringLiteral("Неверный формат даты в функции propis: ") + givenFormat);

    quint16 year = 0, month = 0, day = 0;
    date.DecodeDate(year, month, day);
    struct TPiece {
        TRun run;
        QString text;
    };
    std::vector<TPiece> pieces;
    if (d.len > 0)
        pieces.push_back({d, d.len == 1 ? QString::number(day) : TwoDigits(day)});
    if (y.len > 0) {
        const QString digits = QString::number(year);
        QString text;
        if (y.len == 2) {
            text = SubText(digits, 3, 2);
        } else if (flags & dwNoYearWord) {
            text = digits;
        } else if (english) {
            text = ((flags & dwShortYearWord) ? QStringLiteral("yr.") : QStringLiteral("year ")) + digits;
        } else {
            text = digits + ((flags & dwShortYearWord) ? QStringLiteral(" г.") : QStringLiteral(" года"));
        }
        pieces.push_back({y, text});
    }
    if (m.len > 0) {
        QString text;
        if (m.len == 1)
            text = QString::number(month);
        else if (m.len == 2)
            text = TwoDigits(month);
        else
            text = english ? MonthNameEnglish(month) : MonthNameGenitive(month);
        pieces.push_back({m, text});
    }
    // From the right, so that the positions further left stay valid.
    std::sort(pieces.begin(), pieces.end(), [](const TPiece& a, const TPiece& b) { return a.run.pos > b.run.pos; });
    for (const TPiece& p : pieces)
        format.replace(p.run.pos - 1, p.run.len, p.text);
    return format;
}

QString MonthInWords(const QString& period, int flags)
{
    if (IsEmptyValue(period))
        return QString();
    const auto bad = [&period]() {
        return EConvertError(QStringLiteral("Неверное значение даты в функции propis: ") + period);
    };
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
    if (flags & dwEnglish) {
        if (!(flags & dwNoYearWord))
            yearText = ((flags & dwShortYearWord) ? QStringLiteral("yr.") : QStringLiteral("year ")) + yearText;
        return MonthNameEnglish(month) + QStringLiteral(", ") + yearText;
    }
    if (!(flags & dwNoYearWord))
        yearText += (flags & dwShortYearWord) ? QStringLiteral(" г.") : QStringLiteral(" года");
    const QString monthWord = (flags & dwGenitiveMonth) ? MonthNameGenitive(month) : MonthName(month, false);
    return monthWord + u' ' + yearText;
}

QString DayInWords(int day, const QString& gender, const QString& grammaticalCase, const QString& language)
{
    if (day <= 0 || day >= 32)
        return QStringLiteral("______");
    const bool english = Choose(language, {u"RUS", u"РУС"}, {u"ENG", u"АНГ"}, 4);
    const bool genitive = Choose(grammaticalCase, {u"IM", u"ИМ"}, {u"RD", u"РД"}, 3);
    const bool neuter = Choose(gender, {u"M", u"М"}, {u"A", u"С"}, 2);

    const TOrdinalRow& row = OrdinalRow(english, neuter, genitive);
    if (day <= 20)
        return QString::fromUtf16(row[std::size_t(day - 1)]);
    if (day == 30)
        return ThirtiethWord(english, neuter, genitive);
    QString prefix;
    if (english)
        prefix = day < 30 ? QStringLiteral("twenty ") : QStringLiteral("thirty ");
    else
        prefix = day < 30 ? QStringLiteral("двадцать ") : QStringLiteral("тридцать ");
    return prefix + QString::fromUtf16(row[std::size_t(day % 10 - 1)]);
}
