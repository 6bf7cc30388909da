/*
 * Checks and converts period codes: six characters for year and month, five for year and quarter.
 * The two Check functions return an empty string when the field is acceptable and the message for
 * the user otherwise. The converters return an empty string for input they cannot convert.
 */
#include "controls/PeriodCodes.h"

namespace {

// Accepts ASCII digits only. An empty text passes, so callers test the length first.
bool AllDigits(const QString& text)
{
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

const QString kMonthFormat = QStringLiteral("Здесь формат \"ггггмм\"");
const QString kBothFormats = QStringLiteral("Здесь формат \"ггггмм\" или \"ггггк\".");

}  // namespace

bool IsMonthCode(const QString& text)
{
    if (text.size() != 6 || !AllDigits(text))
        return false;
    // Comparing strings works because both sides have two digits. The year is not limited here,
    // unlike in IsQuarterCode.
    const QString mm = text.right(2);
    return mm > QStringLiteral("00") && mm < QStringLiteral("13");
}

bool IsQuarterCode(const QString& text)
{
    if (text.size() != 5 || !AllDigits(text.left(4)))
        return false;
    const QString year = text.left(4);
    const QChar q = text.at(4);
    // Years 1997 to 2100 pass, so "19964" fails and "19971" is accepted.
    return year > QStringLiteral("1996") && year < QStringLiteral("2101") && q >= u'1' && q <= u'4';
}

QString QuarterFirstMonth(const QString& quarter)
{
    if (quarter.size() != 5)
        return QString();
    static const char* months[] = {"01", "04", "07", "10"};
    // "20243" gives index 2 and so "202407". A character below '1' gives a negative index, caught
    // by the next test. The year part is copied unchecked.
    const int q = quarter.at(4).unicode() - u'1';
    if (q < 0 || q > 3)
        return QString();
    return quarter.left(4) + QLatin1String(months[q]);
}

QString MonthQuarter(const QString& month)
{
    if (month.size() != 6)
        return QString();
    bool ok = false;
    const int m = month.right(2).toInt(&ok);
    if (!ok || m < 1 || m > 12)
        return QString();
    // "202408" gives (8 - 1) / 3 + 1 = 3, so "20243".
    return month.left(4) + QString::number((m - 1) / 3 + 1);
}

QString CheckMonthField(const QString& text, bool required, bool quarters)
{
    if (quarters) {
        // Five characters can only be a quarter, so the length alone picks the check.
        if (text.size() == 5)
            return IsQuarterCode(text) ? QString() : kBothFormats;
        // Any other length gets the month check without its own words.
        if (text.isEmpty())
            return required ? kBothFormats : QString();
        return IsMonthCode(text) ? QString() : kBothFormats;
    }
    if (text.isEmpty())
        return required ? QStringLiteral("Какой-то месяц задать надо.") : QString();
    return IsMonthCode(text) ? QString() : kMonthFormat;
}

QString CheckQuarterField(const QString& text, bool required)
{
    const QString message = QStringLiteral("Здесь формат \"ггггк\".");
    if (text.size() == 5)
        return IsQuarterCode(text) ? QString() : message;
    // An empty text passes only when the field is optional; any other length but five fails either
    // way.
    if (required || !text.isEmpty())
        return message;
    return QString();
}
