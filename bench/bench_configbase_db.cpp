// One base of 3,000 collections (100 parts of 30, ten properties each) kept
// once in a DAT file and once in the configuration tables of an embedded
// Firebird database, walked through the facade: every part, every
// collection, every property read in ascending order.
#include "BenchConfigServices.h"
#include "BenchFirebird.h"
#include "BenchMain.h"

#include "common/DbmsKind.h"
#include "common/MessageBox.h"
#include "configbase/ConfigBase.h"
#include "configbase/ConfigBaseFile.h"
#include "database/ConfigBaseDB.h"
#include "database/ConfigDB.h"
#include "database/ConfigEditor.h"
#include "database/KQuery.h"
#include "platform/db/Database.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

// These counts drive the filling, the walk and the item rates together. 100 × 30 gives 3,000
// collections and, with ten properties each, 30,000 property rows; the rates count collections,
// not properties.
constexpr int Parts = 100;
constexpr int CollectionsPerPart = 30;
constexpr int Properties = 10;

// Beside the core tables: the parts, collections and properties of a base.
const char* const kTables[] = {
    "CREATE TABLE CFG_PART (ID INTEGER NOT NULL PRIMARY KEY, METADATA_ID INTEGER, OWNER_ID INTEGER, NAME VARCHAR(60))",
    "CREATE TABLE CFG_COLLECTION (ID INTEGER NOT NULL PRIMARY KEY, PART_ID INTEGER, NAME VARCHAR(60), "
    "METADATA_ID INTEGER)",
    "CREATE TABLE CFG_PROPERTY (ID INTEGER NOT NULL, COLLECTION_ID INTEGER NOT NULL, TYPE INTEGER, "
    "\"VALUE\" VARCHAR(255), PRIMARY KEY (COLLECTION_ID, ID))",
    "CREATE TABLE CFG_BLB_PROPERTY (ID INTEGER NOT NULL, COLLECTION_ID INTEGER NOT NULL, \"VALUE\" BLOB SUB_TYPE 0, "
    "PRIMARY KEY (ID, COLLECTION_ID))",
    // Parts and collections are looked up by owner and name: without these
    // every lookup read the whole table and a second import ran for minutes.
    "CREATE INDEX CFG_PART_OWNER ON CFG_PART (OWNER_ID, NAME)",
    "CREATE INDEX CFG_COLLECTION_PART ON CFG_COLLECTION (PART_ID, NAME)",
};

// The fixture of all four benchmarks. Members are destroyed in reverse order, so the catalog and
// the database object go first and the temporary directory that holds both files goes last; keep
// Dir at the top.
struct TBench {
    QTemporaryDir Dir;
    QString DatPath;
    std::unique_ptr<TDatabase> Db;
    TBenchCatalog Catalog;

    // The steps depend on each other: the database file exists before the alias names it, the
    // alias before Open, the tables before the first insert. Fill comes last because it needs all
    // of them.
    TBench()
    {
        DatPath = Dir.filePath(QStringLiteral("BENCH.DAT"));
        const QString fdb = Dir.filePath(QStringLiteral("bench.fdb"));
        // Every new key commits on the key service's own connection: with
        // forced writes each of them waited for the disk, and the import ran
        // for minutes.
        CreateUnforcedFirebirdDatabase(fdb);
        TSession::Default().AddAlias({QStringLiteral("TALVEK"), QStringLiteral("INTRBASE"),
                                      {QStringLiteral("SERVER NAME=") + fdb, QStringLiteral("USER NAME=SYSDBA")}});
        Db = std::make_unique<TDatabase>();
        // TALVEK is the name that the queries in Fill and the base path "~TALVEK:..." use to reach
        // this connection, so the three must agree.
        Db->DatabaseName = Db->AliasName = QStringLiteral("TALVEK");
        Db->Open();
        // The catalog keeps a plain pointer to a database it does not own.
        Catalog.Db = Db.get();
        TService<IDbmsCatalog>::Register(&Catalog);
        RegisterConfigBaseDBStores();
        for (const char* sql : kCfgCoreTables)
            Db->Execute(QString::fromUtf8(sql));
        for (const char* sql : kTables)
            Db->Execute(QString::fromUtf8(sql));
        // The configuration is named BENCH because the base path used below carries that name
        // after the alias.
        Db->Execute(QStringLiteral("INSERT INTO CFG_CONFIGURATION (ID, NAME) VALUES (1, 'BENCH')"));
        Fill();
    }

