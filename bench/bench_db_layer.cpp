// Inserting and reading back 100,000 rows of (INTEGER, VARCHAR(40),
// NUMERIC(15,2), DATE) on one embedded Firebird database, three ways side by
// side: through the data-access layer, through plain QSqlQuery over Qt's
// Firebird driver, and through the client library's object interface
// directly. Every way turns the values into Qt's types, as a program must.
//
// Then the table data set beside the client library doing the same work at
// 10,000, 100,000 and 1,000,000 rows:
// appending record by record (the table's own INSERT, prepared and
// committed per record as the table does), reading every row once, and
// scrolling a grid from top to bottom over the rows held in memory. The
// "us_per_row" counter is the time per row. The run ends with a table of
// the ratios data set / client library:
//   TALVEK_BENCH_ROUNDS=5 bench_db_layer --benchmark_filter=BM_Table
#include "../tests/database/CheckedLogonUsers.h"
#include "BenchFirebird.h"
#include "common/DatabaseConnectSave.h"
#include "database/XTableRecord.h"
#include "platform/CodePage.h"
#include "platform/ProgramLocale.h"
#include "tables/XTable.h"
#include "platform/db/DataSet.h"
#include "platform/db/Database.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <firebird/Interface.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace {

// The size for the L, Q, W and R tables; the table data set takes its sizes from TableSizes
// instead.
constexpr int kRows = 100000;
constexpr qint64 kDateBase = 2400001;  // Julian day of the engine's day 0
const QString kName = QString::fromUtf8("Строка номер ");
const QString kQtConnection = QStringLiteral("bench-qt");

// Dates repeat after 3,000 rows: row 2999 gets 2012-03-18, row 3000 is back at 2004-01-01. The
// insert block in TTableDb uses the same rule.
QDate DateOf(int i) { return QDate(2004, 1, 1).addDays(i % 3000); }

// The client library without the layer: one attachment, one status.
struct TRaw {
    Firebird::IMaster* master = Firebird::fb_get_master_interface();
    // Turns an error status into an exception, which is why the calls below do not check a result.
    // It is built from master, so master has to be declared above it.
    Firebird::ThrowStatusWrapper st{master->getStatus()};
    Firebird::IAttachment* att = nullptr;

    explicit TRaw(const QString& path)
    {
        // The attachment parameters go into a builder that must be disposed of by hand, after
        // attachDatabase has read its buffer.
        Firebird::IXpbBuilder* dpb = master->getUtilInterface()->getXpbBuilder(&st, Firebird::IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&st, isc_dpb_user_name, "SYSDBA");
        // Text crosses this connection as CP1251, one byte per character; ToCp1251 and FromCp1251
        // in the loops rely on it.
        dpb->insertString(&st, isc_dpb_lc_ctype, "WIN1251");
        // The ways are compared, not the disk: commits do not wait for it.
        dpb->insertInt(&st, isc_dpb_force_write, 0);
        att = master->getDispatcher()->attachDatabase(&st, path.toUtf8().constData(), dpb->getBufferLength(&st),
                                                      dpb->getBuffer(&st));
        dpb->dispose();
    }
    ~TRaw()
    {
        // Detaching still reports into the status, so the status is disposed of last.
        att->detach(&st);
        st.dispose();
    }
    // Starts a read-committed transaction that sees the latest committed version of a row and
    // fails at once on a lock conflict instead of waiting. The caller has to commit it.
    Firebird::ITransaction* Begin()
    {
        const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version,
                                     isc_tpb_nowait};
        return att->startTransaction(&st, sizeof tpb, tpb);
    }
    // Prepares once and runs the statement for all rows from one message buffer within one
    // transaction. The table name is joined into the SQL text, as a parameter cannot stand for it.
    void Insert(const char* table, int rows)
    {
        Firebird::ITransaction* tx = Begin();
        const QByteArray sql = QByteArray("INSERT INTO ") + table + " (ID, NAME, AMOUNT, D) VALUES (?, ?, ?, ?)";
        Firebird::IStatement* stmt = att->prepare(&st, tx, 0, sql.constData(), SQL_DIALECT_V6,
                                                  Firebird::IStatement::PREPARE_PREFETCH_METADATA);
        Firebird::IMessageMetadata* meta = stmt->getInputMetadata(&st);
        // The engine decides the layout of the message, so its length and the offsets of values
        // and null flags are asked for, not assumed.
        std::vector<unsigned char> buf(meta->getMessageLength(&st), 0);
        unsigned off[4], nul[4];
        for (unsigned i = 0; i < 4; ++i) {
            off[i] = meta->getOffset(&st, i);
            nul[i] = meta->getNullOffset(&st, i);
            // A null flag of 0 means that a value is present. All four columns are filled in each
            // row, so the flags are set once, before the loop.
            std::memset(&buf[nul[i]], 0, sizeof(short));
        }
        for (int i = 0; i < rows; ++i) {
            const ISC_LONG id = i;
            std::memcpy(&buf[off[0]], &id, sizeof id);
            const QByteArray name = ToCp1251(kName + QString::number(i));
            // A VARCHAR lies in the message as a two-byte length followed by its bytes, so the
            // text starts at offset + 2. The longest name here, "Строка номер 99999", takes 18 of
            // the 40 bytes.
            const ISC_USHORT len = ISC_USHORT(name.size());
            std::memcpy(&buf[off[1]], &len, sizeof len);
            std::memcpy(&buf[off[1] + 2], name.constData(), size_t(len));
            // NUMERIC(15,2) travels as a 64-bit integer in hundredths: row 3 has 0.75 and sends
            // 75. The factor 100 is tied to the scale 2 of the table.
            const ISC_INT64 amount = std::llround(i * 0.25 * 100);
            std::memcpy(&buf[off[2]], &amount, sizeof amount);
            // The engine counts days from its own day 0: 2004-01-01 is Julian day 2453006 and is
            // sent as 53005.
            const ISC_DATE d = ISC_DATE(DateOf(i).toJulianDay() - kDateBase);
            std::memcpy(&buf[off[3]], &d, sizeof d);
            stmt->execute(&st, tx, meta, buf.data(), nullptr, nullptr);
        }
        meta->release();
        stmt->release();
        tx->commit(&st);
    }
};

