// The document-mirroring master loading both trees: two Firebird databases
// of 1,000 mirrorings with 5 methods of 10 fields each (one link and one
// data set per method and mirroring). Children are found through the link
// index, not a scan per parent.
#include "BenchMain.h"

#include "configbase/ConfigBaseFile.h"
#include "masters/UpgrMirr.h"
#include "platform/db/Database.h"
#include "tables/TableServices.h"
#include "tables/TblInfo.h"
#include "workbench/CfgUpgrade.h"
#include "workbench/Workbench.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

namespace {

// Tables() is the one schema behind both the catalogue descriptions and the SQL tables, so names
// and columns agree between them. BM_LoadBothTrees writes the catalogue and fills two databases
// with the same rows before any timing. Each timed pass then starts from a new workbench and a new
// UUpgrMirr, loads the catalogue, defines the tables and loads both trees, so the figure includes
// the catalogue read as well.
struct TBenchTable {
    const char* Name;
    std::vector<std::pair<const char*, char>> Columns;
};

const std::vector<TBenchTable>& Tables()
{
    // 'I' marks an integer column; any other letter takes the text branch in WriteCatalogue and
    // FillDatabase. The order of columns matters, as the INSERTs of FillDatabase name no columns,
    // and each table needs an ID for its primary key.
    static const std::vector<TBenchTable> tables = {
        {"LST_MIRRORS", {{"ID", 'I'}, {"MNAME", 'S'}, {"NOTE", 'S'}}},
        {"LST_METHODS", {{"ID", 'I'}, {"ID_MIRRORS", 'I'}, {"NPP", 'S'}, {"MNOTE", 'S'}}},
        {"LST_MFIELDS", {{"ID", 'I'}, {"ID_METHODS", 'I'}, {"FNAME", 'S'}, {"FEXPR", 'S'}}},
        {"LST_MLINKS", {{"ID", 'I'}, {"ID_METHODS", 'I'}, {"KEYFIELDS", 'S'}}},
        {"LST_MDATASETS", {{"ID", 'I'}, {"ID_MIRRORS", 'I'}, {"DSNAME", 'S'}}},
    };
    return tables;
}

void WriteCatalogue(const QString& path)
{
    TConfigBaseFile base;
    base.Create(path, 256);
    for (const TBenchTable& t : Tables()) {
        TTblInfo info;
        info.Alias = info.TableName = QString::fromLatin1(t.Name);
        info.Caption = info.Alias.toLower();
        info.DbAlias = QStringLiteral("TALVEK");
        info.ServerType = 4;
        for (const auto& [name, type] : t.Columns) {
            TTblField* f = info.Fields.Add();
            f->Alias = f->FieldName = f->Caption = QString::fromLatin1(name);
            f->FieldType = type == 'I' ? 0 : 1;
            // The text length of 60 matches the VARCHAR(60) that FillDatabase creates; change both
            // together.
            f->Length = type == 'I' ? 10 : 60;
        }
        // Describes the same key that the SQL table gets from PRIMARY KEY (ID).
        TTblIndex* ix = info.Indexes.Add();
        ix->IndexName = QStringLiteral("PK_") + info.Alias;
        ix->KeyFields = QStringLiteral("ID");
        ix->Primary = ix->Unique = true;
        info.WriteParts(base, -1, false);
    }
    base.SetVersion(10, QStringLiteral("TB"));
    base.Close();
}

void FillDatabase(const QString& alias, const QString& path)
{
    CreateFirebirdDatabase(path);
    // The alias has to be registered before OpenDatabase can find the file by it.
    TSession::Default().AddAlias({alias, QStringLiteral("INTRBASE"),
                                  {QStringLiteral("SERVER NAME=") + path, QStringLiteral("USER NAME=SYSDBA")}});
    TDatabase* db = TSession::Default().OpenDatabase(alias);
    for (const TBenchTable& t : Tables()) {
        QString columns;
        for (const auto& [name, type] : t.Columns)
            columns += QString::fromLatin1(name) + (type == 'I' ? " INTEGER, " : " VARCHAR(60), ");
        // Each column ends in a comma and a space, so the key clause can follow directly:
        // LST_MIRRORS becomes (ID INTEGER, MNAME VARCHAR(60), NOTE VARCHAR(60), PRIMARY KEY (ID)).
        db->Execute("CREATE TABLE " + QString::fromLatin1(t.Name) + " (" + columns + "PRIMARY KEY (ID))");
    }
    // Keys are computed from the loop counters: m = 2, k = 3 gives method 13, and its fields get
    // 130 to 139. They stay unique only while the factors 5 and 10 are no smaller than the loop
    // bounds for k and f. One database receives 1,000 mirrorings, 1,000 data sets, 5,000 methods,
    // 5,000 links and 50,000 fields.
    db->Execute(
        "EXECUTE BLOCK AS DECLARE m INT = 0; DECLARE k INT; DECLARE f INT; DECLARE id INT; BEGIN "
        "WHILE (m < 1000) DO BEGIN "
        "  INSERT INTO LST_MIRRORS VALUES (:m, 'Отражение ' || :m, 'примечание'); "
        "  INSERT INTO LST_MDATASETS VALUES (:m, :m, 'DS' || :m); "
        "  k = 0; WHILE (k < 5) DO BEGIN "
        "    id = m * 5 + k; "
        "    INSERT INTO LST_METHODS VALUES (:id, :m, '' || (:k + 1), 'метод'); "
        "    INSERT INTO LST_MLINKS VALUES (:id, :id, 'KEY' || :k); "
        "    f = 0; WHILE (f < 10) DO BEGIN "
        "      INSERT INTO LST_MFIELDS VALUES (:id * 10 + :f, :id, 'F' || :f, 'X' || :f); f = f + 1; END "
        "    k = k + 1; END "
        "  m = m + 1; END "
        "END");
}

void BM_LoadBothTrees(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString catalogue = dir.filePath(QStringLiteral("TBLMAN.DAT"));
    RegisterTableServices();
    WriteCatalogue(catalogue);
    FillDatabase(QStringLiteral("BENCH_NEW"), dir.filePath(QStringLiteral("new.fdb")));
    FillDatabase(QStringLiteral("BENCH_CUR"), dir.filePath(QStringLiteral("cur.fdb")));
    TUpgradeSettingsLender upgrade;
    // The settings are made before the two assignments below write through UpgradeSettings().
    upgrade.MakeSettings();
    UpgradeSettings()->NewBDEAlias = QStringLiteral("BENCH_NEW");
    UpgradeSettings()->CurBDEAlias = QStringLiteral("BENCH_CUR");
    for (auto _ : state) {
        TWorkbench wb(Mirrors);
        // Hides the settings lender of the same name until the pass ends; the FreeSettings call
        // after the loop reaches the lender again. Being declared after wb, this object is
        // destroyed first, so its Context pointer does not outlive the workbench.
        UUpgrMirr upgrade;
        upgrade.Context = &wb;
        upgrade.TblMan.SetCurrentFile(catalogue);
        upgrade.TblMan.AddDatFile(catalogue, 0);
        upgrade.TblMan.SetUsePriorities(false);
        upgrade.TblMan.LoadCatalog();
        upgrade.DefineTables();
        if (!upgrade.LoadTree(*wb.TreeOf(false)) || !upgrade.LoadTree(*wb.TreeOf(true)))
            state.SkipWithError("a tree did not load");
        benchmark::DoNotOptimize(wb.CurTree().Count());
        // Overwritten on each pass, so the counter reports the nodes of one pass and not a sum.
        state.counters["nodes"] = wb.NewTree().Count() + wb.CurTree().Count();
        wb.ReleaseRun();
    }
    upgrade.FreeSettings();
    ReleaseTableServices();
}
BENCHMARK(BM_LoadBothTrees)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
