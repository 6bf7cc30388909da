/*
 * Supplies the formula language's fixed set of functions: text, number and date functions and
 * requests for a value. GetBuiltinFunction turns one row of a static table into an identifier with
 * its names, result type, callback and arguments. A callback reads its arguments by position
 * through the short helpers, passes them to the text, number and date routines and fills the
 * result object it was given, which it also returns. TruncToInt and FormatFixed stand outside the
 * table and serve as general number conversions.
 */
#include "evaluator/BuiltinFunctions.h"

#include "common/FieldAccess.h"
#include "common/NullDate.h"
#include "common/NumUtils.h"
#include "common/TextUtils.h"
#include "evaluator/EvId.h"

#include <QStringList>
#include <QTime>

#include <charconv>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

// Drops the fraction toward zero, so -2.7 gives -2, and holds the result within the int range. The
// tests must come before the cast, because casting a double that does not fit is undefined; NaN
// gives 0.
int TruncToInt(double x)
{
    if (std::isnan(x))
        return 0;
    const double t = std::trunc(x);
    if (t >= double(INT_MAX))
        return INT_MAX;
    if (t <= double(INT_MIN))
        return INT_MIN;
    return int(t);
}

// Writes plain decimal notation without an exponent, with a point whatever the locale. Infinities
// and NaN get fixed words, and negative decimals count as 0.
QString FormatFixed(double x, int decimals)
{
    if (!std::isfinite(x))
        return std::isnan(x) ? QStringLiteral("nan") : (x < 0 ? QStringLiteral("-inf") : QStringLiteral("inf"));
    if (decimals < 0)
        decimals = 0;
    // The integer digits of any double fit in 310 characters.
    std::string buffer(std::size_t(decimals) + 330, '\0');
    // The decimals are part of the buffer's size, so the text fits and the error code is not
    // tested.
    const auto done = std::to_chars(buffer.data(), buffer.data() + buffer.size(), x, std::chars_format::fixed,
                                    decimals);
    return QString::fromLatin1(buffer.data(), done.ptr - buffer.data());
}

