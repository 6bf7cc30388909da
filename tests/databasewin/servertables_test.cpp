// Table operations of the server object on Firebird: creating with
// generator, trigger, key and indexes, copying, dropping, counting, loading.
#include "ErrorWindowAnswers.h"
#include "../database/OrdersFixture.h"
#include "../database/TestXTable.h"
#include "commonwin/WindowTestUtils.h"
#include "database/InterbaseStoredObject.h"
#include "database/KQuery.h"
#include "database/ServerError.h"
#include "platform/FbTestDatabase.h"

namespace {

class ServerTables : public TOrdersOnFirebird {
protected:
    QVariant Scalar(const QString& sql) { return db->Scalar(sql); }
    // Returns the first column of the result as text, row by row. Queries that give several rows
    // need an ORDER BY, since the lists are compared in order.
    QStringList Column(const QString& sql)
    {
        QStringList values;
        TQuery q;
        q.DatabaseName = db->Alias;
        q.SetSQL(sql);
        q.Open();
        for (; !q.Eof(); q.Next())
            values << q.Fields(0)->AsString();
        return values;
    }
    bool Exists(const QString& name, int kind) { return ib->ObjectExists(name, kind); }
    // The fatal check leaves just this helper, not the calling test; after a failed creation the
    // rows are not inserted and the test goes on.
    void CreateOrders()
    {
        // The first flag asks for the secondary indexes, the second for the generator with its
        // trigger.
        ASSERT_TRUE(ib->CreateTable(true, true, false, 1));
        // No ID is given, so the trigger numbers the rows: a is 1, b is 2, c is 3. Columns left
        // out take their defaults, such as 7 for QTY.
        for (const char* name : {"a", "b", "c"})
            db->Exec(QStringLiteral("INSERT INTO ORDERS (NAME) VALUES ('%1')").arg(name));
    }
};

}  // namespace

TEST_F(ServerTables, CreateTableWithGeneratorKeyAndIndexes)
{
    CreateOrders();
    EXPECT_EQ(Column("SELECT ID FROM ORDERS ORDER BY NAME"), QStringList({"1", "2", "3"}));
    EXPECT_TRUE(Exists("ORDERS_GEN", okSequence));
    EXPECT_TRUE(Exists("ORDERS_ATRG", okTrigger));
    EXPECT_TRUE(Exists("PK_ORDERS", okConstraint));
    EXPECT_TRUE(Exists("IX_ORDERS_NAME", okIndex));
    // The ID would come from the generator, so it is the repeated NAME that clashes.
    EXPECT_THROW(db->Exec("INSERT INTO ORDERS (NAME) VALUES ('a')"), EDatabaseError);

    // Once more: refused before anything is touched.
    try {
        ib->CreateTable(true, true, false, 1);
        FAIL() << "no error raised";
    } catch (const EServerError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Таблица 'ORDERS' уже есть в базе"));
        // The refusal is the object's own check, made before a statement reaches the engine, so
        // there are no engine entries.
        EXPECT_EQ(e.ErrorCount(), 0);
    }
    // The modes end with the operation, hence a new SetModes for each call. Both are silent, but
    // 0x424 stops with false, while 0x414 skips the refusal and counts the creation as done.
    EXPECT_FALSE(ib->SetModes(0x424).CreateTable(true, true, false, 1));
    EXPECT_TRUE(ib->SetModes(0x414).CreateTable(true, true, false, 1));
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM ORDERS").toInt(), 3);
    EXPECT_EQ(ib->GetRecordCount(), 3);
}

