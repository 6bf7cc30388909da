// The bridge's services that read the database (fetching a document's file)
// and the chart data of a table form's data set, on a real embedded Firebird,
// written through the project's test module.
#include "QuarnelFixture.h"
#include "../ConfigParamsDouble.h"
#include "../database/CheckedLogonUsers.h"
#include "../platform/FbTestDatabase.h"
#include "../procedures/CatalogueTestUtil.h"

#include "common/ConfigAccess.h"
#include "common/DatabaseConnectSave.h"
#include "components/QuarnelCharts.h"
#include "database/AliasMan.h"
#include "database/KQuery.h"
#include "tableforms/TfCom.h"
#include "tableforms/TfInfo.h"
#include "tables/TblMan.h"
#include "tables/XTable.h"
#include "tables/XTableServices.h"

namespace {

// Answers 0 for each field, so no field gets special treatment through this service.
class TPlainKinds : public ITblFieldKinds {
public:
    int FieldKind(const TTblField&) override { return 0; }
};

struct TFieldDef {
    const char* Name;
    uint8_t Type;  // 0 number, 1 text, 2 date, 4 special
    uint8_t SubType = 0;
};

// Builds a table description in memory. Alias and real name are the same for table and fields, and
// the key becomes a primary index named PK_ plus the alias.
void Describe(TTblInfo& info, const QString& alias, const QString& db, std::initializer_list<TFieldDef> fields,
              const QString& key)
{
    info.Alias = info.TableName = alias;
    info.DbAlias = db;
    info.ServerType = uint8_t(stInterbase);
    for (const TFieldDef& d : fields) {
        TTblField* f = info.Fields.Add();
        f->Alias = f->FieldName = QString::fromUtf8(d.Name);
        f->FieldType = d.Type;
        f->SubType = d.SubType;
        // A nominal length for texts, not read from the database: ALIS_D is VARCHAR(20) there but
        // 40 here.
        f->Length = d.Type == 1 ? 40 : 0;
    }
    TTblIndex* index = info.Indexes.Add();
    index->IndexName = QStringLiteral("PK_") + alias;
    index->KeyFields = key;
    index->Primary = true;
}

// Two setups in one. The document tables are found through the global table catalogue, while SALES
// is described in memory alone and shown through a table form.
class QuarnelDb : public CatalogueFixture {
protected:
    QuarnelDb()
    {
        // The destructor frees this map, last of the global state it takes down.
        DATABASE_CONNECT_SAVE::CreateLogonMap();
        AliasMan().Clear();
        AliasMan().AliasBaseName.clear();
        Db.Exec("CREATE TABLE SPR_DOK (TIP INTEGER NOT NULL PRIMARY KEY, NAME_D VARCHAR(40), NAME_F VARCHAR(40))");
        Db.Exec("CREATE TABLE DESCRIPT (ID INTEGER NOT NULL PRIMARY KEY, NAME_D VARCHAR(40), ID_D INTEGER, "
                "ALIS_D VARCHAR(20), TYP_D INTEGER, TBLALIAS VARCHAR(20), N_VER INTEGER, FS_UID VARCHAR(40))");
        Db.Exec("INSERT INTO SPR_DOK VALUES (1, 'Договор', 'dogovor')");
        Db.Exec("INSERT INTO SPR_DOK VALUES (2, 'Акт', 'akt')");
        Db.Exec("INSERT INTO DESCRIPT VALUES (1, 'старый', 10, 'A', 1, 'T', 1, 'uid-1')");
        // The newest row, with the highest ID and version, is inserted between the other two, so
        // neither the first nor the last row inserted can pass for it.
        Db.Exec("INSERT INTO DESCRIPT VALUES (5, 'новый', 11, 'A', 2, 'T', 2, 'uid-1')");
        Db.Exec("INSERT INTO DESCRIPT VALUES (3, 'средний', 12, 'A', 1, 'T', 1, 'uid-1')");
        // The doubled apostrophe is SQL quoting; the stored identity is o'uid.
        Db.Exec("INSERT INTO DESCRIPT VALUES (4, 'с апострофом', 13, 'A', 1, 'T', 1, 'o''uid')");
        Db.Exec("CREATE TABLE SALES (ID INTEGER NOT NULL PRIMARY KEY, TITLE VARCHAR(40), AMOUNT DOUBLE PRECISION, "
                "DAY_D DATE, MOMENT TIMESTAMP, HIDDEN_C VARCHAR(10))");
        // The semicolon in the title is there to show that values keep it although captions don't.
        Db.Exec("INSERT INTO SALES VALUES (1, 'хлеб; белый', 12.5, '2024-03-01', '2024-03-01 10:30:00', 'h1')");
        Db.Exec("INSERT INTO SALES VALUES (2, 'молоко', 3, '2024-03-02', '2024-03-02 11:00:00', 'h2')");
        TTblInfo descript, sprDok;
        Describe(descript, "DESCRIPT", Db.Alias,
                 {{"ID", 0}, {"NAME_D", 1}, {"ID_D", 0}, {"ALIS_D", 1}, {"TYP_D", 0}, {"TBLALIAS", 1}, {"N_VER", 0},
                  {"FS_UID", 1}},
                 "ID");
        Describe(sprDok, "SPR_DOK", Db.Alias, {{"TIP", 0}, {"NAME_D", 1}, {"NAME_F", 1}}, "TIP");
        const QString dat = MakeDat("tblman.dat", "TB", -1, [&](TConfigBase& base) {
            descript.WriteParts(base, -1, false);
            sprDok.WriteParts(base, -1, false);
        });
        // The file list is emptied first so that nothing from an earlier test remains, and the
        // catalogue is loaded after the new file has been added.
        GlobalTblMan().SetDatFiles({});
        GlobalTblMan().AddDatFile(dat, 0);
        GlobalTblMan().LoadCatalog();
        Describe(Sales, "SALES", Db.Alias,
                 {{"ID", 0, 15}, {"TITLE", 1}, {"AMOUNT", 0, 10}, {"DAY_D", 2}, {"MOMENT", 4, 130}, {"HIDDEN_C", 1}},
                 "ID");
        // The address reappears as the first part of the module's "get" log line.
        params.Values = {{"kfg_CfsAddress", "cfs:1"}, {"kfg_WebviewType", "2"}};
    }
    ~QuarnelDb() override
    {
        FreeGlobalTblMan();
        AliasMan().Clear();
        DATABASE_CONNECT_SAVE::FreeLogonMap();
    }

