/*
 * Classifies the days of a month as working, Saturday-like or off, and keeps the calendar's
 * colours and options. Holiday rows are read from the KALEND table once and cached in KalendMaster
 * until cleared; BuildCalendarMonth takes such rows as an argument and touches no shared state.
 * Colours live in one shared settings object: they are the built-in ones until
 * LoadCalendarSettings runs, and the drawing functions read them without loading. Saving writes
 * changed colours to the configuration and repaints the registered windows.
 */
#include "documents/Calendar.h"

#include "common/ConfigAccess.h"
#include "common/MessageBox.h"
#include "database/ConfigDB.h"
#include "database/MainConnection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Database.h"
#include "tables/TblInfo.h"
#include "tables/TblMan.h"
#include "tables/XTable.h"

#include <QDate>
#include <QMetaObject>
#include <QPointer>

#include <algorithm>

namespace {

// Year first and zero-padded, so comparing two such texts as strings compares the dates. Both
// overloads must keep the same format, because BuildCalendarMonth compares one with the other.
QString YmdOf(const QDate& date)
{
    return date.toString(QStringLiteral("yyyyMMdd"));
}

QString YmdOf(const TNullDate& date)
{
    quint16 y, m, d;
    date.DecodeDate(y, m, d);
    return QString::asprintf("%04d%02d%02d", y, m, d);
}

}  // namespace

// ---- holiday rows -------------------------------------------------------------

TKalendMaster::TKalendMaster() : Loader(&TKalendMaster::LoadDays) {}

// Any failure reported as an Exception drops the rows read so far, shows a message and returns an
// empty list. GetDays caches that list like a good one, so the table is not tried again until
// Clear.
std::vector<TKalDay> TKalendMaster::LoadDays()
{
    std::vector<TKalDay> days;
    try {
        TTblInfo info;
        GlobalTblMan().LoadTblInfo(QStringLiteral("KALEND"), info, 0);
        const QString dt = info.GetFieldNameC("DT");
        const QString kind = info.GetFieldNameC("PR_PR");
        const QString from = info.GetFieldNameC("DATE_N");
        const QString to = info.GetFieldNameC("DATE_K");
        // This column is optional: without it the query has four columns and PREDPR stays empty in
        // the rows.
        const bool hasPre = info.FindFieldC("PREDPR") != nullptr;
        QString sql = QStringLiteral("SELECT ") + dt + u',' + kind + u',' + from + u',' + to;
        if (hasPre)
            sql += u',' + info.GetFieldNameC("PREDPR");
        // BuildCalendarMonth depends on this order: it walks the rows with a cursor and stops at
        // the first DT beyond the day sought.
        sql += QStringLiteral(" FROM ") + info.TableName + QStringLiteral(" ORDER BY ") + dt;
        TQuery query;
        query.DatabaseName = info.DbAlias;
        // A table without its own alias is read from the main database, if there is one.
        if (query.DatabaseName.isEmpty())
            if (TDBDop* dop = MainConnection(); dop && dop->MainDatabase)
                query.DatabaseName = dop->MainDatabase->DatabaseName;
        query.SetSQL(sql);
        query.Open();
        while (!query.Eof()) {
            TKalDay row;
            row.DT = query.Fields(0)->AsString();
            row.PR_PR = query.Fields(1)->IsNull() ? 0 : query.Fields(1)->AsInteger();
            // An empty bound is kept empty and later means that the row is unlimited on that side.
            if (!query.Fields(2)->IsNull())
                row.DATE_N = TNullDate(DateTimeFromQDateTime(query.Fields(2)->AsDateTime()));
            else
                row.DATE_N.Clear();
            if (!query.Fields(3)->IsNull())
                row.DATE_K = TNullDate(DateTimeFromQDateTime(query.Fields(3)->AsDateTime()));
            else
                row.DATE_K.Clear();
            if (hasPre)
                row.PREDPR = query.Fields(4)->AsString();
            days.push_back(row);
            query.Next();
        }
    } catch (const Exception& e) {
        days.clear();
        ShowMessageBox(QStringLiteral("Ошибка при загрузке праздничных дней:\n") + e.Message(), QString(),
                       MB_OK | MB_ICONEXCLAMATION);
    }
    return days;
}

