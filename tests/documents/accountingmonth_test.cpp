// Accounting months and quarters: their checks and conversions.
#include "documents/AccountingMonthFixture.h"

namespace {

// Each row runs twice with the same expected verdict: the last argument false lets a refusal show
// its box, true keeps it quiet.
TEST_F(AccountingMonth, MonthTextCheck)
{
    const struct {
        const char* text;
        // Decides what blank text means: three spaces pass when this is false, while an empty text
        // fails when it is true, with a message other than the format one.
        bool required;
        bool valid;
        const char* message;
    } cases[] = {
        {"200912", true, true, nullptr},
        {"200913", true, false, "Здесь формат \"ггггмм\""},
        {"200900", true, false, "Здесь формат \"ггггмм\""},
        {"20091", true, false, "Здесь формат \"ггггмм\""},
        {"2009ab", true, false, "Здесь формат \"ггггмм\""},
        {"20a912", true, false, "Здесь формат \"ггггмм\""},
        {"   ", false, true, nullptr},
        {"", true, false, "Какой-то месяц задать надо."},
    };
    for (const auto& c : cases) {
        boxes.clear();
        EXPECT_EQ(ValidateMonthText(QString::fromUtf8(c.text), c.required, false), c.valid) << c.text;
        EXPECT_EQ(boxes, c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList()) << c.text;
        boxes.clear();
        EXPECT_EQ(ValidateMonthText(QString::fromUtf8(c.text), c.required, true), c.valid) << c.text;
        EXPECT_TRUE(boxes.isEmpty()) << "quiet";
    }
}

TEST_F(AccountingMonth, ConversionsAndDays)
{
    // The quarter is (month - 1) / 3 + 1, so month 11 gives 4. The way back takes the quarter's
    // first month: quarter 3 gives (3 - 1) * 3 + 1 = 07. Text that is no valid month or quarter
    // gives an empty string here, not an exception.
    EXPECT_EQ(MonthToQuarterText("200911"), "20094");
    EXPECT_EQ(MonthToQuarterText("200901"), "20091");
    EXPECT_EQ(MonthToQuarterText("2009ab"), "");
    EXPECT_EQ(MonthToQuarterText("200913"), "");
    EXPECT_EQ(QuarterToMonthText("20093"), "200907");
    EXPECT_EQ(QuarterToMonthText("20095"), "");
    EXPECT_EQ(QuarterToMonthText("2009"), "");
    auto dayText = [](const TNullDate& d) {
        quint16 y, m, day;
        d.DecodeDate(y, m, day);
        return QString::asprintf("%02d.%02d.%04d", day, m, y);
    };
    // True asks for the month's last day, so February depends on the leap year; false gives the
    // first day.
    EXPECT_EQ(dayText(MonthTextToDate("200902", true)), "28.02.2009");
    EXPECT_EQ(dayText(MonthTextToDate("200402", true)), "29.02.2004");
    EXPECT_EQ(dayText(MonthTextToDate("200412", true)), "31.12.2004");
    EXPECT_EQ(dayText(MonthTextToDate("200402", false)), "01.02.2004");
    try {
        MonthTextToDate("200413", false);
        // Reached only when nothing was thrown; without it a missing exception would let the test
        // pass.
        ADD_FAILURE() << "a wrong month raises";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Неверный формат месяца, надо: ггггмм");
    }
    EXPECT_EQ(GetCurrentCalcMonth(), "199901") << "the declared default";
}

}  // namespace
