/*
 * Runs the query, field, transaction and cached-update classes against a real Firebird database
 * and asserts on what a caller gets back. The fixture gives each test its own TFbTestDatabase with
 * an empty table T, and Query ties a TQuery to it by alias, so statements and transaction calls
 * meet on one connection. Tests about other users open a second connection with OpenSecond and let
 * the two disturb one another. The last test takes no fixture, as it checks alias and driver
 * errors that arise without a server.
 */
#include "platform/FbTestDatabase.h"

#include <QSqlQuery>

class DbLayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // gtest builds a new fixture for each test, so the CREATE TABLE below runs once per test
        // and needs a database that has no T yet.
        db = std::make_unique<TFbTestDatabase>();
        db->Exec("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20), D DATE, TS TIMESTAMP, "
                 "AMOUNT NUMERIC(15,2), MEMO BLOB SUB_TYPE 1, BIN BLOB SUB_TYPE 0)");
    }
    // The query finds its connection by the alias in DatabaseName, not by a pointer. It comes back
    // neither opened nor run, so a test can set parameters first and then choose Open or ExecSQL.
    std::unique_ptr<TQuery> Query(const QString& sql)
    {
        auto q = std::make_unique<TQuery>();
        q->DatabaseName = db->Alias;
        q->SetSQL(sql);
        return q;
    }
    std::unique_ptr<TFbTestDatabase> db;
};

TEST_F(DbLayer, ValuesRoundTripThroughParameters)
{
    const QString cyr = QString::fromUtf8("Съешь ещё этих «булок»");
    // The length is given because the data starts with a zero byte, where a plain C string would
    // end. The 11 bytes are four binary ones, the six of " bytes" and the literal's closing zero.
    const QByteArray bin("\x00\x01\xff\x80 bytes", 11);
    auto ins = Query("INSERT INTO T (ID, NAME, D, TS, AMOUNT, MEMO, BIN) VALUES (:ID, :NAME, :D, :TS, :AMOUNT, :MEMO, :BIN)");
    ASSERT_EQ(ins->Params().Count(), 7);
    // The lower-case name finds :ID, so the lookup ignores case.
    ins->ParamByName("id")->SetValue(1);
    // The text has 22 characters and NAME holds 20, so it is cut here; MEMO takes it whole.
    ins->ParamByName("NAME")->SetValue(cyr.left(20));
    ins->ParamByName("D")->SetValue(QDate(2004, 3, 1));
    ins->ParamByName("TS")->SetValue(QDateTime(QDate(2003, 12, 31), QTime(23, 59, 58)));
    ins->ParamByName("AMOUNT")->SetValue(1234.56);
    ins->ParamByName("MEMO")->SetValue(cyr);
    ins->ParamByName("BIN")->SetValue(bin);
    ins->ExecSQL();
    EXPECT_EQ(ins->RowsAffected(), 1);
    // The same prepared statement again, every value NULL.
    ins->ParamByName("ID")->SetValue(2);
    // ID is left out because the column is NOT NULL.
    for (const char* n : {"NAME", "D", "TS", "AMOUNT", "MEMO", "BIN"})
        ins->ParamByName(n)->Clear();
    ins->ExecSQL();

    auto q = Query("SELECT ID, NAME, D, TS, AMOUNT, MEMO, BIN FROM T ORDER BY ID");
    q->Open();
    ASSERT_EQ(q->RecordCount(), 2);
    EXPECT_EQ(q->FieldByName("NAME")->DataType(), ftString);
    EXPECT_EQ(q->FieldByName("NAME")->Size(), 20);
    EXPECT_EQ(q->FieldByName("NAME")->DataSize(), 21);
    EXPECT_EQ(q->FieldByName("D")->DataType(), ftDate);
    EXPECT_EQ(q->FieldByName("MEMO")->DataType(), ftMemo);
    EXPECT_EQ(q->FieldByName("BIN")->DataType(), ftBlob);
    EXPECT_EQ(q->FieldByName("NAME")->AsString(), cyr.left(20));
    EXPECT_EQ(q->FieldByName("D")->Value().toDate(), QDate(2004, 3, 1));
    EXPECT_EQ(q->FieldByName("TS")->AsDateTime(), QDateTime(QDate(2003, 12, 31), QTime(23, 59, 58)));
    EXPECT_DOUBLE_EQ(q->FieldByName("AMOUNT")->AsFloat(), 1234.56);
    EXPECT_EQ(q->FieldByName("MEMO")->AsString(), cyr);
    {
        // The block ends the stream before Next moves off the row it reads from.
        TBlobStream s(q->FieldByName("BIN"), QIODevice::ReadOnly);
        EXPECT_EQ(s.readAll(), bin);
    }
    q->Next();
    // Starts at 1 because field 0 is ID, which is 2 in this row and not NULL.
    for (int i = 1; i < q->FieldCount(); ++i)
        EXPECT_TRUE(q->Fields(i)->IsNull()) << q->Fields(i)->FieldName().toStdString();
    // Qt compares a null QString equal to an empty one, so this asks for an empty text and does
    // not tell the two apart.
    EXPECT_EQ(q->Fields(1)->AsString(), QString());
    q->Next();
    EXPECT_TRUE(q->Eof());
}

