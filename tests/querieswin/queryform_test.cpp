// The result window of a stored query and its lookup window on screen
// (offscreen), over a real embedded Firebird database and a "queries.dat"
// made here: columns, sorting, search, filter and tree, totals, editing
// with its checks, the catalogue's runs and the chooser.
#include "platform/FbTestDatabase.h"
#include "ConfigParamsDouble.h"
#include "Screenshots.h"
#include "UserKeys.h"
#include "WindowMenuChecks.h"
#include "../common/WaitWindowModel.h"
#include "../commonwin/ModalAnswerer.h"

#include "common/RequestTestUtils.h"
#include "common/WindowOpeners.h"
#include "commonwin/MessageBoxWindow.h"
#include "commonwin/ModalRun.h"
#include "configbase/ConfigBase.h"
#include "configbase/TfInfoBase.h"
#include "controls/DBTreeView.h"
#include "controls/EditMask.h"
#include "platform/Registry.h"
#include "queries/QueryCom.h"
#include "queries/QueryForm.h"
#include "queries/QueryMan.h"
#include "queries/QueryWindows.h"
#include "querieswin/QueryForm.h"
#include "tableforms/TfInfo.h"
#include "tableforms/TfWindowServices.h"
#include "querieswin/QuerySmallWindows.h"
#include "querieswin/QueryWindowServices.h"
#include "tableforms/InsList.h"
#include "tables/TfEventProcedures.h"

#include <QApplication>
#include <QClipboard>
#include <QSplitter>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QRadioButton>
#include <QPushButton>
#include <QTest>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>

// Drives the stored-query windows as a user would, against live tables. The fixture gathers query
// descriptions in memory, writes them to a fresh catalogue file and reloads the global catalogue,
// so a description changed after Save stays unseen until the next Save. Tests then open windows by
// alias and act through commands, keys, clicks or the window's logic object. Results are read from
// the window's dataset, from the table itself and from the recorded message boxes. A presenter or
// answerer installed beforehand replies to modal windows, so a run needs no person.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
// Joins the items with a visible separator so a failed list comparison shows where one ends. Both
// printers stand outside the unnamed namespace because the test library finds them by
// argument-dependent lookup, and Qt's string types live in the global namespace.
inline void PrintTo(const QStringList& s, std::ostream* os) { *os << s.join(" | ").toStdString(); }

namespace {

// Typed characters as key events (the test library's keys are ASCII only).
void Type(QWidget* target, const QString& text)
{
    // Sends one press per UTF-16 unit, with only the text filled in and no real key code, so the
    // receiver has to work from the event's text. No release follows.
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        // sendEvent delivers before it returns and does not take ownership, so an event on the
        // stack is enough. A posted event would have to live on the heap.
        QApplication::sendEvent(target, &press);
    }
}

// Hands back the object the collection made, so a caller can set Unique, Searchable or Totals in
// the same statement. The caller does not free it.
TFieldDesc* AddField(TQueryInfo& info, const QString& name, const QString& caption, int type)
{
    TFieldDesc* f = info.Fields.Add();
    f->Name = name;
    f->Description = caption;
    // The type number is narrowed to eight bits. The calls here pass 0, 1, 4 and 5, so nothing is
    // lost.
    f->Type = int8_t(type);
    return f;
}

// A column is tied to its field by name alone. The order of the calls gives the index that tests
// later pass to Columns.GetItem: after Rows(), 0 is ID, 1 is NAME, 5 is REF and 6 is REFNAME.
TTfColumn* AddColumn(TQueryInfo& info, const QString& field, const QString& caption)
{
    TTfColumn* c = info.Columns.Add();
    c->FieldName = field;
    c->Caption = caption;
    return c;
}

// The test library builds a new instance for each test, so descriptions and recorded boxes do not
// carry over. Rows() gives the common example query. Add() starts any other, and Save() must run
// before a description can be found by alias.
class QueryFormTest : public ::testing::Test {
protected:
    // The members are built before this body runs, so the database already takes statements and
    // the temporary folder already has a path. The rows are chosen for their odd values, and
    // several tests count on them exactly.
    QueryFormTest()
    {
        fb.Exec("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(30), GRP VARCHAR(10), "
                "AMOUNT NUMERIC(10,2), NOTE VARCHAR(20), REF VARCHAR(10), REFNAME VARCHAR(30))");
        fb.Exec("INSERT INTO T VALUES (1, 'Иванов', 'A', 10.5, '3', 'R1', 'первый')");
        fb.Exec("INSERT INTO T VALUES (2, 'Петров', 'B', 20, '4', 'R2', 'второй')");
        // The note 'x' is the value that turns the NOTE total into a row count. The empty REF and
        // REFNAME give the reference test a row where a title can only come from the lookup.
        fb.Exec("INSERT INTO T VALUES (3, 'Сидоров', 'A', 1.25, 'x', NULL, NULL)");
        // The doubled quote is SQL's way to write one quote, so the stored name holds a single
        // one. The null AMOUNT adds nothing to the total: 10.5 + 20 + 1.25 gives 31.75.
        fb.Exec("INSERT INTO T VALUES (4, 'O''Neil', 'B', NULL, NULL, NULL, NULL)");
        fb.Exec("CREATE TABLE REFS (CODE VARCHAR(10), TITLE VARCHAR(30))");
        fb.Exec("INSERT INTO REFS VALUES ('R1', 'первый')");
        fb.Exec("INSERT INTO REFS VALUES ('R2', 'второй')");
        fb.Exec("INSERT INTO REFS VALUES ('R3', 'третий')");
        fb.Exec("CREATE TABLE GROUPS (CODE VARCHAR(10), PARENT VARCHAR(10), TITLE VARCHAR(30))");
        fb.Exec("INSERT INTO GROUPS VALUES ('A', 'TOP', 'Группа A')");
        fb.Exec("INSERT INTO GROUPS VALUES ('B', 'TOP', 'Группа B')");
        // The folder service is already installed by its scope, and its path is set here, before
        // any test saves or looks up a query.
        folder.QueryDatFolder = dir.path() + u'/';
        RegisterQueryWindows();
    }
    // Runs while the members are still alive. The catalogue is therefore reloaded while the folder
    // service and the temporary folder still exist; both go only after this body ends.
    ~QueryFormTest() override
    {
        ReleaseQueryWindows();
        GlobalQueryMan().Reload();
    }

    // The rows query: editable over T, a unique ID, a searched NAME, a
    // totalled AMOUNT and NOTE, a reference column REF.
    TQueryInfo& Rows()
    {
        // This reference stays good when REFQ is added further down, because m_infos holds each
        // description through its own pointer. A vector of plain objects could move them as it
        // grows.
        auto& info = Add("ROWS", "SELECT ID, NAME, GRP, AMOUNT, NOTE, REF, REFNAME FROM T");
        info.Caption = "Строки";
        info.Editable = true;
        // The SET list names five fields and leaves out GRP, so a change to GRP would not reach
        // the table through this statement. The row is found by :OLD_ID.
        info.ModifySQL = "UPDATE T SET NAME = :NAME, AMOUNT = :AMOUNT, NOTE = :NOTE, REF = :REF, REFNAME = :REFNAME "
                         "WHERE ID = :OLD_ID";
        // Only ID and NAME are written for a new row. Its other table columns stay null.
        info.InsertSQL = "INSERT INTO T (ID, NAME) VALUES (:ID, :NAME)";
        info.DeleteSQL = "DELETE FROM T WHERE ID = :OLD_ID";
        // Field order matters: the unique-value test moves this flag from field 0 to field 1, and
        // the defaults test sets its values by the same two indices.
        AddField(info, "ID", "Номер", 4)->Unique = true;
        AddField(info, "NAME", "Имя", 1);
        AddField(info, "GRP", "Группа", 1)->Searchable = false;
        TFieldDesc* amount = AddField(info, "AMOUNT", "Сумма", 5);
        amount->Totals = true;
        amount->Precision = 2;
        // NOTE is a text field with totals on, so whether it is summed or counted depends on the
        // values met, not on the described type.
        AddField(info, "NOTE", "Примечание", 1)->Totals = true;
        AddField(info, "REF", "Код", 1);
        AddField(info, "REFNAME", "Название", 1);
        AddColumn(info, "ID", "Номер");
        AddColumn(info, "NAME", "Имя\r\nклиента");
        TTfColumn* grp = AddColumn(info, "GRP", "Группа");
        // GRP is hidden in the result window but shown in the lookup window, which gives six
        // columns against seven. Hiding it also shifts the grid's indices: REF is 5 in the
        // description but 4 in the grid, and tests use both numbers.
        grp->HiddenInEdit = true;
        grp->LookupVisible = true;
        AddColumn(info, "AMOUNT", "Сумма")->DisplayFormat = "0.00";
        AddColumn(info, "NOTE", "Примечание");
        TTfColumn* ref = AddColumn(info, "REF", "Код");
        ref->LookupForm = "REFQ [Справочник]";
        ref->LookupField = "CODE";
        // With link kind 3 a value missing from the reference query cannot be ignored. The
        // reference tests change this to 2, where ignoring is offered, and one test gives REFNAME
        // kind 4, which has no lookup.
        ref->LookupLink = 3;
        // REF and REFNAME share group 1 and look into the same query. A row found by CODE
        // therefore also supplies TITLE for REFNAME.
        ref->LookupGroup = 1;
        TTfColumn* refName = AddColumn(info, "REFNAME", "Название");
        refName->LookupForm = "REFQ [Справочник]";
        refName->LookupField = "TITLE";
        refName->LookupGroup = 1;
        // REFQ is added last, so right after Rows() returns, m_infos.back() is this description.
        // The test of the reference book's table form relies on that.
        auto& ref2 = Add("REFQ", "SELECT CODE, TITLE FROM REFS");
        ref2.Caption = "Справочник";
        AddField(ref2, "CODE", "Код", 1)->Unique = true;
        AddField(ref2, "TITLE", "Название", 1);
        AddColumn(ref2, "CODE", "Код");
        AddColumn(ref2, "TITLE", "Название");
        return info;
    }
    // Only appends to the list in memory and points the query at the test database. The returned
    // reference holds until m_infos is cleared, which the looping tests do at the start of a
    // round.
    TQueryInfo& Add(const QString& alias, const QString& sql)
    {
        auto info = std::make_unique<TQueryInfo>();
        info->Alias = alias;
        info->DbAlias = fb.Alias;
        info->SQL = sql;
        m_infos.push_back(std::move(info));
        return *m_infos.back();
    }
    // The reference query's rows, prepared as a lookup's caller prepares
    // them (its own text when given) and opened; the query's description.
    std::shared_ptr<TQueryInfo> OpenRefs(TKQuery& refs, const QString& sql = QString())
    {
        // Save must have run, since the description comes from the catalogue. A text of the
        // caller's own is set after PrepareDataSet and before Open, so it is the one executed;
        // "WHERE 1 = 0" gives an open set without rows.
        auto info = GlobalQueryMan().FindQueryInfo("REFQ", 0);
        TQueryMan::PrepareDataSet(&refs, *info);
        if (!sql.isEmpty())
            refs.SetSQL(sql);
        refs.Open();
        return info;
    }
    // An ASSERT failing in here ends only this method, not the calling test, which would go on
    // with whatever the catalogue holds.
    void Save()
    {
        // A test that saves once per round needs the previous round's file out of the way before a
        // new one is created at the same path.
        QFile::remove(dir.filePath("queries.dat"));
        TConfigBase base;
        ASSERT_TRUE(base.Create(dir.filePath("queries.dat"), 512));
        base.SetVersion(86, "QR");
        for (const auto& info : m_infos)
            info->SaveToBase(base);
        // Closed before the reload, so the catalogue reads a finished file that this object no
        // longer holds open.
        base.Close();
        GlobalQueryMan().Reload();
    }
    // The window is created but not shown. Tests that need focus, visibility or a screenshot call
    // show() themselves. If Create throws, the unique_ptr frees the window on the way out.
    std::unique_ptr<TQueryForm> Open(const QString& alias)
    {
        auto w = std::make_unique<TQueryForm>(GlobalQueryMan().FindQueryInfo(alias, 0));
        w->Create();
        w->resize(900, 400);
        return w;
    }
    // Gives the texts in the order the boxes came up. The list grows through the test, so a test
    // clears boxes.Boxes before it checks a later step on its own.
    QStringList Texts() const
    {
        QStringList t;
        for (const TMessageBoxRequest& r : boxes.Boxes)
            t << r.text;
        return t;
    }
    // Reads the table through the test database object and not through the window's dataset. It
    // therefore tells a change that was written from one still waiting in the window's cache.
    QString Db(const QString& sql) const { return fb.Scalar(sql).toString(); }
    // Lists the field over the rows the dataset shows at this moment, in its order and under its
    // filter, so the same helper checks sorting, filtering and refreshing.
    static QStringList Column(TDataSet* ds, const QString& field)
    {
        QStringList values;
        // The loop runs the cursor to the end. Without the way back, a check in the middle of a
        // test would change the current row for the steps after it.
        const TBookmark at = ds->GetBookmark();
        for (ds->First(); !ds->Eof(); ds->Next())
            values << ds->FieldByName(field)->AsString();
        ds->GotoBookmark(at);
        return values;
    }

