/*
 * Supplies the formula evaluator with accounting functions: period and date arithmetic, currency
 * rates, text handling, lookups and branch checks. Each function is a table row with its names,
 * arguments, result type and callback; Make turns the row into an identifier, a scope collects the
 * identifiers, and registration adds the scopes to the evaluator's extra list. When a formula
 * runs, the callback reads its arguments by index, calls one of the calculating functions and
 * writes the answer into the result it was handed. The calculating functions below the tables know
 * nothing of the evaluator and can be called directly.
 */
#include "documents/AccountingFunctions.h"

#include "documents/AccountingMonth.h"
#include "documents/AccountingPeriod.h"
#include "documents/Calendar.h"
#include "documents/ConfigIdentifiers.h"
#include "documents/CurrencyRates.h"
#include "documents/RefQueries.h"
#include "documents/StandardPlaces.h"
#include "documents/WorkingDays.h"

#include "admin/BranchData.h"
#include "common/ChoiceRequest.h"
#include "common/MiscUtils.h"
#include "common/PlatformInfo.h"
#include "common/SysUtils.h"
#include "common/TextUtils.h"
#include "database/KQuery.h"
#include "tables/BranchStamp.h"
#include "evaluator/BuiltinFunctions.h"
#include "evaluator/Evaluate.h"
#include "tables/TblInfo.h"
#include "tables/TblMan.h"

#include <algorithm>
#include <initializer_list>

