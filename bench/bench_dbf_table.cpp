// A DBF table of 100,000 records of ten columns, one of them a memo: written
// from a data set row by row as the table loader does, then read back
// record by record with every text column decoded.
#include "database/DbfTable.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kRecords = 100000;

class TSourceRows : public TDataSet {
protected:
    // Cells are filled by position, so the indexes 0 to 9 below must keep the order of the names
    // given to DefineFields.
    void InternalOpen() override
    {
        DefineFields({{"KOD", ftInteger, 0, 0},
                      {"NAME", ftString, 40, 0},
                      {"CITY", ftString, 20, 0},
                      {"SUMMA", ftFloat, 0, 0},
                      {"QTY", ftSmallint, 0, 0},
                      {"DOC_DATE", ftDate, 0, 0},
                      {"ACTIVE", ftBoolean, 0, 0},
                      {"INDEX", ftString, 6, 0},
                      {"RATE", ftCurrency, 0, 0},
                      {"NOTE", ftMemo, 0, 0}});
        const QDate start(2020, 1, 1);
        for (int i = 0; i < kRecords; ++i) {
            QVariant* cells = AppendRowCells();
            cells[0] = i;
            cells[1] = QStringLiteral("Наименование %1").arg(i);
            cells[2] = i % 3 ? QStringLiteral("Москва") : QStringLiteral("Tula");
            cells[3] = i * 1.25;
            // The remainder keeps the value at 999 or less, since row numbers up to 99999 would
            // not fit a 16-bit ftSmallint.
            cells[4] = i % 1000;
            // Dates repeat after 3000 rows: row 3000 gets 2020-01-01 again, as row 0 did.
            cells[5] = start.addDays(i % 3000);
            cells[6] = i % 2 == 0;
            // Starting at 100000 gives exactly six digits in each row, up to 199999, which fills
            // the width of 6 declared for INDEX.
            cells[7] = QString::number(100000 + i);
            cells[8] = i / 7.0;
            cells[9] = QStringLiteral("Примечание к записи %1").arg(i);
        }
    }
};

struct TFixture {
    QTemporaryDir dir;
    TSourceRows rows;
    TFixture() { rows.Open(); }
};

// Built on the first call and then shared by both benchmarks, so the rows are generated once per
// run; the temporary folder is removed when the static is destroyed at exit.
TFixture& Fixture()
{
    static TFixture fixture;
    return fixture;
}

void Write(const QString& folder)
{
    TSourceRows& rows = Fixture().rows;
    TDBFTable table;
    table.Folder = folder + u'/';
    table.TableName = QStringLiteral("BENCH.DBF");
    for (int i = 0; i < rows.FieldCount(); ++i)
        table.AddField(*rows.Fields(i));
    table.CreateTable();
    table.Append();
    // Names and field pointers are gathered once, so the row loop does not repeat the lookup by
    // number. The pointers are borrowed from the shared source rows.
    std::vector<std::pair<QString, TField*>> pairs;
    for (int i = 0; i < rows.FieldCount(); ++i)
        pairs.emplace_back(rows.Fields(i)->FieldName(), rows.Fields(i));
    // First is needed on each call, because the previous Write left the shared rows at their end.
    for (rows.First(); !rows.Eof(); rows.Next()) {
        for (const auto& [name, field] : pairs)
            table.SetFieldValue(name, *field);
        table.Post();
    }
    table.CloseTable();
}

void BM_WriteDbf(benchmark::State& state)
{
    Fixture();  // the source rows are made outside the timing
    for (auto _ : state)
        Write(Fixture().dir.path());
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_WriteDbf)->Unit(benchmark::kMillisecond);

void BM_ReadDbf(benchmark::State& state)
{
    // Writes its own file before the timed loop, so this benchmark also works when a filter leaves
    // BM_WriteDbf out.
    Write(Fixture().dir.path());
    for (auto _ : state) {
        TDBFTable table;
        table.Folder = Fixture().dir.path() + u'/';
        table.TableName = QStringLiteral("BENCH.DBF");
        table.OpenTable(true);
        std::vector<TDBFField*> texts;
        for (int i = 0; i < table.FieldCount(); ++i)
            if (table.FieldByNumber(i)->TypeLetter == 'C')
                texts.push_back(table.FieldByNumber(i));
        qint64 count = 0;
        // If First returns false the body is skipped and count stays 0, which the check below
        // reports.
        for (bool more = table.First(); more; more = table.Next()) {
            for (TDBFField* f : texts)
                benchmark::DoNotOptimize(f->GetText());
            ++count;
        }
        if (count != kRecords)
            state.SkipWithError("records lost");
        table.CloseTable();
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_ReadDbf)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
