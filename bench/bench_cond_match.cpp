// The client test of a five-item condition group over 1,000,000 records, as
// a client-side filtering run from the filter dialog makes it: every item
// is tried (the records pass all of them), and the run yields to the
// message loop every 1,000 records. Goal: under 0.5 s.
//
// The client search of a data set with a three-condition group over
// 100,000 records, whose only match is the last record: goal within 1.2
// times the walk that tests every record with MatchRecord alone.
#include "BenchMain.h"

#include "filters/CondGroup.h"
#include "filters/CondMatch.h"
#include "filters/CondSearch.h"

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

constexpr int SearchRecordsCount = 100000;

class TSearchDataSet : public TDataSet {
protected:
    void InternalOpen() override
    {
        DefineFields({{"NAME", ftString, 30}, {"CODE", ftString, 10}, {"QTY", ftInteger}});
        for (int i = 0; i < SearchRecordsCount; ++i) {
            QVariant* row = AppendRowCells();
            const bool last = i == SearchRecordsCount - 1;
            row[0] = last ? QStringLiteral("Петров") : QStringLiteral("Иванов");
            row[1] = QStringLiteral("A%1").arg(i % 100);
            row[2] = 1 + i % 50;
        }
    }
};

// Matched by the last record only: the search walks them all.
void SearchGroup(TCondGroup& group)
{
    AddItem(group, "CODE", coBeginsWith, QStringLiteral("a"));
    AddItem(group, "QTY", coGreater, QStringLiteral("0"));
    AddItem(group, "NAME", coEqual, QStringLiteral("петров"));
}

// The records and the group bound to them.
struct TSearchSetup {
    TSearchDataSet ds;
    TCondGroup group;
    TSearchSetup()
    {
        ds.Open();
        SearchGroup(group);
        group.BindFields(&ds);
    }
};

void BM_MatchRecordAlone(benchmark::State& state)
{
    TSearchSetup setup;
    TSearchDataSet& ds = setup.ds;
    TCondGroup& group = setup.group;
    for (auto _ : state) {
        int matched = 0;
        for (ds.First(); !ds.Eof(); ds.Next())
            matched += MatchRecord(group, false) ? 1 : 0;
        if (matched != 1)
            state.SkipWithError("one record matches");
    }
}
BENCHMARK(BM_MatchRecordAlone)->Unit(benchmark::kMillisecond);

void BM_ClientSearch(benchmark::State& state)
{
    TSearchSetup setup;
    for (auto _ : state) {
        setup.ds.First();
        if (!SearchRecords(setup.ds, setup.group, true))
            state.SkipWithError("the last record matches");
    }
}
BENCHMARK(BM_ClientSearch)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