namespace {

using R = Calc_Value;
using A = TEvCallArgs;

// Fills the caller's result and returns the same reference, which lets a callback be a single
// return statement without referring to a local value.
R& Put(R& r, const Number_Value& value)
{
    r = Calc_Value(value);
    return r;
}
R& PutBool(R& r, bool value)
{
    // A logical answer is held as the number 1 or 0; that it is logical is stated by the result
    // type of the function's row.
    return Put(r, Number_Value(value ? 1.0 : 0.0));
}
QString Text(A& a, int i)
{
    return a.GetArg(i).AsString();
}
int Int(A& a, int i)
{
    return TruncToInt(a.GetArg(i).AsFloat());
}
TNullDate Date(A& a, int i)
{
    return a.GetArg(i).AsDate();
}

// A default text and permission to omit are separate things: the third argument of LIKE_ME has a
// default but no Optional mark, while the last two of AskChoice are optional without a default.
struct TArg {
    quint8 Type;
    const char16_t* Default = nullptr;
    bool Optional = false;
};

// Args only refers to an array that lives as long as the local table it was written in, so a row
// must not be kept beyond the function that declares it. Make copies what the identifier needs.
struct TAccountingFunction {
    const char16_t* Latin;
    const char16_t* Local;
    std::initializer_list<TArg> Args;
    quint8 Result;
    const char16_t* Group;
    quint8 GroupKind;
    const char16_t* Description;
    TEvCallback Callback;
};

QString W(const char16_t* text)
{
    // A null pointer becomes an empty text, which lets rows leave out the group or a default.
    return text ? QString::fromUtf16(text) : QString();
}

template <class Id>
Id* Make(const TAccountingFunction& f)
{
    auto* id = new Id(W(f.Latin), W(f.Local), f.Result, f.Callback, W(f.Description), TEvGroup(W(f.Group), f.GroupKind));
    // Arguments are added in the order of the row, and that position is the index the callback
    // passes to GetArg.
    for (const TArg& arg : f.Args)
        id->AddArg(TEvCallArg(arg.Type, W(arg.Default), arg.Optional ? TEvCallArg::MayOmit : 0));
    return id;
}

TNullDate QuarterEnd(const TNullDate& date)
{
    const TNullDate begin = PeriodBeginForDate(date);
    // A null date is handed back before any day arithmetic is done on it.
    if (begin.IsNull())
        return begin;
    quint16 y, m, d;
    (begin + 93).DecodeDate(y, m, d);
    // A quarter has 90 to 92 days, so 93 days after its first day fall early in the next quarter.
    // From 1 July that is 2 October; the first of that month less one day gives 30 September.
    return TNullDate(EncodeDate(y, m, 1)) - 1;
}

R& Rate(R& r, A& a)
{
    const QString code = Text(a, 0);
    const TNullDate date = Date(a, 1);
    double rate = 0;
    // A missing rate stops the formula with a message, so that a 0 is not taken for a real rate.
    if (!GetCurrencyRate(code, date.AsDateTime(), rate))
        throw Exception(QStringLiteral("Нет данных о курсе валюты c кодом ") + code + QStringLiteral("\nна ") +
                        NullDateToDisplayText(date) + QStringLiteral(" или более раннюю дату"));
    return Put(r, Number_Value(rate));
}

// The choices come as one text split at ";", so "A;B" offers two. The last three arguments may be
// left out, and each is tested for that before it is read.
R& Choice(R& r, A& a)
{
    TChoiceQuestion q;
    q.Caption = Text(a, 0);
    q.Question = Text(a, 1);
    q.Items = Text(a, 2).split(u';');
    q.Selected = a.GetArg(3).IsOmitted() ? 0 : Int(a, 3);
    q.GroupCaption = a.GetArg(4).IsOmitted() ? QString() : Text(a, 4);
    q.OkCaption = a.GetArg(5).IsOmitted() ? QString() : Text(a, 5);
    return Put(r, Number_Value(double(RequestChoice(q))));
}

R& Guid(R& r, A&)
{
    const QString guid = NewGuidText();
    // A lone "-" is treated as failure and raised as an error, so that it does not end up stored
    // as an identifier.
    if (guid == QLatin1String("-"))
        throw Exception(QStringLiteral("Не удалось создать GUID"));
    return Put(r, Number_Value(guid));
}

R& BranchAccess(R& r, A&)
{
    // With branches switched off the answer is an empty text instead of a code, and formulas must
    // expect both.
    return Put(r, Number_Value(TBranchData::GetInstance().IsEnabled() ? GetCurrentBranchCode() : QString()));
}

constexpr quint8 N = evNumber, T = evText, D = evDate, L = evLogical;

// The callbacks ask for the reporting period when a formula calls them, not at registration, so
// the dates are not frozen at start-up.
void AddPeriodScope(TEvFuncList& list)
{
    auto* scope = new TEvIdsCfg;
    const TAccountingFunction period[] = {
        {u"beg_per", u"нач_пер", {}, D, u"Параметры конфигурации", 2, u"Дата начала отчетного периода",
         [](R& r, A&) -> R& { return Put(r, Number_Value(ReportingPeriodBegin())); }},
        {u"end_per", u"кон_пер", {}, D, u"Параметры конфигурации", 2, u"Дата конца отчетного периода",
         [](R& r, A&) -> R& { return Put(r, Number_Value(ReportingPeriodEnd())); }},
    };
    for (const TAccountingFunction& f : period)
        scope->AddId(Make<TEvIdCfg>(f));
    list.Add(new TEvFuncItem(scope));
}

// A row and its callback must agree by hand: FRAGMENT declares text, number, text, and its
// callback reads argument 0 as text, 1 as a whole number and 2 as text. An index or type changed
// on one side has to be changed on the other.
void AddFunctionScope(TEvFuncList& list)
{
    auto* scope = new TEvIdsInOrder;
    const TAccountingFunction functions[] = {
        {u"LookSQL", u"РАСШИФР", {{T}, {T}}, T, nullptr, 4, u"Расшифровка значения по справочнику",
         [](R& r, A& a) -> R& { return Put(r, Number_Value(LookupBySql(Text(a, 0), Text(a, 1)))); }},
        {u"beg_per_date", u"нач_пер_дата", {{D}}, D, nullptr, 2, u"Начало отчетного периода для даты",
         [](R& r, A& a) -> R& { return Put(r, Number_Value(PeriodBeginForDate(Date(a, 0)))); }},
        {u"end_per_date", u"кон_пер_дата", {{D}}, D, nullptr, 2, u"Конец отчетного периода для даты",
         [](R& r, A& a) -> R& { return Put(r, Number_Value(PeriodEndForDate(Date(a, 0)))); }},
        {u"end_per_quart", u"кон_пер_квартал", {{D}}, D, nullptr, 2, u"Конец квартала для даты",
         [](R& r, A& a) -> R& { return Put(r, Number_Value(QuarterEnd(Date(a, 0)))); }},
        {u"BEG_MONTH", u"НАЧ_МЕС", {{T}}, D, nullptr, 4, u"Дата начала месяца, заданного в виде ггггмм",
         [](R& r, A& a) -> R& { return Put(r, Number_Value(MonthTextToDate(Text(a, 0), false))); }},
        {u"END_MONTH", u"КОН_МЕС", {{T}}, D, nullptr, 4, u"Дата конца месяца, заданного в виде ггггмм",
         [](R& r, A& a) -> R& { return Put(r, Number_Value(MonthTextToDate(Text(a, 0), true))); }},
        {u"FRAGMENT", u"ФРАГМЕНТ", {{T}, {N}, {T}}, T, nullptr, 4, u"Разбиение строки на фрагменты",
         [](R& r, A& a) -> R& { return Put(r, Number_Value(TextFragment(Text(a, 0), Int(a, 1), Text(a, 2)))); }},
        {u"LIKE_ME", u"ПОХОЖИ", {{T}, {T}, {N, u"0.7"}}, L, nullptr, 4, u"Сравнение двух строк на похожесть",
         [](R& r, A& a) -> R& { return PutBool(r, IsSimilarText(Text(a, 0), Text(a, 1), a.GetArg(2).AsFloat())); }},
        {u"PeriodPart", u"ЧАСТЬ_ПЕРИОДА", {{D}, {D}, {N}}, N, nullptr, 4,
         u"Расстояние между датами: лет, месяцев, дней",
         [](R& r, A& a) -> R& { return Put(r, Number_Value(double(PeriodPart(Date(a, 0), Date(a, 1), Int(a, 2))))); }},
        {u"DaysInPeriod", u"ДНЕЙ_В_ПЕРИОДЕ", {{D}, {D}, {N}}, N, nullptr, 4,
         u"Число дней за период. Параметры: дата начала, дата окончания, дней в неделю",
         [](R& r, A& a) -> R& {
             // The order changes here: days per week is the formula's third argument but the first
             // parameter of the counting function.
             return Put(r, Number_Value(double(CountDaysInPeriod(Int(a, 2), Date(a, 0), Date(a, 1)))));
         }},
        {u"PeriodEnd", u"КОНЕЦ_ПЕРИОДА", {{D}, {N}, {N}}, D, nullptr, 4,
         u"Дата окончания периода. Параметры: дата начала, число дней, дней в неделю",
         [](R& r, A& a) -> R& { return Put(r, Number_Value(PeriodEndDate(Date(a, 0), Int(a, 1), Int(a, 2)))); }},
        {u"AddPeriod", u"ДОБАВИТЬ_ПЕРИОД", {{D}, {N}, {N}}, D, nullptr, 4,
         u"Увеличение даты на заданное количество лет и месяцев",
         [](R& r, A& a) -> R& { return Put(r, Number_Value(AddPeriod(Date(a, 0), Int(a, 1), Int(a, 2)))); }},
        {u"KURS_ON_DATE", u"КУРС_НА_ДАТУ", {{T}, {D}}, N, nullptr, 4, u"Курс валюты. Параметры: код валюты, дата",
         Rate},
        {u"PADEGI", u"ПАДЕЖИ", {{T}, {N}}, T, nullptr, 4, u"Падежи по числу. Параметры: варианты, число",
         [](R& r, A& a) -> R& { return Put(r, Number_Value(FormatCountWithNoun(Text(a, 0), Int(a, 1)))); }},
        {u"STRING_NOT_INCLUDES", u"СТРОКА_НЕ_СОДЕРЖИТ", {{T}, {T}}, L, nullptr, 4,
         u"Отсутствие в строке набора символов. Параметры: строка, строка",
         [](R& r, A& a) -> R& { return PutBool(r, StringNotIncludes(Text(a, 0), Text(a, 1))); }},
        {u"CreateGUID", u"СоздатьGUID", {}, T, nullptr, 4, u"Создание 36-символьного уникального идентификатора", Guid},
        {u"AskChoice", u"Вариант", {{T}, {T}, {T}, {N, u"1", true}, {T, nullptr, true}, {T, nullptr, true}}, N,
         nullptr, 4, u"Выбор одного из нескольких вариантов", Choice},
        {u"BranchAccess", u"ДоступФилиал", {}, T, u"Филиальность", 4, u"Номер доступного филиала или звездочка",
         BranchAccess},
        {u"CheckTabBranch", u"CheckTabBranch", {{T}}, L, u"Филиальность", 4, u"Проверка таблельного номера по филиалу",
         [](R& r, A& a) -> R& { return PutBool(r, CheckTabBranch(Text(a, 0))); }},
        {u"LOOK_LIST", u"РАСШИФР_СПИС", {{T}, {T}, {T}}, T, nullptr, 4,
         u"Расшифровка значения по списку допустимых значений",
         [](R& r, A& a) -> R& { return Put(r, Number_Value(LookList(Text(a, 0), Text(a, 1), Text(a, 2)))); }},
        {u"FormatFloat", u"ФОРМАТ_ВЕЩ", {{T}, {N}}, T, nullptr, 4, u"Преобразовывает float в строку по шаблону",
         [](R& r, A& a) -> R& { return Put(r, Number_Value(FormatFloat(Text(a, 0), a.GetArg(1).AsFloat()))); }},
        {u"AGE", u"ВОЗРАСТ", {{D}, {D, nullptr, true}}, N, nullptr, 4, u"Возраст по дате рождения",
         [](R& r, A& a) -> R& {
             // An omitted second date is passed on as a null date, which AgeOn takes to mean
             // today.
             const TNullDate on = a.GetArg(1).IsOmitted() ? TNullDate() : Date(a, 1);
             return Put(r, Number_Value(double(AgeOn(Date(a, 0), on))));
         }},
        {u"QuartByMonth", u"КвартИзМесяца", {{T}}, T, nullptr, 4, u"Переводит месяц в квартал",
         [](R& r, A& a) -> R& { return Put(r, Number_Value(MonthToQuarterText(Text(a, 0)))); }},
        {u"MonthByQuart", u"МесяцИзКварт", {{T}}, T, nullptr, 4, u"Переводит квартал в месяц",
         [](R& r, A& a) -> R& { return Put(r, Number_Value(QuarterToMonthText(Text(a, 0)))); }},
    };
    for (const TAccountingFunction& f : functions)
        scope->AddId(Make<TEvIdMem>(f));
    list.Add(new TEvFuncItem(scope));
}

// Accepts ASCII digits only, unlike QChar::isDigit, which also takes the digits of other scripts.
bool IsDigitChar(QChar c)
{
    return c >= u'0' && c <= u'9';
}

}  // namespace

