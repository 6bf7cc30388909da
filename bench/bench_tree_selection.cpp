// The through selection of a group tree on Firebird: a 500-group subtree
// over 100,000 records of a table that keeps its groups itself, the
// condition built from the tree and the rows read through the data set,
// against the same SELECT written by hand through TKQuery.
//
// The tree's program filter with a node of 60,000 codes over the 10,000
// records of a table whose numeric group field has no index: the filter
// fed and every record tested. Goal: at most 0.5 s. Measured
// (RelWithDebInfo, on the shared build machine, load 12): 25 to 30 ms;
// with each record's code compared to every key in turn it was 4.6 s.
// The same node for a tree that filters on the server (goal: 1 s): 31 s
// while the server compared every record with the 60,000 codes, 107 ms
// now that the program filter looks them up (the program filter itself
// 85 ms; benchmarks unoptimised, load about 25). The through selection of
// 500 groups, past what the server is given too, went from 1,362 ms to
// 50 ms, the rows read filtered by the program.
#include "BenchMain.h"

#include "configbase/TfInfoBase.h"
#include "database/KQuery.h"
#include "platform/db/DataSet.h"
#include "platform/db/Database.h"
#include "tableforms/GroupTree.h"
#include "tableforms/TreeSelection.h"
#include "tables/TblMan.h"
#include "tables/XTable.h"

#include "BenchTableDb.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kRecords = 100000;

struct TTreeDb {
    TBenchTableDb base{"tree.fdb", false, "TREES"};
    TDatabase* db = base.db.get();
    TTblInfo info;
    TTreeInfoItem tree;
    TXTable table;
    TGroupTree groups;

    TTreeDb()
    {
        db->Execute("CREATE TABLE TR (CODE INTEGER NOT NULL PRIMARY KEY, GRP INTEGER, NAME VARCHAR(40), FLAG CHAR(1))");
        db->Execute("CREATE INDEX TR_GRP ON TR (GRP)");
        // Groups 1..500 under group 1 (a heap: g under g / 2), 501..1000 under 501; records spread over all.
        db->Execute("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 1000) DO BEGIN "
                    "INSERT INTO TR VALUES (:I, IIF(:I = 1 OR :I = 501, 0, IIF(:I <= 500, :I / 2, 500 + (:I - 500) / 2)), "
                    "'Группа ' || :I, 'T'); I = I + 1; END END");
        db->Execute("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 100000) DO BEGIN "
                    "INSERT INTO TR VALUES (10000 + :I, 1 + MOD(:I * 7, 1000), 'Запись ' || :I, NULL); "
                    "I = I + 1; END END");
        info.Alias = info.TableName = "TR";
        info.DbAlias = "TREES";
        info.ServerType = 4;
        for (const char* name : {"CODE", "GRP", "NAME", "FLAG"}) {
            TTblField* f = info.Fields.Add();
            f->Alias = f->FieldName = name;
            f->FieldType = QByteArray(name) == "NAME" || QByteArray(name) == "FLAG" ? 1 : 0;
            f->Length = 40;
        }
        TTblIndex* key = info.Indexes.Add();
        key->IndexName = "PK_TR";
        key->KeyFields = "CODE";
        key->Primary = true;
        key->Unique = true;
        tree.Mode = 1;
        tree.CodeField = "CODE";
        tree.GroupRefField = "GRP";
        tree.NameField = "NAME";
        tree.GroupFlagField = "FLAG";
        tree.TopGroupCode = "0";
        table.SetTblInfo(&info);
        table.Open();
        groups.DataSet = &table;
        groups.AutoFilter = false;
        groups.TopGroupText = "0";
        groups.SQL = BuildTreeSql(table, tree, {});
        groups.BuildTree();
    }
};

TTreeDb& Db()
{
    static TTreeDb db;
    return db;
}

int ReadAll(TDataSet& d)
{
    int rows = 0;
    for (d.First(); !d.Eof(); d.Next())
        ++rows;
    return rows;
}