    // Members are built in this order and destroyed in reverse. Each service scope comes after the
    // object it points to, so the service is withdrawn before that object goes.
    TFbTestDatabase fb{QStringLiteral("QFDB")};
    QTemporaryDir dir;
    TQueryDatFolder folder;
    TServiceScope<TQueryDatFolder> folderScope{&folder};
    TTempUserSettings settings;
    TConfigParamsDouble params;
    TServiceScope<IConfigParams> paramsScope{&params};
    TBoxRecorder boxes;
    // These are the test's own copies of the descriptions. The catalogue builds separate ones from
    // the file, so editing an entry here after Save changes nothing in an open window.
    std::vector<std::unique_ptr<TQueryInfo>> m_infos;
};

}  // namespace

// ---------------------------------------------------------------- pure rules

TEST(QueryFormRules, CaptionsRightsAndNames)
{
    // A line feed is dropped and a carriage return becomes a semicolon. CR LF therefore gives one
    // semicolon, a lone LF joins its neighbours, and a lone CR still separates them.
    const struct {
        const char* Caption;
        const char* Title;
    } titles[] = {
        {"Имя\r\nклиента", "Имя;клиента"},
        {"Имя", "Имя"},
        {"А\nБ", "АБ"},
        {"А\rБ", "А;Б"},
    };
    for (const auto& t : titles)
        EXPECT_EQ(TitleCaptionText(QString::fromUtf8(t.Caption)), QString::fromUtf8(t.Title)) << t.Caption;
    // Mode 0 refuses the listed users, mode 1 admits only them, and the other modes tried, 2 and
    // -1, admit nobody. Names are compared whole: "Neil" is not found in "O'Neil", and "ivan" does
    // not block "ivanov". An empty user is refused even though the trailing semicolon leaves an
    // empty item in the list.
    const struct {
        int Mode;
        const char* List;
        const char* User;
        bool Allowed;
    } rights[] = {
        {0, "ivanov;O'Neil", "O'Neil", false}, {0, "ivanov;O'Neil", "petrov", true},
        {1, "ivanov;O'Neil", "O'Neil", true},  {1, "ivanov;O'Neil", "Neil", false},
        {1, "ivanov;O'Neil;", "", false},       {0, "ivan", "ivanov", true},
        {2, "", "ivanov", false},               {-1, "ivanov", "ivanov", false},
    };
    for (const auto& r : rights)
        EXPECT_EQ(QueryExportAllowed(r.Mode, r.List, r.User), r.Allowed) << r.Mode << " " << r.List << " " << r.User;
    TQueryInfo info;
    info.Alias = "A";
    EXPECT_EQ(QueryWindowName(info), "Основная.A") << "the default group still names the window";
    // The chosen name differs from the window name in the default group: the window keeps the
    // group's prefix, while the choice is the bare alias. Any other group is put in front of the
    // alias with a dot.
    EXPECT_EQ(ChosenQueryName(info), "A");
    info.Group = "Отчеты";
    EXPECT_EQ(ChosenQueryName(info), "Отчеты.A");
}

TEST(QueryFormRules, TotalsLinesAndFormats)
{
    TFieldDesc d;
    d.Precision = 2;
    TQueryTotal t;
    // The total points at the description and does not copy it, so changing d.Precision below
    // changes the next text: 31.75 reads "31,75" with two decimals and "32" with none.
    t.Desc = &d;
    t.Sum = 31.75;
    EXPECT_EQ(TotalValueText(t), "31,75");
    d.Precision = 0;
    EXPECT_EQ(TotalValueText(t), "32");
    // For a total that is not numeric, Sum holds a count of rows. It is written after fixed words,
    // padded on the left, and the precision plays no part.
    t.Numeric = false;
    t.Sum = 3;
    EXPECT_EQ(TotalValueText(t), "число строк:          3");
    const QString line = TotalsLine("Сумма", "31,75");
    // The caption stands at the left and the value at the right of a 53-character line. The longer
    // case below has 50 + 5 = 55 characters, so it gets no padding and nothing is cut.
    EXPECT_EQ(line.size(), 53);
    EXPECT_TRUE(line.startsWith("Сумма ") && line.endsWith(" 31,75"));
    EXPECT_EQ(TotalsLine(QString(50, u'x'), "12345"), QString(50, u'x') + "12345");
    EXPECT_TRUE(IncrementalMatch("  иванов ", "ИВ"));
    EXPECT_FALSE(IncrementalMatch("петров", "ИВ"));
    // An empty search text matches no value, although every string begins with the empty one. The
    // matches above ignore leading blanks and letter case.
    EXPECT_FALSE(IncrementalMatch("петров", ""));
}

// ---------------------------------------------------------------- columns

TEST_F(QueryFormTest, ColumnsCaptionsHiddenAndLookupOnly)
{
    Rows();
    Save();
    auto w = Open("ROWS");
    const auto& cols = w->Logic().Columns();
    QStringList titles;
    for (const TQueryColumn& c : cols)
        titles << c.Title;
    EXPECT_EQ(titles, QStringList({"Номер", "Имя;клиента", "Сумма", "Примечание", "Код", "Название"}));
    EXPECT_EQ(w->Grid->Columns().Count(), 6);
    EXPECT_EQ(w->windowTitle(), "Строки");
    EXPECT_TRUE(w->Logic().GridEditing());
    // The column's display format "0.00" applies and the decimal sign is a comma, so 20.0 becomes
    // "20,00".
    EXPECT_EQ(w->Logic().CellText(w->Query()->FieldByName("AMOUNT"), 20.0), "20,00");
    w->show();
    SaveScreenshot(w.get(), "query_result_window");

    // The lookup window shows every column whose field is there, the
    // hidden one too.
    TKQuery rows;
    auto info = GlobalQueryMan().FindQueryInfo("ROWS", 0);
    TQueryMan::PrepareDataSet(&rows, *info);
    rows.Open();
    TQueryLookupForm lookup(nullptr, &rows, info);
    ASSERT_TRUE(lookup.CreateLookup());
    // GRP counts here although the result window leaves it out. The query object is declared
    // before the lookup window, so it outlives the window that uses it.
    EXPECT_EQ(lookup.Grid->Columns().Count(), 7);
}

TEST_F(QueryFormTest, EditableWithoutStatementsKeepsCommandsButNoTyping)
{
    // Editable stays true while all three statements are emptied. The test pins that the commands
    // follow the flag, while typing into the grid needs the statements as well.
    TQueryInfo& info = Rows();
    info.ModifySQL.clear();
    info.InsertSQL.clear();
    info.DeleteSQL.clear();
    Save();
    auto w = Open("ROWS");
    for (const QString& id : {QfCmd::Post, QfCmd::Cancel, QfCmd::Insert, QfCmd::Delete})
        EXPECT_TRUE(w->Action(id)->isEnabled()) << id.toStdString();
    EXPECT_FALSE(w->Logic().GridEditing());
    EXPECT_FALSE(w->Grid->Options() & dgEditing);
}

TEST_F(QueryFormTest, TreeFieldNumbersOutsideTheRangeFailCreation)
{
    // One number below the range and one above it. Field numbers in a description count from one,
    // as in the tree test, where GroupField 3 is GRP.
    for (int bad : {0, 257}) {
        // Without this the second round would save the first round's descriptions again under the
        // same aliases.
        m_infos.clear();
        TQueryInfo& info = Rows();
        info.DrawTree = true;
        info.GroupField = bad;
        Save();
        // Built directly and not through Open, so the exception is known to come from Create and
        // the window object is still there when it is caught.
        TQueryForm w(GlobalQueryMan().FindQueryInfo("ROWS", 0));
        try {
            w.Create();
            ADD_FAILURE() << bad;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "Не удалось сформировать дерево для запросной формы");
        }
    }
}

TEST_F(QueryFormTest, UnknownReferenceQueryLeavesTheColumnWithoutLookup)
{
    TQueryInfo& info = Rows();
    // Column 5 of the description is REF. The text before the bracket is the alias that is looked
    // up, and no query has this one.
    info.Columns.GetItem(5)->LookupForm = "NOWHERE [Нет]";
    Save();
    auto w = Open("ROWS");
    EXPECT_FALSE(w->Logic().LookupQuery("NOWHERE [Нет]"));
    QString text;
    // A failed reference only makes the column behave as if it had no lookup. False comes back
    // and, as the last check says, no box is shown.
    EXPECT_FALSE(w->Logic().GetLookupValue(w->Query()->FieldByName("REF"), text));
    EXPECT_TRUE(Texts().isEmpty()) << Texts().join("\n").toStdString();
}

TEST_F(QueryFormTest, HasLookupFollowsTheLinkKind)
{
    TQueryInfo& info = Rows();
    // Column 6 is REFNAME. Its LookupForm stays filled, so the link kind alone is what takes the
    // lookup away.
    info.Columns.GetItem(6)->LookupLink = 4;
    Save();
    auto w = Open("ROWS");
    EXPECT_TRUE(w->Logic().HasLookup(w->Query()->FieldByName("REF")));
    EXPECT_FALSE(w->Logic().HasLookup(w->Query()->FieldByName("REFNAME"))) << "kind 4 takes values, no lookup";
    EXPECT_FALSE(w->Logic().HasLookup(w->Query()->FieldByName("NAME")));
}