    // The DAT file through its store; the tables row by row in one
    // transaction, as the database store itself would leave them.
    void Fill()
    {
        TConfigBaseFile dat;
        dat.Create(DatPath, 1024);
        TConfigBaseDB db;
        // The base is created through its store just to obtain a metadata id. It is closed before
        // the rows are written under that id with plain SQL.
        db.Create(QStringLiteral("~TALVEK:BENCH\\BENCH.DAT"), 0);
        const int metadata = db.MetadataId();
        db.Close();
        // One transaction covers 100 parts, 3,000 collections and 30,000 properties, 33,100
        // inserts in all, and ends in a single commit after the loops.
        Db->StartTransaction();
        TKQuery part, coll, prop;
        for (TKQuery* q : {&part, &coll, &prop})
            q->DatabaseName = QStringLiteral("TALVEK");
        // OWNER_ID is fixed at 0, which marks a part without a parent; the file store is given -1
        // for the same thing.
        part.SetSQL(QStringLiteral("insert into CFG_PART(ID, METADATA_ID, OWNER_ID, NAME) values (:ID, :M, 0, :NAME)"));
        coll.SetSQL(QStringLiteral("insert into CFG_COLLECTION(ID, PART_ID, NAME, METADATA_ID) values (:ID, :P, :NAME, :M)"));
        prop.SetSQL(QStringLiteral("insert into CFG_PROPERTY(ID, COLLECTION_ID, TYPE, \"VALUE\") values (:ID, :C, :T, :V)"));
        // Runs on across the parts, since ID alone is the primary key of CFG_COLLECTION. Names
        // start again in each part: the first collection of part 2 has ID 31 and the name C00.
        int collId = 0;
        for (int p = 1; p <= Parts; ++p) {
            const QString partName = QStringLiteral("P%1").arg(p, 4, 10, QLatin1Char('0'));
            part.ParamByName(QStringLiteral("ID"))->SetTyped(ftInteger, p);
            part.ParamByName(QStringLiteral("M"))->SetTyped(ftInteger, metadata);
            part.ParamByName(QStringLiteral("NAME"))->SetTyped(ftString, partName);
            part.ExecSQL();
            // The file is new, so the part is not there yet and is opened with true; Walk opens
            // the finished parts with false.
            const int datPart = dat.OpenPart(-1, partName, true);
            for (int c = 0; c < CollectionsPerPart; ++c) {
                const QString collName = QStringLiteral("C%1").arg(c, 2, 10, QLatin1Char('0'));
                coll.ParamByName(QStringLiteral("ID"))->SetTyped(ftInteger, ++collId);
                coll.ParamByName(QStringLiteral("P"))->SetTyped(ftInteger, p);
                coll.ParamByName(QStringLiteral("NAME"))->SetTyped(ftString, collName);
                coll.ParamByName(QStringLiteral("M"))->SetTyped(ftInteger, metadata);
                coll.ExecSQL();
                const int datColl = dat.OpenCollection(datPart, collName, true);
                for (int n = 1; n <= Properties; ++n) {
                    // Even numbers hold text, odd ones the integer n * c. In collection C03
                    // property 5 is 15 and property 4 is "Наименование 4". Walk picks its read
                    // call by the same parity, so change both together.
                    const bool text = n % 2 == 0;
                    const QString value = text ? QStringLiteral("Наименование %1").arg(n) : QString::number(n * c);
                    if (text)
                        dat.WriteString(datColl, n, value);
                    else
                        dat.WriteInt(datColl, n, n * c);
                    prop.ParamByName(QStringLiteral("ID"))->SetTyped(ftInteger, n);
                    prop.ParamByName(QStringLiteral("C"))->SetTyped(ftInteger, collId);
                    // The table keeps both kinds as text in VALUE, so this column is what tells
                    // them apart: 4 for text, 2 for an integer.
                    prop.ParamByName(QStringLiteral("T"))->SetTyped(ftInteger, text ? 4 : 2);
                    prop.ParamByName(QStringLiteral("V"))->SetTyped(ftString, value);
                    prop.ExecSQL();
                }
                dat.CloseCollection(datColl);
            }
            dat.ClosePart(datPart);
        }
        Db->Commit();
        dat.Close();
    }
};

// Built on the first call and shared afterwards. A benchmark calls it before its timed loop so
// that the filling is not measured.
TBench& Bench()
{
    static TBench bench;
    return bench;
}

// Every part, every collection, every property by its type.
int64_t Walk(const QString& name)
{
    // The name alone selects the store: a plain path opens the DAT file, a "~TALVEK:" path the
    // tables. The result is the sum of integers and text lengths. A part gives 30 × 71 characters
    // plus 25 × 435 from the integers, 13,005, so the whole base gives 1,300,500.
    TConfigBase base;
    if (!base.Open(name, false, QString(), 0))
        throw std::runtime_error("cannot open the base");
    int64_t sum = 0;
    QString partName, collName, text;
    // Each nesting level needs a search record of its own, as the search for collections runs
    // while the one for parts is still under way.
    TCfgSearchRec pr, cr;
    for (bool p = base.FindFirst(-1, partName, pr); p; p = base.FindNext(-1, partName, pr)) {
        const int part = base.OpenPart(-1, partName, false);
        for (bool c = base.FindFirst(part, collName, cr); c; c = base.FindNext(part, collName, cr)) {
            const int coll = base.OpenCollection(part, collName, false);
            for (int n = 1; n <= Properties; ++n) {
                if (n % 2 == 0) {
                    base.ReadString(coll, n, text);
                    sum += text.size();
                } else {
                    // Declared afresh for each read, so a value of the property before cannot be
                    // counted again.
                    int32_t v = 0;
                    base.ReadInt(coll, n, v);
                    sum += v;
                }
            }
            // Closed inside the loop, so one collection and one part at most are open at a time.
            base.CloseCollection(coll);
        }
        base.ClosePart(part);
    }
    base.Close();
    return sum;
}

