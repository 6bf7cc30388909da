// The InterBase server object's statements run on Firebird 3.
#include "TestXTable.h"
#include "database/InterbaseStoredObject.h"

#include "common/SqlMacro.h"
#include "database/KQuery.h"

#include "ServerTestInfo.h"
#include "platform/FbTestDatabase.h"

#include <QDateTime>

namespace {

// Runs the SQL that TInterbaseStoredObject builds on a real test database and reads the outcome
// back from the server. SetUp makes the database, then a description of the table ORDERS, then a
// server object over that description. A builder's text may hold several statements: Run executes
// them, while Open executes the leading ones and opens the last, and Scalar, Column and Exists
// read through Open. Tests that need the table call CreateOrders first, since SetUp leaves the
// database without it.
class InterbaseServer : public ::testing::Test {
protected:
    // Declared first, so it is constructed before the database and the server object and is
    // destroyed after them.
    TTestRecordServices services;
    void SetUp() override
    {
        db = std::make_unique<TFbTestDatabase>();
        info = MakeOrdersInfo(db->Alias);
        // The object takes a plain pointer to the description, so changes made to info later show
        // in the statements it builds, and info has to outlive it.
        ib = std::make_unique<TInterbaseStoredObject>(info.get(), false);
    }

    // Runs every statement of a text.
    void Run(const QString& text)
    {
        // A failed ASSERT leaves only Run, and the calling test goes on. The check catches a
        // builder that gave no text; a text of nothing but separators passes it and runs nothing.
        ASSERT_FALSE(text.isEmpty());
        for (const QString& statement : Statements(text))
            ib->ExecuteStatement(statement);
    }
    // Runs a text and opens its last statement.
    TKQuery* Open(const QString& text)
    {
        QStringList statements = Statements(text);
        // takeLast needs an element, so the text must hold at least one statement that is not
        // blank.
        const QString last = statements.takeLast();
        for (const QString& statement : statements)
            ib->ExecuteStatement(statement);
        TKQuery* q = ib->OpenQuery();
        q->SetSQL(last);
        q->Open();
        return q;
    }
    // The existence text returns a row when the object is there, so a result that is not empty
    // means found. An empty name stands for the described table itself.
    bool Exists(const QString& name, int kind) { return !Open(ib->BuildObjectExistsSql(name, kind))->IsEmpty(); }
    // Takes the first field of the first row without testing for an empty result, so the text must
    // be one that yields a row.
    QVariant Scalar(const QString& text) { return Open(text)->Fields(0)->Value(); }
    QStringList Column(const QString& text, int column = 0)
    {
        QStringList values;
        // Opening already stands on the first row, so no First is needed, and an empty result
        // gives an empty list. The column number counts from zero.
        for (TKQuery* q = Open(text); !q->Eof(); q->Next())
            values << q->Fields(column)->AsString();
        return values;
    }
    void CreateOrders()
    {
        // The order matters: the trigger and the index need the table, and the trigger draws from
        // the generator. The primary key comes with the table, so only index item 1,
        // IX_ORDERS_NAME, is made separately.
        Run(ib->BuildCreateTableSql());
        Run(ib->BuildCreateGenerator(1, ""));
        Run(ib->BuildAutoIncTriggerSql(""));
        Run(ib->BuildCreateIndexSql(info->Indexes.GetItem(1)));
    }

    // Cuts a text at "$#", trims the pieces and drops blank ones, so "A$# $#B" gives "A" and "B".
    // The cut takes no notice of quotes: a "$#" inside a literal would split it too.
    static QStringList Statements(const QString& text)
    {
        QStringList list;
        for (const QString& piece : text.split(QStringLiteral("$#")))
            if (!piece.trimmed().isEmpty())
                list << piece.trimmed();
        return list;
    }

    // Members are destroyed from the bottom up: the server object goes before the description it
    // points to, and the database goes last.
    std::unique_ptr<TFbTestDatabase> db;
    std::unique_ptr<TTblInfoBase> info;
    std::unique_ptr<TInterbaseStoredObject> ib;
};

}  // namespace

