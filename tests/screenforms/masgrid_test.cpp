// The grid of a grid place on real Firebird tables: the link to its master
// grid, master keys given at posting, restrictions from formulas, totals
// into places, columns set from places and the announcements of changes.
#include "../tables/XTableWriteFixture.h"
#include "MasObTestUtil.h"

#include "evaluator/Evaluate.h"
#include "screenforms/BoundControls.h"
#include "screenforms/MasGrid.h"
#include "screenforms/PlaceActions.h"
#include "screenforms/PlaceControls.h"
#include "tables/MasterDetailFilter.h"
#include "tables/SavePos.h"

namespace {

// A grid as its logic sees it: its data set, the messages it sent its form
// and the errors it showed.
class TTestGrid : public IMasGridControl, public IMestoControl, public IMasGridView {
    // Declared ahead of Logic, which is handed a reference to it: members are built in order of
    // declaration and destroyed in reverse, so the table exists for the logic's whole life.
    TXTable m_table;

public:
    // The object hands itself to Logic twice because it plays several of the interfaces the logic
    // talks to. Sent, Errors, Refreshes and Shown are declared after Logic and do not exist yet
    // while its constructor runs, so a call back from there must not touch them.
    TTestGrid(TMesto* place, TMasOb* masOb, const TTblInfo& info) : Logic(*this, *this, place, masOb, m_table)
    {
        m_table.SetTblInfo(&info);
        // The place points back to its grid; this is how a detail, knowing just the full name of
        // its master's place, gets to the master grid. A grid without a place stays unbound.
        if (place)
            place->Control = this;
    }
    void Open() { Logic.Open(); }
    // Reads one column as text over the rows the table currently lets through, so an active master
    // link or restriction shows up in the result. The table must be open.
    QStringList Column(const char* name)
    {
        QStringList values;
        // The walk ends behind the last row. Without the saved position a check of the current
        // record made after Column() would look at the wrong row.
        TLocal_SavePos keep(&m_table);
        for (m_table.First(); !m_table.Eof(); m_table.Next())
            values << m_table.FieldByName(QString::fromUtf8(name))->AsString();
        keep.Restore();
        return values;
    }

    TMasGridLogic Logic;
    QStringList Sent;
    QStringList Errors;
    int Refreshes = 0;
    // The answer of Showing(). It stays true in these tests, so the logic sees a visible grid.
    bool Shown = true;

    // The interface asks for a changeable table from a const method, hence the cast; m_table
    // itself is not const, so writing through the pointer is well defined.
    TXTable* Table() const override { return const_cast<TXTable*>(&m_table); }
    bool Active() const override { return m_table.Active(); }
    // Counts before it reads again, which lets a test tell a reload requested by another grid from
    // a reload of the table itself.
    void Refresh() override
    {
        ++Refreshes;
        m_table.Requery();
    }
    TMasGridLogic* GridLogic() override { return &Logic; }
    qintptr RefreshFromPlace() override { return 0; }
    void NotifyPlaceChanged(const QString&) override {}
    // Kept in the order sent. A place's name means that a total was written into it, an empty name
    // that the grid's own data changed.
    void NotifyForm(const QString& name) override { Sent << name; }
    // Errors are collected instead of thrown, so a test that does not look at this list would pass
    // over a failure inside the logic.
    void ShowError(const std::exception& error) override { Errors << QString::fromUtf8(error.what()); }
    bool Showing() const override { return Shown; }
};

// The detail follows the master by its MID; both open.
void OpenLinked(TTestGrid& master, TTestGrid& detail)
{
    // The master needs a place here, since its name is all the detail is given. MasterLink holds
    // the master's field on its first line and the detail's on the second: with the master on ID 7
    // the detail shows the rows of D whose MID is 7. The master opens first so that it has a
    // current row when the detail looks for its key.
    detail.Logic.MasterPlace = master.Logic.Place->FullName();
    detail.Logic.MasterLink = QStringLiteral("ID\nMID");
    master.Open();
    detail.Open();
}

// Any other control bound to a place.
class TPlainControl : public IMestoControl {
public:
    // Answers 0, as a control that has nothing to pass on to its form; the call itself is still
    // counted.
    qintptr RefreshFromPlace() override
    {
        ++Refreshes;
        return 0;
    }
    void NotifyPlaceChanged(const QString&) override {}
    int Refreshes = 0;
};

// A formula edit as its logic sees it.
class TFieldEdit : public IMasEditView, public IMestoControl {
public:
    // The place must not be null: it is bound without a check. As in TTestGrid, the fields after
    // Logic are not built yet while the logic's constructor runs.
    TFieldEdit(TMesto* place, TMasOb* masOb) : Logic(*this, this, place, masOb) { place->Control = this; }
    TMValue ShownValue() const override { return Shown; }
    void ShowValue(const TMValue& value) override { Shown = value; }
    void SetHintText(const QString&) override {}
    void ShowError(const std::exception& error) override { Errors << QString::fromUtf8(error.what()); }
    void Notify(const QString& name) override { Sent << name; }
    qintptr RefreshFromPlace() override { return Logic.RefreshFromPlace() ? 1 : 0; }
    void NotifyPlaceChanged(const QString&) override {}