TEST_F(ServerTables, IndexesAsTheDescriptionAndTheFlagsSay)
{
    auto plain = MakeOrdersInfo(db->Alias, "PLAIN");
    plain->Indexes.Clear();
    // The last two arguments of AddIndex are the primary key and the unique mark, so the three
    // entries are a key, a plain index and a unique one.
    AddIndex(*plain, "PK_PLAIN", "ID", true, true);
    AddIndex(*plain, "IX_PLAIN_QTY", "QTY", false, false);
    AddIndex(*plain, "IX_PLAIN_NAME", "NAME", false, true);
    TInterbaseStoredObject object(plain.get(), false);
    object.SetInitModes(0x422);
    ASSERT_TRUE(object.CreateTable(false, true, false, 1));
    // The first flag of CreateTable was false, so the unique index is not there yet and
    // CreateIndexes has something to make.
    EXPECT_FALSE(Exists("IX_PLAIN_NAME", okIndex));
    ASSERT_TRUE(object.CreateIndexes(false, false, true));
    EXPECT_TRUE(Exists("IX_PLAIN_NAME", okIndex));
    // With these flags CreateIndexes makes the unique index and passes over the plain one.
    EXPECT_FALSE(Exists("IX_PLAIN_QTY", okIndex));

    // A primary key dropped takes its index along; the second drop is quiet.
    EXPECT_TRUE(object.DropIndex(plain->Indexes.GetItem(0)));
    EXPECT_FALSE(Exists("PK_PLAIN", okConstraint));
    // The entry decides what is made: the primary key entry gives a constraint, the next one an
    // ordinary index. That is why the look-ups ask for different kinds.
    EXPECT_TRUE(object.CreateIndex(plain->Indexes.GetItem(0), true));
    EXPECT_TRUE(Exists("PK_PLAIN", okConstraint));
    EXPECT_TRUE(object.CreateIndex(plain->Indexes.GetItem(1), true));
    EXPECT_TRUE(Exists("IX_PLAIN_QTY", okIndex));

    // Created on opening only: the creation makes none.
    auto later = MakeOrdersInfo(db->Alias, "LATER");
    // The description has the last word here: the creation below asks for indexes with its first
    // flag and still gets none.
    later->IndexCreation = 3;
    TInterbaseStoredObject laterObject(later.get(), false);
    laterObject.SetInitModes(0x422);
    ASSERT_TRUE(laterObject.CreateTable(true, true, false, 1));
    // The index keeps its ORDERS name although the table is LATER. ORDERS is not created in this
    // test, so the name could only come from this creation.
    EXPECT_FALSE(Exists("IX_ORDERS_NAME", okIndex));
}

TEST_F(ServerTables, FailedCreateTableDropsWhatItMade)
{
    // The trigger's name is taken by another table's trigger.
    db->Exec("CREATE TABLE OTHER (A INTEGER)");
    // Trigger names are unique across the whole database, so the creation of ORDERS fails at its
    // own trigger, with other objects already made.
    db->Exec("CREATE TRIGGER ORDERS_ATRG FOR OTHER BEFORE INSERT AS BEGIN END");
    EXPECT_FALSE(ib->SetModes(0x424).CreateTable(true, true, false, 1));
    // Cleaning up must not depend on the modes: this is the silent failure answering false, and
    // the same is checked below for the raised one.
    EXPECT_FALSE(ib->TableExists());
    EXPECT_FALSE(Exists("ORDERS_GEN", okSequence));
    EXPECT_THROW(ib->CreateTable(true, true, false, 1), EServerError);
    EXPECT_FALSE(ib->TableExists());
    EXPECT_FALSE(Exists("ORDERS_GEN", okSequence));
    // A bad description fails while its text is built: nothing stays either.
    db->Exec("DROP TRIGGER ORDERS_ATRG");
    AddField(*info, {"ODD", 3, 77});
    // Spoils the type of the field just added at the end. The blocking trigger was dropped first,
    // so the description is the one thing left that can fail.
    info->Fields.GetItem(info->Fields.Count() - 1)->FieldType = 9;
    // The failure comes from building the text, not from running it, so the general exception type
    // is expected instead of EServerError.
    EXPECT_THROW(ib->CreateTable(true, true, false, 1), Exception);
    EXPECT_FALSE(Exists("ORDERS_GEN", okSequence));
}