TEST_F(InterbaseServer, TableWithGeneratorTriggerKeyAndIndex)
{
    CreateOrders();
    // No ID is given, so the trigger supplies the keys 1, 2 and 3.
    for (const char* name : {"a", "b", "c"})
        db->Exec(QStringLiteral("INSERT INTO ORDERS (NAME) VALUES ('%1')").arg(name));
    EXPECT_EQ(Column("SELECT ID FROM ORDERS ORDER BY NAME"), QStringList({"1", "2", "3"}));
    // The unique index holds; the refused row has taken a key.
    EXPECT_THROW(db->Exec("INSERT INTO ORDERS (NAME) VALUES ('a')"), EDatabaseError);

    // Defaults of every kind reach the server as literals it accepts.
    db->Exec("INSERT INTO ORDERS (D) VALUES ('2024-05-06 13:45:10')");
    // Only D was inserted, so the other columns hold their defaults and the name default finds the
    // row. SUM is a reserved word in Firebird and has to be quoted.
    TKQuery* row = Open("SELECT ID, NAME, \"SUM\", QTY, D FROM ORDERS WHERE NAME = 'O''Brien'");
    ASSERT_FALSE(row->IsEmpty());
    // Keys 1 to 3 went to a, b and c, and 4 to the refused row. A generator moves outside
    // transactions, so the failed insert did not give 4 back.
    EXPECT_EQ(row->Fields(0)->AsInteger(), 5);
    EXPECT_DOUBLE_EQ(row->Fields(2)->AsFloat(), 5.0);
    EXPECT_EQ(row->Fields(3)->AsInteger(), 7);
    // A date column keeps its time.
    EXPECT_EQ(row->Fields(4)->AsDateTime(), QDateTime(QDate(2024, 5, 6), QTime(13, 45, 10)));

    // The generator reads, moves and is set one below the next key.
    EXPECT_EQ(Scalar(ib->BuildDatabaseAutoIncSql()).toInt(), 5);
    EXPECT_EQ(Scalar(ib->BuildConnectionAutoIncSql()).toInt(), 5);
    // This one looks at the table's own largest key, which agrees with the generator because the
    // last key drawn was stored.
    EXPECT_EQ(Scalar(ib->BuildMaxAutoIncSql("ID")).toInt(), 5);
    EXPECT_EQ(Scalar(ib->BuildNextAutoIncSql()).toInt(), 6);
    Run(ib->BuildSetGenerator(100));
    db->Exec("INSERT INTO ORDERS (NAME) VALUES ('d')");
    EXPECT_EQ(Scalar("SELECT ID FROM ORDERS WHERE NAME = 'd'").toInt(), 100);

    // With the trigger switched off the key is the caller's.
    Run(ib->BuildDisableAutoIncSql());
    db->Exec("INSERT INTO ORDERS (ID, NAME) VALUES (500, 'e')");
    Run(ib->BuildEnableAutoIncSql());
    db->Exec("INSERT INTO ORDERS (NAME) VALUES ('f')");
    // Row d took 100. Row e brought its own 500 without moving the generator, so the next key
    // drawn is 101 and not 501.
    EXPECT_EQ(Scalar("SELECT ID FROM ORDERS WHERE NAME = 'f'").toInt(), 101);

    Run(ib->BuildClearTableSql());
    EXPECT_EQ(Scalar(ib->BuildCountSql("")).toInt(), 0);
}

// Checks the commit from both sides: the layer no longer reports a transaction, and another
// connection can see the row.
TEST_F(InterbaseServer, SettingTheGeneratorCommitsTheLayersTransaction)
{
    CreateOrders();
    // A connection of its own does not see uncommitted rows of the first one, which makes it a
    // fair witness.
    auto second = db->OpenSecond("SECOND");
    db->Db->StartTransaction();
    db->Exec("INSERT INTO ORDERS (NAME) VALUES ('a')");
    Run(ib->BuildSetGenerator(50));
    EXPECT_FALSE(db->Db->InTransaction());
    TQuery q;
    q.DatabaseName = "SECOND";
    q.SetSQL("SELECT ID FROM ORDERS");
    q.Open();
    // The single row is the one inserted inside the transaction; without the commit the count here
    // would be 0.
    EXPECT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(Scalar(ib->BuildNextAutoIncSql()).toInt(), 50);
    // Outside a transaction a commit has nothing to end.
    EXPECT_EQ(ib->ExecuteStatement(" commit work;"), 0);
}