    TMasEditLogic Logic;
    TMValue Shown;
    QStringList Sent;
    QStringList Errors;
};

// Gives 42 for whatever text it is asked to run and writes the text down. A test can thus check
// both what the grid hands over for a total and that the answer ends up in the place.
class TTotalsProcedures : public IBPActionRunner {
public:
    bool HasProcedure(const QString&) override { return false; }
    void Run(TBPActionCall&) override {}
    QString RunGridProcedure(const QString& text, TXTable&, TMasOb&) override
    {
        Ran << text;
        return QStringLiteral("42");
    }
    QStringList Ran;
};

// Gives each test its own places array and two linked tables: M with the single row 7, and D with
// rows 1 and 2 under master 50 and rows 3 and 4 under master 7. No row of M has the key 50 at the
// start.
class MasGridTest : public xwrite::TWriteFixture {
protected:
    MasGridTest()
    {
        // Old paths go first, so that "MASOB.DAT" is looked for in the temporary directory and
        // nowhere else.
        ClearDatFilePaths();
        RegisterDatFilePath(QStringLiteral("MASOB.DAT"), dir.filePath(QStringLiteral("MASOB.DAT")));
        // Drops bases that may be left over before the new set is made. The function scopes and
        // the function list after it serve the formulas the tests evaluate.
        FreeMBases();
        CreateMBases();
        CreateBaseFunctionScopes();
        CreateUserFunctionList();
        Db.Exec("CREATE TABLE M (ID INTEGER NOT NULL, NAME VARCHAR(20), CONSTRAINT PK_M PRIMARY KEY (ID))");
        Db.Exec("CREATE TABLE D (ID INTEGER NOT NULL, MID INTEGER, QTY INTEGER, CONSTRAINT PK_D PRIMARY KEY (ID))");
        Db.Exec("INSERT INTO M VALUES (7, 'семь')");
        Db.Exec("INSERT INTO D VALUES (1, 50, 10)");
        Db.Exec("INSERT INTO D VALUES (2, 50, 20)");
        Db.Exec("INSERT INTO D VALUES (3, 7, 30)");
        Db.Exec("INSERT INTO D VALUES (4, 7, 40)");
        // The descriptions must match the CREATE TABLE statements above. The number after a field
        // name is its type, 0 for the INTEGER columns and 1 for the VARCHAR; the last argument
        // names the key.
        xwrite::DescribeTable(MInfo, "M", {{"ID", 0}, {"NAME", 1}}, "ID");
        xwrite::DescribeTable(DInfo, "D", {{"ID", 0}, {"MID", 0}, {"QTY", 0}}, "ID");
    }
    ~MasGridTest() override
    {
        // Takes down in the reverse order of the constructor. The body runs before the members are
        // destroyed, so the temporary directory is still there meanwhile.
        DestroyUserFunctionList();
        DestroyBaseFunctionScopes();
        FreeMBases();
        ClearDatFilePaths();
    }
    // Puts a place into group G, so "SUM" is reached as "G@SUM". If the name is taken, AddMesto
    // answers with the place already there: a loop that adds "DETAIL" on each pass keeps working
    // on one place, and just its value is set again.
    TMesto* Add(const QString& name, const QString& base, const TMValue& value = TMValue(),
                const QString& field = QString())
    {
        TMesto* place =
            masOb.AddMesto(MakeRef<TMesto>(TMName(name, QStringLiteral("G"), base, name, field, QString(), {}), 0));
        // Set after adding, so the given value replaces whatever the base put there; without an
        // argument the value becomes an empty TMValue.
        place->Value = value;
        return place;
    }

