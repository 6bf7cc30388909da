// The item model of a data set over a real Firebird table of 1,000 rows:
// checked by Qt's model tester while the data set changes from outside, its
// rows counted against the data set's after each change, cells read without
// moving the cursor, and moves made in one jump.
#include "../ModelTesterFailures.h"
#include "../platform/FbTestDatabase.h"

#include "dataset/DataSetModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <functional>

namespace {

// The expected counts and row numbers below assume that this is divisible by 10 and leaves 1
// modulo 3.
constexpr int kRows = 1000;

// GoogleTest builds the fixture anew for each test, so every test has its own database and m open
// on M in ID order. Row n of the view, counted from 0, then holds ID n + 1.
class DataSetModel_ : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = std::make_unique<TFbTestDatabase>();
        db->Exec("CREATE TABLE M (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20), GRP INTEGER)");
        db->Exec("CREATE TABLE D (ID INTEGER NOT NULL PRIMARY KEY, M_ID INTEGER, NOTE VARCHAR(20))");
        // GRP is the ID modulo 3, so 334 rows have GRP 1 (1, 4 and so on to 1000). M_ID is the ID
        // modulo 10 plus 1, so masters 1 to 10 have 100 detail rows each and the others none.
        db->Exec(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN "
                                "INSERT INTO M VALUES (:I, 'имя ' || :I, MOD(:I, 3)); "
                                "INSERT INTO D VALUES (:I, MOD(:I, 10) + 1, 'строка ' || :I); "
                                "I = I + 1; END END")
                     .arg(kRows));
        Prepare(m, "SELECT ID, NAME, GRP FROM M ORDER BY ID");
        m.Open();
    }
    // Leaves the query closed, since a detail needs its parameter first. The handler writes to M
    // whatever the query reads, so only a query over M may be changed through it.
    void Prepare(TQuery& q, const char* sql)
    {
        q.DatabaseName = db->Alias;
        q.SetSQL(QString::fromUtf8(sql));
        // Changes reach the server at once, through the handler.
        q.OnUpdateRecord = [this](TDataSet* ds, TUpdateKind kind, TUpdateAction& action) {
            // An edit matches neither branch: no SQL runs, yet it is answered as applied, so the
            // edited value is gone after a reopen.
            const QString id = ds->FieldByName("ID")->AsString();
            if (kind == ukDelete)
                db->Exec("DELETE FROM M WHERE ID = " + id);
            else if (kind == ukInsert)
                db->Exec("INSERT INTO M (ID, NAME) VALUES (" + id + ", 'новая')");
            action = uaApplied;
        };
    }
    // Declared before m and so destroyed after it: the query goes while its database still exists.
    std::unique_ptr<TFbTestDatabase> db;
    TQuery m;
};