TEST_F(DbLayer, CursorLocateAndBookmarks)
{
    // arg() fills both %1 marks with the same number, which gives the rows (1, 'n1') to (5, 'n5').
    for (int i = 1; i <= 5; ++i)
        db->Exec(QStringLiteral("INSERT INTO T (ID, NAME) VALUES (%1, 'n%1')").arg(i));
    auto q = Query("SELECT ID, NAME FROM T ORDER BY ID");
    q->Open();
    EXPECT_TRUE(q->Bof());
    EXPECT_EQ(q->RecordCount(), 5);
    q->Last();
    EXPECT_EQ(q->Fields(0)->AsInteger(), 5);
    // Last reports Eof while still standing on row 5, so the Prior that follows lands on row 4.
    EXPECT_TRUE(q->Eof());
    q->Prior();
    EXPECT_EQ(q->Fields(0)->AsInteger(), 4);
    const TBookmark bm = q->GetBookmark();
    q->First();
    // There is no row before the first: the cursor stays at RecNo 1, counted from 1, and Bof
    // becomes true.
    q->Prior();
    EXPECT_TRUE(q->Bof());
    EXPECT_EQ(q->RecNo(), 1);
    // The stored text is 'n3'. It matches N3 when case is ignored; with no options the comparison
    // is exact and the same search fails.
    EXPECT_TRUE(q->Locate("NAME", {QString("N3")}, loCaseInsensitive));
    EXPECT_EQ(q->Fields(0)->AsInteger(), 3);
    EXPECT_FALSE(q->Locate("NAME", {QString("N3")}, 0));
    // Field names are separated by semicolons and the values follow in the same order. With
    // loPartialKey "n" matches the start of 'n2', while ID 2 settles which row is meant.
    EXPECT_TRUE(q->Locate("ID;NAME", {2, QString("n")}, loPartialKey));
    EXPECT_EQ(q->RecNo(), 2);
    q->GotoBookmark(bm);
    EXPECT_EQ(q->Fields(0)->AsInteger(), 4);
    // FieldByName throws for an unknown name where FindField returns nullptr, and an index past
    // the two fields throws as well.
    EXPECT_THROW(q->FieldByName("NOPE"), EDatabaseError);
    EXPECT_EQ(q->FindField("nope"), nullptr);
    EXPECT_THROW(q->Fields(9), EDatabaseError);
}

TEST_F(DbLayer, ErrorsAreSortedByEngineCode)
{
    db->Exec("INSERT INTO T (ID) VALUES (1)");
    // The cases share one database and depend on their order: the first CREATE SEQUENCE G1 must
    // succeed for the second to find the object there.
    struct Case {
        const char* sql;
        TDbErrorKind kind;
    } cases[] = {
        {"INSERT INTO T (ID) VALUES (1)", TDbErrorKind::KeyViolation},
        {"SELECT * FROM NO_SUCH_TABLE", TDbErrorKind::ObjectMissing},
        {"SELECT NO_SUCH_COLUMN FROM T", TDbErrorKind::ObjectMissing},
        {"CREATE TABLE T (X INTEGER)", TDbErrorKind::ObjectExists},
        {"CREATE SEQUENCE G1", TDbErrorKind::Other},  // succeeds: no error at all
        {"CREATE SEQUENCE G1", TDbErrorKind::ObjectExists},
        {"DROP SEQUENCE NO_SUCH_GEN", TDbErrorKind::ObjectMissing},
        {"SELEC 1 FROM T", TDbErrorKind::Other},
    };
    // Index of the running case. Index 4, the first CREATE SEQUENCE, is the one statement allowed
    // to finish without an exception.
    int n = 0;
    for (const auto& c : cases) {
        auto q = Query(c.sql);
        try {
            q->ExecSQL();
            EXPECT_EQ(n, 4) << c.sql;
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(int(e.Kind()), int(c.kind)) << c.sql << " " << e.what();
            EXPECT_FALSE(e.Message().isEmpty());
        }
        ++n;
    }
    // Table mapping of the other servers' codes.
    EXPECT_EQ(DbErrorKindOf(TDbmsKind::MsSql, "2627"), TDbErrorKind::KeyViolation);
    EXPECT_EQ(DbErrorKindOf(TDbmsKind::MsSql, "1205"), TDbErrorKind::LockConflict);
    // An Oracle code is understood both with its ORA- prefix and leading zeros and as a bare
    // number.
    EXPECT_EQ(DbErrorKindOf(TDbmsKind::Oracle, "ORA-00942"), TDbErrorKind::ObjectMissing);
    EXPECT_EQ(DbErrorKindOf(TDbmsKind::Oracle, "1"), TDbErrorKind::KeyViolation);
    EXPECT_EQ(DbErrorKindOf(TDbmsKind::InterBase, "-901"), TDbErrorKind::LockConflict);
    // A code that is no number is sorted as Other and raises nothing.
    EXPECT_EQ(DbErrorKindOf(TDbmsKind::InterBase, "garbage"), TDbErrorKind::Other);
}