    QTemporaryDir dir;
    TTblInfo MInfo, DInfo;
    TMasOb masOb;
};

}  // namespace

// The place of the master decides the outcome. A control that is no grid lets the detail open
// unlinked with its four rows, while a place without a control and a name that does not exist end
// in the same kind of error.
TEST_F(MasGridTest, MasterLinkByTheMastersControl)
{
    TPlainControl plain;
    Add(QStringLiteral("PLAIN"), QStringLiteral("NUMBER"))->Control = &plain;
    Add(QStringLiteral("FREE"), QStringLiteral("NUMBER"));
    // A null error means that Open() has to succeed.
    struct Case {
        const char* master;
        const char* error;
    };
    const Case cases[] = {
        {"G@PLAIN", nullptr},
        {"G@FREE", "Ошибка в настройке связи с главной таблицей:\nЭМОМ 'G@FREE' не используется в ЭФ"},
        {"G@NONE", "Ошибка в настройке связи с главной таблицей:\nЭМОМ 'G@NONE' не используется в ЭФ"},
    };
    for (const Case& c : cases) {
        TTestGrid detail(Add(QStringLiteral("DETAIL"), QStringLiteral("GRID")), &masOb, DInfo);
        detail.Logic.MasterPlace = QString::fromUtf8(c.master);
        detail.Logic.MasterLink = QStringLiteral("ID\nMID");
        try {
            detail.Open();
            EXPECT_EQ(c.error, nullptr) << c.master;
            EXPECT_EQ(detail.Table()->RecordCount(), 4) << "no filter: every row";
        } catch (const Exception& e) {
            // An unexpected exception is compared with an empty text and so fails the test too,
            // instead of passing a null pointer on.
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.error ? c.error : "")) << c.master;
        }
        // Checked after success and failure alike: a link that could not be made must leave
        // neither a filter nor a master source behind.
        EXPECT_EQ(FindMasterDetailFilter(*detail.Table()), nullptr) << c.master;
        EXPECT_EQ(detail.Table()->MasterSource, nullptr) << c.master;
        EXPECT_EQ(detail.Logic.MasterGrid(), nullptr) << c.master;
    }
}

// Follows one key through a post: the new master row is entered as 50, which matches MID 50 of
// detail rows 1 and 2, and is written as 100. The logic has to notice the difference and carry it
// over to those two rows.
TEST_F(MasGridTest, AMasterKeyGivenAtPostingMovesItsDetailRows)
{
    TTestGrid master(Add(QStringLiteral("MASTER"), QStringLiteral("GRID")), &masOb, MInfo);
    TTestGrid detail(Add(QStringLiteral("DETAIL"), QStringLiteral("GRID")), &masOb, DInfo);
    OpenLinked(master, detail);
    EXPECT_EQ(detail.Logic.MasterGrid(), &master);
    EXPECT_EQ(detail.Column("ID"), (QStringList{"3", "4"}));

    // The key comes when the record is written (the handler that was there
    // first gives it); the rows entered under the temporary key follow.
    master.Table()->OnRecordCheck = [](TXTable* table) { table->FieldByName(QStringLiteral("ID"))->SetAsInteger(100); };
    // Comes after the handler is assigned. The other way round, the assignment would overwrite
    // what the logic had put into the same event.
    master.Logic.InstallEvents();
    master.Table()->Append();
    master.Table()->FieldByName(QStringLiteral("ID"))->SetAsInteger(50);
    // The master's key was changed in an unposted record, so the detail is read again by hand to
    // pick up 50.
    detail.Table()->Requery();
    EXPECT_EQ(detail.Column("ID"), (QStringList{"1", "2"}));
    master.Table()->Post();

    // Asks the server and not the grid, whose link would hide rows 3 and 4. The inner ORDER BY
    // makes the list follow the detail IDs 1 to 4.
    EXPECT_EQ(ServerText(QStringLiteral("SELECT LIST(MID, ',') FROM (SELECT MID FROM D ORDER BY ID)")),
              QStringLiteral("100,100,7,7"))
        << "another master's rows stay";
    EXPECT_EQ(detail.Column("ID"), (QStringList{"1", "2"})) << "the detail follows the new key";
    EXPECT_TRUE(detail.Logic.DataChanged);
    EXPECT_EQ(master.Sent, QStringList{QString()}) << "the form learns its data changed";
    EXPECT_TRUE(master.Errors.isEmpty()) << master.Errors.join('\n').toStdString();
}

