// 1,000 typed codes checked against a reference book of 100,000 rows in a
// table form of 20 columns, the group of the order filled from the found
// row: with access by branches off, and on with half the rows in another
// branch (the branch condition goes to the server with the code's).
#include "BenchMain.h"
#include "BenchTableDb.h"

#include "common/MessageBox.h"
#include "configbase/ConfigBase.h"
#include "documents/QueryLookup.h"
#include "evaluator/DataSetFormulas.h"
#include "tableforms/BranchFilter.h"
#include "tableforms/TfInfo.h"
#include "tableforms/TfMan.h"
#include "tables/TblInfo.h"
#include "tables/TblMan.h"
#include "tables/XTable.h"
#include "tables/XTableChecks.h"
#include "database/ServerErrorView.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

namespace {

constexpr int kRows = 100000;
constexpr int kChecks = 1000;

// The switch between the two benchmarks: RunChecks sets On before it opens the order. The current
// branch is "1", the value that rows with an even number carry in X_BRANCH_OFFICE.
class TBranches : public ITableFormBranches {
public:
    bool Enabled() override { return On; }
    QString CurrentBranchCode() override { return QStringLiteral("1"); }
    bool IsCommonTable(const QString&) override { return false; }
    void HideBranchColumns(TXTable&) override {}
    bool On = false;
};

// The dialog of an absent code: never asked, every code typed is found.
class TNoWindows : public IFieldChoiceWindows {
public:
    int FieldErrorDialog(TXTable&, const QString&, bool, bool) override
    {
        // The call is counted instead of shown, and RunChecks reads the count after its loop to
        // fail a run in which a code was not found.
        ++Asked;
        return 5;
    }
    bool Calculator(QObject*, double&) override { return false; }
    bool Calendar(TXTable*, QObject*, bool, TNullDate&) override { return false; }
    int Asked = 0;
};

// A server error is a failed benchmark: told, never retried.
class TErrorsTold : public IServerErrorRequest, public IServerErrorWindow {
public:
    std::unique_ptr<IServerErrorWindow> NewWindow() override { return std::make_unique<TErrorsTold>(); }
    int Execute(const std::exception* error, int, int) override
    {
        TServerErrorView view;
        view.Load(error, 0, 0);
        QStringList lines{view.MessageText};
        for (const TDBError& entry : view.Entries)
            lines << entry.Message;
        // The text goes through "%s", since a percent sign in a server message would otherwise be
        // read as a format.
        qWarning("%s", qPrintable(lines.join(u'\n')));
        return esAnswerCancel;
    }
};

// The constructor builds the tables, describes them in two DAT files, loads both catalogues and
// then registers the services. These get addresses of members, so the object has to live as long
// as the benchmarks run; Bench() keeps it in a static.
struct TCheckBench {
    TBenchTableDb Db{QStringLiteral("refcheck.fdb")};
    QTemporaryDir Dir;
    TMessageBoxPresenterScope Presenter{[](const TMessageBoxRequest&) { return IDOK; }};
    TBranches Branches;
    TNoWindows Windows;
    TTblInfo Orders;
    TErrorsTold Errors;
    class TKinds : public ITblFieldKinds {
    public:
        int FieldKind(const TTblField& field) override { return field.ColumnKind; }
    } Kinds;

