// The statement texts of the MS SQL Server and Oracle server objects for
// 1,000 descriptions of 30 fields, each with a history table: CREATE TABLE,
// one index and both history triggers, for both servers.
#include "common/Service.h"
#include "configbase/TblInfoBase.h"
#include "database/MssqlStoredObject.h"
#include "database/OracleStoredObject.h"
#include "database/StorData.h"
#include "database/XTableRecord.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <vector>

namespace {

// Builds SQL texts from descriptions held in memory and opens no database. The fixture registers
// two services, one for field kinds and one for finding a description by alias, and creates each
// main table together with its history table. BuildAll then goes over the same tables for one
// server at a time and adds up the text lengths, which gives the benchmark a result to consume.
constexpr int kTables = 1000;
constexpr int kFields = 30;

class TAllDataFields : public ITblFieldKinds {
public:
    int FieldKind(const TTblField&) override { return 0; }
};

class TDescriptions : public ITblDescriptions {
public:
    // An unknown alias throws std::out_of_range instead of giving null. The map holds the history
    // tables alone, H0 to H999, so asking for T5 would throw.
    std::shared_ptr<const TTblInfoBase> GetTblInfo(const QString& alias) override { return Tables.at(alias); }
    std::map<QString, std::shared_ptr<TTblInfoBase>> Tables;
};

void AddField(TTblInfoBase& info, const QString& name, uint8_t type, uint8_t subType, int length)
{
    TTblField* f = info.Fields.Add();
    f->Alias = f->FieldName = name;
    f->FieldType = type;
    f->SubType = subType;
    f->Length = length;
}

struct TFixture {
    TAllDataFields kinds;
    TDescriptions descriptions;
    std::vector<std::unique_ptr<TTblInfoBase>> tables;

    TFixture()
    {
        // The services are registered by the address of members, so the fixture must not be moved
        // while they are in use.
        TService<ITblFieldKinds>::Register(&kinds);
        TService<ITblDescriptions>::Register(&descriptions);
        for (int t = 0; t < kTables; ++t) {
            auto table = std::make_unique<TTblInfoBase>();
            table->Alias = table->TableName = QStringLiteral("T%1").arg(t);
            table->HistoryAlias = QStringLiteral("H%1").arg(t);
            table->HistoryMode = 1;
            table->HistoryKeyFields = QStringLiteral("F0;F1");
            table->HistoryDateField = QStringLiteral("F2");
            auto history = std::make_shared<TTblInfoBase>();
            history->Alias = table->HistoryAlias;
            history->TableName = QStringLiteral("T%1_HIST").arg(t);
            AddField(*history, QStringLiteral("HID"), 0, 15, 0);
            for (int f = 0; f < kFields; ++f) {
                const QString name = QStringLiteral("F%1").arg(f);
                // F0 gets type 0, F1 type 1 with length 40, F2 type 2, and so on in turn, ten
                // fields of each. The history table repeats them after its own HID, which makes 31
                // fields there.
                const uint8_t type = f % 3 == 1 ? 1 : f % 3 == 2 ? 2 : 0;
                const uint8_t sub = type == 1 ? 33 : type == 2 ? 65 : 11;
                AddField(*table, name, type, sub, type == 1 ? 40 : 0);
                AddField(*history, name, type, sub, type == 1 ? 40 : 0);
            }
            // The order of the two indexes matters: the primary key takes position 0 and IX_
            // position 1, the one BuildAll asks for.
            TTblIndex* pk = table->Indexes.Add();
            pk->IndexName = QStringLiteral("PK_T%1").arg(t);
            pk->KeyFields = QStringLiteral("F0");
            pk->Primary = pk->Unique = true;
            TTblIndex* ix = table->Indexes.Add();
            ix->IndexName = QStringLiteral("IX_T%1").arg(t);
            ix->KeyFields = QStringLiteral("F1;F2");
            // Filed under the same alias that the main table names in HistoryAlias; a mismatch
            // would make the lookup throw.
            descriptions.Tables[history->Alias] = history;
            tables.push_back(std::move(table));
        }
    }
    ~TFixture()
    {
        // Runs while the members still exist, so the registry keeps no pointer to a destroyed one,
        // and a later run can register its own.
        TService<ITblDescriptions>::Unregister(&descriptions);
        TService<ITblFieldKinds>::Unregister(&kinds);
    }
};

template <class TObject>
size_t BuildAll(TFixture& fx, uint8_t server)
{
    size_t length = 0;
    for (const auto& table : fx.tables) {
        // Both servers share these descriptions, so the type is set again on each pass; otherwise
        // the Oracle pass would find the value left by the SQL Server one.
        table->ServerType = server;
        std::unique_ptr<TServerStoredObject> o;
        // The Oracle constructor is given a third argument and the other is not, so the branch
        // must be chosen at compile time for each TObject.
        if constexpr (std::is_same_v<TObject, TOracleStoredObject>)
            o = std::make_unique<TObject>(table.get(), false, QString());
        else
            o = std::make_unique<TObject>(table.get(), false);
        length += o->BuildCreateTableSql().size() + o->BuildCreateIndexSql(table->Indexes.GetItem(1)).size() +
                  o->BuildUpdateTriggerSql().size() + o->BuildDeleteTriggerSql().size();
    }
    return length;
}

void BM_BothServers(benchmark::State& state)
{
    TFixture fx;
    for (auto _ : state) {
        size_t length = BuildAll<TMssqlStoredObject>(fx, skMssql);
        length += BuildAll<TOracleStoredObject>(fx, skOracle);
        benchmark::DoNotOptimize(length);
    }
    state.counters["tables"] = kTables;
}
BENCHMARK(BM_BothServers)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
