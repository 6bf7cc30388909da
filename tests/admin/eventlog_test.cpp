// The event catalogue from its parameters, and the log's tests before any
// database work, over a parameter store that counts what is asked of it.
#include "admin/AdminServices.h"
#include "admin/EventLog.h"
#include "tables/TblMan.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Flattens an event to "Caption|Message|Message1" so that a test can compare a whole list at once.
// It keeps a reference to the caller's list, not a copy, so that list must outlive the log;
// CatalogueChangesReachTheLog sets the global log back to null before its local list goes away.
class EventRecordingLog : public TEventLog {
public:
    explicit EventRecordingLog(QStringList& lines) : m_lines(lines) {}
    void WriteEvent(const TEvent* event) override
    {
        m_lines << event->Caption + '|' + event->Message + '|' + event->Message1;
    }

private:
    QStringList& m_lines;
};

// The three masks and the additional events' values; every call counted.
class TCountingParams : public IEventLogParams {
public:
    bool Open = true;
    QString Standard, Numbers, Additional, Direct;
    std::map<int, QString> Users;
    // Holds reads only, in call order: "masks", "direct" and "user" with the number. Working(),
    // HeldMasks() and both writers leave no trace, so a test may compare the list exactly without
    // allowing for those calls.
    QStringList Calls;

    bool Working() override { return Open; }
    void LoadMasks(QString& s, QString& n, QString& a) override
    {
        Calls << "masks";
        s = Standard;
        n = Numbers;
        a = Additional;
    }
    QString ReadStandardMaskDirect() override
    {
        Calls << "direct";
        return Direct;
    }
    QString ReadUserEvent(int n) override
    {
        Calls << "user" + QString::number(n);
        // std::map's operator[] inserts an empty string for a number that was not set up, so an
        // unknown event reads as an empty parameter instead of failing. The case with "3;7" relies
        // on this for number 7.
        return Users[n];
    }
    void WriteUserEvent(int n, const QString& text) override { Users[n] = text; }
    void HeldMasks(QString& s, QString& n, QString& a) override
    {
        s = Standard;
        n = Numbers;
        a = Additional;
    }
    void WriteMasks(const QString& s, const QString& n, const QString& a) override
    {
        Standard = s;
        Numbers = n;
        Additional = a;
    }
};

class EventCatalogueTest : public ::testing::Test {
protected:
    // Parameters, global log and catalogue are shared by the whole process. Without the reload
    // mark a catalogue loaded by an earlier test could still be in force, and the counted calls
    // would not add up.
    EventCatalogueTest()
    {
        SetEventLogParams(&Params);
        SetGlobalEventLog(nullptr);
        MarkEventCatalogueForReload();
        RegisterEventLogServices();
    }
    ~EventCatalogueTest() override
    {
        ReleaseEventLogServices();
        // The destructor body runs before the member Params is destroyed, so unhooking it here
        // leaves no pointer to a dead store for the next test.
        SetEventLogParams(nullptr);
        SetGlobalEventLog(nullptr);
    }
    // "name/id/class", user events with "*".
    static QStringList Entries(const TEventCatalogue& c)
    {
        // Id is the event's number plus one for standard events (number 0 prints as 1) but the
        // number itself for additional ones. EventClass goes through QString::number, so it prints
        // as a signed number.
        QStringList lines;
        for (const TEventEntry& e : c.Entries)
            lines << e.Name + '/' + QString::number(e.Info->Id) + '/' + QString::number(e.Info->EventClass) +
                         (e.Info->IsUser ? "*" : "");
        return lines;
    }
    TCountingParams Params;
};

