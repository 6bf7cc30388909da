// The audit log on one embedded Firebird database: 10,000 enabled events
// through the program's log into CFG_SYSLOG, beside the same bound INSERTs
// through the data-access layer, each committed on its own as the log's
// are; and the cost of an event while the log is switched off.
#include "BenchMain.h"

#include "admin/EventLog.h"
#include "configbase/ConfigBase.h"
#include "platform/db/DataSet.h"
#include "platform/db/Database.h"
#include "tables/TblMan.h"

#include "BenchFirebird.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Also the number of filler rows per table, so the file has grown to hold about one full pass
// before timing begins.
constexpr int kEvents = 10000;
const QString kMetaData = QStringLiteral("Изменение метаданных");

// Event 7 enabled; nothing else is asked of the parameter store.
class TFixedParams : public IEventLogParams {
public:
    bool Working() override { return true; }
    void LoadMasks(QString& s, QString& n, QString& a) override
    {
        // Positions count from zero: seven minuses, then the plus at index 7.
        s = QStringLiteral("-------+");
        n.clear();
        a.clear();
    }
    QString ReadStandardMaskDirect() override { return QString(); }
    QString ReadUserEvent(int) override { return QString(); }
    void WriteUserEvent(int, const QString&) override {}
    void HeldMasks(QString&, QString&, QString&) override {}
    void WriteMasks(const QString&, const QString&, const QString&) override {}
};

struct TBenchLog {
    // Declared first and so destroyed last: the directory is removed after the database object has
    // gone.
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<TDatabase> db;
    TFixedParams params;

    TBenchLog()
    {
        path = dir.filePath("bench.fdb");
        CreateUnforcedFirebirdDatabase(path);
        // The database object and the queries find the file through this alias, so it is
        // registered before Open and deleted after the database is released.
        TSession::Default().AddAlias({"BENCHLOG", "INTRBASE", {"SERVER NAME=" + path, "USER NAME=SYSDBA"}});
        db = std::make_unique<TDatabase>();
        db->DatabaseName = "BENCHLOG";
        db->AliasName = "BENCHLOG";
        db->Open();
        // One column list for both tables, so the two ways of writing fill rows of the same shape.
        const char* table = " (CAPTION VARCHAR(100), USER_NAME VARCHAR(30), TIME_EVENT TIMESTAMP, MODUL VARCHAR(40), "
                            "USER_ROLE VARCHAR(40), WORKSTATION VARCHAR(60), EXE_FILE VARCHAR(255), "
                            "MESSAGE VARCHAR(255), MESSAGE1 VARCHAR(255), MESSAGE2 VARCHAR(255), EVENT_CLASS INTEGER)";
        db->Execute(QStringLiteral("CREATE TABLE CFG_SYSLOG") + QLatin1String(table));
        db->Execute(QStringLiteral("CREATE TABLE PLAIN_LOG") + QLatin1String(table));
        // The file grows once here: the first way timed would otherwise pay
        // for the pages that the other finds free.
        for (const char* t : {"CFG_SYSLOG", "PLAIN_LOG"}) {
            // One transaction per table keeps the filling quick. The filler rows stay until Empty
            // deletes them.
            db->StartTransaction();
            for (int i = 0; i < kEvents; ++i)
                db->Execute(QStringLiteral("INSERT INTO %1 (CAPTION, MESSAGE) VALUES ('%2', '%3')")
                                .arg(QLatin1String(t), QString(100, u'c'), QString(60, u'm')));
            db->Commit();
        }

        // Describes CFG_SYSLOG for the global table manager. PLAIN_LOG needs no description, as
        // BM_BoundInserts names it directly in its SQL.
        const QString tblman = dir.filePath("TBLMAN.DAT");
        TConfigBase base;
        base.Create(tblman, 256);
        base.SetVersion(86, "TB");
        TTblInfo info;
        info.Alias = info.TableName = "CFG_SYSLOG";
        info.DbAlias = "BENCHLOG";
        info.ServerType = 4;
        for (const char* alias : {"CAPTION", "USER_NAME", "TIME_EVENT", "MODUL", "USER_ROLE", "WORKSTATION",
                                  "EXE_FILE", "MESSAGE", "MESSAGE1", "MESSAGE2", "EVENT_CLASS"}) {
            TTblField* f = info.Fields.Add();
            f->Alias = f->FieldName = alias;
            // The codes follow the column types above: 2 for the TIMESTAMP, 0 for the INTEGER and
            // 1 for the VARCHAR columns. Just the text fields get a length.
            f->FieldType = QByteArray(alias) == "TIME_EVENT" ? 2 : QByteArray(alias) == "EVENT_CLASS" ? 0 : 1;
            f->Length = f->FieldType == 1 ? 255 : 0;
        }
        info.WriteParts(base, -1, false);
        // The file is written and closed before the table manager is given its path.
        base.Close();
        GlobalTblMan().SetUsePriorities(false);
        GlobalTblMan().SetDatFiles({{tblman, 0}});
        // Passes a pointer to a member of this object, so the destructor has to clear it before
        // params goes away.
        SetEventLogParams(&params);
    }
    // Undoes the setup from the users down: first the log and its parameters, then the table
    // manager, then the database, and last the alias the database was opened by.
    ~TBenchLog()
    {
        SetEventLogParams(nullptr);
        SetGlobalEventLog(nullptr);
        FreeGlobalTblMan();
        db.reset();
        TSession::Default().DeleteAlias("BENCHLOG");
    }
    // Clears a table with the clock stopped, so each pass starts from no rows. The table name goes
    // into the SQL text because a parameter cannot stand for an identifier.
    void Empty(benchmark::State& state, const char* table)
    {
        state.PauseTiming();
        db->Execute(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        // Firebird leaves deleted row versions behind for later readers to clear. Counting reads
        // the whole table, so that clearing can happen here and not during the timed inserts.
        db->Execute(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table)));
        state.ResumeTiming();
    }
};