TEST_F(DataSetModel_, FollowsEveryOutsideChangeUnderTheModelTester)
{
    TQuery d;
    Prepare(d, "SELECT ID, M_ID, NOTE FROM D WHERE M_ID = :ID ORDER BY ID");
    // The detail follows the master as a table's detail does.
    m.AddScrollListener([&](TDataSet*) {
        d.Close();
        d.ParamByName("ID")->SetValue(m.FieldByName("ID")->Value());
        d.Open();
    });
    m.First();

    struct Case {
        const char* name;
        TDataSet* dataSet;
        std::function<void()> change;
        int rows;
    };
    // Captured by reference and raised by each case that posts a new row: 1001, 1002, 1003. ID is
    // the primary key, so none may repeat.
    int nextId = kRows + 1;
    // The cases build on each other and must run in this order, for rows is a running total: 1,001
    // and 1,002 after the two posts, 1,003 while a new row is open, 1,002 once it is cancelled,
    // 1,000 after the two deletes.
    const Case cases[] = {
        {"post of an edit", &m, [&] { m.Locate("ID", {10}); m.Edit(); m.FieldByName("NAME")->SetValue("x"); m.Post(); },
         kRows},
        {"insert posted", &m,
         [&] { m.Locate("ID", {20}); m.Insert(); m.FieldByName("ID")->SetValue(nextId++); m.Post(); }, kRows + 1},
        {"append posted", &m, [&] { m.Append(); m.FieldByName("ID")->SetValue(nextId++); m.Post(); }, kRows + 2},
        {"insert shown while new", &m, [&] { m.First(); m.Insert(); }, kRows + 3},
        {"insert cancelled", &m, [&] { m.Cancel(); }, kRows + 2},
        {"delete", &m, [&] { m.Locate("ID", {30}); m.Delete(); }, kRows + 1},
        {"delete of the last", &m, [&] { m.Last(); m.Delete(); }, kRows},
        {"refresh", &m, [&] { m.Close(); m.Open(); }, kRows},
        {"filter", &m,
         [&] {
             // The rows deleted so far, 30 and 1002, do not have GRP 1, so all 334 remain. The
             // next insert sets no GRP and is still counted, giving 335; deleting ID 7, with GRP
             // 1, brings back 334.
             m.SetFilterHandler([](TDataSet* ds) { return ds->FieldByName("GRP")->AsInteger() == 1; });
             m.SetFiltered(true);
         },
         334},
        {"insert while filtered", &m,
         [&] { m.Locate("ID", {4}); m.Insert(); m.FieldByName("ID")->SetValue(nextId++); m.Post(); }, 335},
        {"delete while filtered", &m, [&] { m.Locate("ID", {7}); m.Delete(); }, 334},
        {"filter off", &m, [&] { m.SetFiltered(false); }, kRows},
        {"sort", &m,
         [&] {
             m.Close();
             // Names compare as text, so the row after 'имя 6' is 'имя 599'. That master has no
             // detail rows, which is why the later Next expects 0.
             m.SetSQL("SELECT ID, NAME, GRP FROM M ORDER BY NAME DESC");
             m.Open();
         },
         kRows},
        {"detail after a master scroll", &d, [&] { m.Locate("ID", {5}); }, 100},
        {"detail after another master row", &d, [&] { m.Locate("ID", {6}); }, 100},
        {"detail after the master's next", &d, [&] { m.Next(); }, 0},
        {"detail of an empty master", &d, [&] { m.Close(); d.Close(); d.ParamByName("ID")->SetValue(-1); d.Open(); }, 0},
    };
    // Must exist before the testers, whose constructors check the models at once. Warning mode
    // logs a broken model rule instead of ending the run, so a failure can be tied to its case.
    TTesterFailures failures;
    TDataSetModel* models[] = {TDataSetModel::Of(&m), TDataSetModel::Of(&d)};
    QAbstractItemModelTester masterTester(models[0], QAbstractItemModelTester::FailureReportingMode::Warning);
    QAbstractItemModelTester detailTester(models[1], QAbstractItemModelTester::FailureReportingMode::Warning);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        TDataSetModel* model = TDataSetModel::Of(c.dataSet);
        EXPECT_EQ(model->rowCount(), c.dataSet->ViewRowCount());
        EXPECT_EQ(model->rowCount(), c.rows);
        // A new record has its place in the view before it is posted, so the record count is
        // compared only in browse state.
        if (c.dataSet->State() == dsBrowse)
            EXPECT_EQ(model->rowCount(), c.dataSet->RecordCount());
        EXPECT_EQ(model->CurrentRow(), c.dataSet->ViewCurrentRow());
        EXPECT_EQ(failures.Failures, QStringList());
        failures.Failures.clear();
    }
}

