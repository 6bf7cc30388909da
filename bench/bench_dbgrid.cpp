// One screen of the data grid painted offscreen over 100,000 rows of a
// described Firebird table of 20 columns, with two-line titles and sort
// marks, beside a plain table view over the same rows (goal: the grid
// within 1.5 times the plain view). Each painting shows another place of
// the rows.
#include "BenchOffscreenMain.h"
#include "BenchTableDb.h"
#include "controls/DBGrid.h"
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

struct TBenchDb : TBenchTableDb {
    TTblInfo info;
    TXTable table;

    TBenchDb()
        : TBenchTableDb(QStringLiteral("grid.fdb"))
    {
        QString create = "CREATE TABLE G (ID INTEGER NOT NULL PRIMARY KEY";
        QString values = ":I";
        for (int c = 1; c < kColumns; ++c) {
            const bool text = c % 2 == 1;
            create += QString(", F%1 %2").arg(c).arg(text ? "VARCHAR(20)" : "DOUBLE PRECISION");
            values += text ? QString(", 'Строка ' || :I || '/%1'").arg(c) : QString(", :I * %1.25").arg(c);
        }
        db->Execute(create + ")");
        db->Execute(QString("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                            "INSERT INTO G VALUES (%2); I = I + 1; END END")
                        .arg(kRows)
                        .arg(values));
        info.Alias = info.TableName = "G";
        info.DbAlias = "BENCH";
        info.ServerType = 4;
        for (int c = 0; c < kColumns; ++c) {
            TTblField* f = info.Fields.Add();
            f->Alias = f->FieldName = c == 0 ? QString("ID") : QString("F%1").arg(c);
            f->FieldType = c % 2 == 1 ? 1 : 0;
            f->Length = c % 2 == 1 ? 20 : 0;
        }
        TTblIndex* key = info.Indexes.Add();
        key->IndexName = "PK_G";
        key->KeyFields = "ID";
        key->Primary = true;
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
    TXTable& t = Db().table;
    grid.Columns().DataSet = &t;
    for (int c = 0; c < kColumns; ++c) {
        TXColumn* col = grid.Columns().Add();
        col->SetFieldName(t.Fields(c)->FieldName());
        col->Title().SetCaption(QString("Поле %1;в рублях").arg(c));
    }
    grid.SetDataSet(&t, "ID");
    grid.SetSortMarks({"F1=ASC", "F2=DESC", "ID=ASC"});
    grid.SetFixedColumns(1);
    PaintScreens(state, grid);
}
BENCHMARK(BM_DataGrid)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv)
{
    return RunOffscreenBenchmarks(argc, argv);
}
