#pragma once
// The month calendar "Выбор даты" / "Календарь": days coloured by kind,
// the working days of the month counted.
#include "controls/KGetForm.h"
#include "documents/Calendar.h"

#include <QDate>

class QLabel;
class QLineEdit;
class QMenu;
class QTimer;
class QToolButton;
class TCalendarGrid;
class TGetButton;
class TGetComboBox;

class TfrmCCalendar : public TKGetForm {
    Q_OBJECT
public:
    explicit TfrmCCalendar(QWidget* owner = nullptr);
    ~TfrmCCalendar() override;

    TCalendarColors Colors;

    QToolButton* sbToday;
    TGetComboBox* cbMonth;
    QLineEdit* edYear;
    QToolButton* udMonthUp;
    QToolButton* udMonthDown;
    QToolButton* udYearUp;
    QToolButton* udYearDown;
    TCalendarGrid* dgDays;
    QLabel* paCount;
    TGetButton* bnOk;
    TGetButton* bnCancel;
    QMenu* pmMenu;
    QTimer* tmToday;

    // Builds the month of the date (the holiday rows read once per window).
    void SetDate(const QDate& date);
    QDate CurrentDate() const { return m_date; }
    const TCalendarMonth& Month() const { return m_month; }
    const TCalDay& CurrentDay() const { return m_month.Day[std::size_t(m_date.day() - 1)]; }
    void SetSelection(bool on);
    bool Selection() const { return m_selection; }
    void SetCountPanel(bool shown);
    bool CountPanelShown() const { return m_countShown; }
    // The day of a grid cell (0 for a cell outside the month or the names row).
    int DayOfCell(int row, int column) const;

public slots:
    void MonthUp();
    void MonthDown();
    void YearUp();
    void YearDown();
    void cbMonthChange(int index);
    // Leaving the year edit: digits strictly between 1000 and 3000, else the year again.
    void edYearExit();
    void sbTodayClick();
    void CellClick(int row, int column);
    void GridDblClick();
    void ToggleCountPanel();
    // The colour items, in the menu's order: Saturday, day off, holiday, pre-holiday.
    void ChooseColor(int item);

private:
    QDate m_date;
    TCalendarMonth m_month;
    bool m_selection = true;
    bool m_countShown = false;
    bool m_rowsRead = false;
    bool m_yearQuiet = false;
    std::vector<TKalDay> m_rows;
    void MoveTo(int year, int month);
    void UpdateView();
};
