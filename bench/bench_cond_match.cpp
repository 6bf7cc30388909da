// The client test of a five-item condition group over 1,000,000 records, as
// a client-side filtering run from the filter dialog makes it: every item
// is tried (the records pass all of them), and the run yields to the
// message loop every 1,000 records. Goal: under 0.5 s.
#include "filters/CondGroup.h"
#include "filters/CondMatch.h"

#include <QCoreApplication>
#include <QDate>

#include <benchmark/benchmark.h>

namespace {

constexpr int Records = 1000000;

class TBenchDataSet : public TDataSet {
protected:
    void InternalOpen() override
    {
        DefineFields({{"NAME", ftString, 30}, {"CODE", ftString, 10}, {"SUMMA", ftFloat}, {"QTY", ftInteger},
                      {"DAY", ftDate}});
        const QDate start(2024, 1, 1);
        for (int i = 0; i < Records; ++i) {
            QVariant* row = AppendRowCells();
            row[0] = (i % 2) ? QStringLiteral("  Иванов  ") : QStringLiteral("иванов");
            row[1] = QStringLiteral("A%1").arg(i % 100);
            row[2] = double(i % 1000) + 0.5;
            row[3] = 1 + i % 50;
            row[4] = start.addDays(i % 300);
        }
    }
};

void AddItem(TCondGroup& group, const QString& field, uint8_t op, const QString& value, const QString& end = {})
{
    TCondItem* item = group.Add();
    item->FieldNames = field;
    item->Operator = op;
    TValueItem* v = item->Values.Add();
    TValueItem::SetText(v->Value, value);
    TValueItem::SetText(v->RangeEnd, end);
}

void BM_MatchRecord(benchmark::State& state)
{
    TBenchDataSet ds;
    ds.Open();
    TCondGroup group;
    AddItem(group, "NAME", coEqual, QStringLiteral("ИВАНОВ"));
    AddItem(group, "CODE", coBeginsWith, QStringLiteral("a"));
    AddItem(group, "SUMMA", coRange, QStringLiteral("0"), QStringLiteral("1000"));
    AddItem(group, "QTY", coGreater, QStringLiteral("0"));
    AddItem(group, "DAY", coGreaterEqual, QStringLiteral("01.01.2024"));
    group.BindFields(&ds);
    group.CallbackInterval = 1000;
    for (auto _ : state) {
        int matched = 0;
        for (ds.First(); !ds.Eof(); ds.Next())
            matched += MatchRecord(group, true) ? 1 : 0;
        if (matched != Records)
            state.SkipWithError("not every record matched");
        benchmark::DoNotOptimize(matched);
    }
}
BENCHMARK(BM_MatchRecord)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
