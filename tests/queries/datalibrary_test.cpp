// The data library as procedures use it, on a real Firebird: "SQL" objects
// from stored queries and SQL text, their moves, writes, fields and storage,
// "Transaction", and the global functions running queries and scripts.
#include "../tables/XTableWriteFixture.h"
#include "procedures/BPRunTestUtil.h"
#include "procedures/CatalogueTestUtil.h"

#include "configbase/ConfigBase.h"
#include "database/MainConnection.h"
#include "platform/db/Database.h"
#include "procedures/BPDataSet.h"
#include "procedures/BPMan.h"
#include "queries/DataLibrary.h"
#include "common/TableFormsRefresh.h"
#include "queries/QueryMan.h"
#include "tableforms/TfCom.h"
#include "tables/EventProcSaver.h"
#include "tableforms/TfInfo.h"
#include "tableforms/TfMan.h"
#include "tables/TblMan.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <tuple>

namespace {

// Hands a procedure an "SQL" object over a table data set of the test, the
// way the system hands over the data sets of its forms.
class TTableObject : public TFunction {
public:
    // The table is borrowed: the fixture owns it, and this function neither opens nor frees it.
    explicit TTableObject(TXTable* table) : TFunction(QString(), 0), m_table(table) {}
    // Each call makes a new object over the same table, so what survives between two runs belongs
    // to the data set and not to the object. The data set has to be assigned before
    // BindDataSetMembers, which reads its fields and opens it if it is closed.
    void GetValue(TValueList&, TClsObject*, xVar& result) override
    {
        auto* object = new BP_DataSet;
        PBPObject ref(object);
        object->SetDataSet(m_table);
        BindDataSetMembers(object);
        result.AssignObject(ref);
    }

private:
    TXTable* m_table;
};

// The order of these calls is the order of the parameters, and values passed by a procedure are
// matched by position. SETNAME adds NAME and then ID, so "x", 1 means NAME = "x" and ID = 1.
void AddQueryParam(TQueryInfo& info, const char* name, int type, const char* value)
{
    TQueryParam* p = info.Params.Add();
    p->Name = QString::fromUtf8(name);
    p->Type = int8_t(type);
    p->Value = QString::fromUtf8(value);
}

// Sets up what the tests share: the tables T and E beside the base fixture's W, the stored
// queries, and the functions that hand W and E to procedures. The connection, the query catalogue
// and the function tables are global, so the destructor undoes the link to this fixture's
// database.
class DataLibrary : public xwrite::TWriteFixture {
protected:
    DataLibrary()
    {
        Db.Exec("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40), AMOUNT DOUBLE PRECISION, "
                "D DATE, FLAG BOOLEAN, DATA BLOB SUB_TYPE 0)");
        // The first row has a value in each column. The second leaves D and DATA null, for the
        // tests that read missing values.
        Db.Exec("INSERT INTO T VALUES (1, 'one', 1.5, '2004-03-05', TRUE, x'00FF10')");
        Db.Exec("INSERT INTO T VALUES (2, 'two', 2.5, NULL, FALSE, NULL)");
        Db.Exec("CREATE TABLE E (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20))");
        CreateMainConnection();
        MainConnection()->MainDatabase = Db.Db.get();
        // The folder is expected to end in a slash. It has to be set before Reload, and
        // MakeQueries has to have written the file by then.
        folder.QueryDatFolder = dir.path() + u'/';
        MakeQueries();
        GlobalQueryMan().Reload();
        // The function tables are global and can outlive a fixture, so the library is registered
        // only when it is not there yet. After a test that frees the tables, this check puts it
        // back.
        if (!BPGlobalTables().Classes.Get("SQL"))
            RegisterDataLibrary();
        if (!BPGlobalTables().Functions.Get("Out"))
            AddMethod(nullptr, "Out", new TOutFunction);
        // Describes four of the five columns of W and leaves out MEMO. That makes TableShortW the
        // table without a memo field, for which SQLPost generates its own UPDATE.
        xwrite::DescribeTable(shortInfo, "W", {{"ID", 0, 15}, {"CODE", 1}, {"NAME", 1}, {"QTY", 0}}, "ID");
        xwrite::DescribeTable(emptyInfo, "E", {{"ID", 0}, {"NAME", 1}}, "ID");
        w.SetTblInfo(&Info);
        w.Open();
        // Registered anew for each fixture, because the functions hold the addresses of this
        // fixture's tables. shortW and e are still closed at this point; binding opens them when a
        // procedure first asks for them.
        AddMethod(nullptr, "TableW", new TTableObject(&w));
        AddMethod(nullptr, "TableShortW", new TTableObject(&shortW));
        AddMethod(nullptr, "TableE", new TTableObject(&e));
        shortW.SetTblInfo(&shortInfo);
        e.SetTblInfo(&emptyInfo);
    }
    ~DataLibrary() override
    {
        // The tables close while the connection and the function tables still exist, because
        // closing a table also gives up the storage that procedures attached to it.
        w.Close();
        shortW.Close();
        e.Close();
        // The database belongs to the fixture, so the link is cut before the main connection is
        // freed.
        MainConnection()->MainDatabase = nullptr;
        FreeMainConnection();
    }

    void MakeQueries()
    {
        TConfigBase base;
        // A fatal assertion needs a function returning void and cannot stand in a constructor.
        // When it fails, only this function is left, and the stored queries will be missing.
        ASSERT_TRUE(base.Create(dir.filePath("queries.dat"), 512));
        base.SetVersion(86, "QR");
        auto save = [&](const char* alias, const char* sql, bool rows, const std::function<void(TQueryInfo&)>& more) {
            TQueryInfo info;
            info.Alias = QString::fromUtf8(alias);
            info.DbAlias = "XWDB";
            info.SQL = QString::fromUtf8(sql);
            info.ReturnsDataSet = rows;
            if (more)
                more(info);
            info.SaveToBase(base);
        };
        // "%s" takes the macro parameter and ":FROM_ID" the value; "ID" and "1" are the defaults.
        // With a list holding "NAME desc" and the value 1, the text ends in ORDER BY NAME desc and
        // the first row is "two".
        save("ROWS", "SELECT ID, NAME FROM T WHERE ID >= :FROM_ID ORDER BY %s", true, [](TQueryInfo& i) {
            i.MacroParams.Add()->Value = "ID";
            AddQueryParam(i, "FROM_ID", 4, "1");
        });
        // Saved as returning no rows. That flag decides which functions accept a query: SQL
        // refuses this one, while RunSQL and ExecQuery run it.
        save("SETNAME", "UPDATE T SET NAME = :NAME WHERE ID = :ID", false, [](TQueryInfo& i) {
            AddQueryParam(i, "NAME", 1, "");
            AddQueryParam(i, "ID", 4, "0");
        });
        save("SETCOLUMN", "UPDATE T SET %s = :NAME WHERE ID = :ID", false, [](TQueryInfo& i) {
            i.MacroParams.Add()->Value = "AMOUNT";
            AddQueryParam(i, "NAME", 1, "");
            AddQueryParam(i, "ID", 4, "0");
        });
        // Closing completes the file before the constructor calls Reload on it.
        base.Close();
    }

