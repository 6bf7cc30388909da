// The batch table operations on Firebird: the operation sets over a small
// catalogue, duplicates of one physical name, the version question, the
// server objects, the operator's cancel and the refused local database.
#include "StructureFixture.h"

#include "common/DbmsKind.h"
#include "common/ProtocolView.h"
#include "configbase/ConfigBase.h"
#include "database/CallRestrCond.h"
#include "database/ServerStoredObject.h"
#include "platform/Exception.h"
#include "tables/BatchOperations.h"
#include "tables/TblLoad.h"
#include "tables/TblMan.h"
#include "tables/XTable.h"

#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <deque>

namespace {

// Adds a catalogue file and a source database to the structure fixture. A test calls Catalogue,
// which fills request, then builds the server's tables, sets the operations and the answers, and
// runs the batch; results are read from Boxes, protocol, marks and the database itself.
class BatchOperations : public TStructureFixture {
protected:
    BatchOperations()
    {
        // Set one by one so that no test depends on what the options hold by default; a test
        // switches on what it needs, as the cancel test does with CrQuestion.
        options.NoFld = options.DelFld = options.TypeFld = options.LenFld = options.DecFld = options.NotNull = false;
        options.Message = false;
        options.Result = false;
        options.LoadSourceAlias = Src.Alias;
    }
    // This name lives outside the fixture, so it is emptied for the tests that follow.
    ~BatchOperations() override { LastLoadSourceAlias.clear(); }

    // A plain table: ID integer key and NAME.
    // With `broken` its NAME longer than the engine allows: the engine
    // refuses to create it.
    static void Plain(TConfigBase& base, const QString& alias, const QString& table, bool autoCreate = true,
                      bool broken = false)
    {
        TTblInfo info;
        info.Alias = alias;
        info.TableName = table;
        info.DbAlias = QStringLiteral("rsdb");  // the alias in another case
        info.ServerType = 4;
        info.AutoCreate = autoCreate;
        for (const char* name : {"ID", "NAME"}) {
            TTblField* f = info.Fields.Add();
            f->Alias = f->FieldName = QString::fromUtf8(name);
            // The first letter decides the whole definition: ID becomes a required number without
            // a length, NAME an optional text of 20 characters.
            f->FieldType = name[0] == 'I' ? 0 : 1;
            f->SubType = name[0] == 'I' ? 11 : 33;
            // A Firebird VARCHAR holds at most 32765 bytes, so 40000 is refused by the engine
            // itself when the table is created.
            f->Length = name[0] == 'I' ? 0 : broken ? 40000 : 20;
            f->NotNull = name[0] == 'I';
        }
        TTblIndex* key = info.Indexes.Add();
        key->IndexName = QStringLiteral("PK_") + table.toUpper();
        key->KeyFields = QStringLiteral("ID");
        key->Primary = key->Unique = true;
        info.WriteParts(base, -1, false);
    }
    // The catalogue: GOODS (on the server, old structure), NEWT (missing),
    // ABC1 and ABC2 on one physical name, OFF (no automatic creation).
    void Catalogue(bool brokenNewt = false)
    {
        // The file is made in the temporary directory of the test, and its path is needed again by
        // a test that deletes a description from it.
        const QString path = dir.filePath(QStringLiteral("TBLMAN.DAT"));
        TConfigBase base;
        ASSERT_TRUE(base.Create(path, 512));
        base.SetVersion(86, QStringLiteral("TB"));
        // New is the description of GOODS and is written as it stands now, so a test that wants
        // another structure must change New before it calls Catalogue.
        New.WriteParts(base, -1, false);
        Plain(base, "NEWT", "NEWT", true, brokenNewt);
        Plain(base, "ABC1", "ABC");
        // Differs from ABC1 only in the case of the table name, which is enough for the run to
        // count the two as duplicates of one physical table.
        Plain(base, "ABC2", "abc");
        Plain(base, "OFF", "OFFT", false);
        // The file is closed before the manager reads it in LoadCatalog.
        base.Close();
        man.SetDatFiles({{path, 50}});
        man.LoadCatalog();
        TTblCollect& items = man.GetItems();
        // Adds to the list without clearing it, so Catalogue is called once per test. The entries
        // point into the manager's own items, which must stay loaded as long as the request is
        // used.
        for (int i = 0; i < items.Count(); ++i)
            request.Tables.push_back({items.GetItem(i)->TblInfo->Alias, items.GetItem(i)});
        request.Table = &table;
        request.Alias = Db.Alias;
        request.Options = &options;
        request.Catalogue = &man;
        // The marks hold this version as one number: 10 * 256 + 86 = 2646, the value expected
        // after a restructuring.
        request.VersionText = QStringLiteral("10.86");
        // Records are numbered from 1 and the array from 0, so record 2 is marks[1]. Both
        // functions work on the fixture's array, so a test can set the marks before a run and read
        // them after it.
        request.ReadMark = [this](int record) { return marks[record - 1]; };
        request.WriteMark = [this](int version, int record) { marks[record - 1] = version; };
    }
    // The source database gets two rows for ABC and nothing else, so in a load GOODS, NEWT and OFF
    // find no source table.
    void SourceRows()
    {
        Src.Exec("CREATE TABLE ABC (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20))");
        Src.Exec("INSERT INTO ABC VALUES (1, 'один')");
        Src.Exec("INSERT INTO ABC VALUES (2, 'два')");
        Db.Exec("CREATE TABLE ABC (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20))");
        Release();
    }
    QStringList Texts() const
    {
        QStringList texts;
        for (const TMessageBoxRequest& b : Boxes)
            texts << b.text;
        return texts;
    }