// Built on the first call and shared by the three benchmarks. They call it before their loops,
// which keeps the setup out of the timing.
TBenchLog& Bench()
{
    static TBenchLog bench;
    return bench;
}

void BM_EventsThroughTheLog(benchmark::State& state)
{
    TBenchLog& b = Bench();
    // Drops the log an earlier benchmark may have left, so its state does not carry over.
    SetGlobalEventLog(nullptr);
    for (auto _ : state) {
        b.Empty(state, "CFG_SYSLOG");
        for (int i = 0; i < kEvents; ++i) {
            // Building the event and its text is timed, as BM_BoundInserts also builds its message
            // for each row.
            const TChangeMetaDataEvent event(QStringLiteral("Изменено описание таблицы T") + QString::number(i),
                                             QString());
            GlobalEventLog().WriteEvent(&event);
        }
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}

void BM_BoundInserts(benchmark::State& state)
{
    TBenchLog& b = Bench();
    for (auto _ : state) {
        b.Empty(state, "PLAIN_LOG");
        // A new query for each pass, prepared once and run 10,000 times with fresh values; the one
        // preparation is inside the timing.
        TQuery q;
        q.DatabaseName = "BENCHLOG";
        q.SetSQL(QStringList{"insert into PLAIN_LOG (CAPTION,USER_NAME,TIME_EVENT,MODUL,USER_ROLE,WORKSTATION,"
                             "EXE_FILE,MESSAGE,MESSAGE1,MESSAGE2,EVENT_CLASS)",
                             "values (:CAPTION,:USER_NAME,:SDATE,:MODUL,:USER_ROLE,:WORKSTATION,:EXE_FILE,"
                             ":MESSAGE,:MESSAGE1,:MESSAGE2,:EVENT_CLASS)"});
        q.Prepare();
        for (int i = 0; i < kEvents; ++i) {
            q.ParamByName("CAPTION")->SetTyped(ftString, kMetaData);
            q.ParamByName("USER_NAME")->SetTyped(ftString, QString());
            // The parameter is called SDATE though its column is TIME_EVENT. The clock is read
            // anew for each row.
            q.ParamByName("SDATE")->SetTyped(ftDateTime, QDateTime::currentDateTime());
            q.ParamByName("MODUL")->SetTyped(ftString, QStringLiteral("bench"));
            q.ParamByName("USER_ROLE")->SetTyped(ftString, QStringLiteral("<>"));
            q.ParamByName("WORKSTATION")->SetTyped(ftString, QStringLiteral("host"));
            q.ParamByName("EXE_FILE")->SetTyped(ftString, QStringLiteral("/opt/talvek/upgrade"));
            q.ParamByName("MESSAGE")->SetTyped(ftString,
                                                QStringLiteral("Изменено описание таблицы T") + QString::number(i));
            q.ParamByName("MESSAGE1")->SetTyped(ftString, QString());
            q.ParamByName("MESSAGE2")->SetTyped(ftString, QString());
            q.ParamByName("EVENT_CLASS")->SetTyped(ftInteger, 2);
            // No transaction is opened around the loop. Adding one would merge the 10,000 commits
            // into one and spoil the comparison with the log.
            q.ExecSQL();
        }
    }
    state.SetItemsProcessed(state.iterations() * kEvents);
}

void BM_EventWithTheLogOff(benchmark::State& state)
{
    // Called for its side effects: it installs the log's parameters and table description even
    // though no rows are written here.
    Bench();
    SetGlobalEventLog(nullptr);
    // Must follow the reset above, which would otherwise discard the switched-off state.
    SwitchOffEventLog();
    for (auto _ : state) {
        const TChangeMetaDataEvent event(QStringLiteral("Изменено описание таблицы T"), QString());
        GlobalEventLog().WriteEvent(&event);
    }
    // Removes the switched-off log, so that a benchmark run afterwards does not inherit it.
    SetGlobalEventLog(nullptr);
}

BENCHMARK(BM_EventsThroughTheLog)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BoundInserts)->Unit(benchmark::kMillisecond)->Iterations(3);
// No fixed iteration count: a single event is too short to time alone, so the library chooses how
// many to run.
BENCHMARK(BM_EventWithTheLogOff)->Unit(benchmark::kNanosecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
