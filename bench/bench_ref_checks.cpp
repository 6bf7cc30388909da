// Cost items typed without their padding, checked against a reference book
// of 100,000 rows stored zero-padded (CHAR(6), "000123"): 1,000 checks,
// each a miss on the value as typed, a miss on the trimmed column and the
// find of the zero-padded code. Beside them the same three bound SELECTs
// through the query component, one query a check, every value bound.
#include "BenchMain.h"
#include "BenchTableDb.h"

#include "common/MessageBox.h"
#include "configbase/ConfigBase.h"
#include "database/KQuery.h"
#include "documents/RefChecks.h"
#include "tables/TblInfo.h"
#include "tables/TblMan.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

namespace {

constexpr int kRows = 100000;
constexpr int kChecks = 1000;

// Codes spread over the book, as typed: no padding.
QString TypedCode(int i)
{
    return QString::number(1 + (i * 97) % (kRows - 1));
}

struct TRefBench {
    TBenchTableDb Db{QStringLiteral("refs.fdb")};
    QTemporaryDir Dir;
    int Boxes = 0;
    TMessageBoxPresenterScope Presenter{[this](const TMessageBoxRequest&) {
        ++Boxes;
        return IDOK;
    }};

    TRefBench()
    {
        Db.db->Execute(QStringLiteral("CREATE TABLE KOD_S_S (S_S CHAR(6) NOT NULL PRIMARY KEY, NAME VARCHAR(30))"));
        TQuery fill;
        fill.DatabaseName = QStringLiteral("BENCH");
        fill.ParamCheck = false;  // the block's own variable
        fill.SetSQL(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                                   "INSERT INTO KOD_S_S VALUES (LPAD(:I, 6, '0'), 'Статья ' || :I); I = I + 1; "
                                   "END END")
                        .arg(kRows));
        fill.ExecSQL();

        TTblInfo items;
        items.Alias = items.TableName = QStringLiteral("KOD_S_S");
        items.DbAlias = QStringLiteral("BENCH");
        items.ServerType = 4;
        for (const auto& [name, length] : {std::pair{"S_S", 6}, std::pair{"NAME", 30}}) {
            TTblField* f = items.Fields.Add();
            f->Alias = f->FieldName = QLatin1String(name);
            f->FieldType = 1;
            f->Length = length;
        }
        TTblIndex* key = items.Indexes.Add();
        key->IndexName = QStringLiteral("PK_KOD_S_S");
        key->KeyFields = QStringLiteral("S_S");
        key->Primary = key->Unique = true;
        const QString dat = Dir.filePath(QStringLiteral("tblman.dat"));
        TConfigBase base;
        base.Create(dat, 512);
        base.SetVersion(86, QStringLiteral("TB"));
        items.WriteParts(base, -1, false);
        base.Close();
        GlobalTblMan().SetUsePriorities(false);
        GlobalTblMan().SetDatFiles({{dat, 50}});
        GlobalTblMan().LoadCatalog();
    }
};

TRefBench& Bench()
{
    static TRefBench bench;
    return bench;
}

void BM_CheckRefValue(benchmark::State& state)
{
    TRefBench& bench = Bench();
    for (auto _ : state) {
        int found = 0;
        for (int i = 0; i < kChecks; ++i) {
            QString code = TypedCode(i);
            if (CheckCostItem(code, 1, false, nullptr, nullptr) && code.size() == 6)
                ++found;
        }
        if (found != kChecks || bench.Boxes != 0)
            state.SkipWithError("a code was not found");
    }
    state.SetItemsProcessed(state.iterations() * kChecks);
}

// The three SELECTs as typed; with the key order, as the table data set
// itself reads every row set (ORDER BY its key: the trimmed miss then walks
// the key's index instead of the table).
void ThreeBoundSelects(benchmark::State& state, const QString& order)
{
    const QString select = QStringLiteral("SELECT MAIN.* FROM KOD_S_S MAIN WHERE ");
    const QString conditions[] = {QStringLiteral("MAIN.S_S=:REF_KEY"), QStringLiteral("TRIM(MAIN.S_S)=:REF_KEY"),
                                  QStringLiteral("MAIN.S_S=:REF_KEY")};
    Bench();
    for (auto _ : state) {
        int found = 0;
        for (int i = 0; i < kChecks; ++i) {
            const QString typed = TypedCode(i);
            const QString values[] = {typed, typed, typed.rightJustified(6, u'0')};
            TKQuery query;
            query.DatabaseName = QStringLiteral("BENCH");
            for (int step = 0; step < 3; ++step) {
                query.Close();
                query.SetSQL(select + conditions[step] + order);
                query.ParamByName(QStringLiteral("REF_KEY"))->SetValue(values[step]);
                query.Open();
                if (!query.IsEmpty()) {
                    found += step == 2;
                    break;
                }
            }
        }
        if (found != kChecks)
            state.SkipWithError("a code was not found");
    }
    state.SetItemsProcessed(state.iterations() * kChecks);
}

void BM_ThreeBoundSelects(benchmark::State& state) { ThreeBoundSelects(state, QString()); }
void BM_ThreeBoundSelectsInKeyOrder(benchmark::State& state)
{
    ThreeBoundSelects(state, QStringLiteral(" ORDER BY MAIN.S_S"));
}

BENCHMARK(BM_CheckRefValue)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ThreeBoundSelects)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ThreeBoundSelectsInKeyOrder)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