TEST_F(InterbaseServer, ExistenceChecksFindAndMiss)
{
    CreateOrders();
    db->Exec("CREATE VIEW ORDERS_V AS SELECT ID FROM ORDERS");
    struct TCase {
        const char* Name;
        int Kind;
        bool Found;
    };
    // Each kind is tried with a name that exists and one that does not. A view answers as a table
    // too, but a table does not answer as a view.
    const TCase cases[] = {
        {"", okTable, true},           {"orders", okTable, false},      {"NOPE", okTable, false},
        {"ORDERS_V", okTable, true},   {"ORDERS_V", okView, true},     {"ORDERS", okView, false},
        {"ORDERS_ATRG", okTrigger, true}, {"NOPE_ATRG", okTrigger, false},
        {"ORDERS_GEN", okSequence, true}, {"NOPE_GEN", okSequence, false},
        {"IX_ORDERS_NAME", okIndex, true}, {"NOPE", okIndex, false},
        {"PK_ORDERS", okConstraint, true}, {"NOPE", okConstraint, false},
    };
    // A table is the one its name spells: "orders" is a table of its own.
    for (const TCase& c : cases)
        EXPECT_EQ(Exists(c.Name, c.Kind), c.Found) << c.Name << ' ' << c.Kind;
    EXPECT_TRUE(Column(ib->BuildTableListSql()).contains("ORDERS"));
    // The table list is stricter than the existence check, which accepts ORDERS_V as a table.
    EXPECT_FALSE(Column(ib->BuildTableListSql()).contains("ORDERS_V"));
}

