/*
 * Turns the pending changes of one record into an INSERT or UPDATE and checks the statement's
 * text, its parameters and its effect on a real Firebird table. A test opens a described table on
 * a row, puts its Query into edit or append and sets fields; BuildRecordSql then gives the
 * statement without running it, and PostRecordBySql sends it where there is something to send.
 * What a post did is read from its result, the state of the Query and the row itself. Conflicts
 * come from a second connection that changes the row between the opening and the post.
 */
#include "database/RecordSql.h"

#include "TestXTable.h"
#include "platform/FbTestDatabase.h"

namespace {
// Default texts that mark a column as filled in on a change; the tabs are part of them.
const char* const kAuthor = "\t<пользователь>\t";
const char* const kDate = "\t<дата>\t";
}  // namespace

class RecordSql : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = std::make_unique<TFbTestDatabase>();
        db->Exec("CREATE TABLE ORDERS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20), QTY INTEGER, "
                 "CHANGED_BY VARCHAR(20), CHANGED_ON DATE, CHANGED_AT VARCHAR(8), SHORT_AT VARCHAR(6))");
        db->Exec("CREATE SEQUENCE ORDERS_GEN");
        // An ID given in the statement stays, so row 7 below keeps its number; a record sent
        // without one is numbered from the sequence.
        db->Exec("CREATE TRIGGER ORDERS_BI FOR ORDERS BEFORE INSERT AS BEGIN "
                 "IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(ORDERS_GEN, 1); END");
        db->Exec("INSERT INTO ORDERS (ID, NAME, QTY) VALUES (7, 'old', 3)");
        // The next GEN_ID by 1 gives 101, the ID the insert test looks for.
        db->Exec("ALTER SEQUENCE ORDERS_GEN RESTART WITH 100");
    }
    TTestRecordServices services;
    // The table of the worked example: ID auto-increment, NAME, QTY, and the
    // author column filled on every change.
    std::unique_ptr<TTestXTable> Orders()
    {
        // The date and time columns of the real table are left out of this description, so the
        // updates built from it fill in the author alone.
        return std::make_unique<TTestXTable>(db->Alias, "ORDERS",
                                             std::initializer_list<TTestFieldDef>{{"ID", 0, 15, 0},
                                                                                  {"NAME", 1, 0, 20},
                                                                                  {"QTY", 0, 0, 0},
                                                                                  {"CHANGED_BY", 1, 0, 20, kAuthor}});
    }
    std::unique_ptr<TFbTestDatabase> db;
};

TEST_F(RecordSql, WorkedExampleUpdateIsExactAndRuns)
{
    auto t = Orders();
    t->Open("ID = 7");
    t->Query.Edit();
    t->Query.FieldByName("NAME")->SetValue("new");
    t->Query.FieldByName("QTY")->Clear();
    // Building leaves the edit open, so the post below works from the same changes. With the empty
    // key name the row is found by ID.
    auto q = BuildRecordSql(t.get(), true, "");
    // QTY was 3 and is cleared: it is written as Null with no parameter, yet its old value still
    // stands in the condition. CHANGED_BY is set without having been edited, and its old value is
    // not compared.
    EXPECT_EQ(q->SQL(), (QStringList{"UPDATE ORDERS", "SET NAME=:prm0,QTY=Null,CHANGED_BY=:ChangedBy WHERE ID=7 "
                                                      "AND (NAME = :OLD__1) AND (QTY = :OLD__2)"}));
    EXPECT_EQ(q->ParamByName("prm0")->Value().toString(), "new");
    EXPECT_EQ(q->ParamByName("OLD__1")->Value().toString(), "old") << "the values as read";
    EXPECT_EQ(q->ParamByName("OLD__2")->Value().toInt(), 3);
    EXPECT_EQ(q->ParamByName("ChangedBy")->Value().toString(), "ivanov");

    EXPECT_TRUE(PostRecordBySql(t.get(), false, true, ""));
    EXPECT_EQ(t->Query.State(), dsBrowse);  // edit cancelled: the row is written
    // COALESCE is needed here, as a null joined by || would make the whole text null.
    EXPECT_EQ(db->Scalar("SELECT NAME || '/' || COALESCE(QTY, -1) || '/' || CHANGED_BY FROM ORDERS WHERE ID = 7").toString(),
              "new/-1/ivanov");
}

