// The index check of the batch operations over 1,700 described tables of
// one database (3 indexes each): one description read per table, names
// looked up through a hash; and the same check with its remarks written
// into "TBLINDEX" on Firebird. Target: well under 2 s.
#include "BenchMain.h"
#include "BenchTableDb.h"
#include "TableCatalogPair.h"
#include "common/MessageBox.h"
#include "queries/BatchPack.h"
#include "tables/TblIndexCheck.h"

#include <benchmark/benchmark.h>

namespace {

void BM_IndexCheck(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tables.dat"));
    benchpair::WriteCatalog(path, int(state.range(0)), false);
    TTblMan man;
    man.SetDatFiles({{path, 50}});
    man.LoadCatalog();
    for (auto _ : state) {
        std::vector<TIndexRemark> rows;
        CheckIndexDescriptions(man, QStringLiteral("TALVEK"), rows);
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_IndexCheck)->Arg(1700)->Unit(benchmark::kMillisecond);

// Every second table without a primary index, every tenth sharing an index
// name: about a thousand remarks; "TBLINDEX" itself on the Firebird file.
void WriteRemarkCatalog(const QString& path, int tables)
{
    TConfigBaseFile base;
    if (!base.Create(path, 512))
        qFatal("cannot create %s", qPrintable(path));
    for (int n = 0; n < tables; ++n) {
        TTblInfo t;
        benchpair::FillTable(t, n, false);
        t.Indexes.GetItem(0)->Primary = n % 2 == 0;
        if (n % 10 == 0)
            t.Indexes.GetItem(2)->IndexName = QStringLiteral("IX_SHARED");
        t.WriteParts(base, -1, false);
    }
    TTblInfo remarks;
    remarks.Alias = remarks.TableName = QStringLiteral("TBLINDEX");
    remarks.DbAlias = QStringLiteral("BENCH");
    remarks.ServerType = 4;
    for (const char* name : {"NOM", "DESCRIPTION", "INDEXNAME", "INDEXKEY", "ISPRIMARY", "ISUNIQUE", "ISCASEINS",
                             "UNIQVIOLMSG"}) {
        TTblField* f = remarks.Fields.Add();
        f->Alias = f->FieldName = QString::fromLatin1(name);
        f->FieldType = name[0] == 'N' ? 0 : 1;
        f->SubType = name[0] == 'N' ? 11 : 33;
        f->Length = name[0] == 'N' ? 0 : 80;
    }
    remarks.WriteParts(base, -1, false);
    base.SetVersion(10, QStringLiteral("TB"));
    base.Close();
}

void BM_IndexCheckWritten(benchmark::State& state)
{
    TBenchTableDb db(QStringLiteral("remarks.fdb"));
    const QString path = db.dir.filePath(QStringLiteral("tables.dat"));
    WriteRemarkCatalog(path, int(state.range(0)));
    TTblMan man;
    man.SetDatFiles({{path, 50}});
    man.LoadCatalog();
    // The table of the previous round holds rows: its question is answered Yes.
    THookScope<IMessageBoxPresenter> yes([](const TMessageBoxRequest&) { return IDYES; });
    size_t written = 0;
    for (auto _ : state) {
        std::vector<TIndexRemark> rows;
        CheckIndexDescriptions(man, QStringLiteral("TALVEK"), rows);
        if (!WriteIndexRemarks(man, rows))
            state.SkipWithError("TBLINDEX not written");
        written = rows.size();
    }
    state.counters["rows"] = double(written);
}
BENCHMARK(BM_IndexCheckWritten)->Arg(1700)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