    // Runs the text as a procedure: 0, or the line of the error it showed.
    int Run(const QString& text)
    {
        // The printed lines and the message boxes are collected outside the run, so both are
        // emptied first. What a test reads afterwards comes from the last run only.
        OutLines().clear();
        boxes.clear();
        return GlobalBPMan().RunProcedureText(text, "T");
    }
    QString Shown() const { return boxes.join("\n"); }
    QString Text(const QString& sql) const { return Db.Scalar(sql).toString(); }

    QTemporaryDir dir;
    TQueryDatFolder folder;
    // Declared after folder, so the service is withdrawn before the object it points at is
    // destroyed.
    TServiceScope<TQueryDatFolder> folderScope{&folder};
    TXTable w, shortW, e;
    TTblInfo shortInfo, emptyInfo;
};

const QString EmptyValue = "Значение не присвоено";

struct TCase {
    const char* Name;
    QString Text;
    // Compared for failing runs too: it then holds the lines printed before the error.
    QStringList Out;
    const char* Error = nullptr;  // part of the message shown, when the run fails
};

}  // namespace

// Runs the cases in order on the same database, so a later case sees what an earlier one wrote.
// The checks do not stop the loop. The text ends with the closing brace of the loop, so its uses
// carry no semicolon.
#define RUN_CASES(cases)                                                                              \
    for (const TCase& c : cases) {                                                                    \
        const int line = Run(c.Text);                                                                 \
        EXPECT_EQ(OutLines(), c.Out) << c.Name;                                                       \
        if (c.Error) {                                                                                \
            EXPECT_NE(line, 0) << c.Name;                                                             \
            EXPECT_TRUE(Shown().contains(QString::fromUtf8(c.Error))) << c.Name << ": " << Shown().toStdString(); \
        } else {                                                                                      \
            EXPECT_EQ(line, 0) << c.Name << ": " << Shown().toStdString();                            \
        }                                                                                             \
    }

TEST_F(DataLibrary, CreatingSqlObjects)
{
    // The first word decides whether the argument is SQL or an alias. "select" is recognised in
    // small letters but CALL only in capitals, so "call X" is looked up as an alias. In '%p%%%'
    // the part %p% becomes 50 and %% becomes one percent sign, giving '50%'. A variable pasted
    // outside quotes has to be a plain value, so "1 or 1=1" is refused.
    const TCase cases[] = {
        {"select in lower case", "q = SQL(\"select ID, NAME from T order by ID\")\nOut q.Count, q.ID, q.NAME",
         {"i:2", "i:1", "s:one"}},
        {"call in lower case is no SQL", "q = SQL(\"call X\")", {}, "Нет запроса с псевдонимом call X"},
        {"CALL in capitals goes to the server", "q = SQL(\"CALL X\")", {}, "Запрос не выполнен вследствие ошибки"},
        {"neither alias nor SQL", "q = SQL(\"ОСТАТКИ\")", {}, "Нет запроса с псевдонимом ОСТАТКИ"},
        {"a server error", "q = SQL(\"select * from NO_SUCH\")", {}, "Запрос не выполнен вследствие ошибки"},
        {"a query without rows",  "q = SQL(\"SETNAME\")", {},
         "Запрос не возвращает значений и не может быть использован в качестве набора данных"},
        {"a query without rows, with values", "q = SQL(\"setname\", \"x\", 1)", {},
         "Запрос не возвращает значений и не может быть использован в качестве набора данных"},
        {"alias, list and value", "l = ListBox\nl.Add \"NAME desc\"\nq = SQL(\"ROWS\", l, 1)\nOut q.Count, q.NAME",
         {"i:2", "s:two"}},
        {"alias and values only", "q = SQL(\"ROWS\", 2)\nOut q.Count, q.NAME", {"i:1", "s:two"}},
        {"a list of another class", "t = Transaction\nq = SQL(\"ROWS\", t, 1)", {}, "Ошибка в параметрах функции"},
        {"variables and a percent sign", "p = 50\nq = SQL(\"select '%p%%%' as P from RDB$DATABASE\")\n"
                                          "Out q.P, q.CommandText, q.DefaultPropertyName, q.State",
         {"s:50%", "s:select '50%' as P from RDB$DATABASE", "s:CommandText", "s:dsBrowse"}},
        {"a pasted value that is no plain name", "v = \"1 or 1=1\"\nq = SQL(\"select * from T where ID = %v%\")", {},
         "Значение переменной v нельзя вставить в SQL-запрос вне кавычек"},
    };
    RUN_CASES(cases)
}