TEST_F(InterbaseServer, StructureQueryReadsTheTableBack)
{
    // Beside the description's own fields, every other column type the
    // conversion rows give.
    AddField(*info, {"BIG", 0, 0, 15, 3});
    AddField(*info, {"SMALL", 0, 0, 4, 1});
    AddField(*info, {"WHOLE", 0, 0, 10});
    AddField(*info, {"CODE", 1, 34, 5});
    AddField(*info, {"DAY", 2, 0});
    AddField(*info, {"REAL", 0, 2});
    AddField(*info, {"LONGREAL", 0, 10});
    AddField(*info, {"SHORT", 0, 12});
    AddField(*info, {"FLAG", 3, 0});
    AddField(*info, {"PIC", 4, 134});
    // Has to follow the AddField calls, because the CREATE TABLE text is built from the
    // description as it stands at this moment.
    CreateOrders();

    TKQuery* q = Open(ib->BuildFieldPropertiesSql());
    int rows = 0;
    for (; !q->Eof(); q->Next(), ++rows) {
        const QString name = q->FieldByName("FIELDNAME")->AsString();
        const TTblField* field = info->FindField(name);
        // Stops the test before the pointer is used below if the server reports a column the
        // description does not know.
        ASSERT_NE(field, nullptr) << name.toStdString();
        // The type key as the structure reading forms it.
        QString key = q->FieldByName("DATATYPE")->AsString();
        // A subtype that is neither null nor 0 is appended, so type T with subtype 1 becomes
        // "T_1", while subtype 0 leaves "T".
        const TField* sub = q->FieldByName("SUBTYPE");
        if (!sub->IsNull() && sub->AsString() != "0")
            key += u'_' + sub->AsString();
        // A DOUBLE with decimals has a type row of its own: 3 decimals look for "DOUBLE_", 0
        // decimals for "DOUBLE".
        if (key == u"DOUBLE" && q->FieldByName("DECI")->AsInteger() != 0)
            key += u'_';
        const TTypeConversion* row = nullptr;
        // The loop ends at the first match, so where two rows share a catalogue name the earlier
        // one decides.
        for (int i = 0; i < ib->TypeMapCount() && !row; ++i)
            if (key == QLatin1String(ib->TypeMap()[i].CatalogName))
                row = &ib->TypeMap()[i];
        ASSERT_NE(row, nullptr) << name.toStdString() << ' ' << key.toStdString();
        // The field read compares equal with the description's: same
        // catalogue type, same server type (the auto-increment field is told
        // by its trigger instead).
        if (field->SubType != 15) {
            // A scratch description holds one field of the type just found. Looking up its
            // conversion again shows whether reading a table back leads to the same server type as
            // the original field.
            TTblInfoBase read;
            const TTblField* readField = AddField(read, {"R", uint8_t(row->TblType), uint8_t(row->TblSubType)});
            const TTypeConversion& readRow = ib->FindTypeConversion(*readField);
            const TTypeConversion& described = ib->FindTypeConversion(*field);
            EXPECT_EQ(QLatin1String(readRow.CatalogName), QLatin1String(described.CatalogName)) << name.toStdString();
            EXPECT_EQ(QLatin1String(readRow.ServerType), QLatin1String(described.ServerType)) << name.toStdString();
        }
        if (field->FieldType == 0 && field->SubType == 0)
            EXPECT_EQ(q->FieldByName("DECI")->AsInteger(), field->Decimals) << name.toStdString();
        // A null NOTNULL means the column accepts nulls. ID is listed by name because the primary
        // key makes it not null whatever its own flag says.
        EXPECT_EQ(!q->FieldByName("NOTNULL")->IsNull(), field->NotNull || field->SubType == 15 || name == u"ID")
            << name.toStdString();
        // An auto-increment field gets its value from the trigger, so no column default is
        // expected for it.
        EXPECT_EQ(!q->FieldByName("DEFAULTVAL")->IsNull(), field->HasDefault && field->SubType != 15)
            << name.toStdString();
    }
    // The loop checks only rows that came; the count catches columns that did not.
    EXPECT_EQ(rows, info->Fields.Count());

    EXPECT_EQ(Column(ib->BuildAutoIncFieldSql()), QStringList{"ID"});
    EXPECT_EQ(Column(ib->BuildColumnListSql()).mid(0, 3), QStringList({"ID", "NAME", "SUM"}));
    QStringList indexes = Column(ib->BuildIndexListSql());
    QStringList constraints = Column(ib->BuildIndexListSql(), 1);
    // The order in which the server lists indexes is not part of the check.
    indexes.sort();
    EXPECT_EQ(indexes, QStringList({"IX_ORDERS_NAME", "PK_ORDERS"}));
    EXPECT_TRUE(constraints.contains("PK_ORDERS"));
}

TEST_F(InterbaseServer, GeneratorsAndObjectsAreDropped)
{
    CreateOrders();
    Run(ib->BuildCreateSequence("S1", 1));
    // A start value of 1 means the first key drawn is 1, so the stored value begins one lower.
    EXPECT_EQ(Scalar("SELECT GEN_ID(S1, 1) FROM RDB$DATABASE").toInt(), 1);
    Run(ib->BuildDropSequenceSql("S1"));
    EXPECT_FALSE(Exists("S1", okSequence));
    // A generator that is not there is the engine's "missing" error.
    try {
        Run(ib->BuildDropSequenceSql("S1"));
        // Reached only when the second drop raises nothing.
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Kind(), TDbErrorKind::ObjectMissing);
    }

    Run(ib->BuildDropIndexSql(info->Indexes.GetItem(1)));
    EXPECT_FALSE(Exists("IX_ORDERS_NAME", okIndex));
    // The index is put back and the key later too, so the create builders are also tried after a
    // drop, not only on a new table.
    Run(ib->BuildCreateIndexSql(info->Indexes.GetItem(1)));
    Run(ib->BuildDropPrimaryKeySql(info->Indexes.GetItem(0)));
    EXPECT_FALSE(Exists("PK_ORDERS", okConstraint));
    Run(ib->BuildCreatePrimaryKeySql(info->Indexes.GetItem(0)));
    EXPECT_TRUE(Exists("PK_ORDERS", okConstraint));
    // The trigger goes before the generator, because Firebird refuses to drop a generator that a
    // trigger still depends on.
    Run(ib->BuildDropAutoIncTriggerSql());
    EXPECT_FALSE(Exists("ORDERS_ATRG", okTrigger));
    Run(ib->BuildDropGeneratorSql());
    EXPECT_FALSE(Exists("ORDERS_GEN", okSequence));
    Run(ib->BuildDropTableSql(""));
    EXPECT_FALSE(Exists("", okTable));
}

