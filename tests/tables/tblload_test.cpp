// Filling a described table from a table of another database on real
// embedded Firebird files and a folder of Paradox tables: the source table
// found by name, the pairs, the roads of the load, what a refused or failed
// load leaves, and the callers' road.
#include "../database/DbfTestUtil.h"
#include "XTableWriteFixture.h"

#include "common/DatabaseConnectSave.h"
#include "database/CallRestrCond.h"
#include "database/DbfTable.h"
#include "database/ParadoxTable.h"
#include "tables/TblLoad.h"

#include <QTemporaryDir>

#include <deque>

namespace xwrite {
namespace {

// Sets up a destination database, Db from the base fixture, and two sources: a second Firebird
// database and a folder reached through a file alias. The tests also share the global
// LastLoadSourceAlias, which names the source that a load starts with, so it is cleared on the way
// in and on the way out.
class TblLoad_ : public TWriteFixture {
protected:
    TblLoad_()
    {
        // QTY is a number here and text in the source table, so a load has to convert it and one
        // bad text can make a row fail. CODE exists only here and EXTRA only in the source, which
        // leaves both without a partner of the same name.
        Db.Exec("CREATE TABLE T (ID INTEGER NOT NULL, CODE VARCHAR(10), NAME VARCHAR(20), QTY INTEGER, "
                "CONSTRAINT PK_T PRIMARY KEY (ID))");
        // The old row. Its key 9 lies outside the source keys 1 to 7 used below, so it never
        // clashes, and its presence in Rows() tells whether the old data was kept.
        Db.Exec("INSERT INTO T (ID, NAME) VALUES (9, 'старая')");
        DescribeTable(TargetInfo, "T", {{"ID", 0}, {"CODE", 1}, {"NAME", 1}, {"QTY", 0}}, "ID");
        Other.Exec("CREATE TABLE T (ID INTEGER NOT NULL, NAME VARCHAR(20), QTY VARCHAR(10), EXTRA VARCHAR(5), "
                   "CONSTRAINT PK_OT PRIMARY KEY (ID))");
        Other.Exec("INSERT INTO T VALUES (1, 'один', '10', 'x')");
        Other.Exec("INSERT INTO T VALUES (2, 'два', '20', 'y')");
        Other.Exec("INSERT INTO T VALUES (3, 'три', '30', 'z')");
        // The same table name stands in the second database and, as CLIENTS.DB, in the folder. A
        // search by name can thus be tried on both kinds of source.
        Other.Exec("CREATE TABLE CLIENTS (ID INTEGER)");
        // Keys 4 and 5 differ from the keys of the Firebird source, so the loaded rows show which
        // source they came from. There is no QTY column, so it arrives empty.
        CreateParadoxTable(Files.path() + QStringLiteral("/CLIENTS.DB"), {"ID", "NAME"}, {5, 10},
                           {{"4", "четыре"}, {"5", "пять"}});
        TSession::Default().AddAlias({"LOADFILES", "STANDARD", {"PATH=" + Files.path()}});
        LastLoadSourceAlias.clear();
    }
    // The body runs before the members are destroyed, so the session databases and the alias are
    // dealt with while the folder and the second database still exist. The databases go first,
    // then the alias they may have been opened through.
    ~TblLoad_() override
    {
        LastLoadSourceAlias.clear();
        DATABASE_CONNECT_SAVE::FreeSessionDatabases();
        TSession::Default().DeleteAlias("LOADFILES");
    }
    // Gives the whole destination table as one string in key order, each row as ID:NAME:QTY with
    // '-' for an empty column. The old row, which has no QTY, reads "9:старая:-".
    QString Rows() const
    {
        return ServerText("SELECT LIST(ID || ':' || COALESCE(NAME, '-') || ':' || COALESCE(QTY, '-'), ',') "
                          "FROM (SELECT * FROM T ORDER BY ID)");
    }
    // The offered aliases and the remembered one must be set before SetDestTable, because that
    // call already looks for the source table in the remembered database and pairs the fields.
    void Prepare(TTblLoad& load, TXTable& target, const QString& source)
    {
        target.SetTblInfo(&TargetInfo);
        load.SourceAliases = QStringList{Db.Alias, Other.Alias, QStringLiteral("LOADFILES")};
        LastLoadSourceAlias = source;
        load.SetDestTable(&target);
    }
    // Answers the boxes in turn (Escape once they run out), keeping their texts.
    std::deque<int> answers;
    QStringList asked;
    // The handler works on answers and asked through this. Members are destroyed in reverse order,
    // so declaring it after both lists means it is gone before they are.
    TMessageBoxPresenterScope answering{[this](const TMessageBoxRequest& r) {
        // Caption and text are joined by '|', which is why the expected strings look like
        // "T|Удалить из таблицы старые данные?".
        asked << r.caption + u'|' + r.text;
        if (answers.empty())
            return IDCANCEL;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }};