namespace {
// Decimals beyond this say nothing more about a double.
constexpr int MaxStrDecimals = 400;

const Calc_Value& Arg(const TEvCallArgs& args, int i)
{
    return args.GetArg(i);
}

QString Text(const TEvCallArgs& args, int i)
{
    return Arg(args, i).AsString();
}

int Int(const TEvCallArgs& args, int i)
{
    return TruncToInt(Arg(args, i).AsFloat());
}

bool Given(const TEvCallArgs& args, int i)
{
    return i < args.Count() && !Arg(args, i).IsOmitted();
}

// As Calc_Value(Number_Value(text)), filled in place.
Calc_Value& SetText(Calc_Value& result, const QString& text)
{
    // The result may still hold an earlier value, so its attributes are reset one by one; one left
    // out would carry over to this text.
    result.SetString(text);
    result.SetType(evText);
    result.SetWidth(Calc_Value::NoWidth);
    result.SetPosition(0);
    result.SetEmitted(false);
    result.SetOmitted(false);
    result.SetStar(false);
    return result;
}

// The width is a hint that StrOf uses when no width is asked for: year sets 5, so str of such a
// value gives 2024 with one blank in front.
Calc_Value& SetNumber(Calc_Value& result, double value, qint16 width = Calc_Value::NoWidth)
{
    result = Calc_Value(Number_Value(value), width);
    return result;
}

Calc_Value& SetDate(Calc_Value& result, const TNullDate& date)
{
    result = Calc_Value(Number_Value(date));
    return result;
}

QString CharAtOrDefault(const QString& s, int p, const TEvCallArgs& args)
{
    // Position 0 gives an empty text even when a default was passed.
    if (p == 0)
        return QString();
    const qint64 length = s.size();
    qint64 at = p;
    // Negative positions count from the end: in a text of 3 characters -1 becomes 3 and -3 becomes
    // 1, while -4 becomes 0 and falls through to the default.
    if (at < 0)
        at = at + length + 1;
    if (at >= 1 && at <= length)
        return s.mid(at - 1, 1);
    if (!Given(args, 2))
        return QString();
    return Text(args, 2).left(1);
}

QString SubstrOf(const TEvCallArgs& args)
{
    const QString s = Text(args, 0);
    const int p = Int(args, 1);
    if (p == 0)
        return QString();
    if (!Given(args, 2))
        return SubTextFrom(s, p);
    return SubText(s, p, Int(args, 2));
}

// The width given, else the value's hint, else 10; then the number as text
// without trailing zeros (unless decimals are given) padded to it. A given
// width too narrow for the number turns it into stars.
QString StrOf(const TEvCallArgs& args)
{
    const Calc_Value& x = Arg(args, 0);
    const bool widthGiven = Given(args, 1);
    const bool decimalsGiven = Given(args, 2);
    // With both given, NumberToText does all the formatting and the rules below do not apply. The
    // sign of the decimals is dropped; the lowest int has no positive counterpart, so it becomes
    // the highest.
    if (widthGiven && decimalsGiven) {
        const int d = Int(args, 2);
        return NumberToText(x.AsFloat(), Int(args, 1), d == INT_MIN ? INT_MAX : std::abs(d));
    }
    int width = widthGiven ? Int(args, 1) : x.GetWidth();
    if (!widthGiven && width == Calc_Value::NoWidth)
        width = 10;
    int decimals = 6;
    if (decimalsGiven) {
        const int d = Int(args, 2);
        // A negative count falls back to 6 here, unlike in the branch above. The cap also bounds
        // the buffer FormatFixed allocates.
        decimals = d < 0 ? 6 : std::min(d, MaxStrDecimals);
    }
    QString text = FormatFixed(x.AsFloat(), decimals);
    // 2.500000 becomes 2.5; 3.000000 loses its zeros and then the bare point as well, giving 3.
    if (!decimalsGiven && text.contains(u'.')) {
        qsizetype end = text.size();
        while (end > 0 && text[end - 1] == u'0')
            --end;
        if (end > 0 && text[end - 1] == u'.')
            --end;
        text.truncate(end);
    }
    if (text.size() < width)
        text = SpaceText(width - int(text.size())) + text;
    // Only a width asked for can turn the number into stars: 12345 at width 3 gives ***, and a
    // width of 0 or less gives an empty text. A number wider than the hint or the default 10 is
    // written in full.
    if (widthGiven && text.size() > width)
        return width > 0 ? ReplicateChar(QChar(u'*'), width) : QString();
    return text;
}

QString ParseDelimOf(const TEvCallArgs& args)
{
    // Pieces are numbered from 1, so number 2 gives k = 1, the second piece. The comparisons are
    // made in double before the conversion to an index, which keeps huge numbers from overflowing;
    // the negated test also sends NaN to the empty text.
    const double k = std::trunc(Arg(args, 2).AsFloat() - 1);
    if (!(k >= 0))
        return QString();
    QStringList pieces;
    SplitText(Text(args, 0), pieces, Text(args, 1));
    return k < double(pieces.size()) ? pieces.at(qsizetype(k)) : QString();
}

QString TimeNow()
{
    const QTime now = QTime::currentTime();
    // The hour is padded with a blank and not a zero, as in " 9:05:07", so the text keeps a length
    // of 8.
    return QString::asprintf("%2d:%02d:%02d", now.hour(), now.minute(), now.second());
}

// The value request: the default (or the type's empty value) offered; a
// cancelled request gives the empty value, not the default.
Calc_Value& AskValue(Calc_Value& result, const TEvCallArgs& args, const TMValue& empty)
{
    TMValue value = Given(args, 1) ? Arg(args, 1).GetValue() : empty;
    if (!InputValue(Text(args, 0), value, QString()))
        value = empty;
    result = Calc_Value(Number_Value(value));
    return result;
}

int DayOfWeekOrOne(const TNullDate& d)
{
    // An empty date is answered with 1 before DayOfWeek is asked.
    return d.IsNull() ? 1 : d.DayOfWeek();
}

struct TArgSpec {
    quint8 type;
    bool optional;
};

// One row of the table. The kind goes into the identifier's TEvGroup, and args lists the
// parameters in the order of the positions the callback reads.
struct TBuiltin {
    const char16_t* latin;
    const char16_t* local;
    quint8 type;
    quint8 kind;
    std::vector<TArgSpec> args;
    const char16_t* description;
    TEvCallback callback;
};

// Shorthand for the argument lists of the table: number, text and date, with a leading O for those
// that may be omitted.
constexpr TArgSpec N{evNumber, false};
constexpr TArgSpec T{evText, false};
constexpr TArgSpec D{evDate, false};
constexpr TArgSpec ON{evNumber, true};
constexpr TArgSpec OT{evText, true};
constexpr TArgSpec OD{evDate, true};

using A = TEvCallArgs;
using R = Calc_Value;

R& TrimCallback(R& r, A& a)
{
    // Shared by trim and alltrim, whose rows differ only in name and kind.
    return SetText(r, TrimText(Text(a, 0)));
}

R& ReplicateCallback(R& r, A& a)
{
    return SetText(r, ReplicateText(Text(a, 0), Int(a, 1)));
}

R& CharCallback(R& r, A& a)
{
    // Serves cr and crn alike, since the number passed to crn is read as text too. The whole
    // argument list goes along because CharAtOrDefault must find out whether a default was given.
    return SetText(r, CharAtOrDefault(Text(a, 0), Int(a, 1), a));
}

// A row's place in the table is its index, so moving a row changes what GetBuiltinFunction returns
// for that number. The index is not checked here and must be in range already.
const TBuiltin& Builtin(int index)
{
    // Built on the first call and kept, so the reference returned stays valid. The quarter is
    // worked out in whole numbers as (month - 1) / 3 + 1: May gives 4 / 3 + 1 = 2.
    static const TBuiltin table[] = {
        {u"ver", u"вер", evText, 4, {}, u"Версия транслятора",
         [](R& r, A&) -> R& { return SetText(r, QStringLiteral("V3.00 ")); }},
        {u"lower", u"", evText, 0, {T}, u"Строчные буквы",
         [](R& r, A& a) -> R& { return SetText(r, LowerText(Text(a, 0))); }},
        {u"upper", u"", evText, 0, {T}, u"Прописные буквы",
         [](R& r, A& a) -> R& { return SetText(r, UpperText(Text(a, 0))); }},
        {u"left", u"", evText, 0, {T, N}, u"Подстрока слева",
         [](R& r, A& a) -> R& { return SetText(r, LeftText(Text(a, 0), Int(a, 1))); }},
        {u"right", u"", evText, 0, {T, N}, u"Подстрока справа",
         [](R& r, A& a) -> R& { return SetText(r, RightText(Text(a, 0), Int(a, 1))); }},
        {u"substr", u"", evText, 0, {T, N, ON}, u"Произвольная подстрока",
         [](R& r, A& a) -> R& { return SetText(r, SubstrOf(a)); }},
        {u"cr", u"", evText, 0, {T, N, OT}, u"Символ в позиции", CharCallback},
        {u"crn", u"", evText, 0, {N, N, OT}, u"Символ в позиции", CharCallback},
        {u"trim", u"", evText, 4, {T}, u"Отсечение концевых пробелов", TrimCallback},
        {u"alltrim", u"", evText, 0, {T}, u"Отсечение концевых пробелов", TrimCallback},
        {u"ltrim", u"", evText, 0, {T}, u"Отсечение пробелов слева",
         [](R& r, A& a) -> R& { return SetText(r, TrimTextLeft(Text(a, 0))); }},
        {u"rtrim", u"", evText, 0, {T}, u"Отсечение пробелов справа",
         [](R& r, A& a) -> R& { return SetText(r, TrimTextRight(Text(a, 0))); }},
        {u"at", u"", evNumber, 0, {T, T}, u"Поиск подстроки слева",
         [](R& r, A& a) -> R& { return SetNumber(r, PosText(Text(a, 0), Text(a, 1))); }},
        {u"len", u"", evNumber, 0, {T}, u"Длина строки",
         [](R& r, A& a) -> R& { return SetNumber(r, double(Text(a, 0).size())); }},
        {u"time", u"время", evText, 2, {}, u"Текущее время", [](R& r, A&) -> R& { return SetText(r, TimeNow()); }},
        {u"date", u"дата", evDate, 2, {}, u"Текущая дата", [](R& r, A&) -> R& { return SetDate(r, TodayDate()); }},
        {u"year", u"год", evNumber, 2, {D}, u"Текущий год",
         [](R& r, A& a) -> R& { return SetNumber(r, YearOfDate(Arg(a, 0).AsDate()), 5); }},
        {u"month", u"месяц", evNumber, 2, {D}, u"Текущий месяц",
         [](R& r, A& a) -> R& { return SetNumber(r, MonthOfDate(Arg(a, 0).AsDate()), 3); }},
        {u"day", u"день", evNumber, 2, {D}, u"Текущий день месяца",
         [](R& r, A& a) -> R& { return SetNumber(r, DayOfDate(Arg(a, 0).AsDate()), 3); }},
        {u"ctod", u"", evDate, 2, {T}, u"Преобразование строки в дату",
         [](R& r, A& a) -> R& { return SetDate(r, TextToNullDate(Text(a, 0))); }},
        {u"dtoc", u"", evText, 2, {D}, u"Преобразование даты в строку",
         [](R& r, A& a) -> R& { return SetText(r, NullDateToText(Arg(a, 0).AsDate())); }},
        {u"abs", u"", evNumber, 1, {N}, u"Абсолютное значение числа",
         [](R& r, A& a) -> R& { return SetNumber(r, std::fabs(Arg(a, 0).AsFloat())); }},
        {u"dtos", u"", evText, 2, {D}, u"Преобразование даты к виду 'ггггммдд'",
         [](R& r, A& a) -> R& { return SetText(r, NullDateToYmd(Arg(a, 0).AsDate())); }},
        {u"dow", u"", evNumber, 2, {D}, u"Номер текущего дня недели",
         [](R& r, A& a) -> R& { return SetNumber(r, DayOfWeekOrOne(Arg(a, 0).AsDate())); }},
        {u"space", u"", evText, 0, {N}, u"Строка пробелов",
         [](R& r, A& a) -> R& { return SetText(r, SpaceText(Int(a, 0))); }},
        {u"replicate", u"", evText, 0, {T, N}, u"Повторение строки символов", ReplicateCallback},
        {u"repl", u"", evText, 4, {T, N}, u"Повторение строки символов", ReplicateCallback},
        {u"cdow", u"", evText, 2, {D}, u"Название текущего дня недели",
         [](R& r, A& a) -> R& { return SetText(r, DayNameOf(Arg(a, 0).AsDate())); }},
        {u"cmonth", u"", evText, 2, {D}, u"Название текущего месяца",
         [](R& r, A& a) -> R& { return SetText(r, MonthNameOf(Arg(a, 0).AsDate())); }},
        {u"proper", u"с_загл", evText, 0, {T}, u"Первый символ с заглавной буквы",
         [](R& r, A& a) -> R& { return SetText(r, CapitalizeText(Text(a, 0))); }},
        {u"round", u"округ", evNumber, 1, {N, N}, u"Округление числа",
         [](R& r, A& a) -> R& { return SetNumber(r, RoundValue(Arg(a, 0).AsFloat(), Int(a, 1))); }},
        {u"val", u"", evNumber, 1, {T}, u"Преобразование строки в число",
         [](R& r, A& a) -> R& { return SetNumber(r, TextToFloat(Text(a, 0)), 3); }},
        {u"str", u"", evText, 1, {N, ON, ON}, u"Преобразование числа в строку",
         [](R& r, A& a) -> R& { return SetText(r, StrOf(a)); }},
        {u"stuff", u"", evText, 0, {T, N, N, T}, u"Замена внутри строки",
         [](R& r, A& a) -> R& { return SetText(r, ReplaceTextAt(Text(a, 0), Int(a, 1), Int(a, 2), Text(a, 3))); }},
        {u"rat", u"", evNumber, 0, {T, T}, u"Поиск подстроки справа",
         [](R& r, A& a) -> R& { return SetNumber(r, LastPosText(Text(a, 0), Text(a, 1))); }},
        {u"?n", u"", evNumber, 1, {T, ON}, u"Запрос числового значения",
         [](R& r, A& a) -> R& { return AskValue(r, a, TMValue(0.0)); }},
        {u"?s", u"", evText, 0, {T, OT}, u"Запрос символьного значения",
         [](R& r, A& a) -> R& { return AskValue(r, a, TMValue(QString())); }},
        {u"?d", u"", evDate, 2, {T, OD}, u"Запрос значения даты",
         [](R& r, A& a) -> R& { return AskValue(r, a, TMValue(TNullDate())); }},
        {u"dper", u"", evText, 2, {D}, u"Преобразование даты к виду 'ггггмм'",
         [](R& r, A& a) -> R& { return SetText(r, NullDateToYmd(Arg(a, 0).AsDate()).left(6)); }},
        {u"квартал", u"", evNumber, 2, {D}, u"Квартал",
         [](R& r, A& a) -> R& { return SetNumber(r, (MonthOfDate(Arg(a, 0).AsDate()) - 1) / 3 + 1); }},
        {u"гм_из_даты", u"gm_from_date", evText, 2, {D}, u"Период из даты",
         [](R& r, A& a) -> R& {
             const TNullDate d = Arg(a, 0).AsDate();
             // The empty date's stored day number has no year of its own.
             if (d.IsNull())
                 return SetText(r, QStringLiteral("000000"));
             // Year and month are joined without a separator, so March 2024 gives 202403.
             return SetText(r, FormatDateText(d, QStringLiteral("yyyy")) + FormatDateText(d, QStringLiteral("mm")));
         }},
        {u"padl", u"", evText, 0, {T, N}, u"Выравнивание вправо",
         [](R& r, A& a) -> R& { return SetText(r, PadTextLeft(Text(a, 0), Int(a, 1))); }},
        {u"padr", u"", evText, 0, {T, N}, u"Выравнивание влево",
         [](R& r, A& a) -> R& { return SetText(r, PadTextRight(Text(a, 0), Int(a, 1))); }},
        {u"strtran", u"", evText, 0, {T, T, T}, u"Замена символов",
         [](R& r, A& a) -> R& { return SetText(r, ReplaceAllText(Text(a, 0), Text(a, 1), Text(a, 2))); }},
        {u"parsedelim", u"", evText, 0, {T, T, N}, u"Разбор строки с ограничителями",
         [](R& r, A& a) -> R& { return SetText(r, ParseDelimOf(a)); }},
    };
    // Adding or removing a row without changing BuiltinFunctionCount stops the build, which keeps
    // the range check in GetBuiltinFunction in step with the table.
    static_assert(std::size(table) == BuiltinFunctionCount);
    return table[index];
}
}  // namespace

TEvId* GetBuiltinFunction(int index)
{
    // An index outside the table gives null, so the caller must test the result before using it.
    if (index < 0 || index >= BuiltinFunctionCount)
        return nullptr;
    const TBuiltin& b = Builtin(index);
    // A new identifier is made on each call and nothing here keeps it, so it passes to whoever
    // receives the pointer.
    auto* id = new TEvIdMem(QString::fromUtf16(b.latin), QString::fromUtf16(b.local), b.type, b.callback,
                            QString::fromUtf16(b.description), TEvGroup(QString(), b.kind, 0));
    for (const TArgSpec& arg : b.args)
        id->AddArg(TEvCallArg(arg.type, QString(), arg.optional ? TEvCallArg::MayOmit : 0));
    return id;
}
