// New keys through the counter table "ID_SRVC", blocks of keys, keys of a
// table record, and workstations drawing at once.
#include "CfgTablesFixture.h"
#include "TestXTable.h"

#include "database/KQuery.h"
#include "database/Transaction.h"

#include <QElapsedTimer>

class KeyServiceTest : public CfgTablesFixture {
protected:
    int Counter(const QString& table) const
    {
        return Db.Scalar(QStringLiteral("select ID_VALUE from ID_SRVC where TABLENAME = 'cid%1'").arg(table)).toInt();
    }
};

TEST_F(KeyServiceTest, CounterRowCases)
{
    // First key of a new table: the row starts at the range start.
    EXPECT_EQ(NewKeyFromTable(1000, 2000, "DOC_HEAD", 1000, 1, "TALVEK"), 1001);
    EXPECT_EQ(Db.Scalar("select ID from ID_SRVC where TABLENAME = 'cidDOC_HEAD'").toInt(), 1000);
    EXPECT_EQ(Counter("DOC_HEAD"), 1001);
    // The larger of the largest key present and the counter, plus the increment.
    Db.Exec("update ID_SRVC set ID_VALUE = 1200 where TABLENAME = 'cidDOC_HEAD'");
    EXPECT_EQ(NewKeyFromTable(1000, 2000, "DOC_HEAD", 1500, 1, "TALVEK"), 1501);
    EXPECT_EQ(NewKeyFromTable(1000, 2000, "DOC_HEAD", 1000, 5, "TALVEK"), 1506);
    // Below the range: the range start plus the increment.
    Db.Exec("update ID_SRVC set ID_VALUE = 0 where TABLENAME = 'cidDOC_HEAD'");
    EXPECT_EQ(NewKeyFromTable(1000, 2000, "DOC_HEAD", 0, 1, "TALVEK"), 1001);
    // Not below the range end: refused, the row left as it was.
    Db.Exec("update ID_SRVC set ID_VALUE = 1000 where TABLENAME = 'cidDOC_HEAD'");
    try {
        NewKeyFromTable(1000, 1001, "DOC_HEAD", 1000, 1, "TALVEK");
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("Значение нового ID вышло за пределы диапазона. Обратитесь к системному администратору."));
    }
    EXPECT_EQ(Counter("DOC_HEAD"), 1000);
}

TEST_F(KeyServiceTest, DefaultsRangeAndLargestKeyPresent)
{
    int start = -1, end = -1;
    GetKeyRange(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 2147483647);
    Db.Exec("CREATE TABLE T1 (ID INTEGER)");
    Db.Exec("INSERT INTO T1 VALUES (40)");
    EXPECT_EQ(SelectMaxInRange(0, 30, "T1", "ID", "TALVEK"), 0);
    EXPECT_EQ(SelectMaxInRange(0, 100, "T1", "ID", "TALVEK"), 40);
    EXPECT_EQ(GetNewKey("T1", "TALVEK", "ID", true, 1), 41);
    EXPECT_EQ(GetNewKey("T1", "TALVEK", "ID", false, 1), 42);
}

TEST_F(KeyServiceTest, IdentityHandsOutBlocks)
{
    IDENTITY_SERVICE::TIdentity id(QStringLiteral("T2"), QStringLiteral("TALVEK"), 10, QStringLiteral("ID"));
    Db.Exec("CREATE TABLE T2 (ID INTEGER)");
    for (int k = 1; k <= 10; ++k)
        EXPECT_EQ(id.NextKey(), k);
    EXPECT_EQ(Counter("T2"), 10);
    EXPECT_EQ(id.NextKey(), 11);
    EXPECT_EQ(Counter("T2"), 20);
    EXPECT_EQ(id.GetCurrent(), 11);
    // The same target keeps the block; another drops it.
    id.SetTarget(QStringLiteral("T2"), QStringLiteral("TALVEK"), QStringLiteral("ID"));
    EXPECT_EQ(id.NextKey(), 12);
    Db.Exec("CREATE TABLE T3 (ID INTEGER)");
    id.SetTarget(QStringLiteral("T3"), QStringLiteral("TALVEK"), QStringLiteral("ID"));
    EXPECT_EQ(id.NextKey(), 1);
}

