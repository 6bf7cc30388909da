// The index check of the batch operations over 1,700 described tables of
// one database (3 indexes each): one description read per table, names
// looked up through a hash; and the same check with its remarks written
// into "TBLINDEX" on Firebird. Target: well under 2 s.
//
// The road after the check's "Да" over 100,000 remarks, step by step: the
// drop and creation of "TBLINDEX", its fill, its table form's window to the
// first screen, and all of them in turn. The fill is most of it: with a
// commit per row it took 6.8 s of a 7.4 s road (forced writes off), in one
// transaction 1.5 s of 2.1 s.
#include "BenchOffscreenMain.h"
#include "BenchTableDb.h"
#include "BenchTfCatalogs.h"
#include "TableCatalogPair.h"
#include "common/MessageBox.h"
#include "controls/XDBGrid.h"
#include "database/ServerStoredObject.h"
#include "queries/BatchPack.h"
#include "tableforms/TfMan.h"
#include "tableforms/TfOpen.h"
#include "tableformswin/TfWndForm.h"
#include "tables/TblIndexCheck.h"

#include <QPixmap>

#include <functional>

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

// ---------------------------------------------------------------- "Да" to the window

// The road after the index check's "Да" over 100,000 remarks: "TBLINDEX"
// dropped with the rows of the last check, created, filled, and its table
// form opened to the first painted screen, offscreen; each step alone too.
// The first argument: forced writes on the database file (a new database's
// default, every commit waits for the disk) or off.
constexpr int kRemarks = 100000;

struct TRemarksDb : TBenchTableDb {
    TBenchTfServices services;
    TTblInfo info;
    TTfInfo form;
    TTfMan forms;
    std::vector<TIndexRemark> rows;

    explicit TRemarksDb(bool forced)
        : TBenchTableDb(QStringLiteral("tblindex.fdb"), forced,
                        forced ? QStringLiteral("BENCHIXF") : QStringLiteral("BENCHIX"))
    {
        info.Alias = info.TableName = QStringLiteral("TBLINDEX");
        info.Caption = QStringLiteral("Замечания по индексам");
        info.DbAlias = db->DatabaseName;
        info.ServerType = stInterbase;
        const struct {
            const char* name;
            int length;
        } columns[] = {{"NOM", 0},       {"DESCRIPTION", 80}, {"INDEXNAME", 40}, {"INDEXKEY", 80},
                       {"ISPRIMARY", 3}, {"ISUNIQUE", 3},     {"ISCASEINS", 3},  {"UNIQVIOLMSG", 80}};
        for (const auto& c : columns) {
            TTblField* f = info.Fields.Add();
            f->Alias = f->FieldName = f->Caption = QString::fromLatin1(c.name);
            f->FieldType = c.length == 0 ? 0 : 1;
            f->SubType = c.length == 0 ? 11 : 33;
            f->Length = c.length;
            f->NotNull = f->FieldName == u"NOM" || f->FieldName == u"DESCRIPTION" || f->FieldName == u"INDEXNAME";
        }
        // A table form asks for a primary key; the check's rows differ in it.
        TTblIndex* key = info.Indexes.Add();
        key->IndexName = QStringLiteral("PK_TBLINDEX");
        key->KeyFields = QStringLiteral("NOM;DESCRIPTION;INDEXNAME");
        key->Primary = key->Unique = true;
        form.Alias = form.TblAlias = QStringLiteral("TBLINDEX");
        form.Caption = info.Caption;
        for (const auto& c : columns) {
            TTfColumn* column = form.Columns.Add();
            column->FieldName = column->Title = column->Caption = QString::fromLatin1(c.name);
        }
        RegisterDatFilePath(QStringLiteral("CONFIG.DAT"), dir.path() + QLatin1Char('/'));
        WriteBenchCatalogs(dir.path(), info, {&form}, forms);
        static const bool windows = (RegisterTfWindows(), true);
        (void)windows;
        // Shared names in pairs, every third table without a primary index.
        rows.reserve(kRemarks);
        for (int n = 0; int(rows.size()) < kRemarks; ++n) {
            const QString table = QStringLiteral("Таблица T%1").arg(n);
            if (n % 3 == 0)
                rows.push_back({0, table, QStringLiteral("-"), QStringLiteral("Нет первичного индекса"), {}, {}, {},
                                QStringLiteral("Флаг автоматического создания снят")});
            else
                rows.push_back({n, table, QStringLiteral("IX_SHARED_%1").arg(n / 2), QStringLiteral("CODE;NAME"),
                                QStringLiteral("Нет"), QStringLiteral("Да"), QStringLiteral("Нет"),
                                QStringLiteral("Такой код уже есть")});
        }
    }

