// One screen of the data grid painted offscreen over 100,000 rows of a
// described Firebird table of 20 columns, with two-line titles and sort
// marks, beside a plain table view over the same rows (goal: the grid
// within 1.5 times the plain view). Each painting shows another place of
// the rows.
//
// The grid scrolled from the top to the bottom, a screen at a time, with
// every cell a screen shows read as its painting reads it, beside the same
// rows read through the data set alone (goal: within 1.2 times); and a
// click on a row of a master with two details (goal: each detail opened
// once a click).
//
// The table-form grid built from a 30-column description over 100,000 rows,
// its numbers in a display format, two colour groups on and its cell
// painter drawing, beside the data grid
// over the same rows and columns (goal: within 1.3 times).
#include "BenchOffscreenMain.h"
#include "BenchTableDb.h"
#include "controls/DBGrid.h"
#include "controls/TfCellPainter.h"
#include "controls/XDBGrid.h"
#include "common/ConfigAccess.h"
#include "filters/CondGroup.h"
#include "tableforms/TfInfo.h"
#include "database/XTableRecord.h"
#include "tables/XTable.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QPixmap>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 100000;
constexpr int kColumns = 20;

// A table of kRows rows described as it is: ID, then text columns (odd,
// "Строка " and the row's number) and number columns (even, the row's
// expression with %1 for the column) in turn, named F1, F2, ...
void MakeRowsTable(TDatabase& db, TTblInfo& info, const QString& name, const QString& alias, int columns,
                   int textLength, const QString& numberValue)
{
    QString create = "CREATE TABLE " + name + " (ID INTEGER NOT NULL PRIMARY KEY";
    QString values = ":I";
    for (int c = 1; c < columns; ++c) {
        const bool text = c % 2 == 1;
        create += QString(", F%1 %2").arg(c).arg(text ? QString("VARCHAR(%1)").arg(textLength) : "DOUBLE PRECISION");
        values += text ? QString(", 'Строка ' || :I || '/%1'").arg(c) : ", " + numberValue.arg(c);
    }
    db.Execute(create + ")");
    db.Execute(QString("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                       "INSERT INTO %2 VALUES (%3); I = I + 1; END END")
                   .arg(kRows)
                   .arg(name, values));
    info.Alias = info.TableName = name;
    info.DbAlias = alias;
    info.ServerType = 4;
    for (int c = 0; c < columns; ++c) {
        TTblField* f = info.Fields.Add();
        f->Alias = f->FieldName = c == 0 ? QString("ID") : QString("F%1").arg(c);
        f->FieldType = c % 2 == 1 ? 1 : 0;
        f->Length = c % 2 == 1 ? textLength : 0;
    }
    TTblIndex* key = info.Indexes.Add();
    key->IndexName = "PK_" + name;
    key->KeyFields = "ID";
    key->Primary = true;
}

struct TBenchDb : TBenchTableDb {
    TTblInfo info;
    TXTable table;

    TBenchDb()
        : TBenchTableDb(QStringLiteral("grid.fdb"))
    {
        MakeRowsTable(*db, info, "G", "BENCH", kColumns, 20, ":I * %1.25");
        table.SetTblInfo(&info);
        table.Open();
    }
};

TBenchDb& Db()
{
    static TBenchDb db;
    return db;
}

// The plain view's model: each cell's value as text, nothing more.
class TPlainModel : public QAbstractTableModel {
public:
    explicit TPlainModel(TDataSet* ds) : m_ds(ds) {}
    int rowCount(const QModelIndex&) const override { return m_ds->RecordCount(); }
    int columnCount(const QModelIndex&) const override { return m_ds->FieldCount(); }
    QVariant data(const QModelIndex& i, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        return m_ds->RowValue(i.row(), m_ds->Fields(i.column())).toString();
    }
    QVariant headerData(int s, Qt::Orientation o, int role) const override
    {
        return role == Qt::DisplayRole && o == Qt::Horizontal ? m_ds->Fields(s)->FieldName() : QVariant();
    }

private:
    TDataSet* m_ds;
};

// The columns of every test grid: all fields, two-line titles.
void AddColumns(TPreXDBGrid& grid, TXTable& t)
{
    grid.Columns().DataSet = &t;
    for (int c = 0; c < kColumns; ++c) {
        TXColumn* col = grid.Columns().Add();
        col->SetFieldName(t.Fields(c)->FieldName());
        col->Title().SetCaption(QString("Поле %1;в рублях").arg(c));
    }
    grid.SetDataSet(&t, "ID");
}

// What painting one screen reads: the text of each cell shown.
qint64 ReadScreen(QTableView& view)
{
    const QAbstractItemModel* model = view.model();
    const int first = view.rowAt(0);
    int last = view.rowAt(view.viewport()->height() - 1);
    if (last < 0)
        last = model->rowCount() - 1;
    qint64 characters = 0;
    for (int row = first; row <= last; ++row)
        for (int column = 0; column < model->columnCount(); ++column)
            characters += model->data(model->index(row, column)).toString().size();
    return characters;
}

void BM_ReadRowsThroughTheDataSet(benchmark::State& state)
{
    TXTable& t = Db().table;
    for (auto _ : state) {
        qint64 characters = 0;
        t.DisableControls();
        for (t.First(); !t.Eof(); t.Next())
            for (int c = 0; c < kColumns; ++c)
                characters += t.Fields(c)->AsString().size();
        t.EnableControls();
        benchmark::DoNotOptimize(characters);
    }
}
BENCHMARK(BM_ReadRowsThroughTheDataSet)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_GridScrolledTopToBottom(benchmark::State& state)
{
    TPreXDBGrid grid;
    AddColumns(grid, Db().table);
    grid.resize(1024, 700);
    grid.show();
    QApplication::processEvents();
    QScrollBar* bar = grid.verticalScrollBar();
    qint64 screens = 0;
    for (auto _ : state) {
        qint64 characters = 0;
        for (int value = 0;; value += bar->pageStep()) {
            bar->setValue(std::min(value, bar->maximum()));
            characters += ReadScreen(grid);
            ++screens;
            if (value >= bar->maximum())
                break;
        }
        benchmark::DoNotOptimize(characters);
    }
    state.counters["screens"] = benchmark::Counter(double(screens), benchmark::Counter::kAvgIterations);
    if (grid.model()->rowCount() != kRows)
        state.SkipWithError("not every row is shown");
}
BENCHMARK(BM_GridScrolledTopToBottom)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_ClickOnAMasterRowWithTwoDetails(benchmark::State& state)
{
    TXTable& t = Db().table;
    TQuery details[2];
    int opens[2] = {0, 0};
    int listeners[2];
    for (int i = 0; i < 2; ++i) {
        details[i].DatabaseName = "BENCH";
        details[i].SetSQL("SELECT ID, F1 FROM G WHERE ID = :ID");
        listeners[i] = t.AddScrollListener([&, i](TDataSet*) {
            ++opens[i];
            details[i].Close();
            details[i].ParamByName("ID")->SetValue(t.FieldByName("ID")->Value());
            details[i].Open();
        });
    }
    TPreXDBGrid grid;
    AddColumns(grid, t);
    grid.resize(1024, 700);
    grid.show();
    QApplication::processEvents();
    opens[0] = opens[1] = 0;
    qint64 clicks = 0;
    for (auto _ : state) {
        const int row = int((++clicks * 7919) % kRows);
        grid.setCurrentIndex(grid.model()->index(row, 1));
    }
    for (int i = 0; i < 2; ++i)
        t.RemoveScrollListener(listeners[i]);
    state.counters["detail1_opens_per_click"] = double(opens[0]) / double(clicks);
    state.counters["detail2_opens_per_click"] = double(opens[1]) / double(clicks);
}
BENCHMARK(BM_ClickOnAMasterRowWithTwoDetails)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void PaintScreens(benchmark::State& state, QTableView& view)
{
    view.resize(1024, 700);
    view.show();
    QApplication::processEvents();
    QPixmap target(view.size());
    int step = 0;
    for (auto _ : state) {
        view.verticalScrollBar()->setValue((++step * 7919) % (kRows - 50));
        view.render(&target);
    }
    if (view.model()->rowCount() != kRows)
        state.SkipWithError("not every row is shown");
}

void BM_PlainTableView(benchmark::State& state)
{
    QTableView view;
    TPlainModel model(&Db().table);
    view.setModel(&model);
    PaintScreens(state, view);
}
BENCHMARK(BM_PlainTableView)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_DataGrid(benchmark::State& state)
{
    TPreXDBGrid grid;
    AddColumns(grid, Db().table);
    grid.SetSortMarks({"F1=ASC", "F2=DESC", "ID=ASC"});
    grid.SetFixedColumns(1);
    PaintScreens(state, grid);
}
BENCHMARK(BM_DataGrid)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// ------------------------------------------------- the table-form grid

constexpr int kFormColumns = 30;

struct TKindsByColumn : ITblFieldKinds {
    int FieldKind(const TTblField& field) override { return field.ColumnKind; }
};

// Every configuration parameter at its default.
struct TNoParams : IConfigParams {
    bool GetInteger(const QString&, int&) override { return false; }
    bool GetString(const QString&, QString&) override { return false; }
};

// 30 columns (numbers and texts), the colour masks, two colour groups and
// the table form describing every column.
struct TFormDb : TBenchTableDb {
    TKindsByColumn kinds;
    TNoParams params;
    TTblInfo info;
    TXTable table;
    TTfInfo form;

    TFormDb()
        : TBenchTableDb(QStringLiteral("form.fdb"), false, QStringLiteral("BENCH30"))
    {
        TService<ITblFieldKinds>::Register(&kinds);
        TService<IConfigParams>::Register(&params);
        MakeRowsTable(*db, info, "F", "BENCH30", kFormColumns, 30, "(:I - 50000) * %1.5");
        for (int c = 0; c < kFormColumns; ++c) {
            TTfColumn* column = form.Columns.Add();
            column->FieldName = info.Fields.GetItem(c)->FieldName;
            column->Title = column->Caption = QString("Поле %1;в рублях").arg(c);
            // Numbers shown as the forms show money; texts take no format.
            column->DisplayFormat = QStringLiteral("#,##0.00");
        }
        AddColourMaskFields(info);
        form.Alias = "F_FORM";
        form.TblAlias = "F";
        // Rows whose F2 is above 1000 on yellow, rows whose F3 text begins
        // with "Строка 6" in blue letters.
        auto group = [](const char* field, uint8_t op, const char* value, uint32_t color, bool font) {
            auto g = std::make_unique<TCondGroup>(QStringLiteral("c"), color, font);
            TCondItem* item = g->Add();
            item->FieldNames = QString::fromLatin1(field);
            item->Operator = op;
            item->Values.SetFromText(QString::fromUtf8(value), true);
            return g;
        };
        table.ColorGroupsUsed = true;
        table.UserColorGroups[2] = group("F2", coGreater, "1000", 0x00FFFF, false);
        table.FormColorGroups[5] = group("F3", coBeginsWith, "Строка 6", 0xFF0000, true);
        table.SetTblInfo(&info);
        table.Open();
    }
};

TFormDb& FormDb()
{
    static TFormDb db;
    return db;
}

void BM_DataGridOf30Columns(benchmark::State& state)
{
    TXTable& t = FormDb().table;
    TPreXDBGrid grid;
    grid.Columns().DataSet = &t;
    for (int c = 0; c < kFormColumns; ++c) {
        TXColumn* col = grid.Columns().Add();
        col->SetFieldName(t.Fields(c)->FieldName());
        col->Title().SetCaption(QString("Поле %1;в рублях").arg(c));
    }
    grid.SetDataSet(&t, "ID");
    PaintScreens(state, grid);
}
BENCHMARK(BM_DataGridOf30Columns)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_TableFormGridWithColourGroups(benchmark::State& state)
{
    TFormDb& db = FormDb();
    TXDBGrid grid;
    TTfCellPainter painter;
    painter.Look.OnRow = PaintCondRowColors;
    painter.Look.ReadSettings = [](QString&, int& coloured) { coloured = 0; };
    grid.SetupFromDescription(&db.form, &db.table, false, false);
    painter.Attach(&grid);
    PaintScreens(state, grid);
    if (grid.Columns().Count() != kFormColumns)
        state.SkipWithError("not every column is built");
    // Row 60000 has F2 above 1000 and its F3 begins with "Строка 6".
    if (grid.model()->index(60000, 1).data(Qt::BackgroundRole).toUInt() != 0x00FFFFu ||
        grid.model()->index(60000, 1).data(Qt::ForegroundRole).toUInt() != 0xFF0000u)
        state.SkipWithError("the colour groups colour nothing");
}
BENCHMARK(BM_TableFormGridWithColourGroups)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv)
{
    return RunOffscreenBenchmarks(argc, argv);
}