TEST_F(KeyServiceTest, AssignNewKeyFillsOnlyAnEmptyKey)
{
    TTestRecordServices services;
    Db.Exec("CREATE TABLE ORDERS (ID INTEGER, NAME VARCHAR(20), AUTO_ID INTEGER, AUTO2 INTEGER)");
    Db.Exec("INSERT INTO ORDERS VALUES (5, 'a', 0, 0)");
    Db.Exec("INSERT INTO ORDERS VALUES (0, 'b', 0, 0)");
    Db.Exec("INSERT INTO ORDERS VALUES (NULL, 'c', 0, 0)");
    TTestXTable t("TALVEK", "ORDERS", {{"ID", 0, 11, 0}, {"NAME", 1, 0, 20}, {"AUTO_ID", 0, 15, 0}, {"AUTO2", 0, 17, 0}});
    EXPECT_TRUE(IsKeyFieldAssignable(t, "ID"));
    EXPECT_FALSE(IsKeyFieldAssignable(t, "AUTO_ID"));
    EXPECT_FALSE(IsKeyFieldAssignable(t, "AUTO2"));
    EXPECT_FALSE(IsKeyFieldAssignable(t, "NONE"));
    t.Open("1 = 1 ORDER BY NAME");
    QStringList keys;
    for (t.Query.First(); !t.Query.Eof(); t.Query.Next()) {
        t.Query.Edit();
        AssignNewKey(t, "ID");
        keys << t.Query.FieldByName("ID")->AsString();
        t.Query.Cancel();
    }
    EXPECT_EQ(keys, QStringList({"5", "6", "7"}));
}

TEST_F(KeyServiceTest, AHeldCounterRowIsWaitedForAndNeverGivesAKeyTwice)
{
    EXPECT_EQ(NewKeyFromTable(0, 1000, "DOC", 0, 1, "TALVEK"), 1);
    // Another workstation draws a key and has not committed yet.
    auto second = Db.OpenSecond(QStringLiteral("ВТОРАЯ"));
    second->StartTransaction();
    TKQuery hold;
    hold.DatabaseName = second->DatabaseName;
    hold.SetSQL("update ID_SRVC set ID_VALUE = ID_VALUE + 1 where TABLENAME = 'cidDOC'");
    hold.ExecSQL();
    QElapsedTimer clock;
    clock.start();
    try {
        NewKeyFromTable(0, 1000, "DOC", 0, 1, "TALVEK");
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Истекло время ожидания освобождения ресурса."));
    }
    // Given up at all, not waited for ever; the bound is far past any machine.
    EXPECT_LT(clock.elapsed(), 30000);
    second->Commit();
    // Released: the next key follows the one the other side took.
    EXPECT_EQ(NewKeyFromTable(0, 1000, "DOC", 0, 1, "TALVEK"), 3);
    EXPECT_EQ(Counter("DOC"), 3);
}

TEST_F(KeyServiceTest, DataSetLoops)
{
    Db.Exec("CREATE TABLE L (A INTEGER, B INTEGER)");
    Db.Exec("INSERT INTO L VALUES (NULL, 7)");
    Db.Exec("INSERT INTO L VALUES (0, 8)");
    Db.Exec("INSERT INTO L VALUES (NULL, 9)");
    TKQuery q;
    q.DatabaseName = "TALVEK";
    q.SetSQL("select A, B from L");
    q.CachedUpdates = true;  // the loops edit the rows in memory
    q.Open();
    EXPECT_EQ(CountEmptyOrZero(q, "A"), 3);
    int counter = 100;
    NumberEmptyFields(q, "A", counter);
    EXPECT_EQ(counter, 102);
    EXPECT_EQ(CountEmptyOrZero(q, "A"), 1);
    CopyFieldValues(q, "A", "B");
    EXPECT_EQ(CountEmptyOrZero(q, "A"), 0);
}
