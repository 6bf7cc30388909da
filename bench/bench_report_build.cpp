// A report built over a 100,000-row Firebird table (10 columns, one group
// with a total) into the record store, against the same SELECT fetched
// through TKQuery; and the same report written to an .xlsx file, against
// the same cells written through TOleSheet (a range per cell with its font,
// borders, alignment and format, then the value).
#include "BenchFirebird.h"
#include "BenchMain.h"

#include "common/DatabaseConnectSave.h"
#include "common/NumUtils.h"
#include "common/Service.h"
#include "configbase/ConfigBase.h"
#include "database/KQuery.h"
#include "exchange/FrmSheet.h"
#include "exchange/OleSheet.h"
#include "platform/db/DataSet.h"
#include "platform/db/Database.h"
#include "reports/ReportOutput.h"
#include "reports/XRInfo.h"
#include "reports/XReport.h"
#include "tables/TblMan.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <memory>

namespace {

constexpr int Rows = 100000;
const char* const Numbers[] = {"C1", "C2", "C3", "C4", "C5", "C6", "C7", "C8"};

struct TRoundingOff : IRoundingSwitch {
    bool UseRoundN() override { return false; }
};

// The database, the table description and the services that the benchmarks share. The hooks and
// the rounding switch are members because the services keep working with them after the
// constructor has returned.
struct TReportDb {
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<TDatabase> db;
    TRoundingOff rounding;
    // The request for report parameters is answered with true at once and the printer count with
    // 1, so a build needs neither a user nor a real printer.
    TFunctionHook<IReportParamsRequest> params{[](TXReport&) { return true; }};
    THookScope<IPrinterCount> printers{[] { return 1; }};

    TReportDb()
    {
        TService<IRoundingSwitch>::Register(&rounding);
        TService<IReportParamsRequest>::Register(&params);
        DATABASE_CONNECT_SAVE::CreateLogonMap();
        path = dir.path() + "/report.fdb";
        CreateUnforcedFirebirdDatabase(path);
        // The alias must exist before db opens, as the connection finds its file through
        // AliasName. The queries below name RBENCH as their database.
        TSession::Default().AddAlias({"RBENCH", "INTRBASE", {"SERVER NAME=" + path, "USER NAME=SYSDBA"}});
        db = std::make_unique<TDatabase>();
        db->DatabaseName = "RBENCH";
        db->AliasName = "RBENCH";
        db->Open();
        db->Execute("CREATE TABLE R (ID INTEGER NOT NULL PRIMARY KEY, GRP VARCHAR(8), C1 DOUBLE PRECISION, "
                    "C2 DOUBLE PRECISION, C3 DOUBLE PRECISION, C4 DOUBLE PRECISION, C5 DOUBLE PRECISION, "
                    "C6 DOUBLE PRECISION, C7 DOUBLE PRECISION, C8 DOUBLE PRECISION)");
        // I / 1000 divides integers and drops the rest, so 1,000 neighbouring rows share a group.
        // Row 2500 gets the group 'G2', C1 = 625 and C2 = 2501; the groups run from G0 to G99, one
        // hundred in all.
        db->Execute(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                                   "INSERT INTO R VALUES (:I, 'G' || (:I / 1000), :I * 0.25, :I + 1, :I + 2, "
                                   ":I + 3, :I + 4, :I + 5, :I + 6, :I + 7); I = I + 1; END END")
                        .arg(Rows));

        TTblInfo info;
        info.Alias = info.TableName = "R";
        info.DbAlias = "RBENCH";
        info.ServerType = 4;
        for (const char* name : {"ID", "GRP", "C1", "C2", "C3", "C4", "C5", "C6", "C7", "C8"}) {
            TTblField* f = info.Fields.Add();
            f->Alias = f->FieldName = name;
            // GRP is the one text column and gets type 1, the others are numbers of type 0.
            // QByteArray makes this a comparison of text, not of addresses.
            f->FieldType = QByteArray(name) == "GRP" ? 1 : 0;
        }
        const QString tbl = dir.filePath("TBLMAN.DAT");
        TConfigBase base;
        base.Create(tbl, 512);
        base.SetVersion(86, QStringLiteral("TB"));
        base.SetPriority(50);
        info.WriteParts(base, -1, false);
        base.Close();
        GlobalTblMan().SetUsePriorities(false);
        GlobalTblMan().SetDatFiles({{tbl, 50}});
        GlobalTblMan().LoadCatalog();
    }
    ~TReportDb()
    {
        // The connection is closed before the database is dropped, since Firebird does not drop a
        // database that is still in use.
        db.reset();
        DropFirebirdDatabase(path);
    }

    // Ten columns over R sorted by ID, grouped by GRP with a sum of C1.
    static void Template(TXRInfo& info)
    {
        info.Alias = "R_REP";
        info.SourceKind = 0;
        info.TableAlias = "R";
        // Sorting by ID also keeps each group in one piece, because GRP comes from ID / 1000 and
        // changes once in 1,000 rows. A sort that scattered the groups would change the number of
        // total lines, which BM_BuildIntoStore checks.
        info.SortFields = "ID";
        info.BandSwitches = {};
        for (const char* name : {"ID", "GRP", "C1", "C2", "C3", "C4", "C5", "C6", "C7", "C8"}) {
            TXRHeaderItem* item = info.HeaderRoot()->AddSubItem();
            item->Name = item->Caption = name;
            item->GetColumn()->FieldName = name;
        }
        TXRGroup* group = info.Groups.AddGroup();
        group->Identifier = "GROUP1";
        group->Expression = "GRP";
        // The group owns the line through a unique_ptr, so the reference taken next stays good
        // even if the vector moves its pointers.
        group->Lines.push_back(std::make_unique<TXRTotalLine>(group));
        TXRTotalLine& line = *group->Lines.back();
        line.Identifier = "TLINE1";
        line.BandKind = 1;
        // Columns are counted from 0 in the order of the list above: 0 is ID, 1 is GRP and 2 is
        // C1, the one that is summed. A column put before C1 would shift the total to another
        // field.
        line.AddItem(info.Columns.GetItem(2), nullptr)->Identifier = "TITEM1";
    }
};