TEST_F(RecordSql, WorkedExampleInsertLeavesNullsOut)
{
    auto t = Orders();
    // No row matches, so the appended record is alone in the set.
    t->Open("1 = 0");
    t->Query.Append();
    t->Query.FieldByName("NAME")->SetValue(QString::fromUtf8("Заказ"));
    t->Query.FieldByName("CHANGED_BY")->SetValue("ivanov");
    auto q = BuildRecordSql(t.get(), true, "");
    // ID and QTY have no value and are left out, which lets the trigger number the row. On an
    // insert the author is an ordinary value, :prm1, and not :ChangedBy.
    EXPECT_EQ(q->SQL(), (QStringList{"INSERT INTO ORDERS", "(NAME,CHANGED_BY) VALUES (:prm0,:prm1)"}));
    EXPECT_TRUE(PostRecordBySql(t.get(), false, true, ""));
    EXPECT_EQ(db->Scalar("SELECT ID FROM ORDERS WHERE NAME = 'Заказ'").toInt(), 101);
}

TEST_F(RecordSql, StatementTexts)
{
    struct Case {
        const char* name;
        std::function<void(TTestXTable&)> change;
        const char* key;
        QStringList sql;
        // With 0 the ID is no longer auto-increment and the row is found by the named key; with 15
        // the ID stays in the condition even when another key is named.
        uint8_t idSubType = 15;
    } cases[] = {
        {"numbering counts the Null columns",
         [](TTestXTable& t) {
             t.Query.FieldByName("NAME")->SetValue("a");
             t.Query.FieldByName("QTY")->Clear();
         },
         "", {"UPDATE ORDERS", "SET NAME=:prm0,QTY=Null,CHANGED_BY=:ChangedBy WHERE ID=7 AND (NAME = :OLD__1) "
                                 "AND (QTY = :OLD__2)"}},
        {"text key is a quoted literal; a column left as read is not written",
         [](TTestXTable& t) {
             t.Query.FieldByName("NAME")->SetValue("O'Neil");
             t.Query.FieldByName("QTY")->SetValue(4);
         },
         "NAME", {"UPDATE ORDERS", "SET QTY=:prm0,CHANGED_BY=:ChangedBy WHERE NAME='O''Neil' AND (QTY = :OLD__1)"}, 0},
        {"numeric key by alias",
         [](TTestXTable& t) {
             t.Query.FieldByName("QTY")->SetValue(5);
             t.Query.FieldByName("NAME")->SetValue("b");
         },
         "QTY", {"UPDATE ORDERS", "SET NAME=:prm0,CHANGED_BY=:ChangedBy WHERE ID=7 AND (NAME = :OLD__1)"}},
        {"nothing but the key changed: nothing to send",
         [](TTestXTable& t) { t.Query.FieldByName("QTY")->SetValue(5); }, "QTY", {}},
    };
    for (const auto& c : cases) {
        auto t = Orders();
        t->Field("ID")->SubType = c.idSubType;
        t->Open("ID = 7");
        t->Query.Edit();
        c.change(*t);
        // The named key is kept out of the SET list: with "QTY" a change of QTY alone gives no
        // statement, and the author column does not make one by itself.
        auto q = BuildRecordSql(t.get(), true, QString::fromUtf8(c.key));
        EXPECT_EQ(q->SQL(), c.sql) << c.name;
    }
}