TEST_F(ServerTables, FailedCreateTableKeepsATableThatWasThere)
{
    db->Exec("CREATE TABLE KEPT (ID INTEGER, NAME VARCHAR(20), QTY INTEGER)");
    // The index name is taken too, which gives the second error after the CREATE TABLE is skipped.
    db->Exec("CREATE UNIQUE INDEX IX_KEPT_NAME ON KEPT (NAME)");
    db->Exec("INSERT INTO KEPT (ID, NAME) VALUES (1, 'x')");
    TTblInfoBase kept;
    kept.TableName = kept.Alias = QStringLiteral("KEPT");
    kept.DbAlias = db->Alias;
    kept.ServerType = skInterbase;
    AddField(kept, {"ID", 0, 11});
    AddField(kept, {"NAME", 1, 33, 20});
    AddIndex(kept, "IX_KEPT_NAME", "NAME", false, true);
    TInterbaseStoredObject object(&kept, false);
    // The user skips the refused CREATE TABLE and cancels at the index.
    TErrorWindowAnswers answers({esAnswerSkip, esAnswerCancel});
    // This object gets no initial modes, so its errors go to the error window, where the prepared
    // answers are used in turn. 0x10 is what allows Skip there.
    EXPECT_FALSE(object.SetModes(0x10).CreateTable(true, false, false, 1));
    EXPECT_EQ(answers.Seen.size(), 2u);
    // Cancelling makes the creation fail, but the table was not made by this run, so the clean-up
    // has to leave it and its row.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM KEPT").toInt(), 1);
}

TEST_F(ServerTables, CopyCarriesRowsGeneratorAndTrigger)
{
    CreateOrders();
    // Gives QTY values other than the default 7, so that copied values can be told from defaults.
    db->Exec("UPDATE ORDERS SET QTY = ID * 10");
    ASSERT_TRUE(ib->CreateTableCopy("ORDERS_COPY", true));
    // The copy is made under another name; afterwards the object must be back at its own table.
    // The last check asks the same after a raised error.
    EXPECT_EQ(ib->GetTableName(), QStringLiteral("ORDERS"));
    EXPECT_EQ(Column("SELECT ID || NAME || QTY FROM ORDERS_COPY ORDER BY ID"),
              QStringList({"1a10", "2b20", "3c30"}));
    // Only D is given. The ID must come from the copy's own trigger, NAME and QTY from the
    // defaults carried over.
    db->Exec("INSERT INTO ORDERS_COPY (D) VALUES ('2024-01-02')");
    // The copied rows hold 10, 20 and 30, so QTY = 7 finds just the new one. Its ID is 4, one past
    // the highest copied key.
    EXPECT_EQ(Column("SELECT ID || NAME FROM ORDERS_COPY WHERE QTY = 7"), QStringList({"4O'Brien"}));
    EXPECT_TRUE(Exists("ORDERS_COPY_ATRG", okTrigger));

    try {
        ib->CreateTableCopy("ORDERS_COPY", true);
        FAIL() << "no error raised";
    } catch (const EServerError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Таблица 'ORDERS_COPY' уже есть в базе"));
    }
    EXPECT_EQ(ib->GetTableName(), QStringLiteral("ORDERS"));
}

TEST_F(ServerTables, CautiousDropAsksForALeftGenerator)
{
    CreateOrders();
    // Dropped past the object: Firebird removes the trigger along with its table, but the
    // generator stays.
    db->Exec("DROP TABLE ORDERS");
    ASSERT_TRUE(Exists("ORDERS_GEN", okSequence));
    {
        TBoxRecorder boxes(IDNO);
        // Answering No makes the drop report failure and leaves the generator in place.
        EXPECT_FALSE(ib->DropTable(true));
        ASSERT_EQ(boxes.Boxes.size(), 1u);
        EXPECT_EQ(boxes.Boxes[0].text, QStringLiteral("Таблицы не существует. Удалить генератор?"));
        EXPECT_TRUE(Exists("ORDERS_GEN", okSequence));
    }
    {
        TBoxRecorder boxes(IDYES);
        EXPECT_TRUE(ib->DropTable(true));
        EXPECT_FALSE(Exists("ORDERS_GEN", okSequence));
    }
    // Table and generator there: both go without a question.
    CreateOrders();
    // Prepared to say No, so an unexpected question would be recorded and would not be agreed to.
    TBoxRecorder boxes(IDNO);
    EXPECT_TRUE(ib->DropTable(true));
    EXPECT_TRUE(boxes.Boxes.empty());
    EXPECT_FALSE(ib->TableExists());
    EXPECT_FALSE(Exists("ORDERS_GEN", okSequence));
    // Not cautious: a missing generator is no failure.
    ASSERT_TRUE(ib->CreateTable(false, false, false, 1));
    // The table was created without its generator, so there is none to drop.
    EXPECT_TRUE(ib->DropTable(false));
    EXPECT_FALSE(ib->TableExists());
}

