/*
 * Keeps one selected date and works out from it a month grid of seven columns and six rows, with
 * weekday names in row 0, and a highlighted period. The grid rests on m_offset, the day number of
 * the top left cell, from which cells and dates are converted both ways. The setters, the month
 * and year steps and clicks go through SetCalendarDate, which drops invalid or unchanged dates and
 * otherwise refreshes offset, period and listeners.
 */
#include "tableforms/TfCalendar.h"

#include <QLocale>

#include <algorithm>

QLocale TfCalendarLocale()
{
    return QLocale(QLocale::Russian, QLocale::Russia);
}

namespace {

// 1 Sunday to 7 Saturday.
int WeekdayFromSunday(const QDate& date)
{
    return date.dayOfWeek() % 7 + 1;
}

// Gives 1 when the 1st falls in column 0, and down to -5 otherwise. With startOfWeek 1 and a month
// beginning on Wednesday, 2 - (4 - 1 + 7) % 7 = -1, so the 1st stands in column 2. A result of 2
// would leave the 1st off the grid; -5 puts it in the last column.
int OffsetOf(const QDate& date, int startOfWeek)
{
    const QDate first(date.year(), date.month(), 1);
    const int offset = 2 - (WeekdayFromSunday(first) - startOfWeek + 7) % 7;
    return offset == 2 ? -5 : offset;
}

}  // namespace

TTfCalendar::TTfCalendar() : m_date(QDate::currentDate())
{
    m_offset = OffsetOf(m_date, m_startOfWeek);
}

void TTfCalendar::SetCalendarDate(const QDate& date)
{
    if (!date.isValid() || date == m_date)
        return;
    m_date = date;
    UpdateCalendar();
}

void TTfCalendar::SetYear(int year)
{
    // The day is cut to the length of the target month: 29 February 2024 becomes 28 February 2023.
    // Year 0 has no valid dates in QDate, so the result is invalid and ignored.
    SetCalendarDate(QDate(year, Month(), std::min(Day(), QDate(year, Month(), 1).daysInMonth())));
}

void TTfCalendar::SetMonth(int month)
{
    if (month < 1 || month > 12)
        return;
    SetCalendarDate(QDate(Year(), month, std::min(Day(), QDate(Year(), month, 1).daysInMonth())));
}

void TTfCalendar::SetDay(int day)
{
    SetCalendarDate(QDate(Year(), Month(), day));
}

void TTfCalendar::SetStartOfWeek(int day)
{
    if (day == m_startOfWeek || day < 0 || day > 1)
        return;
    m_startOfWeek = day;
    UpdateCalendar();
}

void TTfCalendar::MoveMonth(int step)
{
    int year = Year();
    int month = Month();
    for (; step > 0; --step)
        NextMonthOf(year, month);
    for (; step < 0; ++step)
        PrevMonthOf(year, month);
    SetCalendarDate(QDate(year, month, std::min(Day(), QDate(year, month, 1).daysInMonth())));
}

void TTfCalendar::MoveYear(int step)
{
    SetYear(Year() + step);
}

void TTfCalendar::SetPeriodMode(int mode)
{
    m_periodMode = mode;
    Change();
}

int TTfCalendar::CurrentColumn() const
{
    // With offset -1, day 15 gives 16 % 7 = column 2 and, in CurrentRow, 16 / 7 + 1 = row 3;
    // DayNum turns them back into -1 + 2 + 14 = 15. The offset never exceeds 1, so the difference
    // is not negative.
    return (Day() - m_offset) % 7;
}

int TTfCalendar::CurrentRow() const
{
    return (Day() - m_offset) / 7 + 1;
}

int TTfCalendar::DayNum(int column, int row) const
{
    return m_offset + column + 7 * (row - 1);
}

QDate TTfCalendar::CellDate(int column, int row) const
{
    const int day = DayNum(column, row);
    const int length = m_date.daysInMonth();
    int year = Year();
    int month = Month();
    if (day < 1) {
        PrevMonthOf(year, month);
        // Day 0 is the last day of the previous month, -1 the one before it.
        return QDate(year, month, day + DaysInPrevMonth());
    }
    if (day > length) {
        NextMonthOf(year, month);
        return QDate(year, month, day - length);
    }
    return QDate(year, month, day);
}

bool TTfCalendar::InShownMonth(int column, int row) const
{
    const int day = DayNum(column, row);
    return day >= 1 && day <= m_date.daysInMonth();
}

QString TTfCalendar::CellText(int column, int row) const
{
    if (row == 0) {
        // 0 Sunday; QLocale counts 1 Monday to 7 Sunday.
        const int weekday = (column + m_startOfWeek) % 7;
        return TfCalendarLocale().dayName(weekday == 0 ? 7 : weekday, QLocale::ShortFormat);
    }
    return QString::number(CellDate(column, row).day());
}

bool TTfCalendar::InPeriod(int column, int row) const
{
    if (row < 1 || m_periodMode == pmDay || m_periodStart.isNull())
        return false;
    const QDate date = CellDate(column, row);
    return date >= m_periodStart && date <= m_periodEnd;
}

int TTfCalendar::DaysInPrevMonth() const
{
    int year = Year();
    int month = Month();
    PrevMonthOf(year, month);
    return QDate(year, month, 1).daysInMonth();
}

void TTfCalendar::PrevMonthOf(int& year, int& month)
{
    if (--month < 1) {
        month = 12;
        --year;
    }
}

void TTfCalendar::NextMonthOf(int& year, int& month)
{
    if (++month > 12) {
        month = 1;
        ++year;
    }
}

void TTfCalendar::Click(int column, int row)
{
    if (row < 1 || row > 6 || column < 0 || column > 6)
        return;
    // A cell of a neighbouring month also turns the calendar to that month.
    SetCalendarDate(CellDate(column, row));
}

void TTfCalendar::UpdateCalendar()
{
    // The offset must come first: UpdatePeriod, reached through Change, derives its row and dates
    // from it.
    m_offset = OffsetOf(m_date, m_startOfWeek);
    Repaint();
    Change();
}

void TTfCalendar::Change()
{
    // The period is settled before Changed, so a listener reads the new bounds.
    UpdatePeriod();
    Changed();
}

void TTfCalendar::UpdatePeriod()
{
    QDate start;
    QDate end;
    const int row = CurrentRow();
    switch (m_periodMode) {
    case pmWorkWeek:
        start = CellDate(0, row);
        end = CellDate(4, row);
        break;
    case pmWeek:
        start = CellDate(0, row);
        end = CellDate(6, row);
        break;
    case pmMonth:
        start = QDate(Year(), Month(), 1);
        end = QDate(Year(), Month(), m_date.daysInMonth());
        break;
    default: start = end = m_date; break;
    }
    if (start != m_periodStart || end != m_periodEnd) {
        m_periodStart = start;
        m_periodEnd = end;
        Repaint();
    }
}
