// The working-day calendar: what the holiday rows make of a month, and the
// window that shows it.
#include "Screenshots.h"
#include "commonwin/WindowTestUtils.h"

#include "common/DatabaseConnectSave.h"
#include "common/MessageBox.h"
#include "configbase/ConfigBase.h"
#include "database/CheckedLogonUsers.h"
#include "database/ConfigDB.h"
#include "platform/FbTestDatabase.h"
#include "tables/TableServices.h"
#include "tables/TblMan.h"
#include "tables/XTableServices.h"
#include "controls/GetButton.h"
#include "controls/InputPickers.h"
#include "database/ConfigParams.h"
#include "documents/CCalForm.h"
#include "documents/Calendar.h"
#include "commonwin/ModalRun.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

namespace {

TKalDay Row(const char* dt, int kind, const char* pre = "")
{
    TKalDay r;
    r.DT = QString::fromLatin1(dt);
    r.PR_PR = kind;
    r.PREDPR = QString::fromLatin1(pre);
    r.DATE_N.Clear();
    r.DATE_K.Clear();
    return r;
}

// The rows as the table gives them: ordered by DT as text.
std::vector<TKalDay> Sorted(std::vector<TKalDay> rows)
{
    std::sort(rows.begin(), rows.end(), [](const TKalDay& a, const TKalDay& b) { return a.DT < b.DT; });
    return rows;
}

const TCalDay& DayOf(const TCalendarMonth& m, int day)
{
    return m.Day[std::size_t(day - 1)];
}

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

class CalendarWindow : public testing::Test {
protected:
    CalendarWindow()
    {
        RegisterConfigParams();
        RegisterCalendar();
        KalendMaster().Loader = [] { return Sorted({Row("08.03.2009", 3), Row("01.01", 3)}); };
        // A configuration database connected, "KALEND" opened for it.
        ConfigDB().Generation = 1;
        KalendOpenedConnection() = 1;
    }
    ~CalendarWindow() override
    {
        ConfigDB().Generation = 0;
        KalendOpenedConnection() = 0;
        KalendMaster().Loader = &TKalendMaster::LoadDays;
        ReleaseCalendar();
        ReleaseConfigParams();
    }
    QStringList boxes;
    TMessageBoxPresenterScope presenter{[this](const TMessageBoxRequest& r) {
        boxes << r.text;
        return IDOK;
    }};
};

TEST_F(CalendarWindow, NavigationKeepsTheDay)
{
    TfrmCCalendar w;
    w.SetDate(QDate(2009, 1, 31));
    w.MonthUp();
    EXPECT_EQ(w.CurrentDate(), QDate(2009, 2, 28)) << "cut to the month's length";
    w.MonthDown();
    w.MonthDown();
    EXPECT_EQ(w.CurrentDate(), QDate(2008, 12, 28));
    w.YearUp();
    EXPECT_EQ(w.CurrentDate(), QDate(2009, 12, 28));
    const struct {
        const char* text;
        int year;
    } years[] = {{"1000", 2009}, {"3000", 2009}, {"1001", 1001}, {"2999", 2999}, {"20a9", 2999}};
    for (const auto& y : years) {
        w.edYear->setText(y.text);
        w.edYearExit();
        EXPECT_EQ(w.CurrentDate().year(), y.year) << y.text;
        EXPECT_EQ(w.edYear->text(), QString::number(y.year)) << y.text;
    }
    w.SetDate(QDate(2009, 3, 10));
    // March 2009: offset 6; the cell of row 1, column 6 is the 1st.
    EXPECT_EQ(w.DayOfCell(1, 6), 1);
    EXPECT_EQ(w.DayOfCell(1, 5), 0);
    w.CellClick(1, 5);
    EXPECT_EQ(w.CurrentDate(), QDate(2009, 3, 10)) << "an empty cell selects nothing";
    w.CellClick(2, 0);
    EXPECT_EQ(w.CurrentDate(), QDate(2009, 3, 2));
    EXPECT_EQ(w.CurrentDay().Class, 3);
    w.CellClick(3, 0);
    EXPECT_EQ(w.CurrentDate(), QDate(2009, 3, 9));
    EXPECT_EQ(w.CurrentDay().Kind, 0) << "the day off after the Sunday holiday";
}

TEST_F(CalendarWindow, SelectionAndViewModes)
{
    TfrmCCalendar w;
    w.SetDate(QDate(2009, 3, 10));
    w.SetSelection(false);
    EXPECT_EQ(w.windowTitle(), "Календарь");
    EXPECT_EQ(w.bnCancel->text(), "Выход");
    EXPECT_TRUE(w.bnOk->isHidden());
    w.SetSelection(true);
    EXPECT_EQ(w.windowTitle(), "Выбор даты");
    w.SetCountPanel(true);
    EXPECT_EQ(w.paCount->text(), " Рабочих дней: 21");
    w.show();
    SaveScreenshot(&w, "calendar_march2009");
}

TEST_F(CalendarWindow, ShowCalendarGivesTheChosenDay)
{
    TModalPresenterScope modal([](QDialog& d) {
        auto& w = static_cast<TfrmCCalendar&>(d);
        w.show();
        EXPECT_EQ(w.CurrentDate(), QDate(2009, 3, 5));
        w.CellClick(3, 0);  // Monday the 9th, after the Sunday holiday
        w.GridDblClick();
        return d.result();
    });
    TCalendarParams p;
    InitCalendarParams(p);
    p.StartDate = EncodeDate(2009, 3, 5);
    ASSERT_EQ(ShowCalendar(&p), 1);
    quint16 y, m, day;
    p.ChosenDate.DecodeDate(y, m, day);
    EXPECT_EQ(QDate(y, m, day), QDate(2009, 3, 9));
    EXPECT_EQ(p.DayClass, 1);
    EXPECT_EQ(p.DayKind, 0);
    EXPECT_EQ(p.WeekDay, 1);

    // The picker of the value dialogs: a refused calendar changes nothing.
    TModalPresenterScope cancel([](QDialog& d) {
        d.show();
        static_cast<TfrmCCalendar&>(d).bnCancel->click();
        return d.result();
    });
    TNullDate date(EncodeDate(2009, 3, 5));
    EXPECT_FALSE(TService<IDatePicker>::Get().PickDate(nullptr, QPoint(10, 10), date));
    EXPECT_EQ(date.GetValue().Val, EncodeDate(2009, 3, 5).Val);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("|").toStdString();
}

// The window reads "KALEND" only from a connected configuration database
// whose table opens: a real table on Firebird, its description in a
// TBLMAN.DAT.
class CalendarConnection : public testing::Test {
protected:
    CalendarConnection()
    {
        DATABASE_CONNECT_SAVE::CreateLogonMap();
        RegisterConfigParams();
        RegisterCalendar();
        RegisterTableServices();
        RegisterXTableServices();
        Db.Exec("CREATE TABLE KALEND (DT VARCHAR(10) NOT NULL PRIMARY KEY, PR_PR INTEGER, DATE_N DATE, "
                "DATE_K DATE)");
        Db.Exec("INSERT INTO KALEND (DT, PR_PR) VALUES ('08.03.2009', 3)");
        Db.Exec("INSERT INTO KALEND (DT, PR_PR) VALUES ('01.01', 3)");
    }
    ~CalendarConnection() override
    {
        ConfigDB().Generation = 0;
        KalendOpenedConnection() = 0;
        FreeGlobalTblMan();
        ClearDatFilePaths();
        ReleaseXTableServices();
        ReleaseTableServices();
        ReleaseCalendar();
        ReleaseConfigParams();
        DATABASE_CONNECT_SAVE::FreeLogonMap();
    }
    // The catalogue, with or without the description of "KALEND".
    void Catalogue(bool withKalend)
    {
        FreeGlobalTblMan();
        const QString dat = m_dir.filePath(QStringLiteral("TBLMAN.DAT"));
        QFile::remove(dat);
        TConfigBase base;
        ASSERT_TRUE(base.Create(dat, 512));
        base.SetVersion(86, QStringLiteral("TB"));
        if (withKalend) {
            TTblInfo info;
            info.Alias = info.TableName = QStringLiteral("KALEND");
            info.DbAlias = Db.Alias;
            info.ServerType = 4;
            const struct {
                const char* name;
                uint8_t type;
                int length;
            } fields[] = {{"DT", 1, 10}, {"PR_PR", 0, 0}, {"DATE_N", 2, 0}, {"DATE_K", 2, 0}};
            for (const auto& d : fields) {
                TTblField* f = info.Fields.Add();
                f->Alias = f->FieldName = QString::fromLatin1(d.name);
                f->FieldType = d.type;
                f->Length = d.length;
            }
            TTblIndex* key = info.Indexes.Add();
            key->IndexName = QStringLiteral("PK_KALEND");
            key->KeyFields = QStringLiteral("DT");
            key->Primary = key->Unique = true;
            info.WriteParts(base, -1, false);
        }
        base.Close();
        ClearDatFilePaths();
        GlobalTblMan().SetDatFiles({});
        GlobalTblMan().AddDatFile(dat, 0);
        GlobalTblMan().LoadCatalog();
    }