// One database file with three connections to it: the layer's, the raw one and Qt's. Each way of
// inserting has a table of its own, and all reads share R.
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
        // L is written by the layer, Q by Qt and W by the raw client; R is filled once and then
        // just read. All four have the same columns, so the ways differ in nothing but the access.
        for (const char* t : {"L", "Q", "W", "R"})
            db->Execute(QStringLiteral("CREATE TABLE %1 (ID INTEGER NOT NULL, NAME VARCHAR(40), AMOUNT NUMERIC(15,2), D DATE)")
                            .arg(QLatin1String(t)));
        raw->Insert("R", kRows);  // the table every read scans
        // The file grows once here: the first way timed would otherwise
        // pay for the pages that the others find free.
        raw->Insert("W", kRows);
        Empty("W");
        // Registered under a name, by which the benchmarks and the destructor find the connection
        // again. The local handle ends with the constructor.
        QSqlDatabase qt = QSqlDatabase::addDatabase("QIBASE", kQtConnection);
        qt.setDatabaseName(path);
        qt.setUserName("SYSDBA");
        // Without the driver the Qt figures would mean nothing, so the run stops with the driver's
        // own message.
        if (!qt.open())
            qFatal("Qt's Firebird driver: %s", qPrintable(qt.lastError().text()));
    }
    // All three connections are closed before the database is dropped. The handle used for close()
    // is a temporary that is gone by the next line, as removeDatabase expects no handle to be in
    // use.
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
        // Firebird clears away deleted row versions when a later statement reads over them. This
        // count is that reading, so the cost does not fall on the timed inserts.
        db->Execute(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table)));
    }
    // The same work with the clock stopped, for use inside a timed loop.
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

// The query and its parameters are set up once per iteration, then run 100,000 times in one
// transaction, as the Qt and raw variants do.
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
    // Leaves the table empty after the last iteration too, outside the timing, so that the next
    // benchmark does not start with these rows in the file.
    Db().Empty("L");
    state.SetItemsProcessed(state.iterations() * kRows);
}

// The counterpart of BM_InsertLayer over Qt's driver: prepared once, bound by position, one
// transaction. The bind positions follow the column list of the INSERT.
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
        // The transaction, the preparation and the commit happen inside Insert, so they are timed
        // here as in the other two ways.
        Db().raw->Insert("W", kRows);
    }
    Db().Empty("W");
    state.SetItemsProcessed(state.iterations() * kRows);
}

// Every read benchmark walks its rows the same way, touching each of the
// four columns once, so that their figures compare like with like: the
// date is read as a date, as the other ways read it (a date and time of the
// local zone would cost a conversion that the others do not make).
void WalkRows(TDataSet& rows)
{
    // The fields are fetched once and then show the current row as the cursor moves. The sums keep
    // the reads from being optimized away: row 5 adds 5 + 14 characters + day 6 = 25, and 1.25 to
    // the total.
    qint64 sum = 0;
    double total = 0;
    TField* id = rows.Fields(0);
    TField* name = rows.Fields(1);
    TField* amount = rows.Fields(2);
    TField* d = rows.Fields(3);
    for (rows.First(); !rows.Eof(); rows.Next()) {
        sum += id->AsInteger() + name->AsString().size() + d->CurrentCell().toDate().day();
        total += amount->AsFloat();
    }
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(total);
}