// The master is renumbered before its detail, because the detail's links have to end up at the
// master's new keys. The last part repeats the attempt on a table without a generator.
TEST_F(MasGridTest, RenumberingGivesEveryRowANewKeyAndTheDetailsFollowTheirMaster)
{
    Db.Exec("CREATE TABLE RM (ID INTEGER NOT NULL, NAME VARCHAR(20), CONSTRAINT PK_RM PRIMARY KEY (ID))");
    Db.Exec("CREATE TABLE RD (ID INTEGER NOT NULL, MID INTEGER, CONSTRAINT PK_RD PRIMARY KEY (ID))");
    Db.Exec("CREATE GENERATOR RM_GEN");
    // A generator is raised before its value is handed out, so the first new key of RM is 101, and
    // that of RD is 201.
    Db.Exec("SET GENERATOR RM_GEN TO 100");
    Db.Exec("CREATE GENERATOR RD_GEN");
    Db.Exec("SET GENERATOR RD_GEN TO 200");
    Db.Exec("INSERT INTO RM VALUES (1, 'a')");
    Db.Exec("INSERT INTO RM VALUES (2, 'b')");
    // Each text is an ID and a MID. Row 4 points to master 9, which RM does not have, to show a
    // link that must stay as it is.
    for (const char* row : {"1, 1", "2, 2", "3, 1", "4, 9"})
        Db.Exec(QStringLiteral("INSERT INTO RD VALUES (%1)").arg(QString::fromUtf8(row)));
    TTblInfo rm, rd;
    xwrite::DescribeTable(rm, "RM", {{"ID", 0, 15}, {"NAME", 1}}, "ID");
    xwrite::DescribeTable(rd, "RD", {{"ID", 0, 15}, {"MID", 0}}, "ID");
    TTestGrid master(Add(QStringLiteral("MASTER"), QStringLiteral("GRID")), &masOb, rm);
    TTestGrid detail(Add(QStringLiteral("DETAIL"), QStringLiteral("GRID")), &masOb, rd);
    OpenLinked(master, detail);
    // Stands on the second row, since on the first one a position lost during the renumbering
    // would go unnoticed.
    ASSERT_TRUE(master.Table()->Locate(QStringLiteral("ID"), {2}));
    EXPECT_EQ(detail.Column("ID"), QStringList{"2"});

    master.Logic.RenumberKeys();
    EXPECT_EQ(ServerText(QStringLiteral("SELECT LIST(ID || ':' || NAME, ',') FROM (SELECT ID, NAME FROM RM ORDER BY ID)")),
              QStringLiteral("101:a,102:b"));
    EXPECT_EQ(master.Table()->FieldByName(QStringLiteral("ID"))->AsInteger(), 102) << "the same row, renumbered";
    // Keys keeps the old and new key of each row in the order handled, so item 1 is the second
    // row: 2 became 102.
    ASSERT_EQ(master.Logic.Keys.Count(), 2);
    EXPECT_EQ(master.Logic.Keys.GetItem(1)->OldKey, QVariantList{2});
    EXPECT_EQ(master.Logic.Keys.GetItem(1)->NewKey, QVariantList{102});

    // Every detail row, not only the current master's; a row whose master
    // was not renumbered keeps its link.
    detail.Logic.RenumberKeys();
    EXPECT_EQ(ServerText(QStringLiteral("SELECT LIST(ID || ':' || MID, ',') FROM (SELECT ID, MID FROM RD ORDER BY ID)")),
              QStringLiteral("201:101,202:102,203:101,204:9"));
    // Rows 1, 3 and 4 lie outside the current link and were renumbered as well. If the filter were
    // not active again, the grid would now show all four rows.
    ASSERT_NE(FindMasterDetailFilter(*detail.Table()), nullptr);
    EXPECT_TRUE(FindMasterDetailFilter(*detail.Table())->Active);
    EXPECT_EQ(detail.Column("ID"), QStringList{"202"}) << "read again under the master's link";
    EXPECT_EQ(detail.Logic.Keys.Count(), 4);
    EXPECT_TRUE(master.Errors.isEmpty() && detail.Errors.isEmpty()) << (master.Errors + detail.Errors).join('\n').toStdString();

    // Without a generator no row is changed, the edit is given up and the
    // link is back on.
    TTblInfo d;
    // Described with a key like that of RM and RD, but the database has no generator for D.
    xwrite::DescribeTable(d, "D", {{"ID", 0, 15}, {"MID", 0}, {"QTY", 0}}, "ID");
    TTestGrid plain(Add(QStringLiteral("PLAIN"), QStringLiteral("GRID")), &masOb, d);
    OpenLinked(master, plain);
    try {
        plain.Logic.RenumberKeys();
        // Does not end the test, so the state of the table is still checked below.
        ADD_FAILURE() << "renumbered without a generator";
    } catch (const std::exception& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  QStringLiteral("Ошибка при получении следующего значения автоинкремента в базе для таблицы D"));
    }
    EXPECT_EQ(ServerText(QStringLiteral("SELECT LIST(ID, ',') FROM (SELECT ID FROM D ORDER BY ID)")),
              QStringLiteral("1,2,3,4"));
    EXPECT_TRUE(FindMasterDetailFilter(*plain.Table())->Active);
    // The failed row must not be left in edit state, or a later move in the grid could post it.
    EXPECT_EQ(plain.Table()->State(), dsBrowse);
    EXPECT_EQ(plain.Table()->RecordCount(), 0) << "the master's row has no rows of D";
}

