// Numbering periods and number templates: the split of a number by the
// template and the number built from new digits, as one table of cases.
#include "common/SysUtils.h"
#include "documents/DocNumbering.h"

#include <gtest/gtest.h>

namespace {

TNullDate Day(int y, int m, int d)
{
    return TNullDate(EncodeDate(y, m, d));
}

// Pos and PosAfter count from 1 and give the start of the numeric part: in АБ-000125/К the first
// zero is character 4. With Pos 0 SplitDocNumber looks for the digits itself.
struct TSplitCase {
    const char* Name;
    QString Template;
    int Pos;
    QString Number;  // blank: the template itself
    // Zero asks for the numeric part plus one, so 000125 gives 126; a given value such as 7 comes
    // back unchanged.
    qint64 CounterIn;
    QString Prefix, Numeric, Suffix;
    // The length of Numeric with its zeros and blanks, so three blanks and a 7 make 4. An empty
    // template without a position has no numeric part and still gives 8.
    int Width;
    qint64 Counter;
    int PosAfter;
};

TEST(SplitDocNumber, TableOfCases)
{
    const QString blanks3 = QStringLiteral("   ");
    const TSplitCase cases[] = {
        {"prefix, zeros and suffix", QStringLiteral("АБ-000125/К"), 4, {}, 0, QStringLiteral("АБ-"),
         QStringLiteral("000125"), QStringLiteral("/К"), 6, 126, 4},
        {"position found by the scan", QStringLiteral("АБ-000125/К"), 0, {}, 0, QStringLiteral("АБ-"),
         QStringLiteral("000125"), QStringLiteral("/К"), 6, 126, 4},
        {"counter given stays", QStringLiteral("АБ-000125/К"), 4, {}, 7, QStringLiteral("АБ-"),
         QStringLiteral("000125"), QStringLiteral("/К"), 6, 7, 4},
        {"second digit group of the template", QStringLiteral("12/0001"), 4, QStringLiteral("13/0015"), 0,
         QStringLiteral("13/"), QStringLiteral("0015"), QString(), 4, 16, 4},
        {"same prefix keeps the position", QStringLiteral("12/0001"), 4, QStringLiteral("12/0015 "), 0,
         QStringLiteral("12/"), QStringLiteral("0015"), QString(), 4, 16, 4},
        {"blanks before the digit", blanks3 + u'7', 1, {}, 0, QString(), blanks3 + u'7', QString(), 4, 8, 1},
        {"blanks first, then a scan", blanks3 + u'7', 0, {}, 0, QString(), blanks3 + u'7', QString(), 4, 8, 1},
        {"empty template, no position", QString(), 0, {}, 0, QString(), QString(), QString(), 8, 1, 1},
        {"empty template, position 1", QString(), 1, {}, 0, QString(), QString(), QString(), 0, 1, 1},
        {"template without digits", QStringLiteral("ABC"), 0, {}, 0, QString(), QString(), QStringLiteral("ABC"), 0, 0,
         1},
        {"typed number with an apostrophe", QStringLiteral("A-001"), 3, QStringLiteral("A-0'7"), 0,
         QStringLiteral("A-"), QStringLiteral("0"), QStringLiteral("'7"), 1, 1, 3},
        {"trailing blanks leave the suffix", QStringLiteral("N15 / x  "), 2, {}, 0, QStringLiteral("N"),
         QStringLiteral("15"), QStringLiteral(" / x"), 2, 16, 2},
    };
    for (const TSplitCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TReeInfo info;
        info.N_START = c.Template;
        info.N_POS = c.Pos;
        QString prefix, suffix, numeric;
        qint64 counter = c.CounterIn;
        // The template's position also cuts another number: 12/0001 at 4 splits 13/0015 into 13/
        // and 0015, where a scan from the left would meet 13 first. The counter goes in and comes
        // out, hence the local copy.
        const int width = SplitDocNumber(info, prefix, suffix, numeric, counter, c.Number);
        EXPECT_EQ(prefix, c.Prefix);
        EXPECT_EQ(numeric, c.Numeric);
        EXPECT_EQ(suffix, c.Suffix);
        EXPECT_EQ(width, c.Width);
        EXPECT_EQ(counter, c.Counter);
        EXPECT_EQ(info.N_POS, c.PosAfter);
    }
}

struct TApplyCase {
    const char* Name;
    QString Template;
    int Pos;
    // Limits the finished number: LONGPREFIX-0002/X has 17 characters and 14 leaves
    // LONGPREFIX-000; AB 2 CD cut to 5 also loses the blank left at its end. Rows with 1 expect
    // longer numbers whole, so 1 sets no limit.
    int MaxLength;
    // Trimmed, then filled on the left to the width of the template's numeric part, with zeros or
    // blanks as the template has them: 42 becomes 0042 for 0001.
    QString Digits;
    QString Number;
    // Moves left by one for each prefix character given up to a longer counter: 1000 in AB-99
    // needs two extra places, so 4 becomes 2. A blank prefix gives up nothing and the position
    // stays.
    int PosAfter;
};

TEST(ApplyNumericPart, TableOfCases)
{
    const TApplyCase cases[] = {
        {"zeros kept", QStringLiteral("АБ-000125/К"), 4, 1, QStringLiteral("126"), QStringLiteral("АБ-000126/К"), 4},
        {"blank fill without prefix", QStringLiteral("   7"), 1, 1, QStringLiteral("8"), QStringLiteral("   8"), 1},
        {"empty template pads to eight", QString(), 0, 1, QStringLiteral("1"), QStringLiteral("       1"), 1},
        {"empty template at position 1", QString(), 1, 1, QStringLiteral("1"), QStringLiteral("1"), 1},
        // A non-blank prefix gives way to an extra digit.
        {"prefix gives way", QStringLiteral("AB-999"), 4, 1, QStringLiteral("1000"), QStringLiteral("AB1000"), 3},
        {"two extra digits", QStringLiteral("AB-99"), 4, 1, QStringLiteral("1000"), QStringLiteral("A1000"), 2},
        // A blank prefix does not give way: the number grows.
        {"blank prefix grows", QStringLiteral("  99"), 3, 1, QStringLiteral("100"), QStringLiteral("  100"), 3},
        {"digits trimmed", QStringLiteral("N-0001"), 3, 1, QStringLiteral(" 42 "), QStringLiteral("N-0042"), 3},
        {"cut to the counter width", QStringLiteral("LONGPREFIX-0001/X"), 12, 14, QStringLiteral("2"),
         QStringLiteral("LONGPREFIX-000"), 12},
        {"cut leaves no trailing blank", QStringLiteral("AB 1 CD"), 4, 5, QStringLiteral("2"), QStringLiteral("AB 2"),
         4},
        {"template without digits", QStringLiteral("ABC"), 0, 1, QStringLiteral("5"), QStringLiteral("5ABC"), 1},
    };
    for (const TApplyCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TReeInfo info;
        info.N_START = c.Template;
        info.N_POS = c.Pos;
        info.MaxNumberLength = c.MaxLength;
        EXPECT_EQ(ApplyNumericPart(info, c.Digits), c.Number);
        EXPECT_EQ(info.N_POS, c.PosAfter);
    }
}

struct TPeriodCase {
    // Cyrillic К and Latin Q both mean the quarter, Cyrillic М and Latin M the month; Г gives the
    // calendar year, and so does the unlisted X.
    QChar Letter;
    // End is the first day after the period, not its last day: 15 November 2021 falls in the
    // quarter from 1 October 2021 up to 1 January 2022.
    TNullDate Date, First, End;
    const char* Text;
};

TEST(GetNumberingPeriod, TableOfCases)
{
    const TPeriodCase cases[] = {
        {u'К', Day(2021, 11, 15), Day(2021, 10, 1), Day(2022, 1, 1), "4-й квартал 2021 года"},
        {u'Q', Day(2021, 4, 1), Day(2021, 4, 1), Day(2021, 7, 1), "2-й квартал 2021 года"},
        {u'К', Day(2021, 3, 31), Day(2021, 1, 1), Day(2021, 4, 1), "1-й квартал 2021 года"},
        {u'М', Day(2021, 3, 15), Day(2021, 3, 1), Day(2021, 4, 1), "март 2021 года"},
        {u'M', Day(2021, 12, 31), Day(2021, 12, 1), Day(2022, 1, 1), "декабрь 2021 года"},
        {u'Г', Day(2020, 2, 29), Day(2020, 1, 1), Day(2021, 1, 1), "2020 год"},
        {u'X', Day(2021, 6, 1), Day(2021, 1, 1), Day(2022, 1, 1), "2021 год"},
    };
    for (const TPeriodCase& c : cases) {
        SCOPED_TRACE(QString(c.Letter).toStdString());
        TNullDate first, end;
        QString text;
        GetNumberingPeriod(c.Letter, c.Date, first, end, text);
        EXPECT_TRUE(first == c.First);
        EXPECT_TRUE(end == c.End);
        EXPECT_EQ(text, QString::fromUtf8(c.Text));
    }
}

TEST(NumberingLetter, NoPeriodLetters)
{
    // Blank text and the letter в set no period, while a lower-case м does; a whole word such as
    // квартал gives its first letter in upper case. GetNumberingPeriod cannot answer this, as it
    // returns a year for X too.
    EXPECT_FALSE(HasNumberingPeriod(NumberingLetter(QString())));
    EXPECT_FALSE(HasNumberingPeriod(NumberingLetter(QStringLiteral("  "))));
    EXPECT_FALSE(HasNumberingPeriod(NumberingLetter(QStringLiteral("в"))));
    EXPECT_TRUE(HasNumberingPeriod(NumberingLetter(QStringLiteral("м"))));
    EXPECT_EQ(NumberingLetter(QStringLiteral("квартал")), QChar(u'К'));
}

}  // namespace