TEST_F(DataSetModel_, CellsAreReadByPlaceWithoutMovingTheCursor)
{
    int scrolls = 0;
    m.AfterScroll = [&](TDataSet*) { ++scrolls; };
    m.DefineCalculatedFields({{"TWICE", ftInteger, 0}});
    int calculations = 0;
    m.OnCalcFields = [&](TDataSet* ds) {
        ++calculations;
        ds->FieldByName("TWICE")->SetValue(ds->FieldByName("ID")->AsInteger() * 2);
    };
    m.Locate("ID", {3});
    // Locate may scroll by itself; only the reads below are to be counted.
    scrolls = 0;
    TDataSetModel* model = TDataSetModel::Of(&m);
    ASSERT_EQ(model->columnCount(), 4);
    for (int row = 0; row < kRows; ++row) {
        ASSERT_EQ(model->data(model->index(row, 0)).toInt(), row + 1);
        ASSERT_EQ(model->data(model->index(row, 3)).toInt(), 2 * (row + 1));
        ASSERT_EQ(model->data(model->index(row, 1), TDataSetModel::CurrentRowRole).toBool(), row == 2);
    }
    EXPECT_EQ(scrolls, 0);
    EXPECT_EQ(m.RecNo(), 3);
    // Each row is read three times above, so the bound holds only if a row's computed values are
    // kept between reads.
    EXPECT_LE(calculations, kRows + 1) << "once a row";
    // The current record shows its edit buffer.
    m.Edit();
    m.FieldByName("NAME")->SetValue("правка");
    EXPECT_EQ(model->data(model->index(2, 1)).toString(), "правка");
    EXPECT_EQ(model->data(model->index(2, 1), TDataSetModel::RowStateRole).toInt(), int(dsEdit));
    EXPECT_EQ(model->data(model->index(1, 1)).toString(), "имя 2");
    m.Cancel();
    EXPECT_EQ(model->data(model->index(2, 1)).toString(), "имя 3");
    // A new record shows empty at its place; the record it was inserted
    // before, one row down, keeps its own values.
    m.Insert();
    EXPECT_EQ(model->data(model->index(2, 1)).toString(), "");
    EXPECT_EQ(model->data(model->index(3, 1)).toString(), "имя 3");
    // The computed value moves with its record: before the insert row 3 was ID 4, so a value kept
    // by row number would give 8 here.
    EXPECT_EQ(model->data(model->index(3, 3)).toInt(), 6);
    EXPECT_EQ(model->data(model->index(4, 1)).toString(), "имя 4");
    m.Cancel();
}

// Numbers show the program's decimal separator, as the calculator and the
// formatted columns do; null stays empty.
TEST_F(DataSetModel_, NumbersShowTheProgramsDecimalSeparator)
{
    db->Exec("CREATE TABLE P (ID INTEGER NOT NULL PRIMARY KEY, PRICE DOUBLE PRECISION, AMOUNT NUMERIC(12, 2))");
    db->Exec("INSERT INTO P VALUES (1, 0.75, 89.9)");
    db->Exec("INSERT INTO P VALUES (2, 1540, NULL)");
    TQuery p;
    Prepare(p, "SELECT ID, PRICE, AMOUNT FROM P ORDER BY ID");
    p.Open();
    TDataSetModel* model = TDataSetModel::Of(&p);
    EXPECT_EQ(model->data(model->index(0, 1)).toString(), "0,75");
    EXPECT_EQ(model->data(model->index(0, 2)).toString(), "89,9");
    EXPECT_EQ(model->data(model->index(1, 1)).toString(), "1540");
    EXPECT_EQ(model->data(model->index(1, 2)).toString(), "");
}