TEST_F(DbLayer, ConcurrentChangeIsAFailureNotAWrite)
{
    db->Exec("INSERT INTO T (ID, NAME) VALUES (1, 'first')");
    auto other = db->OpenSecond("OTHER");
    // A snapshot: what another user commits meanwhile is not written over.
    db->Db->TransIsolation = tiRepeatableRead;
    db->Db->StartTransaction();
    EXPECT_EQ(db->Scalar("SELECT NAME FROM T WHERE ID = 1").toString(), "first");
    // No transaction was started on this connection, so the update commits by itself; the last
    // line of the test reads it back.
    other->Execute("UPDATE T SET NAME = 'other' WHERE ID = 1");
    auto upd = Query("UPDATE T SET NAME = 'mine' WHERE ID = 1");
    try {
        upd->ExecSQL();
        // FAIL returns from the test body and throws nothing, so the handler below cannot swallow
        // it.
        FAIL() << "conflicting update reported as written";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Kind(), TDbErrorKind::RecordChanged);
    }
    // The refused update leaves the transaction to be ended by hand. The read after it is outside
    // the snapshot and sees the other user's value.
    db->Db->Rollback();
    EXPECT_EQ(db->Scalar("SELECT NAME FROM T WHERE ID = 1").toString(), "other");
}

TEST_F(DbLayer, TransactionsCommitAndRollBack)
{
    EXPECT_FALSE(db->Db->InTransaction());
    db->Db->StartTransaction();
    // The refused second start leaves the first transaction running: the insert below joins it and
    // goes with its rollback.
    EXPECT_THROW(db->Db->StartTransaction(), EDatabaseError);
    db->Exec("INSERT INTO T (ID) VALUES (1)");
    db->Db->Rollback();
    EXPECT_EQ(db->Scalar("SELECT COUNT(*) FROM T").toInt(), 0);
    db->Db->StartTransaction();
    db->Exec("INSERT INTO T (ID) VALUES (2)");
    db->Db->Commit();
    EXPECT_FALSE(db->Db->InTransaction());
    EXPECT_EQ(db->Scalar("SELECT COUNT(*) FROM T").toInt(), 1);
}

TEST_F(DbLayer, ReopenAndReexecuteSeeTheCurrentTransaction)
{
    auto other = db->OpenSecond("OTHER");
    auto sel = Query("SELECT COUNT(*) FROM T");
    auto ins = Query("INSERT INTO T (ID) VALUES (:ID)");
    sel->Open();
    EXPECT_EQ(sel->Fields(0)->AsInteger(), 0);
    other->Execute("INSERT INTO T (ID) VALUES (1)");
    // An open query keeps the rows it fetched; closing and opening runs the SELECT again, and the
    // count goes from 0 to 1.
    sel->Close();
    sel->Open();
    EXPECT_EQ(sel->Fields(0)->AsInteger(), 1);
    // A statement prepared outside a transaction runs inside the one begun
    // later, and its work goes with that transaction's rollback.
    ins->ParamByName("ID")->SetValue(2);
    ins->ExecSQL();
    db->Db->StartTransaction();
    ins->ParamByName("ID")->SetValue(3);
    ins->ExecSQL();
    db->Db->Rollback();
    ins->ParamByName("ID")->SetValue(4);
    ins->ExecSQL();
    // Row 1 came from the other connection, 2 and 4 committed by themselves, and 3 was rolled
    // back. The inner ORDER BY fixes the order in which LIST joins them.
    EXPECT_EQ(db->Scalar("SELECT LIST(ID, ',') FROM (SELECT ID FROM T ORDER BY ID)").toString(), "1,2,4");
}

