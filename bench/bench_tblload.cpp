// Moving 100,000 rows of 10 columns into a described Firebird table, the
// way a load of "Заполнение таблицы данными" moves them: from another
// database by one INSERT per row (goal: within 1.5 times the same rows read
// and written by bound INSERTs, as bench_db_layer writes them), and inside
// one database by one INSERT ... SELECT (goal: within 1.2 times the plain
// statement).
#include "BenchMain.h"

#include "../tests/database/CheckedLogonUsers.h"
#include "BenchFirebird.h"
#include "common/DatabaseConnectSave.h"
#include "tables/XTable.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// TBenchDbs keeps two Firebird databases: BENCHT with the target T and a filled table L, and
// BENCHS with a table S filled the same way. T is loaded from S by hand-bound INSERTs or by
// CopyDataFrom, and from L by a plain statement or by CopyDataFrom. Both CopyDataFrom runs go
// through MoveRows and differ only in the source description they pass. Each pass empties T with
// the clock stopped, and the row count is checked once after the loop.
constexpr int kRows = 100000;
// The order must match kCreate and kFill, since the fill is positional. The first letter matters
// too: Describe treats names starting with C as text.
const QStringList kColumns{"ID", "C1", "C2", "C3", "C4", "N1", "N2", "N3", "A1", "A2"};
const char* const kCreate = "(ID INTEGER NOT NULL PRIMARY KEY, C1 VARCHAR(20), C2 VARCHAR(20), C3 VARCHAR(20), "
                            "C4 VARCHAR(20), N1 INTEGER, N2 INTEGER, N3 INTEGER, A1 DOUBLE PRECISION, "
                            "A2 DOUBLE PRECISION)";
// Starts with a space because it is appended straight after the table name. RDB$DATABASE holds one
// row, so each SELECT yields one record: I = 100 gives 'Строка 100', 'код 3', 'x', NULL, 0, 200,
// NULL, 25 and 50. C4 and N3 are NULL in every row, so the moves carry nulls as well.
const char* const kFill = " SELECT :I, 'Строка ' || :I, 'код ' || MOD(:I, 97), 'x', NULL, MOD(:I, 10), :I * 2, "
                          "NULL, :I * 0.25, :I * 0.5 FROM RDB$DATABASE";

// Gives kind 0 for every field, whatever its description says.
class TPlainKinds : public ITblFieldKinds {
public:
    int FieldKind(const TTblField&) override { return 0; }
};

std::unique_ptr<TDatabase> OpenBenchDatabase(const QTemporaryDir& dir, const QString& alias)
{
    const QString path = dir.path() + u'/' + alias + QStringLiteral(".fdb");
    CreateUnforcedFirebirdDatabase(path);
    // The alias is registered first because the TDatabase below opens through it. The same string
    // becomes its DatabaseName, which the queries here use to name their database.
    TSession::Default().AddAlias({alias, "INTRBASE", {"SERVER NAME=" + path, "USER NAME=SYSDBA"}});
    auto db = std::make_unique<TDatabase>();
    db->DatabaseName = alias;
    db->AliasName = alias;
    db->Open();
    return db;
}

void FillTable(TDatabase& db, const char* table)
{
    // The whole loop runs inside the server as one statement, giving IDs 0 to 99,999.
    db.Execute(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                              "INSERT INTO %2")
                   .arg(kRows)
                   .arg(QString::fromUtf8(table)) +
               QString::fromUtf8(kFill) + QStringLiteral("; I = I + 1; END END"));
}

void Describe(TTblInfo& info, const QString& table, const QString& alias)
{
    info.Alias = info.TableName = table;
    info.DbAlias = alias;
    info.ServerType = 4;
    for (const QString& name : kColumns) {
        TTblField* f = info.Fields.Add();
        f->Alias = f->FieldName = name;
        // C1 becomes type 1 with length 20, as in VARCHAR(20). ID, the N columns and the A columns
        // all get type 0 and length 0, so integers and doubles are described alike.
        f->FieldType = name.startsWith(u'C') ? 1 : 0;
        f->Length = name.startsWith(u'C') ? 20 : 0;
    }
    TTblIndex* key = info.Indexes.Add();
    key->IndexName = QStringLiteral("PK_") + table;
    key->KeyFields = QStringLiteral("ID");
    key->Primary = true;
}

// The directory is declared first and so destroyed last, after the database objects whose files it
// holds. The two services are registered by address, so they are members here and live as long as
// the databases.
struct TBenchDbs {
    QTemporaryDir dir;
    TPlainKinds kinds;
    TCheckedUsers users;
    std::unique_ptr<TDatabase> target, source;
    TTblInfo targetInfo, sourceInfo, localInfo;