    TCheckBench()
    {
        QString columns;
        // Eighteen text columns, with CODE before them and X_BRANCH_OFFICE after, make the 20
        // columns of the form. The same bound of 18 is used for the values and the field
        // descriptions below, and the three have to change together.
        for (int i = 1; i <= 18; ++i)
            columns += QStringLiteral(", C%1 VARCHAR(20)").arg(i);
        Db.db->Execute(QStringLiteral("CREATE TABLE GOODS (CODE VARCHAR(20) NOT NULL PRIMARY KEY%1, "
                                      "X_BRANCH_OFFICE INTEGER)")
                           .arg(columns));
        Db.db->Execute(QStringLiteral("CREATE TABLE ORD (ID INTEGER NOT NULL PRIMARY KEY, GOOD VARCHAR(20), "
                                      "GOOD_NAME VARCHAR(20), GOOD_UNIT VARCHAR(20))"));
        // The one order row. RunChecks puts it into edit and types all its codes there.
        Db.db->Execute(QStringLiteral("INSERT INTO ORD (ID) VALUES (1)"));
        QString values;
        for (int i = 1; i <= 18; ++i)
            values += QStringLiteral(", 'значение %1 ' || :I").arg(i);
        TQuery fill;
        fill.DatabaseName = QStringLiteral("BENCH");
        fill.ParamCheck = false;
        // The INSERT names no columns, so the values must follow the order of CREATE TABLE. I =
        // 194 gives the code G000194 in branch 1, I = 195 gives G000195 in branch 2; half the rows
        // fall into each branch.
        fill.SetSQL(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                                   "INSERT INTO GOODS VALUES ('G' || LPAD(:I, 6, '0')%2, 1 + MOD(:I, 2)); "
                                   "I = I + 1; END END")
                        .arg(kRows)
                        .arg(values));
        fill.ExecSQL();

        TTblInfo goods;
        // Describe() sets the table's names, then the fields are added by alias alone. Finish()
        // has to come last, as it completes the fields that are already in the list.
        Describe(goods, QStringLiteral("GOODS"));
        goods.Fields.Add()->Alias = QStringLiteral("CODE");
        for (int i = 1; i <= 18; ++i)
            goods.Fields.Add()->Alias = QStringLiteral("C%1").arg(i);
        goods.Fields.Add()->Alias = QStringLiteral("X_BRANCH_OFFICE");
        Finish(goods, QStringLiteral("CODE"));
        Describe(Orders, QStringLiteral("ORD"));
        for (const char* name : {"ID", "GOOD", "GOOD_NAME", "GOOD_UNIT"})
            Orders.Fields.Add()->Alias = QString::fromLatin1(name);
        Finish(Orders, QStringLiteral("ID"));
        // The three fields share the form GOODS_TF and group 1, which ties them together: a code
        // typed into GOOD is looked up in CODE, and the found row's C1 and C2 go to GOOD_NAME and
        // GOOD_UNIT.
        for (const auto& [name, ref, link] :
             {std::tuple{"GOOD", "CODE", 3}, std::tuple{"GOOD_NAME", "C1", 1}, std::tuple{"GOOD_UNIT", "C2", 1}}) {
            TTblField* f = Orders.FindField(QString::fromLatin1(name));
            f->LookupLink = uint8_t(link);
            f->LookupForm = QStringLiteral("GOODS_TF");
            f->LookupField = QString::fromLatin1(ref);
            f->LookupGroup = 1;
        }

        const QString tbl = Dir.filePath(QStringLiteral("tblman.dat"));
        {
            // The inner block ends the life of base before the catalogue is loaded from the same
            // file.
            TConfigBase base;
            base.Create(tbl, 512);
            base.SetVersion(86, QStringLiteral("TB"));
            goods.WriteParts(base, -1, false);
            Orders.WriteParts(base, -1, false);
            base.Close();
        }
        GlobalTblMan().SetUsePriorities(false);
        GlobalTblMan().SetDatFiles({{tbl, 50}});
        GlobalTblMan().LoadCatalog();
        const QString tf = Dir.filePath(QStringLiteral("tfman.dat"));
        {
            TConfigBase base;
            base.Create(tf, 512);
            base.SetVersion(86, QStringLiteral("TF"));
            TTfInfo info;
            info.Alias = QStringLiteral("GOODS_TF");
            info.TblAlias = QStringLiteral("GOODS");
            info.CanLookup = true;
            // The columns take FieldName from the table description, which is empty until
            // Finish(goods) has copied the aliases into it.
            for (int i = 0; i < goods.Fields.Count(); ++i) {
                TTfColumn* column = info.Columns.Add();
                column->FieldName = goods.Fields.GetItem(i)->FieldName;
                column->Caption = column->FieldName;
                column->Width = 10;
            }
            info.WriteParts(base, -1, false);
            base.Close();
        }
        GlobalTfMan().AddDatFile(tf, 50);
        GlobalTfMan().Tables = &GlobalTblMan();
        TService<ITableFormBranches>::Register(&Branches);
        TService<IFieldChoiceWindows>::Register(&Windows);
        RegisterQueryLookupServices();
        RegisterDataSetFormulas();
        TService<IServerErrorRequest>::Register(&Errors);
        // A table form's colouring and calculated columns are no table fields.
        TService<ITblFieldKinds>::Unregister(&Db.kinds);
        TService<ITblFieldKinds>::Register(&Kinds);
    }