TEST_F(InterbaseServer, AllIndexesDroppedAndTheKeyOnlyOnRequest)
{
    CreateOrders();
    ib->SetInitModes(0x400);
    // With false the index behind the primary key stays; with true, below, it goes as well.
    EXPECT_TRUE(ib->DropAllIndexes(false));
    EXPECT_FALSE(Exists("IX_ORDERS_NAME", okIndex));
    EXPECT_TRUE(Exists("PK_ORDERS", okConstraint));
    EXPECT_TRUE(ib->DropAllIndexes(true));
    EXPECT_FALSE(Exists("PK_ORDERS", okConstraint));
    // Asks the system table directly, so an index left under any name would show.
    EXPECT_TRUE(Column("SELECT RDB$INDEX_NAME FROM RDB$INDICES WHERE RDB$RELATION_NAME = 'ORDERS'").isEmpty());
    // Nothing left: nothing runs, and that is a success.
    EXPECT_TRUE(ib->DropAllIndexes(true));
    EXPECT_EQ(ib->AnswerMode, ib->InitAnswerMode);
}

TEST_F(InterbaseServer, RowsAreCopiedAndInserted)
{
    CreateOrders();
    // A row of defaults only.
    Run(ib->BuildInsert("", ""));
    EXPECT_EQ(Column("SELECT NAME FROM ORDERS"), QStringList{"O'Brien"});
    Run(ib->BuildClearTableSql());
    // The name is the only value given; the key comes from the trigger.
    Run(ib->BuildInsertValuesSql("", "\"NAME\"", "'a'", ""));
    // Adds one row per source row, so with only "a" in ORDERS exactly one "b" is added.
    Run(ib->BuildInsertSelectSql("ORDERS", "'b'", "", "\"NAME\"", ""));
    auto copyInfo = MakeOrdersInfo(db->Alias, "ORDERS_COPY");
    // Without index entries in its description, the copy is created with no key or index.
    copyInfo->Indexes.Clear();
    Run(ib->BuildCreateTableSql(copyInfo.get()));
    Run(ib->BuildCopyTableSql("ORDERS_COPY", "ID,NAME"));
    EXPECT_EQ(Column("SELECT NAME FROM ORDERS_COPY ORDER BY ID"), QStringList({"a", "b"}));
    // The engine's typed null of a column.
    TKQuery* q = Open(QStringLiteral("SELECT") + ib->GetFieldTypeSql(*info->Fields.GetItem(2), "X", true) + QStringLiteral(" FROM RDB$DATABASE"));
    EXPECT_TRUE(q->FieldByName("X")->IsNull());
}