TEST_F(DataLibrary, MovesAndValues)
{
    const QString q = "q = SQL(\"select * from T order by ID\")\n";
    // BOF and EOF turn true only when a move finds no further row: after goLast and goPrev the set
    // stands on row 1 with BOF still false, and the next goPrev sets it. GetValue and the field
    // properties differ by type: ID comes as the number d:1 from one and as the integer i:1 from
    // the other. Fields counts from 1, so 0 and 3 are both out of range for two columns. The
    // Refresh case writes 'two' back at its end, since the cases after it read the same rows.
    const TCase cases[] = {
        {"moves", "q = SQL(\"select ID from T order by ID\")\nOut q.BOF, q.EOF\nq.goNext\nOut q.ID\nq.goNext\n"
                  "Out q.EOF\nq.goLast\nq.goPrev\nOut q.ID, q.BOF\nq.goPrev\nOut q.BOF\nq.goFirst\nOut q.ID",
         {"b:1", "b:0", "i:2", "b:1", "i:1", "b:0", "b:1", "i:1"}},
        {"GetValue by type", "q = SQL(\"select * from T order by ID\")\n"
                             "Out q.GetValue(\"ID\"), q.GetValue(\"AMOUNT\"), q.GetValue(\"NAME\"), q.GetValue(\"FLAG\")\n"
                             "Out q.GetValue(\"D\")\nq.goNext\nOut q.GetValue(\"D\")",
         {"d:1", "d:1.5", "s:one", "s:", "t:" + QString::number(EncodeDate(2004, 3, 5).Val), "s:"}},
        {"fields as properties", "q = SQL(\"select * from T order by ID\")\nOut q.ID, q.AMOUNT, q.FLAG, q.NAME",
         {"i:1", "d:1.5", "b:1", "s:one"}},
        {"Find on the object and on a field", "q = SQL(\"select * from T order by ID\")\nq.Find \"NAME\", \"two\"\n"
                                              "Out q.ID\nq.ID.Find \"1\"\nOut q.NAME\nq.NAME.Find \"none\"\nOut q.NAME",
         {"i:2", "s:one", "s:one"}},
        {"Fields and its bounds", "q = SQL(\"select ID, NAME from T order by ID\")\n"
                                  "Out q.Fields.Count, q.Fields.Name(2), q.Fields.Value(2)\nx = q.Fields.Name(3)",
         {"i:2", "s:NAME", "s:one"}, "Выход за границы списка"},
        {"Value(0)", "q = SQL(\"select ID from T\")\nx = q.Fields.Value(0)", {}, "Выход за границы списка"},
        {"Fields cannot be written", "q = SQL(\"select ID from T\")\nq.Fields = 1", {},
         "Невозможно установить значение свойства"},
        {"a field named Fields", "q = SQL(\"select 7 as FIELDS, 8 as B from RDB$DATABASE\")\n"
                                 "f = q.Fields\nOut f.Count, f.Value(1), f.Value(2)",
         {"i:2", "o:", "i:8"}},
        {"an unknown field", "q = SQL(\"select ID from T\")\nx = q.GetValue(\"NOPE\")", {}, "Field 'NOPE' not found"},
        {"Refresh reads again and keeps the storage",
         "q = SQL(\"select NAME from T order by ID\")\nq.goNext\nq.@Temp.Value = 3\n"
         "RunSQL \"update T set NAME = 'new' where ID = 2\"\nOut q.NAME\nq.Refresh\nOut q.NAME, q.@Temp.Value\n"
         "RunSQL \"update T set NAME = 'two' where ID = 2\"",
         {"s:two", "s:new", "i:3"}},
        {"a query is no table", "q = SQL(\"select ID from T\")\nOut q.IsReadOnly, q.CountWithFilter, q.ServerFilter",
         {"b:0", "i:-1", "s:"}},
        {"the filter text of a query",
         "q = SQL(\"select ID, NAME from T order by ID\")\nOut q.Filter, q.Count\n"
         "q.Filter = \"NAME = 'two'\"\nOut q.Filter, q.Count, q.ID\nq.Filter = \"NOPE = 1\"",
         {"s:", "i:2", "s:NAME = 'two'", "i:1", "i:2"}, "Поле 'NOPE' не найдено"},
    };
    RUN_CASES(cases)
}

TEST_F(DataLibrary, CountOfAClosedSetIsThePlatformError)
{
    // The query is left closed. BindDataSetMembers is not called on the object, because it would
    // open the query; this is also why Count is called directly and not from a procedure.
    auto query = std::make_unique<TKQuery>();
    query->DatabaseName = "XWDB";
    query->SetSQL("select ID from T");
    BP_DataSet object;
    object.SetDataSet(query.get());
    TValueList args;
    xVar result;
    try {
        object.FindMethod("Count")->CallGetValue(args, &object, result);
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Cannot perform this operation on a closed dataset");
    }
    xVar state;
    object.FindProperty("State")->GetValue(&object, state);
    // A closed set has a name for its state and raises no error, unlike Count.
    EXPECT_EQ(state.AsString(), "dsUnknown");
}

TEST_F(DataLibrary, WritingRecords)
{
    struct TWrite {
        const char* Name;
        const char* Text;
        QStringList Out;
        const char* Error;
        // Read through the test's own connection after the run, so it shows what reached the
        // database and not what the data set still holds.
        const char* Sql;       // read back afterwards
        const char* Expected;
    };
    // The state decides when a write is posted. On a browsing set SetValue or an assigned field
    // opens the record and posts it at once; on a set already in edit or insert the change waits
    // for Post. PostIf posts only once the named field has a value: with CODE empty the state
    // stays dsInsert. COALESCE makes a null readable, as it would otherwise look like an empty
    // text. CopyRec copies the key as well, so the procedure assigns ID = 4 before it posts.
    const TWrite cases[] = {
        {"SetValue on a browsing set posts", "w = TableW\nw.SetValue \"NAME\", \"новое\"\nOut w.State", {"s:dsBrowse"},
         nullptr, "SELECT NAME FROM W WHERE ID = 1", "новое"},
        {"SetValue on an edited set stays pending", "w = TableW\nw.Edit\nw.SetValue \"NAME\", \"x\"\nOut w.State\nw.Cancel",
         {"s:dsEdit"}, nullptr, "SELECT NAME FROM W WHERE ID = 1", "один"},
        {"SetValue of an empty text clears", "w = TableW\nw.SetValue \"CODE\", \"\"", {}, nullptr,
         "SELECT COALESCE(CODE, 'null') FROM W WHERE ID = 1", "null"},
        {"SetNULL", "w = TableW\nw.SetNULL \"QTY\"", {}, nullptr, "SELECT COALESCE(QTY, -1) FROM W WHERE ID = 1", "-1"},
        {"SetValue of a logical value is refused", "w = TableW\nw.SetValue \"NAME\", 1 = 1", {}, "Ошибка в параметрах функции",
         "SELECT NAME FROM W WHERE ID = 1", "один"},
        {"SetValue on an empty set inserts", "e = TableE\nOut e.Count\ne.SetValue \"ID\", 5\nOut e.Count, e.State", {"i:0", "i:1", "s:dsBrowse"},
         nullptr, "SELECT COUNT(*) FROM E WHERE ID = 5", "1"},
        {"Append as a value, fields pending", "w = TableW\nok = w.Append\nOut ok, w.State\nw.ID = 10\nw.CODE = \"k\"\nOut w.State\nw.Post",
         {"b:1", "s:dsInsert", "s:dsInsert"}, nullptr, "SELECT CODE FROM W WHERE ID = 10", "k"},
        {"Insert as a statement, PostIf waits for its field",
         "w = TableW\nw.Insert\nw.ID = 11\nw.PostIf \"CODE\"\nOut w.State\nw.CODE = \"z\"\nw.PostIf \"CODE\"\nOut w.State",
         {"s:dsInsert", "s:dsBrowse"}, nullptr, "SELECT CODE FROM W WHERE ID = 11", "z"},
        {"a field assigned while browsing posts at once", "w = TableW\nw.QTY = 77\nOut w.State", {"s:dsBrowse"}, nullptr,
         "SELECT QTY FROM W WHERE ID = 1", "77"},
        {"an unassigned value makes the field null", "x = Nothing\nw = TableW\nw.CODE = x", {}, nullptr,
         "SELECT COALESCE(CODE, 'null') FROM W WHERE ID = 1", "null"},
        {"Delete", "w = TableW\nw.goLast\nw.Delete\nOut w.Count", {"i:2"}, nullptr, "SELECT COUNT(*) FROM W", "2"},
        {"SQLPost by a generated UPDATE", "w = TableShortW\nw.Edit\nw.NAME = \"sql\"\nOut w.SQLPost, w.State", {"b:1", "s:dsBrowse"},
         nullptr, "SELECT NAME FROM W WHERE ID = 1", "sql"},
        {"SQLPost of an unchanged record", "w = TableShortW\nw.Edit\nOut w.SQLPost, w.State", {"b:0", "s:dsBrowse"}, nullptr,
         "SELECT NAME FROM W WHERE ID = 1", "один"},
        {"SQLPost by the table's own update for a memo table", "w = TableW\nw.Edit\nw.MEMO = \"заметка\"\nOut w.SQLPost, w.State",
         {"b:1", "s:dsBrowse"}, nullptr, "SELECT MEMO FROM W WHERE ID = 1", "заметка"},
        {"SQLPost of a query posts it", "q = SQL(\"select ID from T\")\nOut q.SQLPost", {"b:0"}, nullptr,
         "SELECT COUNT(*) FROM T", "2"},
        {"CopyRec", "w = TableW\nok = w.CopyRec\nOut ok, w.State, w.NAME\nw.ID = 4\nw.Post", {"b:1", "s:dsInsert", "s:один"},
         nullptr, "SELECT NAME || '/' || CODE FROM W WHERE ID = 4", "один/a"},
        {"CopyRec of a query", "q = SQL(\"select ID from T\")\nOut q.CopyRec\nq.CopyRec", {"b:0"},
         "Ошибка в параметрах функции", "SELECT COUNT(*) FROM W", "3"},
        {"a table's name and database", "w = TableW\nOut w.TableName, w.DataBase", {"s:W", "s:XWDB"}, nullptr,
         "SELECT COUNT(*) FROM W", "3"},
    };
    for (const TWrite& c : cases) {
        // The tables are closed while their rows are replaced and opened again afterwards. Each
        // case therefore starts on the first of three known rows, whatever the case before it did.
        w.Close();
        shortW.Close();
        e.Close();
        Db.Exec("DELETE FROM W");
        Db.Exec("DELETE FROM E");
        // The fifth value is MEMO, null until a case writes it.
        Db.Exec("INSERT INTO W VALUES (1, 'a', 'один', 10, NULL)");
        Db.Exec("INSERT INTO W VALUES (2, 'b', 'два', 20, NULL)");
        Db.Exec("INSERT INTO W VALUES (3, 'c', 'три', 30, NULL)");
        w.Open();
        shortW.Open();
        e.Open();
        const int line = Run(QString::fromUtf8(c.Text));
        EXPECT_EQ(OutLines(), c.Out) << c.Name;
        if (c.Error)
            EXPECT_TRUE(line != 0 && Shown().contains(QString::fromUtf8(c.Error))) << c.Name << ": " << Shown().toStdString();
        else
            EXPECT_EQ(line, 0) << c.Name << ": " << Shown().toStdString();
        EXPECT_EQ(Text(QString::fromUtf8(c.Sql)), QString::fromUtf8(c.Expected)) << c.Name;
        // Holds for the refused cases too: an error must not leave the table in edit or insert.
        EXPECT_EQ(w.State(), dsBrowse) << c.Name << ": the record is left as it was";
    }
}

