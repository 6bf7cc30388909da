// A form's data set of 300,000 records on Firebird: marking every row,
// painting a screen of marked rows, toggling a Shift-click range, and the
// refresh of the open form keeping its record.
#include "BenchMain.h"

#include "../tests/database/CheckedLogonUsers.h"
#include "common/DatabaseConnectSave.h"
#include "database/XTableRecord.h"
#include "platform/db/DataSet.h"
#include "platform/db/Database.h"
#include "tableforms/InsList.h"
#include "tableforms/TfCom.h"
#include "tableforms/TfMan.h"
#include "tableforms/TfRefresh.h"
#include "tables/TblMan.h"
#include "tables/XTable.h"

#include "BenchFirebird.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// The EXECUTE BLOCK below repeats this count as the literal 300000, so both must change together.
// The checks on marked rows and on RecordCount compare against this constant.
constexpr int kRows = 300000;

class TPlainKinds : public ITblFieldKinds {
public:
    int FieldKind(const TTblField&) override { return 0; }
};

// Stands in for an open form window. Shown is a borrowed pointer, null until the TMarkDb
// constructor sets it to its table.
class TShownWindow : public QObject, public ITfComWindow {
public:
    TDataSet* Shown = nullptr;
    TDataSet* ShownDataSet() const override { return Shown; }
};

// Members are destroyed in reverse order, so the table goes before the info it was given by
// address, and the database object goes before the directory holding its file.
struct TMarkDb {
    QTemporaryDir dir;
    std::unique_ptr<TDatabase> db;
    TPlainKinds kinds;
    TCheckedUsers users;
    TTblInfo info;
    TXTable table;
    TShownWindow window;

    TMarkDb()
    {
        // Both services are registered by address, so the objects have to outlive their use. As
        // members of the static in Db() they last until the program ends.
        TService<ITblFieldKinds>::Register(&kinds);
        TService<ILogonUsers>::Register(&users);
        DATABASE_CONNECT_SAVE::CreateLogonMap();
        const QString path = dir.path() + "/marks.fdb";
        CreateUnforcedFirebirdDatabase(path);
        TSession::Default().AddAlias({"MARKS", "INTRBASE", {"SERVER NAME=" + path, "USER NAME=SYSDBA"}});
        db = std::make_unique<TDatabase>();
        db->DatabaseName = "MARKS";
        db->AliasName = "MARKS";
        db->Open();
        db->Execute("CREATE TABLE M (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40))");
        // IDs run from 0 to 299999 with no gaps, so in key order a record's number is its ID plus
        // one. BM_MarkAllRows relies on this.
        db->Execute("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 300000) DO BEGIN "
                    "INSERT INTO M VALUES (:I, 'Строка ' || :I); I = I + 1; END END");
        info.Alias = info.TableName = "M";
        info.DbAlias = "MARKS";
        info.ServerType = 4;
        for (const char* name : {"ID", "NAME"}) {
            TTblField* f = info.Fields.Add();
            f->Alias = f->FieldName = name;
            // The QByteArray makes this a comparison of text; two plain char pointers would
            // compare addresses. ID gets type 0 and NAME type 1, while the length of 40 is set on
            // both.
            f->FieldType = QByteArray(name) == "NAME" ? 1 : 0;
            f->Length = 40;
        }
        TTblIndex* key = info.Indexes.Add();
        key->IndexName = "PK_M";
        key->KeyFields = "ID";
        key->Primary = true;
        key->Unique = true;
        table.SetTblInfo(&info);
        table.Open();
        window.Shown = &table;
        GlobalTfMan().SetLoaded(true);
        // Ties table alias M to the shown window, whose ShownDataSet returns the table.
        // BM_RefreshKeepingRecord passes the same alias to RefreshTableForms, so the two strings
        // must stay equal.
        TTfItemPtr item = GlobalTfMan().GetItems().AddItem(QString());
        item->Alias = "M_FORM";
        item->TblAlias = "M";
        item->OpenWindow = &window;
    }
};

TMarkDb& Db()
{
    // Built on the first call, which the benchmarks make before their timed loops. The table and
    // its cursor are then shared, so a benchmark that depends on the position has to locate its
    // record itself.
    static TMarkDb db;
    return db;
}

void BM_MarkAllRows(benchmark::State& state)
{
    TXTable& t = Db().table;
    TInsList list;
    list.Attach(t.FieldByName("ID"));
    // Starts in the middle of the data, so a cursor left at either end by MarkAll would be
    // noticed: ID 150000 is record 150001, the number checked after marking.
    t.Locate("ID", {150000});
    for (auto _ : state) {
        list.MarkAll();
        if (list.Count() != kRows || t.RecNo() != 150001)
            state.SkipWithError("not every row marked, or the cursor moved");
        // MarkCommand runs with the timer on, so its cost is part of the figure, here and in
        // BM_ShiftClickRange.
        list.MarkCommand(true);
    }
    state.counters["rows"] = kRows;
}

// One screen of 40 rows asked whether each is marked, with every row marked.
void BM_PaintMarkedScreen(benchmark::State& state)
{
    TXTable& t = Db().table;
    TInsList list;
    list.Attach(t.FieldByName("ID"));
    list.MarkAll();
    int top = 0;
    for (auto _ : state) {
        int marked = 0;
        for (int row = top; row < top + 40; ++row)
            marked += list.IsRowMarked(row) ? 1 : 0;
        benchmark::DoNotOptimize(marked);
        // Jumps to another screen so that the same 40 rows are not asked again. The remainder
        // keeps top at 299959 or less, so the last row asked is at most 299998; from 299100 the
        // next top is 137.
        top = (top + 997) % (kRows - 40);
    }
}

// A Shift-click 100,000 rows below the previous row.
void BM_ShiftClickRange(benchmark::State& state)
{
    TXTable& t = Db().table;
    TInsList list;
    list.Attach(t.FieldByName("ID"));
    for (auto _ : state) {
        list.ToggleRange(150000, 50000);
        list.MarkCommand(true);
    }
    // Both ends of the range count: 150000 - 50000 + 1 = 100001.
    state.counters["rows"] = 100001;
}

// The open form over the changed table read again, on its record.
void BM_RefreshKeepingRecord(benchmark::State& state)
{
    TXTable& t = Db().table;
    for (auto _ : state) {
        // Locating is timed together with the refresh. It is repeated so that each pass starts
        // from a known record, and the field is looked up again afterwards instead of being held
        // across the refresh.
        t.Locate("ID", {222222});
        RefreshTableForms("M", nullptr);
        if (t.FieldByName("ID")->AsInteger() != 222222 || t.RecordCount() != kRows)
            state.SkipWithError("the record was not kept");
    }
    state.counters["rows"] = kRows;
}

BENCHMARK(BM_MarkAllRows)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PaintMarkedScreen)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShiftClickRange)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RefreshKeepingRecord)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
