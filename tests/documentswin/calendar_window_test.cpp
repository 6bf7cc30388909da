// The working-day calendar's window: navigation, modes, the chosen day, and
// reading the holiday table once per connection.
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
#include "documents/CalendarRows.h"
#include "documentswin/CCalForm.h"
#include "documentswin/CalendarWindow.h"
#include "commonwin/ModalRun.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

namespace {

// Checks the working-day calendar with two fixtures. This one replaces the holiday loader with two
// fixed rows and marks the table as opened, so navigation, view modes and the returned day are
// tested without a database. The second builds a real table and its catalogue to check when the
// window reads the holidays. Both work on process-wide state, the configuration generation, the
// opened connection number and the registered services, so their destructors must put it back.
// Dates move through SetDate, the buttons' methods or CellClick, and results are read from the
// window or from TCalendarParams.
class CalendarWindow : public testing::Test {
protected:
    CalendarWindow()
    {
        // The configuration parameters are registered before the calendar and released after it.
        RegisterConfigParams();
        RegisterCalendar();
        // One row carries a full date and counts for 2009 alone; the other has only day and month.
        KalendMaster().Loader = [] { return Sorted({Row("08.03.2009", 3), Row("01.01", 3)}); };
        // A configuration database connected, "KALEND" opened for it.
        ConfigDB().Generation = 1;
        KalendOpenedConnection() = 1;
    }
    ~CalendarWindow() override
    {
        // These globals outlive the fixture; a loader or connection number left behind would reach
        // the tests that run later.
        ConfigDB().Generation = 0;
        KalendOpenedConnection() = 0;
        KalendMaster().Loader = &TKalendMaster::LoadDays;
        ReleaseCalendar();
        ReleaseConfigParams();
    }
    QStringList boxes;
    // Declared after boxes because the lambda appends to it; members are destroyed in reverse, so
    // the presenter goes first.
    TMessageBoxPresenterScope presenter{[this](const TMessageBoxRequest& r) {
        boxes << r.text;
        return IDOK;
    }};
};

TEST_F(CalendarWindow, NavigationKeepsTheDay)
{
    TfrmCCalendar w;
    EXPECT_EQ(w.sbToday->text(), QString::number(QDate::currentDate().day())) << "the today button shows today";
    EXPECT_EQ(w.sbToday->toolTip(), "Сегодня");
    // The cut is lasting: from 31 January the day becomes 28 in February and stays 28 on the way
    // back to December, across the year's start.
    w.SetDate(QDate(2009, 1, 31));
    w.MonthUp();
    EXPECT_EQ(w.CurrentDate(), QDate(2009, 2, 28)) << "cut to the month's length";
    w.MonthDown();
    w.MonthDown();
    EXPECT_EQ(w.CurrentDate(), QDate(2008, 12, 28));
    w.YearUp();
    EXPECT_EQ(w.CurrentDate(), QDate(2009, 12, 28));
    // The order matters, since a refused text keeps the year reached so far. 1000 and 3000 lie
    // just outside the range and leave 2009; 1001 and 2999 are its ends and are taken; "20a9" is
    // no number and leaves the 2999 of the case before.
    const struct {
        const char* text;
        int year;
    } years[] = {{"1000", 2009}, {"3000", 2009}, {"1001", 1001}, {"2999", 2999}, {"20a9", 2999}};
    for (const auto& y : years) {
        w.edYear->setText(y.text);
        // setText does not move the focus, so the exit handler is called by hand. It also writes
        // the year in force back into the edit.
        w.edYearExit();
        EXPECT_EQ(w.CurrentDate().year(), y.year) << y.text;
        EXPECT_EQ(w.edYear->text(), QString::number(y.year)) << y.text;
    }
    w.SetDate(QDate(2009, 3, 10));
    // March 2009: offset 6; the cell of row 1, column 6 is the 1st.
    EXPECT_EQ(w.DayOfCell(1, 6), 1);
    // The day is (row - 1) * 7 + column - 5 for this month: row 1, column 5 gives 0, an empty
    // cell, row 2, column 0 gives 2 and row 3, column 0 gives 9.
    EXPECT_EQ(w.DayOfCell(1, 5), 0);
    w.CellClick(1, 5);
    EXPECT_EQ(w.CurrentDate(), QDate(2009, 3, 10)) << "an empty cell selects nothing";
    w.CellClick(2, 0);
    EXPECT_EQ(w.CurrentDate(), QDate(2009, 3, 2));
    EXPECT_EQ(w.CurrentDay().Class, 3);
    w.CellClick(3, 0);
    EXPECT_EQ(w.CurrentDate(), QDate(2009, 3, 9));
    // Kind comes from a day's own holiday row. The 9th is off only because the 8th fell on a
    // Sunday, so it has no row and its Kind stays 0.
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
    // March 2009 has 22 weekdays from Monday to Friday; the 9th is a day off after the Sunday
    // holiday, which leaves 21.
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
        // The double click closes the dialog with the clicked day accepted, so no OK button is
        // pressed.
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
    // Class 1 marks the day off, Kind 0 says it has no holiday row of its own, and weekdays count
    // from Monday as 1.
    EXPECT_EQ(p.DayClass, 1);
    EXPECT_EQ(p.DayKind, 0);
    EXPECT_EQ(p.WeekDay, 1);

    // The picker of the value dialogs: a refused calendar changes nothing.
    TModalPresenterScope cancel([](QDialog& d) {
        // This scope is opened while the first is still alive, and it is the one that answers the
        // call below.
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
    // The logon map is created before everything that may connect and freed last; the services are
    // released in the reverse of their registration.
    CalendarConnection()
    {
        DATABASE_CONNECT_SAVE::CreateLogonMap();
        RegisterConfigParams();
        RegisterCalendar();
        RegisterTableServices();
        RegisterXTableServices();
        // DT is text, not a date, so the key can hold both "08.03.2009" and the yearly "01.01".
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
        // The loaded catalogue is dropped before its file is replaced, so each call starts from
        // the new contents.
        FreeGlobalTblMan();
        const QString dat = m_dir.filePath(QStringLiteral("TBLMAN.DAT"));
        QFile::remove(dat);
        TConfigBase base;
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(base.Create(dat, 512));
        base.SetVersion(86, QStringLiteral("TB"));
        // Without this part the table still exists in the database, but the catalogue does not
        // know it.
        if (withKalend) {
            TTblInfo info;
            info.Alias = info.TableName = QStringLiteral("KALEND");
            info.DbAlias = Db.Alias;
            info.ServerType = 4;
            // The types mirror the CREATE TABLE above: 1 with a length for the text key, 0 for the
            // integer, 2 for the dates.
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
        // The file is closed before the catalogue loads it. The list of files is then emptied, so
        // this one is the sole source.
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
        // Zero forgets any earlier opening, so each case shows by itself whether the window opens
        // the table.
        KalendOpenedConnection() = 0;
        boxes.Boxes.clear();
        TfrmCCalendar w;
        w.SetDate(QDate(2009, 3, 10));
        // A table that cannot be read is passed over silently: no message box in any of the cases.
        EXPECT_EQ(Shown(), QString()) << c.name;
        EXPECT_EQ(KalendOpenedConnection(), c.read ? c.connection : 0) << c.name;
        // Monday the 9th is a day off only after the Sunday holiday of the table.
        EXPECT_EQ(DayOf(w.Month(), 9).Class, c.read ? 1 : 3) << c.name;
        // The 8th is a Sunday in each case; only its Kind shows whether the row was read.
        EXPECT_EQ(DayOf(w.Month(), 8).Kind, c.read ? 3 : 0) << c.name;
    }

    // A new connection opens the table again; each window reads it once.
    Db.Exec("INSERT INTO KALEND (DT, PR_PR) VALUES ('10.03.2009', 3)");
    // The last case left connection 1 opened and the table described. Generation 2 differs from
    // that number, so the new window loads again and sees the row just added for the 10th.
    ConfigDB().Generation = 2;
    TfrmCCalendar w;
    w.SetDate(QDate(2009, 3, 10));
    EXPECT_EQ(KalendOpenedConnection(), 2);
    EXPECT_EQ(DayOf(w.Month(), 10).Kind, 3);
    EXPECT_EQ(Shown(), QString());
}

}  // namespace