// Totals is a flat list of threes: the kind, its operand and the target place. Kinds 1, 4 and 5
// are the sum, maximum and minimum of a field, 2 is a procedure text and 3 an SQL query. For QTY
// 10, 20, 30, 40 this gives 100, 40 and 10.
TEST_F(MasGridTest, TotalsGoIntoPlaces)
{
    TTotalsProcedures procedures;
    // Declared after the runner it points to, so the registration ends before the object is
    // destroyed.
    TServiceScope<IBPActionRunner> runner{&procedures};
    TTestGrid grid(Add(QStringLiteral("DETAIL"), QStringLiteral("GRID")), &masOb, DInfo);
    TMesto* sum = Add(QStringLiteral("SUM"), QStringLiteral("NUMBER"), TMValue(0.0));
    TMesto* max = Add(QStringLiteral("MAX"), QStringLiteral("NUMBER"), TMValue(0.0));
    TMesto* min = Add(QStringLiteral("MIN"), QStringLiteral("NUMBER"), TMValue(0.0));
    TMesto* byProc = Add(QStringLiteral("PROC"), QStringLiteral("NUMBER"), TMValue(0.0));
    TMesto* bySql = Add(QStringLiteral("SQL"), QStringLiteral("NUMBER"), TMValue(0.0));
    grid.Logic.Totals = QStringList{"1", "QTY", "G@SUM", "4", "QTY", "G@MAX", "5", "QTY", "G@MIN",
                                    "1", "QTY", "G@NOPLACE", "2", QString("A") + QChar(1) + "B", "G@PROC",
                                    "3", "SELECT 1 FROM RDB$DATABASE", "G@SQL"};
    grid.Open();
    // Leaves the first row, where a table merely rewound after the totals would look the same as
    // one put back.
    grid.Table()->Next();
    grid.Logic.ComputeTotals();
    EXPECT_DOUBLE_EQ(sum->AsFloat(), 100);
    EXPECT_DOUBLE_EQ(max->AsFloat(), 40);
    EXPECT_DOUBLE_EQ(min->AsFloat(), 10) << "over positives the smallest, not 0";
    EXPECT_DOUBLE_EQ(byProc->AsFloat(), 42);
    EXPECT_DOUBLE_EQ(bySql->AsFloat(), 42);
    // The character with code 1 separates the lines of a stored procedure text and is turned into
    // a line break; an SQL query reaches the same runner wrapped in RETURN SQL.
    EXPECT_EQ(procedures.Ran, (QStringList{"A\r\nB", "RETURN SQL \"SELECT 1 FROM RDB$DATABASE\""}));
    // G@NOPLACE is missing here and leaves no error either: a total whose place does not exist is
    // skipped, and the ones after it are still computed.
    EXPECT_EQ(grid.Sent, (QStringList{"G@SUM", "G@MAX", "G@MIN", "G@PROC", "G@SQL"}));
    EXPECT_TRUE(masOb.Modified);
    EXPECT_EQ(grid.Table()->FieldByName(QStringLiteral("ID"))->AsInteger(), 2) << "the position comes back";

    // No ID is above 100, so the grid becomes empty. The totals must go back to 0 and not keep the
    // 100 and 10 from before.
    grid.Table()->SetExtraFilter(QStringLiteral("ID > 100"));
    grid.Table()->Requery();
    grid.Logic.ComputeTotals();
    EXPECT_DOUBLE_EQ(sum->AsFloat(), 0);
    EXPECT_DOUBLE_EQ(min->AsFloat(), 0) << "no rows: 0";
    EXPECT_TRUE(grid.Errors.isEmpty()) << grid.Errors.join('\n').toStdString();
}