void BM_ThroughSelectionByDataSet(benchmark::State& state)
{
    TTreeDb& db = Db();
    const TTreeGroupFields fields = TreeGroupFields(db.tree, db.info, &db.table);
    TTreeFilterState filter;
    int rows = 0;
    for (auto _ : state) {
        const TTreeNodeSelection node = NodeSelection(db.groups, db.groups.FindNode("1"), true, "0");
        ApplyTreeFilter(db.table, db.tree, fields, filter, &node);
        rows = ReadAll(db.table);
    }
    RemoveTreeFilter(db.table, filter);
    state.counters["rows"] = rows;
}

void BM_SameSelectByHand(benchmark::State& state)
{
    TTreeDb& db = Db();
    // The subtree's codes as the tree lists them, joined by hand.
    QStringList codes{"GRP=1"};
    const TTreeNodeSelection node = NodeSelection(db.groups, db.groups.FindNode("1"), true, "0");
    for (const auto& [code, kind] : node.Subgroups)
        codes << "GRP=" + code;
    const QString sql = "SELECT * FROM TR WHERE " + codes.join(" OR ");
    int rows = 0;
    for (auto _ : state) {
        TKQuery query;
        query.DatabaseName = "TREES";
        query.SetSQL(sql);
        query.Open();
        rows = ReadAll(query);
        query.Close();
    }
    state.counters["rows"] = rows;
}

constexpr int kCodeRecords = 10000;
constexpr int kCodes = 60000;

// Records in groups 1..70,000, of which the node holds every other one.
struct TCodesDb {
    TBenchTableDb base{"codes.fdb", false, "CODES"};
    TTblInfo info;
    TTreeInfoItem tree;
    TXTable table;

    TCodesDb()
    {
        base.db->Execute("CREATE TABLE TC (CODE INTEGER NOT NULL PRIMARY KEY, GRP INTEGER, NAME VARCHAR(40))");
        base.db->Execute("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 10000) DO BEGIN "
                         "INSERT INTO TC VALUES (:I, 1 + MOD(:I * 7, 70000), 'Запись ' || :I); "
                         "I = I + 1; END END");
        info.Alias = info.TableName = "TC";
        info.DbAlias = "CODES";
        info.ServerType = 4;
        for (const char* name : {"CODE", "GRP", "NAME"}) {
            TTblField* f = info.Fields.Add();
            f->Alias = f->FieldName = name;
            f->FieldType = QByteArray(name) == "NAME" ? 1 : 0;
            f->Length = 40;
        }
        TTblIndex* key = info.Indexes.Add();
        key->IndexName = "PK_TC";
        key->KeyFields = "CODE";
        key->Primary = true;
        key->Unique = true;
        tree.Mode = 2;
        tree.GroupCodeFields = "GRP";
        tree.CodeFilter = true;
        table.SetTblInfo(&info);
        table.Open();
    }
};

// arg 1: the program filter; 0: the server's filter, as the tree without
// a program filter asks for it.
void BM_FilterOfManyCodes(benchmark::State& state)
{
    static TCodesDb db;
    db.tree.CodeFilter = state.range(0) == 1;
    const TTreeGroupFields fields = TreeGroupFields(db.tree, db.info, &db.table);
    TTreeNodeSelection node;
    node.Place = 2;
    node.Code = "1";
    for (int i = 1; i < kCodes; ++i)
        node.Subgroups.emplace_back(QString::number(1 + 2 * i), QString());
    int rows = 0;
    for (auto _ : state) {
        TTreeFilterState filter;
        ApplyTreeFilter(db.table, db.tree, fields, filter, &node);
        rows = ReadAll(db.table);
        state.PauseTiming();
        RemoveTreeFilter(db.table, filter);
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_FilterOfManyCodes)->ArgName("program")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK(BM_ThroughSelectionByDataSet)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SameSelectByHand)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