// ---------------------------------------------------------------- sorting

TEST_F(QueryFormTest, ShiftTitleSortsAndTheIndicatorRestores)
{
    Rows();
    Save();
    auto w = Open("ROWS");
    TDataSet* q = w->Query();
    // Grid column 1 is NAME. The plain click comes first to show that the row order holds without
    // Shift, so the next check can credit the change to the Shift click.
    w->TitleClicked(w->Grid->Columns().Items(1), Qt::NoModifier);
    EXPECT_EQ(Column(q, "ID"), QStringList({"1", "2", "3", "4"})) << "no Shift, no sort";
    w->TitleClicked(w->Grid->Columns().Items(1), Qt::ShiftModifier);
    EXPECT_EQ(Column(q, "NAME"), QStringList({"O'Neil", "Иванов", "Петров", "Сидоров"}));
    // The sort is written into the window's description as well as into the dataset. The Shift
    // click on the indicator then has to put the first text back.
    EXPECT_TRUE(w->Logic().Info().SQL.contains("ORDER BY NAME"));
    w->IndicatorClicked(Qt::ShiftModifier);
    EXPECT_EQ(static_cast<TQuery*>(q)->SQLText(), w->Logic().InitialSql());
    EXPECT_FALSE(static_cast<TQuery*>(q)->SQLText().contains("ORDER BY"));
}

TEST_F(QueryFormTest, AFailedReopenRestoresTextAndParameters)
{
    // "Lit" names a value, not a column: ordering by it fails on the server.
    TQueryInfo& info = Add("BYP", "SELECT ID, 'x' AS \"Lit\" FROM T WHERE ID >= :FROM_ID");
    AddField(info, "ID", "Номер", 4)->Unique = true;
    AddField(info, "Lit", "Буква", 1);
    TQueryParam* p = info.Params.Add();
    p->Name = "FROM_ID";
    p->Type = 4;
    // The value 2 leaves rows 2 to 4. A reopen that lost the parameter would show up at once in
    // the list of IDs.
    p->Value = "2";
    AddColumn(info, "ID", "Номер");
    AddColumn(info, "Lit", "Буква");
    Save();
    auto w = Open("BYP");
    auto* q = static_cast<TQuery*>(w->Query());
    const QString before = q->SQLText();
    // The cursor is put on row 3, not on the first row of the result, so the last check can tell a
    // restored position from a set that merely opened again at the top.
    q->Locate("ID", {3});
    // The sort sets a new text and reopens, the server refuses it, and the window has to go back:
    // old text, same parameter value, set open, same row. The description must match too, or the
    // next reopen would fail again.
    w->TitleClicked(w->Grid->Columns().Items(1), Qt::ShiftModifier);
    EXPECT_EQ(q->SQLText(), before) << "the text before the sort is back";
    EXPECT_EQ(w->Logic().Info().SQL, before);
    EXPECT_EQ(q->Params().FindParam("FROM_ID")->Value().toInt(), 2);
    EXPECT_TRUE(q->Active());
    EXPECT_EQ(Column(q, "ID"), QStringList({"2", "3", "4"}));
    EXPECT_EQ(q->FieldByName("ID")->AsInteger(), 3) << "back on the row it stood on";
}

// ---------------------------------------------------------------- search

TEST_F(QueryFormTest, IncrementalSearchKeepsTheLastGoodText)
{
    Rows();
    Save();
    auto w = Open("ROWS");
    w->show();
    // The search runs in the selected column, and index 1 is NAME. The letter typed below is lower
    // case and still finds the capitalised name in row 2.
    w->Grid->SetSelectedIndex(1);
    TQueryFormLogic& l = w->Logic();
    l.SwitchIncremental();
    EXPECT_EQ(w->StatusPanel0->text(), "Поиск: ");
    EXPECT_FALSE(w->Action(QfCmd::Insert)->isEnabled());
    EXPECT_FALSE(w->Grid->Options() & dgEditing) << "read-only while searching";
    // Typed into the grid as the user does.
    Type(w->Grid, QStringLiteral("п"));
    EXPECT_EQ(w->Query()->FieldByName("NAME")->AsString(), "Петров");
    EXPECT_EQ(w->Grid->GetSelectedIndex(), 1) << "the searched column stays selected";
    EXPECT_EQ(w->StatusPanel1->text(), "п");
    // The search text would now have two letters and match no row. The new letter is dropped, so
    // the text returns to the last one that matched and the cursor does not move.
    Type(w->Grid, QStringLiteral("ж"));
    EXPECT_EQ(Texts(), QStringList{"Нет записей,\nсоответствующих условиям поиска!"});
    EXPECT_EQ(l.IncrementalText(), "п");
    EXPECT_EQ(w->Query()->FieldByName("NAME")->AsString(), "Петров") << "the row stays";
    // Backspace on one character empties the text without a search.
    boxes.Boxes.clear();
    l.IncrementalKey(QChar(8));
    EXPECT_EQ(l.IncrementalText(), "");
    EXPECT_EQ(w->StatusPanel1->text(), "");
    EXPECT_TRUE(Texts().isEmpty());
    SaveScreenshot(w.get(), "query_incremental_search");
    // Character 27 is Esc. Ending the search must also undo what starting it did: the insert
    // command comes back on and the grid can be edited again.
    l.IncrementalKey(QChar(27));
    EXPECT_FALSE(l.IncrementalOn());
    EXPECT_EQ(w->StatusPanel0->text(), "");
    EXPECT_TRUE(w->Action(QfCmd::Insert)->isEnabled());
    EXPECT_TRUE(w->Grid->Options() & dgEditing);
}

TEST_F(QueryFormTest, NoSearchableFieldsAndNoColumns)
{
    // The fields are described but both are closed to search, and no columns are added. The query
    // opens normally, yet the search group and the grid stay empty.
    TQueryInfo& info = Add("BARE", "SELECT ID, NAME FROM T");
    AddField(info, "ID", "Номер", 4)->Searchable = false;
    AddField(info, "NAME", "Имя", 1)->Searchable = false;
    Save();
    auto w = Open("BARE");
    EXPECT_EQ(w->Logic().SearchGroup().Count(), 0);
    EXPECT_EQ(w->Grid->Columns().Count(), 0) << "no columns: an empty grid";
    EXPECT_FALSE(w->Logic().FindNext());
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].text, "Сначала установите условия поиска!");
    EXPECT_EQ(boxes.Boxes[0].caption, "Поиск");
    // The mask keeps only the icon bits of the box's flags, so the check does not depend on which
    // buttons were asked for.
    EXPECT_EQ(boxes.Boxes[0].flags & 0xF0, MB_ICONHAND);
    EXPECT_TRUE(boxes.Boxes[0].beep);
    // Incremental search without a column finds nothing.
    boxes.Boxes.clear();
    w->Logic().SwitchIncremental();
    w->Logic().IncrementalKey(u'1');
    EXPECT_EQ(Texts(), QStringList{"Нет записей,\nсоответствующих условиям поиска!"});
}

// ---------------------------------------------------------------- filter, tree

TEST_F(QueryFormTest, TreeGroupKeepsFilteringAndTheFirstNodeUnfilters)
{
    TQueryInfo& info = Rows();
    info.DrawTree = true;
    // These numbers count the described fields from one: 1 is ID, 2 is NAME and 3 is GRP.
    info.KeyField = 1;
    info.GroupField = 3;
    info.DisplayField = 2;
    info.TopGroupCode = "TOP";
    Save();
    auto w = Open("ROWS");
    w->show();
    QApplication::processEvents();
    EXPECT_FALSE(w->TV->isHidden());
    TQueryFormLogic& l = w->Logic();
    // The code is set in the logic directly, without the tree on screen. Group A keeps rows 1 and
    // 3, since GRP is the group field.
    l.SetTreeCode("A");
    EXPECT_TRUE(w->Query()->Filtered());
    EXPECT_EQ(Column(w->Query(), "ID"), QStringList({"1", "3"}));
    l.SwitchFilter(false);
    EXPECT_TRUE(w->Query()->Filtered()) << "the group still filters with the filter off";
    EXPECT_EQ(w->Query()->RecordCount(), 2);
    SaveScreenshot(w.get(), "query_tree");
    // With the filter already switched off, taking the group away leaves no condition at all, so
    // the dataset stops filtering and the four rows are back.
    l.SetTreeCode(QString());
    EXPECT_FALSE(w->Query()->Filtered());
    EXPECT_EQ(w->Query()->RecordCount(), 4);
    // The first node of the tree is "Все": it unfilters too.
    w->TV->setCurrentIndex(w->TV->IndexOf(w->TV->Tree.TopNodes()[1]));
    // Here the code arrives through the tree's current node, which tests the path from the window
    // to the logic that the calls above went around.
    EXPECT_EQ(l.TreeCode(), "TOP") << "the top group";
    w->TV->setCurrentIndex(w->TV->IndexOf(w->TV->Tree.TopNodes()[0]));
    EXPECT_EQ(l.TreeCode(), "");
    EXPECT_FALSE(w->Query()->Filtered());
}

// ---------------------------------------------------------------- totals

TEST_F(QueryFormTest, TotalsSumCountAndEmpty)
{
    TQueryInfo& info = Rows();
    // GHOST is described with totals on but is missing from the SELECT list, so the dataset has no
    // such field to add up.
    AddField(info, "GHOST", "Нет в запросе", 0)->Totals = true;
    Save();
    auto w = Open("ROWS");
    int rows = 0;
    // The row count comes back through the reference argument and the lines through the result.
    // The call walks the rows itself, so it works without the totals window.
    const QStringList lines = w->Logic().ComputeTotals(rows);
    EXPECT_EQ(rows, 4);
    ASSERT_EQ(lines.size(), 2) << "a totals field the query lacks is left out";
    EXPECT_EQ(lines[0], TotalsLine("Сумма", "31,75"));
    // "3", "4", then "x" turns NOTE into a count: 7 so far plus one row.
    EXPECT_EQ(lines[1], TotalsLine("Примечание", "число строк:          8"));
    QStringList shown;
    QString panel;
    // RunCommand opens the totals as a modal window, and this function runs in its place. The
    // texts are copied out here because the checks follow after the command, when the dialog may
    // be gone.
    TModalPresenterScope modal([&](QDialog& d) {
        auto& totals = dynamic_cast<TfrmItog&>(d);
        for (int i = 0; i < totals.List->count(); ++i)
            shown << totals.List->item(i)->text();
        panel = totals.pnSum->text();
        totals.show();
        SaveScreenshot(&totals, "query_totals");
        return int(QDialog::Accepted);
    });
    w->RunCommand(QfCmd::Totals);
    EXPECT_EQ(shown, lines);
    EXPECT_EQ(panel, " Всего записей: 4");
}