// A new query per iteration, so opening it and fetching its rows are timed each time.
void BM_ReadLayer(benchmark::State& state)
{
    WarmUp();
    for (auto _ : state) {
        TQuery q;
        q.DatabaseName = "BENCH";
        q.SetSQL("SELECT ID, NAME, AMOUNT, D FROM R");
        q.Open();
        WalkRows(q);
        // A read that stops early would look fast, so the row count is checked in each way of
        // reading.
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
        // Tells the driver that rows are visited once and in order, so that it need not keep those
        // already passed. It has to be set before exec.
        q.setForwardOnly(true);
        q.exec("SELECT ID, NAME, AMOUNT, D FROM R");
        qint64 sum = 0;
        double total = 0;
        int n = 0;
        while (q.next()) {
            sum += q.value(0).toInt() + q.value(1).toString().size() + q.value(3).toDate().day();
            total += q.value(2).toDouble();
            // Counted by hand, as the loop is what shows how many rows really came.
            ++n;
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(total);
        if (n != kRows)
            state.SkipWithError("wrong row count");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// Fetches into one buffer and converts each column to the type that the other ways deliver. Null
// flags are not looked at, because Insert fills all columns of R.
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
        // With flags 0 the cursor moves forward only, like the reads through Qt.
        Firebird::IResultSet* rs = stmt->openCursor(&raw.st, tx, nullptr, nullptr, meta, 0);
        qint64 sum = 0;
        double total = 0;
        int n = 0;
        while (rs->fetchNext(&raw.st, buf.data()) == Firebird::IStatus::RESULT_OK) {
            ISC_LONG id;
            std::memcpy(&id, &buf[off[0]], sizeof id);
            ISC_USHORT len;
            std::memcpy(&len, &buf[off[1]], sizeof len);
            // Each fetch overwrites the same buffer, so the text is copied out here, and just its
            // first len bytes: what follows may be left from a longer name.
            const QString name = FromCp1251(QByteArrayView(&buf[off[1] + 2], len));
            ISC_INT64 amount;
            std::memcpy(&amount, &buf[off[2]], sizeof amount);
            ISC_DATE d;
            std::memcpy(&d, &buf[off[3]], sizeof d);
            sum += id + name.size() + QDate::fromJulianDay(d + kDateBase).day();
            total += double(amount) / 100;
            ++n;
        }
        // The cursor is closed and the statement released before the commit ends the transaction
        // they belong to.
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

// ---------------------------------------------------------------- the table data set

class TPlainKinds : public ITblFieldKinds {
public:
    int FieldKind(const TTblField&) override { return 0; }
};

// TALVEK_BENCH_ROWS="10000,100000" measures those sizes alone (a profile
// of one size need not fill the others' tables).
std::vector<int> TableSizes()
{
    // An unset or empty variable leaves the three standard sizes. Parts that are not positive
    // numbers are dropped: "10000,x,-5" gives 10000 alone. Each size also names a table, so a list
    // must not hold a size twice.
    std::vector<int> sizes{10000, 100000, 1000000};
    if (const char* chosen = std::getenv("TALVEK_BENCH_ROWS"); chosen && *chosen) {
        sizes.clear();
        for (const QByteArray& size : QByteArray(chosen).split(','))
            if (const int rows = size.trimmed().toInt(); rows > 0)
                sizes.push_back(rows);
    }
    return sizes;
}

// The one place that forms the name, such as R10000, for creating, filling and reading a table.
QString ReadTable(int rows) { return QStringLiteral("R%1").arg(rows); }

// A statement of the client library with the values of one row bound by
// the types the engine describes.
struct TRawRow {
    // Name holds bytes already in CP1251, ready to be copied into the message.
    qint32 Id = 0;
    QByteArray Name;
    double Amount = 0;
    QDate Date;
};

// Fills the message by column name, not by position, because the data set that wrote the INSERT
// chose the order. names must hold one entry per parameter, in the order of the question marks.
void FillInput(Firebird::ThrowStatusWrapper& st, Firebird::IMessageMetadata* meta, const QStringList& names,
               const TRawRow& row, std::vector<unsigned char>& buf)
{
    // Zeroing the whole buffer also clears the null flags, so all parameters count as present.
    buf.assign(meta->getMessageLength(&st), 0);
    for (unsigned i = 0; i < meta->getCount(&st); ++i) {
        unsigned char* at = &buf[meta->getOffset(&st, i)];
        const QString& name = names.at(qsizetype(i));
        // The lowest bit of a type code says that the column may be null. It is masked out so that
        // one comparison fits both forms.
        const unsigned type = meta->getType(&st, i) & ~1u;
        if (name == u"ID") {
            std::memcpy(at, &row.Id, sizeof row.Id);
        } else if (name == u"NAME") {
            const ISC_USHORT len = ISC_USHORT(row.Name.size());
            std::memcpy(at, &len, sizeof len);
            std::memcpy(at + 2, row.Name.constData(), len);
        } else if (name == u"AMOUNT" && type == SQL_INT64) {
            // The scale comes as a negative number: with -2 the factor is 100, and 0.25 becomes
            // 25.
            const ISC_INT64 v = std::llround(row.Amount * std::pow(10.0, -meta->getScale(&st, i)));
            std::memcpy(at, &v, sizeof v);
        } else if (name == u"D" && type == SQL_TYPE_DATE) {
            const ISC_DATE d = ISC_DATE(row.Date.toJulianDay() - kDateBase);
            std::memcpy(at, &d, sizeof d);
        } else {
            // A parameter or type not handled here would otherwise be stored as zeros without a
            // word, and the comparison would rest on wrong rows.
            qFatal("unexpected parameter %s", qPrintable(name));
        }
    }
}

// The database of the table benchmarks. kinds and users are registered as services by pointer and
// stand above db, so they outlive the connection.
struct TTableDb {
    QTemporaryDir dir;
    QString path;
    TPlainKinds kinds;
    TCheckedUsers users;
    std::unique_ptr<TDatabase> db;
    std::unique_ptr<TRaw> raw;
    // Held through pointers, so that a description handed out by Info stays where it is when the
    // vector grows.
    std::vector<std::unique_ptr<TTblInfo>> infos;

    TTableDb()
    {
        // The services are in place before the first TXTable is opened on this database.
        TService<ITblFieldKinds>::Register(&kinds);
        TService<ILogonUsers>::Register(&users);
        DATABASE_CONNECT_SAVE::CreateLogonMap();
        path = dir.path() + "/table.fdb";
        CreateUnforcedFirebirdDatabase(path);
        TSession::Default().AddAlias({"TBENCH", "INTRBASE", {"SERVER NAME=" + path, "USER NAME=SYSDBA"}});
        db = std::make_unique<TDatabase>();
        db->DatabaseName = "TBENCH";
        db->AliasName = "TBENCH";
        db->Open();
        // AL takes the appends of the data set and AR those of the raw client; after them comes
        // one read table per chosen size.
        QStringList tables{"AL", "AR"};
        for (int rows : TableSizes())
            tables << ReadTable(rows);
        for (const QString& t : tables)
            db->Execute(QStringLiteral("CREATE TABLE %1 (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40), "
                                       "AMOUNT NUMERIC(15,2), D DATE)").arg(t));
        for (int rows : TableSizes())
            db->Execute(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                                       "INSERT INTO %2 VALUES (:I, 'Строка номер ' || :I, :I * 0.25, "
                                       "DATE '2004-01-01' + MOD(:I, 3000)); I = I + 1; END END")
                            .arg(rows).arg(ReadTable(rows)));
        raw = std::make_unique<TRaw>(path);
    }
    ~TTableDb()
    {
        // Both connections end before the file is dropped.
        raw.reset();
        db.reset();
        DropFirebirdDatabase(path);
    }
    // Returns the description of a table, made on the first request and reused afterwards. It
    // stays owned by this object, so callers must not delete it.
    TTblInfo* Info(const QString& table)
    {
        for (const auto& info : infos)
            if (info->TableName == table)
                return info.get();
        auto info = std::make_unique<TTblInfo>();
        info->Alias = info->TableName = table;
        info->DbAlias = "TBENCH";
        info->ServerType = 4;
        for (const char* name : {"ID", "NAME", "AMOUNT", "D"}) {
            TTblField* f = info->Fields.Add();
            f->Alias = f->FieldName = name;
            f->FieldType = QByteArray(name) == "NAME" ? 1 : 0;
            f->Length = QByteArray(name) == "NAME" ? 40 : 0;
        }
        TTblIndex* key = info->Indexes.Add();
        key->IndexName = "PK_" + table;
        key->KeyFields = "ID";
        key->Primary = true;
        infos.push_back(std::move(info));
        return infos.back().get();
    }
    // Deletes and then reads over the table with the clock stopped, so that each iteration starts
    // from an empty, swept table.
    void Empty(benchmark::State& state, const QString& table)
    {
        state.PauseTiming();
        db->Execute("DELETE FROM " + table);
        db->Execute("SELECT COUNT(*) FROM " + table);
        state.ResumeTiming();
    }
};

TTableDb& TableDb()
{
    static TTableDb db;
    return db;
}

// The statements the table itself runs, "?" in place of its ":NAME"s.
struct TTableStatements {
    // InsertNames[i] is the column for the i-th "?" in Insert; FillInput depends on that order.
    QByteArray Insert;
    QStringList InsertNames;
    QByteArray Select;
};

// Gets the SQL by letting the data set work once: it opens the table, posts a trial row, reads the
// INSERT that this produced and deletes the row again. The raw benchmarks thus run the same
// statements as the data set.
TTableStatements StatementsOf(const QString& table, int rows)
{
    TXTable t;
    t.SetTblInfo(TableDb().Info(table));
    t.Open();
    TTableStatements out;
    out.Select = t.SQLText().toUtf8();
    // A row of every column, as the appends write: the table leaves null
    // columns out of its INSERT.
    t.Append();
    // The benchmark rows count from 0, so -1 cannot collide with one of them in the primary key.
    t.Fields(0)->SetValue(-1);
    t.Fields(1)->SetValue(kName);
    t.Fields(2)->SetValue(0.25);
    t.Fields(3)->SetValue(DateOf(0));
    t.Post();
    // Read after Post, which writes the row and so determines the columns of the statement.
    QString insert = t.UpdateSQL.InsertSQL();
    t.Delete();
    static const QRegularExpression param(QStringLiteral(":(\\w+)"));
    // The names are collected before the replacement below wipes them out. "VALUES (:ID, :NAME)"
    // gives ID and NAME and becomes "VALUES (?, ?)". Upper case is what FillInput compares with.
    for (auto it = param.globalMatch(insert); it.hasNext();)
        out.InsertNames << it.next().captured(1).toUpper();
    insert.replace(param, QStringLiteral("?"));
    out.Insert = insert.toUtf8();
    Q_UNUSED(rows);
    return out;
}

// Reports the item rate and the time per row. With 10,000 rows, 3 iterations and 0.6 s the value
// is 0.03 and the rate 0.05; inverted, this gives 20 microseconds per row.
void PerRow(benchmark::State& state, int rows)
{
    state.SetItemsProcessed(state.iterations() * rows);
    // A rate inverted: seconds per millionth of the rows, microseconds per row.
    state.counters["us_per_row"] = benchmark::Counter(double(rows) * double(state.iterations()) / 1e6,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Each iteration opens a new data set on the emptied table and posts record by record, so the cost
// of a single append shows, not that of a batch.
void BM_TableAppend(benchmark::State& state)
{
    const int rows = int(state.range(0));
    TTblInfo* info = TableDb().Info("AL");
    for (auto _ : state) {
        TableDb().Empty(state, "AL");
        TXTable t;
        t.SetTblInfo(info);
        t.Open();
        // Looked up once; the same field objects serve each record appended.
        TField* id = t.FieldByName("ID");
        TField* name = t.FieldByName("NAME");
        TField* amount = t.FieldByName("AMOUNT");
        TField* d = t.FieldByName("D");
        for (int i = 0; i < rows; ++i) {
            t.Append();
            id->SetValue(i);
            name->SetValue(kName + QString::number(i));
            amount->SetValue(i * 0.25);
            d->SetValue(DateOf(i));
            t.Post();
        }
        if (t.RecordCount() != rows)
            state.SkipWithError("wrong row count");
    }
    PerRow(state, rows);
}

void BM_TableAppendRaw(benchmark::State& state)
{
    const int rows = int(state.range(0));
    // Obtained before the loop, so the trial row and its opening are not timed.
    const TTableStatements sql = StatementsOf("AR", rows);
    TRaw& raw = *TableDb().raw;
    std::vector<unsigned char> buf;
    for (auto _ : state) {
        TableDb().Empty(state, "AR");
        for (int i = 0; i < rows; ++i) {
            // Transaction, preparation and commit are repeated for each row on purpose: the data
            // set works per record, and a statement prepared once would be compared with something
            // it does not do.
            Firebird::ITransaction* tx = raw.Begin();
            Firebird::IStatement* stmt = raw.att->prepare(&raw.st, tx, 0, sql.Insert.constData(), SQL_DIALECT_V6,
                                                          Firebird::IStatement::PREPARE_PREFETCH_METADATA);
            Firebird::IMessageMetadata* meta = stmt->getInputMetadata(&raw.st);
            // The values pass through QVariant and are converted back, so this side bears the cost
            // of Qt's types as well.
            const QVariant values[] = {i, kName + QString::number(i), i * 0.25, DateOf(i)};
            FillInput(raw.st, meta, sql.InsertNames,
                      {values[0].toInt(), ToCp1251(values[1].toString()), values[2].toDouble(), values[3].toDate()},
                      buf);
            stmt->execute(&raw.st, tx, meta, buf.data(), nullptr, nullptr);
            meta->release();
            // free() drops the statement on the server and gives up the interface too, so no
            // release() follows.
            stmt->free(&raw.st);
            tx->commit(&raw.st);
        }
    }
    PerRow(state, rows);
}

// Opening, walking and destroying the data set all count. The walk is the one used for the plain
// query, so the two can be compared.
void BM_TableRead(benchmark::State& state)
{
    const int rows = int(state.range(0));
    TTblInfo* info = TableDb().Info(ReadTable(rows));
    for (auto _ : state) {
        TXTable t;
        t.SetTblInfo(info);
        t.Open();
        WalkRows(t);
        if (t.RecordCount() != rows)
            state.SkipWithError("wrong row count");
    }
    PerRow(state, rows);
}

// The rows of the table's SELECT, each value turned into Qt's type; every
// row handed to the visitor as it is fetched.
template <class Visit>
int FetchRaw(const QByteArray& select, Visit&& visit)
{
    // Expects a SELECT with ID, NAME, AMOUNT and D in this order, as StatementsOf returns it. It
    // returns the number of rows, which the callers check against the size of the table.
    TRaw& raw = *TableDb().raw;
    Firebird::ITransaction* tx = raw.Begin();
    Firebird::IStatement* stmt = raw.att->prepare(&raw.st, tx, 0, select.constData(), SQL_DIALECT_V6,
                                                  Firebird::IStatement::PREPARE_PREFETCH_METADATA);
    Firebird::IMessageMetadata* meta = stmt->getOutputMetadata(&raw.st);
    std::vector<unsigned char> buf(meta->getMessageLength(&raw.st));
    unsigned off[4], nul[4];
    for (unsigned i = 0; i < 4; ++i) {
        off[i] = meta->getOffset(&raw.st, i);
        nul[i] = meta->getNullOffset(&raw.st, i);
    }
    Firebird::IResultSet* rs = stmt->openCursor(&raw.st, tx, nullptr, nullptr, meta, 0);
    int n = 0;
    // A flag other than 0 means null. The value bytes are then meaningless, so the visitor gets an
    // empty QVariant in place of them.
    auto isNull = [&](int i) { short v; std::memcpy(&v, &buf[nul[i]], sizeof v); return v != 0; };
    while (rs->fetchNext(&raw.st, buf.data()) == Firebird::IStatus::RESULT_OK) {
        ISC_LONG id;
        std::memcpy(&id, &buf[off[0]], sizeof id);
        ISC_USHORT len;
        std::memcpy(&len, &buf[off[1]], sizeof len);
        ISC_INT64 amount;
        std::memcpy(&amount, &buf[off[2]], sizeof amount);
        ISC_DATE d;
        std::memcpy(&d, &buf[off[3]], sizeof d);
        // The arguments are temporaries of this call; a visitor that wants to keep a value must
        // copy it.
        visit(isNull(0) ? QVariant() : QVariant(int(id)),
              isNull(1) ? QVariant() : QVariant(FromCp1251(QByteArrayView(&buf[off[1] + 2], len))),
              isNull(2) ? QVariant() : QVariant(double(amount) / 100),
              isNull(3) ? QVariant() : QVariant(QDate::fromJulianDay(d + kDateBase)));
        ++n;
    }
    rs->close(&raw.st);
    meta->release();
    stmt->free(&raw.st);
    tx->commit(&raw.st);
    return n;
}

void BM_TableReadRaw(benchmark::State& state)
{
    const int rows = int(state.range(0));
    // The text of the data set's own SELECT, fetched ahead of the timing; its rows are summed up
    // as in WalkRows.
    const QByteArray select = StatementsOf(ReadTable(rows), rows).Select;
    for (auto _ : state) {
        qint64 sum = 0;
        double total = 0;
        const int n = FetchRaw(select, [&](const QVariant& id, const QVariant& name, const QVariant& amount,
                                           const QVariant& d) {
            sum += id.toInt() + name.toString().size() + d.toDate().day();
            total += amount.toDouble();
        });
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(total);
        if (n != rows)
            state.SkipWithError("wrong row count");
    }
    PerRow(state, rows);
}

// A grid over the table: opened, then moved row by row from the top to
// the bottom, each row's values read as the grid paints them.
void BM_TableScroll(benchmark::State& state)
{
    const int rows = int(state.range(0));
    TTblInfo* info = TableDb().Info(ReadTable(rows));
    for (auto _ : state) {
        TXTable t;
        t.SetTblInfo(info);
        t.Open();
        // Taken once after Open, since ViewValue needs the field for each cell.
        const TField* fields[4] = {t.Fields(0), t.Fields(1), t.Fields(2), t.Fields(3)};
        qsizetype chars = 0;
        const int count = t.ViewRowCount();
        for (int row = 0; row < count; ++row) {
            t.MoveToViewRow(row);
            // Each value is turned into its display text, the same conversion that the raw
            // counterpart uses. The length is added up so that the work is not dropped.
            for (const TField* f : fields)
                chars += FieldValueText(f->DataType(), t.ViewValue(row, f)).size();
        }
        benchmark::DoNotOptimize(chars);
        if (count != rows)
            state.SkipWithError("wrong row count");
    }
    PerRow(state, rows);
}

// The same rows fetched into memory by the client library, then walked
// from the top to the bottom the same way.
void BM_TableScrollRaw(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const QByteArray select = StatementsOf(ReadTable(rows), rows).Select;
    // In the order of the columns; they tell FieldValueText how to format a cell, as the QVariant
    // does not carry the field's type.
    const TFieldType types[4] = {ftInteger, ftString, ftBCD, ftDate};
    for (auto _ : state) {
        // One flat list, four cells per row: cell f of row r is at r * 4 + f, so the AMOUNT of row
        // 2 is at 10.
        std::vector<QVariant> cells;
        FetchRaw(select, [&](const QVariant& id, const QVariant& name, const QVariant& amount, const QVariant& d) {
            cells.push_back(id);
            cells.push_back(name);
            cells.push_back(amount);
            cells.push_back(d);
        });
        qsizetype chars = 0;
        const int count = int(cells.size() / 4);
        for (int row = 0; row < count; ++row)
            for (int f = 0; f < 4; ++f)
                chars += FieldValueText(types[f], cells[size_t(row) * 4 + size_t(f)]).size();
        benchmark::DoNotOptimize(chars);
        if (count != rows)
            state.SkipWithError("wrong row count");
    }
    PerRow(state, rows);
}

// TALVEK_BENCH_ROUNDS=5 runs every pair five times, the rounds one after
// another, so that the machine's changing load falls on both sides alike.
int TableRounds()
{
    // Anything but a positive number, including an unset variable, means one round.
    const char* rounds = std::getenv("TALVEK_BENCH_ROUNDS");
    return rounds && std::atoi(rounds) > 0 ? std::atoi(rounds) : 1;
}

// Registered at run time, because sizes and rounds come from the environment. By default this
// makes 6 benchmarks for 3 sizes, 18 runs; five rounds make 90.
void TableBenchmarks()
{
    for (int round = 0; round < TableRounds(); ++round) {
        for (int rows : TableSizes()) {
            // Small tables run three times for a steadier figure, larger ones once to keep the run
            // short.
            const int iterations = rows <= 10000 ? 3 : 1;
            using TBench = void (*)(benchmark::State&);
            // The two sides of a pair stand next to each other, so they run in close succession.
            const std::pair<const char*, TBench> benches[] = {
                {"BM_TableAppend", BM_TableAppend}, {"BM_TableAppendRaw", BM_TableAppendRaw},
                {"BM_TableRead", BM_TableRead},     {"BM_TableReadRaw", BM_TableReadRaw},
                {"BM_TableScroll", BM_TableScroll}, {"BM_TableScrollRaw", BM_TableScrollRaw},
            };
            for (const auto& [name, fn] : benches)
                benchmark::RegisterBenchmark(name, fn)->Arg(rows)->Unit(benchmark::kMillisecond)->Iterations(iterations);
        }
    }
}

// The first number of the file is the load over one minute. Where the file cannot be read, as on
// systems without /proc, the result is 0.
double LoadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').value(0).toDouble() : 0;
}

// The console's lines as usual, and at the end the table of the data set
// beside the client library: per pair and size the ratio of every round
// (CPU of the main thread), their medians in CPU and wall time, and the
// median time per row of each side.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& reports) override
    {
        // Called first, so that the usual console lines appear even for runs left out of the
        // table.
        benchmark::ConsoleReporter::ReportRuns(reports);
        for (const Run& run : reports) {
            // Failed runs have no usable time, and aggregates such as a mean would count the same
            // measurements twice.
            if (run.error_occurred || run.run_type != Run::RT_Iteration)
                continue;
            const QString name = QString::fromStdString(run.run_name.function_name);
            if (!name.startsWith(u"BM_Table"))
                continue;
            const int rows = QString::fromStdString(run.run_name.args).toInt();
            const bool raw = name.endsWith(u"Raw");
            // Cuts the prefix of 8 characters and a closing "Raw", so that both sides share a key:
            // BM_TableAppendRaw has 17 characters, and 17 - 8 - 3 leaves the 6 of "append".
            const QString pair = name.mid(8, name.size() - 8 - (raw ? 3 : 0)).toLower();
            // Creates the entry on first use. Times are appended in the order of the rounds, which
            // is what PrintTable pairs them by.
            TTimes& times = m_times[{pair, rows}];
            (raw ? times.RawCpu : times.LayerCpu).push_back(run.GetAdjustedCPUTime());
            (raw ? times.RawWall : times.LayerWall).push_back(run.GetAdjustedRealTime());
        }
    }
    void PrintTable(double loadBefore, double loadAfter) const
    {
        // Nothing is printed when a filter has left out the table benchmarks.
        if (m_times.empty())
            return;
        std::printf("\n| pair | rows | CPU layer/raw per round | median CPU | median wall | ms/run CPU layer/raw "
                    "| us/row CPU layer/raw |\n|---|---|---|---|---|---|---|\n");
        for (const auto& [key, t] : m_times) {
            // If one side has fewer times, the surplus of the other is ignored. With one side
            // missing there are no ratios, and the medians print as 0.
            const size_t n = std::min(t.LayerCpu.size(), t.RawCpu.size());
            std::vector<double> cpu, wall;
            QStringList each;
            for (size_t i = 0; i < n; ++i) {
                // The ratio is formed within a round and the median taken afterwards, so that load
                // changing between rounds affects it less. Ratios of 1.20, 1.50 and 1.30 give
                // 1.30.
                cpu.push_back(t.LayerCpu[i] / t.RawCpu[i]);
                wall.push_back(t.LayerWall[i] / t.RawWall[i]);
                each << QString::number(cpu.back(), 'f', 2);
            }
            const double layer = Median(t.LayerCpu), raw = Median(t.RawCpu);
            // The times are in milliseconds, the unit set at registration, hence the factor 1000:
            // 200 ms over 10,000 rows is 20 microseconds per row.
            std::printf("| %s | %d | %s | %.2f | %.2f | %.1f/%.1f | %.2f/%.2f |\n", qPrintable(key.first), key.second,
                        qPrintable(each.join(u' ')), Median(cpu), Median(wall), layer, raw, layer * 1000 / key.second,
                        raw * 1000 / key.second);
        }
        std::printf("load (1 min) %.1f before, %.1f after\n", loadBefore, loadAfter);
    }

private:
    struct TTimes {
        std::vector<double> LayerCpu, RawCpu, LayerWall, RawWall;
    };
    // Takes a copy, because sorting must not disturb the order of the rounds. An even count
    // averages the middle two: 1, 2, 4 and 8 give 3. An empty list gives 0.
    static double Median(std::vector<double> v)
    {
        if (v.empty())
            return 0;
        std::sort(v.begin(), v.end());
        return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    }
    // Ordered by pair name and then by row count, which is also the order of the printed lines.
    std::map<std::pair<QString, int>, TTimes> m_times;
};

// These are registered before main starts and so run ahead of the table benchmarks. Their names
// lack the BM_Table prefix, so they stay out of the ratio table.
BENCHMARK(BM_InsertLayer)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_InsertQt)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_InsertRaw)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadLayer)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadQt)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadRaw)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    // Must exist before the first Qt connection, as Qt needs the application object to load its
    // SQL driver plugins.
    QCoreApplication app(argc, argv);
    PinProgramLocale();
    // Takes the benchmark options out of the arguments. The table benchmarks are registered after
    // it and before the run, so that the filter applies to them too.
    benchmark::Initialize(&argc, argv);
    TableBenchmarks();
    TRatioReporter reporter;
    const double loadBefore = LoadAverage();
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The second load figure is read here, after the last benchmark, to show whether the machine
    // was busy during the run.
    reporter.PrintTable(loadBefore, LoadAverage());
    benchmark::Shutdown();
    return 0;
}