    static void Describe(TTblInfo& info, const QString& alias)
    {
        info.Alias = info.TableName = alias;
        info.DbAlias = QStringLiteral("BENCH");
        info.ServerType = 4;
    }
    static void Finish(TTblInfo& info, const QString& key)
    {
        for (int i = 0; i < info.Fields.Count(); ++i) {
            TTblField* f = info.Fields.GetItem(i);
            f->FieldName = f->Alias;
            // ID and X_BRANCH_OFFICE are the INTEGER columns of the two tables and get type 0; the
            // rest are VARCHAR(20) and get type 1. A new integer column has to be added to this
            // condition.
            f->FieldType = f->Alias == QLatin1String("ID") || f->Alias == QLatin1String("X_BRANCH_OFFICE") ? 0 : 1;
            f->Length = 20;
        }
        TTblIndex* index = info.Indexes.Add();
        index->IndexName = QStringLiteral("PK_") + info.Alias;
        index->KeyFields = key;
        index->Primary = index->Unique = true;
    }
};

TCheckBench& Bench()
{
    static TCheckBench bench;
    return bench;
}

// Codes of branch 1 (even numbers) spread over the table.
QString CodeOf(int i)
{
    // The step is 194: i = 1 gives G000194, and i = 600 gives 116,400, which wraps to G016400.
    // Both the step and kRows are even, so the result stays even after the wrap and the code stays
    // in branch 1. No code repeats within the 1,000 checks.
    return QStringLiteral("G%1").arg((i * 97 * 2) % kRows, 6, 10, QLatin1Char('0'));
}

void RunChecks(benchmark::State& state, bool branches)
{
    TCheckBench& bench = Bench();
    // The bench object is shared by all runs, so the switch is set each time and does not keep the
    // value of the run before.
    bench.Branches.On = branches;
    TXTable orders;
    orders.SetTblInfo(&bench.Orders);
    // The reference books read through the order's own connection.
    orders.LookupOption1 = state.range(0) != 0;
    orders.Open();
    // A field takes a value only while its row is being edited; the row stays in edit through all
    // the checks.
    orders.Edit();
    TField* good = orders.FieldByName(QStringLiteral("GOOD"));
    for (auto _ : state) {
        // The assignment is the whole check: setting GOOD starts the lookup and fills the group.
        // Nothing is tested here, so that the timing holds the checks alone.
        for (int i = 0; i < kChecks; ++i)
            good->SetValue(CodeOf(i));
    }
    // Tested once, after the timing. Asked is never set back to 0, so a code missed in one run
    // also fails the runs that follow it. An empty GOOD_NAME would mean that the group was not
    // filled.
    if (bench.Windows.Asked != 0 || orders.FieldByName(QStringLiteral("GOOD_NAME"))->AsString().isEmpty())
        state.SkipWithError("a typed code was not found");
    // The typed values are dropped, not posted, so the next run opens the order row as it was
    // inserted.
    orders.Cancel();
    state.SetItemsProcessed(state.iterations() * kChecks);
    // The two flags turn the count into time per check: a pass of 500 ms over 1,000 checks is
    // reported as 0.5 ms.
    state.counters["per_check"] =
        benchmark::Counter(kChecks, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ChecksBranchesOff(benchmark::State& state) { RunChecks(state, false); }
void BM_ChecksBranchesOn(benchmark::State& state) { RunChecks(state, true); }

// The argument is what RunChecks reads as state.range(0): 0 leaves LookupOption1 off, 1 turns it
// on. With the two branch settings this makes four runs.
BENCHMARK(BM_ChecksBranchesOff)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(0)->Arg(1);
BENCHMARK(BM_ChecksBranchesOn)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(0)->Arg(1);

}  // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv);
}