    // Declared before the databases and the manager, hence destroyed after them: the directory is
    // removed only when they are gone.
    QTemporaryDir dir;
    TFbTestDatabase Src{QStringLiteral("SRCDB")};
    TTblMan man;
    TXTable table;
    TCallRestrCond options;
    TBatchRequest request;
    int marks[2] = {0, 0};
    QStringList protocol;
    QString protocolFile;
    // Stands in for the window with the error list. The lines are copied because the view only
    // points to them, and each showing replaces the previous one.
    THookScope<IProtocolPresenter> protocolScope{[this](const TProtocolView& view, quint16, int) {
        protocol = *view.Lines;
        protocolFile = view.FileName;
        return true;
    }};
};

// Runs each set of operations from the same starting state and compares the tables left on the
// server, the summary, the error lines and the version marks.
TEST_F(BatchOperations, OperationSets)
{
    // The errors field is the total the run returns, duplicates included, while the summary gives
    // them by operation: the load case expects 6, that is 2 duplicates and 4 failed loads.
    struct Case {
        const char* what;
        std::uint8_t operations;
        std::deque<int> answers;
        std::array<int, 2> marks;
        int errors;
        QStringList tables;  // "TABLE:columns:rows" afterwards
        QString summary;     // without the first line
        QStringList lines;   // error lines that must be there
        std::array<int, 2> marksAfter;
    };
    // ABC1 and ABC2 name the same table, so in this catalogue the check counts 2 objects and 2
    // errors before any operation starts. That is why no case expects fewer than 2 errors.
    const QString dup = QStringLiteral("Проверка дублирования. Обработано объектов - 2. Ошибок - 2.\n");
    const QString ask = QStringLiteral("\nВывести список ошибок?");
    // The answers are given in the order the questions come, the last one belonging to the
    // summary. In the first case IDYES creates NEWT and the second IDYES shows the list; GOODS
    // exists already, OFF is not created automatically and ABC is shared. Restructuring alone
    // counts one error, which is absent when creation has made NEWT first.
    const Case cases[] = {
        {"creation makes the missing table only; the shared name is left out",
         1 << boCreate, {IDYES, IDYES}, {0, 0}, 2,
         {"ABC:2:1", "GOODS:2:3", "NEWT:2:0"},
         dup + "Создание. Обработано объектов - 1. Ошибок - 0.\n" + ask,
         {"ABC1. Есть другое описание таблицы с именем ABC", "ABC2. Есть другое описание таблицы с именем abc",
          "Ошибок нет. Обработано объектов - 1."},
         {0, 0}},
        {"a refused creation is the table's error",
         1 << boCreate, {IDNO, IDYES}, {0, 0}, 3,
         {"ABC:2:1", "GOODS:2:3"},
         dup + "Создание. Обработано объектов - 0. Ошибок - 1.\n" + ask,
         {"Обработано объектов - 0."},
         {0, 0}},
        {"restructuring asks about the version when both marks are below, then stamps mark 2",
         1 << boRestruct, {IDYES, IDOK, IDYES}, {0, 0}, 3,
         {"ABC:2:1", "GOODS:4:3"},
         dup + "Реструктуризация. Обработано объектов - 1. Ошибок - 1.\n" + ask,
         {},
         {0, 2646}},
        {"restructuring refused at the version question writes nothing",
         1 << boRestruct, {IDNO, IDNO}, {0, 0}, 2,
         {"ABC:2:1", "GOODS:2:3"},
         dup + ask,
         {},
         {0, 0}},
        {"one mark at the version: no question",
         1 << boRestruct, {IDOK, IDNO}, {0, 2646}, 3,
         {"ABC:2:1", "GOODS:4:3"},
         dup + "Реструктуризация. Обработано объектов - 1. Ошибок - 1.\n" + ask,
         {},
         {0, 2646}},
        {"a created table is not restructured, a restructured one not reindexed",
         (1 << boCreate) | (1 << boRestruct) | (1 << boReindex), {IDYES, IDYES, IDOK, IDNO}, {0, 0}, 2,
         {"ABC:2:1", "GOODS:4:3", "NEWT:2:0"},
         dup + "Создание. Обработано объектов - 1. Ошибок - 0.\nРеструктуризация. Обработано объектов - 1. "
               "Ошибок - 0.\nПереиндексация. Обработано объектов - 0. Ошибок - 0.\n" + ask,
         {},
         {0, 2646}},
        {"reindexing a table not on the server: its line tells why in the user's words, the engine's after them",
         1 << boReindex, {IDYES}, {0, 0}, 3,
         {"ABC:2:1", "GOODS:2:3"},
         dup + "Переиндексация. Обработано объектов - 2. Ошибок - 1.\n" + ask,
         {"NEWT. Ошибка создания индекса PK_NEWT: Таблица или другой объект не найден в базе данных. Сообщение "
          "сервера: unsuccessful metadata update; ALTER TABLE NEWT failed; SQL error code = -607; Invalid command; "
          "Table NEWT does not exist"},
         {0, 0}},
        {"loading brings the shared name back: every description is walked, and the second one's failing load "
         "leaves the rows the first one loaded",
         1 << boLoad, {IDOK, IDYES}, {0, 0}, 6,
         {"ABC:2:2", "GOODS:2:3"},
         dup + "Загрузка. Обработано объектов - 1. Ошибок - 4.\n" + ask,
         {"GOODS. Таблица-источник не найдена", "NEWT. Таблица-источник не найдена",
          "OFF. Таблица-источник не найдена"},
         {0, 0}},
    };
    // Needed only once: the cases rebuild the target database, while the source is only read.
    SourceRows();
    Catalogue();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Boxes.clear();
        protocol.clear();
        // Takes the user's tables only; the engine marks its own with a system flag, and for the
        // user's the flag is 0 or null. Dropping them all removes NEWT and any helper table a
        // previous case left.
        for (const QString& name : Column("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE "
                                          "COALESCE(RDB$SYSTEM_FLAG, 0) = 0"))
            Db.Exec(QStringLiteral("DROP TABLE ") + name);
        Db.Exec("CREATE TABLE ABC (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20))");
        // A row the loads replace; a load that fails must leave what stands.
        Db.Exec("INSERT INTO ABC VALUES (9, 'old')");
        Release();
        // Gives GOODS in its old structure of two columns with three rows, the "GOODS:2:3" of the
        // cases where it is not restructured.
        MakeOldTable();
        marks[0] = c.marks[0];
        marks[1] = c.marks[1];
        request.Operations = c.operations;
        // Copied, since the run uses the answers up.
        Answers = c.answers;
        EXPECT_EQ(RunBatchOperations(request), c.errors);
        QStringList tables;
        // Builds entries such as "GOODS:4:3", four columns and three rows. Sorting by name makes
        // the list comparable as a whole, and a table too many or too few shows as well.
        for (const QString& name : Column("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE "
                                          "COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1"))
            tables << name + ":" +
                          Db.Scalar("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = '" + name +
                                    "'")
                              .toString() +
                          ":" + Db.Scalar("SELECT COUNT(*) FROM " + name).toString();
        if (!c.tables.isEmpty())
            EXPECT_EQ(tables, c.tables) << protocol.join(u'\n').toStdString();
        ASSERT_FALSE(Boxes.empty());
        // The summary is the last box of a run, after the questions about single tables.
        EXPECT_EQ(Boxes.back().text, "Обработка завершена.\n" + c.summary);
        EXPECT_EQ(Boxes.back().caption, QStringLiteral("Менеджер таблиц"));
        // The task-modal flag is masked out, so the comparison covers only the buttons and the
        // icon.
        EXPECT_EQ(Boxes.back().flags & ~MB_TASKMODAL, MB_YESNO | MB_ICONINFORMATION);
        // Compares whole lines of the list and not parts of them, so the expected text must be
        // complete.
        for (const QString& line : c.lines)
            EXPECT_TRUE(protocol.contains(line)) << line.toStdString() << "\n" << protocol.join('\n').toStdString();
        // Mark 1 is expected to keep its value in all the cases; only mark 2 is ever stamped.
        EXPECT_EQ(marks[0], c.marksAfter[0]);
        EXPECT_EQ(marks[1], c.marksAfter[1]);
        Release();
    }
}