TEST_F(RecordSql, AuditColumnsByMarkerTypeAndLength)
{
    TTestXTable t(db->Alias, "ORDERS",
                  {{"ID", 0, 15, 0},
                   {"NAME", 1, 0, 20},
                   {"CHANGED_BY", 1, 0, 20, kAuthor},
                   {"CHANGED_ON", 2, 0, 0, kDate},
                   {"CHANGED_AT", 1, 0, 8, kDate},
                   {"SHORT_AT", 1, 0, 6, kDate}});
    t.Open("ID = 7");
    // The kind follows from the marker together with the column's type and length: 0 for none, 1
    // for the author, 2 for a date column, 3 for a text column that can take a time.
    EXPECT_EQ(GetAuditFieldKind(*t.Field("NAME")), 0);
    EXPECT_EQ(GetAuditFieldKind(*t.Field("CHANGED_BY")), 1);
    EXPECT_EQ(GetAuditFieldKind(*t.Field("CHANGED_ON")), 2);
    EXPECT_EQ(GetAuditFieldKind(*t.Field("CHANGED_AT")), 3);
    EXPECT_EQ(GetAuditFieldKind(*t.Field("SHORT_AT")), 0);  // too short for a time
    t.Field("CHANGED_BY")->DefaultOnChange = false;
    EXPECT_EQ(GetAuditFieldKind(*t.Field("CHANGED_BY")), 0);
    t.Field("CHANGED_BY")->DefaultOnChange = true;
    // The leading comma lets this text be appended to a SET list that already has a column.
    // SHORT_AT, being of kind 0, is absent.
    EXPECT_EQ(BuildAuditAssignments(t.Info), ",CHANGED_BY=:ChangedBy,CHANGED_ON=:ChangedOnDate,CHANGED_AT=:ChangedOnTime");

    t.Query.Edit();
    t.Query.FieldByName("NAME")->SetValue("x");
    auto q = BuildRecordSql(&t, true, "");
    EXPECT_EQ(q->SQL().value(1), "SET NAME=:prm0,CHANGED_BY=:ChangedBy,CHANGED_ON=:ChangedOnDate,"
                                 "CHANGED_AT=:ChangedOnTime WHERE ID=7 AND (NAME = :OLD__1)");
    EXPECT_EQ(q->ParamByName("ChangedOnDate")->Value().toDateTime().date(), QDate::currentDate());
    EXPECT_EQ(q->ParamByName("ChangedOnTime")->Value().toString().size(), 8);
    ASSERT_TRUE(PostRecordBySql(&t, false, true, ""));
    EXPECT_EQ(db->Scalar("SELECT CHANGED_ON FROM ORDERS WHERE ID = 7").toDate(), QDate::currentDate());
}

TEST_F(RecordSql, WhenTheDataSetPostsItself)
{
    auto t = Orders();
    t->Open("ID = 7");
    t->Query.Edit();  // unchanged record: no statement, the edit is cancelled
    // False here comes with the edit closed. Below, a value set to what it was gives true,
    // although nothing is sent then either.
    EXPECT_FALSE(PostRecordBySql(t.get(), false, true, ""));
    EXPECT_EQ(t->Query.State(), dsBrowse);
    t->Query.Edit();  // a value given as it was: nothing sent either
    t->Query.FieldByName("NAME")->SetValue("old");
    auto other = db->OpenSecond("OTHER");
    other->StartTransaction();
    other->Execute("UPDATE ORDERS SET QTY = 4 WHERE ID = 7");  // a statement sent would meet the held row
    EXPECT_TRUE(PostRecordBySql(t.get(), false, true, ""));
    EXPECT_EQ(t->Query.State(), dsBrowse);
    other->Rollback();

    // A local database with the server switch on: the data set's own way,
    // which here has no update object and refuses.
    t->SqlServer = false;
    t->Query.Edit();
    t->Query.FieldByName("NAME")->SetValue("x");
    EXPECT_THROW(PostRecordBySql(t.get(), false, true, ""), EDatabaseError);
    // Ends the refused edit, so that the next Edit starts from the values as read.
    t->Query.Cancel();

    // A saved description, server switch off, null numeric key and no
    // auto-increment value: no statement, the edit stays.
    t->SqlServer = true;
    t->KeepsSaved = true;
    t->Query.Edit();
    t->Query.FieldByName("ID")->Clear();
    t->Query.FieldByName("NAME")->SetValue("y");
    // False can also leave the edit open, as here, so the result alone does not tell what became
    // of the record: for the unchanged record above the state was dsBrowse.
    EXPECT_FALSE(PostRecordBySql(t.get(), true, false, ""));
    EXPECT_EQ(t->Query.State(), dsEdit);
    EXPECT_EQ(db->Scalar("SELECT NAME FROM ORDERS WHERE ID = 7").toString(), "old");
}