TEST_F(QueryFormTest, TotalsOfAnEmptyQuery)
{
    TQueryInfo& info = Rows();
    // A condition no row meets leaves the set open but empty. The counter starts at -1, so the
    // zero expected below must have been written by the call.
    info.SQL += " WHERE ID < 0";
    Save();
    auto w = Open("ROWS");
    int rows = -1;
    const QStringList lines = w->Logic().ComputeTotals(rows);
    EXPECT_EQ(rows, 0);
    // AMOUNT keeps its two decimals even for an empty sum. NOTE met no value that would turn it
    // into a count, so it shows a plain 0 and not the row-count wording.
    EXPECT_EQ(lines, QStringList({TotalsLine("Сумма", "0,00"), TotalsLine("Примечание", "0")}));
}

// ---------------------------------------------------------------- editing

TEST_F(QueryFormTest, RowsAreWrittenAtOnceOrOnSave)
{
    // The same steps run with and without cached updates. The only difference allowed is when the
    // table changes: at the dataset's own Post, or at the window's command.
    for (bool cached : {false, true}) {
        SCOPED_TRACE(cached);
        m_infos.clear();
        Rows().CachedUpdates = cached;
        Save();
        // The first round leaves a changed name in row 1, so it is put back before the second
        // window reads the table.
        fb.Exec("UPDATE T SET NAME = 'Иванов' WHERE ID = 1");
        auto w = Open("ROWS");
        TDataSet* q = w->Query();
        q->First();
        q->Edit();
        q->FieldByName("NAME")->SetAsString("Новое");
        q->Post();
        // Checked between the two posts: the cached round must still show the old name here,
        // otherwise the row was written too early.
        EXPECT_EQ(Db("SELECT NAME FROM T WHERE ID = 1"), cached ? "Иванов" : "Новое");
        w->RunCommand(QfCmd::Post);
        EXPECT_EQ(Db("SELECT NAME FROM T WHERE ID = 1"), "Новое");
    }
}

// The grid's pop-up menu in its designed order and captions; its row items
// give the commands ("Записать" writes the cached row).
TEST_F(QueryFormTest, ThePopupMenuOfTheResultWindow)
{
    Rows().CachedUpdates = true;
    Save();
    auto w = Open("ROWS");
    QStringList texts;
    // An item's text carries its shortcut after a tab, so only the part before the tab is
    // compared. Separators are listed as "-" to fix their place too.
    for (QAction* a : w->PopupMenu1->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text().section(u'\t', 0, 0));
    EXPECT_EQ(texts, (QStringList{"Справочник", "Поиск ...", "Поиск следующего", "Поиск по мере ввода",
                                  "Подсчет итогов", "Фильтр ...", "-", "Вставить строку", "Удалить строку",
                                  "Записать", "Отменить", "Обновить запрос"}));
    TDataSet* q = w->Query();
    q->First();
    q->Edit();
    q->FieldByName("NAME")->SetAsString("Новое");
    // Under cached updates this keeps the change in the dataset only. It is the menu item
    // triggered below that has to bring it to the table.
    q->Post();
    QAction* post = w->PopupMenu1->findChild<QAction*>("nPost");
    ASSERT_TRUE(post) << "the item of its own";
    post->trigger();
    EXPECT_EQ(Db("SELECT NAME FROM T WHERE ID = 1"), "Новое");

    // "&Записать" and "&Отменить" are not shown in "Правка"; Ctrl+S still writes.
    for (QAction* a : w->EditMenu->actions())
        EXPECT_TRUE(a->objectName() != QfCmd::Post && a->objectName() != QfCmd::Cancel) << a->text().toStdString();
    w->show();
    w->activateWindow();
    // A shortcut reaches only the active window. Without this wait the Ctrl+S and Esc clicks below
    // could be sent before the window is able to answer them.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get(), 30000));
    w->Grid->setFocus();
    q->First();
    q->Edit();
    q->FieldByName("NAME")->SetAsString("Ещё");
    q->Post();
    QTest::keyClick(w->Grid, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(Db("SELECT NAME FROM T WHERE ID = 1"), "Ещё");

    // Esc is the key of "Отменить": a cached change goes, the window stays.
    QAction* esc = w->PopupMenu1->findChild<QAction*>("nEsc");
    ASSERT_TRUE(esc);
    EXPECT_EQ(esc->text().section(u'\t', 1), QStringLiteral("Esc"));
    q->First();
    q->Edit();
    q->FieldByName("NAME")->SetAsString("Забыть");
    q->Post();
    // The grid has the focus and is not searching, so Esc has to discard the cached row without
    // also closing the window. The name written by the last Ctrl+S is what must reappear.
    QTest::keyClick(w->Grid, Qt::Key_Escape);
    EXPECT_TRUE(w->isVisible());
    q->First();
    EXPECT_EQ(q->FieldByName("NAME")->AsString(), QStringLiteral("Ещё"));
    // Saving after the cancel proves that nothing was left waiting. If the discarded name were
    // still in the cache, it would be written now.
    QTest::keyClick(w->Grid, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(Db("SELECT NAME FROM T WHERE ID = 1"), "Ещё");
}

// The result window shows its own "Правка" (the main window it merged into
// in the original holds no menu of another window), drawn, opened by F10
// and by a click, Esc giving the keyboard back to the grid; so also after
// each of its modal windows: the delete question answered "Да", the totals
// closed by their button or by Esc, a failed refresh's box. The window is
// given back late, as a slow window manager does (another window takes the
// activation as the modal one closes). The modal and lookup windows show no
// "Правка" and no bar.
TEST_F(QueryFormTest, UnderAWindowManagerTheMenuBarStaysAfterEveryModalWindow)
{
    Rows();
    Save();
    // A second top-level window is there to take the activation when a modal one closes. Without
    // it the result window could get the keyboard back by itself and the late return would go
    // untested.
    QWidget other;
    other.setWindowTitle(QStringLiteral("Другое окно"));
    other.setGeometry(700, 600, 300, 200);
    other.show();
    ASSERT_TRUE(WaitUntilSettled(&other));
    auto w = Open("ROWS");
    w->show();
    w->activateWindow();
    ASSERT_TRUE(WaitUntilSettled(w.get()));
    w->Grid->setFocus();
    auto* bar = w->findChild<QMenuBar*>("MainMenu1");
    ASSERT_TRUE(bar);
    QAction* edit = w->EditMenu->menuAction();
    // The windows' own boxes on screen.
    TMessageBoxPresenterScope realBoxes(ShowWindowMessageBox);
    // Checks one state of the window: the keyboard is on the grid and the menu answers both ways.
    // It then activates the window and focuses the grid again, so each road starts from the same
    // place.
    const auto menuWorks = [&](const char* after) {
        SCOPED_TRACE(after);
        EXPECT_EQ(QApplication::focusWidget(), w->Grid);
        ExpectWindowMenuAnswers(w.get(), bar, edit, w->Grid);
        w->activateWindow();
        w->Grid->setFocus();
        EXPECT_TRUE(WaitUntilSettled(w.get()));
    };
    menuWorks("opened");
    SaveScreenshot(w.get(), "query_window_menu_bar");

    enum TAnswer { Return, Escape, CloseButton };
    // Each road names the key that opens a modal window and the way that window is closed. Only
    // the refresh road breaks the query first, because it needs the reopen to fail.
    const struct {
        const char* Name;
        Qt::Key Key;
        Qt::KeyboardModifiers Mods;
        TAnswer Answer;
        bool BreakTheQuery;
    } roads[] = {
        {"«Удалить строку?» → Да", Qt::Key_F4, {}, Return, false},
        {"the totals closed by their button", Qt::Key_F2, {}, CloseButton, false},
        {"the totals closed by Esc", Qt::Key_F2, {}, Escape, false},
        {"a failed refresh's box", Qt::Key_R, Qt::ControlModifier, Return, true},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.Name);
        // Renaming a column that the query selects makes the refresh fail on the server. The name
        // is put back after the box is closed, before the menu is tried.
        if (road.BreakTheQuery)
            fb.Exec("ALTER TABLE T ALTER NAME TO NAME2");
        bool answered = false;
        {
            // Set up before the key press, since opening a modal window can keep that call from
            // returning until the window is answered. The surrounding block takes the answerer
            // away before the checks that follow.
            TModalAnswerer<QDialog> answer([&](QDialog* modal) {
                // The answerer may meet the same dialog more than once. The mark left on the
                // dialog makes sure it is answered a single time.
                if (modal->property("answered").toBool())
                    return;
                modal->setProperty("answered", true);
                EXPECT_TRUE(WaitUntilSettled(modal));
                if (road.Answer == CloseButton) {
                    auto* totals = qobject_cast<TfrmItog*>(modal);
                    // In a lambda this ends only the lambda. answered then stays false, and the
                    // assertion after the block stops the test itself.
                    ASSERT_TRUE(totals);
                    ClickUser(totals->BitBtn1, totals->BitBtn1->rect().center());
                } else {
                    PressUserKey(road.Answer == Escape ? Qt::Key_Escape : Qt::Key_Return);
                }
                // The dialog must be gone before the other window is activated, because a modal
                // window on screen keeps its siblings from taking the input.
                TurnUntil([&] { return !modal->isVisible(); });
                other.activateWindow();
                EXPECT_TRUE(WaitUntilSettled(&other));
                answered = true;
            });
            PressUserKey(road.Key, road.Mods);
            // Waits for both: the answer was given in full, including the other window's turn, and
            // no modal window is left that would block the steps below.
            TurnUntil([&] { return answered && !QApplication::activeModalWidget(); });
        }
        ASSERT_TRUE(answered);
        if (road.BreakTheQuery)
            fb.Exec("ALTER TABLE T ALTER NAME2 TO NAME");
        w->activateWindow();
        ASSERT_TRUE(WaitUntilSettled(w.get()));
        menuWorks(road.Name);
    }

    TQueryModalForm modal(GlobalQueryMan().FindQueryInfo("ROWS", 0));
    EXPECT_FALSE(modal.EditMenu->menuAction()->isVisible());
    EXPECT_TRUE(modal.MainMenu1->isHidden()) << "a bar with nothing on it";
}

TEST_F(QueryFormTest, CancelDiscardsTwoCachedRows)
{
    Rows().CachedUpdates = true;
    Save();
    auto w = Open("ROWS");
    TDataSet* q = w->Query();
    // Two rows are posted into the cache so the cancel has to clear all of it and not just the
    // current row.
    for (int id : {1, 2}) {
        q->Locate("ID", {id});
        q->Edit();
        q->FieldByName("NAME")->SetAsString("X" + QString::number(id));
        q->Post();
    }
    w->RunCommand(QfCmd::Cancel);
    EXPECT_EQ(Column(q, "NAME").mid(0, 2), QStringList({"Иванов", "Петров"}));
    // Writing after the cancel must change nothing. The table is read with both names in one
    // string, ordered by ID in the inner query so the result is fixed.
    w->RunCommand(QfCmd::Post);
    EXPECT_EQ(Db("SELECT LIST(NAME) FROM (SELECT NAME FROM T WHERE ID < 3 ORDER BY ID)"), "Иванов,Петров");
}

TEST_F(QueryFormTest, DeleteAnsweredNoStillWrites)
{
    Rows().CachedUpdates = true;
    Save();
    auto w = Open("ROWS");
    TDataSet* q = w->Query();
    q->Locate("ID", {2});
    q->Edit();
    q->FieldByName("NAME")->SetAsString("Правка");
    q->Post();
    // The answer No keeps the row, yet the command still writes what was waiting: the cached name
    // of row 2 is in the table afterwards, with the row count still at 4.
    boxes.SetAnswer(IDNO);
    w->RunCommand(QfCmd::Delete);
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].text, "Удалить строку?");
    EXPECT_EQ(boxes.Boxes[0].caption, "Подтверждение");
    EXPECT_EQ(Db("SELECT COUNT(*) FROM T"), "4");
    EXPECT_EQ(Db("SELECT NAME FROM T WHERE ID = 2"), "Правка");
    boxes.SetAnswer(IDYES);
    // With the answer Yes the row leaves the table at once, although updates are cached and no
    // separate write command is given.
    w->RunCommand(QfCmd::Delete);
    EXPECT_EQ(Db("SELECT COUNT(*) FROM T"), "3");
}

