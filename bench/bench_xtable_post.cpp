// Posting 10,000 edited records of a described table of (INTEGER,
// VARCHAR(40), NUMERIC(15,2), DATE) through the table data set, beside the
// same bound UPDATEs run through a query of the data-access layer, one
// statement and one commit per record both ways. Filling a column of
// 100,000 records by the column fill's prepared statement, beside the same
// bound UPDATEs of the layer.
#include "BenchMain.h"

#include "../tests/database/CheckedLogonUsers.h"
#include "common/DatabaseConnectSave.h"
#include "database/XTableRecord.h"
#include "platform/db/DataSet.h"
#include "platform/db/Database.h"
#include "tables/ColumnFill.h"
#include "tables/XTable.h"

#include "BenchFirebird.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Four benchmarks write to two Firebird tables, each pairing the table data set with plain bound
// UPDATEs of a TQuery. Table R takes the edits of whole records, and table F takes the filling of
// one column. Db() builds both tables once, and its round counter, raised once for each iteration
// of the record edits and for each fill, puts a new number into the written text. kRows and
// kFillRows repeat the row counts in the two filling blocks and serve as loop limits and as
// checks.
constexpr int kRows = 10000;
constexpr int kFillRows = 100000;

class TPlainKinds : public ITblFieldKinds {
public:
    int FieldKind(const TTblField&) override { return 0; }
};

struct TPostDb {
    QTemporaryDir dir;
    std::unique_ptr<TDatabase> db;
    TPlainKinds kinds;
    TCheckedUsers users;
    TTblInfo info;
    TTblInfo fillInfo;
    // All the benchmarks share this counter, so no pass writes a name that an earlier pass has
    // left in the table.
    int round = 0;

    TPostDb()
    {
        TService<ITblFieldKinds>::Register(&kinds);
        TService<ILogonUsers>::Register(&users);
        DATABASE_CONNECT_SAVE::CreateLogonMap();
        const QString path = dir.path() + "/post.fdb";
        CreateUnforcedFirebirdDatabase(path);
        TSession::Default().AddAlias({"POST", "INTRBASE", {"SERVER NAME=" + path, "USER NAME=SYSDBA"}});
        db = std::make_unique<TDatabase>();
        db->DatabaseName = "POST";
        db->AliasName = "POST";
        db->Open();
        db->Execute("CREATE TABLE R (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40), AMOUNT NUMERIC(15,2), D DATE)");
        db->Execute("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 10000) DO BEGIN "
                    "INSERT INTO R VALUES (:I, 'Строка номер ' || :I, :I * 0.25, DATE '2004-01-01'); "
                    "I = I + 1; END END");
        info.Alias = info.TableName = "R";
        info.DbAlias = "POST";
        info.ServerType = 4;
        for (const char* name : {"ID", "NAME", "AMOUNT", "D"}) {
            TTblField* f = info.Fields.Add();
            f->Alias = f->FieldName = name;
            // The name is wrapped in QByteArray because comparing two plain char pointers would
            // compare addresses, not text.
            f->FieldType = QByteArray(name) == "NAME" ? 1 : 0;
        }
        TTblIndex* key = info.Indexes.Add();
        key->IndexName = "PK_R";
        key->KeyFields = "ID";
        key->Primary = true;

        db->Execute("CREATE TABLE F (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40))");
        db->Execute("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 100000) DO BEGIN "
                    "INSERT INTO F VALUES (:I, 'Строка ' || :I); I = I + 1; END END");
        fillInfo.Alias = fillInfo.TableName = "F";
        fillInfo.DbAlias = "POST";
        fillInfo.ServerType = 4;
        for (const char* name : {"ID", "NAME"}) {
            TTblField* f = fillInfo.Fields.Add();
            f->Alias = f->FieldName = name;
            f->FieldType = QByteArray(name) == "NAME" ? 1 : 0;
            f->Length = 40;
        }
        TTblIndex* fillKey = fillInfo.Indexes.Add();
        fillKey->IndexName = "PK_F";
        fillKey->KeyFields = "ID";
        fillKey->Primary = true;
        fillKey->Unique = true;
    }
};

TPostDb& Db()
{
    static TPostDb db;
    return db;
}

// Round 2 and record 15 give "Правка 2 записи 15", well within the 40 characters of NAME.
QString NameOf(int round, int i) { return QStringLiteral("Правка %1 записи %2").arg(round).arg(i); }