    QTemporaryDir m_dir;
    // The table opens a connection of its own, which checks the user.
    TCheckedUsers users;
    TServiceScope<ILogonUsers> usersScope{&users};
    TFbTestDatabase Db{QStringLiteral("KALDB")};
    TBoxRecorder boxes;
    QString Shown() const
    {
        QStringList texts;
        for (const TMessageBoxRequest& r : boxes.Boxes)
            texts << r.text;
        return texts.join(u'|');
    }
};

TEST_F(CalendarConnection, HolidaysAreReadOnlyOnceTheTableOpensForTheConnection)
{
    struct Case {
        const char* name;
        bool described;
        int connection;
        bool read;
    };
    const Case cases[] = {
        {"no configuration database", false, 0, false},
        {"a table not yet connected", true, 0, false},
        {"connected, table not described", false, 1, false},
        {"connected", true, 1, true},
    };
    for (const Case& c : cases) {
        Catalogue(c.described);
        ConfigDB().Generation = c.connection;
        KalendOpenedConnection() = 0;
        boxes.Boxes.clear();
        TfrmCCalendar w;
        w.SetDate(QDate(2009, 3, 10));
        EXPECT_EQ(Shown(), QString()) << c.name;
        EXPECT_EQ(KalendOpenedConnection(), c.read ? c.connection : 0) << c.name;
        // Monday the 9th is a day off only after the Sunday holiday of the table.
        EXPECT_EQ(DayOf(w.Month(), 9).Class, c.read ? 1 : 3) << c.name;
        EXPECT_EQ(DayOf(w.Month(), 8).Kind, c.read ? 3 : 0) << c.name;
    }

    // A new connection opens the table again; each window reads it once.
    Db.Exec("INSERT INTO KALEND (DT, PR_PR) VALUES ('10.03.2009', 3)");
    ConfigDB().Generation = 2;
    TfrmCCalendar w;
    w.SetDate(QDate(2009, 3, 10));
    EXPECT_EQ(KalendOpenedConnection(), 2);
    EXPECT_EQ(DayOf(w.Month(), 10).Kind, 3);
    EXPECT_EQ(Shown(), QString());
}

}  // namespace