TReportDb& Db()
{
    static TReportDb db;
    return db;
}

// Builds the report in the format; false when it was not built.
bool Build(TXReport& report, uint8_t format)
{
    TXRInfo info;
    TReportDb::Template(info);
    report.SetTemplate(info);
    // The benchmarks pass 0 to build into the record store and 1 to build for the sheet.
    report.OutputFormat = format;
    QString alias;
    return report.BuildReport(nullptr, alias, nullptr, QString());
}

void BM_FetchThroughKQuery(benchmark::State& state)
{
    // Called before the loop so that creating and filling the database, done on the first call, is
    // not timed. The other benchmarks here do the same.
    Db();
    for (auto _ : state) {
        TKQuery q;
        q.DatabaseName = "RBENCH";
        q.SetSQL("SELECT * FROM R ORDER BY ID");
        q.Open();
        double sum = 0;
        int count = 0;
        for (q.First(); !q.Eof(); q.Next()) {
            // Each field is read as a value, since a fetch that left the fields alone would be too
            // cheap to compare with a report that uses all ten. The sum of C1 stands beside the
            // report's total.
            for (int i = 0; i < q.FieldCount(); ++i)
                benchmark::DoNotOptimize(q.Fields(i)->Value());
            sum += q.FieldByName("C1")->AsFloat();
            ++count;
        }
        benchmark::DoNotOptimize(sum);
        if (count != Rows)
            state.SkipWithError("wrong row count");
    }
}

void BM_BuildIntoStore(benchmark::State& state)
{
    Db();
    for (auto _ : state) {
        TXReport report;
        if (!Build(report, 0))
            state.SkipWithError("not built");
        // 100,000 data lines, 100 group totals and the grand total.
        if (report.RecordCount() != Rows + 100)
            state.SkipWithError("wrong line count");
    }
}

void BM_BuildIntoExcel(benchmark::State& state)
{
    Db();
    for (auto _ : state) {
        TXReport report;
        auto* sheet = new TfrmSheet();
        sheet->SetOutputFileName(Db().dir.filePath("report.xlsx"));
        // A file left by an earlier pass is removed, so each pass writes a new one.
        QFile::remove(sheet->OutputFileName());
        report.SetSheet(sheet, true);
        // The sheet's settings come from the preset, with output from row 1 and the workbook
        // closed after saving.
        report.SheetState.UsePreset = report.SheetState.HasPreset = true;
        report.SheetState.Preset.StartRow = 1;
        report.SheetState.Preset.CloseAfterSaving = true;
        // Print() runs only after a successful build, and 0 is its good result. The time therefore
        // covers both the build and the writing of the file.
        if (!Build(report, 1) || report.Print(nullptr, 0) != 0)
            state.SkipWithError("not written");
    }
}

// The cells the report writes, straight through the sheet wrapper.
void BM_SameCellsThroughOleSheet(benchmark::State& state)
{
    Db();
    for (auto _ : state) {
        TOleSheet sheet;
        TKQuery q;
        q.DatabaseName = "RBENCH";
        q.SetSQL("SELECT * FROM R ORDER BY ID");
        q.Open();
        int row = 1;
        // Sheet rows start at 1 and move with the query. This loop writes the data rows alone,
        // without the report's group totals.
        for (q.First(); !q.Eof(); q.Next(), ++row) {
            // c is the sheet column, counted from 1, so its field is c - 1. Column 2 is GRP,
            // written as text with the format "@" and its own alignment; the other nine are
            // written as numbers in the amount format.
            for (int c = 1; c <= 10; ++c) {
                sheet.SelectRange(row, c, row, c);
                sheet.SetFont(QStringLiteral("Arial"), 10, false, false, false);
                sheet.SetBorders(0, 1, 1, 0, 0);
                sheet.SetAlignment(c == 2 ? 2 : 4, true, 2, 0);
                if (c == 2) {
                    sheet.PutValue(q.Fields(c - 1)->AsString(), QStringLiteral("@"));
                } else {
                    sheet.SetAmountFormat();
                    sheet.PutTypedValue(TMValue(q.Fields(c - 1)->AsFloat()));
                }
            }
        }
        sheet.Finish();
        const QString file = Db().dir.filePath("cells.xlsx");
        QFile::remove(file);
        if (!sheet.SaveWorkbook(file))
            state.SkipWithError("not saved");
    }
}

BENCHMARK(BM_FetchThroughKQuery)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BuildIntoStore)->Unit(benchmark::kMillisecond)->Iterations(3);
// One pass formats 100,000 rows of 10 cells, a million in all, so the sheet benchmarks run once
// and the two without a file three times.
BENCHMARK(BM_SameCellsThroughOleSheet)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BuildIntoExcel)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