void BM_UpdateLayer(benchmark::State& state)
{
    TQuery q;
    q.DatabaseName = "POST";
    // All four columns are written, the key among them. ID and OLD_ID are bound to the same
    // number, so the key keeps its value and the next pass finds the same rows.
    q.SetSQL("UPDATE R SET ID = :ID, NAME = :NAME, AMOUNT = :AMOUNT, D = :D WHERE ID = :OLD_ID");
    for (auto _ : state) {
        const int round = ++Db().round;
        for (int i = 0; i < kRows; ++i) {
            q.ParamByName("ID")->SetTyped(ftInteger, i);
            q.ParamByName("NAME")->SetTyped(ftString, NameOf(round, i));
            // This is the same amount BM_PostXTable writes, so both ways leave equal data behind.
            q.ParamByName("AMOUNT")->SetTyped(ftFloat, i * 0.5);
            q.ParamByName("D")->SetTyped(ftDate, QDate(2004, 1, 1));
            q.ParamByName("OLD_ID")->SetTyped(ftInteger, i);
            q.ExecSQL();
        }
    }
    state.counters["records"] = kRows;
}

void BM_PostXTable(benchmark::State& state)
{
    TXTable t;
    t.SetTblInfo(&Db().info);
    t.Open();
    for (auto _ : state) {
        const int round = ++Db().round;
        int i = 0;
        // The variable i only counts the records visited. The values are made from the record's
        // own ID, so they do not depend on the order in which the data set returns the rows.
        for (t.First(); !t.Eof(); t.Next(), ++i) {
            t.Edit();
            // The amount set on the next line is the same in every pass, so after the first one
            // only the round number in the name makes the record differ from what is stored.
            t.Fields(1)->SetValue(NameOf(round, t.Fields(0)->AsInteger()));
            t.Fields(2)->SetValue(t.Fields(0)->AsInteger() * 0.5);
            t.Post();
        }
        if (i != kRows)
            state.SkipWithError("not every record was posted");
    }
    state.counters["records"] = kRows;
}

// The layer's own bound UPDATEs of one column, record by record.
void BM_FillByLayer(benchmark::State& state)
{
    // Prepare below needs the database to exist already, so it is built here, before the timed
    // loop.
    Db();
    TQuery q;
    q.DatabaseName = "POST";
    q.SetSQL("UPDATE F SET NAME=:val WHERE ID=:key");
    // The statement is prepared once for all iterations. Within a pass val is bound once and
    // stays, and only key changes from record to record.
    q.Prepare();
    for (auto _ : state) {
        const QString value = QStringLiteral("Слой %1").arg(++Db().round);
        q.ParamByName("val")->SetTyped(ftString, value);
        for (int i = 0; i < kFillRows; ++i) {
            q.ParamByName("key")->SetTyped(ftInteger, i);
            q.ExecSQL();
        }
    }
    state.counters["records"] = kFillRows;
}

// FillColumn gets the new value by asking this service, so the class answers in place of a user.
// It sets a fresh text each time, "Колонка 5" for round 5, and returns true.
class TFillAnswer : public IColumnFillRequest {
public:
    bool Call(TColumnFillAsk& ask) override
    {
        ask.Value = TMValue(QStringLiteral("Колонка %1").arg(++Db().round));
        return true;
    }
};

// "Заполнить колонку..." over the open data set: its prepared statement,
// then the data set read again.
void BM_FillColumn(benchmark::State& state)
{
    TFillAnswer answer;
    // The scope is declared after the answer it points to, so it is destroyed first and the
    // service never outlives its object.
    TServiceScope<IColumnFillRequest> scope(&answer);
    TXTable t;
    t.SetTblInfo(&Db().fillInfo);
    t.Open();
    for (auto _ : state) {
        const TColumnFillResult r = FillColumn(t, t.FieldByName("NAME"), false);
        // Changed is compared with the full row count, so a fill that reached only some of the
        // records shows as an error rather than as a fast result.
        if (r.Changed != kFillRows)
            state.SkipWithError("not every record was filled");
    }
    state.counters["records"] = kFillRows;
}

// The two fills work on table F and the two record updates on table R, so neither pair alters the
// rows the other one measures.
BENCHMARK(BM_FillByLayer)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FillColumn)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UpdateLayer)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PostXTable)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