TEST_F(QueryFormTest, UniqueCheckComparesValuesNotText)
{
    TQueryInfo& info = Rows();
    // The check is moved from ID to NAME, since only a text value can show whether a quote is
    // handled as part of the value.
    info.Fields.GetItem(0)->Unique = false;
    info.Fields.GetItem(1)->Unique = true;
    Save();
    auto w = Open("ROWS");
    TDataSet* q = w->Query();
    q->Locate("ID", {1});
    // A name with a quote is compared as a value: it exists in row 4.
    q->Edit();
    // The check runs as soon as the value is set, before any Post. The duplicate is reported, the
    // edit is cancelled and the stored name is back.
    q->FieldByName("NAME")->SetAsString("O'Neil");
    EXPECT_EQ(Texts(), QStringList{"Значение поля должно быть уникальным."});
    EXPECT_EQ(q->State(), dsBrowse) << "the edit is cancelled";
    EXPECT_EQ(q->FieldByName("NAME")->AsString(), "Иванов");
    // Row 4 keeping its own stored value is no duplicate.
    boxes.Boxes.clear();
    q->Locate("ID", {4});
    q->Edit();
    q->FieldByName("NAME")->SetAsString("O'Neil");
    EXPECT_TRUE(Texts().isEmpty()) << Texts().join("\n").toStdString();
    EXPECT_EQ(q->State(), dsEdit);
    q->FieldByName("NAME")->SetAsString("O'Neil2");
    q->Post();
    EXPECT_EQ(Db("SELECT NAME FROM T WHERE ID = 4"), "O'Neil2");
}

TEST_F(QueryFormTest, ReferenceChecksByLinkKindAndLinkGroup)
{
    // After is the text REF should hold once the question is answered. A cancelled edit brings
    // back the stored R1 and browse state; ignoring keeps ZZ and leaves the row in edit, which
    // only kind 2 permits.
    const struct {
        int Kind;
        TNotFoundAnswer Answer;
        bool IgnoreOffered;
        const char* After;
        TDataSetState State;
    } cases[] = {
        {3, TNotFoundAnswer::Cancel, false, "R1", dsBrowse},
        {2, TNotFoundAnswer::Ignore, true, "ZZ", dsEdit},
        {2, TNotFoundAnswer::Cancel, true, "R1", dsBrowse},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Kind);
        m_infos.clear();
        Rows().Columns.GetItem(5)->LookupLink = uint8_t(c.Kind);
        Save();
        auto w = Open("ROWS");
        TDataSet* q = w->Query();
        w->Grid->SetSelectedIndex(4);  // REF
        bool offered = false;
        QString message;
        // Takes the place of the window's own question, so the message and whether ignoring was
        // offered can be recorded and the answer comes from the table of cases.
        w->Logic().AskNotFound = [&](const QString& text, bool ignore) {
            message = text;
            offered = ignore;
            return c.Answer;
        };
        q->First();
        q->Edit();
        q->FieldByName("REF")->SetAsString("ZZ");
        EXPECT_EQ(message, "Значение 'ZZ' не найдено в справочнике.");
        EXPECT_EQ(offered, c.IgnoreOffered);
        EXPECT_EQ(q->FieldByName("REF")->AsString(), c.After);
        EXPECT_EQ(q->State(), c.State);
        // After an ignored value the row is still being edited. It is cancelled so the second half
        // starts from a clean browse state and ZZ is never written.
        if (q->State() != dsBrowse)
            q->Cancel();
        // A value found fills its link group.
        message.clear();
        q->Locate("ID", {3});
        q->Edit();
        // R3 exists in the reference query, so nothing is asked. Its title lands in REFNAME, which
        // was null in row 3 and is not set by the test.
        q->FieldByName("REF")->SetAsString("R3");
        EXPECT_TRUE(message.isEmpty());
        EXPECT_EQ(q->FieldByName("REFNAME")->AsString(), "третий");
        q->Cancel();
    }
}

TEST_F(QueryFormTest, TheNotFoundWindowOnScreen)
{
    Rows();
    Save();
    auto w = Open("ROWS");
    w->Grid->SetSelectedIndex(4);
    // AskNotFound is left alone here, so the real window opens. The click on Cancel sets the
    // dialog's result, and that result is handed back as the outcome of the modal run.
    TModalPresenterScope modal([&](QDialog& d) {
        auto& nf = dynamic_cast<TfrmNotFound&>(d);
        EXPECT_EQ(nf.windowTitle(), "Ошибка!");
        EXPECT_FALSE(nf.IgnoreBtn->isEnabled()) << "kind 3: no ignoring";
        nf.show();
        SaveScreenshot(&nf, "query_not_found");
        nf.CancelBtn->click();
        return nf.result();
    });
    TDataSet* q = w->Query();
    q->First();
    q->Edit();
    q->FieldByName("REF")->SetAsString("ZZ");
    EXPECT_EQ(q->State(), dsBrowse);
}

TEST_F(QueryFormTest, AFailedWriteShowsWhyAndCancels)
{
    // The query itself still opens; only the update statement names a table that does not exist.
    // The failure therefore comes at the moment of writing.
    Rows().ModifySQL = "UPDATE NO_TABLE SET NAME = :NAME WHERE ID = :OLD_ID";
    Save();
    auto w = Open("ROWS");
    TDataSet* q = w->Query();
    q->First();
    q->Edit();
    q->FieldByName("NAME")->SetAsString("Новое");
    // The reason is shown in a box, and Post still throws so that the caller's own sequence stops.
    // Afterwards no update may be left waiting, or a later write would fail on the same row again.
    EXPECT_THROW(q->Post(), EAbort);
    ASSERT_FALSE(boxes.Boxes.empty());
    EXPECT_TRUE(boxes.Boxes[0].text.startsWith("Не удалось обновить запись. Причина:\n\n")) << Texts().join("|").toStdString();
    EXPECT_FALSE(q->UpdatesPending());
}

TEST_F(QueryFormTest, NewRowsTakeTheDefaults)
{
    TQueryInfo& info = Rows();
    info.Fields.GetItem(0)->DefaultValue = "9";
    info.Fields.GetItem(1)->DefaultValue = "Новый";
    Save();
    auto w = Open("ROWS");
    // The values are there straight after the command, before anything is typed. Both defaults are
    // needed for the Post below: ID is the table's key and the insert statement writes exactly
    // these two fields.
    w->RunCommand(QfCmd::Insert);
    TDataSet* q = w->Query();
    EXPECT_EQ(q->FieldByName("ID")->AsString(), "9");
    EXPECT_EQ(q->FieldByName("NAME")->AsString(), "Новый");
    q->Post();
    EXPECT_EQ(Db("SELECT NAME FROM T WHERE ID = 9"), "Новый");
}

// ---------------------------------------------------------------- the catalogue

