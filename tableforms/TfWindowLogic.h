#pragma once
// The decisions of the table-form window that need no widget: which tool
// buttons go where, which designed command a button's menu item takes over,
// who may export, the sort text, the calendar's period and clause, the
// delete and close questions. The window only draws what these answer.
#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class TOrders;
class TServFilter;
class TTfInfo;
class TTfToolItem;

// ---- export rights
// Mode 0 refuses the listed users, mode 1 everybody not listed; any other
// mode allows all. The list holds logins separated by ";".
bool TfExportAllowed(int mode, const QString& users, const QString& login);
// Whether the current user may export the form's rows that way; every road
// to an export (window, print menu, the exports themselves) asks this.
// Without a description (a query's grid) nothing is refused.
enum class TfExportKind { Excel, Dbf, Csv };
bool TfMayExport(const TTfInfo* info, TfExportKind kind);
QString TfExportRefusal(TfExportKind kind);

// ---- tool buttons
constexpr int TfToolSlotCount = 11;
constexpr int TfTool1Left = 414;
constexpr int TfToolStep = 25;

struct TTfButtonPlace {
    TTfToolItem* Item = nullptr;
    int Number = 0;  // from 1
    QString Name;    // "Tool<n>Btn"
    int Left = 0;
    bool Designed = false;  // one of the eleven slots of the design
};

struct TTfToolLayout {
    std::vector<TTfButtonPlace> Buttons;
    // 25 when the chart button is hidden: everything right of it moves left.
    int ChartShift = 0;
    // How far the help and close buttons and their separator move left.
    int TailShift = 0;
};

// Hidden items, items hidden while read-only and "COND_DRAW" without
// conditions get no button. An item inheriting read-only becomes read-only
// for its slave form.
TTfToolLayout PlaceToolButtons(TTfInfo& info, bool readOnly, bool chartsOffered);

// ---- menu items of tool buttons
struct TTfMenuPlan {
    TTfToolItem* Item = nullptr;
    // The designed command taken over by the hot key; empty for a new item.
    QString TakenCommand;
    QString Shortcut;
    // A new "COND_DRAW" item goes before the designed separator.
    bool BeforeSeparator = false;
};
// findCommand: the designed command that holds a shortcut, or empty.
std::vector<TTfMenuPlan> PlanToolMenu(const TTfInfo& info, bool readOnly,
                                      const std::function<QString(const QString&)>& findCommand);

// ---- sort state
struct TTfSortState {
    bool SortEnabled = false;     // more than one usable order
    bool ManageEnabled = false;   // "Управление сортировками..."
    QString Text;                 // for the status bar
};
TTfSortState SortStateOf(TOrders& orders);

// ---- calendar
enum class TCalendarPeriod { Day = 0, WorkWeek = 1, Week = 2, Month = 3 };
// The period of a date: the day, Monday to Friday, Monday to Sunday, or
// the month.
void CalendarPeriodOf(const QDate& date, int mode, QDate& start, QDate& end);

struct TCalendarChoice {
    QString DateField;
    bool Empty = false;   // "Пусто"
    bool Custom = false;  // "Произвольный": from the first to the second
    QDate First;
    int FirstMode = 0;
    QDate Second;
    int SecondMode = 0;
};
struct TCalendarClause {
    // The condition with the dates as parameters ":CAL_FROM" and ":CAL_TO",
    // or the test for no date.
    QString Condition;
    QDate From, To;
    QString PageCaption;
};
TCalendarClause BuildCalendarClause(const TCalendarChoice& choice);
// Lays the clause into the server filter: the dates go in bound.
void ApplyCalendarClause(TServFilter& filter, const TCalendarClause& clause);

// ---- deletion
// The component's answer to a deletion: 0 ask, 1 delete, 2 stop.
enum class TTfDeleteStep { Beep, Stop, Ask, Delete };
TTfDeleteStep DeleteStepOf(bool empty, bool inserting, bool modified, bool hasHandler, int handlerAnswer);

// ---- the title of a window
// The component's caption, else the description's, "@" replaced by the
// restriction's first key value.
QString TfWindowCaption(const QString& componentCaption, const QString& formCaption, const QString& firstKeyValue,
                        bool hasKeyValues);