// A restriction formula is a pair of a field and an expression. Its value becomes the key value
// the table is limited to: 50 gives rows 1 and 2, 7 gives rows 3 and 4.
TEST_F(MasGridTest, RestrictionsFromFormulas)
{
    TMesto* link = Add(QStringLiteral("LINK"), QStringLiteral("NUMBER"), TMValue(50.0));
    struct Case {
        const char* field;
        const char* keyBefore;
        const char* keyAfter;
        QStringList ids;
    };
    const Case cases[] = {
        {"MID", "ID", "MID", {"1", "2"}},  // not a key field: rebuilt from the formulas
        {"MID", "MID", "MID", {"1", "2"}}, // a key field already: kept
    };
    for (const Case& c : cases) {
        TTestGrid grid(Add(QStringLiteral("DETAIL"), QStringLiteral("TABLE")), &masOb, DInfo);
        TRestrictInfo& restrict = *grid.Logic.FormRestrict;
        // Sets up what the form had before the formulas are applied, as ApplyRestrictions() treats
        // a field that is already a key differently from one that is not.
        restrict.KeyFields[0] = QString::fromUtf8(c.keyBefore);
        restrict.NumKeyFields = 1;
        grid.Logic.SetRestrictionFormulas({QString::fromUtf8(c.field), QStringLiteral("G@LINK")});
        grid.Logic.ApplyRestrictions();
        EXPECT_EQ(restrict.KeyFields[0], QString::fromUtf8(c.keyAfter));
        EXPECT_EQ(restrict.NumKeyVals, 1);
        // The number 50.0 is turned into text without decimals before it is used as a key value.
        EXPECT_EQ(grid.Logic.HRestrictInfo.KeyVals[0], QStringLiteral("50"));
        // Opened after the restriction is applied, so the very first read is limited.
        grid.Open();
        EXPECT_EQ(grid.Column("ID"), c.ids) << c.keyBefore;

        // A change of the place the formula uses restricts the open grid anew.
        link->Value = TMValue(7.0);
        // Assigning Value tells nobody, so the message is sent by hand; it makes the logic
        // evaluate the formula again.
        grid.Logic.PlaceMessage(QStringLiteral("G@LINK"));
        EXPECT_EQ(grid.Column("ID"), (QStringList{"3", "4"})) << c.keyBefore;
        // Both cases use this one place, and the second again expects rows 1 and 2.
        link->Value = TMValue(50.0);
        EXPECT_TRUE(grid.Errors.isEmpty()) << grid.Errors.join('\n').toStdString();
    }
}

