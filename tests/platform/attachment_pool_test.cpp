// Attachments of closed private databases taken up again: the same
// attachment comes back reset, never one of other options, of a file dropped
// or replaced, or one the server has ended.
#include "platform/FbTestDatabase.h"

#include "platform/db/AttachmentPool.h"

#include <QFile>

namespace {

// Checks when closing a database leaves its attachment in a process-wide pool and when a later
// open may take it up again. The fixture's own connection, db, creates the tables and plays the
// outside party that drops tables, ends attachments or swaps the file. Private() opens the
// databases under test, and closing or destroying one is what offers its attachment to the pool.
// Two observations carry the tests: KeptCount() for what the pool holds, and the server's
// connection id for whether an open got the same attachment. The pool outlives each test, so it is
// drained on both sides of every one.
class AttachmentPool : public ::testing::Test {
protected:
    void SetUp() override
    {
        FbAttachmentPool::Drain();
        db = std::make_unique<TFbTestDatabase>(QStringLiteral("POOLDB"));
        db->Exec("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY)");
        // Preserved rows last until the attachment ends, not the transaction, so a reused
        // attachment could show them to its next user.
        db->Exec("CREATE GLOBAL TEMPORARY TABLE KEPT_ROWS (ID INTEGER) ON COMMIT PRESERVE ROWS");
    }
    void TearDown() override { FbAttachmentPool::Drain(); }

    // The options must be set before Open(), and the name is what Scalar() later finds the
    // database by. The caller owns the result; destroying it closes it.
    std::unique_ptr<TDatabase> Private(const QString& name = QStringLiteral("PRIV"), const QStringList& params = {})
    {
        auto d = std::make_unique<TDatabase>();
        d->DatabaseName = name;
        d->AliasName = db->Alias;
        d->Params = params;
        d->ReuseAttachment = true;
        d->Open();
        return d;
    }
    static QVariant Scalar(const QString& database, const QString& sql) { return DatabaseScalar(database, sql); }
    static qint64 AttachmentId(const QString& database)
    {
        return Scalar(database, "SELECT CURRENT_CONNECTION FROM RDB$DATABASE").toLongLong();
    }