TEST_F(DataLibrary, AViewOnlyTableRefusesBeforeAnyChange)
{
    // The refusal comes on the third line of the procedure, so the second still prints its line.
    // The state stays dsBrowse: the table does not even enter edit mode.
    w.RightsReadOnly = true;
    EXPECT_NE(Run("w = TableW\nOut w.IsReadOnly\nw.NAME = \"x\""), 0);
    EXPECT_EQ(OutLines(), QStringList{"b:1"});
    EXPECT_TRUE(Shown().contains("Таблица открыта только на просмотр")) << Shown().toStdString();
    EXPECT_EQ(w.State(), dsBrowse);
    EXPECT_EQ(Text("SELECT NAME FROM W WHERE ID = 1"), "один");
}

TEST_F(DataLibrary, TempKeepsAValueWhileTheDataSetStaysOpen)
{
    int ownCloses = 0;
    // The table is closed before the handler is set, so this close is not counted. The handler has
    // to be in place before a procedure asks for @Temp, because the storage then puts its own
    // close handler in front of it.
    w.Close();
    w.AfterClose = [&](TDataSet*) { ++ownCloses; };
    w.Open();
    // 2 is the line of the procedure on which the empty value is used.
    EXPECT_EQ(Run("w = TableW\nx = w.@Temp.Value + 1"), 2) << "the first run finds it empty";
    EXPECT_TRUE(Shown().contains(EmptyValue)) << Shown().toStdString();
    // One run writes the value and the next one reads it. Each run gets its own object, so the
    // value has to hang on the open data set.
    EXPECT_EQ(Run("w = TableW\nt = w.@Temp\nt.Value = 5"), 0);
    EXPECT_EQ(Run("w = TableW\nOut w.@Temp.Value"), 0);
    EXPECT_EQ(OutLines(), QStringList{"i:5"});
    w.Close();
    EXPECT_EQ(ownCloses, 1) << "the data set's own handler still runs";
    EXPECT_EQ(DataSetStorage(&w), nullptr);
    w.Open();
    EXPECT_EQ(Run("w = TableW\nx = w.@Temp.Value + 1"), 2) << "a closed data set starts with empty storage";
    EXPECT_TRUE(Shown().contains(EmptyValue)) << Shown().toStdString();
    // Two closes give a count of 2. A handler that was lost when the storage went, or that was
    // called twice, would give another number.
    w.Close();
    EXPECT_EQ(ownCloses, 2) << "and is back in place after the close";
}