// On a table named OTPUSK, applying the restrictions to the open grid ends on the last of the
// restricted rows.
TEST_F(MasGridTest, OtpuskShowsItsLastRecord)
{
    Db.Exec("CREATE TABLE OTPUSK (ID INTEGER NOT NULL, TAB INTEGER, CONSTRAINT PK_OTPUSK PRIMARY KEY (ID))");
    // Rows 1 to 3 get TAB 5 and row 4 gets 6, so the last row of the restriction, 3, is not the
    // last row of the table.
    for (int i = 1; i <= 4; ++i)
        Db.Exec(QStringLiteral("INSERT INTO OTPUSK VALUES (%1, %2)").arg(i).arg(i < 4 ? 5 : 6).toUtf8());
    TTblInfo info;
    xwrite::DescribeTable(info, "OTPUSK", {{"ID", 0}, {"TAB", 0}}, "ID");
    Add(QStringLiteral("TAB"), QStringLiteral("NUMBER"), TMValue(5.0));
    TTestGrid grid(Add(QStringLiteral("VACATIONS"), QStringLiteral("TABLE")), &masOb, info);
    grid.Logic.SetRestrictionFormulas({QStringLiteral("TAB"), QStringLiteral("G@TAB")});
    grid.Logic.ApplyRestrictions();
    grid.Open();
    // Applied once more on the open table: the first call came before Open() and had no row to
    // move to.
    grid.Logic.ApplyRestrictions();
    EXPECT_EQ(grid.Table()->FieldByName(QStringLiteral("ID"))->AsInteger(), 3) << "the last of the tab's";
    EXPECT_TRUE(grid.Errors.isEmpty()) << grid.Errors.join('\n').toStdString();
}

// Setting the place to 99 changes rows 3 and 4, the ones under master 7. Row 4 held 40 and not the
// 30 noted as the column's value, yet it gets 99 too: the master link picks the rows, not the old
// value.
TEST_F(MasGridTest, AColumnFromAPlaceChangesOnlyTheShownRows)
{
    TTestGrid master(Add(QStringLiteral("MASTER"), QStringLiteral("GRID")), &masOb, MInfo);
    TTestGrid detail(Add(QStringLiteral("DETAIL"), QStringLiteral("GRID")), &masOb, DInfo);
    TMesto* qty = Add(QStringLiteral("QTY"), QStringLiteral("NUMBER"), TMValue(99.0));
    detail.Logic.MasterPlace = QStringLiteral("G@MASTER");
    detail.Logic.MasterLink = QStringLiteral("ID\nMID");
    // The three lists run in parallel: entry 0 ties the field QTY, its last value 30 and the place
    // that gives new values. The last value is also the one replaced in ConditionText.
    detail.Logic.ColumnFields = QStringList{"QTY"};
    detail.Logic.ColumnValues = QStringList{"30"};
    detail.Logic.ColumnPlaces = QStringList{"G@QTY"};
    detail.Logic.ConditionText = QStringLiteral("MID=7 AND QTY=30");
    master.Open();
    detail.Open();
    // With the events installed, each of the two posts could announce itself; the empty Sent below
    // shows that it does not.
    detail.Logic.InstallEvents();
    detail.Logic.PlaceMessage(qty->FullName());

    EXPECT_EQ(ServerText(QStringLiteral("SELECT LIST(QTY, ',') FROM (SELECT QTY FROM D ORDER BY ID)")),
              QStringLiteral("10,20,99,99"))
        << "another master's detail rows stay";
    EXPECT_EQ(detail.Logic.ConditionText, QStringLiteral("MID=7 AND QTY=99"));
    EXPECT_EQ(detail.Logic.ColumnValues, QStringList{"99"});
    EXPECT_TRUE(detail.Logic.DataChanged);
    EXPECT_TRUE(detail.Sent.isEmpty()) << "the grid's own post handler waits meanwhile";
    EXPECT_TRUE(detail.Errors.isEmpty()) << detail.Errors.join('\n').toStdString();
}

