/*
 * Checks the number helpers: reading a leading number from text, rounding doubles and currency
 * amounts, and writing numbers into fixed-width fields. The fixture registers a switch that
 * answers false before each test, so rounding starts from the plain rule; one test swaps in a
 * switch of its own and flips it. Tests that depend on the decimal separator set it themselves,
 * since the fixture only saves it and puts it back.
 */
#include "common/NumUtils.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace {

// The decimal separator and rounding switch are process-wide: each test puts
// them back.
class NumUtils : public ::testing::Test {
protected:
    // The off switch must be registered before the test body runs, because UseRoundN throws
    // EServiceMissing when there is none.
    void SetUp() override
    {
        m_separator = FormatSettings().DecimalSeparator;
        TService<IRoundingSwitch>::Register(&m_off);
    }
    void TearDown() override
    {
        FormatSettings().DecimalSeparator = m_separator;
        // Registers null rather than an earlier switch: m_off dies with the fixture, and a test
        // may have left a local switch of its own registered.
        TService<IRoundingSwitch>::Register(nullptr);
    }

private:
    struct TOff : IRoundingSwitch {
        bool UseRoundN() override { return false; }
    } m_off;
    QChar m_separator;
};

constexpr double kInf = std::numeric_limits<double>::infinity();

}  // namespace