    std::unique_ptr<TFbTestDatabase> db;
};

TEST_F(AttachmentPool, AClosedPrivateDatabaseComesBackResetAsANewConnection)
{
    auto d = Private();
    const qint64 id = AttachmentId("PRIV");
    const int generation = d->OpenGeneration();
    d->Execute("SELECT RDB$SET_CONTEXT('USER_SESSION', 'MARK', 'left') FROM RDB$DATABASE");
    // Left open on purpose: Close() has to end this transaction before the attachment can be kept.
    d->StartTransaction();
    EXPECT_EQ(Scalar("PRIV", "SELECT COUNT(*) FROM T").toInt(), 0);
    d->Close();
    EXPECT_EQ(FbAttachmentPool::KeptCount(), 1);

    d->Open();
    EXPECT_EQ(FbAttachmentPool::KeptCount(), 0);
    EXPECT_EQ(AttachmentId("PRIV"), id) << "the kept attachment is taken up";
    EXPECT_GT(d->OpenGeneration(), generation);
    EXPECT_FALSE(d->InTransaction());
    // A USER_SESSION variable lives as long as its attachment. With the id unchanged, a null here
    // shows that the session was reset rather than replaced.
    EXPECT_TRUE(Scalar("PRIV", "SELECT RDB$GET_CONTEXT('USER_SESSION', 'MARK') FROM RDB$DATABASE").isNull());
}

TEST_F(AttachmentPool, OnlyAnAttachmentThatReadAndHoldsNoStatementIsKept)
{
    // A change fires triggers the engine keeps, and a prepared statement
    // holds its tables: either would keep a table from being dropped.
    auto d = Private();
    d->Execute("INSERT INTO T VALUES (1)");
    d->Close();
    EXPECT_EQ(FbAttachmentPool::KeptCount(), 0) << "a change ran";
    d->Open();
    {
        TQuery count;
        count.DatabaseName = "PRIV";
        count.SetSQL("SELECT COUNT(*) FROM T");
        count.Prepare();
        // Closed while count is still alive and prepared; the inner block then destroys count
        // before d opens again.
        d->Close();
        EXPECT_EQ(FbAttachmentPool::KeptCount(), 0) << "a statement is still prepared";
    }
    d->Open();
    // The row inserted earlier is there, so that change was committed although its attachment was
    // not kept. This session only reads, which lets the next Close() keep it.
    EXPECT_EQ(Scalar("PRIV", "SELECT COUNT(*) FROM T").toInt(), 1);
    d->Close();
    ASSERT_EQ(FbAttachmentPool::KeptCount(), 1);
    // The kept one read T: dropping it elsewhere lets it go first.
    EXPECT_NO_THROW(db->Exec("DROP TABLE T"));
    EXPECT_EQ(FbAttachmentPool::KeptCount(), 0);
}

TEST_F(AttachmentPool, OnlyTheSameOptionsShareAnAttachmentAndOnlyAFewAreKept)
{
    auto d = Private();
    const qint64 id = AttachmentId("PRIV");
    d->Close();
    struct Case {
        const char* what;
        QStringList params;
    } cases[] = {
        {"another character set", {"CHARACTER SET=UTF8"}},
        {"another user", {"USER NAME=OTHER", "PASSWORD=x"}},
        {"another role", {"ROLE NAME=CLERK"}},
    };
    for (const Case& c : cases) {
        auto other = Private("OTHER", c.params);
        EXPECT_NE(AttachmentId("OTHER"), id) << c.what;
        other.reset();
    }
    // Clears what the cases above left behind, so the count below comes from the six databases
    // alone.
    FbAttachmentPool::Drain();
    std::vector<std::unique_ptr<TDatabase>> many;
    // All six are open at once, so none can take up another's attachment. Clearing the vector then
    // closes six, and the pool stops at four.
    for (int i = 0; i < 6; ++i)
        many.push_back(Private(QStringLiteral("MANY%1").arg(i)));
    many.clear();
    EXPECT_EQ(FbAttachmentPool::KeptCount(), 4);
}

TEST_F(AttachmentPool, ASessionHoldingTemporaryRowsIsNotTakenUp)
{
    auto d = Private();
    const qint64 id = AttachmentId("PRIV");
    d->Execute("INSERT INTO KEPT_ROWS VALUES (1)");
    d->Close();
    EXPECT_EQ(FbAttachmentPool::KeptCount(), 0);
    d->Open();
    EXPECT_NE(AttachmentId("PRIV"), id);
    EXPECT_EQ(Scalar("PRIV", "SELECT COUNT(*) FROM KEPT_ROWS").toInt(), 0);
}

TEST_F(AttachmentPool, AnAttachmentEndedByTheServerIsNotGivenOut)
{
    auto d = Private();
    d->Close();
    // Ends every attachment but db's own, including the one in the pool, so the next open has to
    // yield a working connection regardless.
    db->Exec("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION");
    d->Open();
    EXPECT_EQ(Scalar("PRIV", "SELECT COUNT(*) FROM T").toInt(), 0);
}

TEST_F(AttachmentPool, ADroppedOrReplacedFileIsNeverReachedThroughAKeptAttachment)
{
    // The temporary is destroyed at once, which shows that destruction returns an attachment just
    // as Close() does.
    Private().reset();
    ASSERT_EQ(FbAttachmentPool::KeptCount(), 1);
    // The file made anew: a kept attachment would still reach the removed
    // one and hold it.
    const QString path = db->Path;
    db->Db->Close();
    ASSERT_TRUE(QFile::remove(path));
    CreateFirebirdDatabase(path);
    EXPECT_EQ(FbAttachmentPool::KeptCount(), 0);
    db->Db->Open();
    db->Exec("CREATE TABLE FRESH (ID INTEGER)");
    auto d = Private();
    EXPECT_EQ(Scalar("PRIV", "SELECT COUNT(*) FROM FRESH").toInt(), 0);
    d.reset();
    ASSERT_EQ(FbAttachmentPool::KeptCount(), 1);
    // Replaced by a copy, which nothing in the layer sees being made.
    db->Db->Close();
    // The copy is renamed over the path while the pool still holds an attachment to the earlier
    // file: same name, different file.
    const QString copy = path + ".copy";
    ASSERT_TRUE(QFile::copy(path, copy));
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::rename(copy, path));
    db->Db->Open();
    // This row exists only in the new file, so the count below tells the two apart: 1 from the new
    // file, 0 from the old.
    db->Exec("INSERT INTO FRESH VALUES (1)");
    d = Private();
    EXPECT_EQ(FbAttachmentPool::KeptCount(), 0) << "the stale attachment left the pool";
    EXPECT_EQ(Scalar("PRIV", "SELECT COUNT(*) FROM FRESH").toInt(), 1) << "it reads the file now at the path";
    d.reset();
    // Dropping needs the file free of every attachment.
    ASSERT_EQ(FbAttachmentPool::KeptCount(), 1);
    db->Db->Close();
    EXPECT_NO_THROW(DropFirebirdDatabase(path));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(FbAttachmentPool::KeptCount(), 0);
}

}  // namespace