QString TextFragment(const QString& text, int n, const QString& widths)
{
    if (n < 1)
        return QString();
    const QStringList list = widths.split(u';');
    QString rest = text;
    QString line;
    for (int i = 1; i <= n; ++i) {
        const QString w = list.at(std::min<qsizetype>(i - 1, list.size() - 1)).trimmed();
        // Only the widths that are reached get checked: with n = 1 a wrong second entry goes
        // unnoticed.
        if (w.isEmpty() || !std::all_of(w.begin(), w.end(), IsDigitChar))
            throw Exception(QStringLiteral("Ошибочное использование функции ФРАГМЕНТ"));
        const int width = w.toInt();
        int cut = 0;
        if (width < rest.size()) {
            // One character more than the width is examined, so that a space right after a full
            // line counts as a break. With width 5, "abcde fg" is cut after the space at index 5,
            // and trimming leaves "abcde".
            const QString head = rest.left(width + 1);
            for (QChar delimiter : QStringLiteral(" ,.;:(-")) {
                // A delimiter that is absent gives -1 + 1 = 0, meaning no cut. Otherwise the cut
                // falls behind the delimiter, which stays on the current line.
                int position = int(head.lastIndexOf(delimiter)) + 1;
                // An opening parenthesis starts the next line.
                if (delimiter == u'(' && position > 0)
                    --position;
                // The rightmost break wins, whichever delimiter it belongs to.
                cut = std::max(cut, position);
            }
        }
        if (cut > 0) {
            line = rest.left(cut);
            while (!line.isEmpty() && line.back() == u' ')
                line.chop(1);
            // Blanks at the cut are dropped on both sides, so the next line does not start with
            // one.
            rest = rest.mid(cut);
            while (!rest.isEmpty() && rest.front() == u' ')
                rest.remove(0, 1);
        } else {
            // Reached when the rest fits the width, which empties it, or when there is no place to
            // break and the word is split at the width.
            line = rest.left(width);
            rest = rest.mid(width);
        }
    }
    return line;
}

