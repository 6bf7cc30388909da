#pragma once
// The working-day calendar: holiday rows of the table "KALEND", the month
// they make (day classes, kinds, pre-holiday days, working-day count), the
// calendar's settings (the window and ShowCalendar are documentswin/).
#include "common/NullDate.h"

#include <QString>

#include <array>
#include <functional>
#include <vector>

class QObject;

// One row of the holiday table. DT is "dd.mm.yyyy", or "dd.mm" for every
// year; PR_PR the day kind (0 day off, 1 working day, 2 Saturday, 3 holiday).
class TKalDay {
public:
    virtual ~TKalDay() = default;
    QString DT;
    QString PREDPR;
    qint32 PR_PR = 0;
    TNullDate DATE_N;
    TNullDate DATE_K;
};

class TKalendMaster {
public:
    using TLoader = std::function<std::vector<TKalDay>()>;
    TKalendMaster();
    // Reads "KALEND" of its database; an error is shown and gives no rows.
    static std::vector<TKalDay> LoadDays();
    // The rows, read through the loader on first use.
    const std::vector<TKalDay>& GetDays();
    // The rows read anew through the loader (none without one).
    std::vector<TKalDay> ReadDays() const;
    void Clear();
    TLoader Loader;

private:
    bool m_loaded = false;
    std::vector<TKalDay> m_days;
};
TKalendMaster& KalendMaster();

// The configuration connection number for which "KALEND" last opened (0
// before any). A calendar window opens the table once per connection and
// reads its rows only while that connection lasts: without a connected
// configuration database there is nothing to read.
int& KalendOpenedConnection();
// Opens and closes "KALEND" when it has not opened for the current
// connection; a failure leaves the rows unread and is not shown.
void OpenKalendOnce();
bool KalendReadable();

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

// Day classes: 1 not working, 2 Saturday-like, 3 working (counted).
struct TCalDay {
    int Day = 0;
    int Class = 0;
    int Kind = 0;
    bool PreHoliday = false;
    int WeekDay = 0;  // 1 Monday .. 7 Sunday
};

struct TCalendarMonth {
    int Year = 0;
    int Month = 0;
    int Offset = 0;  // weekday of the 1st, 0 Monday .. 6 Sunday
    int Days = 0;
    int WorkingDays = 0;
    std::array<TCalDay, 31> Day{};
};
// The month with the rows (ordered by DT as text).
TCalendarMonth BuildCalendarMonth(int year, int month, const std::vector<TKalDay>& rows);

struct TCalendarParams {
    qint32 Left = 0, Top = 0;  // used when both are non-zero
    TDateTime StartDate;       // 0: today
    TNullDate ChosenDate;
    qint32 DayClass = 0, DayKind = 0;
    bool PreHoliday = false;
    qint32 WeekDay = 0;
    bool Selection = true;
    // 0 the user's setting (a change is stored), 1 shown, 2 hidden.
    quint8 CountPanelMode = 0;
};
void InitCalendarParams(TCalendarParams& params);

// Windows colours (red in the low byte).
struct TCalendarColors {
    quint32 Saturday = 65535;
    quint32 Holiday = 255;
    quint32 DayOff = 255;
    quint32 PreHoliday = 16777215;
    bool operator==(const TCalendarColors&) const = default;
};
// The background of a day by kind, class and pre-holiday flag; the colour
// given stays when none applies.
quint32 CalendarDayColor(int kind, int dayClass, bool preHoliday, quint32 color);
// White text where the background asks for it; the colour given otherwise.
quint32 CalendarDayFontColor(int kind, int dayClass, quint32 color);

void LoadCalendarSettings();
// The window's colours become the settings; changed ones are written.
void SaveCalendarSettings(const TCalendarColors& window);
void ResetCalendarSettings();
const TCalendarColors& CalendarColors();
bool CalendarDayCounts();
void StoreCalendarDayCounts(bool shown);
// The windows repainted (their slot "update") when the colours change.
void RegisterCalendarWindow(QObject* window);
void UnregisterCalendarWindow(QObject* window);

// Declares the calendar's parameters.
void RegisterCalendar();
void ReleaseCalendar();