    TFbTestDatabase Other{QStringLiteral("XWDB2")};
    QTemporaryDir Files;
    TTblInfo TargetInfo;
};

TEST_F(TblLoad_, TheSourceTableOfTheDestinationsName)
{
    // ServerType is that of the destination: in these tests 3 goes with MS SQL Server and 4 with
    // Firebird. Selected is the name as the source lists it, with its own case and extension.
    struct TCase {
        const char* Name;
        const char* DestTable;
        int ServerType;
        const char* Source;
        bool Result;
        const char* Selected;
    };
    // In the first case "dbo.CLIENTS" loses its owner, CLIENTS.DB loses its extension, and the two
    // meet as CLIENTS. In the last case the answer is true although no table is selected, so a
    // true result alone does not mean that a source was found.
    const TCase cases[] = {
        {"a server's owner is cut, a Paradox file's extension", "dbo.CLIENTS", 3, "LOADFILES", true, "CLIENTS.DB"},
        {"names compared without case and blanks", " clients ", 4, "XWDB2", true, "CLIENTS"},
        {"an owner of the destination only", "dbo.clients", 3, "XWDB2", true, "CLIENTS"},
        {"no such table in the folder", "ORDERS", 4, "LOADFILES", false, ""},
        {"a database that is not offered", "CLIENTS", 4, "NOSUCH", false, ""},
        {"no database remembered: nothing sought", "CLIENTS", 4, "", true, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTblInfo info;
        DescribeTable(info, "T", {{"ID", 0}, {"NAME", 1}}, "ID");
        // Only the physical name is changed after the description was made as T. The caption
        // expected below is therefore still T in every case, whatever the table is called on the
        // server.
        info.TableName = QString::fromUtf8(c.DestTable);
        info.ServerType = uint8_t(c.ServerType);
        TXTable target;
        target.SetTblInfo(&info);
        TTblLoad load;
        load.SourceAliases = QStringList{Db.Alias, Other.Alias, QStringLiteral("LOADFILES")};
        LastLoadSourceAlias = QString::fromUtf8(c.Source);
        EXPECT_EQ(load.SetDestTable(&target), c.Result);
        EXPECT_EQ(load.SelectedTable, QString::fromUtf8(c.Selected));
        EXPECT_EQ(load.Caption(), "Заполнение таблицы данными: T");
        // A found table has had its columns read and paired by the time SetDestTable returns. The
        // Firebird CLIENTS has nothing but ID, so a single pair is enough for CanRun.
        if (!load.SelectedTable.isEmpty()) {
            EXPECT_EQ(load.SourceFields.first(), "ID");
            EXPECT_TRUE(load.CanRun());
        }
    }
}

TEST_F(TblLoad_, ADatabaseThatCannotBeListedIsReportedAndListsNothing)
{
    // The alias points to a database file that was never created in the temporary folder, so
    // opening it must fail.
    TSession::Default().AddAlias({"BROKEN", "INTRBASE", {"SERVER NAME=" + Files.path() + "/none.fdb"}});
    // A database object of the test's own: one the session made would
    // outlive the test.
    auto broken = std::make_unique<TDatabase>();
    broken->DatabaseName = broken->AliasName = QStringLiteral("BROKEN");
    TTblLoad load;
    TXTable target;
    target.SetTblInfo(&TargetInfo);
    load.SourceAliases = QStringList{QStringLiteral("BROKEN")};
    LastLoadSourceAlias = QStringLiteral("BROKEN");
    EXPECT_FALSE(load.SetDestTable(&target));
    // The database object goes before the alias it was opened by, and both go before the checks,
    // so a failed expectation leaves neither behind for the next test.
    broken.reset();
    TSession::Default().DeleteAlias("BROKEN");
    // Exactly one box is expected, with the message as its caption and the alias as its text. The
    // alias still counts as the listed one afterwards, only with an empty table list.
    EXPECT_EQ(asked, QStringList{QStringLiteral("Невозможно открыть базу данных.|BROKEN")});
    EXPECT_TRUE(load.SourceTables.isEmpty());
    EXPECT_EQ(load.ListedAlias, "BROKEN");
    EXPECT_FALSE(load.CanRun());
}

// FieldMap has one entry for each destination field, holding the index of its source field or -1.
// At the start {0, -1, 1, 2} means ID from ID, nothing for CODE, NAME from NAME and QTY from QTY.
TEST_F(TblLoad_, EditingThePairs)
{
    TTblLoad load;
    TXTable target;
    Prepare(load, target, Other.Alias);
    ASSERT_EQ(load.SelectedTable, "T");
    ASSERT_EQ(load.DestFields, QStringList({"ID", "CODE", "NAME", "QTY"}));
    ASSERT_EQ(load.SourceFields, QStringList({"ID", "NAME", "QTY", "EXTRA"}));
    // Steps: the destination field made current, the source field picked
    // (-1: the pair removed by Delete), then the pairs and the status bars.
    struct TStep {
        const char* Name;
        int Dest, Source;
        std::vector<int> Map;
        const char* DestStatus;
        const char* SourceStatus;
    };
    // The steps build on each other, each starting from the map the one before it left; a source
    // of -2 changes nothing. With {0, 3, -1, 3} three destination fields are marked but only two
    // source fields, 0 and 3, since the source side counts a field once however many pairs it
    // feeds.
    const TStep steps[] = {
        {"paired by name at the start", 0, -2, {0, -1, 1, 2}, "Полей: 4   Отмечено: 3", "Полей: 4   Отмечено: 3"},
        {"a double click on its own pair removes it", 2, 1, {0, -1, -1, 2}, "Полей: 4   Отмечено: 2",
         "Полей: 4   Отмечено: 2"},
        {"another source field replaces the pair", 3, 3, {0, -1, -1, 3}, "Полей: 4   Отмечено: 2",
         "Полей: 4   Отмечено: 2"},
        {"one source field feeds two fields", 1, 3, {0, 3, -1, 3}, "Полей: 4   Отмечено: 3",
         "Полей: 4   Отмечено: 2"},
        {"it keeps its mark until its last pair goes", 3, -1, {0, 3, -1, -1}, "Полей: 4   Отмечено: 2",
         "Полей: 4   Отмечено: 2"},
        {"the last pair of it removed", 1, -1, {0, -1, -1, -1}, "Полей: 4   Отмечено: 1", "Полей: 4   Отмечено: 1"},
    };
    for (const TStep& s : steps) {
        SCOPED_TRACE(s.Name);
        load.SelectDstField(s.Dest);
        if (s.Source == -1)
            load.RemoveCurrentPair();
        else if (s.Source >= 0)
            load.SelectSrcField(s.Source);
        EXPECT_EQ(load.FieldMap, s.Map);
        EXPECT_EQ(load.DestStatus(), QString::fromUtf8(s.DestStatus));
        EXPECT_EQ(load.SourceStatus(), QString::fromUtf8(s.SourceStatus));
        // Making a destination field current also moves the source side to its partner, or to -1
        // when it has none. The same must hold after the pair has been changed or removed.
        EXPECT_EQ(load.CurrentSource, s.Map[size_t(s.Dest)]);
    }
    // After the last step only the pair of ID is left. Removing it empties the map, and without a
    // single pair the load must not be startable.
    load.SelectDstField(0);
    load.RemoveCurrentPair();
    EXPECT_FALSE(load.CanRun());
    EXPECT_EQ(load.MappedCount, 0);
}

// A and B match none of the destination names, so choosing Q drops the pairs made earlier for T.
// Pairing destination field 2 (NAME) with source field 1 (B) by hand is then enough to run.
TEST_F(TblLoad_, WithoutEqualNamesNothingIsPairedUntilAPairIsMade)
{
    Other.Exec("CREATE TABLE Q (A INTEGER, B VARCHAR(20))");
    TTblLoad load;
    TXTable target;
    Prepare(load, target, Other.Alias);
    load.SelectSrcTable(QStringLiteral("Q"));
    EXPECT_EQ(load.MappedCount, 0);
    EXPECT_FALSE(load.CanRun());
    EXPECT_EQ(load.SourceStatus(), "Полей: 2   Отмечено: 0");
    load.SelectDstField(2);
    load.SelectSrcField(1);
    EXPECT_TRUE(load.CanRun());
}

TEST_F(TblLoad_, ATableWhoseColumnsCannotBeReadPairsNothing)
{
    TTblLoad load;
    TXTable target;
    Prepare(load, target, Other.Alias);
    // T is selected and ready at first, so the checks after the throw show that a failed choice
    // also clears the former selection instead of leaving it in force.
    ASSERT_TRUE(load.CanRun());
    EXPECT_THROW(load.SelectSrcTable(QStringLiteral("NOPE")), Exception);
    EXPECT_TRUE(load.SelectedTable.isEmpty());
    EXPECT_TRUE(load.SourceFields.isEmpty());
    EXPECT_FALSE(load.CanRun());
    try {
        // The arguments are: ask about the old rows, delete them, report in a box. Deleting is
        // requested here, yet the old row survives, so the missing source has to be noticed before
        // anything is deleted.
        load.RunLoad(false, true, false);
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), "Таблица-источник не найдена");
    }
    EXPECT_EQ(Rows(), "9:старая:-");
}

// The select list names the source columns of the pairs only: CODE has no partner and EXTRA feeds
// nothing, so both stay out. Each clause is a line of its own, and a condition made of blanks adds
// none.
TEST_F(TblLoad_, TheQueryOfTheQueryRoad)
{
    struct TCase {
        const char* Name;
        int ServerType;
        bool LobMapped;
        const char* Where;
        QStringList Lines;
    };
    const TCase cases[] = {
        {"without condition: no WHERE line", 4, false, "", {"SELECT ID,NAME,QTY", "FROM T"}},
        {"a blank condition is none", 4, false, "   ", {"SELECT ID,NAME,QTY", "FROM T"}},
        {"with a condition", 4, false, "QTY > '10'", {"SELECT ID,NAME,QTY", "FROM T", "WHERE QTY > '10'"}},
        {"a large object of Firebird goes by query", 4, true, "", {"SELECT ID,NAME,QTY", "FROM T"}},
        {"a large object of MS SQL Server does not", 3, true, "", {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTblInfo info;
        DescribeTable(info, "T", {{"ID", 0}, {"CODE", 1}, {"NAME", 1}, {"QTY", 0}}, "ID");
        // The two assignments are joined by a comma into one statement, so both depend on the
        // condition. Without the flag NAME stays an ordinary text column.
        if (c.LobMapped)
            info.FindField(QStringLiteral("NAME"))->FieldType = 4, info.FindField(QStringLiteral("NAME"))->SubType = 134;
        info.ServerType = uint8_t(c.ServerType);
        TXTable target;
        target.SetTblInfo(&info);
        TTblLoad load;
        load.SourceAliases = QStringList{Other.Alias};
        LastLoadSourceAlias = Other.Alias;
        ASSERT_TRUE(load.SetDestTable(&target));
        // The query is requested in every case, but the combination of a large object and server
        // type 3 yields no lines at all.
        load.SetUseQuery(true);
        load.Where = QString::fromUtf8(c.Where);
        EXPECT_EQ(load.QuerySql(), c.Lines);
        EXPECT_EQ(load.OneServerEnabled(), c.ServerType == 3);
    }
}

TEST_F(TblLoad_, TheQuestionAboutTheOldRowsAndWhatALoadLeaves)
{
    struct TCase {
        const char* Name;
        int Answer;  // 0: not asked
        bool Clear;
        bool FailingRow;
        bool Loaded;
        const char* Rows;
    };
    // Clear is the choice handed in by the caller and Answer the one given in the box. Rows is
    // what the destination holds afterwards: a failed load must leave exactly the old row, even
    // when deleting was agreed to and rows 1 and 2 could have been written.
    const TCase cases[] = {
        {"Cancel copies nothing and answers not loaded", IDCANCEL, false, false, false, "9:старая:-"},
        {"No keeps the old rows", IDNO, false, false, true, "1:один:10,2:два:20,3:три:30,9:старая:-"},
        {"Yes deletes them", IDYES, false, false, true, "1:один:10,2:два:20,3:три:30"},
        {"a failed load after Yes keeps the old rows", IDYES, false, true, false, "9:старая:-"},
        {"a failed load keeps them when not asked", 0, true, true, false, "9:старая:-"},
        {"emptied without asking", 0, true, false, true, "1:один:10,2:два:20,3:три:30"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Both tables are brought back to a known state for each case, because the case before may
        // have loaded rows or spoilt the source.
        Db.Exec("DELETE FROM T");
        Db.Exec("INSERT INTO T (ID, NAME) VALUES (9, 'старая')");
        // 'много' cannot become an integer, so the row with key 3 fails while the two others are
        // good. Rows left over from a half-done load would show up in Rows().
        Other.Exec(c.FailingRow ? "UPDATE T SET QTY = 'много' WHERE ID = 3" : "UPDATE T SET QTY = '30' WHERE ID = 3");
        TTblLoad load;
        TXTable target;
        Prepare(load, target, Other.Alias);
        // Prepare has just set the remembered alias. Clearing it lets the check below prove that
        // RunLoad stores the alias itself, and only when the load succeeded.
        LastLoadSourceAlias.clear();
        // The first answer is for the question about the old rows, the second for the final
        // report. When nothing is asked, the leading 0 simply goes to the report box.
        answers.assign({c.Answer, IDOK});
        asked.clear();
        bool loaded = false;
        try {
            loaded = load.RunLoad(c.Answer != 0, c.Clear, true);
        } catch (const std::exception& e) {
            // An exception is acceptable only in the cases with the spoilt row, and its text must
            // name the column at fault. Cancel, in contrast, comes back as a plain false.
            EXPECT_TRUE(c.FailingRow) << e.what();
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QLatin1String("QTY"))) << e.what();
        }
        EXPECT_EQ(loaded, c.Loaded);
        EXPECT_EQ(Rows(), QString::fromUtf8(c.Rows));
        EXPECT_EQ(LastLoadSourceAlias, c.Loaded ? Other.Alias : QString());
        if (c.Answer != 0)
            EXPECT_EQ(asked.value(0), "T|Удалить из таблицы старые данные?");
        if (c.Loaded)
            EXPECT_EQ(asked.last(), "T|Данные успешно перенесены.\n\nСкопировано записей:  3\nНарушений "
                                    "уникальности первичного ключа:  0");
    }
}

// The same load is run through each way of reading a source, and the rows must look alike
// whichever was taken. NAME or QTY shows as '-' where the source has no such column or an empty
// value.
TEST_F(TblLoad_, TheRoadsOfALoad)
{
    struct TCase {
        const char* Name;
        const char* Source;
        const char* Table;
        bool UseQuery;
        const char* Where;
        bool ByOneQuery;
        const char* Rows;
    };
    const TCase cases[] = {
        {"the whole table of another database", "XWDB2", "T", false, "", false,
         "1:один:10,2:два:20,3:три:30,9:старая:-"},
        {"by a query with a condition", "XWDB2", "T", true, "ID >= 2", false, "2:два:20,3:три:30,9:старая:-"},
        {"a Paradox table of a folder", "LOADFILES", "CLIENTS.DB", false, "", false,
         "4:четыре:-,5:пять:-,9:старая:-"},
        {"a dBase table of a folder", "LOADFILES", "GOODS.DBF", false, "", false, "6:шесть:-,7:-:-,9:старая:-"},
        {"the same database, by one INSERT ... SELECT", "XWDB", "W", false, "", true,
         "1:один:10,2:два:20,3:три:30,9:старая:-"},
    };
    {
        // The block closes and destroys the table object before the bytes of the file are taken,
        // so the snapshot below is that of a finished file. Row 7 has an empty NAME to show that
        // it arrives empty.
        TDBFTable dbf;
        dbf.Folder = Files.path() + u'/';
        dbf.TableName = QStringLiteral("GOODS.DBF");
        TOneRowSet six({{"ID", ftInteger, 0, 6}, {"NAME", ftString, 20, QStringLiteral("шесть")}});
        TOneRowSet seven({{"ID", ftInteger, 0, 7}, {"NAME", ftString, 20, QVariant()}});
        dbf.AddField(six.Field(0));
        dbf.AddField(six.Field(1));
        dbf.CreateTable();
        for (TOneRowSet* row : {&six, &seven}) {
            dbf.Append();
            dbf.SetFieldValue(QStringLiteral("ID"), row->Field(0));
            dbf.SetFieldValue(QStringLiteral("NAME"), row->Field(1));
            dbf.Post();
        }
        dbf.CloseTable();
    }
    const QByteArray dbfBytes = FileBytes(Files.path() + QStringLiteral("/GOODS.DBF"));
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Db.Exec("DELETE FROM T WHERE ID <> 9");
        TTblLoad load;
        TXTable target;
        Prepare(load, target, QString::fromUtf8(c.Source));
        // The table is chosen explicitly, since the folder holds nothing named T and the search by
        // name finds none there.
        load.SelectSrcTable(QString::fromUtf8(c.Table));
        load.SetUseQuery(c.UseQuery);
        load.Where = QString::fromUtf8(c.Where);
        answers.assign({IDNO, IDOK});
        asked.clear();
        // Cleared just before the load, so the list holds only statements of the load itself. An
        // INSERT in it marks the single INSERT ... SELECT, which is expected only when source and
        // destination are the same database.
        target.Server()->StatementList.clear();
        EXPECT_TRUE(load.RunLoad(true, false, true));
        EXPECT_EQ(Rows(), QString::fromUtf8(c.Rows));
        EXPECT_EQ(target.Server()->StatementList.join(u' ').contains(QLatin1String("INSERT")), c.ByOneQuery);
        // The same database as source is warned about in the question.
        EXPECT_EQ(asked.value(0).contains(QStringLiteral("Внимание. При переносе данных могут")),
                  QString::fromUtf8(c.Source) == Db.Alias)
            << asked.join(u'\n').toStdString();
    }
    // A table file read as a source is left as it was.
    EXPECT_EQ(FileBytes(Files.path() + QStringLiteral("/GOODS.DBF")), dbfBytes);
}

// Key 2 is already taken in the destination, so of the source keys 1, 2 and 3 two are copied and
// one is counted as a violation. Without a box the report arrives as an exception, but the copied
// rows stay and the occupied row keeps its old values.
TEST_F(TblLoad_, ASilentLoadRaisesItsViolationsAndAMissingTableIsNamed)
{
    Db.Exec("INSERT INTO T (ID, NAME) VALUES (2, 'занято')");
    TTblLoad load;
    TXTable target;
    Prepare(load, target, Other.Alias);
    try {
        load.RunLoad(false, false, false);
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  "Данные успешно перенесены.\n\nСкопировано записей:  2\nНарушений уникальности первичного ключа:  1");
    }
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(Rows(), "1:один:10,2:занято:-,3:три:30,9:старая:-");

