// A typed character of the prefix search over 100,000 fetched Firebird rows,
// the match near the end so that the scan from the first record runs
// through nearly all of them (goal: under 20 ms), and the group tree built
// from 50,000 group rows read in an order that makes the fix-up move half
// of them (goal: under 0.5 s).
#include "BenchTableDb.h"
#include "tableforms/GroupTree.h"
#include "database/XTableRecord.h"
#include "tableforms/PrefixSearch.h"
#include "tables/XTable.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 100000;
constexpr int kGroups = 50000;

struct TBenchDb : TBenchTableDb {
    TTblInfo info;
    TXTable table;

    TBenchDb()
        : TBenchTableDb(QStringLiteral("seek.fdb"))
    {
        db->Execute("CREATE TABLE S (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20), QTY INTEGER)");
        db->Execute(QString("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                            "INSERT INTO S VALUES (:I, 'Строка ' || LPAD(:I, 6, '0'), :I); I = I + 1; END END")
                        .arg(kRows));
        // Children first, their groups after them: each child moves in the fix-up.
        db->Execute("CREATE TABLE G (CODE VARCHAR(10), PARENT VARCHAR(10), NAME VARCHAR(20), SEQ INTEGER)");
        db->Execute(QString("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                            "INSERT INTO G VALUES ('C' || :I, 'P' || :I, 'c', :I); "
                            "INSERT INTO G VALUES ('P' || :I, '0', 'p', :I + %1); I = I + 1; END END")
                        .arg(kGroups / 2));
        info.Alias = info.TableName = "S";
        info.DbAlias = "BENCH";
        info.ServerType = 4;
        for (auto [name, type] : {std::pair{"ID", 0}, {"NAME", 1}, {"QTY", 0}}) {
            TTblField* f = info.Fields.Add();
            f->Alias = f->FieldName = QString::fromUtf8(name);
            f->FieldType = uint8_t(type);
            f->Length = type == 1 ? 20 : 0;
        }
        TTblIndex* key = info.Indexes.Add();
        key->IndexName = "PK_S";
        key->KeyFields = "ID";
        key->Primary = true;
        table.SetTblInfo(&info);
        table.Open();
        table.Last();  // every row fetched
    }
};

TBenchDb& Db()
{
    static TBenchDb db;
    return db;
}

void BM_PrefixSeekFromTheFirstRecord(benchmark::State& state)
{
    TXTable& t = Db().table;
    TField* name = t.FieldByName("NAME");
    bool cs = false;
    for (auto _ : state) {
        t.First();
        cs = !cs;  // both comparers
        if (!PrefixSeek(&t, name, cs ? "Строка 0999" : "строка 0999", cs))
            state.SkipWithError("not found");
    }
    if (t.RecordCount() != kRows)
        state.SkipWithError("rows missing");
}
BENCHMARK(BM_PrefixSeekFromTheFirstRecord)->Unit(benchmark::kMillisecond);

void BM_BuildTreeWithFixUp(benchmark::State& state)
{
    TQuery q;
    q.DatabaseName = "BENCH";
    q.SetSQL("SELECT CODE, PARENT, NAME FROM G ORDER BY SEQ");
    Db();
    q.Open();
    TGroupTree tree;
    tree.DataSet = &q;
    tree.TopGroupText = "0";
    tree.SQL = "SELECT CODE, PARENT, NAME FROM G ORDER BY SEQ";
    for (auto _ : state)
        tree.BuildTree();
    if (tree.Records().size() != size_t(kGroups) + 1)
        state.SkipWithError("rows missing");
}
BENCHMARK(BM_BuildTreeWithFixUp)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