TEST_F(NumUtils, TextToFloatReadsTheLeadingNumber)
{
    // Reading skips leading blanks and stops where the number stops making sense: "1e+" has an
    // exponent without digits, so only the 1 counts. No usable digit gives 0, as in "- 5". Too
    // large a number gives infinity, too small a one 0.
    struct {
        const char* text;
        double value;
    } cases[] = {
        {"  12.5abc", 12.5}, {"-3e2x", -300}, {"+7", 7},     {"1e", 1},       {"1e+", 1},
        {"2E-1", 0.2},       {".5", 0.5},     {"5.", 5},     {".", 0},        {"-.", 0},
        {"abc", 0},          {"", 0},         {"1,5", 1},    {"\t\n 2", 2},   {"- 5", 0},
        {"1e400", kInf},     {"-1e400", -kInf}, {"1e-400", 0}, {"007", 7},    {"1.2.3", 1.2},
        {"٣", 0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(TextToFloat(QString::fromUtf8(c.text)), c.value) << c.text;
    // Independent of the decimal separator of the settings.
    FormatSettings().DecimalSeparator = u',';
    EXPECT_DOUBLE_EQ(TextToFloat("3.25"), 3.25);
}

TEST_F(NumUtils, RoundValueHalvesAwayFromZero)
{
    // n counts decimal places, and a negative n rounds left of the point: 1250 to -2 gives 1300,
    // but 1249 gives 1200. 4503599627370497 is 2^52 + 1, where a double has no fraction left to
    // round.
    struct {
        double x;
        int n;
        double expected;
    } cases[] = {
        {2.5, 0, 3},           {-2.5, 0, -3},          {2.4999, 0, 2},
        {1234.5678, 2, 1234.57}, {-1234.5678, 2, -1234.57},
        {1250, -2, 1300},      {-1250, -2, -1300},     {1249, -2, 1200},
        {1.005, 2, 1.0},  // its binary value lies below the half
        {0.125, 2, 0.13},      {7, 0, 7},
        {1e300, 400, 1e300},   {1.5, -400, 0},         {4503599627370497.0, 0, 4503599627370497.0},
        {kInf, 2, kInf},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(RoundValue(c.x, c.n), c.expected) << c.x << " to " << c.n;
    // Not-a-number equals nothing, itself included, so it cannot be a row of the table.
    EXPECT_TRUE(std::isnan(RoundValue(std::nan(""), 2)));
    // A negative value that rounds to nothing gives a plain zero.
    EXPECT_FALSE(std::signbit(RoundValue(-0.001, 2)));
}

TEST_F(NumUtils, RoundingSwitchTakesTheTolerantRule)
{
    // The places come first here, unlike in RoundValue. 1.005 is stored just below the half and is
    // still lifted to 1.01; 1.004 lies too far below.
    EXPECT_DOUBLE_EQ(RoundValueTolerant(2, 1.005), 1.01);
    EXPECT_DOUBLE_EQ(RoundValueTolerant(2, -1.005), -1.01);
    EXPECT_DOUBLE_EQ(RoundValueTolerant(2, 1.004), 1.0);
    EXPECT_DOUBLE_EQ(RoundValueTolerant(0, 2.5), 3);

    // Without the users folder nobody owns the switch: rounding says so.
    TService<IRoundingSwitch>::Register(nullptr);
    EXPECT_THROW(UseRoundN(), EServiceMissing);
    struct TSwitch : IRoundingSwitch {
        bool on = false;
        bool UseRoundN() override { return on; }
    } rounding;
    TService<IRoundingSwitch>::Register(&rounding);
    EXPECT_FALSE(UseRoundN());
    EXPECT_DOUBLE_EQ(RoundValue(1.005, 2), 1.0);
    FormatSettings().DecimalSeparator = u'.';
    bool& on = rounding.on;
    // The switch is asked again on later calls, so flipping the flag changes the next result
    // without a new registration.
    on = true;
    EXPECT_TRUE(UseRoundN());
    EXPECT_DOUBLE_EQ(RoundValue(1.005, 2), 1.01);
    EXPECT_EQ(NumberToText(1.005, 6, 2), "  1.01");
    on = false;
    EXPECT_DOUBLE_EQ(RoundValue(1.005, 2), 1.0);
}

TEST_F(NumUtils, RoundCurrency)
{
    // The limits end in 5807 and 5808, more than half of 10000, so rounding to whole units would
    // normally go outward to 9223372036854780000, which does not fit a qint64.
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    // Amounts count ten-thousandths: 12345 is 1.2345, and two places make it 12300. From four
    // places up nothing changes.
    struct {
        qint64 amount;
        int n;
        qint64 expected;
    } cases[] = {
        {12345, 2, 12300},          {-12350, 2, -12400},  {12349, 3, 12350},
        {12345, 4, 12345},          {12345, 5, 12345},    {12345, 9, 12345},
        {15000, 0, 20000},          {-15000, 0, -20000},  {14999, 0, 10000},
        {1234567, -1, 1200000},     {1250000, -1, 1300000},     {0, 2, 0},
        // Places far below -5 are rounded, not overflowed.
        {15000000000LL, -6, 20000000000LL},
        {123, -30, 0},
        // No room above the largest amount: it is rounded toward zero.
        {kMax, 0, kMax / 10000 * 10000},
        {kMin, 0, -(kMax / 10000 * 10000)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RoundCurrency(Currency(c.amount), c.n).Val, c.expected) << c.amount << " to " << c.n;
}

TEST_F(NumUtils, NumberToTextIsFixedWidth)
{
    FormatSettings().DecimalSeparator = u'.';
    // A number that does not fit becomes asterisks: 1234.57 needs seven characters, so width 6
    // shows none of it. Width -6 with -1 decimals rounds 12.5 to tens, yet writes one decimal in
    // six characters.
    struct {
        double x;
        int width, decimals;
        const char* text;
    } cases[] = {
        {1234.567, 6, 2, "******"},  {1234.567, 7, 2, "1234.57"}, {3.5, 6, 0, "     4"},
        {-3.5, 6, 0, "    -4"},     {1.5, 6, 2, "  1.50"},      {-0.001, 6, 2, "  0.00"},
        {12.0, 0, 0, ""},           {12.5, -6, -1, "  10.0"},   {1e300, 10, 2, "**********"},
        {5, 3, 1000000, "***"},     {0, 4, 0, "   0"},          {-1234.5, 8, 0, "   -1235"},
        {0.000001, 10, 8, "0.00000100"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NumberToText(c.x, c.width, c.decimals), QString::fromUtf8(c.text))
            << c.x << " " << c.width << " " << c.decimals;
    EXPECT_EQ(NumberToText(std::nan(""), 5, 0), "  NAN");
    EXPECT_EQ(NumberToText(-kInf, 5, 0), " -INF");
    // The usual widths and very wide ones are built apart; both pad alike.
    for (int width : {1024, 1025})
        EXPECT_EQ(NumberToText(-2.5, width, 1), QString(width - 4, u' ') + QStringLiteral("-2.5")) << width;

    FormatSettings().DecimalSeparator = u',';
    EXPECT_EQ(NumberToText(1.5, 6, 2), "  1,50");
    EXPECT_EQ(NumberToTextBlankZero(0, 4, 2), "    ");
    EXPECT_EQ(NumberToTextBlankZero(2, 4, 1), " 2,0");
}

TEST_F(NumUtils, CurrencyAndDates)
{
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    EXPECT_EQ(AbsCurrency(Currency(-5)).Val, 5);
    // The smallest qint64 has no positive counterpart, so the result stops at the largest value
    // instead of overflowing.
    EXPECT_EQ(AbsCurrency(Currency(kMin)).Val, kMax);
    EXPECT_EQ(NegateCurrency(Currency(5)).Val, -5);
    EXPECT_EQ(NegateCurrency(Currency(kMin)).Val, kMax);
    // The right side is in whole units, the left in ten-thousandths: 9999 is 0.9999, below 1,
    // while 10000 is exactly 1.
    EXPECT_TRUE(CurrencyLessThan(Currency(9999), 1));
    EXPECT_FALSE(CurrencyLessThan(Currency(10000), 1));
    EXPECT_TRUE(CurrencyLessThan(Currency(-10001), -1));
    // INT_MIN times 10000 is about -2.1e13, which an int cannot hold, so the comparison needs 64
    // bits.
    EXPECT_TRUE(CurrencyLessThan(Currency(kMin + 1), INT_MIN));
    EXPECT_FALSE(CurrencyLessThan(Currency(kMax), INT_MAX));
    EXPECT_DOUBLE_EQ(CombineDateTime(TDateTime(45000), TDateTime(0.75)).Val, 45000.75);
}
