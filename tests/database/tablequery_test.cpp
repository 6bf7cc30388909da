/*
 * Checks that a query object turns a table description into select and write statements and then
 * writes edited rows to Firebird with them. Describe fills the description, SetTblInfo builds the
 * texts from it, and Open, Edit and Post carry a row through the update object. SetTblInfo has to
 * come before AddSQL and Open. With an auto-increment column a post reaches the table at once;
 * without one it stays cached until ApplyUpdates and CommitUpdates. The text tests compare strings
 * without opening a query, while the fixture tests work on real tables.
 */
#include "database/TableQuery.h"

#include "TestXTable.h"
#include "platform/FbTestDatabase.h"

namespace {

// A description of table DOCS in the given database.
void Describe(TTblInfoBase& info, const QString& db, std::initializer_list<TTestFieldDef> fields, const QString& key,
              uint8_t serverType = 4)
{
    // The table is DOCS for every caller. One that needs another table overwrites TableName
    // afterwards, before SetTblInfo reads it.
    info.Alias = "DOCS";
    info.TableName = "DOCS";
    info.DbAlias = db;
    info.ServerType = serverType;
    for (const auto& d : fields) {
        TTblField* f = info.Fields.Add();
        f->Alias = f->FieldName = QString::fromUtf8(d.Alias);
        f->FieldType = d.FieldType;
        f->SubType = d.SubType;
    }
    // An empty key adds no index, which leaves the description without a primary key.
    if (!key.isEmpty()) {
        TTblIndex* ix = info.Indexes.Add();
        ix->IndexName = "PK_DOCS";
        // Several key columns are given in one string, parted by semicolons, as in A;B.
        ix->KeyFields = key;
        ix->Primary = true;
        ix->Unique = true;
    }
}

}  // namespace

TEST(TableQueryText, StatementsFollowTheDescription)
{
    TTestRecordServices services;
    // An auto-increment ID is left out of SET and VALUES because the database supplies it, and the
    // update finds its row by :ID. Composite key columns can be edited, so they are written and
    // the row is found by :OLD_A and :OLD_B. The new key returns through RETURNING on Firebird,
    // SCOPE_IDENTITY on MS SQL Server and a separate CURRVAL query on Oracle.
    struct Case {
        const char* name;
        std::initializer_list<TTestFieldDef> fields;
        const char* key;
        uint8_t server;
        QString select, modify, insert, del, keyQuery;
    } cases[] = {
        {"auto-increment key", {{"ID", 0, 15, 0}, {"NUM", 1, 0, 10}}, "ID", 4,
         "SELECT (ID) as ID,(NUM) as NUM FROM DOCS", "UPDATE DOCS SET NUM= :NUM WHERE ID = :ID",
         "INSERT INTO DOCS (NUM) VALUES (:NUM) RETURNING ID", "DELETE FROM DOCS WHERE ID = :OLD_ID", ""},
        {"composite key", {{"A", 0, 0, 0}, {"B", 1, 0, 10}, {"C", 1, 0, 10}}, "A;B", 4,
         "SELECT (A) as A,(B) as B,(C) as C FROM DOCS", "UPDATE DOCS SET A= :A,B= :B,C= :C WHERE A = :OLD_A AND B = :OLD_B",
         "INSERT INTO DOCS (A,B,C) VALUES (:A,:B,:C)", "DELETE FROM DOCS WHERE A = :OLD_A AND B = :OLD_B", ""},
        {"MS SQL Server identity", {{"ID", 0, 15, 0}, {"NUM", 1, 0, 10}}, "ID", 3,
         "SELECT (ID) as ID,(NUM) as NUM FROM DOCS", "UPDATE DOCS SET NUM= :NUM WHERE ID = :ID",
         "INSERT INTO DOCS (NUM) VALUES (:NUM)\nSELECT SCOPE_IDENTITY(),@@ROWCOUNT", "DELETE FROM DOCS WHERE ID = :OLD_ID", ""},
        {"Oracle sequence", {{"ID", 0, 15, 0}, {"NUM", 1, 0, 10}}, "ID", 7,
         "SELECT (ID) as ID,(NUM) as NUM FROM DOCS", "UPDATE DOCS SET NUM= :NUM WHERE ID = :ID",
         "INSERT INTO DOCS (NUM) VALUES (:NUM)", "DELETE FROM DOCS WHERE ID = :OLD_ID",
         "SELECT DOCS_SEQ.CURRVAL FROM SYS.DUAL"},
    };
    for (const auto& c : cases) {
        TTblInfoBase info;
        Describe(info, "NODB", c.fields, c.key, c.server);
        TTableQuery q;
        EXPECT_TRUE(q.SetTblInfo(info)) << c.name;
        EXPECT_EQ(q.SQLText(), c.select) << c.name;
        EXPECT_EQ(q.DatabaseName, "NODB");
        EXPECT_TRUE(q.CachedUpdates);
        ASSERT_EQ(q.UpdateObject, q.UpdateSql());
        EXPECT_EQ(q.UpdateSql()->ModifySQL(), c.modify) << c.name;
        EXPECT_EQ(q.UpdateSql()->InsertSQL(), c.insert) << c.name;
        EXPECT_EQ(q.UpdateSql()->DeleteSQL(), c.del) << c.name;
        // Only the Oracle case has a key query. For the others the pointer is null and is compared
        // as an empty text.
        EXPECT_EQ(q.KeyQuery() ? q.KeyQuery()->SQLText() : QString(), c.keyQuery) << c.name;
        // The handler that applies a post at once is set exactly when an auto-increment column was
        // found.
        EXPECT_EQ(bool(q.AfterPost), !q.AutoIncColumn().isEmpty()) << c.name;
    }
}