// Splits the distance into whole years, then months, then days, and returns the portion asked for:
// 1, 2 or 3. From 20.01.2020 to 10.03.2021 it is 1 year, 1 month and 18 days. Any other part, or
// an end not after the start, gives 0.
int PeriodPart(const TNullDate& from, const TNullDate& to, int part)
{
    if (part < 1 || part > 3 || !(to > from))
        return 0;
    quint16 y1, m1, d1, y2, m2, d2;
    from.DecodeDate(y1, m1, d1);
    to.DecodeDate(y2, m2, d2);
    int years = y2 - y1 - 1;
    int months;
    if (m2 > m1 || (m2 == m1 && d2 >= d1)) {
        ++years;
        // Counted one month short, as the last month is complete only if the day has been reached
        // too. For equal months this is -1 for a moment, and the day test below then raises it to
        // 0.
        months = m2 - m1 - 1;
    } else {
        months = m2 - m1 + 11;
    }
    int days;
    if (d2 >= d1) {
        ++months;
        days = d2 - d1;
    } else {
        const int prevYear = m2 == 1 ? y2 - 1 : y2;
        const int prevMonth = m2 == 1 ? 12 : m2 - 1;
        const int length = DaysInMonth(prevYear, prevMonth);
        // If the previous month ends on or before the starting day, the days are counted from its
        // end. From 31.10.2020 to 15.03.2021 February has only 28 days, so the result is 4 months
        // and 15 days; encoding 31 February would be impossible.
        if (d1 >= length)
            days = d2;
        else
            days = int(to - TNullDate(EncodeDate(quint16(prevYear), quint16(prevMonth), d1)));
    }
    return part == 1 ? years : part == 2 ? months : days;
}

