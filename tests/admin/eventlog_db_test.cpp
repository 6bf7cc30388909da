// The audit log writing into "CFG_SYSLOG" on a real embedded Firebird.
#include "EventLogFixture.h"
#include "admin/MenuEditor.h"
#include "../database/CfgTablesFixture.h"

#include "common/MessageBox.h"
#include "tables/XTable.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

namespace {

// Checks what TDBEventLog and its caching form TDBCacheEventLog put into CFG_SYSLOG, with LogRows
// reading the table back. A test switches events on through a mask and then writes; the log loads
// its catalogue and prepares its insert when an enabled event first needs them. Trouble ends in
// one of three ways: a missing table is skipped, a user is told once and the program ends, an
// administrator is offered a repair. The cache holds events until Flush, and the menu editor's
// save writes the ones it holds together with the menu.
const QString kMetaData = QStringLiteral("Изменение метаданных");
// The captions of standard events 7 and 8, the numbers that EnableStandard and WriteNumberedEvent
// take. Whether an event is enabled is decided by its caption.
const QString kConfigChange = QStringLiteral("Изменения в конфигурации");

// Compared piece by piece, so even another split of the same text fails. The parameters SDATE,
// MODUL and EXE_FILE are named differently from their columns TIME_EVENT, MODULE_NAME and
// EXE_PATH.
const QStringList kStatement = {
    "insert into CFG_SYSLOG", " (CAPTION", ",USER_NAME", ",TIME_EVENT", ",MODULE_NAME", ",USER_ROLE", ",WORKSTATION",
    ",EXE_PATH", ",MESSAGE", ",MESSAGE1", ",MESSAGE2", ",EVENT_CLASS)", " values (:CAPTION,:USER_NAME,:SDATE",
    ",:MODUL,:USER_ROLE,:WORKSTATION,:EXE_FILE", ",:MESSAGE", ",:MESSAGE1", ",:MESSAGE2", ",:EVENT_CLASS)"};

TEST_F(EventLogDbTest, WritesOnlyEnabledEvents)
{
    OpenOrFail();
    // arrange sets the parameters before the log exists, act writes through it, and prepared tells
    // whether an insert statement must exist afterwards.
    struct Case {
        const char* name;
        std::function<void(EventLogDbTest&)> arrange;
        std::function<void(TDBEventLog&)> act;
        QStringList rows;  // CAPTION|USER_NAME|MESSAGE|EVENT_CLASS
        bool prepared;
    };
    // Cyrillic on purpose: 255 letters take 510 bytes in UTF-8, so the expected row shows that the
    // cut counts characters, not bytes.
    const QString longText = QString(300, u'ж');
    const Case cases[] = {
        {"an enabled event gives one row", [](EventLogDbTest& t) { t.EnableStandard({7}); },
         [](TDBEventLog& log) {
             const TEvent e(kMetaData, "изменена таблица", "", "ivan");
             log.WriteEvent(&e);
         },
         {kMetaData + "|ivan|изменена таблица|2"}, true},
        {"a disabled caption prepares nothing", [](EventLogDbTest& t) { t.EnableStandard({0}); },
         [](TDBEventLog& log) {
             // Only number 0 is on, while this event carries the caption of number 7. The write
             // has to stop before a statement is built.
             const TChangeMetaDataEvent e("m", "");
             log.WriteEvent(&e);
         },
         {}, false},
        {"another letter case is written", [](EventLogDbTest& t) { t.EnableStandard({7}); },
         [](TDBEventLog& log) {
             // The caption is matched without regard to case but stored as the event spells it.
             const TEvent e("изменение МЕТАДАННЫХ", "m", "", "u");
             log.WriteEvent(&e);
         },
         {"изменение МЕТАДАННЫХ|u|m|2"}, true},
        {"MESSAGE is cut at 255", [](EventLogDbTest& t) { t.EnableStandard({7}); },
         [&](TDBEventLog& log) {
             const TEvent e(kMetaData, longText, "", "u");
             log.WriteEvent(&e);
         },
         {kMetaData + "|u|" + longText.left(255) + "|2"}, true},
        {"a plain entry stores class 2", [](EventLogDbTest&) {},
         [](TDBEventLog& log) {
             // The catalogue is loaded first, so the entry joins a finished list. It is added with
             // a null second argument, and class 2 is what gets stored.
             log.EnsureCatalogue();
             log.Catalogue.Add("Своё событие", nullptr);
             const TEvent e("Своё событие", "m", "", "u");
             log.WriteEvent(&e);
         },
         {"Своё событие|u|m|2"}, true},
        {"number 8 is not written while disabled", [](EventLogDbTest& t) { t.EnableStandard({7}); },
         [](TDBEventLog& log) { log.WriteNumberedEvent(8, "m", "", "u", ""); }, {}, false},
        {"number 8 is written when enabled", [](EventLogDbTest& t) { t.EnableStandard({8}); },
         [](TDBEventLog& log) { log.WriteNumberedEvent(8, "m", "", "u", ""); }, {kConfigChange + "|u|m|2"}, true},
        {"an additional event keeps its class, read back signed",
         [](EventLogDbTest& t) {
             // Number 4 is described by a caption and a class with a tab between them. Class 200
             // is above 127, the top of a signed byte, and so reads back as 200 - 256 = -56.
             t.SetParam("kfg_SysLogDop", "4");
             t.SetParam("kfg_SysLogCfd", Mask({4}));
             t.SetParam("kfg_SysLog4", "Выгрузка\t200");
         },
         [](TDBEventLog& log) {
             const TEvent e("Выгрузка", "m", "", "u");
             log.WriteEvent(&e);
         },
         {"Выгрузка|u|m|-56"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows and parameters are cleared for each case, or a mask left by the one before could
        // enable an event. The log is new each time too, so neither catalogue nor statement
        // carries over.
        Db.Exec("DELETE FROM CFG_SYSLOG");
        Db.Exec("DELETE FROM X_VALUE");
        c.arrange(*this);
        TDBEventLog log;
        c.act(log);
        EXPECT_EQ(LogRows(), c.rows);
        // An ASSERT, because the next check dereferences the query.
        ASSERT_EQ(log.InsertQuery() != nullptr, c.prepared);
        if (c.prepared)
            EXPECT_EQ(log.InsertQuery()->SQL(), kStatement);
    }
    EXPECT_TRUE(Boxes.isEmpty()) << Boxes.join("\n").toStdString();
    EXPECT_EQ(Terminated, 0);
}

TEST_F(EventLogDbTest, RowCarriesTheEventsOwnTimeAndEveryTextFitsItsColumn)
{
    OpenOrFail();
    EnableStandard({7});
    // Every text here is longer than its column: 300 and 256 characters for 255, a path of over
    // 200 for 80, a user name of 40 for 30. Firebird refuses a string that does not fit, so the
    // cutting must happen before the insert.
    TEvent e(kMetaData, "m", QString(300, u'a'), "", QString(256, u'b'));
    // A moment in the past, which the clock at the time of writing could not produce.
    e.EventTime = QDateTime(QDate(2020, 3, 5), QTime(10, 11, 12));
    e.ExeFile = "/opt/" + QString(200, u'p') + "/upgrade";
    e.UserName = QString(40, u'u');
    Log().WriteEvent(&e);
    // The path keeps its first 80 characters, so its end, "/upgrade", is lost.
    ASSERT_EQ(LogRows("TIME_EVENT, EXE_PATH, USER_NAME, MESSAGE1, MESSAGE2"),
              QStringList{QDateTime(QDate(2020, 3, 5), QTime(10, 11, 12)).toString("dd.MM.yyyy HH:mm:ss") + "|" +
                          e.ExeFile.left(80) + "|" + QString(30, u'u') + "|" + QString(255, u'a') + "|" +
                          QString(255, u'b')})
        << LogRows("TIME_EVENT").join(",").toStdString();
    EXPECT_EQ(Terminated, 0);
}

TEST_F(EventLogDbTest, MissingTableIsSkippedAndTriedAgain)
{
    OpenOrFail();
    EnableStandard({7});
    Db.Exec("DROP TABLE CFG_SYSLOG");
    const TChangeMetaDataEvent first("first", "");
    Log().WriteEvent(&first);
    // No statement is kept after the miss, and the next write looks for the table again. The event
    // "first" is dropped, not queued: only "second" appears below.
    EXPECT_EQ(Log().InsertQuery(), nullptr);
    EXPECT_TRUE(Boxes.isEmpty());
    Db.Exec("CREATE TABLE CFG_SYSLOG (CAPTION VARCHAR(100), USER_NAME VARCHAR(30), TIME_EVENT TIMESTAMP, "
            "MODULE_NAME VARCHAR(40), USER_ROLE VARCHAR(40), WORKSTATION VARCHAR(60), EXE_PATH VARCHAR(80), "
            "MESSAGE VARCHAR(255), MESSAGE1 VARCHAR(255), MESSAGE2 VARCHAR(255), EVENT_CLASS INTEGER)");
    const TChangeMetaDataEvent second("second", "");
    Log().WriteEvent(&second);
    EXPECT_EQ(LogRows("MESSAGE"), QStringList{"second"});
}

TEST_F(EventLogDbTest, DescriptionWithoutAnAliasEndsTheProgramOnce)
{
    OpenOrFail();
    EnableStandard({7});
    // The table itself is whole here. Only its description is changed, and the message asks for
    // that to be updated.
    WriteTblMan({"MESSAGE2"});
    for (int i = 0; i < 2; ++i) {
        const TChangeMetaDataEvent e("m", "");
        Log().WriteEvent(&e);
    }
    // The second write adds neither a box nor another termination.
    EXPECT_EQ(Boxes, QStringList{"Ошибка инициализации аудита.\nОбновите описание таблицы CFG_SYSLOG."});
    EXPECT_EQ(Terminated, 1);
    EXPECT_EQ(Log().InsertQuery(), nullptr);
    EXPECT_TRUE(LogRows().isEmpty());
}

// An insert the table refuses: a user is told once and the program ends the
// normal way, however many events are queued; an administrator may repair,
// which this program cannot lend yet, and is told so.
TEST_F(EventLogDbTest, FailedInsertTellsOnceAndEndsTheProgram)
{
    OpenOrFail();
    EnableStandard({7});
    // The insert does not name this column, and it is NOT NULL without a default, so Firebird
    // refuses each row although the table exists and opens.
    Db.Exec("ALTER TABLE CFG_SYSLOG ADD MUST INTEGER NOT NULL");
    TDBCacheEventLog cache;
    for (const char* m : {"a", "b", "c"}) {
        const TChangeMetaDataEvent e(m, "");
        cache.WriteEvent(&e);
    }
    // Three events are waiting and all would fail alike. One box and one termination show that the
    // first failure silences the rest.
    cache.Flush();
    EXPECT_EQ(Boxes, QStringList{"Ошибка инициализации аудита.\nОбратитесь к администратору системы"});
    EXPECT_EQ(Terminated, 1);
    EXPECT_TRUE(LogRows().isEmpty());
}

TEST_F(EventLogDbTest, AdministratorRepairIsRefusedWithoutTheStructureCheck)
{
    OpenOrFail();
    EnableStandard({7});
    Db.Exec("ALTER TABLE CFG_SYSLOG ADD MUST INTEGER NOT NULL");
    // The user type alone changes the outcome: the same refused insert now leads to a question and
    // not to the end of the program.
    AdmUser().Current.UserType = utAdministrator;
    // The presenter captures this by reference, so the answer can change between the two writes.
    int answer = IDCANCEL;
    QStringList asked;
    TMessageBoxPresenterScope presenter{[&](const TMessageBoxRequest& r) {
        asked << r.caption + "|" + r.text;
        return answer;
    }};
    const TChangeMetaDataEvent e("m", "");
    EXPECT_THROW(Log().WriteEvent(&e), EAbort) << "cancelled";
    answer = IDOK;
    // EAbort is caught ahead of Exception: a silent abort fails the test, and only an error with a
    // text reaches the comparison.
    try {
        Log().WriteEvent(&e);
        FAIL() << "repaired without a repair";
    } catch (const EAbort&) {
        FAIL() << "silent";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message(), "Проверка и восстановление структуры таблиц в этой программе недоступны.\n"
                                   "Таблица CFG_SYSLOG не восстановлена");
    }
    // Asked at both writes, so neither the cancelled nor the failed attempt is remembered as an
    // answer.
    EXPECT_EQ(asked, QStringList(2, "Подсистема аудита|Неверная структура таблицы CFG_SYSLOG.\n"
                                    "Провести реструктуризацию таблицы?"));
    EXPECT_EQ(Terminated, 0);
}

// A repair lent: the insert runs once more after it.
TEST_F(EventLogDbTest, AdministratorRepairWritesTheEventAfterIt)
{
    OpenOrFail();
    EnableStandard({7});
    Db.Exec("ALTER TABLE CFG_SYSLOG ADD MUST INTEGER NOT NULL");
    AdmUser().Current.UserType = utAdministrator;
    // Stands in for the structure check. It removes the column that blocks the insert, so a second
    // attempt can succeed, and notes the order of the calls.
    struct TRepair : ITableStructureRepair {
        TFbTestDatabase* Fb;
        QStringList Steps;
        bool CheckAndRepair(TXTable&) override
        {
            Steps << "check";
            Fb->Exec("ALTER TABLE CFG_SYSLOG DROP MUST");
            return true;
        }
        void EndStructureOperation(TXTable&) override { Steps << "end"; }
    } repair;
    // A local struct cannot reach the fixture's members by itself, so the database is handed over
    // before the service is lent.
    repair.Fb = &Db;
    TServiceScope<ITableStructureRepair> lent(&repair);
    const TTestDbmsCatalog catalog(Db.Db.get());
    RegisterLogonUsers();
    // Releases the users on every way out of the test. Being declared later, the guard runs before
    // the catalogue and the lent repair go away.
    const auto release = qScopeGuard([] { ReleaseLogonUsers(); });
    TMessageBoxPresenterScope presenter{[](const TMessageBoxRequest&) { return IDOK; }};
    const TChangeMetaDataEvent e("m", "");
    Log().WriteEvent(&e);
    // The structure operation is closed after the check, and the single row below shows that the
    // refused attempt left nothing behind.
    EXPECT_EQ(repair.Steps, (QStringList{"check", "end"}));
    EXPECT_EQ(LogRows("MESSAGE"), QStringList{"m"});
}

TEST_F(EventLogDbTest, CacheWritesOnlyWhenFlushed)
{
    OpenOrFail();
    EnableStandard({7});
    // The times run backwards, m1 at 11:00, m2 at 10:00 and m3 at 09:00, so a flush that sorted by
    // time would not give the expected order of arrival.
    const auto fill = [](TDBCacheEventLog& cache) {
        for (int i = 1; i <= 3; ++i) {
            TEvent e(kMetaData, "m" + QString::number(i), "", "user" + QString::number(i));
            e.EventTime = QDateTime(QDate(2021, 1, 1), QTime(12 - i, 0));  // later arrivals, earlier times
            cache.WriteEvent(&e);
        }
    };
    {
        // Goes out of scope with three events still held; the destructor must not write them.
        TDBCacheEventLog dropped;
        fill(dropped);
    }
    EXPECT_TRUE(LogRows().isEmpty()) << "destroyed unflushed";

    TDBCacheEventLog cache;
    fill(cache);
    // An Assign that cleared its own list before copying would lose all three events here.
    cache.Assign(cache);
    EXPECT_EQ(cache.Events().size(), 3u) << "assigned to itself";
    cache.Flush();
    EXPECT_TRUE(cache.Events().empty());
    EXPECT_EQ(LogRows("USER_NAME, MESSAGE, TIME_EVENT"),
              (QStringList{"user1|m1|01.01.2021 11:00:00", "user2|m2|01.01.2021 10:00:00",
                           "user3|m3|01.01.2021 09:00:00"}));

    Db.Exec("DELETE FROM CFG_SYSLOG");
    // Flushing while the log is off discards the events: no row is written, yet the cache ends up
    // empty, so they cannot turn up later.
    SwitchOffEventLog();
    fill(cache);
    cache.Flush();
    EXPECT_TRUE(LogRows().isEmpty()) << "the program's log is off";
    EXPECT_TRUE(cache.Events().empty());
}

// With the parameter store closed the standard mask is read from its table
// at the first write only, until the store opens.
TEST_F(EventLogDbTest, ClosedStoreReadsTheMaskDirectlyOnce)
{
    EnableStandard({7});
    // The store has not been opened in this test; a Generation of 0 or less confirms it.
    ASSERT_LE(ConfigDB().Generation, 0);
    TEventCatalogue all;
    // The result is false although the catalogue gets filled, so false must not be taken for an
    // empty list.
    EXPECT_FALSE(LoadEventCatalogue(all, false, nullptr));
    EXPECT_EQ(all.Names(), QStringList{kMetaData});
    const TChangeMetaDataEvent e("m", "");
    Log().WriteEvent(&e);
    EnableStandard({});  // changed behind the log's back: the kept load stands
    Log().WriteEvent(&e);
    EXPECT_EQ(LogRows("MESSAGE").size(), 2);
    OpenOrFail();  // the opening marks the catalogue for reloading
    Log().WriteEvent(&e);
    // After the opening the empty mask is read at last, and the third write adds nothing to the
    // two rows.
    EXPECT_EQ(LogRows("MESSAGE").size(), 2);
}

}  // namespace

// The menu editor's save writes the rights events it holds once, with the
// menu; a menu file that cannot be written keeps them and "Сохранить" on.
TEST_F(EventLogDbTest, MenuEditorSaveFlushesItsEventsOnce)
{
    OpenOrFail();
    EnableStandard({7});
    QTemporaryDir dir;
    const QString file = dir.filePath("ADMIN.DAT");
    {
        // Saving needs an existing base file to open. It is closed at once so that the menu can
        // use it.
        TConfigBase base;
        ASSERT_TRUE(base.Create(file, 256));
        base.SetVersion(86, "ME");
        base.Close();
    }
    TMenuAdmin menu;
    menu.SetMainFile(file, 0);
    menu.UsePriorities = false;
    menu.NoRightsSave = true;
    TCustMenuItem* main = menu.GetItems()->AddItem(file, false);
    main->Code = "M";
    main->Caption = "Файл";
    main->SubItems = std::make_unique<TCustMenuItems>(main);
    TAdmUser users;
    TMenuEditModel model(*menu.GetItems(), &users);
    TMenuItemFields fields;
    TMenuItemFields none;
    TMenuEditFocus focus = TMenuEditFocus::None;
    // The event goes straight into the model's cache and Changed is set by hand, in place of a
    // real edit of rights.
    const TEvent rights(kMetaData, "права", "", "admin");
    model.Events.WriteEvent(&rights);
    model.Changed = true;

    // A folder in the file's place: the menu file does not open.
    ASSERT_TRUE(QFile::rename(file, file + ".aside"));
    ASSERT_TRUE(QDir().mkdir(file));
    TMessageBoxPresenterScope presenter{[](const TMessageBoxRequest&) { return IDOK; }};
    // The failure is only noted here, so that the file is back in place before anything is
    // checked.
    bool failed = false;
    try {
        model.SaveMenu(menu, fields, none, focus);
    } catch (const std::exception&) {
        failed = true;
    }
    QDir().rmdir(file);
    ASSERT_TRUE(QFile::rename(file + ".aside", file));
    EXPECT_TRUE(failed);
    EXPECT_TRUE(model.Changed);
    // The event is still held and no row exists: a save must not write the log when the menu file
    // fails, or a repeated save would log the event twice.
    EXPECT_EQ(model.Events.Events().size(), 1u);
    EXPECT_TRUE(LogRows("MESSAGE").isEmpty());

    ASSERT_TRUE(model.SaveMenu(menu, fields, none, focus));
    EXPECT_FALSE(model.Changed);
    EXPECT_EQ(LogRows("MESSAGE"), QStringList{"права"});
    // The cache is empty by now, so this save succeeds without adding a row.
    ASSERT_TRUE(model.SaveMenu(menu, fields, none, focus));
    EXPECT_EQ(LogRows("MESSAGE"), QStringList{"права"}) << "flushed once";
    // A fresh menu reads the file from disk, so the caption cannot come from the objects that were
    // saved.
    TMenuAdmin again;
    again.SetMainFile(file, 0);
    again.UsePriorities = false;
    again.Load(false);
    ASSERT_NE(again.GetItems()->FindByCode("M"), nullptr);
    EXPECT_EQ(again.GetItems()->FindByCode("M")->Caption, "Файл");
}