    // The table form over SALES: its columns by field alias and caption.
    void AddColumn(const char* field, const char* caption, bool hidden = false, int kind = 0)
    {
        TTfColumn* column = Form.Columns.Add();
        column->FieldName = QString::fromUtf8(field);
        column->Caption = QString::fromUtf8(caption);
        column->HiddenInEdit = hidden;
        // A nonzero kind marks a calculated column and also gives it a calculation name.
        column->ColumnKind = uint8_t(kind);
        if (kind)
            column->CalcName = QStringLiteral("CALC_") + column->FieldName;
    }
    // Call it after the columns have been added. It links table, form and description by pointer,
    // so those members must outlive the table.
    void OpenSales()
    {
        Table.SetTblInfo(&Sales);
        Table.Open();
        Com.TfInfo = &Form;
        Table.OwnerForm = &Com;
    }

    TPlainKinds kinds;
    TServiceScope<ITblFieldKinds> kindsScope{&kinds};
    TCheckedUsers users;
    TServiceScope<ILogonUsers> usersScope{&users};
    TFbTestDatabase Db{QStringLiteral("QDB")};
    TConfigParamsDouble params;
    TServiceScope<IConfigParams> paramsScope{&params};
    TTblInfo Sales;
    TTfInfo Form;
    TTfCom Com;
    // Declared last and so destroyed first, while the description, form and form object it points
    // to still exist.
    TXTable Table;
};

}  // namespace

TEST_F(QuarnelDb, TheNewestRowOfAnIdentityGivesTheDocument)
{
    const TFsDocument found = FindDocumentByFsUid("uid-1");
    ASSERT_TRUE(found.Found);
    EXPECT_EQ(found.TypeName, "Акт");
    // Built from the type's NAME_F and the row's ID_D: type 2 gives akt and the newest row gives
    // 11.
    EXPECT_EQ(found.FileReference, "akt/11");
    EXPECT_EQ(found.DocumentName, "новый");
    EXPECT_FALSE(FindDocumentByFsUid("").Found);
    EXPECT_FALSE(FindDocumentByFsUid("x").Found) << "a one-character identity is just not found";
    // An apostrophe is part of the bound value, not of the statement.
    EXPECT_EQ(FindDocumentByFsUid("o'uid").DocumentName, "с апострофом");
    QString name, part;
    EXPECT_TRUE(FindDocumentTypeNames(1, name, part));
    EXPECT_EQ(name + "/" + part, "Договор/dogovor");
    // No type has the number 0, and the search says so by its result.
    EXPECT_FALSE(FindDocumentTypeNames(0, name, part));
}