TEST_F(DataLibrary, BlobsAndTheirFiles)
{
    const QString bin = dir.filePath("bin.dat");
    const QString text = dir.filePath("memo.txt");
    QFile::remove(bin);
    {
        // The inner block closes the file, so its text is complete on disk before a procedure
        // loads it.
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QString("строка 1\nстрока 2").toUtf8());
    }
    // Opening a FIFO for reading blocks until something opens it for writing. The name has to be
    // refused before the file is opened, otherwise this test hangs.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("fifo")).constData(), 0600), 0);
    // The folder exists, so the path "/sub/../memo.txt" does lead to the memo. It is refused for
    // its form and not because the file is missing.
    QDir(dir.path()).mkdir("sub");
    const QString q = "q = SQL(\"select * from T order by ID\")\n";
    // The first two cases do the work that is checked after the loop, and the others must all fail
    // without disturbing it. The "NAME" case aims at the same bin file, whose content is compared
    // at the end.
    const TCase cases[] = {
        {"a binary field saved", q + "q.SaveBlob \"DATA\", \"" + bin + "\"", {}},
        {"a memo loaded", "w = TableW\nw.Edit\nw.LoadBlob \"MEMO\", \"" + text + "\"\nw.Post", {}},
        {"not a BLOB field", q + "q.SaveBlob \"NAME\", \"" + bin + "\"", {}, "Поле NAME не является BLOB полем"},
        {"a missing file", "w = TableW\nw.Edit\nw.LoadBlob \"MEMO\", \"" + dir.filePath("none") + "\"", {}, "не найден"},
        {"a path going up", "w = TableW\nw.Edit\nw.LoadBlob \"MEMO\", \"" + dir.path() + "/sub/../memo.txt\"", {},
         "Недопустимое имя файла"},
        {"a device", "w = TableW\nw.Edit\nw.LoadBlob \"MEMO\", \"/dev/zero\"", {}, "Недопустимое имя файла"},
        {"a FIFO", "w = TableW\nw.Edit\nw.LoadBlob \"MEMO\", \"" + dir.filePath("fifo") + "\"", {}, "Недопустимое имя файла"},
        {"a folder", q + "q.SaveBlob \"DATA\", \"" + dir.filePath("sub") + "\"", {}, "Недопустимое имя файла"},
        {"saving into a device", q + "q.SaveBlob \"DATA\", \"/dev/null\"", {}, "Недопустимое имя файла"},
    };
    for (const TCase& c : cases) {
        const int line = Run(c.Text);
        if (c.Error)
            EXPECT_TRUE(line != 0 && Shown().contains(QString::fromUtf8(c.Error))) << c.Name << ": " << Shown().toStdString();
        else
            EXPECT_EQ(line, 0) << c.Name << ": " << Shown().toStdString();
        // A refused LoadBlob leaves the record in edit. It is cancelled here so that the next case
        // begins from a browsing table.
        if (w.State() != dsBrowse)
            w.Cancel();
    }
    QFile saved(bin);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The value begins with a zero byte and holds 0xFF, so text handling anywhere on the way would
    // cut it short or recode it.
    EXPECT_EQ(saved.readAll(), QByteArray::fromHex("00FF10"));
    EXPECT_EQ(Text("SELECT MEMO FROM W WHERE ID = 1"), "строка 1\nстрока 2");

    // The memo back into a file, over one that is there: equal to the one loaded.
    const QString back = dir.filePath("back.txt");
    // Puts a file of three other bytes at the target, so that the save has something to replace.
    QFile::copy(bin, back);
    EXPECT_EQ(Run("w = TableW\nw.SaveBlob \"MEMO\", \"" + back + "\""), 0) << Shown().toStdString();
    QFile a(text), b(back);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());
    // The filter catches any file with "back" in its name, so a helper file named after the target
    // would raise the count above one.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).filter("back").size(), 1) << "no temporary file left";
}

TEST_F(DataLibrary, TransactionsEndOnlyWhatTheyBegan)
{
    // Forgotten: undone when the variable goes.
    EXPECT_EQ(Run("t = Transaction(\"XWDB\")\nt.Start\nOut t.InTransaction, t.Database, t.DefaultPropertyName\n"
                  "RunSQL \"update T set NAME = 'changed'\""),
              0)
        << Shown().toStdString();
    // Inside the procedure the transaction is open. Afterwards the variable is gone, the
    // connection has no transaction, and the names are the old ones.
    EXPECT_EQ(OutLines(), QStringList({"b:1", "s:XWDB", "s:InTransaction"}));
    EXPECT_FALSE(Db.Db->InTransaction());
    EXPECT_EQ(Text("SELECT LIST(NAME) FROM T"), "one,two");

    // Inside another transaction: begins and ends nothing.
    Db.Db->StartTransaction(tiReadCommitted);
    EXPECT_EQ(Run("t = Transaction(\"XWDB\")\nt.Start\nRunSQL \"update T set NAME = 'inner'\"\nt.Commit\n"
                  "Out t.InTransaction\nt.Rollback\nOut t.InTransaction"),
              0);
    EXPECT_EQ(OutLines(), QStringList({"b:1", "b:1"}));
    Db.Db->Rollback();
    EXPECT_EQ(Text("SELECT LIST(NAME) FROM T"), "one,two");

    // Start, Commit, Start, Rollback: two transactions, each ended.
    EXPECT_EQ(Run("t = Transaction(\"XWDB\")\nt.Start\nRunSQL \"update T set NAME = 'kept' where ID = 1\"\nt.Commit\n"
                  "Out t.InTransaction\nt.Start\nRunSQL \"update T set NAME = 'lost' where ID = 2\"\nt.Rollback\n"
                  "Out t.InTransaction"),
              0);
    EXPECT_EQ(OutLines(), QStringList({"b:0", "b:0"}));
    // LIST joins the values in the order it receives them, so the rows are sorted in a subquery
    // first.
    EXPECT_EQ(Text("SELECT LIST(NAME) FROM (SELECT NAME FROM T ORDER BY ID)"), "kept,two");

    // Start on an alias that is not open does nothing and raises no error; InTransaction simply
    // stays false.
    const TCase cases[] = {
        {"Start with arguments", "t = Transaction\nt.Start(1)", {}, "Ошибка в параметрах функции"},
        {"Start in an expression", "t = Transaction\nx = t.Start", {}, "Функция не возвращает значений"},
        {"InTransaction is read only", "t = Transaction\nt.InTransaction = 1", {}, "Невозможно установить значение свойства"},
        {"an alias that is not open", "t = Transaction(\"NONE\")\nt.Start\nOut t.InTransaction, t.Database", {"b:0", "s:NONE"}},
    };
    RUN_CASES(cases)
}