void BM_WalkDat(benchmark::State& state)
{
    const QString path = Bench().DatPath;
    for (auto _ : state)
        benchmark::DoNotOptimize(Walk(path));
    state.SetItemsProcessed(state.iterations() * Parts * CollectionsPerPart);
}

// The DAT file is walked once outside the timing to get the sum that each database walk must
// reproduce. It compares totals, so two texts of equal length count as the same.
void BM_WalkDatabase(benchmark::State& state)
{
    Bench();
    int64_t dat = Walk(Bench().DatPath);
    for (auto _ : state) {
        const int64_t sum = Walk(QStringLiteral("~TALVEK:BENCH\\BENCH.DAT"));
        if (sum != dat)
            state.SkipWithError("the two stores differ");
    }
    state.SetItemsProcessed(state.iterations() * Parts * CollectionsPerPart);
}

// The import of the editor against the store's own copy: the same file
// into a second base of the same tables.
class TBenchDescriptions : public ITblDescriptions {
public:
    // Describes a table to the editor by its alias: CFG_METADATA with four fields, any other alias
    // with ID and NAME. Each call builds a new description, with ID as the key.
    std::shared_ptr<const TTblInfoBase> GetTblInfo(const QString& alias) override
    {
        auto info = std::make_shared<TTblInfoBase>();
        info->Alias = info->TableName = alias;
        info->DbAlias = QStringLiteral("TALVEK");
        info->ServerType = 4;
        const QStringList fields = alias == QLatin1String("CFG_METADATA")
                                       ? QStringList{"ID", "DESCRIPTION", "VERSION", "SIGN"}
                                       : QStringList{"ID", "NAME"};
        for (const QString& name : fields) {
            TTblField* f = info->Fields.Add();
            f->Alias = f->FieldName = name;
            // 0 stands for the numeric fields ID and VERSION, 1 for the text ones.
            f->FieldType = name == QLatin1String("ID") || name == QLatin1String("VERSION") ? 0 : 1;
        }
        TTblIndex* pk = info->Indexes.Add();
        pk->IndexName = QStringLiteral("PK_") + alias;
        pk->KeyFields = QStringLiteral("ID");
        return info;
    }
};

// The row is inserted by whichever import benchmark runs first; later calls just return 900. Both
// imports therefore write to the same target.
int ImportTarget()
{
    static const int id = [] {
        Bench().Db->Execute(
            QStringLiteral("INSERT INTO CFG_METADATA (ID, DESCRIPTION, VERSION, SIGN) VALUES (900, 'Импорт', 1, 'CB')"));
        return 900;
    }();
    return id;
}

// The file and the base are opened anew in each iteration, but the target stays the same: the
// first copy meets an empty one, the later ones a target already filled.
void BM_CopyFromDirect(benchmark::State& state)
{
    const int target = ImportTarget();
    for (auto _ : state) {
        TConfigBaseFile file;
        if (!file.Open(Bench().DatPath, false, QString(), 0))
            state.SkipWithError("cannot open the file");
        TConfigBaseDB base;
        base.SetMetadata(target, QStringLiteral("TALVEK"));
        try {
            base.CopyFrom(file);
        } catch (const std::exception& e) {
            // Static, so that the text handed to the benchmark outlives the exception it came
            // from.
            static std::string error;
            error = e.what();
            state.SkipWithError(error.c_str());
            break;
        }
        base.Close();
    }
    state.SetItemsProcessed(state.iterations() * Parts * CollectionsPerPart);
}

void BM_ImportThroughEditor(benchmark::State& state)
{
    const int target = ImportTarget();
    TBenchOperator op;
    TServiceScope<IConfigOperator> opScope(&op);
    TBenchDescriptions descriptions;
    TServiceScope<ITblDescriptions> descriptionsScope(&descriptions);
    // Answers each message box with OK, so that no dialog waits for a user during the run.
    TMessageBoxPresenterScope boxes{[](const TMessageBoxRequest&) { return IDOK; }};
    TConfigBaseEditor editor;
    editor.Load();
    // ImportMetadata takes a position in the editor's list, not an id, so row 900 is searched for
    // here. The list is loaded after ImportTarget has inserted it.
    int row = -1;
    for (int i = 0; i < int(editor.Metadata.size()); ++i)
        if (editor.Metadata[size_t(i)].Id == target)
            row = i;
    for (auto _ : state) {
        try {
            editor.ImportMetadata(row, Bench().DatPath);
        } catch (const std::exception& e) {
            static std::string error;
            error = e.what();
            state.SkipWithError(error.c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * Parts * CollectionsPerPart);
}

// Benchmarks run in the order of registration: both walks finish before the imports add a second
// base to the same tables.
BENCHMARK(BM_WalkDat)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WalkDatabase)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CopyFromDirect)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportThroughEditor)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
