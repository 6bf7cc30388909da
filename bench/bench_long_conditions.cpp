// Long lists of values on the client, as a pasted list or a generated
// filter gives them: the cost has to grow with the rows plus the values,
// never with their product.
//
// A filter text of 60,000 equalities of one text field, then of one number
// field, set on a data set of 10,000 rows and of 10 rows: the time to the
// first row, the text read and bound and every row tested. Goal: at most
// 0.5 s over 10,000 rows, at most 3 times the same text over 10 rows. The
// same text of texts kept with the client of a query opened on Firebird,
// the rows fetched too.
//
// A condition item "равно" with 60,000 text values, then number values,
// tested on every one of 10,000 records. Goal: at most 0.5 s.
//
// Measured (RelWithDebInfo, CPU time: the shared build machine ran at a
// load of 23, its wall times up to twice these):
//   BM_FilterTextOfEqualities     texts over 10 rows          193 ms
//                                 texts over 10,000 rows      162 ms
//                                 numbers over 10 rows        177 ms
//                                 numbers over 10,000 rows    158 ms
//   BM_QueryOpenedWithEqualities  10 rows                     265 ms
//                                 10,000 rows                 309 ms
//   BM_ConditionValues            texts, 10,000 records        38 ms
//                                 numbers, 10,000 records      42 ms
// Nearly all of the filter text's time is reading and binding its 60,000
// terms, the same over 10 rows as over 10,000. Tried term by term, the
// texts over 10,000 rows took 21 s.
#include "BenchMain.h"

#include "filters/CondGroup.h"
#include "filters/CondMatch.h"
#include "filters/FilterText.h"
#include "platform/db/DataSet.h"
#include "platform/db/Database.h"

#include "BenchFirebird.h"

#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

#include <benchmark/benchmark.h>

namespace {

constexpr int kValues = 60000;

class TRowsDataSet : public TDataSet {
public:
    explicit TRowsDataSet(int rows) : m_rows(rows) {}

protected:
    void InternalOpen() override
    {
        DefineFields({{"ID", ftInteger}, {"CODE", ftString, 10}, {"QTY", ftFloat}});
        for (int i = 0; i < m_rows; ++i) {
            QVariant* row = AppendRowCells();
            row[0] = i;
            row[1] = QStringLiteral("K%1").arg(i * 7, 6, 10, QLatin1Char('0'));
            row[2] = double(i * 7) + 0.5;
        }
    }

private:
    int m_rows;
};

// Every seventh value is some row's. Numbers with the filter text's point,
// or with the comma a condition's values are typed with.
QStringList Values(bool text, QChar point = u'.')
{
    QStringList values;
    values.reserve(kValues);
    for (int i = 0; i < kValues; ++i)
        values << (text ? QStringLiteral("K%1").arg(i, 6, 10, QLatin1Char('0')) : QString::number(i) + point + u'5');
    return values;
}

void BM_FilterTextOfEqualities(benchmark::State& state)
{
    const bool text = state.range(0) == 0;
    const int rows = int(state.range(1));
    QStringList terms;
    for (const QString& value : Values(text))
        terms << (text ? "CODE = '" + value + "'" : "QTY = " + value);
    const QString filter = terms.join(QStringLiteral(" OR "));
    TRowsDataSet ds(rows);
    ds.Open();
    ds.SetFiltered(true);
    for (auto _ : state) {
        SetDataSetFilter(ds, filter);
        ds.First();
        benchmark::DoNotOptimize(ds.Eof());
        state.PauseTiming();
        SetDataSetFilter(ds, QString());
        state.ResumeTiming();
    }
    SetDataSetFilter(ds, filter);
    const int expected = std::min(rows, (kValues + 6) / 7);
    if (ds.RecordCount() != expected)
        state.SkipWithError("the wrong rows passed");
}
BENCHMARK(BM_FilterTextOfEqualities)
    ->ArgNames({"number", "rows"})
    ->Args({0, 10})
    ->Args({0, 10000})
    ->Args({1, 10})
    ->Args({1, 10000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// A Firebird table of that many rows, codes and quantities as above.
struct TCodesDb {
    QTemporaryDir dir;
    QString path = dir.path() + QStringLiteral("/codes.fdb");
    std::unique_ptr<TDatabase> db;

    TCodesDb()
    {
        CreateUnforcedFirebirdDatabase(path);
        TSession::Default().AddAlias({"CODES", "INTRBASE", {"SERVER NAME=" + path, "USER NAME=SYSDBA"}});
        db = std::make_unique<TDatabase>();
        db->DatabaseName = db->AliasName = QStringLiteral("CODES");
        db->Open();
        for (const int rows : {10, 10000}) {
            db->Execute(QStringLiteral("CREATE TABLE R%1 (ID INTEGER NOT NULL PRIMARY KEY, CODE VARCHAR(10), "
                                       "QTY DOUBLE PRECISION)").arg(rows));
            db->Execute(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                                       "INSERT INTO R%1 VALUES (:I, 'K' || LPAD(:I * 7, 6, '0'), :I * 7 + 0.5); "
                                       "I = I + 1; END END").arg(rows));
        }
    }
    ~TCodesDb()
    {
        db.reset();
        DropFirebirdDatabase(path);
    }
};

// The same text kept with the client of a query opened on Firebird: the
// time to the first row, the rows fetched.
void BM_QueryOpenedWithEqualities(benchmark::State& state)
{
    static TCodesDb db;
    const int rows = int(state.range(0));
    QStringList terms;
    for (const QString& value : Values(true))
        terms << "CODE = '" + value + "'";
    const QString filter = terms.join(QStringLiteral(" OR "));
    TQuery query;
    query.DatabaseName = QStringLiteral("CODES");
    query.SetSQL(QStringLiteral("SELECT * FROM R%1 ORDER BY ID").arg(rows));
    query.SetFiltered(true);
    for (auto _ : state) {
        SetDataSetFilter(query, filter);
        query.Open();
        benchmark::DoNotOptimize(query.FieldByName(QStringLiteral("ID"))->AsInteger());
        state.PauseTiming();
        if (query.RecordCount() != std::min(rows, (kValues + 6) / 7))
            state.SkipWithError("the wrong rows passed");
        query.Close();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_QueryOpenedWithEqualities)->ArgName("rows")->Arg(10)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ConditionValues(benchmark::State& state)
{
    const bool text = state.range(0) == 0;
    TRowsDataSet ds(int(state.range(1)));
    ds.Open();
    TCondGroup group;
    TCondItem* item = group.Add();
    item->FieldNames = text ? QStringLiteral("CODE") : QStringLiteral("QTY");
    item->Operator = coEqual;
    item->Values.Reserve(kValues);
    for (const QString& value : Values(text, u','))
        TValueItem::SetText(item->Values.Add()->Value, value);
    group.BindFields(&ds);
    int matched = 0;
    for (auto _ : state) {
        matched = 0;
        for (ds.First(); !ds.Eof(); ds.Next())
            matched += MatchRecord(group, false) ? 1 : 0;
    }
    if (matched != (kValues + 6) / 7)
        state.SkipWithError("the wrong rows passed");
}
BENCHMARK(BM_ConditionValues)
    ->ArgNames({"number", "rows"})
    ->Args({0, 10000})
    ->Args({1, 10000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
