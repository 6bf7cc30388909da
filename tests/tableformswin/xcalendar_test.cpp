// The table-form calendar offscreen: the previous month's days in grey
// before a first day in the last column, a work week drawn in navy across
// the month's end, and a click on a grey day moving the calendar there.
#include "Screenshots.h"

#include "tableformswin/XCalendar.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace {

QColor Corner(TXCalendar& c, int column, int row)
{
    const QImage image = c.grab().toImage();
    const QRect r = c.CellRect(column, row);
    return QColor(image.pixel(r.left() + 2, r.top() + 2));
}

TEST(XCalendarWindow, GreyDaysNavyPeriodAndClicks)
{
    TXCalendar c;
    c.resize(280, 196);
    int changes = 0;
    c.OnChange = [&](TXCalendar*) { ++changes; };
    c.show();
    c.SetCalendarDate(QDate(2024, 9, 10));  // 1 September 2024, a Sunday: the last column
    QApplication::processEvents();
    EXPECT_EQ(c.MonthOffset(), -5);
    EXPECT_EQ(c.CellText(0, 1), "26");
    EXPECT_EQ(c.CellText(6, 1), "1");
    SaveScreenshot(&c, QStringLiteral("xcalendar_first_day_last_column"));

    // A work week across the month's end, drawn in navy but the selected day.
    c.SetCalendarDate(QDate(2024, 10, 30));
    c.SetPeriodMode(TTfCalendar::pmWorkWeek);
    EXPECT_EQ(c.PeriodStart(), QDate(2024, 10, 28));
    EXPECT_EQ(c.PeriodEnd(), QDate(2024, 11, 1));
    const int row = c.CurrentRow();
    for (int column : {0, 1, 3, 4})
        EXPECT_EQ(Corner(c, column, row), QColor(0, 0, 128)) << column;
    EXPECT_NE(Corner(c, 2, row), QColor(0, 0, 128)) << "the selected day keeps the selection's colour";
    EXPECT_NE(Corner(c, 5, row), QColor(0, 0, 128)) << "Saturday is no work day";
    SaveScreenshot(&c, QStringLiteral("xcalendar_work_week"));

    // A grey day of November clicked: the calendar moves there.
    changes = 0;
    const QPoint at = c.CellRect(6, row).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, c.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&c, &press);
    EXPECT_EQ(c.CalendarDate(), QDate(2024, 11, 3));
    EXPECT_GT(changes, 0);
    EXPECT_EQ(c.PeriodStart(), QDate(2024, 10, 28)) << "the week stays the same across the month";
    EXPECT_TRUE(c.InShownMonth(c.CurrentColumn(), c.CurrentRow()));
    SaveScreenshot(&c, QStringLiteral("xcalendar_grey_day_clicked"));
}

}  // namespace