// The reference points into the cache, so Clear empties the list under a caller that still holds
// it.
const std::vector<TKalDay>& TKalendMaster::GetDays()
{
    if (!m_loaded) {
        m_days = ReadDays();
        m_loaded = true;
    }
    return m_days;
}

std::vector<TKalDay> TKalendMaster::ReadDays() const
{
    return Loader ? Loader() : std::vector<TKalDay>();
}

void TKalendMaster::Clear()
{
    m_days.clear();
    m_loaded = false;
}

TKalendMaster& KalendMaster()
{
    static TKalendMaster master;
    return master;
}

int& KalendOpenedConnection()
{
    static int connection = 0;
    return connection;
}

void OpenKalendOnce()
{
    // The generation number stands for the current connection. It is recorded only after the table
    // has opened, so a failed attempt is repeated on the next call, while a successful one is not
    // until the number grows.
    const int connection = ConfigDB().Generation;
    if (KalendOpenedConnection() >= connection)
        return;
    try {
        TXTable table;
        table.SetTableAlias(QStringLiteral("KALEND"));
        table.Open();
        table.Close();
        KalendOpenedConnection() = connection;
    } catch (const Exception&) {
    }
}

bool KalendReadable()
{
    // The first test keeps the initial 0 from counting as a successful opening when the generation
    // is 0 too.
    return KalendOpenedConnection() > 0 && KalendOpenedConnection() == ConfigDB().Generation;
}

bool IsLeapYear(int year)
{
    // Century years count only when divisible by 400: 2000 is a leap year, 1900 is not.
    return year % 4 == 0 && !(year % 100 == 0 && year % 400 != 0);
}

int DaysInMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return days[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

// ---- the month -----------------------------------------------------------------

TCalendarMonth BuildCalendarMonth(int year, int month, const std::vector<TKalDay>& rows)
{
    // Each day gets its kind from a matching row, or from the weekday and any days off moved onto
    // it. Rows must be sorted by DT, which holds either a full date ("dd.MM.yyyy") or just day and
    // month for a yearly holiday.
    TCalendarMonth m;
    m.Year = year;
    m.Month = month;
    const QDate first(year, month, 1);
    // Qt numbers Monday as 1, so the offset is 0 for a month starting on Monday and 6 for one
    // starting on Sunday.
    m.Offset = first.dayOfWeek() - 1;
    m.Days = DaysInMonth(year, month);
    int pendingOff = 0, pendingSat = 0;
    std::size_t cursor = 0;
    int previousKind = -1;
    // The five days before the month are walked so that days off moved from its end reach the
    // first days here. The day after the month is walked only to see whether the last day precedes
    // a holiday.
    for (int i = -5; i <= m.Days; ++i) {
        // DT sorts by day number first, so after "31.12.2009" the cursor is already past
        // "01.01.2010". It has to start over whenever the day number falls back to 1.
        if (i == 0 || i == m.Days)
            cursor = 0;
        const QDate date = first.addDays(i);
        const QString text = date.toString(QStringLiteral("dd.MM.yyyy"));
        const QString ymd = YmdOf(date);
        const int w = date.dayOfWeek();
        int v = -1;
        QString pre;
        while (cursor < rows.size()) {
            const TKalDay& row = rows[cursor];
            if (row.DT > text)
                break;
            const bool applies = (row.DATE_N.IsNull() || YmdOf(row.DATE_N) <= ymd) &&
                                 (row.DATE_K.IsNull() || YmdOf(row.DATE_K) >= ymd);
            // A full date settles the day and ends the search. It sorts after the short form,
            // "01.01" before "01.01.2010", so it overrides a yearly holiday found just before.
            if (applies && row.DT == text) {
                v = row.PR_PR;
                pre = row.PREDPR;
                break;
            }
            if (applies && row.DT.trimmed() == text.left(5))
                v = 3;
            ++cursor;
        }
        // Classes are 1 for a day off, 2 for a Saturday and 3 for a working day. A row's kind
        // decides first, then Sunday or a moved day off, then Saturday or a moved Saturday. The
        // counters are read here before this day uses them up below.
        int c;
        if (v == 3 || v == 0)
            c = 1;
        else if (v == 2)
            c = 2;
        else if (v >= 0)
            c = 3;
        else if (w == 7 || pendingOff > 0)
            c = 1;
        else if (w == 6 || pendingSat > 0)
            c = 2;
        else
            c = 3;
        // A holiday on a weekend moves a day off onto the following days.
        if (v == 3) {
            // With holidays on both Saturday and Sunday, each counter becomes 1: Monday turns into
            // a day off and Tuesday into a Saturday. A further holiday on Monday uses up nothing
            // and pushes both one day on.
            if (w == 7)
                ++pendingOff;
            else if (w == 6)
                ++pendingSat;
        } else if (w < 7 && pendingOff > 0) {
            --pendingOff;
            // A Saturday taken by a moved day off loses its own free time, which is passed on to a
            // following weekday.
            if (w == 6)
                ++pendingSat;
        } else if (w < 6 && pendingSat > 0) {
            --pendingSat;
        }
        // Without a row the kind follows from the class: 1 gives 0, 2 gives 2 and 3 gives 1. This
        // way a moved day off never gets kind 3 and cannot start another move.
        if (v == -1)
            v = c == 1 ? 0 : (c == 2 ? 2 : 1);
        if (i >= 0 && i < m.Days) {
            TCalDay& d = m.Day[std::size_t(i)];
            d.Day = i + 1;
            d.WeekDay = w;
            d.Class = c;
            d.Kind = v;
            d.PreHoliday = pre == QLatin1String("+");
            if (c == 3)
                ++m.WorkingDays;
        }
        // Marks the day before a holiday, already stored on the previous pass. On the extra pass
        // this is the month's last day, such as 31 December before a holiday on 1 January.
        if (i > 0 && v == 3 && i - 1 < m.Days)
            m.Day[std::size_t(i - 1)].PreHoliday = true;
        previousKind = v;
    }
    (void)previousKind;
    return m;
}

// ---- settings ------------------------------------------------------------------

namespace {

struct TCalendarSettings {
    bool Loaded = false;
    // Guarded pointers turn null when a window is destroyed, so one that never unregistered is
    // skipped when repainting.
    std::vector<QPointer<QObject>> Windows;
    TCalendarColors Colors;
};

TCalendarSettings& Settings()
{
    static TCalendarSettings settings;
    return settings;
}

struct TParamDecl {
    const char* Designation;
    const char* Name;
    int Type;
};
// The order matters: entry 0 is the day count switch, and entries 1 to 4 follow the colour order
// of ColorOf, which the load and save loops reach as i + 1.
const TParamDecl kParams[] = {
    {"cfg_DayCounts", "Показывать число дней", cfgLogical},
    {"cfg_SatColor", "Цвет фона субботних дней", cfgText},
    {"cfg_HolColor", "Цвет фона праздничных дней", cfgText},
    {"cfg_RestColor", "Цвет фона выходных дней", cfgText},
    {"cfg_BHolColor", "Цвет фона предпраздничных дней", cfgText},
};

// Kept by the registry until the calendar is released.
const QString kCalendarModule = QStringLiteral("calendar");

const TDescriptList& CalendarDescripts()
{
    return ConfigDB().ModuleDescripts(kCalendarModule, [](TDescriptList& list) {
        for (const TParamDecl& p : kParams)
            list.Add(std::make_unique<TDescript>(QString::fromLatin1(p.Designation), QString::fromUtf8(p.Name), p.Type,
                                                 true, p.Type == cfgLogical ? QStringLiteral("False") : QString()));
    });
}

quint32* ColorOf(TCalendarColors& c, int index)
{
    quint32* colors[] = {&c.Saturday, &c.Holiday, &c.DayOff, &c.PreHoliday};
    return colors[index];
}

QString ColorText(quint32 color)
{
    // Ten places hold the largest 32-bit number; the padding is why readers trim the text first.
    return QString::number(color).rightJustified(10, u' ');
}

bool DigitsOnly(const QString& text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

}  // namespace

quint32 CalendarDayColor(int kind, int dayClass, bool preHoliday, quint32 color)
{
    // The order sets the priority: a holiday also has class 1, so testing the class first would
    // hide its own colour. An ordinary day keeps the caller's colour.
    const TCalendarColors& c = Settings().Colors;
    if (kind == 3)
        return c.Holiday;
    if (dayClass == 1)
        return c.DayOff;
    if (dayClass == 2)
        return c.Saturday;
    if (preHoliday)
        return c.PreHoliday;
    return color;
}

quint32 CalendarDayFontColor(int kind, int dayClass, quint32 color)
{
    constexpr quint32 white = 16777215;
    const TCalendarColors& c = Settings().Colors;
    if (kind == 3 && c.Holiday != white)
        return white;
    if (dayClass == 1 && c.DayOff != white)
        return white;
    // A Saturday gets white text only when it shares the day-off background; with a colour of its
    // own it keeps the caller's font colour.
    if (dayClass == 2 && c.Saturday != white && c.Saturday == c.DayOff)
        return white;
    return color;
}

void LoadCalendarSettings()
{
    TCalendarSettings& s = Settings();
    if (s.Loaded)
        return;
    // Set before reading, so parameters that fail are not tried again until ResetCalendarSettings.
    s.Loaded = true;
    s.Colors = TCalendarColors();
    const TDescriptList& list = CalendarDescripts();
    for (int i = 0; i < 4; ++i) {
        TDescript* d = list[std::size_t(i + 1)];
        quint32* color = ColorOf(s.Colors, i);
        // Must come before the read below, while the variable still holds the built-in colour;
        // afterwards the user's colour would become the default.
        d->DefaultText = ColorText(*color);
        QString text;
        try {
            if (ReadConfigString(d->Designation, text) && DigitsOnly(text.trimmed()))
                *color = text.trimmed().toUInt();
        } catch (const Exception&) {
            // An undeclared parameter keeps the default.
        }
    }
}

void SaveCalendarSettings(const TCalendarColors& window)
{
    TCalendarSettings& s = Settings();
    bool changed = false;
    // A copy, because ColorOf hands out pointers to modifiable colours.
    TCalendarColors w = window;
    for (int i = 0; i < 4; ++i) {
        quint32* mine = ColorOf(s.Colors, i);
        const quint32 theirs = *ColorOf(w, i);
        // Only colours that differ from those in memory are written, so the settings should be
        // loaded first; otherwise the comparison is with the built-in ones.
        if (*mine == theirs)
            continue;
        *mine = theirs;
        changed = true;
        ConfigDB().SetString(CalendarDescripts()[std::size_t(i + 1)]->Designation, ColorText(theirs), 0,
                             DateTimeFromQDate(ConfigFirstDay()), DateTimeFromQDate(ConfigLastDay()));
    }
    // Repainting comes after the loop, so the windows see all the new colours at once.
    if (changed)
        for (const QPointer<QObject>& window : s.Windows)
            if (window)
                QMetaObject::invokeMethod(window, "update");
}

void ResetCalendarSettings()
{
    // The window list is kept, so open windows still get repainted after a later save.
    Settings().Loaded = false;
    Settings().Colors = TCalendarColors();
}

const TCalendarColors& CalendarColors()
{
    return Settings().Colors;
}

bool CalendarDayCounts()
{
    QString text;
    try {
        if (!ReadConfigString(QStringLiteral("cfg_DayCounts"), text))
            return false;
    } catch (const Exception&) {
        return false;
    }
    // Either spelling of a true value is accepted; anything else, or a failed read, hides the
    // counts.
    return text.trimmed().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || text.trimmed() == "1";
}

void StoreCalendarDayCounts(bool shown)
{
    ConfigDB().SetBool(QStringLiteral("cfg_DayCounts"), shown, 0, DateTimeFromQDate(ConfigFirstDay()),
                       DateTimeFromQDate(ConfigLastDay()));
}

void RegisterCalendarWindow(QObject* window)
{
    Settings().Windows.push_back(window);
}

void UnregisterCalendarWindow(QObject* window)
{
    auto& w = Settings().Windows;
    // Removes all entries for the window, so registering it twice needs only one call here.
    w.erase(std::remove(w.begin(), w.end(), window), w.end());
}

void InitCalendarParams(TCalendarParams& params)
{
    params = TCalendarParams();
    params.StartDate = DateTimeFromQDate(QDate::currentDate());
    params.Selection = true;
    params.CountPanelMode = 0;
}

void RegisterCalendar()
{
    ConfigDB().RegisterOnce(CalendarDescripts());
}

void ReleaseCalendar()
{
    KalendMaster().Clear();
    // Clearing the loaded flag matters as the descriptions are dropped next: the following load
    // has to put the default colours into the new ones.
    ResetCalendarSettings();
    ConfigDB().DropModuleDescripts(kCalendarModule);
}