TEST(TableQueryText, MissingKeyOrBadNamesAreRefused)
{
    TTestRecordServices services;
    TTblInfoBase info;
    Describe(info, "NODB", {{"ID", 0, 0, 0}}, "");
    TTableQuery q;
    try {
        q.SetTblInfo(info);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QString::fromUtf8("Таблица 'DOCS' не имеет первичного ключа."));
    }
    // A refused description leaves no update object attached to the query.
    EXPECT_EQ(q.UpdateObject, nullptr);

    TTblInfoBase unknownKey;
    // The key names a column that is not among the fields, so no condition for finding a row could
    // be built from it.
    Describe(unknownKey, "NODB", {{"ID", 0, 0, 0}}, "NOPE");
    TTableQuery q2;
    EXPECT_THROW(q2.SetTblInfo(unknownKey), Exception);

    TTblInfoBase badAlias;
    Describe(badAlias, "NODB", {{"ID", 0, 0, 0}}, "ID");
    // The alias becomes part of the select text, so one that would end the expression early is
    // refused.
    badAlias.Fields.GetItem(0)->Alias = "ID) FROM X; --";
    TTableQuery q3;
    EXPECT_THROW(q3.SetTblInfo(badAlias), Exception);
}

class TableQuery : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = std::make_unique<TFbTestDatabase>();
        db->Exec("CREATE TABLE DOCS (ID INTEGER NOT NULL PRIMARY KEY, NUM VARCHAR(10))");
        db->Exec("CREATE SEQUENCE DOCS_GEN");
        // The trigger fills ID only when it is null, so the two inserts below get 1 and 2 and the
        // next row gets 3.
        db->Exec("CREATE TRIGGER DOCS_BI FOR DOCS BEFORE INSERT AS BEGIN "
                 "IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(DOCS_GEN, 1); END");
        db->Exec("INSERT INTO DOCS (NUM) VALUES ('A-1')");
        db->Exec("INSERT INTO DOCS (NUM) VALUES ('A-2')");
        Describe(info, db->Alias, {{"ID", 0, 15, 0}, {"NUM", 1, 0, 10}}, "ID");
    }
    // The inner select fixes the order by ID before LIST joins the values, giving A-1,A-2 for the
    // starting rows.
    QString Nums() { return db->Scalar("SELECT LIST(NUM, ',') FROM (SELECT NUM FROM DOCS ORDER BY ID)").toString(); }
    std::unique_ptr<TFbTestDatabase> db;
    TTblInfoBase info;
    TTestRecordServices services;
};

TEST_F(TableQuery, PostedRowsAreWrittenAtOnce)
{
    TTableQuery q;
    ASSERT_TRUE(q.SetTblInfo(info));
    // The ordering is added to the select that SetTblInfo made, and it puts the row with ID 1
    // first, which is the one edited after Open.
    q.AddSQL("ORDER BY ID");
    q.Open();
    ASSERT_EQ(q.RecordCount(), 2);
    q.Edit();
    q.FieldByName("NUM")->SetValue(QString::fromUtf8("Б-1"));
    q.Post();  // the after-post handler applies at once
    EXPECT_EQ(Nums(), QString::fromUtf8("Б-1,A-2"));
    q.Append();
    q.FieldByName("NUM")->SetValue("A-3");
    q.Post();
    EXPECT_EQ(Nums(), QString::fromUtf8("Б-1,A-2,A-3"));
    // The insert did not send ID. The trigger took 3 from the generator and the value came back
    // into the posted row.
    EXPECT_EQ(q.FieldByName("ID")->AsInteger(), 3);  // the key the trigger gave
    EXPECT_FALSE(q.UpdatesPending());
    // The cursor stands on the appended row, so A-2 has to be found before the delete.
    q.Locate("NUM", {QString("A-2")});
    q.Delete();
    // A delete runs no after-post handler, so it reaches the table only through these two calls.
    q.ApplyUpdates();
    q.CommitUpdates();
    EXPECT_EQ(Nums(), QString::fromUtf8("Б-1,A-3"));
}

