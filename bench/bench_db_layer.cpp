// Inserting and reading back 100,000 rows of (INTEGER, VARCHAR(40),
// NUMERIC(15,2), DATE) on one embedded Firebird database, three ways side by
// side: through the data-access layer, through plain QSqlQuery over Qt's
// Firebird driver, and through the client library's object interface
// directly. Every way turns the values into Qt's types, as a program must.
#include "platform/CodePage.h"
#include "platform/db/DataSet.h"
#include "platform/db/Database.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <firebird/Interface.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int kRows = 100000;
constexpr qint64 kDateBase = 2400001;  // Julian day of the engine's day 0
const QString kName = QString::fromUtf8("Строка номер ");
const QString kQtConnection = QStringLiteral("bench-qt");

QDate DateOf(int i) { return QDate(2004, 1, 1).addDays(i % 3000); }

// The client library without the layer: one attachment, one status.
struct TRaw {
    Firebird::IMaster* master = Firebird::fb_get_master_interface();
    Firebird::ThrowStatusWrapper st{master->getStatus()};
    Firebird::IAttachment* att = nullptr;

    explicit TRaw(const QString& path)
    {
        Firebird::IXpbBuilder* dpb = master->getUtilInterface()->getXpbBuilder(&st, Firebird::IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&st, isc_dpb_user_name, "SYSDBA");
        dpb->insertString(&st, isc_dpb_lc_ctype, "WIN1251");
        // The ways are compared, not the disk: commits do not wait for it.
        dpb->insertInt(&st, isc_dpb_force_write, 0);
        att = master->getDispatcher()->attachDatabase(&st, path.toUtf8().constData(), dpb->getBufferLength(&st),
                                                      dpb->getBuffer(&st));
        dpb->dispose();
    }
    ~TRaw()
    {
        att->detach(&st);
        st.dispose();
    }
    Firebird::ITransaction* Begin()
    {
        const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version,
                                     isc_tpb_nowait};
        return att->startTransaction(&st, sizeof tpb, tpb);
    }
    void Insert(const char* table, int rows)
    {
        Firebird::ITransaction* tx = Begin();
        const QByteArray sql = QByteArray("INSERT INTO ") + table + " (ID, NAME, AMOUNT, D) VALUES (?, ?, ?, ?)";
        Firebird::IStatement* stmt = att->prepare(&st, tx, 0, sql.constData(), SQL_DIALECT_V6,
                                                  Firebird::IStatement::PREPARE_PREFETCH_METADATA);
        Firebird::IMessageMetadata* meta = stmt->getInputMetadata(&st);
        std::vector<unsigned char> buf(meta->getMessageLength(&st), 0);
        unsigned off[4], nul[4];
        for (unsigned i = 0; i < 4; ++i) {
            off[i] = meta->getOffset(&st, i);
            nul[i] = meta->getNullOffset(&st, i);
            std::memset(&buf[nul[i]], 0, sizeof(short));
        }
        for (int i = 0; i < rows; ++i) {
            const ISC_LONG id = i;
            std::memcpy(&buf[off[0]], &id, sizeof id);
            const QByteArray name = ToCp1251(kName + QString::number(i));
            const ISC_USHORT len = ISC_USHORT(name.size());
            std::memcpy(&buf[off[1]], &len, sizeof len);
            std::memcpy(&buf[off[1] + 2], name.constData(), size_t(len));
            const ISC_INT64 amount = std::llround(i * 0.25 * 100);
            std::memcpy(&buf[off[2]], &amount, sizeof amount);
            const ISC_DATE d = ISC_DATE(DateOf(i).toJulianDay() - kDateBase);
            std::memcpy(&buf[off[3]], &d, sizeof d);
            stmt->execute(&st, tx, meta, buf.data(), nullptr, nullptr);
        }
        meta->release();
        stmt->release();
        tx->commit(&st);
    }
};

struct TBenchDb {
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<TDatabase> db;
    std::unique_ptr<TRaw> raw;

    TBenchDb()
    {
        path = dir.path() + "/bench.fdb";
        CreateFirebirdDatabase(path);
        raw = std::make_unique<TRaw>(path);
        TSession::Default().AddAlias({"BENCH", "INTRBASE", {"SERVER NAME=" + path}});
        db = std::make_unique<TDatabase>();
        db->DatabaseName = "BENCH";
        db->Open();
        for (const char* t : {"L", "Q", "W", "R"})
            db->Execute(QStringLiteral("CREATE TABLE %1 (ID INTEGER NOT NULL, NAME VARCHAR(40), AMOUNT NUMERIC(15,2), D DATE)")
                            .arg(QLatin1String(t)));
        raw->Insert("R", kRows);  // the table every read scans
        // The file grows once here: the first way timed would otherwise
        // pay for the pages that the others find free.
        raw->Insert("W", kRows);
        Empty("W");
        QSqlDatabase qt = QSqlDatabase::addDatabase("QIBASE", kQtConnection);
        qt.setDatabaseName(path);
        qt.setUserName("SYSDBA");
        if (!qt.open())
            qFatal("Qt's Firebird driver: %s", qPrintable(qt.lastError().text()));
    }
    ~TBenchDb()
    {
        QSqlDatabase::database(kQtConnection).close();
        QSqlDatabase::removeDatabase(kQtConnection);
        raw.reset();
        db.reset();
        DropFirebirdDatabase(path);
    }
    // Empties a table, its old rows swept, so that every insert meets the
    // same database.
    void Empty(const char* table)
    {
        db->Execute(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        db->Execute(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table)));
    }
    void Empty(benchmark::State& state, const char* table)
    {
        state.PauseTiming();
        Empty(table);
        state.ResumeTiming();
    }
};