// One post and one delete are followed to everyone concerned: the handler set earlier, the total,
// the form, a second grid on the same table and a control of another place.
TEST_F(MasGridTest, ChangesOfTheGridsDataAreAnnounced)
{
    TPlainControl other;
    Add(QStringLiteral("OTHER"), QStringLiteral("NUMBER"))->Control = &other;
    TMesto* sum = Add(QStringLiteral("SUM"), QStringLiteral("NUMBER"), TMValue(0.0));
    TTestGrid grid(Add(QStringLiteral("DETAIL"), QStringLiteral("GRID")), &masOb, DInfo);
    TTestGrid twin(Add(QStringLiteral("TWIN"), QStringLiteral("GRID")), &masOb, DInfo);
    grid.Logic.Totals = QStringList{"1", "QTY", "G@SUM"};
    int previous = 0;
    // Set before InstallEvents(), which has to keep calling it; set later, it would replace the
    // logic's handler.
    grid.Table()->AfterPost = [&previous](TDataSet*) { ++previous; };
    grid.Open();
    twin.Open();
    grid.Logic.InstallEvents();

    grid.Table()->Edit();
    // The current row is the first, whose QTY goes from 10 to 11, so the sum rises from 100 to
    // 101.
    grid.Table()->FieldByName(QStringLiteral("QTY"))->SetAsInteger(11);
    grid.Table()->Post();
    EXPECT_EQ(previous, 1) << "the handler that was there runs too";
    EXPECT_DOUBLE_EQ(sum->AsFloat(), 101);
    // The total is written and named first; the empty name for the data as a whole comes last.
    EXPECT_EQ(grid.Sent, (QStringList{"G@SUM", QString()}));
    EXPECT_EQ(twin.Refreshes, 1) << "another grid of the table reads again";
    EXPECT_GE(other.Refreshes, 1);

    // Removes the row just changed, so the sum drops by 11 to 90.
    grid.Table()->Delete();
    EXPECT_DOUBLE_EQ(sum->AsFloat(), 90);
    EXPECT_EQ(grid.Sent.last(), QString());
    EXPECT_TRUE(grid.Logic.DataChanged);

    grid.Logic.MarkColumn(2);
    EXPECT_TRUE(grid.Logic.IsColumnMarked(2));
    EXPECT_FALSE(grid.Logic.IsColumnMarked(1));
    // An index beyond the table's three fields is answered with false, not with an error.
    EXPECT_FALSE(grid.Logic.IsColumnMarked(5));
}

TEST_F(MasGridTest, AFormulaEditWritesItsPlacesField)
{
    // Done before the table is opened. The tie is made from both sides: the field names the place
    // here, and the place names the field when it is added below.
    Info.FindField(QStringLiteral("QTY"))->Place = QStringLiteral("G@Q");  // the field the place is bound to
    TXTable w;
    OpenW(w);
    // Gives the array the data set into which a place bound to a field writes its value.
    masOb.SetDataSet(&w);
    TMesto* a = Add(QStringLiteral("A"), QStringLiteral("NUMBER"), TMValue(4.0));
    TMesto* qty = Add(QStringLiteral("Q"), QStringLiteral("NUMBER"), TMValue(0.0), QStringLiteral("QTY"));
    TFieldEdit edit(qty, &masOb);
    edit.Logic.SetFormula(QStringLiteral("G@A * 2"));

    // Changes the value silently; the call below plays the message a form would send. The formula
    // then gives 6 * 2 = 12.
    a->Value = TMValue(6.0);
    edit.Logic.PlaceChanged(true, QStringLiteral("G@A"));
    EXPECT_DOUBLE_EQ(qty->AsFloat(), 12);
    EXPECT_EQ(w.State(), dsEdit) << "the data set was put into edit state";
    EXPECT_EQ(w.FieldByName(QStringLiteral("QTY"))->AsInteger(), 12);
    // Just the edit's own place is announced, so that formulas depending on it can follow; G@A,
    // where the change began, is not repeated.
    EXPECT_EQ(edit.Sent, QStringList{"G@Q"});
    // Until this point 12 stands in the edit buffer only, and the server would still answer with
    // the old value.
    w.Post();
    EXPECT_EQ(ServerText(QStringLiteral("SELECT QTY FROM W WHERE ID = 1")), QStringLiteral("12"));
    EXPECT_TRUE(edit.Errors.isEmpty()) << edit.Errors.join('\n').toStdString();
}