TEST_F(QuarnelDb, GetFileAcceptsUpToTwoKilobytes)
{
    TQuarnelModule module;
    // Exactly the longest accepted answer; the next case adds one character and is refused.
    const std::string path2048(2048, 'p');
    // The reported length decides, not the text: "/tmp/x" with length 0 counts as no answer, and
    // with 6 it is taken.
    struct Case {
        std::string result;
        int length;
        bool accepted;
    } cases[] = {
        {path2048, 2048, true},
        {path2048 + "p", 2049, false},
        {"/tmp/x", 0, false},
        {"/tmp/x", 6, true},
    };
    for (const Case& c : cases) {
        module.ClearLog();
        module.Set("get_result", c.result.c_str());
        module.Set("get_len", c.length);
        module.Set("get_code", 4);
        int code = -1;
        EXPECT_EQ(TheQuarnel().GetFile("uid-1", code), c.accepted ? QString::fromStdString(c.result) : QString())
            << c.length;
        // The module's code is passed on even when its path is refused.
        EXPECT_EQ(code, 4);
        // The "free" line appears in every case, so a refused answer is given back to the module
        // too.
        EXPECT_EQ(module.Log(), "get cfs:1|uid-1|новый|akt/11\nfree\n");
    }
    // Refusing a path is silent: the caller sees an empty result and no message box.
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("|").toStdString();
}

TEST_F(QuarnelDb, GetFileAndPreparedPathsWithoutModule)
{
    {
        TQuarnelModule module;
        // A known type supplies its NAME_F, here akt; with type 0 in the next call, the document
        // name takes that place.
        EXPECT_EQ(TheQuarnel().PrepareFsFilePath(2, "имя", -1, "текст"), "/fs/akt");
        EXPECT_EQ(TheQuarnel().PrepareFsFilePath(0, "имя", 1, "текст"), "/fs/имя");
        EXPECT_EQ(module.Log(), "prepare -1|текст|akt\nfree\nprepare 1|текст|имя\nfree\n");
    }
    // Built with no module at all, after the working one has left its block.
    TQuarnelModule none(nullptr);
    int code = -1;
    EXPECT_EQ(TheQuarnel().GetFile("uid-1", code), "");
    // The code is set to 0 even though nothing was called, so the caller doesn't read its old -1.
    EXPECT_EQ(code, 0);
    EXPECT_EQ(TheQuarnel().PrepareFsFilePath(0, "a", 0, "b"), "");
    // Each of the two failed calls shows a box of its own.
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_TRUE(boxes[0].startsWith("Error (Quarnel::GetFile):Не могу загрузить")) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[1].startsWith("Error (Quarnel::PrepareFsFilePath):Не могу загрузить"));
    EXPECT_TRUE(boxes[1].endsWith("\nКод ошибки: 0"));
}

TEST_F(QuarnelDb, ChartDataOfATableForm)
{
    TQuarnelModule module;
    AddColumn("ID", "Номер");
    AddColumn("TITLE", "Товар; вид");
    AddColumn("AMOUNT", "Сумма");
    AddColumn("DAY_D", "День");
    AddColumn("MOMENT", "Момент");
    AddColumn("HIDDEN_C", "Скрытая", true);
    AddColumn("NO_FIELD", "Нет поля");
    OpenSales();
    // The module must be loaded before its chart functions can be looked up.
    TheQuarnel().GetModule(true);
    const TChartDataFunctions f = LookupChartDataFunctions(TheQuarnel());
    ASSERT_TRUE(f.Complete());
    module.ClearLog();
    // The first true leaves out hidden columns, 1 asks for tunes and column names as separate
    // objects, and the last true closes the data at the end.
    WriteGridChartData({}, Table, true, "настройки", 1, false, true, f);
    // Two lines precede the rows, captions and then types, and both must list the same columns in
    // the same order.
    const QString header = "cell Номер\ncell Товар  вид\ncell Сумма\ncell День\ncell Момент\nline\n"
                           "cell NUMBER\ncell STRING\ncell NUMBER\ncell STRING\ncell DATETIME\nline\n";
    const QString rows = "cell 1\ncell хлеб; белый\ncell 12.5\ncell 01.03.2024\ncell 01.03.2024 10:30:00\nline\n"
                         "cell 2\ncell молоко\ncell 3\ncell 02.03.2024\ncell 02.03.2024 11:00:00\nline\n";
    // A title's ";" becomes a blank, a value's stays; a date alone is text,
    // an auto-increment a number; the hidden column and the one without a
    // field are left out.
    EXPECT_EQ(module.Log(), header + rows +
                                "object tunes\ncell настройки\nobject columns\ncell ID\ncell TITLE\ncell AMOUNT\n"
                                "cell DAY_D\ncell MOMENT\nline\nclose\n");
    EXPECT_FALSE(Table.ControlsDisabled()) << "controls work again";

    // All columns, the names alone (mode 2), no tunes, not closed.
    module.ClearLog();
    // With the filter off the hidden column appears, but NO_FIELD still doesn't, as there is no
    // field to read.
    WriteGridChartData({}, Table, false, "настройки", 2, true, false, f);
    EXPECT_TRUE(module.Log().startsWith("cell Номер\ncell Товар  вид\ncell Сумма\ncell День\ncell Момент\n"
                                        "cell Скрытая\nline\n"));
    EXPECT_TRUE(module.Log().endsWith("line\ncell ID\ncell TITLE\ncell AMOUNT\ncell DAY_D\ncell MOMENT\n"
                                      "cell HIDDEN_C\n"))
        << module.Log().toStdString();

    // An empty data set: header and type lines only.
    Db.Exec("DELETE FROM SALES");
    // The rows were deleted behind the open table's back, so it has to read them again.
    Table.Requery();
    module.ClearLog();
    WriteGridChartData({}, Table, false, QString(), 0, false, true, f);
    EXPECT_EQ(module.Log(), header + "close\n");
}