TEST_F(BatchOperations, RefusedCreationIsTheItemErrorAndTheListIsSavedAsPackErr)
{
    Catalogue();
    MakeOldTable();
    request.Operations = 1 << boCreate;
    Answers = {IDNO, IDYES};  // NEWT (OFF is passed over), the summary
    // Two duplicates and the refused creation of NEWT.
    EXPECT_EQ(RunBatchOperations(request), 3);
    EXPECT_EQ(protocolFile, QStringLiteral("pack_err.txt"));
    const QString joined = protocol.join(u'\n');
    EXPECT_NE(joined.indexOf(QStringLiteral("NEWT. ")), -1) << joined.toStdString();
    EXPECT_NE(joined.indexOf(QStringLiteral("Отказ от создания")), -1) << joined.toStdString();
    // The duplicates are reported without a box, so the question about NEWT is the first one.
    EXPECT_EQ(Texts().first(), QStringLiteral("Таблица NEWT не найдена. Создать таблицу?"));
}

// A description deleted from its file after the catalogue was read (by a
// master of the same run): no question about a table without a name, but
// an error that names the table.
TEST_F(BatchOperations, ADescriptionGoneFromItsFileIsAnErrorNamingItsTable)
{
    // The manager must have read the catalogue before the description is deleted below: the item
    // then still exists in memory while its part of the file is gone.
    Catalogue();
    MakeOldTable();
    {
        TConfigBase base;
        ASSERT_TRUE(base.Open(dir.filePath(QStringLiteral("TBLMAN.DAT")), false, QString(), 0));
        base.DeletePart(-1, QStringLiteral("NEWT"));
        base.Close();
    }
    request.Operations = 1 << boCreate;
    // One answer is enough, because the summary is the only question expected. A question about
    // creating the table would take it first.
    Answers = {IDYES};  // show the list
    // Two duplicates and the missing description.
    EXPECT_EQ(RunBatchOperations(request), 3);
    // Two spaces after the first word are what a question with an empty table name would show.
    for (const QString& text : Texts())
        EXPECT_FALSE(text.startsWith(QStringLiteral("Таблица  "))) << text.toStdString();
    bool named = false;
    // The line has to start with the alias and also carry the reason; either alone is not enough.
    for (const QString& line : protocol)
        named = named || (line.startsWith(QStringLiteral("NEWT. ")) &&
                          line.contains(QStringLiteral("Нет описания таблицы 'NEWT'")));
    EXPECT_TRUE(named) << protocol.join(u'\n').toStdString();
}