TEST_F(RecordSql, ConflictingUpdateIsRaisedNotCounted)
{
    auto t = Orders();
    // A snapshot: a row another user changes and commits meanwhile is not
    // written over.
    db->Db->TransIsolation = tiRepeatableRead;
    // Started before the record is read, so that the reading and the update belong to one snapshot
    // and the other user's commit falls after its start.
    db->Db->StartTransaction();
    t->Open("ID = 7");
    auto other = db->OpenSecond("OTHER");
    other->Execute("UPDATE ORDERS SET NAME = 'theirs' WHERE ID = 7");
    t->Query.Edit();
    t->Query.FieldByName("NAME")->SetValue("mine");
    try {
        PostRecordBySql(t.get(), false, true, "");
        FAIL() << "a conflicting update was counted as written";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Kind(), TDbErrorKind::RecordChanged);
    }
    EXPECT_EQ(t->Query.State(), dsEdit);
    // The snapshot has to end first, since the other user's commit is not visible inside it.
    db->Db->Rollback();
    EXPECT_EQ(db->Scalar("SELECT NAME FROM ORDERS WHERE ID = 7").toString(), "theirs");
}

TEST_F(RecordSql, AnotherUsersCommittedChangeIsKeptOrMet)
{
    // Another column changed meanwhile stays; the same column changed
    // meanwhile finds no row, and the record goes to the data set's own
    // posting (which this one has not, and so refuses).
    auto t = Orders();
    t->Open("ID = 7");
    auto other = db->OpenSecond("OTHER");
    t->Query.Edit();
    t->Query.FieldByName("NAME")->SetValue("mine");
    other->Execute("UPDATE ORDERS SET QTY = 30 WHERE ID = 7");
    // The condition names the ID and the old NAME, so the other user's new QTY does not stand in
    // its way.
    EXPECT_TRUE(PostRecordBySql(t.get(), false, true, ""));
    EXPECT_EQ(db->Scalar("SELECT NAME || '/' || QTY FROM ORDERS WHERE ID = 7").toString(), "mine/30");

    // Opening again takes 30 as the old QTY; once the other user has written 40, the condition QTY
    // = 30 finds no row.
    t->Open("ID = 7");
    t->Query.Edit();
    t->Query.FieldByName("QTY")->SetValue(31);
    other->Execute("UPDATE ORDERS SET QTY = 40 WHERE ID = 7");
    EXPECT_THROW(PostRecordBySql(t.get(), false, true, ""), EDatabaseError);
    EXPECT_EQ(db->Scalar("SELECT QTY FROM ORDERS WHERE ID = 7").toInt(), 40);
}

TEST_F(RecordSql, RowGoneWritesNothing)
{
    auto t = Orders();
    t->Open("ID = 7");
    // Deleted after the opening, so the set still holds the record and can edit it.
    db->Exec("DELETE FROM ORDERS WHERE ID = 7");
    t->Query.Edit();
    t->Query.FieldByName("NAME")->SetValue("z");
    // No row touched: the record goes to the data set's own posting, which
    // this data set has not (no update object) and so refuses.
    EXPECT_THROW(PostRecordBySql(t.get(), false, true, ""), EDatabaseError);
}

TEST_F(RecordSql, ServerDatabaseByName)
{
    EXPECT_TRUE(IsSqlServerDatabase("testdb"));
    // An unknown name gives false and not an exception.
    EXPECT_FALSE(IsSqlServerDatabase("NO_SUCH_DB"));
}