TNullDate AddPeriod(const TNullDate& date, int years, int months)
{
    if (date.IsNull())
        return date;
    quint16 y0, m0, d0;
    date.DecodeDate(y0, m0, d0);
    int y = y0 + years;
    int m = m0 + months;
    // Brings the month back into 1 to 12 and carries the years: November plus 3 is 14, which
    // becomes February of the next year. The second loop does the same for negative amounts.
    while (m > 12) {
        m -= 12;
        ++y;
    }
    while (m < 1) {
        m += 12;
        --y;
    }
    // The day is limited to the length of the target month, so 31 January plus one month gives the
    // last day of February.
    const int d = std::min<int>(d0, DaysInMonth(y, m));
    return TNullDate(EncodeDate(quint16(y), quint16(m), quint16(d)));
}

// Compares dates as year-month-day texts, where the last four characters order like the day within
// the year. Born 20001015, on 20200314: 20 years, less one because "1015" is greater than "0314",
// gives 19. A birth date in a later year gives 0.
int AgeOn(const TNullDate& birth, const TNullDate& on)
{
    if (birth.IsNull())
        return 0;
    const QString b = NullDateToYmd(birth);
    const QString o = NullDateToYmd(on.IsNull() ? TodayDate() : on);
    int age = std::max(0, o.left(4).toInt() - b.left(4).toInt());
    if (age > 0 && b.right(4) > o.right(4))
        --age;
    return age;
}