TEST_F(QueryFormTest, ShowingByAlias)
{
    Rows();
    // The SELECT would return a column, but no field is described. The refusal goes by the
    // description, so no window is made and ResultWindow stays empty.
    TQueryInfo& none = Add("NOFIELDS", "SELECT ID FROM T");
    (void)none;
    TQueryInfo& absent = Add("ABSENT", "SELECT ID, NAME FROM T");
    AddField(absent, "ID", "Номер", 4);
    TQueryParam* p = absent.Params.Add();
    p->Name = "OLD";
    p->Absent = true;
    Save();
    int asked = 0;
    // Counts each modal window that opens and rejects it, so an unexpected parameter dialog would
    // both raise the counter and stop the query from being shown.
    TModalPresenterScope modal([&](QDialog&) {
        ++asked;
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(GlobalQueryMan().ShowQueryFormByAlias("NOFIELDS", false));
    EXPECT_EQ(Texts(), QStringList{"В запросе не определено ни одного поля.\nОткрытие формы невозможно."});
    auto info = GlobalQueryMan().FindQueryInfo("NOFIELDS", 0);
    EXPECT_FALSE(info->ResultWindow);

    EXPECT_TRUE(GlobalQueryMan().ShowQueryFormByAlias("ABSENT", false));
    EXPECT_EQ(asked, 0) << "all parameters absent: nothing asked";
    // A guarded pointer turns null when the window is destroyed. That is how the later checks tell
    // a closed and deleted window from one that is only hidden.
    QPointer<QObject> first = GlobalQueryMan().FindQueryInfo("ABSENT", 0)->ResultWindow;
    ASSERT_TRUE(first);
    EXPECT_TRUE(GlobalQueryMan().ShowQueryFormByAlias("ABSENT", false));
    EXPECT_EQ(GlobalQueryMan().FindQueryInfo("ABSENT", 0)->ResultWindow, first) << "the same window again";
    auto* form = qobject_cast<TQueryForm*>(first.data());
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isVisible());
    SaveScreenshot(form, "query_shown_by_alias");
    form->close();
    // A deferred deletion normally waits for the event loop, which is not running at this point in
    // the test. Sending those events by hand makes the window go now.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first);
    EXPECT_FALSE(GlobalQueryMan().FindQueryInfo("ABSENT", 0)->ResultWindow);

    // The opener of the kind "query" opens the same.
    TOpenResult opened = OpenWindow({TWindowKind::Query, "ROWS", TOpenMode::Window, nullptr});
    EXPECT_FALSE(opened.Refused);
    auto rows = GlobalQueryMan().FindQueryInfo("ROWS", 0);
    ASSERT_TRUE(rows->ResultWindow);
    // The window was opened through the catalogue, so no local object owns it. It is deleted here,
    // before the fixture takes down the database it reads from.
    delete rows->ResultWindow.data();
}

TEST_F(QueryFormTest, TestQueryLeavesTheTextAsItWas)
{
    TQueryInfo& info = Rows();
    // The comment inside the SELECT is a marker: it must be gone from the text that runs and must
    // still be in the description afterwards.
    info.SQL = "SELECT ID, NAME, GRP, AMOUNT, NOTE, REF, REFNAME /* все */ FROM T";
    TQueryInfo& bad = Add("BAD", "SELECT NOPE /* нет */ FROM T");
    AddField(bad, "NOPE", "Нет", 1);
    Save();
    QString shownSql;
    // The query's text has to be read while the test window is open, since the run puts nothing of
    // it into the description.
    TModalPresenterScope modal([&](QDialog& d) {
        auto& form = dynamic_cast<TQueryForm&>(d);
        shownSql = static_cast<TQuery*>(form.Query())->SQLText();
        form.show();
        SaveScreenshot(&form, "query_test_run");
        return int(QDialog::Accepted);
    });
    auto rows = GlobalQueryMan().FindQueryInfo("ROWS", 0);
    EXPECT_TRUE(GlobalQueryMan().TestQuery(rows, true));
    EXPECT_FALSE(shownSql.contains("/*")) << shownSql.toStdString();
    EXPECT_EQ(rows->SQL, "SELECT ID, NAME, GRP, AMOUNT, NOTE, REF, REFNAME /* все */ FROM T");
    auto badInfo = GlobalQueryMan().FindQueryInfo("BAD", 0);
    EXPECT_FALSE(GlobalQueryMan().TestQuery(badInfo, true));
    // The text must survive the failing run as well. The missing column makes this query fail on
    // opening, after its text was prepared.
    EXPECT_EQ(badInfo->SQL, "SELECT NOPE /* нет */ FROM T");
    EXPECT_FALSE(Texts().isEmpty()) << "the failure is shown";
}

TEST_F(QueryFormTest, ModifyingQueries)
{
    TQueryInfo& mod = Add("MOD", "UPDATE T SET NAME = 'изменено' WHERE ID = 1");
    mod.ReturnsDataSet = false;
    mod.Caption = "Правка имён";
    TQueryInfo& bad = Add("MODBAD", "UPDATE NO_TABLE SET NAME = 'x'");
    bad.ReturnsDataSet = false;
    Save();
    // Records each wait text and passes the call on, so the base model keeps its own list of
    // levels. An empty Levels afterwards means that whatever was raised has been taken down again.
    struct TSeenWait : TWaitWindowModel {
        QStringList Pushed;
        void PushLevel(const QString& text, bool all, QObject* owner, const TNotifyEvent& cancel) override
        {
            Pushed << text;
            TWaitWindowModel::PushLevel(text, all, owner, cancel);
        }
    } wait;
    boxes.SetAnswer(IDNO);
    GlobalQueryMan().ExecuteModifyingQuery("MOD", true, false);
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].text, "Запрос на модификацию данных. Выполнить запрос?");
    EXPECT_EQ(boxes.Boxes[0].caption, "Правка имён");
    EXPECT_EQ(Db("SELECT NAME FROM T WHERE ID = 1"), "Иванов");
    // After the answer No neither the statement nor the wait message may have started, so both
    // lists are checked as well as the table.
    EXPECT_TRUE(wait.Pushed.isEmpty());
    EXPECT_TRUE(wait.Levels.isEmpty());
    boxes.SetAnswer(IDYES);
    GlobalQueryMan().ExecuteModifyingQuery("MOD", true, false);
    EXPECT_EQ(Db("SELECT NAME FROM T WHERE ID = 1"), "изменено");
    EXPECT_EQ(wait.Pushed, QStringList{"Выполняется запрос..."});
    EXPECT_TRUE(wait.Levels.isEmpty());
    boxes.Boxes.clear();
    // The answer is still set to Yes, but just one box is expected, the server's error, so no
    // question comes before it in this call.
    GlobalQueryMan().ExecuteModifyingQuery("MODBAD", true, true);
    ASSERT_EQ(boxes.Boxes.size(), 1u) << "the server's error";
    EXPECT_EQ(wait.Pushed.size(), 2) << "the wait message stood while it ran";
    EXPECT_TRUE(wait.Levels.isEmpty()) << "and is gone after the failure";
}

TEST_F(QueryFormTest, StoredProcedureDescriptionsRunAsProcedures)
{
    // SUSPEND hands one row to the caller on each pass of the loop, so the procedure yields the
    // table's four rows.
    fb.Exec("CREATE PROCEDURE P_ROWS RETURNS (ID INTEGER, NAME VARCHAR(30)) AS BEGIN "
            "FOR SELECT ID, NAME FROM T INTO :ID, :NAME DO SUSPEND; END");
    // The statement text is left empty on purpose: with Kind 1 the procedure's name is what gets
    // run, and the dataset behind the window is of another class.
    TQueryInfo& info = Add("PROC", QString());
    info.Kind = 1;
    info.ProcName = "P_ROWS";
    AddField(info, "ID", "Номер", 4);
    AddField(info, "NAME", "Имя", 1);
    AddColumn(info, "NAME", "Имя");
    Save();
    auto w = Open("PROC");
    EXPECT_FALSE(dynamic_cast<TQuery*>(w->Query())) << "a TStoredProc";
    EXPECT_EQ(w->Query()->RecordCount(), 4);
}

// ---------------------------------------------------------------- lookups

TEST_F(QueryFormTest, TheLookupWindow)
{
    Rows();
    Save();
    TKQuery refs;
    OpenRefs(refs);
    // One presenter serves both lookups below. The counter tells them apart: the first is
    // cancelled by keyboard, the second sorts and accepts.
    int round = 0;
    TModalPresenterScope modal([&](QDialog& d) {
        auto& lookup = dynamic_cast<TQueryLookupForm&>(d);
        lookup.show();
        QApplication::processEvents();
        if (round++ == 0) {
            EXPECT_EQ(lookup.windowTitle(), "Справочник - выбор");
            EXPECT_EQ(refs.FieldByName("CODE")->AsString(), "R2") << "positioned on the key";
            SaveScreenshot(&lookup, "query_lookup");
            // An arrow key starts incremental search; Esc ends it, a second
            // Esc cancels.
            lookup.Grid->setFocus();
            QTest::keyClick(lookup.Grid, Qt::Key_Down);
            EXPECT_TRUE(lookup.Logic().IncrementalOn());
            EXPECT_EQ(lookup.StatusPanel0->text(), "Поиск: ");
            QTest::keyClick(lookup.Grid, Qt::Key_Escape);
            EXPECT_FALSE(lookup.Logic().IncrementalOn());
            EXPECT_TRUE(lookup.isVisible());
            QTest::keyClick(lookup.Grid, Qt::Key_Escape);
            return lookup.result();
        }
        // A sorting click keeps the chosen row.
        refs.Locate("CODE", {"R3"});
        // In the lookup window a plain click sorts, while the result window needs Shift. Sorting
        // reopens the query, so the row chosen just before has to be found again.
        lookup.TitleClicked(lookup.Grid->Columns().Items(1), Qt::NoModifier);
        EXPECT_TRUE(static_cast<TQuery&>(refs).SQLText().contains("ORDER BY TITLE"));
        EXPECT_EQ(refs.FieldByName("CODE")->AsString(), "R3");
        lookup.OkBtn->click();
        return lookup.result();
    });
    TLookupKey key{"CODE", "R2"};
    EXPECT_FALSE(GlobalQueryMan().LookupByQuery("REFQ", refs, " - выбор", &key));
    EXPECT_TRUE(GlobalQueryMan().LookupByQuery("REFQ", refs, QString(), nullptr));
    // The caller gets its answer from the dataset itself: after an accepted lookup refs stands on
    // the chosen row. It must also be left without the window's filter.
    EXPECT_EQ(refs.FieldByName("CODE")->AsString(), "R3");
    EXPECT_FALSE(refs.Filtered()) << "the window's filter goes with it";
}

// With a marked-rows list: Ins marks the current row and moves on, the
// counter shows "Отмечено: N" in the mark colour, "Отметить все" (Ctrl+A)
// marks the rest once each, and the marked rows are drawn in the colour.
TEST_F(QueryFormTest, MarkingRowsInTheLookupWindow)
{
    Rows();
    Save();
    TKQuery refs;
    TInsList marked;  // the caller's: it outlives the window
    TQueryLookupForm lookup(nullptr, &refs, OpenRefs(refs));
    ASSERT_TRUE(lookup.CreateLookup());
    // The window is not shown yet, so plain isVisible() would be false in any case. Asking
    // relative to the window tells whether the button itself is hidden until marking is enabled.
    EXPECT_FALSE(lookup.RxSpeedButton2->isVisibleTo(&lookup));
    lookup.EnableMarking(&marked, "CODE");
    lookup.show();
    // Ins and Ctrl+A are the window's keys: it has the keyboard first.
    lookup.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&lookup, 30000));
    EXPECT_TRUE(lookup.RxSpeedButton2->isVisible());
    EXPECT_EQ(lookup.RxSpeedButton2->text(), "Отмечено: 0");
    EXPECT_EQ(lookup.RxSpeedButton2->toolTip(), "Несколько строк можно отметить клавишей Ins");

    refs.Locate("CODE", {"R2"});
    lookup.Grid->setFocus();
    // The cursor stands on R2, the second of three rows. The key both records that row's CODE and
    // steps to R3, so repeated presses can mark a run of rows.
    QTest::keyClick(lookup.Grid, Qt::Key_Insert);
    EXPECT_EQ(marked.Keys(), QStringList{"R2"});
    EXPECT_EQ(refs.FieldByName("CODE")->AsString(), "R3") << "the mark moves on";
    EXPECT_EQ(lookup.RxSpeedButton2->text(), "Отмечено: 1");
    EXPECT_EQ(lookup.RxSpeedButton2->palette().color(QPalette::ButtonText), QColor(Qt::red));
    EXPECT_FALSE(lookup.Logic().IncrementalOn()) << "Ins is no search key";
    // Asks the grid's model the way a view does when painting. An unmarked row returns an invalid
    // value, which leaves the usual text colour in place.
    const auto colour = [&](int row) { return lookup.Grid->model()->index(row, 0).data(Qt::ForegroundRole); };
    EXPECT_FALSE(colour(0).isValid());
    EXPECT_EQ(colour(1).toUInt(), 255u) << "the marked row in the mark colour";

    QAction* all = nullptr;
    for (QAction* a : lookup.PopupMenu2->actions())
        if (a->shortcut() == QKeySequence("Ctrl+A"))
            all = a;
    ASSERT_TRUE(all);
    EXPECT_EQ(all->text(), "Отметить все");
    QTest::keyClick(lookup.Grid, Qt::Key_A, Qt::ControlModifier);
    // The list keeps the order of marking: R2 was there first and is not added twice, then R1 and
    // R3 follow in row order.
    EXPECT_EQ(marked.Keys(), (QStringList{"R2", "R1", "R3"}));
    EXPECT_EQ(lookup.RxSpeedButton2->text(), "Отмечено: 3");
    EXPECT_EQ(refs.FieldByName("CODE")->AsString(), "R3") << "back on the row it stood on";
    EXPECT_EQ(lookup.MarkedRowColor(0), QColor(Qt::red));
    SaveScreenshot(&lookup, "query_lookup_marked");

    // The counter toggles the current row.
    lookup.RxSpeedButton2->click();
    // The current row is R3, which is already marked, so the click takes it off and the count
    // falls from 3 to 2.
    EXPECT_EQ(marked.Count(), 2);
    EXPECT_EQ(lookup.RxSpeedButton2->text(), "Отмечено: 2");
}