TEST_F(TableQuery, RowGoneCountsAsAppliedButConflictIsRaised)
{
    TTableQuery q;
    q.SetTblInfo(info);
    q.AddSQL("ORDER BY ID");
    q.Open();
    // The query still holds row 1 in memory. Its update will match no row, and that is accepted as
    // applied.
    db->Exec("DELETE FROM DOCS WHERE ID = 1");
    q.Edit();
    q.FieldByName("NUM")->SetValue("gone");
    EXPECT_NO_THROW(q.Post());
    EXPECT_EQ(Nums(), "A-2");

    // A snapshot: the row that another user changes and commits meanwhile
    // cannot be written over.
    db->Db->TransIsolation = tiRepeatableRead;
    // The isolation has to be set before the start, and the query is reopened after it so that its
    // row is read inside the snapshot.
    db->Db->StartTransaction();
    q.Close();
    q.Open();
    auto other = db->OpenSecond("OTHER");
    other->Execute("UPDATE DOCS SET NUM = 'theirs' WHERE ID = 2");
    q.Edit();
    q.FieldByName("NUM")->SetValue("mine");
    try {
        // Unlike the deleted row above, this one still exists in a newer version, so the update
        // meets a conflict and does not simply match nothing.
        q.Post();
        FAIL() << "conflicting update counted as applied";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Kind(), TDbErrorKind::RecordChanged) << e.what();
    }
    // The snapshot would go on showing the old value, so it has to end before the other user's
    // text can be read.
    db->Db->Rollback();
    EXPECT_EQ(Nums(), "theirs");
}

TEST_F(TableQuery, TableWithoutAutoIncrementAppliesOnRequest)
{
    db->Exec("CREATE TABLE PAIRS (A INTEGER NOT NULL, B VARCHAR(5) NOT NULL, C VARCHAR(5), PRIMARY KEY (A, B))");
    db->Exec("INSERT INTO PAIRS VALUES (1, 'x', 'c1')");
    TTblInfoBase pairs;
    Describe(pairs, db->Alias, {{"A", 0, 0, 0}, {"B", 1, 0, 5}, {"C", 1, 0, 5}}, "A;B");
    pairs.TableName = "PAIRS";
    TTableQuery q;
    q.SetTblInfo(pairs);
    EXPECT_FALSE(q.AfterPost);
    q.Open();
    q.Edit();
    // B is part of the key. The update must look for the old value x while it writes y, or it
    // would not find the row.
    q.FieldByName("B")->SetValue("y");
    q.FieldByName("C")->SetValue("c2");
    q.Post();
    EXPECT_EQ(db->Scalar("SELECT B FROM PAIRS").toString(), "x");  // cached until applied
    q.ApplyUpdates();
    q.CommitUpdates();
    EXPECT_EQ(db->Scalar("SELECT B || C FROM PAIRS").toString(), "yc2");
}

// Another user's committed change: of another column it stays, of the
// column this post changes it is a conflict with nothing written; a value
// given as it was sends nothing.
TEST_F(TableQuery, APostWritesTheChangedColumnsWhileTheyHoldWhatWasRead)
{
    db->Exec("ALTER TABLE DOCS ADD QTY INTEGER");
    TTblInfoBase withQty;
    Describe(withQty, db->Alias, {{"ID", 0, 15, 0}, {"NUM", 1, 0, 10}, {"QTY", 0, 0, 0}}, "ID");
    TTableQuery q;
    q.SetTblInfo(withQty);
    q.AddSQL("ORDER BY ID");
    q.Open();
    auto other = db->OpenSecond("OTHER");
    q.Edit();
    q.FieldByName("NUM")->SetValue("мой");
    // The query read QTY as null before this change. Sending that value back would wipe out the 5,
    // so the post may send NUM alone.
    other->Execute("UPDATE DOCS SET QTY = 5 WHERE ID = 1");
    q.Post();
    EXPECT_EQ(db->Scalar("SELECT NUM || '/' || QTY FROM DOCS WHERE ID = 1").toString(), "мой/5");

    q.Edit();
    q.FieldByName("NUM")->SetValue("снова");
    other->Execute("UPDATE DOCS SET NUM = 'их' WHERE ID = 1");
    try {
        q.Post();
        ADD_FAILURE() << "another user's change written over";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Kind(), TDbErrorKind::RecordChanged) << e.what();
    }
    EXPECT_EQ(db->Scalar("SELECT NUM FROM DOCS WHERE ID = 1").toString(), "их");
    // The refused change is dropped from the cache before the query is used again.
    q.CancelUpdates();

    // Reopening makes the other user's text the value that was read, so setting the same text
    // below is no change.
    q.Close();
    q.Open();
    other->StartTransaction();
    other->Execute("UPDATE DOCS SET QTY = 6 WHERE ID = 1");  // a statement sent would meet the held row
    q.Edit();
    q.FieldByName("NUM")->SetValue("их");
    EXPECT_NO_THROW(q.Post());
    other->Rollback();
    // Leaving out unchanged columns happens for each post, and the stored update text still lists
    // both.
    EXPECT_EQ(q.UpdateSql()->ModifySQL(), "UPDATE DOCS SET NUM= :NUM,QTY= :QTY WHERE ID = :ID")
        << "the whole text stays the update object's";
}