TEST_F(QuarnelDb, ChartDataWithoutNextObjectAndOfAnyDataSet)
{
    // This variant of the module lacks the function that starts a further object.
    TQuarnelModule module("noobject");
    AddColumn("ID", "Номер");
    AddColumn("TITLE", "Товар");
    OpenSales();
    TheQuarnel().GetModule(true);
    const TChartDataFunctions f = LookupChartDataFunctions(TheQuarnel());
    // The function is optional: the set counts as complete without it, and callers must test the
    // pointer.
    ASSERT_TRUE(f.Complete());
    EXPECT_EQ(f.NextObject, nullptr);
    module.ClearLog();
    // Tunes and names are asked for here too, but they would need further objects, so they are
    // dropped and the data still ends with "close".
    WriteGridChartData({}, Table, true, "настройки", 1, false, true, f);
    EXPECT_EQ(module.Log(), "cell Номер\ncell Товар\nline\ncell NUMBER\ncell STRING\nline\n"
                            "cell 1\ncell хлеб; белый\nline\ncell 2\ncell молоко\nline\nclose\n");

    TKQuery query;
    query.DatabaseName = Db.Alias;
    // The quoted alias makes a column name with a semicolon, which comes out as "A B".
    query.SetSQL("select ID as \"A;B\", TITLE from SALES where ID = 2");
    query.Open();
    module.ClearLog();
    WriteDataSetChartData(query, f);
    // Unlike the grid, a plain data set gives STRING for its number column, and nothing closes the
    // output.
    EXPECT_EQ(module.Log(), "cell A B\ncell TITLE\nline\ncell STRING\ncell STRING\nline\ncell 2\ncell молоко\nline\n");
}

TEST(QuarnelCharts, AllColumnsToken)
{
    // Letter case and surrounding spaces don't matter, but the place does: after "x;" the token
    // counts, after "x;;" it doesn't.
    struct Case {
        const char* text;
        bool all;
    } cases[] = {
        {"ALL_COLS", true}, {"x;all_cols", true}, {"x;;ALL_COLS", false}, {"", false}, {"A;B", false},
        {" all_cols ", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChartAllColumnsAsked(c.text), c.all) << c.text;
}

TEST(QuarnelCharts, PageCommandsOnTheChartObject)
{
    TChartOptionsData chart;
    chart.RunCommand(4, "lost");
    EXPECT_TRUE(chart.Results.empty()) << "a cell before any table does nothing";
    // Starts a table, which gets the name "data" when the command brings no text.
    chart.RunCommand(3, "");
    ASSERT_EQ(chart.Results.size(), 1u);
    EXPECT_EQ(chart.Results[0].Name, "data");
    chart.RunCommand(4, "a");
    chart.RunCommand(2, "second");
    // Cells go to the table started last, so "b" lands in the second and the first keeps its
    // single "a".
    chart.RunCommand(4, "b");
    ASSERT_EQ(chart.Results.size(), 2u);
    EXPECT_EQ(chart.Results[0].Rows, std::vector<QStringList>{{"a"}});
    EXPECT_EQ(chart.Results[1].Rows, std::vector<QStringList>{{"b"}});
    QStringList ran;
    chart.Handler = [&] { ran << "own"; };
    // Named handlers are the whole choice for command 6: a name that isn't listed exactly runs
    // nothing.
    chart.NamedHandlers = {{"Итог", [&] { ran << "Итог"; }}};
    // Command 5 runs the chart's own handler whatever text comes with it.
    chart.RunCommand(5, "ignored text");
    chart.RunCommand(6, "Итог");
    chart.RunCommand(6, "итог");        // only the exact name
    chart.RunCommand(6, "Склад.Алиас"); // never a procedure the page names
    chart.RunCommand(9, "x");
    EXPECT_EQ(ran, (QStringList{"own", "Итог"}));
    // Command 1 throws away both tables, so a page can start over.
    chart.RunCommand(1, "");
    EXPECT_TRUE(chart.Results.empty());
}