TEST_F(DataLibrary, RunSqlAndExecQuery)
{
    // The cases run in order on one table, and the checks at the end read their sum. The script
    // adds row 3, renames row 1 and deletes row 2; semicolons inside quotes or a comment do not
    // split it. ExecQuery cuts at the first equals sign, so "NAME=a=b" gives the value "a=b".
    // "ignored" passes because both parameters of SETNAME were already given, while "bad" stands
    // in the place of the second and is refused.
    const TCase cases[] = {
        {"rows affected", "n = RunSQL(\"update T set AMOUNT = AMOUNT + 1\")\nOut n", {"i:2"}},
        {"a script of three statements",
         "RunSQL \"insert into T (ID, NAME) values (3, 'a;b'); update T set NAME = 'x' where ID = 1; -- done;\n"
         "delete from T where ID = 2\"",
         {}},
        {"an apostrophe written and read back", "n = \"O'Neil\"\nRunSQL \"update T set NAME = '%n%' where ID = 3\"", {}},
        {"a pasted condition is refused", "c = \"2 or 1 = 1\"\nRunSQL \"delete from T where ID = %c%\"", {},
         "Значение переменной c нельзя вставить в SQL-запрос вне кавычек"},
        {"an unknown variable", "RunSQL \"delete from T where ID = %nope%\"", {},
         "Указанная в SQL-запросе переменная nope не существует!"},
        {"a title holding for", "RunSQL \"Список for всех\"", {}, "Нет запроса с псевдонимом Список for всех"},
        {"a stored query returning rows", "RunSQL \"ROWS\"", {},
         "Запрос возвращает множество значений и не может быть выполнен функцией RunSQL"},
        {"a stored query with a list and values",
         "l = ListBox\nl.Add \"AMOUNT\"\nn = RunSQL(\"SETCOLUMN\", l, \"7\", \"1\")\nOut n", {"i:1"}},
        {"a stored query failing", "RunSQL \"SETNAME\", \"x\", \"nan\"", {}, "Ошибка выполнения запроса 'SETNAME'"},
        {"a server error", "RunSQL \"update NO_SUCH set A = 1\"", {}, "Запрос не выполнен вследствие ошибки"},
        {"no argument", "RunSQL", {}, "Ошибка в параметрах функции"},
        {"ExecQuery with two equals signs", "ExecQuery \"SETNAME\", \"NAME=a=b\", \"ID=1\", \"ignored\"", {}},
        {"ExecQuery without equals sign", "ExecQuery \"SETNAME\", \"NAME=c\", \"bad\"", {},
         "Не верный формат параметра №2 [bad] функции ExecQuery"},
        {"ExecQuery with an empty name", "ExecQuery \"SETNAME\", \"=c\"", {},
         "Не верный формат параметра №1 [=c] функции ExecQuery"},
        {"ExecQuery of an unknown alias", "ExecQuery \"NOPE\"", {}, "Нет запроса с псевдонимом NOPE"},
        {"ExecQuery with a ListBox of another class", "t = Transaction\nExecQuery \"SETNAME\", t", {},
         "Ошибка в параметрах функции"},
    };
    RUN_CASES(cases)
    EXPECT_EQ(Text("SELECT LIST(ID || ':' || NAME) FROM (SELECT * FROM T ORDER BY ID)"), "1:a=b,3:O'Neil");
    // The first case raised the amount from 1.5 to 2.5; SETCOLUMN then set it to 7 through the
    // column name taken from the list.
    EXPECT_EQ(Db.Scalar("SELECT AMOUNT FROM T WHERE ID = 1").toDouble(), 7.0);
}

TEST_F(DataLibrary, ARefusedInsertIsFalseAsAValueAndAnErrorAsAStatement)
{
    // The procedure meant to fill a new record is on the refusing list, so Append and Insert are
    // turned down before the table enters insert.
    w.NewRecordProc = "NEWREC";
    procedures.Refused << "NEWREC";
    EXPECT_EQ(Run("w = TableW\nok = w.Append\nOut ok, w.State\nok = w.Insert\nOut ok"), 0) << Shown().toStdString();
    EXPECT_EQ(OutLines(), QStringList({"b:0", "s:dsBrowse", "b:0"}));
    EXPECT_EQ(Run("w = TableW\nw.Insert"), 2);
    EXPECT_TRUE(Shown().contains("Добавление записей запрещено")) << Shown().toStdString();
    EXPECT_EQ(w.State(), dsBrowse);

    // Any other refusal: shown and false as a value, passed on as a statement.
    w.NewRecordProc.clear();
    w.ReadOnly = true;
    EXPECT_EQ(Run("w = TableW\nOut w.Append"), 0);
    EXPECT_EQ(OutLines(), QStringList{"b:0"});
    // The run itself returned 0, yet the reason was shown: as a value the call reports the refusal
    // in a box and carries on with false.
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_EQ(Run("w = TableW\nw.Append"), 2);
    EXPECT_FALSE(Shown().contains("Добавление записей запрещено")) << Shown().toStdString();
    EXPECT_EQ(Text("SELECT COUNT(*) FROM W"), "3");
}

namespace {

// The table and table-form catalogues over DAT files of the test.
class DataLibraryLists : public DataLibrary {
protected:
    // Runs after the base constructor, so the tables and the query catalogue are ready. It writes
    // two catalogue files and loads the global catalogues from them. The checks are EXPECT because
    // fatal assertions cannot be used in a constructor.
    DataLibraryLists()
    {
        const QString tblDat = dir.filePath("tbl.dat");
        {
            TConfigBase base;
            EXPECT_TRUE(base.Create(tblDat, 512));
            base.SetVersion(86, "TB");
            // Stores one table with its fields in the order given. Alias and table name are the
            // same, and so are alias and column name of each field.
            auto table = [&](const char* alias, const char* caption,
                             std::initializer_list<std::tuple<const char*, const char*, const char*>> fields) {
                TTblInfo info;
                info.Alias = info.TableName = QString::fromUtf8(alias);
                info.Caption = QString::fromUtf8(caption);
                for (const auto& [name, fieldCaption, place] : fields) {
                    TTblField* f = info.Fields.Add();
                    f->Alias = f->FieldName = QString::fromUtf8(name);
                    f->Caption = QString::fromUtf8(fieldCaption);
                    f->Place = QString::fromUtf8(place);
                    f->Length = 10;
                }
                info.WriteParts(base, -1, false);
            };
            // The rows are out of alphabetical order, so a sorted list shows that sorting took
            // place. BLANK has no caption, and the place " doc@id " has small letters and blanks
            // around it for the lookup that has to see through both.
            table("GOODS", "Товары", {{"ID", "Код", ""}});
            table("CLIENTS", "Клиенты", {{"ID", "Код", " doc@id "}, {"NAME", "Имя", "KL@NAME"}, {"NOTE", "", "X"}});
            table("BLANK", "", {{"ID", "Код", ""}});
            table("ARTICLES", "статьи", {{"ID", "Код", ""}});
            base.Close();
        }
        GlobalTblMan().SetUsePriorities(false);
        GlobalTblMan().SetDatFiles({{tblDat, 50}});
        GlobalTblMan().LoadCatalog();
        const QString tfDat = dir.filePath("tf.dat");
        {
            TConfigBase base;
            EXPECT_TRUE(base.Create(tfDat, 512));
            base.SetVersion(86, "TF");
            for (auto [alias, table] : {std::pair{"CL_CARD", "CLIENTS"}, std::pair{"GD_LIST", "GOODS"}}) {
                TTfInfo tf;
                tf.Alias = QString::fromUtf8(alias);
                tf.TblAlias = QString::fromUtf8(table);
                tf.WriteParts(base, -1, false);
            }
            base.Close();
        }
        // Drops any earlier form catalogue first, so only the forms written here are found.
        FreeGlobalTfMan();
        GlobalTfMan().AddDatFile(tfDat, 50);
        GlobalTfMan().LoadCatalog();
    }
    ~DataLibraryLists() override
    {
        // Both catalogues are global and would otherwise carry the test's tables and forms into
        // the next test. This runs before the base destructor, while the folder with the files
        // still exists.
        FreeGlobalTfMan();
        FreeGlobalTblMan();
    }
};

}  // namespace

