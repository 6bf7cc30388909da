/*
 * Checks that several transaction objects can share one database transaction and that only the
 * object that began it ends it. TXTransaction begins on Start, while TLocXTransaction does so when
 * it is built, and either one merely joins if the database is already in a transaction. Left
 * unfinished, both roll back, the first with a warning box and the second silently. The fixture
 * collects the box texts, so the tests can also show that nothing was said.
 */
#include "database/Transaction.h"

#include "common/MessageBox.h"
#include "platform/FbTestDatabase.h"

class Transactions : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = std::make_unique<TFbTestDatabase>();
        db->Exec("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY)");
    }
    int Count() { return db->Scalar("SELECT COUNT(*) FROM T").toInt(); }
    void Insert(int id) { db->Exec(QStringLiteral("INSERT INTO T (ID) VALUES (%1)").arg(id)); }

    std::unique_ptr<TFbTestDatabase> db;
    QStringList boxes;
    // Declared after boxes, which its handler fills, so it is destroyed before that list.
    TMessageBoxPresenterScope presenter{[this](const TMessageBoxRequest& r) {
        boxes << r.text;
        return IDOK;
    }};
};

TEST_F(Transactions, UnknownDatabaseDoesNothing)
{
    {
        TXTransaction t("NO_SUCH_DATABASE");
        t.Start();
        EXPECT_FALSE(t.IsDatabaseInTransaction());
        t.Commit();
        t.Rollback();
        TLocXTransaction l("NO_SUCH_DATABASE");
        EXPECT_FALSE(l.IsActive());
    }
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(Transactions, NestedObjectsLeaveTheDecisionToTheOutermost)
{
    TXTransaction outer("testdb");  // names compare without regard to case
    outer.Start();
    EXPECT_TRUE(outer.IsDatabaseInTransaction());
    Insert(1);
    {
        TXTransaction inner(db->Db.get());
        inner.Start();
        Insert(2);
        // Both rows are still there after the outer commit, which shows that this call undid
        // nothing.
        inner.Rollback();  // not its transaction: nothing happens
        EXPECT_TRUE(inner.IsDatabaseInTransaction());
        TLocXTransaction local("TESTDB");
        EXPECT_FALSE(local.IsActive());
    }
    EXPECT_TRUE(db->Db->InTransaction());
    outer.Commit();
    outer.Commit();    // second commit: nothing
    outer.Rollback();  // after commit: nothing
    EXPECT_FALSE(db->Db->InTransaction());
    EXPECT_EQ(Count(), 2);
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(Transactions, JoinsATransactionBegunOnTheDatabase)
{
    db->Db->StartTransaction();
    {
        TLocXTransaction local("TESTDB");
        EXPECT_FALSE(local.IsActive());
        EXPECT_TRUE(local.IsDatabaseInTransaction());
        Insert(1);
    }
    EXPECT_TRUE(db->Db->InTransaction());  // the guard did not end it
    db->Db->Commit();
    EXPECT_EQ(Count(), 1);
}

TEST_F(Transactions, ScopeLeftByAnExceptionRollsBackSilently)
{
    try {
        TLocXTransaction local("TESTDB");
        EXPECT_TRUE(local.IsActive());
        Insert(1);
        // Unwinding destroys the guard before the handler is entered, so the rollback is complete
        // when the checks below run.
        throw Exception("boom");
    } catch (const Exception&) {
    }
    EXPECT_FALSE(db->Db->InTransaction());
    EXPECT_EQ(Count(), 0);
    EXPECT_TRUE(boxes.isEmpty());

    {
        TLocXTransaction local("TESTDB");
        Insert(2);
        local.Commit();
        // Once committed the guard is no longer active, so leaving the block does not undo row 2.
        EXPECT_FALSE(local.IsActive());
    }
    EXPECT_EQ(Count(), 1);
}

TEST_F(Transactions, UnfinishedTransactionWarnsAndIsNotLeftOpen)
{
    {
        TXTransaction t("TESTDB");
        t.Start();
        // The block ends without a commit or rollback, so the destructor warns and takes the row
        // back.
        Insert(1);
    }
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], QString::fromUtf8("Нет завершения транзакции."));
    TXTransaction probe("TESTDB");
    EXPECT_FALSE(probe.IsDatabaseInTransaction());
    EXPECT_EQ(Count(), 0);
}

TEST_F(Transactions, BeginWithTheDatabasesIsolation)
{
    // The other user's row is committed while the local transaction is open. Firebird has no dirty
    // read, so both weaker levels see committed rows, and the snapshot keeps its count of 0.
    struct Case {
        TTransIsolation isolation;
        int seen;  // rows seen after another user added one
    } cases[] = {{tiReadCommitted, 1}, {tiDirtyRead, 1}, {tiRepeatableRead, 0}};
    auto other = db->OpenSecond("OTHER");
    int id = 0;
    for (const Case& c : cases) {
        // The guard of the previous pass has ended with its scope, so this delete and the new
        // isolation apply before the next transaction begins.
        db->Exec("DELETE FROM T");
        db->Db->TransIsolation = c.isolation;
        TLocXTransaction local("TESTDB");
        ASSERT_TRUE(local.IsActive());
        EXPECT_EQ(Count(), 0);
        other->Execute(QStringLiteral("INSERT INTO T (ID) VALUES (%1)").arg(++id));
        EXPECT_EQ(Count(), c.seen) << c.isolation;
    }
}