// The set comes first and the examined text second. In the set, "0" stands for any digit, "E" for
// any Latin letter and "R" for any Russian one, in either case; other characters stand for
// themselves. The set "0-" gives false for "A-1" and true for "AB". An empty text gives true.
bool StringNotIncludes(const QString& set, const QString& text)
{
    const auto inSet = [&set](QChar c) {
        const char16_t u = c.unicode();
        for (QChar s : set) {
            if (s == u'0' && IsDigitChar(c))
                return true;
            if ((s == u'E' || s == u'e') && ((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z')))
                return true;
            // Ё and ё lie outside the Unicode range from А to я, so they are tested separately.
            if ((s == u'R' || s == u'r') && (u == u'Ё' || u == u'ё' || (u >= u'А' && u <= u'я')))
                return true;
            if (s == c)
                return true;
        }
        return false;
    };
    return std::none_of(text.begin(), text.end(), inSet);
}

// Searches the field's value list, whose lines hold a code, a tab and the meaning. The first line
// whose code matches, whatever the letter case, wins. An unknown table, field or code gives an
// empty text, not an error.
QString LookList(const QString& tableAlias, const QString& fieldAlias, const QString& code)
{
    if (!GlobalTblMan().FindItem(tableAlias))
        return QString();
    // The shared pointer has to stay in scope while the field is used, as the field belongs to
    // this description.
    const std::shared_ptr<TTblInfo> info = GlobalTblMan().GetTblInfo(tableAlias);
    const TTblField* field = info->FindField(fieldAlias);
    if (!field)
        return QString();
    const QStringList lines = field->ValueList.split(u'\n');
    for (QString line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        const qsizetype tab = line.indexOf(u'\t');
        // Lines without a tab are passed over. The split is at the first tab, so further ones
        // remain part of the meaning.
        if (tab >= 0 && line.left(tab).compare(code, Qt::CaseInsensitive) == 0)
            return line.mid(tab + 1);
    }
    return QString();
}

// The database is asked only when branches are enabled and the current code is not the one for all
// branches; in the other cases every number passes.
bool CheckTabBranch(const QString& tabN)
{
    if (!TBranchData::GetInstance().IsEnabled())
        return true;
    const QString branch = GetCurrentBranchCode();
    if (branch == QLatin1String(kAllBranchesCode))
        return true;
    const std::shared_ptr<TTblInfo> info = GlobalTblMan().GetTblInfo(QStringLiteral("KADRY"));
    TKQuery query;
    query.DatabaseName = info->DbAlias;
    query.SetSQL(QStringLiteral("SELECT ") + QLatin1String(kBranchField) + QStringLiteral(" FROM ") + info->TableName + u'\n' + QStringLiteral("WHERE ") +
                 info->GetFieldNameC("TAB_N") + QStringLiteral("=:tabn"));
    // Bound as a parameter, so a quote within the number cannot break the statement.
    query.ParamByName(QStringLiteral("tabn"))->SetTyped(ftString, tabN);
    query.Open();
    // A number that is not found gives no row and counts as belonging to another branch. Only the
    // first row is compared.
    return !query.IsEmpty() && query.Fields(0)->AsString() == branch;
}

// Each call appends two new scopes without looking for earlier ones, so it should run once per
// list. Without a list nothing is registered and no error is raised.
void RegisterAccountingFunctions()
{
    TEvFuncList* list = GetExtraFunctionScopes();
    if (!list)
        return;
    AddPeriodScope(*list);
    AddFunctionScope(*list);
}

void RegisterAccountingLibrary()
{
    RegisterConfigIdentifiers();
    RegisterAccountingFunctions();
    RegisterStandardPlaces();
}

// Undoes only the standard places; the function scopes stay in the evaluator's list.
void ReleaseAccountingLibrary()
{
    ReleaseStandardPlaces();
}
