/*
 * Checks the period codes kept as plain digit strings: a year with a two-digit month, or a year
 * with a one-digit quarter. The recognisers come first, then the conversions between the two
 * forms, then the field checks, which return an empty string for good input and the message for
 * the user otherwise.
 */
#include "controls/PeriodCodes.h"

#include <gtest/gtest.h>

TEST(PeriodCodes, MonthsAndQuarters)
{
    for (const char* ok : {"202401", "202412", "199901"})
        EXPECT_TRUE(IsMonthCode(QString::fromLatin1(ok))) << ok;
    for (const char* bad : {"202400", "202413", "20241", "2024011", "2024a1", ""})
        EXPECT_FALSE(IsMonthCode(QString::fromLatin1(bad))) << bad;
    // The accepted years run from 1997 to 2100: the quarters just outside, "19961" and "21011",
    // are refused below. Month codes have no such lower limit, as "199901" passes above.
    for (const char* ok : {"19971", "21004", "20243"})
        EXPECT_TRUE(IsQuarterCode(QString::fromLatin1(ok))) << ok;
    for (const char* bad : {"19961", "21011", "20245", "20240", "2024", "x0241"})
        EXPECT_FALSE(IsQuarterCode(QString::fromLatin1(bad))) << bad;
}

TEST(PeriodCodes, QuarterAndFirstMonth)
{
    EXPECT_EQ(QuarterFirstMonth(QStringLiteral("20241")), QStringLiteral("202401"));
    EXPECT_EQ(QuarterFirstMonth(QStringLiteral("20244")), QStringLiteral("202410"));
    // Input that is not a valid code of the expected kind gives an empty string, even a valid
    // month code passed as a quarter.
    EXPECT_EQ(QuarterFirstMonth(QStringLiteral("20245")), QString());
    EXPECT_EQ(QuarterFirstMonth(QStringLiteral("202401")), QString());
    // March closes quarter 1 and April opens quarter 2, so these two cases pin the boundary.
    EXPECT_EQ(MonthQuarter(QStringLiteral("202403")), QStringLiteral("20241"));
    EXPECT_EQ(MonthQuarter(QStringLiteral("202404")), QStringLiteral("20242"));
    EXPECT_EQ(MonthQuarter(QStringLiteral("202412")), QStringLiteral("20244"));
    EXPECT_EQ(MonthQuarter(QStringLiteral("202413")), QString());
}

TEST(PeriodCodes, FieldVerdicts)
{
    const QString both = QStringLiteral("Здесь формат \"ггггмм\" или \"ггггк\".");
    const QString month = QStringLiteral("Здесь формат \"ггггмм\"");
    const QString some = QStringLiteral("Какой-то месяц задать надо.");
    const QString quarter = QStringLiteral("Здесь формат \"ггггк\".");
    struct Case {
        const char* text;
        bool required, quarters;
        QString verdict;
    };
    // An empty text fails only when the field is required. It has its own message when months
    // alone are allowed, and the general format message when quarters are allowed too.
    const Case cases[] = {
        {"202401", true, false, {}}, {"202412", true, false, {}}, {"202400", true, false, month},
        {"202413", true, false, month}, {"20241", true, false, month}, {"", true, false, some},
        {"", false, false, {}}, {"20241", true, true, {}}, {"21004", true, true, {}},
        {"19961", true, true, both}, {"20245", true, true, both}, {"202401", true, true, {}},
        {"202413", true, true, both}, {"", true, true, both}, {"", false, true, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckMonthField(QString::fromLatin1(c.text), c.required, c.quarters), c.verdict)
            << c.text << " " << c.required << c.quarters;
    EXPECT_EQ(CheckQuarterField(QStringLiteral("20243"), true), QString());
    EXPECT_EQ(CheckQuarterField(QStringLiteral("20245"), false), quarter);
    EXPECT_EQ(CheckQuarterField(QString(), true), quarter);
    EXPECT_EQ(CheckQuarterField(QString(), false), QString());
    EXPECT_EQ(CheckQuarterField(QStringLiteral("2024"), false), quarter);
}