    TBenchDbs()
    {
        TService<ITblFieldKinds>::Register(&kinds);
        TService<ILogonUsers>::Register(&users);
        DATABASE_CONNECT_SAVE::CreateLogonMap();
        target = OpenBenchDatabase(dir, "BENCHT");
        source = OpenBenchDatabase(dir, "BENCHS");
        target->Execute(QStringLiteral("CREATE TABLE T ") + QString::fromUtf8(kCreate));
        target->Execute(QStringLiteral("CREATE TABLE L ") + QString::fromUtf8(kCreate));
        source->Execute(QStringLiteral("CREATE TABLE S ") + QString::fromUtf8(kCreate));
        FillTable(*target, "L");
        FillTable(*source, "S");
        Describe(targetInfo, "T", "BENCHT");
        Describe(sourceInfo, "S", "BENCHS");
        // L shares the alias of T, which makes a move from it a move inside one database.
        Describe(localInfo, "L", "BENCHT");
    }
    // The deleted rows are collected before the timing goes on, so that no
    // way pays for the garbage of the one before.
    void Empty()
    {
        target->Execute("DELETE FROM T");
        // The result is dropped on purpose: Firebird clears dead row versions when a scan visits
        // them, and counting reads the whole table.
        Count();
    }
    int Count() const
    {
        TQuery q;
        q.DatabaseName = "BENCHT";
        q.SetSQL("SELECT COUNT(*) FROM T");
        q.Open();
        return q.Fields(0)->AsInteger();
    }
};

TBenchDbs& Dbs()
{
    // Built on the first call, which each benchmark makes before its loop or while the timing is
    // paused, so creating and filling the databases is not measured.
    static TBenchDbs dbs;
    return dbs;
}

void CheckCount(benchmark::State& state)
{
    // T is emptied before each pass, so only the rows of the last pass are counted: 100,000 and
    // not 300,000 after three.
    if (Dbs().Count() != kRows)
        state.SkipWithError("not every row arrived");
}

// The floor of a move between two databases: the source read and each row
// written by one bound INSERT, in one transaction.
void BM_ReadAndBoundInserts(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Dbs().Empty();
        state.ResumeTiming();
        TQuery source;
        source.DatabaseName = "BENCHS";
        source.SetSQL("SELECT * FROM S");
        source.Open();
        TQuery insert;
        insert.DatabaseName = "BENCHT";
        insert.SetSQL("INSERT INTO T (ID, C1, C2, C3, C4, N1, N2, N3, A1, A2) VALUES (:ID, :C1, :C2, :C3, :C4, "
                      ":N1, :N2, :N3, :A1, :A2)");
        // Parameters and fields are looked up by name once and paired by index, which keeps name
        // searches out of the row loop.
        std::vector<TParam*> params;
        std::vector<TField*> fields;
        for (const QString& name : kColumns) {
            params.push_back(insert.ParamByName(name));
            fields.push_back(source.FieldByName(name));
        }
        // Started on the target connection, so that all the rows share a single commit.
        Dbs().target->StartTransaction();
        for (; !source.Eof(); source.Next()) {
            for (size_t i = 0; i < params.size(); ++i)
                params[i]->SetValue(fields[i]->Value());
            insert.ExecSQL();
        }
        Dbs().target->Commit();
    }
    CheckCount(state);
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ReadAndBoundInserts)->Unit(benchmark::kMillisecond)->Iterations(3);

void MoveInto(TXTable& target, TXTable& source)
{
    // Both column lists are kColumns, so the map is the identity, 0 to 9.
    QList<int> map;
    for (qsizetype i = 0; i < kColumns.size(); ++i)
        map << int(i);
    qint64 generator = 0;
    target.CopyDataFrom(&source, kColumns, kColumns, map, generator, false, false, true, false, QString(), true,
                        false);
}

void MoveRows(benchmark::State& state, const TTblInfo& sourceInfo)
{
    // Both tables are set up once and reused by every pass; only the move itself is timed.
    TXTable target;
    target.SetTblInfo(&Dbs().targetInfo);
    TXTable source;
    source.SetTblInfo(&sourceInfo);
    for (auto _ : state) {
        state.PauseTiming();
        Dbs().Empty();
        state.ResumeTiming();
        MoveInto(target, source);
    }
    CheckCount(state);
    state.SetItemsProcessed(state.iterations() * kRows);
}

// A load from another database: one INSERT per source row.
void BM_MoveByStatements(benchmark::State& state) { MoveRows(state, Dbs().sourceInfo); }
BENCHMARK(BM_MoveByStatements)->Unit(benchmark::kMillisecond)->Iterations(3);

// The floor inside one database: the plain statement.
void BM_PlainInsertSelect(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Dbs().Empty();
        state.ResumeTiming();
        // No row passes through the client here: the server reads L and writes T itself.
        Dbs().target->Execute("INSERT INTO T (ID, C1, C2, C3, C4, N1, N2, N3, A1, A2) SELECT ID, C1, C2, C3, C4, N1, "
                              "N2, N3, A1, A2 FROM L");
    }
    CheckCount(state);
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_PlainInsertSelect)->Unit(benchmark::kMillisecond)->Iterations(3);

// A load inside one database: one INSERT ... SELECT.
void BM_MoveByQuery(benchmark::State& state) { MoveRows(state, Dbs().localInfo); }
BENCHMARK(BM_MoveByQuery)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