TEST_F(DbLayer, CachedUpdatesGoThroughTheUpdateObject)
{
    db->Exec("INSERT INTO T (ID, NAME) VALUES (1, 'a')");
    db->Exec("INSERT INTO T (ID, NAME) VALUES (2, 'b')");
    auto q = Query("SELECT ID, NAME, MEMO FROM T ORDER BY ID");
    TUpdateSQL upd;
    upd.DataSet = q.get();
    // :OLD_ID takes the value from before the edit. The key changes from 1 to 10 here, and a
    // search by the new :ID would find no row.
    upd.SetModifySQL("UPDATE T SET ID = :ID, NAME = :NAME, MEMO = :MEMO WHERE ID = :OLD_ID");
    upd.SetInsertSQL("INSERT INTO T (ID, NAME) VALUES (:ID, :NAME)");
    upd.SetDeleteSQL("DELETE FROM T WHERE ID = :OLD_ID");
    q->CachedUpdates = true;
    q->UpdateObject = &upd;
    q->Open();
    q->Edit();
    q->FieldByName("ID")->SetValue(10);
    q->FieldByName("NAME")->SetValue(QString::fromUtf8("ё"));
    {
        // The stream's block closes before Post, so the memo is fully written when the record is
        // posted.
        TBlobStream w(q->FieldByName("MEMO"), QIODevice::WriteOnly);
        w.write(QString::fromUtf8("длинный текст").toUtf8());
    }
    EXPECT_TRUE(q->Modified());
    q->Post();
    // Post puts the change in the cache alone, so the old value remains that of the server's row.
    EXPECT_EQ(q->FieldByName("ID")->OldValue().toInt(), 1);
    q->Append();
    q->FieldByName("ID")->SetValue(3);
    q->Post();
    q->Locate("ID", {2});
    q->Delete();
    EXPECT_TRUE(q->UpdatesPending());
    EXPECT_EQ(db->Scalar("SELECT COUNT(*) FROM T WHERE ID = 1").toInt(), 1);  // nothing sent yet
    q->ApplyUpdates();
    q->CommitUpdates();
    EXPECT_FALSE(q->UpdatesPending());
    // All three kinds of change have arrived: 1 became 10, 2 was deleted and 3 inserted.
    EXPECT_EQ(db->Scalar("SELECT LIST(ID, ',') FROM (SELECT ID FROM T ORDER BY ID)").toString(), "3,10");
    EXPECT_EQ(db->Scalar("SELECT MEMO FROM T WHERE ID = 10").toString(), QString::fromUtf8("длинный текст"));

    // A row gone from the server: the update object reports it.
    db->Exec("DELETE FROM T WHERE ID = 3");
    // The dataset still holds row 3 in its own buffer, so finding and editing it works. The loss
    // shows when ApplyUpdates runs an UPDATE that matches no row.
    q->Locate("ID", {3});
    q->Edit();
    q->FieldByName("NAME")->SetValue("x");
    q->Post();
    try {
        q->ApplyUpdates();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Kind(), TDbErrorKind::UpdateFailed);
        EXPECT_EQ(e.Message(), "Update failed");
    }
    // The change that could not be applied stays pending until it is dropped here.
    q->CancelUpdates();
    EXPECT_FALSE(q->UpdatesPending());
}

TEST_F(DbLayer, ParametersSkipQuotesAndComments)
{
    // The colons in the quoted text, the quoted name and both comments are no parameters, and :ID
    // and :id are one. T has no column X, so the count has to come from the text without the
    // server.
    auto q = Query("SELECT ':NOT' AS A, \":X\" FROM T -- :COMMENT\n WHERE ID = :ID /* :C2 */ OR ID = :id");
    EXPECT_EQ(q->Params().Count(), 1);
    EXPECT_EQ(q->Params().Items(0)->Name(), "ID");
    EXPECT_THROW(q->ParamByName("NOT"), EDatabaseError);
}

TEST(DbLayerNoServer, UnknownDatabaseAndDriverAreErrors)
{
    TQuery q;
    q.DatabaseName = "NO_SUCH_ALIAS";
    q.SetSQL("SELECT 1 FROM RDB$DATABASE");
    EXPECT_THROW(q.Open(), EDatabaseError);
    // The default session outlives this test, so the alias is taken out again below.
    TSession::Default().AddAlias({"LOCALDBF", "STANDARD", {"PATH=/tmp"}});
    TDatabase d;
    d.DatabaseName = "LOCALDBF";
    EXPECT_FALSE(d.IsSQLBased());
    EXPECT_THROW(d.Open(), EDatabaseError);
    TSession::Default().DeleteAlias("LOCALDBF");
    // Driver names match without regard to case or trailing blanks, and the longer "SQL Server
    // ODBC" counts as Odbc, not as MsSql.
    EXPECT_EQ(DbmsKindOfDriver("INTRBASE"), TDbmsKind::InterBase);
    EXPECT_EQ(DbmsKindOfDriver("interbase "), TDbmsKind::InterBase);
    EXPECT_EQ(DbmsKindOfDriver("MSSQL"), TDbmsKind::MsSql);
    EXPECT_EQ(DbmsKindOfDriver("SQL Server ODBC"), TDbmsKind::Odbc);
}