TEST_F(QueryFormTest, TheLookupCommandFillsTheCell)
{
    Rows();
    Save();
    auto w = Open("ROWS");
    w->Grid->SetSelectedIndex(4);
    // The logic is told of the entered column directly, so no focus change is needed. The command
    // is on for REF, off for NAME, and the window is left on REF for the run below.
    w->Logic().ColumnEntered(w->ColumnDesc(4));
    EXPECT_TRUE(w->Action(QfCmd::Lookup)->isEnabled());
    w->Logic().ColumnEntered(w->ColumnDesc(1));
    EXPECT_FALSE(w->Action(QfCmd::Lookup)->isEnabled());
    w->Logic().ColumnEntered(w->ColumnDesc(4));
    TModalPresenterScope modal([&](QDialog& d) {
        auto& lookup = dynamic_cast<TQueryLookupForm&>(d);
        // Stands for the user's choice: the row is picked in the lookup's own dataset and OK is
        // clicked, whose result ends the modal run.
        lookup.Query()->Locate("CODE", {"R3"});
        lookup.OkBtn->click();
        return lookup.result();
    });
    w->Query()->First();
    w->RunCommand(QfCmd::Lookup);
    EXPECT_EQ(w->Query()->FieldByName("REF")->AsString(), "R3");
    EXPECT_EQ(w->Query()->FieldByName("REFNAME")->AsString(), "третий") << "the link group follows";
    // The chosen values are put into the row but not posted. The user can still cancel them.
    EXPECT_EQ(w->Query()->State(), dsEdit);
}

TEST_F(QueryFormTest, EditingTheReferenceBookGoesToItsTableForm)
{
    Rows();
    TQueryInfo& refq = *m_infos.back();
    // Has to be set before Save to get into the catalogue. It is enough to enable the edit button
    // although the query itself is not editable.
    refq.EditForm = "REFFORM";
    Save();
    TKQuery refs;
    TQueryLookupForm lookup(nullptr, &refs, OpenRefs(refs));
    ASSERT_TRUE(lookup.CreateLookup());
    lookup.show();
    EXPECT_EQ(lookup.Logic().Info().EditForm, "REFFORM");
    EXPECT_TRUE(lookup.EditBtn->isEnabled()) << "not editable, but a table form is named";
    // No table-form catalogue here: its error is shown, the window stays.
    lookup.EditBtn->click();
    ASSERT_EQ(Texts().size(), 1);
    EXPECT_TRUE(Texts()[0].contains("табличных форм")) << Texts()[0].toStdString();
    EXPECT_FALSE(Texts()[0].contains("Правка справочника")) << "no service is missing";
    EXPECT_TRUE(lookup.isVisible());
    // The failed attempt must not leave the lookup unusable: its query is still open and the user
    // can go on choosing.
    EXPECT_TRUE(refs.Active());
}

TEST_F(QueryFormTest, OkOnAnEmptyLookupBeepsAndStays)
{
    Rows();
    Save();
    TKQuery refs;
    TQueryLookupForm lookup(nullptr, &refs, OpenRefs(refs, "SELECT CODE, TITLE FROM REFS WHERE 1 = 0"));
    ASSERT_TRUE(lookup.CreateLookup());
    lookup.show();
    lookup.OkBtn->click();
    EXPECT_TRUE(lookup.isVisible());
    // The result is still the dialog's initial value and the window is visible, so the click
    // neither accepted nor closed it.
    EXPECT_EQ(lookup.result(), 0);
}


TEST_F(QueryFormTest, ColumnsEditUnderTheirMasks)
{
    TQueryInfo& info = Rows();
    info.Columns.GetItem(1)->EditFormat = "LL-00;1;_";
    Save();
    auto w = Open("ROWS");
    const QString mask = QtInputMask("LL-00;1;_");
    // The expected mask comes from the same converter the test compares against. Without this line
    // two empty strings would agree and prove nothing.
    ASSERT_FALSE(mask.isEmpty());
    EXPECT_EQ(w->Grid->GetEditMask(0, 1), mask) << "NAME";
    EXPECT_EQ(w->Grid->GetEditMask(0, 0), QString()) << "ID has none";
}

TEST_F(QueryFormTest, MovedColumnsReorderTheDescriptionAndTheNextWindow)
{
    Rows();
    Save();
    // Lists the description's columns, hidden ones included, while the grid knows only the shown
    // ones. Comparing with this list shows where GRP went.
    auto names = [](const TQueryInfo& info) {
        QStringList n;
        for (const auto& c : info.Columns)
            n << c->FieldName;
        return n;
    };
    auto w = Open("ROWS");
    // NAME dropped on NOTE; the hidden GRP keeps its place.
    w->Grid->ColumnMoved(1, 3);
    // The grid shows ID, NAME, AMOUNT, NOTE, REF, REFNAME, so moving 1 to 3 puts NAME right behind
    // NOTE. The move is carried over to the description, where GRP sits between and is not
    // counted.
    const QStringList once{"ID", "GRP", "AMOUNT", "NOTE", "NAME", "REF", "REFNAME"};
    EXPECT_EQ(names(w->Logic().Info()), once);
    EXPECT_EQ(names(*GlobalQueryMan().FindQueryInfo("ROWS", 0)), once) << "the catalogue's description follows";
    // Grid column 5 is REFNAME. It goes to the front, and the hidden GRP still follows ID.
    w->Grid->ColumnMoved(5, 0);
    EXPECT_EQ(names(w->Logic().Info()), QStringList({"REFNAME", "ID", "GRP", "AMOUNT", "NOTE", "NAME", "REF"}));
    // No Save comes before this, so the new order can only come from the catalogue's description
    // in memory, which the first window changed.
    auto next = Open("ROWS");
    QStringList shown;
    for (int i = 0; i < next->Grid->Columns().Count(); ++i)
        shown << next->Grid->Columns().Items(i)->FieldName();
    EXPECT_EQ(shown, QStringList({"REFNAME", "ID", "AMOUNT", "NOTE", "NAME", "REF"}));
}

namespace {
// Stands in for the runner of event procedures. It notes each name and reports success; the
// overload that takes a plain dataset also keeps the control and the dataset it was called with.
struct TRunRecorder : ITfEventProcedures {
    QStringList Runs;
    QObject* Control = nullptr;
    TDataSet* Object = nullptr;
    bool RunTfEventProcedure(const QString& procedure, TXTable&, bool) override
    {
        Runs << procedure;
        return true;
    }
    bool RunTfEventProcedure(const QString& procedure, TDataSet* object, const TTfEventRun& run) override
    {
        Runs << procedure;
        Control = run.Control;
        Object = object;
        return true;
    }
    bool RunFieldEventProcedure(const QString&, const QString&, TXTable&, const QString&) override { return true; }
};
}  // namespace

TEST_F(QueryFormTest, DescriptionToolButtonsRunTheirProcedures)
{
    TQueryInfo& info = Rows();
    // Adds one button description. The call order below sets the order in the bar, which the
    // position checks rely on.
    auto add = [&info](const QString& id, const QString& hint, const QString& action, bool hidden) {
        TTfToolItem* item = info.ToolBar.Add();
        item->ButtonId = id;
        item->Hint = hint;
        item->Action = action;
        item->Hidden = hidden;
    };
    add("7", "Пересчёт", "RECALC", false);
    add("8", "Скрытая", "HIDDEN", true);
    add("9", "Пустая", "", false);
    Save();
    TRunRecorder procedures;
    TServiceScope<ITfEventProcedures> scope{&procedures};
    auto w = Open("ROWS");
    w->show();
    ASSERT_TRUE(w->ToolButton(7) && w->ToolButton(8) && w->ToolButton(9));
    EXPECT_EQ(w->ToolButton(7)->toolTip(), "Пересчёт");
    EXPECT_FALSE(w->ToolButton(8)->isVisible());
    EXPECT_EQ(w->ToolButton(7)->x(), 2);
    // The hidden button keeps its room: button 9 starts where button 8 ends, so hiding one does
    // not shift those after it.
    EXPECT_EQ(w->ToolButton(9)->x(), w->ToolButton(8)->x() + w->ToolButton(8)->width());
    // This button has an empty action. The click comes first, while the list of runs is still
    // empty, so a wrong run would be seen at once.
    w->ToolButton(9)->click();
    EXPECT_TRUE(procedures.Runs.isEmpty()) << "no procedure, nothing run";
    w->ToolButton(7)->click();
    EXPECT_EQ(procedures.Runs, QStringList{"RECALC"});
    EXPECT_EQ(procedures.Object, w->Query()) << "over the window's query";
    EXPECT_EQ(procedures.Control, w->ToolButton(7));
    EXPECT_TRUE(Texts().isEmpty()) << Texts().join("\n").toStdString();
    SaveScreenshot(w.get(), "query_tool_buttons");

    // An identifier that is not a number fails the window.
    m_infos.clear();
    Rows().ToolBar.Add()->ButtonId = "x1";
    Save();
    TQueryForm bad(GlobalQueryMan().FindQueryInfo("ROWS", 0));
    // The number is read while the window is being created, so the constructor above succeeds and
    // Create is what throws.
    EXPECT_THROW(bad.Create(), Exception);
}

TEST_F(QueryFormTest, PasteAndRefresh)
{
    Rows();
    TQueryInfo& plain = Add("PLAIN", "SELECT ID, NAME FROM T");
    AddField(plain, "ID", "Номер", 4)->Unique = true;
    AddField(plain, "NAME", "Имя", 1);
    AddColumn(plain, "ID", "Номер");
    AddColumn(plain, "NAME", "Имя");
    Save();
    auto w = Open("ROWS");
    w->Query()->Locate("ID", {2});
    w->Grid->SetSelectedIndex(1);
    // The empty clipboard is tried first, while the row is still in browse state. A paste that
    // began an edit before looking at the text would be caught here.
    QApplication::clipboard()->setText(QString());
    w->RunCommand(QfCmd::Paste);
    EXPECT_EQ(w->Query()->State(), dsBrowse) << "an empty text changes nothing";
    QApplication::clipboard()->setText("Павлов");
    w->RunCommand(QfCmd::Paste);
    EXPECT_EQ(w->Query()->FieldByName("NAME")->AsString(), "Павлов");
    // The paste changes only the row in the dataset. The command then posts it, and this query
    // does not cache, so the table has it at once.
    w->RunCommand(QfCmd::Post);
    EXPECT_EQ(Db("SELECT NAME FROM T WHERE ID = 2"), "Павлов");

    // A window that cannot edit takes no paste.
    auto readOnly = Open("PLAIN");
    readOnly->Grid->SetSelectedIndex(1);
    // The clipboard still holds the name from before, so it is the window's lack of editing that
    // refuses the paste and not an empty text.
    readOnly->RunCommand(QfCmd::Paste);
    EXPECT_EQ(readOnly->Query()->State(), dsBrowse);

    // Refresh reads the rows again and stays on the row by its unique key.
    fb.Exec("UPDATE T SET NAME = 'Заново' WHERE ID = 3");
    // The table was changed behind the window's back. The refresh must bring the new name and find
    // row 3 again through ID, the field flagged unique.
    readOnly->Query()->Locate("ID", {3});
    readOnly->RunCommand(QfCmd::Refresh);
    EXPECT_EQ(readOnly->Query()->FieldByName("ID")->AsInteger(), 3);
    EXPECT_EQ(readOnly->Query()->FieldByName("NAME")->AsString(), "Заново");
}