// A table the engine does not create: its line of the error list says why,
// after the operation's own text.
TEST_F(BatchOperations, AFailedCreationNamesTheEnginesCause)
{
    // NEWT is written with a NAME of 40000 characters, which the engine refuses.
    Catalogue(true);
    MakeOldTable();
    request.Operations = 1 << boCreate;
    Answers = {IDYES, IDYES};  // create NEWT, show the list
    EXPECT_GE(RunBatchOperations(request), 1);
    QString line;
    // The list holds other lines as well, such as the duplicates, so NEWT's own is picked out by
    // its beginning.
    for (const QString& l : protocol)
        if (l.startsWith(QStringLiteral("NEWT. ")))
            line = l;
    // The engine names no column: the one whose definition it refuses is named.
    EXPECT_TRUE(line.startsWith(QStringLiteral("NEWT. Ошибка при создании таблицы NEWT: Сервер не принял описание "
                                               "поля NAME. Сообщение сервера: ")))
        << protocol.join(u'\n').toStdString() << Texts().join(u'|').toStdString();
    // The SQL code is part of the engine's message, so finding it shows that the server's text was
    // kept after the user's words.
    EXPECT_TRUE(line.contains(QStringLiteral("-842"))) << line.toStdString();
}

// Every operation's line of the error list names, in the user's words,
// what failed on which table (and the key a violation is about), the
// engine's own text after that.
TEST_F(BatchOperations, EngineErrorsOfEveryOperationLeadWithTheOperationAndTheTable)
{
    // Both changes to New come before Catalogue, which writes New to the file; made later they
    // would not reach the run.
    New.Fields.GetItem(3)->Length = 40000;  // NOTE: the engine refuses the new structure
    New.Indexes.GetItem(1)->Unique = true;  // IX_GOODS_NAME over names made equal below
    // The source column is wider than the target's 20 characters and the name below has 30, so the
    // row is valid here and fails only when it is loaded.
    Src.Exec("CREATE TABLE ABC (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40))");
    Src.Exec("INSERT INTO ABC VALUES (1, 'очень-очень длинное имя товара')");
    Catalogue(true);
    request.Objects = {{"P_BAD", Db.Alias, "CREATE PROCEDURE P_BAD AS BEGIN NOT SQL END"}};
    // Answers each box with IDYES for the rest of the test, as the number of questions differs
    // from case to case and is not what is checked here.
    THookScope<IMessageBoxPresenter> yes{[this](const TMessageBoxRequest& r) {
        Boxes.push_back(r);
        return IDYES;
    }};
    // Each case ties one operation to the beginning of its error line and to a piece of the
    // engine's own text. The two flags prepare the state that makes the operation fail.
    const struct {
        const char* what;
        int operation;
        bool referenced;  // a row of another table refers to the loaded table's old row
        QString lead;     // the line begins with it
        const char* engine;
        bool held = false;  // another attachment reads GOODS
    } cases[] = {
        {"create, a structure the engine refuses", boCreate, false,
         "NEWT. Ошибка при создании таблицы NEWT: Сервер не принял описание поля NAME. Сообщение сервера: ", "-842"},
        {"restructure, a structure the engine refuses", boRestruct, false,
         "GOODS. Не удалось создать таблицу GOODS.\nСервер не принял описание поля NOTE. Сообщение сервера: ", "-842"},
        {"restructure, the table in use elsewhere", boRestruct, false,
         "GOODS. Ошибка при удалении таблицы GOODS: Таблица GOODS используется другим пользователем или "
         "программой. Повторите попытку позже. Сообщение сервера: ",
         "object TABLE \"GOODS\" is in use", true},
        {"reindex, a unique index over equal values", boReindex, false,
         "GOODS. Ошибка создания индекса IX_GOODS_NAME: Нарушение уникальности ключа IX_GOODS_NAME. Сообщение "
         "сервера: ",
         "duplicate value"},
        {"load, a value too long", boLoad, false,
         "ABC1. Ошибка при переносе данных в таблицу ABC1: Значение не помещается в поле. Сообщение сервера: ",
         "truncation"},
        {"load, old rows still referenced", boLoad, true,
         "ABC1. Ошибка при удалении старых данных таблицы ABC1: Нарушение ссылочной целостности: нет связанной "
         "записи или на запись есть ссылки. Сообщение сервера: ",
         "FOREIGN KEY"},
        {"server objects, a text the engine refuses", boServerObjects, false,
         "Пересоздание серверных объектов P_BAD. Ошибка при создании объекта P_BAD: Ошибка сервера базы данных. "
         "Сообщение сервера: ",
         "Token unknown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        protocol.clear();
        // The descending order drops REF before ABC, which its foreign key refers to; the other
        // way round the engine would refuse to drop ABC.
        for (const QString& name : Column("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE "
                                          "COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY RDB$RELATION_NAME DESC"))
            Db.Exec(QStringLiteral("DROP TABLE ") + name);
        Db.Exec("CREATE TABLE ABC (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20))");
        Db.Exec("INSERT INTO ABC VALUES (9, 'old')");
        // Row 1 of REF points to row 9 of ABC, so the old row cannot be deleted while REF exists.
        if (c.referenced) {
            Db.Exec("CREATE TABLE REF (ID INTEGER NOT NULL PRIMARY KEY, ABC_ID INTEGER REFERENCES ABC (ID))");
            Db.Exec("INSERT INTO REF VALUES (1, 9)");
        }
        Release();
        MakeOldTable();
        // Makes the three names equal, so the unique index on NAME cannot be built. It has to
        // follow MakeOldTable, which creates the rows.
        Db.Exec("UPDATE GOODS SET NAME = 'same'");
        Release();
        std::unique_ptr<TDatabase> other;
        TQuery reader;
        // A query left open through a second attachment keeps GOODS in use, so the run cannot drop
        // it.
        if (c.held) {
            other = Db.OpenSecond(QStringLiteral("OTHER"));
            reader.DatabaseName = QStringLiteral("OTHER");
            reader.SetSQL(QStringLiteral("SELECT * FROM GOODS"));
            reader.Open();
        }
        // With the flag the load first deletes the old rows and fails on the reference; without it
        // the failure comes from the value that is too long.
        options.DeleteData = c.referenced;
        request.Operations = std::uint8_t(1 << c.operation);
        RunBatchOperations(request);
        // The reader is closed before its database goes, and both are released before the checks
        // and before the next case drops the tables.
        reader.Close();
        other.reset();
        // The search is for a line that begins with the whole lead, so the operation and the table
        // must come before the engine's text. The end of the list is tested before the line is
        // used.
        const auto line = std::find_if(protocol.begin(), protocol.end(),
                                       [&](const QString& l) { return l.startsWith(c.lead); });
        if (line == protocol.end())
            ADD_FAILURE() << protocol.join(u'\n').toStdString();
        else
            EXPECT_TRUE(line->contains(QLatin1String(c.engine))) << line->toStdString();
        // Holds for each case: the failed loads must not lose row 9, and the other operations have
        // no business with it.
        EXPECT_EQ(Db.Scalar("SELECT COUNT(*) FROM ABC WHERE ID = 9").toInt(), 1) << "the old rows stand";
        if (c.held) {
            // The refusal comes when the old table is to be dropped, after its rows may have been
            // copied, so both the table and the absence of the helper copy GOODS__ are checked.
            EXPECT_EQ(Db.Scalar("SELECT COUNT(*) FROM GOODS").toInt(), 3) << "the table stands as it was";
            EXPECT_FALSE(Exists("GOODS__")) << "no copy of its rows is left";
        }
        table.ReleaseServerTable();  // its own connection holds the tables it wrote
        Release();
    }
}

// A new unique index over equal names: the restructuring of that table is
// an error of the run, its line names the key, and its rows are kept.
TEST_F(BatchOperations, ARestructuringWhoseNewUniqueIndexRefusesRowsIsTheTablesError)
{
    // Set before Catalogue writes New, so the unique index is part of the structure the run wants
    // to reach.
    New.Indexes.GetItem(1)->Unique = true;
    Catalogue();
    MakeOldTable();
    // Rows 1 and 2 now share a name and row 3 keeps its own. The table can be rebuilt, and only
    // the new unique index fails.
    Db.Exec("UPDATE GOODS SET NAME = 'same' WHERE ID <> 3");
    Release();
    request.Operations = 1 << boRestruct;
    THookScope<IMessageBoxPresenter> yes{[this](const TMessageBoxRequest& r) {
        Boxes.push_back(r);
        return IDYES;
    }};
    // Two duplicates and the failed restructuring of GOODS.
    EXPECT_EQ(RunBatchOperations(request), 3) << protocol.join(u'\n').toStdString();
    const auto line = std::find_if(protocol.begin(), protocol.end(),
                                   [](const QString& l) { return l.startsWith(QStringLiteral("GOODS. ")); });
    if (line == protocol.end())
        ADD_FAILURE() << protocol.join(u'\n').toStdString();
    else
        EXPECT_TRUE(line->contains(QStringLiteral("Нарушение уникальности ключа IX_GOODS_NAME")) &&
                    line->contains(QStringLiteral("Данные таблицы сохранены во временной таблице GOODS__")))
            << line->toStdString();
    EXPECT_TRUE(protocol.contains(QStringLiteral("Обработано объектов - 1."))) << protocol.join(u'\n').toStdString();
    EXPECT_NE(Boxes.back().text.indexOf(QStringLiteral("Реструктуризация. Обработано объектов - 1. Ошибок - 1.")), -1)
        << Boxes.back().text.toStdString();
    // The table's own connection must let go of what it wrote before the fixture looks at the
    // copy.
    table.ReleaseServerTable();
    Release();
    // All three rows are in the helper table, the equal ones included, so the line that points the
    // user to GOODS__ is true.
    EXPECT_EQ(Db.Scalar("SELECT COUNT(*) FROM GOODS__").toInt(), 3);
}

TEST_F(BatchOperations, ACancelSkipsTheLaterWalksButKeepsTheirLines)
{
    Catalogue();
    MakeOldTable();
    // Creation raises the question in which the operator cancels; the other two operations are
    // there to be skipped.
    request.Operations = (1 << boCreate) | (1 << boReindex) | (1 << boServerObjects);
    options.CrQuestion = true;
    // The operator cancels while the first missing table is asked about.
    THookScope<IMessageBoxPresenter> cancel{[this](const TMessageBoxRequest& r) {
        Boxes.push_back(r);
        // The flag is set while the box is open, which is in the middle of the creation walk. IDNO
        // then refuses NEWT, and the same answer later closes the summary without showing the
        // list.
        if (r.text.startsWith(QStringLiteral("Таблица NEWT")))
            table.Server()->Cancelled = true;
        return IDNO;
    }};
    RunBatchOperations(request);
    ASSERT_FALSE(Boxes.empty());
    const QString summary = Boxes.back().text;
    EXPECT_TRUE(summary.startsWith(QStringLiteral("Обработка прервана оператором.\n"))) << summary.toStdString();
    // With zero errors beside zero objects, the skipped walk is shown to have done nothing, not to
    // have failed.
    EXPECT_NE(summary.indexOf(QStringLiteral("Переиндексация. Обработано объектов - 0. Ошибок - 0.")), -1);
    EXPECT_NE(summary.indexOf(QStringLiteral("Пересоздание серверных объектов. Обработано объектов - 0.")), -1);
}

TEST_F(BatchOperations, ServerObjectsOfTheDatabaseAreCreatedAgain)
{
    Catalogue();
    request.Operations = 1 << boServerObjects;
    // P_ONE gives its database in lower case and must still be matched. P_OTHER belongs to another
    // database and is passed over, counting neither as processed nor as an error. P_BAD has a text
    // the engine cannot parse.
    request.Objects = {
        {"P_ONE", Db.Alias.toLower(), "CREATE PROCEDURE P_ONE RETURNS (R INTEGER) AS BEGIN R = 1; SUSPEND; END"},
        {"P_OTHER", "OTHERDB", "CREATE PROCEDURE P_OTHER AS BEGIN END"},
        {"P_BAD", Db.Alias, "CREATE PROCEDURE P_BAD AS BEGIN NOT SQL END"},
    };
    // The summary's question is the only one, so one answer is enough.
    Answers = {IDNO};
    EXPECT_EQ(RunBatchOperations(request), 3);  // two duplicates and P_BAD
    // Selecting from the procedure proves that it was really created and runs.
    EXPECT_EQ(Db.Scalar("SELECT R FROM P_ONE").toInt(), 1);
    // The server's own list shows that neither P_OTHER nor the refused P_BAD was left behind.
    EXPECT_EQ(Column("SELECT TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES ORDER BY 1"), QStringList{"P_ONE"});
    EXPECT_NE(Boxes.back().text.indexOf(QStringLiteral("Пересоздание серверных объектов. Обработано объектов - 1. "
                                                       "Ошибок - 1.")),
              -1)
        << Boxes.back().text.toStdString();
}

TEST_F(BatchOperations, LocalAndUnknownDatabasesAreRefusedBeforeAnything)
{
    // A kind is either accepted with a server number or refused with a message; for the refused
    // ones -1 stands in the place of the number.
    const struct {
        const char* kind;
        const char* refusal;
        int server;
    } cases[] = {
        {"STANDARD", "Массовые операции для таблиц в форматах Paradox и dBase не поддерживаются", -1},
        {"DB2", "Неизвестный тип СУБД", -1},
        {"INTRBASE", "", skInterbase},
        {"interbase", "", skInterbase},
        {"MSSQL", "", skMssql},
        {"ORACLE", "", skOracle},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        try {
            // For a refused kind the call has to throw. If it returned instead, the check that
            // follows would fail, as -1 is not above zero.
            EXPECT_EQ(BatchServerKind(QString::fromUtf8(c.kind)), c.server);
            EXPECT_EQ(c.server > 0, true);
        } catch (const Exception& e) {
            // For an accepted kind the expected text is empty, so an exception raised for it fails
            // here as well.
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.refusal));
        }
    }
    // An alias of the local kind, pointing to the temporary directory. It is added to the shared
    // default session, so it is deleted again below and does not stay for other tests.
    TSession::Default().AddAlias({QStringLiteral("PDX"), QStringLiteral("STANDARD"), {QStringLiteral("PATH=") + dir.path()}});
    request.Alias = QStringLiteral("PDX");
    // Catalogue is not called in this test: the request has no tables, options or marks, and the
    // refusal has to come before they are needed.
    request.Table = &table;
    request.Operations = 1;
    EXPECT_THROW(RunBatchOperations(request), Exception);
    // Refused without asking the operator anything and without a summary.
    EXPECT_TRUE(Boxes.empty());
    TSession::Default().DeleteAlias(QStringLiteral("PDX"));

    // A database the alias file does not know, though a described table names it.
    struct TNamingCatalog : IDbmsCatalog {
        // This catalogue answers for whatever alias it is asked: it names GOODS and gives a server
        // type. The refusal below therefore cannot come from a lack of described tables, only from
        // the database itself being unknown.
        TDatabase* SystemDatabase() override { return nullptr; }
        bool FindTableServerType(const QString&, int& type) override
        {
            type = 4;
            return true;
        }
        QString FindTableOfDbAlias(const QString&) override { return QStringLiteral("GOODS"); }
        bool IsStandardAlias(const QString&) override { return false; }
    } naming;
    // Holds to the end of the test and replaces the catalogue service for the last run only.
    TServiceScope<IDbmsCatalog> namingScope(&naming);
    request.Alias = QStringLiteral("NOSUCH");
    try {
        // Must throw; returning normally is reported as a failure on the next line.
        RunBatchOperations(request);
        ADD_FAILURE() << "an unknown database is run";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Неизвестный тип СУБД");
    }
    EXPECT_TRUE(Boxes.empty());
}

}  // namespace