    // The program's catalogue is this database's.
    void Use()
    {
        RegisterDatFilePath(QStringLiteral("CONFIG.DAT"), dir.path() + QLatin1Char('/'));
        GlobalTblMan().SetDatFiles({{dir.filePath(QStringLiteral("TBLMAN.DAT")), 50}});
        GlobalTblMan().LoadCatalog();
    }
    // "TBLINDEX" anew, with the rows of the last check inserted in one go.
    void Recreate(bool withRows)
    {
        std::unique_ptr<TServerStoredObject> server = CreateStoredObject(&info, false);
        server->SetInitModes(0x422);
        if (server->TableExists())
            server->DropTable(false);
        server->CreateTable(true, true, true, 1);
        if (withRows)
            db->Execute(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                                       "INSERT INTO TBLINDEX (NOM, DESCRIPTION, INDEXNAME, INDEXKEY) VALUES "
                                       "(:I, 'Таблица T' || :I, 'IX_' || :I, 'CODE;NAME'); I = I + 1; END END")
                            .arg(kRemarks));
    }
    // The window of the form to its first painted screen, then closed.
    bool OpenWindow()
    {
        const TTfItemPtr item = forms.FindItem(QStringLiteral("TBLINDEX"));
        if (!forms.OpenForm(nullptr, item, nullptr, false, TTfOpenCaller::CheckedByMenu))
            return false;
        auto* window = qobject_cast<TTfWndForm*>(item->OpenWindow.data());
        window->resize(1130, 672);
        QPixmap target(window->size());
        window->render(&target);
        const bool all = window->Grid()->Model()->rowCount() == kRemarks;
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->CloseConfirmed = true;
        window->close();
        delete window;
        return all;
    }
};

TRemarksDb& RemarksDb(bool forced)
{
    // The question about the last check's rows is answered Yes.
    static THookScope<IMessageBoxPresenter> yes([](const TMessageBoxRequest&) { return IDYES; });
    static TRemarksDb unforced(false);
    static TRemarksDb withForcedWrites(true);
    TRemarksDb& db = forced ? withForcedWrites : unforced;
    db.Use();
    return db;
}

// Rounds over "TBLINDEX" made anew, with the last check's rows or empty;
// the step alone is timed.
void TimeStep(benchmark::State& state, TRemarksDb& db, bool lastRows, const std::function<bool()>& step)
{
    for (auto _ : state) {
        state.PauseTiming();
        db.Recreate(lastRows);
        state.ResumeTiming();
        if (!step())
            state.SkipWithError("TBLINDEX not written or not every row shown");
    }
}

// The drop of the table holding the last check's rows and the new empty one.
void BM_TblIndexDropCreate(benchmark::State& state)
{
    TimeStep(state, RemarksDb(state.range(0) != 0), true, [] { return WriteIndexRemarks(GlobalTblMan(), {}); });
}
BENCHMARK(BM_TblIndexDropCreate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The rows written into a new table (the second argument: how many; its
// drop and creation over an empty one counted in).
void BM_TblIndexFill(benchmark::State& state)
{
    TRemarksDb& db = RemarksDb(state.range(0) != 0);
    const std::vector<TIndexRemark> rows(db.rows.begin(), db.rows.begin() + state.range(1));
    TimeStep(state, db, false, [&rows] { return WriteIndexRemarks(GlobalTblMan(), rows); });
}
BENCHMARK(BM_TblIndexFill)
    ->Args({0, 2000})
    ->Args({0, kRemarks})
    ->Args({1, 2000})
    ->Args({1, kRemarks})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

// The table form over the filled table, to its first painted screen.
void BM_TblIndexFormToFirstScreen(benchmark::State& state)
{
    TRemarksDb& db = RemarksDb(false);
    db.Recreate(true);
    for (auto _ : state)
        if (!db.OpenWindow())
            state.SkipWithError("not every row is shown");
}
BENCHMARK(BM_TblIndexFormToFirstScreen)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The whole road after "Да": drop, create, fill, the window's first screen.
void BM_IndexCheckYesToWindow(benchmark::State& state)
{
    TRemarksDb& db = RemarksDb(state.range(0) != 0);
    TimeStep(state, db, true, [&db] { return WriteIndexRemarks(GlobalTblMan(), db.rows) && db.OpenWindow(); });
}
BENCHMARK(BM_IndexCheckYesToWindow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv)
{
    return RunOffscreenBenchmarks(argc, argv);
}