TEST_F(EventCatalogueTest, CataloguesFromTheirParameters)
{
    struct Case {
        const char* name;
        QString standard, numbers, additional;
        std::map<int, QString> users;
        // Also decides where the additional events go: with the flag they are collected in a
        // second catalogue, without it they land in the same one as the enabled standard events.
        bool all;
        QStringList expected;  // with the all-flag: the additional events only
    };
    // The standard mask counts from zero: "+-+" gives events 0 and 2, Ids 1 and 3. The additional
    // mask counts from one: in "--+---+" the pluses stand at 3 and 7. "x" is no number and is
    // passed over, blanks in " 5 ;1" are dropped and the order of the list is kept. Class 200
    // comes back as 200 - 256 = -56.
    const Case cases[] = {
        {"+-+ enables events 0 and 2", "+-+", "", "", {}, false,
         {"Регистрация в системе/1/4", "Создание нового пользователя/3/1"}},
        {"3;x;7 with --+---+", "", "3;x;7", "--+---+", {{3, "Третье\t5"}, {7, "Седьмое\t1"}}, false,
         {"Третье/3/5*", "Седьмое/7/1*"}},
        {"an empty parameter leaves its event out", "", "3;7", "--+---+", {{3, "Третье\t5"}}, false,
         {"Третье/3/5*"}},
        {"a value without a tab is the name, class 99", "", "2", "-+", {{2, "Без класса"}}, false,
         {"Без класса/2/99*"}},
        {"a non-number after the tab keeps the whole value", "", "2", "-+", {{2, "Имя\tпять"}}, false,
         {"Имя\tпять/2/99*"}},
        {"a class above 127 reads back signed", "", "1", "+", {{1, "Большой\t200"}}, false, {"Большой/1/-56*"}},
        {"the all-flag lists disabled events too", "", " 5 ;1", "", {{5, "Пятое\t3"}, {1, "Первое\t2"}}, true,
         {"Пятое/5/3*", "Первое/1/2*"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Params.Standard = c.standard;
        Params.Numbers = c.numbers;
        Params.Additional = c.additional;
        Params.Users = c.users;
        TEventCatalogue standard, users;
        EXPECT_TRUE(LoadEventCatalogue(standard, c.all, c.all ? &users : nullptr));
        if (c.all) {
            EXPECT_EQ(standard.Count(), 58);
            EXPECT_EQ(Entries(users), c.expected);
        } else {
            EXPECT_EQ(Entries(standard), c.expected);
        }
    }
}

// The settings window's order; number 38 is not used.
TEST_F(EventCatalogueTest, FiftyEightStandardEventsInWindowOrder)
{
    TEventCatalogue all;
    LoadEventCatalogue(all, true, nullptr);
    ASSERT_EQ(all.Count(), 58);
    QList<int> numbers;
    for (const TEventEntry& e : all.Entries)
        numbers << e.Info->Id - 1;
    // Numbers 0 to 58 without 38, which makes 58. They do not ascend: 58 comes second, 49 to 52
    // follow 19, and 45 to 48 with 53 to 57 stand between 23 and 24. Position in the window and
    // event number are therefore not interchangeable; entry 57 is number 44.
    const QList<int> order = {0,  58, 1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18,
                              19, 49, 50, 51, 52, 20, 21, 22, 23, 45, 46, 47, 48, 53, 54, 55, 56, 57, 24, 25,
                              26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 39, 40, 41, 42, 43, 44};
    EXPECT_EQ(numbers, order);
    EXPECT_EQ(all.Entries[1].Name, "Неудачная регистрация в системе");
    EXPECT_EQ(all.Entries[57].Name, "Регламентная чистка лицевых счетов");
    EXPECT_EQ(all.Entries[57].Info->EventClass, 3);
    EXPECT_EQ(NumberedEventCaption(8), "Изменения в конфигурации");
    EXPECT_EQ(NumberedEventCaption(38), "");
}

// Every write asks first whether the log is on; a load made while the store
// is closed stands until the configuration database opens.
TEST_F(EventCatalogueTest, ClosedStoreIsReadOnceUntilTheDatabaseOpens)
{
    Params.Open = false;
    Params.Direct = "+";  // "Регистрация в системе" only
    TDBEventLog& log = *GlobalDBEventLog();
    log.SetActive(false);
    const TEnterEvent enter;
    log.WriteEvent(&enter);
    log.WriteNumberedEvent(0, "", "", "", "");
    WriteMetaDataChange("m", "");
    EXPECT_TRUE(Params.Calls.isEmpty()) << "the switch comes first";

    log.SetActive(true);
    // The mask "+" covers event 0 alone, so this event and number 7 are both disabled. Six writes
    // stop at the catalogue: the store is read once and no insert query is created.
    const TChangeMetaDataEvent disabled("m", "");
    for (int i = 0; i < 3; ++i) {
        log.WriteEvent(&disabled);
        log.WriteNumberedEvent(7, "", "", "", "");
    }
    EXPECT_EQ(Params.Calls, QStringList{"direct"});
    EXPECT_EQ(log.InsertQuery(), nullptr);
    MarkEventCatalogueForReload();
    log.WriteEvent(&disabled);
    EXPECT_EQ(Params.Calls, (QStringList{"direct", "direct"}));
}

TEST_F(EventCatalogueTest, MissingEventIsRefusedOnlyWhileActive)
{
    TDBEventLog log;
    TDBCacheEventLog cache;
    // The casts give both pointers one type; a braced list of two different pointer types could
    // not be deduced in a range-for.
    for (TEventLog* l : {static_cast<TEventLog*>(&log), static_cast<TEventLog*>(&cache)}) {
        try {
            l->WriteEvent(nullptr);
            ADD_FAILURE();
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "Инициализируйте источник сообщений");
        }
    }
    log.SetActive(false);
    // The switch is looked at before the event pointer, so an inactive log accepts even null.
    EXPECT_NO_THROW(log.WriteEvent(nullptr));
    EXPECT_TRUE(Params.Calls.isEmpty());
}

TEST_F(EventCatalogueTest, CacheCopiesAndAssigns)
{
    TDBCacheEventLog a, b;
    TEvent e("c", "m", "m1", "who", "m2");
    e.EventTime = QDateTime(QDate(2020, 1, 2), QTime(3, 4));
    a.WriteEvent(&e);
    // Altering the source after the write shows that the cache holds its own copy: a keeps "m"
    // while b gets the new text.
    e.Message = "changed after";
    b.WriteEvent(&e);
    // Appending a list to itself must copy just the events present at the start: one becomes two,
    // and the copy keeps user and time.
    a.Append(a);
    ASSERT_EQ(a.Events().size(), 2u);
    EXPECT_EQ(a.Events()[1]->Message, "m");
    EXPECT_EQ(a.Events()[1]->UserName, "who");
    EXPECT_EQ(a.Events()[1]->EventTime, e.EventTime);
    // Assigning to itself must not empty the list before it is read. The next assignment, from b,
    // replaces both events by one.
    a.Assign(a);
    EXPECT_EQ(a.Events().size(), 2u);
    a.Assign(b);
    ASSERT_EQ(a.Events().size(), 1u);
    EXPECT_EQ(a.Events()[0]->Message, "changed after");
}

TEST(EventLog, CatalogueChangesReachTheLog)
{
    RegisterAdminServices();
    QStringList lines;
    SetGlobalEventLog(std::make_unique<EventRecordingLog>(lines));
    WriteMetaDataChange("Изменено описание таблицы T", "");
    EXPECT_EQ(lines, QStringList{"Изменение метаданных|Изменено описание таблицы T|"});
    SetGlobalEventLog(nullptr);
    ReleaseAdminServices();
}

TEST(EventLog, EventCaptions)
{
    // The caption comes from the event's type; the constructor's arguments only fill Message and
    // Message1.
    const TChangeMetaDataEvent metaData("m", "m1");
    const TChangeUserEvent rights("Изменен доступ роли R к объекту X. Добавлен в список: Полный доступ", "второй");
    EXPECT_EQ(metaData.Caption, "Изменение метаданных");
    EXPECT_EQ(rights.Caption, "Изменение прав пользователя");
    EXPECT_EQ(rights.Message, "Изменен доступ роли R к объекту X. Добавлен в список: Полный доступ");
    EXPECT_EQ(rights.Message1, "второй");
    const QStringList captions = {TEnterEvent().Caption,         TExitEvent().Caption,
                                  TChangePassEvent("").Caption,  TNewUserEvent("").Caption,
                                  TDelUserEvent("").Caption,     TMenuClickEvent("").Caption};
    EXPECT_EQ(captions, (QStringList{"Регистрация в системе", "Выход из системы", "Смена пароля пользователя",
                                     "Создание нового пользователя", "Удаление пользователя", "Вход в пункт меню"}));
}

}  // namespace