TEST_F(QueryFormTest, ParameterValuesCaptionsAndACancelledParameterDialog)
{
    TQueryInfo& info = Add("BYP", "SELECT ID, NAME FROM T WHERE ID >= :FROM_ID");
    AddField(info, "ID", "Номер", 4)->Unique = true;
    AddColumn(info, "ID", "Номер");
    TQueryParam* from = info.Params.Add();
    from->Name = "FROM_ID";
    from->Type = 4;
    from->Value = "1";
    Save();
    // Lines beyond the parameters are left.
    GlobalQueryMan().SetParamValuesByAlias("BYP", {"4", "лишнее"});
    // Holds the catalogue's own description, so later changes by alias and the ResultWindow set by
    // the calls below are seen through it.
    auto byp = GlobalQueryMan().FindQueryInfo("BYP", 0);
    ASSERT_EQ(byp->Params.Count(), 1);
    EXPECT_EQ(byp->Params.GetItem(0)->Value, "4");
    // Absent parameters take their line too.
    TQueryInfo local;
    local.Params.Add()->Absent = true;
    local.Params.Add()->Name = "B";
    // Lines go to the parameters by position: the absent one takes "1", B takes "2", and "3" has
    // no parameter and is dropped.
    GlobalQueryMan().SetParamValues(local, {"1", "2", "3"});
    EXPECT_EQ(local.Params.GetItem(0)->Value, "1");
    EXPECT_EQ(local.Params.GetItem(1)->Value, "2");
    EXPECT_EQ(local.Params.Count(), 2);

    GlobalQueryMan().SetQueryCaption("BYP", "Начиная с номера");
    GlobalQueryMan().SetQueryCaption("NOWHERE", "Никуда");
    EXPECT_EQ(boxes.Boxes.size(), 1u) << "an unknown name is reported";

    int asked = 0;
    int answer = QDialog::Rejected;
    TModalPresenterScope modal([&](QDialog&) {
        ++asked;
        return answer;
    });
    EXPECT_EQ(GlobalQueryMan().CreateQueryFormByAlias("BYP", false), nullptr) << "cancelled: no window";
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(byp->ResultWindow);
    // With true as the second argument the parameter dialog is skipped and the stored value is
    // used. That value is "4" by now, so the window shows one row.
    QObject* made = GlobalQueryMan().CreateQueryFormByAlias("BYP", true);
    EXPECT_EQ(asked, 1) << "not asked";
    EXPECT_EQ(byp->ResultWindow.data(), made);
    auto* form = qobject_cast<TQueryForm*>(made);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), "Начиная с номера");
    EXPECT_EQ(Column(form->Query(), "ID"), QStringList({"4"}));
    delete form;
}

TEST(QueryViewer, KeepsItsPlaceAndListWidth)
{
    // Spans both windows: the first writes its place on closing and the second reads it. A scope
    // for each would lose the values in between.
    TTempUserSettings settings;
    {
        TfrmView view;
        view.show();
        // Within the screen: a place the screen cannot hold is moved onto it.
        view.setGeometry(40, 50, 700, 420);
        view.findChild<QSplitter*>("RxSplitter1")->setSizes({200, 600});
        QApplication::processEvents();
        // Closing is the moment the place and list width are stored. The block then destroys the
        // first window, so nothing but the stored settings can reach the second.
        view.close();
    }
    EXPECT_TRUE(RegValueExists(TfrmView::StorageKey(), "ListWidth"));
    TfrmView again;
    again.show();
    QApplication::processEvents();
    EXPECT_EQ(again.size(), QSize(700, 420));
    EXPECT_EQ(again.List->width(), 200);
}

// ---------------------------------------------------------------- small windows

TEST_F(QueryFormTest, TheChooserAndTheViewer)
{
    Rows();
    // This query is in a named group, unlike the two from Rows(). That makes three entries in the
    // chooser and one whose chosen name needs a prefix.
    TQueryInfo& other = Add("OTHER", "SELECT ID FROM T");
    other.Group = "Отчеты";
    other.Caption = "А отчёт";
    Save();
    TSelQueryForm chooser(nullptr, false, dir.filePath("queries.dat"));
    chooser.show();
    EXPECT_EQ(chooser.StatusLabel->text(), "3 шаблон(а,ов)");
    EXPECT_EQ(chooser.cbGroup->itemText(0), "");
    SaveScreenshot(&chooser, "query_chooser");
    // "Основная" gives the bare alias.
    chooser.ListBox->setCurrentIndex(chooser.ListBox->model()->index(1, 0));
    QString alias, caption;
    chooser.GetItemTexts(1, alias, caption);
    EXPECT_EQ(alias, "REFQ");
    chooser.OkClick();
    EXPECT_EQ(chooser.ChosenName, "REFQ");
    EXPECT_EQ(chooser.ChosenCaption, "Справочник");
    // Sorting by caption keeps the row.
    chooser.SectionClick(1);
    EXPECT_EQ(chooser.SortColumn(), 1);
    // The current row is asked for again because sorting can give the same query another row
    // number. Its alias must still be REFQ.
    chooser.GetItemTexts(chooser.ListBox->currentIndex().row(), alias, caption);
    EXPECT_EQ(alias, "REFQ");
    // Now sorted by caption, the first row is the entry whose caption begins with the first letter
    // of the alphabet.
    chooser.GetItemTexts(0, alias, caption);
    EXPECT_EQ(caption, "А отчёт");
    chooser.OkClick();
    chooser.ListBox->setCurrentIndex(chooser.ListBox->model()->index(0, 0));
    chooser.OkClick();
    EXPECT_EQ(chooser.ChosenName, "Отчеты.OTHER");

    TfrmView view;
    view.List->addItem(QStringLiteral("• ROWS"));
    view.Memo->setPlainText("• ROWS [Строки] БД: QFDB\n\nSELECT ID FROM T\n" + QString(70, u'-'));
    view.show();
    view.ShowFindBar();
    view.eTexToFind->setText("select");
    // The search starts from the text cursor, and a find leaves the cursor at the match. It is
    // moved back before each further search, or a miss could come from the position and not from
    // the rule tested.
    view.Memo->moveCursor(QTextCursor::Start);
    EXPECT_TRUE(view.FindText()) << "any case while the check box is off";
    view.cbMachCase->setChecked(true);
    view.Memo->moveCursor(QTextCursor::Start);
    EXPECT_FALSE(view.FindText());
    view.Memo->moveCursor(QTextCursor::End);
    view.cbMachCase->setChecked(false);
    // From the end of the text a downward search has nothing left to look through, so a hit here
    // shows that the direction is obeyed.
    view.rbUp->setChecked(true);
    EXPECT_TRUE(view.FindText()) << "upwards from the end";
    SaveScreenshot(&view, "query_viewer");
    const QString file = dir.filePath("all.sql");
    EXPECT_TRUE(view.SaveTo(file));
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(saved.readAll()).contains("SELECT ID FROM T"));
}

// The print command opens the grid's standard report under "QFORMS" or,
// when the query names report templates, the print menu in mode 1; the
// MS Excel command exports the grid under the caption as a query form's,
// and the print menu's MS Excel road asks the same right as the command.
TEST_F(QueryFormTest, PrintAndExcelGoToTheGridServices)
{
    Rows();
    TQueryInfo& reports = Add("REPS", "SELECT ID, NAME FROM T");
    reports.Caption = "С отчетами";
    reports.ReportTemplates = "R1;R2";
    // Mode 1 admits only listed users and the list is left empty, so the export is refused whoever
    // runs the test.
    reports.ExcelAccess = 1;  // only the listed users, and nobody is
    AddField(reports, "ID", "Номер", 4);
    AddField(reports, "NAME", "Имя", 1);
    AddColumn(reports, "NAME", "Имя");
    Save();
    QStringList settings, menus, exports;
    // The hooks take the place of the report, the print menu and the export, and note what each
    // would receive. They must be in place before a command runs.
    THookScope<ITfGridReport> settingsScope{[&](QObject* window, const QString& caption) {
        auto* owner = dynamic_cast<IGridOwner*>(window);
        ASSERT_NE(owner, nullptr);
        settings << caption + u'|' + owner->PrintSettingsSection() + u'|' + owner->PrintSettingsAlias();
    }};
    THookScope<IGridPrintMenu> menuScope{[&](QObject* window, int mode, const QString& items) {
        auto* owner = dynamic_cast<IGridOwner*>(window);
        menus << QString::number(mode) + u'|' + items + u'|' + owner->PrintAlias() + u'|' + owner->PrintTemplates();
        return 0;
    }};
    THookScope<IGridExcelExport> excelScope{[&](IGridOwner& owner, const QString& title) {
        exports << title + u'|' + owner.GridSourceKind() + owner.GridSourceName();
    }};

    auto rows = Open("ROWS");
    rows->RunCommand(QfCmd::Print);
    EXPECT_EQ(settings, QStringList{rows->windowTitle() + "|QFORMS|ROWS"});
    EXPECT_TRUE(menus.isEmpty());
    rows->RunCommand(QfCmd::Excel);
    EXPECT_EQ(exports, QStringList{rows->windowTitle() + "|Запросная форма Основная.ROWS"});
    EXPECT_TRUE(rows->GridMayExport(TfExportKind::Excel));
    EXPECT_TRUE(rows->GridIsQuery());
    EXPECT_EQ(rows->GridDataSet(), rows->Query());
    EXPECT_EQ(rows->GridTable(), nullptr);
    // Every shown column carries its description, as the standard report needs.
    const std::vector<TGridColumnFacts> columns = rows->GridColumns();
    ASSERT_EQ(int(columns.size()), rows->Grid->Columns().Count());
    for (const TGridColumnFacts& c : columns) {
        // The description and the field are paired by name, so a column shifted against its
        // description would show up here.
        ASSERT_TRUE(c.TfColumn);
        EXPECT_EQ(c.TfColumn->FieldName, c.Field->FieldName());
    }

    auto withTemplates = Open("REPS");
    withTemplates->RunCommand(QfCmd::Print);
    EXPECT_EQ(menus, QStringList{"1|Стандартный отчет по запросной форме|REPS|R1;R2"});
    // Still the single entry from the first window: with templates named, the print command goes
    // to the menu and does not open the report settings as well.
    EXPECT_EQ(settings.size(), 1);
    // No right: the command is off and every road is refused.
    EXPECT_FALSE(withTemplates->Action(QfCmd::Excel)->isEnabled());
    EXPECT_FALSE(withTemplates->GridMayExport(TfExportKind::Excel));
    // Running the command directly goes past the disabled menu action, so the right has to be
    // asked again inside. The count of exports stays at one.
    withTemplates->RunCommand(QfCmd::Excel);
    EXPECT_EQ(exports.size(), 1);
    EXPECT_EQ(withTemplates->GridSourceName(), "Основная.REPS");
}