TEST_F(InterbaseServer, TemplatesNoOperationSelectsRunToo)
{
    CreateOrders();
    // Fills a template: each pair gives a macro name and its text, which goes in unquoted, and the
    // comment markers are removed afterwards. The text is a local copy, so one template can be
    // filled repeatedly.
    auto fill = [this](int id, std::initializer_list<std::pair<const char*, const char*>> values) {
        QString text = ib->GetSqlTemplate(id);
        for (const auto& [name, value] : values)
            SubstituteSqlMacro(text, value, name);
        TServerStoredObject::RemoveCommentMarkers(text);
        return text;
    };
    Run(fill(26, {{"TABLE_NAME", "ORDERS"}, {"CONSTRAINT_NAME", "UQ_QTY"}, {"CONSTRAINT_TYPE", "UNIQUE"},
                  {"FIELD_LIST", "QTY"}}));
    EXPECT_TRUE(Exists("UQ_QTY", okConstraint));
    // The third column of this list is the field name, hence column 2.
    EXPECT_EQ(Column(fill(47, {{"TABLE_NAME", "ORDERS"}, {"CONSTRAINT_CONDITION", "= 'UNIQUE'"}}), 2),
              QStringList{"QTY"});
    Run(fill(25, {{"TABLE_NAME", "ORDERS"}, {"CONSTRAINT_NAME", "UQ_QTY"}}));
    EXPECT_FALSE(Exists("UQ_QTY", okConstraint));

    // The not-null flags of a table are cleared through the engine's own DDL.
    db->Exec("CREATE TABLE NN (A INT NOT NULL, \"b\" VARCHAR(5) NOT NULL, C INT)");
    // A and "b" are not null and C is not, hence 2. The table is found although its name is given
    // in lower case.
    EXPECT_EQ(Column(fill(33, {{"TABLE_NEWNAME", "nn"}})).size(), 2);
    Run(fill(34, {{"TABLE_NEWNAME", "nn"}}));
    EXPECT_TRUE(Column(fill(33, {{"TABLE_NEWNAME", "nn"}})).isEmpty());
    // Leaves A and "b" null, which the server would refuse if either flag were still set.
    db->Exec("INSERT INTO NN (C) VALUES (1)");
}

TEST_F(InterbaseServer, FactoryByAliasKnowsBothSpellings)
{
    // The session's database of the alias, ours so that it ends with the test.
    TDatabase aliasDb;
    aliasDb.DatabaseName = "IBALIAS";
    aliasDb.AliasName = "IBALIAS";
    for (const char* driver : {"INTRBASE", "INTERBASE"}) {
        // The second pass registers the same alias again under the other driver name.
        TSession::Default().AddAlias({"IBALIAS", driver, {"SERVER NAME=" + db->Path, "USER NAME=SYSDBA"}});
        auto object = CreateStoredObjectForAlias("IBALIAS", true, true);
        ASSERT_NE(dynamic_cast<TInterbaseStoredObject*>(object.get()), nullptr) << driver;
        EXPECT_EQ(object->DatabaseAlias, "IBALIAS");
        EXPECT_EQ(object->OpenQuery()->DatabaseName, "IBALIAS");
        EXPECT_EQ(object->TblInfo()->ServerType, skInterbase);
    }
    // Nothing here opened it: creating the object by alias connected the database that bears this
    // name.
    EXPECT_TRUE(aliasDb.Connected());
    aliasDb.Close();
    TSession::Default().DeleteAlias("IBALIAS");
    EXPECT_THROW(CreateStoredObjectForAlias("NO_SUCH_ALIAS", false, false), EDatabaseError);
}

TEST_F(InterbaseServer, QueryFailsInOpenAndOpensEmptyAtItsBeginning)
{
    TKQuery q;
    q.DatabaseName = db->Alias;
    q.SetSQL("SELECT X FROM NO_SUCH_TABLE");
    try {
        q.Open();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Kind(), TDbErrorKind::ObjectMissing);
    }
    // A failed open leaves the query closed, so it can take a new text right away.
    EXPECT_FALSE(q.Active());

    q.SetSQL("SELECT RDB$RELATION_ID FROM RDB$DATABASE WHERE 1 = 0");
    q.Open();
    EXPECT_TRUE(q.Active());
    EXPECT_TRUE(q.IsEmpty());
    EXPECT_TRUE(q.Bof() && q.Eof());
    // Record numbers start at 1, and 0 means there is no current row.
    EXPECT_EQ(q.RecNo(), 0);

    q.SetSQL("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 1");
    q.Open();
    EXPECT_GT(q.RecordCount(), 1);
    EXPECT_EQ(q.RecNo(), 1);
    EXPECT_TRUE(q.Bof());
}
