/*
 * Turns the reporting period's text and kind into first and last days. The text is split into a
 * year and a month or quarter number, FirstDay makes a date of them, and LastDayFrom derives the
 * end from that date. Text and kind come from one shared TBuhParams, so a living TFakedPeriod
 * changes the results of all these functions, including the length of the period found for a given
 * date.
 */
#include "documents/AccountingPeriod.h"

#include "documents/AccountingMonth.h"

namespace {

// Leading blanks and a sign, then digits up to the first other character.
int LeadingInteger(const QString& text)
{
    // Without digits the result is 0. Callers here pass at most four characters, so the sum cannot
    // overflow.
    int i = 0;
    while (i < text.size() && text.at(i) == u' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+'))
        negative = text.at(i++) == u'-';
    int value = 0;
    while (i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 128)
        value = value * 10 + (text.at(i++).unicode() - u'0');
    return negative ? -value : value;
}

TNullDate FirstDay(int year, int month)
{
    const QString text = QStringLiteral("01.") + QString::number(month).rightJustified(2, u'0') + u'.' +
                         QString::number(year).rightJustified(4, u'0');
    return TextToNullDate(text);
}

TNullDate LastDayFrom(const TNullDate& first)
{
    // An empty first day gives an empty last day instead of being decoded.
    if (first.IsNull())
        return first;
    // Both steps overshoot into the month after the period, since a quarter has at most 92 days: 1
    // January 2009 plus 93 is 4 April, back to 1 April, less one day is 31 March.
    quint16 y, m, d;
    (first + (IsQuarterlyPeriod() ? 93 : 31)).DecodeDate(y, m, d);
    return TNullDate(EncodeDate(y, m, 1)) - 1;
}

TNullDate CurrentFirstDay()
{
    int month = ReportingPeriodMonth();
    // Quarter 3 becomes month 7, the first of its quarter.
    if (IsQuarterlyPeriod())
        month = 3 * month - 2;
    return FirstDay(ReportingPeriodYear(), month);
}

TNullDate FirstDayForDate(const TNullDate& date)
{
    quint16 y, m, d;
    date.DecodeDate(y, m, d);
    int month = m;
    // Integer division rounds the month up to its quarter: August gives (8 + 2) / 3 = 3, then 3 *
    // 3 - 2 = 7.
    if (IsQuarterlyPeriod())
        month = ((month + 2) / 3) * 3 - 2;
    return FirstDay(y, month);
}

}  // namespace

QString TBuhParams::GetPeriod() const
{
    return Substituted ? PeriodText : ReadPeriodText(QStringLiteral("kfg_perd"));
}

qint16 TBuhParams::GetPeriodKind() const
{
    return Substituted ? PeriodKind : qint16(ReadPeriodInteger(QStringLiteral("kfg_ot_p")));
}

TBuhParams& BuhParams()
{
    static TBuhParams params;
    return params;
}

TFakedPeriod::TFakedPeriod(qint16 kind, const QString& period)
{
    BuhParams().PeriodKind = kind;
    BuhParams().PeriodText = period;
    BuhParams().Substituted = true;
}

TFakedPeriod::~TFakedPeriod()
{
    // Text and kind stay behind but are ignored once the flag is down.
    BuhParams().Substituted = false;
}

int ReportingPeriodYear()
{
    return LeadingInteger(BuhParams().GetPeriod().left(4));
}

int ReportingPeriodMonth()
{
    // A one-digit quarter works too, as mid() simply returns less: "20093" yields 3, just as
    // "200903" does.
    return LeadingInteger(BuhParams().GetPeriod().mid(4, 2));
}

bool IsQuarterlyPeriod()
{
    return BuhParams().GetPeriodKind() != 0;
}

TNullDate ReportingPeriodBegin()
{
    return CurrentFirstDay();
}

TNullDate ReportingPeriodEnd()
{
    return LastDayFrom(CurrentFirstDay());
}

TNullDate PeriodBeginForDate(const TNullDate& date)
{
    return FirstDayForDate(date);
}

TNullDate PeriodEndForDate(const TNullDate& date)
{
    return LastDayFrom(FirstDayForDate(date));
}

void GetPeriodBounds(TNullDate& first, TNullDate& last, const TNullDate& date)
{
    // The last day is derived from whichever first day was chosen, so both bounds belong to the
    // same period.
    first = date.IsNull() ? CurrentFirstDay() : FirstDayForDate(date);
    last = LastDayFrom(first);
}

bool IsDigitOrPText(const QString& text)
{
    // The two letters look alike but are different characters, so both are compared.
    if (text == QStringLiteral("р") || text == QStringLiteral("p"))
        return true;
    return !text.isEmpty() && text.at(0) >= u'0' && text.at(0) <= u'9';
}