TEST_F(DataLibraryLists, TablesFieldsAndForms)
{
    // GetTableList empties the list first, so "old" is gone and three of the four tables remain.
    // GetFieldList with a true third argument adds the places as they are stored, blanks included,
    // and lists NOTE although it has no caption; without that argument NOTE is left out and the
    // count is 2. GetReeIdFieldName goes from the form to its table and then to the field: CL_CARD
    // leads to CLIENTS, whose ID holds the place " doc@id ".
    const TCase cases[] = {
        {"tables sorted, without a caption left out",
         "l = ListBox\nl.Add \"old\"\nGetTableList l\nOut l.Count, l.String(0), l.String(1), l.String(2)",
         {"i:3", "s:ARTICLES=статьи", "s:CLIENTS=Клиенты", "s:GOODS=Товары"}},
        {"fields in description order, with places",
         "l = ListBox\nGetFieldList l, \"clients\", 1 = 1\nOut l.Count, l.String(0), l.String(1), l.String(2)",
         {"i:3", "s:ID=Код { doc@id }", "s:NAME=Имя {KL@NAME}", "s:NOTE= {X}"}},
        {"fields without places", "l = ListBox\nGetFieldList l, \"CLIENTS\"\nOut l.Count, l.String(1)",
         {"i:2", "s:NAME=Имя"}},
        {"GetTableList without a list", "GetTableList 1", {}, "Ошибка в параметрах функции"},
        {"GetFieldList with one argument", "l = ListBox\nGetFieldList l", {}, "Ошибка в параметрах функции"},
        {"GetFieldList on a text", "GetFieldList \"l\", \"CLIENTS\"", {}, "Ошибка в параметрах функции"},
        {"GetFieldList of an empty alias", "l = ListBox\nGetFieldList l, \"\"", {}, "Ошибка в параметрах функции"},
        {"GetFieldList into another class", "t = Transaction\nGetFieldList t, \"CLIENTS\"", {},
         "Ошибка в параметрах функции"},
        {"GetFieldList of an unknown table", "l = ListBox\nGetFieldList l, \"NOPE\"", {}, "NOPE"},
        {"field by place", "Out FieldByMesto(\"CLIENTS\", \"kl@name\"), FieldByMesto(\"CLIENTS\", \"\"), "
                           "FieldByMesto(\"\", \"KL@NAME\"), FieldByMesto(\"CLIENTS\", \"NONE\")",
         {"s:NAME", "s:", "s:", "s:"}},
        {"table by form", "Out TblAliasByTF(\"CL_CARD\"), TblAliasByTF(\"NOPE\"), TblAliasByTF(\"\")",
         {"s:CLIENTS", "s:", "s:"}},
        {"DOC@ID in lower case with blanks", "Out GetReeIdFieldName(\"CL_CARD\"), GetReeIdFieldName(\"GD_LIST\"), "
                                             "GetReeIdFieldName(\"NOPE\")",
         {"s:ID", "s:", "s:"}},
    };
    RUN_CASES(cases)
}

TEST_F(DataLibraryLists, ChoosersRefreshAndFilesGoThroughTheirLenders)
{
    // With no service present each function names the one it needs. The last case passes all the
    // same, because an empty argument is answered with an empty text before any service is asked.
    const TCase missing[] = {
        {"SelectTable", "x = SelectTable(\"GOODS\")", {}, "Служба \"Выбор таблицы\" не подключена."},
        {"SelectField", "x = SelectField(\"GOODS\")", {}, "Служба \"Выбор поля таблицы\" не подключена."},
        {"SelectPF", "x = SelectPF(\"A;B\")", {}, "Служба \"Выбор печатной формы\" не подключена."},
        {"xRefresh", "xRefresh \"GOODS\"", {}, "Служба \"Обновление открытых табличных форм\" не подключена."},
        {"XFile", "XFile \"GOODS\", \"ID\", \"1\"", {}, "Служба \"X-файлы записей таблиц\" не подключена."},
        {"nothing to choose", "Out SelectPF(\"\"), SelectField(\"\")", {"s:", "s:"}},
    };
    // The program lends the file runner with the library: taken away here.
    TServiceScope<IXFileRunner> noFiles(nullptr);
    RUN_CASES(missing)

    QStringList calls;
    // Each hook notes its arguments and returns a fixed answer. The procedure's output then shows
    // that the answer came back, and calls shows what went in.
    THookScope<ITableChooser> tables([&](const QString& current) {
        calls << "table " + current;
        return QString("CLIENTS");
    });
    THookScope<ITableFieldChooser> fields([&](TTblInfo& info, const QString& current) {
        // The chooser receives the description itself, not just a name: "clients" arrives as
        // CLIENTS with its three fields.
        calls << "field " + info.Alias + " " + QString::number(info.Fields.Count()) + " " + current;
        return QString("NAME");
    });
    THookScope<IPrintTemplateChooser> templates([&](const QString& list, const QString& pre, const QString& caption) {
        calls << "template " + list + "|" + pre + "|" + caption;
        return QString("B");
    });
    THookScope<IRefreshTableForms> refresh([&](const QString& table, TDataSet*) { calls << "refresh " + table; });
    struct TFiles : IXFileRunner {
        QStringList* Calls;
        void ShowMenu(const QString& t, const QString& k, const QString& v) override { *Calls << "menu " + t + k + v; }
        void RunOperation(const QString& t, const QString& k, const QString& v, const QString& f, int op,
                          const QString& p) override
        {
            *Calls << "op " + t + k + v + f + QString::number(op) + p;
        }
    } files;
    // Set before the runner is offered as a service, because its methods write through this
    // pointer without checking it.
    files.Calls = &calls;
    // Takes the place of the null runner installed above until the end of the test. The scopes end
    // in reverse order, so each restores what it found.
    TServiceScope<IXFileRunner> filesScope(&files);
    const TCase lent[] = {
        {"choosers", "Out SelectTable(\"GOODS\"), SelectField(\"clients\", \"ID\"), SelectPF(\"A;B\", \"\", \"Печать\")",
         {"s:CLIENTS", "s:NAME", "s:B"}},
        {"refresh and files", "xRefresh \"GOODS\"\nXFile \"GOODS\", \"ID\", \"O'1\"\nXFileEx \"GOODS\", \"ID\", 1, \"F\", 2, \"/p\"", {}},
    };
    RUN_CASES(lent)
    EXPECT_EQ(calls, QStringList({"table GOODS", "field CLIENTS 3 ID", "template A;B||Печать", "refresh GOODS",
                                  "menu GOODSIDO'1", "op GOODSID1F2/p"}));
}