    TTblInfo missing;
    DescribeTable(missing, "NOTHERE", {{"ID", 0}}, "ID");
    TXTable nowhere;
    nowhere.SetTblInfo(&missing);
    TTblLoad other;
    other.SourceAliases = QStringList{Other.Alias};
    LastLoadSourceAlias = Other.Alias;
    // No source table is called NOTHERE, so the result is of no interest here; T is chosen by hand
    // next. ID then pairs with ID, and what remains to stop the load is the missing destination.
    other.SetDestTable(&nowhere);
    other.SelectSrcTable(QStringLiteral("T"));
    try {
        other.RunLoad(false, true, false);
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), "Таблица-приемник не существует: NOTHERE");
    }
}

TEST_F(TblLoad_, TheAutoIncrementAndTheTriggersComeBackOnEveryWayOut)
{
    TTblInfo autoInfo;
    DescribeTable(autoInfo, "A", {{"ID", 0, 15}, {"NAME", 1}, {"QTY", 0}}, "ID");
    TXTable target;
    target.SetTblInfo(&autoInfo);
    ASSERT_TRUE(target.Server()->CreateTable(true, true, false, 1));
    // Inserted without a key, so the table numbers it itself and it becomes row 1. The marking
    // trigger does not exist yet, hence the name has no '!'.
    Db.Exec("INSERT INTO A (NAME) VALUES ('старая')");
    // Adds '!' to every name inserted while it is active. Loaded names without the mark prove that
    // it was off during the load.
    Db.Exec("CREATE TRIGGER A_MARK FOR A ACTIVE BEFORE INSERT POSITION 5 AS BEGIN NEW.NAME = TRIM(NEW.NAME) || '!'; END");
    auto inactive = [this] {
        return ServerText("SELECT LIST(TRIM(RDB$TRIGGER_NAME)) FROM RDB$TRIGGERS WHERE RDB$RELATION_NAME = 'A' "
                          "AND RDB$TRIGGER_INACTIVE = 1");
    };
    struct TCase {
        const char* Name;
        bool Failing;
        const char* Rows;
    };
    // The failing load comes first, so anything it failed to restore would also disturb the
    // successful one that follows on the same target object.
    const TCase cases[] = {
        {"a failed load", true, "1:старая"},
        {"a load that runs through", false, "1:один,2:два,3:три"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Other.Exec(c.Failing ? "UPDATE T SET QTY = 'много' WHERE ID = 3" : "UPDATE T SET QTY = '30' WHERE ID = 3");
        TXTable source;
        TTblInfo sourceInfo;
        DescribeTable(sourceInfo, "T", {{"ID", 0}, {"NAME", 1}, {"QTY", 1}}, "ID");
        sourceInfo.DbAlias = Other.Alias;
        source.SetTblInfo(&sourceInfo);
        qint64 generator = 0;
        auto copy = [&] {
            target.CopyDataFrom(&source, {"ID", "NAME", "QTY"}, {"ID", "NAME", "QTY"}, {0, 1, 2}, generator, true,
                                false, false, true, QString(), true, false);
        };
        if (c.Failing)
            EXPECT_THROW(copy(), Exception);
        else
            EXPECT_NO_THROW(copy());
        EXPECT_EQ(ServerText("SELECT LIST(ID || ':' || TRIM(NAME), ',') FROM (SELECT * FROM A ORDER BY ID)"),
                  QString::fromUtf8(c.Rows));
        EXPECT_EQ(inactive(), "");
        EXPECT_FALSE(target.ExplicitKeyValues);
        // New keys go on past the rows that are there.
        Db.Exec("INSERT INTO A (NAME) VALUES ('новая')");
        // After the failed load only row 1 is there and the next key is 2; after the good one rows
        // 1 to 3 are there and it is 4.
        EXPECT_EQ(ServerText("SELECT MAX(ID) FROM A"), c.Failing ? "2" : "4");
        // The name is matched with its '!', so the row is found only if the trigger works again.
        // Otherwise it would stay and spoil the rows expected in the next case.
        Db.Exec("DELETE FROM A WHERE NAME = 'новая!'");
    }
}

// Rows 1, 2 and 5 each have a different set of empty columns, rows 3 and 4 share one, and row 6
// returns to it. A statement kept too long would carry a value or an empty column over from the
// row before.
TEST_F(TblLoad_, RowsWhoseEmptyColumnsChangeArriveAsTheyAre)
{
    // One statement serves the rows while their empty columns stay the same.
    Other.Exec("DELETE FROM T");
    Other.Exec("INSERT INTO T (ID, NAME, QTY) VALUES (1, NULL, '10')");
    Other.Exec("INSERT INTO T (ID, NAME, QTY) VALUES (2, 'два', NULL)");
    Other.Exec("INSERT INTO T (ID, NAME, QTY) VALUES (3, 'три', '30')");
    Other.Exec("INSERT INTO T (ID, NAME, QTY) VALUES (4, 'четыре', '40')");
    Other.Exec("INSERT INTO T (ID, NAME, QTY) VALUES (5, NULL, NULL)");
    Other.Exec("INSERT INTO T (ID, NAME, QTY) VALUES (6, 'шесть', '60')");
    TTblLoad load;
    TXTable target;
    Prepare(load, target, Other.Alias);
    EXPECT_TRUE(load.RunLoad(false, true, false));
    EXPECT_EQ(Rows(), "1:-:10,2:два:-,3:три:30,4:четыре:40,5:-:-,6:шесть:60");
}

// Stands in for the load window: it notes which table was already selected when it was opened and
// returns a preset answer, without running the load.
class TAnsweredLoadWindow : public ITblLoadWindow {
public:
    bool Execute(TTblLoad& load) override
    {
        Tables << load.SelectedTable;
        return Answer;
    }
    bool Answer = false;
    QStringList Tables;
};

TEST_F(TblLoad_, TheCallersRoad)
{
    TAnsweredLoadWindow window;
    TServiceScope<ITblLoadWindow> windowScope{&window};
    TXTable target;
    target.SetTblInfo(&TargetInfo);
    TCallRestrCond options;
    options.DeleteData = true;
    options.Result = false;

    // The editor's road: the window decides.
    for (bool answer : {false, true}) {
        window.Answer = answer;
        EXPECT_EQ(LoadTableFromSource(&target, false, Other.Alias, nullptr), answer);
    }
    EXPECT_EQ(window.Tables, QStringList({"T", "T"}));
    EXPECT_EQ(Rows(), "9:старая:-");

    // The batch's road: no window, the options decide.
    EXPECT_TRUE(RunTableLoading(&target, true, Other.Alias, &options));
    EXPECT_EQ(Rows(), "1:один:10,2:два:20,3:три:30");
    EXPECT_EQ(LastLoadSourceAlias, Other.Alias);
    EXPECT_TRUE(asked.isEmpty());
    try {
        // The folder has no table named T. In the batch this ends in an exception, and the window
        // count checked below stays at two.
        LoadTableFromSource(&target, true, QStringLiteral("LOADFILES"), &options);
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), "Таблица-источник не найдена");
    }
    EXPECT_EQ(window.Tables.size(), 2);
}

}  // namespace
}  // namespace xwrite
