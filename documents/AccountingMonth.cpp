/*
 * Works on months and quarters as plain text, cutting them by character position, and reads period
 * parameters from the configuration. The text conversions answer unsuitable input with an empty
 * text or 0 and show nothing, while MonthTextToDate runs the quiet form of ValidateMonthText and
 * raises. One parameter is declared here; registering and releasing it go through the same module
 * key.
 */
#include "documents/AccountingMonth.h"

#include "common/ConfigAccess.h"
#include "common/MessageBox.h"
#include "database/ConfigDB.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

bool AllDigits(const QString& text)
{
    // An empty text passes too, so callers check the length as well. Digits of other scripts fail.
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

bool IsBlank(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() <= 32; });
}

void ShowWarning(const QString& text)
{
    ShowMessageBox(text, QCoreApplication::applicationName(), MB_OK | MB_ICONEXCLAMATION);
}

// Kept by the registry until the accounting month is released.
const QString kMonthModule = QStringLiteral("accounting month");

const TDescriptList& CalcMonthDescripts()
{
    return ConfigDB().ModuleDescripts(kMonthModule, [](TDescriptList& list) {
        // The default is itself a well-formed month, so it passes ValidateMonthText.
        list.Add(std::make_unique<TDescript>(QStringLiteral("kfg_perm"), QStringLiteral("Текущий расчетный месяц (ггггмм)"),
                                             cfgText, false, QStringLiteral("199901"), false, 3, 0));
    });
}

QString ReadText(const QString& designation)
{
    QString value;
    ReadConfigString(designation, value);
    return value;
}

int ReadInteger(const QString& designation)
{
    int value = 0;
    ReadConfigInteger(designation, value);
    return value;
}

}  // namespace

bool ValidateMonthText(const QString& text, bool required, bool quiet)
{
    if (IsBlank(text)) {
        if (required && !quiet)
            ShowWarning(QStringLiteral("Какой-то месяц задать надо."));
        return !required;
    }
    const QString month = text.mid(4, 2);
    // Comparing as text works because both sides are two digits by then: "12" sorts before "13"
    // and passes, "00" and "13" fail. Nothing is trimmed, so "200911 " fails on its length.
    const bool ok = text.size() == 6 && AllDigits(text) && month > QLatin1String("00") && month < QLatin1String("13");
    if (!ok && !quiet)
        ShowWarning(QStringLiteral("Здесь формат \"ггггмм\""));
    return ok;
}

QString MonthToQuarterText(const QString& text)
{
    // Only the year is tested for digits; a bad month such as "13" matches no table entry and
    // falls through to the empty result.
    if (text.size() != 6 || !AllDigits(text.left(4)))
        return QString();
    const QString m = text.mid(4, 2);
    static const char* const kMonths[4][3] = {
        {"01", "02", "03"}, {"04", "05", "06"}, {"07", "08", "09"}, {"10", "11", "12"}};
    for (int q = 0; q < 4; ++q)
        for (const char* candidate : kMonths[q])
            if (m == QLatin1String(candidate))
                return text.left(4) + QString::number(q + 1);
    return QString();
}

QString QuarterToMonthText(const QString& text)
{
    if (text.size() != 5 || !AllDigits(text.left(4)))
        return QString();
    static const char* const kFirst[] = {"01", "04", "07", "10"};
    const QChar q = text.at(4);
    if (q < u'1' || q > u'4')
        return QString();
    // The quarter digit becomes an index from 0: "3" gives 2, hence "07". The range check above
    // keeps the index inside the table.
    return text.left(4) + QLatin1String(kFirst[q.unicode() - u'1']);
}

TNullDate MonthTextToDate(const QString& text, bool lastDay)
{
    if (!ValidateMonthText(text, true, true))
        throw Exception(QStringLiteral("Неверный формат месяца, надо: ггггмм"));
    const int year = text.left(4).toInt();
    const int month = text.mid(4, 2).toInt();
    TDateTime first;
    // The text check leaves the year alone, so a year that cannot be encoded is caught here with
    // the same message.
    if (!TryEncodeDate(year, month, 1, first))
        throw Exception(QStringLiteral("Неверный формат месяца, надо: ггггмм"));
    if (!lastDay)
        return TNullDate(first);
    // 31 days on, back to that month's first day, and one day before it.
    quint16 y, m, d;
    // No month is longer than 31 days, so the step lands in the next month: 1 February 2009 leads
    // to 4 March, then 1 March, and one day back is 28 February.
    TNullDate(TDateTime(first.Val + 31)).DecodeDate(y, m, d);
    return TNullDate(TDateTime(EncodeDate(y, m, 1).Val - 1));
}

int NumberIn(const QString& text, int from, int count, int min, int max)
{
    const QString part = text.mid(from, count);
    // mid() returns fewer characters near the end of the text, so a number cut short counts as
    // missing. A caller whose range includes 0 cannot tell that value from a failure.
    if (part.size() != count || !AllDigits(part))
        return 0;
    const int n = part.toInt();
    return n >= min && n <= max ? n : 0;
}

QString Padded(int number, int width)
{
    // The last argument also cuts longer numbers to their leading digits: 7 at width 2 gives "07",
    // but 123 gives "12".
    return QString::number(number).rightJustified(width, u'0', true);
}

QString ReadPeriodText(const QString& designation)
{
    return ReadText(designation);
}

int ReadPeriodInteger(const QString& designation)
{
    return ReadInteger(designation);
}

QString GetCurrentCalcMonth()
{
    return ReadText(QStringLiteral("kfg_perm"));
}

void RegisterAccountingMonth()
{
    ConfigDB().RegisterOnce(CalcMonthDescripts());
}

void ReleaseAccountingMonth()
{
    ConfigDB().DropModuleDescripts(kMonthModule);
}
