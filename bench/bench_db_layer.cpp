// Inserting and reading back 100,000 rows through the data-access layer and
// through plain QSqlQuery on the same embedded Firebird database.
#include "platform/db/DataSet.h"
#include "platform/db/Database.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kRows = 100000;

struct TBenchDb {
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<TDatabase> db;
    TBenchDb()
    {
        path = dir.path() + "/bench.fdb";
        CreateFirebirdDatabase(path);
        TSession::Default().AddAlias({"BENCH", "INTRBASE", {"SERVER NAME=" + path}});
        db = std::make_unique<TDatabase>();
        db->DatabaseName = "BENCH";
        db->Open();
        db->Execute("CREATE TABLE L (ID INTEGER NOT NULL, NAME VARCHAR(40), AMOUNT NUMERIC(15,2), D DATE)");
        db->Execute("CREATE TABLE Q (ID INTEGER NOT NULL, NAME VARCHAR(40), AMOUNT NUMERIC(15,2), D DATE)");
        // The table both reads scan, filled once.
        db->Execute("CREATE TABLE R (ID INTEGER NOT NULL, NAME VARCHAR(40), AMOUNT NUMERIC(15,2), D DATE)");
        QSqlDatabase c = db->Connection();
        c.transaction();
        QSqlQuery q(c);
        q.prepare("INSERT INTO R (ID, NAME, AMOUNT, D) VALUES (?, ?, ?, ?)");
        for (int i = 0; i < kRows; ++i) {
            q.bindValue(0, i);
            q.bindValue(1, QString::fromUtf8("Строка номер ") + QString::number(i));
            q.bindValue(2, i * 0.25);
            q.bindValue(3, QDate(2004, 1, 1).addDays(i % 3000));
            q.exec();
        }
        c.commit();
    }
    ~TBenchDb()
    {
        db.reset();
        DropFirebirdDatabase(path);
    }
};

TBenchDb& Db()
{
    static TBenchDb db;
    return db;
}

const QString kName = QString::fromUtf8("Строка номер ");

void BM_InsertLayer(benchmark::State& state)
{
    Db();
    for (auto _ : state) {
        Db().db->Execute("DELETE FROM L");
        TQuery q;
        q.DatabaseName = "BENCH";
        q.SetSQL("INSERT INTO L (ID, NAME, AMOUNT, D) VALUES (:ID, :NAME, :AMOUNT, :D)");
        TParam* id = q.ParamByName("ID");
        TParam* name = q.ParamByName("NAME");
        TParam* amount = q.ParamByName("AMOUNT");
        TParam* d = q.ParamByName("D");
        Db().db->StartTransaction();
        for (int i = 0; i < kRows; ++i) {
            id->SetValue(i);
            name->SetValue(kName + QString::number(i));
            amount->SetValue(i * 0.25);
            d->SetValue(QDate(2004, 1, 1).addDays(i % 3000));
            q.ExecSQL();
        }
        Db().db->Commit();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_InsertQt(benchmark::State& state)
{
    for (auto _ : state) {
        Db().db->Execute("DELETE FROM Q");
        QSqlDatabase c = Db().db->Connection();
        c.transaction();
        QSqlQuery q(c);
        q.prepare("INSERT INTO Q (ID, NAME, AMOUNT, D) VALUES (?, ?, ?, ?)");
        for (int i = 0; i < kRows; ++i) {
            q.bindValue(0, i);
            q.bindValue(1, kName + QString::number(i));
            q.bindValue(2, i * 0.25);
            q.bindValue(3, QDate(2004, 1, 1).addDays(i % 3000));
            q.exec();
        }
        c.commit();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void WarmUp()
{
    QSqlQuery q(Db().db->Connection());
    q.exec("SELECT COUNT(*) FROM R");
    q.next();
}

void BM_ReadLayer(benchmark::State& state)
{
    WarmUp();
    for (auto _ : state) {
        TQuery q;
        q.DatabaseName = "BENCH";
        q.SetSQL("SELECT ID, NAME, AMOUNT, D FROM R");
        q.Open();
        qint64 sum = 0;
        TField* id = q.Fields(0);
        TField* name = q.Fields(1);
        for (q.First(); !q.Eof(); q.Next())
            sum += id->AsInteger() + name->AsString().size();
        benchmark::DoNotOptimize(sum);
        if (q.RecordCount() != kRows)
            state.SkipWithError("wrong row count");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_ReadQt(benchmark::State& state)
{
    WarmUp();
    for (auto _ : state) {
        QSqlQuery q(Db().db->Connection());
        q.setForwardOnly(true);
        q.exec("SELECT ID, NAME, AMOUNT, D FROM R");
        qint64 sum = 0;
        int n = 0;
        while (q.next()) {
            sum += q.value(0).toInt() + q.value(1).toString().size();
            benchmark::DoNotOptimize(q.value(2));
            benchmark::DoNotOptimize(q.value(3));
            ++n;
        }
        benchmark::DoNotOptimize(sum);
        if (n != kRows)
            state.SkipWithError("wrong row count");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK(BM_InsertLayer)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_InsertQt)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadLayer)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadQt)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
