// The working-day calendar: what the holiday rows make of a month, and the
// colours of its days.
#include "documents/CalendarRows.h"

#include <gtest/gtest.h>

namespace {

TEST(CalendarMonth, WeekendsWithoutRows)
{
    // March 2009 begins on a Sunday: offset 6.
    const TCalendarMonth m = BuildCalendarMonth(2009, 3, {});
    EXPECT_EQ(m.Offset, 6);
    EXPECT_EQ(m.Days, 31);
    EXPECT_EQ(DayOf(m, 1).WeekDay, 7);
    EXPECT_EQ(DayOf(m, 1).Class, 1);
    EXPECT_EQ(DayOf(m, 1).Kind, 0);
    EXPECT_EQ(DayOf(m, 7).Class, 2) << "a Saturday";
    EXPECT_EQ(DayOf(m, 7).Kind, 2);
    EXPECT_EQ(DayOf(m, 2).Class, 3);
    EXPECT_EQ(DayOf(m, 2).Kind, 1);
    EXPECT_EQ(m.WorkingDays, 22);
    EXPECT_EQ(DaysInMonth(1900, 2), 28);
    EXPECT_EQ(DaysInMonth(2000, 2), 29);
    EXPECT_EQ(DaysInMonth(2009, 2), 28);
    EXPECT_EQ(DaysInMonth(2004, 2), 29);
}

TEST(CalendarMonth, HolidayRowsMoveDaysOff)
{
    const struct {
        const char* name;
        std::vector<TKalDay> rows;
        int year, month, day;
        int dayClass, kind;
        bool preHoliday;
    } cases[] = {
        // 8 March 2009 is a Sunday: Monday the 9th becomes a day off.
        {"Sunday holiday", {Row("08.03.2009", 3)}, 2009, 3, 9, 1, 0, false},
        {"its own row wins", {Row("08.03.2009", 3), Row("09.03.2009", 1)}, 2009, 3, 9, 3, 1, false},
        // 7 March 2009 is a Saturday: Monday the 9th becomes Saturday-like.
        {"Saturday holiday", {Row("07.03.2009", 3)}, 2009, 3, 9, 2, 2, false},
        // 31 May 2009 (Sunday) moves a day off into June.
        {"from the month before", {Row("31.05.2009", 3)}, 2009, 6, 1, 1, 0, false},
        {"every year", {Row("01.01", 0)}, 2009, 1, 1, 1, 3, false},
        {"a dated row overrides", {Row("01.01", 0), Row("01.01.2009", 1)}, 2009, 1, 1, 3, 1, false},
        // 1 April 2009 a holiday: 31 March is a pre-holiday day.
        {"next month's holiday", {Row("01.04.2009", 3)}, 2009, 3, 31, 3, 1, true},
        {"pre-holiday mark", {Row("10.03.2009", 1, "+")}, 2009, 3, 10, 3, 1, true},
        {"worked Saturday", {Row("14.03.2009", 1)}, 2009, 3, 14, 3, 1, false},
    };
    for (const auto& c : cases) {
        const TCalendarMonth m = BuildCalendarMonth(c.year, c.month, Sorted(c.rows));
        const TCalDay& d = DayOf(m, c.day);
        EXPECT_EQ(d.Class, c.dayClass) << c.name;
        EXPECT_EQ(d.Kind, c.kind) << c.name;
        EXPECT_EQ(d.PreHoliday, c.preHoliday) << c.name;
    }
    // A worked Saturday counts.
    EXPECT_EQ(BuildCalendarMonth(2009, 3, {Row("14.03.2009", 1)}).WorkingDays, 23);
}

TEST(CalendarMonth, RowsApplyOnlyWithinTheirDates)
{
    TKalDay expired = Row("01.01", 0);
    expired.DATE_K = TNullDate(EncodeDate(2008, 12, 31));
    EXPECT_EQ(DayOf(BuildCalendarMonth(2009, 1, {expired}), 1).Kind, 1) << "1 January 2009 is a Thursday";
    TKalDay later = Row("01.01", 0);
    later.DATE_N = TNullDate(EncodeDate(2010, 1, 1));
    EXPECT_EQ(DayOf(BuildCalendarMonth(2009, 1, {later}), 1).Kind, 1);
    EXPECT_EQ(DayOf(BuildCalendarMonth(2010, 1, {later}), 1).Kind, 3);
}

TEST(CalendarColors, DayAndFontColours)
{
    ResetCalendarSettings();
    EXPECT_EQ(CalendarDayColor(3, 1, false, 7), 255u);
    EXPECT_EQ(CalendarDayColor(0, 1, false, 7), 255u);
    EXPECT_EQ(CalendarDayColor(2, 2, false, 7), 65535u);
    EXPECT_EQ(CalendarDayColor(1, 3, true, 7), 16777215u);
    EXPECT_EQ(CalendarDayColor(1, 3, false, 7), 7u);
    EXPECT_EQ(CalendarDayFontColor(3, 1, 0), 16777215u);
    EXPECT_EQ(CalendarDayFontColor(1, 2, 0), 0u) << "yellow Saturdays keep dark text";
}

}  // namespace