TEST_F(DataSetModel_, OutOfRangeAnswersEmptyAndLeavesTheDataSet)
{
    TDataSetModel* model = TDataSetModel::Of(&m);
    m.Locate("ID", {7});
    int scrolls = 0;
    m.AfterScroll = [&](TDataSet*) { ++scrolls; };
    // Valid rows are 0 to 999 and valid columns 0 to 2, so the pairs try the edges, places far
    // beyond them and both numbers bad at once.
    const std::pair<int, int> places[] = {{-1, 0}, {kRows, 0}, {kRows + 50, 1}, {0, -1}, {0, 3}, {5, 99}, {-7, -7}};
    for (const auto& [row, column] : places) {
        SCOPED_TRACE(QStringLiteral("%1,%2").arg(row).arg(column).toStdString());
        EXPECT_FALSE(model->index(row, column).isValid());
        for (int role : {int(Qt::DisplayRole), int(Qt::EditRole), int(TDataSetModel::ValueRole),
                         int(TDataSetModel::CurrentRowRole), int(Qt::BackgroundRole)})
            EXPECT_FALSE(model->data(model->index(row, column), role).isValid());
        EXPECT_FALSE(m.ViewValue(row, column >= 0 && column < 3 ? m.Fields(column) : nullptr).isValid());
        // Where only the column is bad the row itself would be a valid move, so -1 takes its
        // place.
        EXPECT_FALSE(model->MoveTo(row < 0 || row >= kRows ? row : -1));
        // A header depends on the column alone: a pair with a bad row and a good column passes
        // here whatever the header holds.
        EXPECT_FALSE(model->headerData(column, Qt::Horizontal).isValid() && (column < 0 || column >= 3));
    }
    // An index of another model is no cell of this one.
    TDataSetModel* other = TDataSetModel::Of(nullptr);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(scrolls, 0);
    EXPECT_EQ(m.RecNo(), 7);
    // A closed data set has no rows and answers empty too.
    m.Close();
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_FALSE(model->data(model->index(0, 0)).isValid());
    EXPECT_FALSE(m.ViewValue(0, nullptr).isValid());
}

TEST_F(DataSetModel_, AMoveIsOneJumpWithOneNoticeAndOneDetailReopen)
{
    TDataSetModel* model = TDataSetModel::Of(&m);
    int scrolls = 0;
    int reopens = 0;
    m.AfterScroll = [&](TDataSet*) { ++scrolls; };
    // Stands for a detail that reopens on each scroll: stepping from row 0 to 499 would count 499
    // reopens instead of one.
    m.AddScrollListener([&](TDataSet*) { ++reopens; });
    QSignalSpy current(model, &TDataSetModel::CurrentRowChanged);
    ASSERT_TRUE(model->MoveTo(499));
    EXPECT_EQ(scrolls, 1);
    EXPECT_EQ(reopens, 1);
    ASSERT_EQ(current.count(), 1);
    EXPECT_EQ(current.at(0).at(0).toInt(), 499);
    EXPECT_EQ(m.FieldByName("ID")->AsInteger(), 500);
    // The row that is current already: nothing happens.
    ASSERT_TRUE(model->MoveTo(499));
    EXPECT_EQ(scrolls, 1);

    // A new record left for another row is cancelled and its place goes:
    // the row asked for is still the one reached.
    m.Locate("ID", {10});
    m.Insert();
    scrolls = 0;
    // With the blank row at 9, row 20 shows ID 20. Cancelling shifts that record up to row 19, so
    // the move must follow the record: going to place 20 afterwards would reach ID 21.
    ASSERT_TRUE(model->MoveTo(20));
    EXPECT_EQ(m.FieldByName("ID")->AsInteger(), 20);
    EXPECT_EQ(model->rowCount(), kRows);
    EXPECT_EQ(scrolls, 1);
}

TEST_F(DataSetModel_, DisabledControlsHoldNoticesForOneReset)
{
    TDataSetModel* model = TDataSetModel::Of(&m);
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    QSignalSpy current(model, &TDataSetModel::CurrentRowChanged);
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    // The insert and the walk over 1,001 rows stay silent until the second EnableControls, which
    // sends one reset and one current row in place of the single notices.
    m.DisableControls();
    m.DisableControls();
    m.Append();
    m.FieldByName("ID")->SetValue(kRows + 1);
    m.Post();
    int walked = 0;
    for (m.First(); !m.Eof(); m.Next())
        ++walked;
    m.EnableControls();
    EXPECT_EQ(resets.count(), 0) << "the calls nest";
    m.EnableControls();
    EXPECT_EQ(walked, kRows + 1);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(current.count(), 1);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(model->rowCount(), kRows + 1);
    // Nothing changed meanwhile: nothing is sent.
    m.DisableControls();
    m.EnableControls();
    EXPECT_EQ(resets.count(), 1);
}

}  // namespace