TEST_F(ServerTables, NamesListsAndCounts)
{
    db->Exec("CREATE TABLE ABC (A INTEGER, B INTEGER, C INTEGER)");
    // Firebird accepts a name with a leading underscore only in quotes. The count below passes it
    // bare, so the object has to do the quoting.
    db->Exec("CREATE TABLE \"__X\" (A INTEGER)");
    db->Exec("INSERT INTO \"__X\" (A) VALUES (1)");
    db->Exec("INSERT INTO \"__X\" (A) VALUES (2)");
    EXPECT_EQ(ib->GetRecordCount("__X"), 2);
    // An empty result counts 0; -1 is kept for a count that could not be made.
    EXPECT_EQ(ib->GetRecordCount("ABC", "A > 0"), 0);
    EXPECT_EQ(ib->GetRecordCount("NOPE"), -1);
    EXPECT_EQ(ib->GetRecordCount("ABC; DROP TABLE ABC"), -1);
    // Also shows that the second statement hidden in the name above was not run.
    EXPECT_TRUE(ib->TableExists("ABC"));

    // Unlike the comparison of structures, this list is added to, so the entry already there stays
    // in front.
    QStringList tables{QStringLiteral("kept")};
    EXPECT_TRUE(ib->GetTableList(&tables));
    EXPECT_EQ(tables, QStringList({"kept", "ABC", "__X"}));
    EXPECT_FALSE(ib->GetTableList(nullptr));

    ib->WorkTableName = QStringLiteral("ABC");
    // Read from the table itself, not from the description, which has other columns.
    EXPECT_EQ(ib->GetColumnListText(), QStringLiteral("A,B,C"));
    ib->WorkTableName = QStringLiteral("ORDERS");

    // Kinds without a temporary name give an empty string instead of an error.
    EXPECT_EQ(ib->GetTempObjectName(8), QString());
    EXPECT_EQ(ib->GetTempObjectName(1), QString());
    const QString first = ib->GetTempObjectName(0);
    EXPECT_TRUE(first.startsWith(QLatin1String("ZZX")));
    // Two calls in a row must differ, though no object was created under the first name.
    EXPECT_NE(ib->GetTempObjectName(0), first);
    EXPECT_TRUE(ib->GetTempObjectName(6).startsWith(u'I'));

    // No look-up for the kind: nothing is said to exist.
    ASSERT_TRUE(ib->CreateTable(false, true, false, 1));
    EXPECT_TRUE(Exists("ORDERS_ATRG", okTrigger));
    // The trigger exists, as the line above shows, but this kind is not looked up and the answer
    // is false.
    EXPECT_FALSE(Exists("ORDERS_ATRG", okAutoIncTrigger));
    EXPECT_FALSE(Exists("  ", okTable));
    EXPECT_EQ(ib->GetAutoIncColumnName(), QStringLiteral("ID"));
}

TEST_F(ServerTables, LoadByFieldMap)
{
    db->Exec("CREATE TABLE SRC (X INTEGER, Y VARCHAR(10))");
    db->Exec("CREATE TABLE DST (A INTEGER, B VARCHAR(10))");
    db->Exec("INSERT INTO SRC (X, Y) VALUES (1, 'one')");
    db->Exec("INSERT INTO SRC (X, Y) VALUES (2, 'two')");
    // Map entries read target=source, and blanks around the sign do not matter. The condition
    // applies to the source table, so of the two rows only X = 2 is loaded.
    EXPECT_TRUE(ib->LoadTableByFieldMap("SRC", "DST", {"A=X", "B = Y"}, "X > 1"));
    EXPECT_EQ(Column("SELECT A || B FROM DST"), QStringList({"2two"}));
    // A load that is refused raises an exception, where the count above answered -1.
    EXPECT_THROW(ib->LoadTableByQuery("SRC", "X", "DST", "A", QString(), "a;b", QString()), Exception);
}