TBenchDb& Db()
{
    static TBenchDb db;
    return db;
}

// The inserts before push the read table out of the engine's page cache:
// every read starts with its pages in memory, as the first one would not.
void WarmUp()
{
    Db().db->Execute("SELECT COUNT(*) FROM R");
    TQuery q;
    q.DatabaseName = "BENCH";
    q.SetSQL("SELECT COUNT(*), MAX(NAME) FROM R");
    q.Open();
}

void BM_InsertLayer(benchmark::State& state)
{
    for (auto _ : state) {
        Db().Empty(state, "L");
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
            d->SetValue(DateOf(i));
            q.ExecSQL();
        }
        Db().db->Commit();
    }
    Db().Empty("L");
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_InsertQt(benchmark::State& state)
{
    for (auto _ : state) {
        Db().Empty(state, "Q");
        QSqlDatabase c = QSqlDatabase::database(kQtConnection);
        c.transaction();
        QSqlQuery q(c);
        q.prepare("INSERT INTO Q (ID, NAME, AMOUNT, D) VALUES (?, ?, ?, ?)");
        for (int i = 0; i < kRows; ++i) {
            q.bindValue(0, i);
            q.bindValue(1, kName + QString::number(i));
            q.bindValue(2, i * 0.25);
            q.bindValue(3, DateOf(i));
            q.exec();
        }
        c.commit();
    }
    Db().Empty("Q");
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_InsertRaw(benchmark::State& state)
{
    for (auto _ : state) {
        Db().Empty(state, "W");
        Db().raw->Insert("W", kRows);
    }
    Db().Empty("W");
    state.SetItemsProcessed(state.iterations() * kRows);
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
        double total = 0;
        TField* id = q.Fields(0);
        TField* name = q.Fields(1);
        TField* amount = q.Fields(2);
        TField* d = q.Fields(3);
        for (q.First(); !q.Eof(); q.Next()) {
            sum += id->AsInteger() + name->AsString().size() + d->AsDateTime().date().day();
            total += amount->AsFloat();
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(total);
        if (q.RecordCount() != kRows)
            state.SkipWithError("wrong row count");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_ReadQt(benchmark::State& state)
{
    WarmUp();
    for (auto _ : state) {
        QSqlQuery q(QSqlDatabase::database(kQtConnection));
        q.setForwardOnly(true);
        q.exec("SELECT ID, NAME, AMOUNT, D FROM R");
        qint64 sum = 0;
        double total = 0;
        int n = 0;
        while (q.next()) {
            sum += q.value(0).toInt() + q.value(1).toString().size() + q.value(3).toDate().day();
            total += q.value(2).toDouble();
            ++n;
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(total);
        if (n != kRows)
            state.SkipWithError("wrong row count");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_ReadRaw(benchmark::State& state)
{
    WarmUp();
    TRaw& raw = *Db().raw;
    for (auto _ : state) {
        Firebird::ITransaction* tx = raw.Begin();
        Firebird::IStatement* stmt = raw.att->prepare(&raw.st, tx, 0, "SELECT ID, NAME, AMOUNT, D FROM R", SQL_DIALECT_V6,
                                                      Firebird::IStatement::PREPARE_PREFETCH_METADATA);
        Firebird::IMessageMetadata* meta = stmt->getOutputMetadata(&raw.st);
        std::vector<unsigned char> buf(meta->getMessageLength(&raw.st));
        unsigned off[4];
        for (unsigned i = 0; i < 4; ++i)
            off[i] = meta->getOffset(&raw.st, i);
        Firebird::IResultSet* rs = stmt->openCursor(&raw.st, tx, nullptr, nullptr, meta, 0);
        qint64 sum = 0;
        double total = 0;
        int n = 0;
        while (rs->fetchNext(&raw.st, buf.data()) == Firebird::IStatus::RESULT_OK) {
            ISC_LONG id;
            std::memcpy(&id, &buf[off[0]], sizeof id);
            ISC_USHORT len;
            std::memcpy(&len, &buf[off[1]], sizeof len);
            const QString name = FromCp1251(QByteArrayView(&buf[off[1] + 2], len));
            ISC_INT64 amount;
            std::memcpy(&amount, &buf[off[2]], sizeof amount);
            ISC_DATE d;
            std::memcpy(&d, &buf[off[3]], sizeof d);
            sum += id + name.size() + QDate::fromJulianDay(d + kDateBase).day();
            total += double(amount) / 100;
            ++n;
        }
        rs->close(&raw.st);
        meta->release();
        stmt->release();
        tx->commit(&raw.st);
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(total);
        if (n != kRows)
            state.SkipWithError("wrong row count");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK(BM_InsertLayer)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_InsertQt)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_InsertRaw)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadLayer)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadQt)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadRaw)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