TEST_F(DataLibrary, AStorageGoesWithADataSetThatDiesOpen)
{
    auto query = std::make_unique<TKQuery>();
    query->DatabaseName = "XWDB";
    query->SetSQL("select ID from T");
    // Kept only as a key for the lookup. After the reset below the data set is gone, and the
    // address must not be followed.
    const TDataSet* address = query.get();
    {
        // The object lives in an inner block, so it is gone before its query is destroyed. The
        // storage must stay through that and end only with the data set.
        BP_DataSet object;
        object.SetDataSet(query.get());
        BindDataSetMembers(&object);
        EXPECT_TRUE(query->Active()) << "binding opens the data set";
        EXPECT_NE(DataSetStorage(address), nullptr);
    }
    query.reset();
    EXPECT_EQ(DataSetStorage(address), nullptr) << "a later data set at that address starts empty";
}

// The storage's own close handler never runs for these; what a later data
// set at the same address finds must not be the dead one's.
TEST_F(DataLibrary, AStorageGoesWithADataSetThatDiesWithoutItsCloseHandler)
{
    struct TDeathCase {
        const char* Name;
        // Brings the query into the state in which it will die: still holding its storage, but
        // with no close handler left to release it.
        std::function<void(TKQuery&, BP_DataSet&)> BeforeDeath;
    };
    const TDeathCase cases[] = {
        {"a refresh could not open it again",
         [](TKQuery& q, BP_DataSet& object) {
             // The query compares ID with X, so a text that is no number makes the reopening
             // inside Refresh fail. The close has already happened by then, which leaves the query
             // inactive.
             q.ParamByName("X")->SetTyped(ftString, "not a number");
             TValueList args;
             EXPECT_ANY_THROW(object.FindMethod("Refresh")->CallExecute(args, &object));
             EXPECT_FALSE(q.Active());
         }},
        {"its close handler was replaced", [](TKQuery& q, BP_DataSet&) { q.AfterClose = [](TDataSet*) {}; }},
    };
    for (const TDeathCase& c : cases) {
        // The size is taken before the storage exists. It has to be the same after the query is
        // destroyed, or each such data set would leave an entry in the global tables.
        const std::size_t before = BPGlobalTables().OwnConsts.size();
        auto query = std::make_unique<TKQuery>();
        query->DatabaseName = "XWDB";
        query->SetSQL("select ID from T where ID = :X");
        // An integer to begin with, so that the first opening, done by the binding, succeeds.
        query->ParamByName("X")->SetTyped(ftInteger, 1);
        const TDataSet* address = query.get();
        {
            BP_DataSet object;
            object.SetDataSet(query.get());
            BindDataSetMembers(&object);
            // A value is stored so that there is something a later data set at the same address
            // could wrongly find.
            DataSetStorage(address)->FindVariable("Value")->Value.AssignInt(7);
            c.BeforeDeath(*query, object);
        }
        query.reset();
        EXPECT_EQ(DataSetStorage(address), nullptr) << c.Name << ": a later data set at that address starts empty";
        EXPECT_EQ(BPGlobalTables().OwnConsts.size(), before) << c.Name << ": nothing of it is kept";
    }
}

TEST_F(DataLibrary, ADataSetClosingAfterTheCatalogueWentMakesNoNewOne)
{
    // Using @Temp attaches the storage's close handler to w, and that handler is what runs after
    // the catalogue is gone.
    EXPECT_EQ(Run("w = TableW\nt = w.@Temp\nt.Value = 1"), 0) << Shown().toStdString();
    DoneBPMan();
    // The handler must look for the global tables without creating them. FindBPGlobalTables
    // returns null when there are none, so the check below would notice a catalogue made anew by
    // this close.
    w.Close();
    EXPECT_EQ(FindBPGlobalTables(), nullptr);
}

namespace {

// Stands in for the form's window and only counts the requests to close. The Q_OBJECT macro in a
// source file is why the moc output is included at the end.
class TFakeWindow : public QObject {
    Q_OBJECT
public:
    int Closes = 0;
public slots:
    void close() { ++Closes; }
};

// A window locked by its event procedure: keeps the deferred call.
class TLockedForms : public ITfEventForms, public ITfEventForm {
public:
    // One object plays both the list of forms and the form itself, so any table is told that its
    // form is this one.
    ITfEventForm* FormOf(const TXTable&) override { return this; }
    TAfterChangeProcs AfterChangeProcs() const override { return {}; }
    bool RunTfEventProcedure(const QString&, TXTable&) override { return true; }
    // Returning true tells the caller that the call has been taken over and must not be carried
    // out now. Only the latest call is kept, and the test plays the end of the lock by running it.
    bool DeferIfFormLocked(void (*callback)(TDataSet*), TDataSet* data) override
    {
        Deferred = callback;
        Data = data;
        return true;
    }
    void (*Deferred)(TDataSet*) = nullptr;
    TDataSet* Data = nullptr;
};

}  // namespace

TEST_F(DataLibrary, CloseShutsTheTableFormWindowWhenTheObjectGoes)
{
    TTfCom com;
    TFakeWindow window;
    com.Window = &window;
    // This link makes w the table of a form window. Close in a procedure then concerns the window
    // and not just the data set.
    w.OwnerForm = &com;
    EXPECT_EQ(Run("w = TableW\nOut w.Count"), 0);
    // The closing goes through the event queue, so the count means something only after the events
    // have been processed.
    QCoreApplication::processEvents();
    EXPECT_EQ(window.Closes, 0) << "without Close the window stays";
    // Out after Close still works, because Close only notes the wish. The window is asked when the
    // object goes, and that request waits for the event loop.
    EXPECT_EQ(Run("w = TableW\nw.Close\nOut w.Count"), 0) << Shown().toStdString();
    EXPECT_EQ(window.Closes, 0) << "not while the procedure runs";
    QCoreApplication::processEvents();
    EXPECT_EQ(window.Closes, 1);

    TLockedForms forms;
    TServiceScope<ITfEventForms> formsScope(&forms);
    EXPECT_EQ(Run("w = TableW\nw.Close"), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(window.Closes, 1) << "a locked window stays open";
    ASSERT_NE(forms.Deferred, nullptr);
    // The deferred callback does not shut the window directly either: it queues the request again,
    // so the events have to be processed once more before the count reaches 2.
    forms.Deferred(forms.Data);
    QCoreApplication::processEvents();
    EXPECT_EQ(window.Closes, 2) << "and closes when its lock ends";

    EXPECT_EQ(Run("q = SQL(\"select ID from T\")\nq.Close"), 0) << "an object made by creation just closes its query";
    // com and window are local to this test, while w belongs to the fixture and is closed later,
    // in its destructor. The link must not outlive them.
    w.OwnerForm = nullptr;
}

#include "datalibrary_test.moc"
