#pragma once
// The month calendar of table-form windows without its window: a grid of 7
// columns and 7 rows, row 0 the day names, the rows below the days, those
// of the neighbouring months in the cells the month leaves free. A period
// (a day, a work week, a week or the month) follows the current cell.
#include <QDate>
#include <QLocale>
#include <QString>

// The day and month names of table-form calendars: Russian whatever the
// program's locale, as the window's calendar panel shows them.
QLocale TfCalendarLocale();

class TTfCalendar {
public:
    enum TPeriodMode : unsigned char { pmDay = 0, pmWorkWeek = 1, pmWeek = 2, pmMonth = 3 };

    TTfCalendar();
    virtual ~TTfCalendar() = default;

    int Year() const { return m_date.year(); }
    int Month() const { return m_date.month(); }
    int Day() const { return m_date.day(); }
    QDate CalendarDate() const { return m_date; }
    // A new date rebuilds the month and signals a change.
    void SetCalendarDate(const QDate& date);
    void SetYear(int year);
    void SetMonth(int month);
    void SetDay(int day);
    // 0 Sunday, 1 Monday.
    int StartOfWeek() const { return m_startOfWeek; }
    void SetStartOfWeek(int day);
    // A month or year on (+1) or back (-1); a 29 February becomes the 28th
    // in a year without it.
    void MoveMonth(int step);
    void MoveYear(int step);

    int PeriodMode() const { return m_periodMode; }
    void SetPeriodMode(int mode);
    QDate PeriodStart() const { return m_periodStart; }
    QDate PeriodEnd() const { return m_periodEnd; }
    // The day shown in column 0 of row 1.
    int MonthOffset() const { return m_offset; }

    // The cell of the calendar date.
    int CurrentColumn() const;
    int CurrentRow() const;

    // Month offset + column + 7 * (row - 1): below 1 in the previous month,
    // past the month's length in the next.
    int DayNum(int column, int row) const;
    QDate CellDate(int column, int row) const;
    bool InShownMonth(int column, int row) const;
    // Row 0: the weekday's short name; else the day within its own month.
    QString CellText(int column, int row) const;
    // A day cell inside the period, drawn marked unless it is selected.
    bool InPeriod(int column, int row) const;
    int DaysInPrevMonth() const;
    static void PrevMonthOf(int& year, int& month);
    static void NextMonthOf(int& year, int& month);

    // A click on a cell: its date becomes the calendar's, so that a day of
    // a neighbouring month moves the calendar there.
    void Click(int column, int row);

protected:
    // The month grid after the date changed.
    virtual void UpdateCalendar();
    // The period from the current cell, then OnChanged.
    virtual void Change();
    // The calendar should be drawn again.
    virtual void Repaint() {}
    virtual void Changed() {}

private:
    void UpdatePeriod();

    QDate m_date;
    int m_startOfWeek = 1;
    int m_periodMode = pmDay;
    QDate m_periodStart;
    QDate m_periodEnd;
    int m_offset = 0;
};
