/*
 * Gives procedures a chart object: they feed it tables, show the chart and read back the results.
 * Data goes out through a session opened by "Init" or "ShowChart"; the other members refuse to
 * work before that. Once the chart is shown, its messages return to PageMessage, which fills
 * Results table by table and starts handlers. The result members then read what was collected. The
 * members are small function objects registered by name in the constructor, and CheckChartOptions
 * is their common gate to the session.
 */
#include "procedures/BPChartOptions.h"

#include "common/MessageBox.h"
#include "procedures/BPDataSet.h"
#include "procedures/BPError.h"
#include "procedures/BPMan.h"
#include "procedures/BPMemberOf.h"
#include "procedures/BPPrg.h"
#include "procedures/BPValueList.h"
#include "tableforms/TfCom.h"
#include "tables/XTable.h"

namespace {

[[noreturn]] void RaiseListIndex(int index)
{
    throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
}

// For members that require an open session and must not open one themselves.
BP_ChartOptions& Chart(TClsObject* target)
{
    return CheckChartOptions(target, false);
}

// A statement or value member over the chart object, initialised or not.
class TChartCommand : public TFunction {
public:
    using TRun = std::function<void(BP_ChartOptions&, TValueList&)>;
    // An argCount of -1 is used by members that look at the number of arguments themselves. With
    // initialise set, the command opens the session when there is none yet.
    TChartCommand(int argCount, bool initialise, TRun run)
        : TFunction(QString(), argCount), m_initialise(initialise), m_run(std::move(run))
    {
    }
    void Execute(TValueList& args, TClsObject* target) override
    {
        // The check comes before the body, so the lambdas may use c.Session without testing it.
        m_run(CheckChartOptions(target, m_initialise), args);
    }

private:
    bool m_initialise;
    TRun m_run;
};

class TChartValue : public TFunction {
public:
    using TRead = std::function<void(BP_ChartOptions&, TValueList&, xVar&)>;
    TChartValue(int argCount, TRead read) : TFunction(QString(), argCount), m_read(std::move(read)) {}
    // Reading results needs an open session too, although the results are kept in the chart
    // object.
    void GetValue(TValueList& args, TClsObject* target, xVar& result) override { m_read(Chart(target), args, result); }

private:
    TRead m_read;
};

// The table of the index; negative indexes are the list's error, those
// beyond the end none.
const BP_ChartOptions::TResultTable* TableAt(const BP_ChartOptions& chart, int index)
{
    if (index < 0)
        RaiseListIndex(index);
    return index < int(chart.Results.size()) ? &chart.Results[size_t(index)] : nullptr;
}

class Exec_DataAddTable : public TFunction {
public:
    Exec_DataAddTable() : TFunction(QString(), -1) {}
    void Execute(TValueList& args, TClsObject* target) override
    {
        // Passes the object on without a session check, since ChartDataAddTable first looks at the
        // argument count and then checks the session itself.
        ChartDataAddTable(MemberTarget<BP_ChartOptions>(target), args);
    }
};

// Only looks the alias up: a handler is not kept.
class Exec_SetHandler : public TFunction {
public:
    Exec_SetHandler() : TFunction(QString(), 1) {}
    void Execute(TValueList& args, TClsObject* target) override
    {
        MemberTarget<BP_ChartOptions>(target);
        const QString alias = ArgText(args, 0);
        // An unknown alias is shown to the user and the procedure goes on. As this comes before
        // the session check, it happens even on a chart that is not initialised.
        if (!GlobalBPMan().FindInfo(alias)) {
            ShowMessageBox(QStringLiteral("Не удалось найти ВП с псевдонимом \"") + alias + u'"', QString(), MB_OK);
            return;
        }
        CheckChartOptions(target, false);
    }
};

class H_BP_ChartOptions : public TClsHandle {
public:
    H_BP_ChartOptions() : TClsHandle(QString()) {}
    // Creation takes no arguments and opens no session.
    PBPObject CreateObject(TClsObject*, TValueList&) override { return PBPObject(new BP_ChartOptions); }
};

}  // namespace

BP_ChartOptions::BP_ChartOptions()
{
    auto add = [this](const char* name, TFunction* member) { AddMethod(this, QString::fromLatin1(name), member); };
    // The body is empty because the work is done by the initialise flag. Calling it again finds
    // the chart initialised and changes nothing.
    add("Init", new TChartCommand(0, true, [](BP_ChartOptions&, TValueList&) {}));
    // Only stored here and read by DataAddTable when it writes a table form, so it affects the
    // tables added after it.
    add("SetAllCols", new TChartCommand(1, false, [](BP_ChartOptions& c, TValueList& a) {
            c.AllColumns = ArgInt(a, 0) != 0;
        }));
    add("DataAddTable", new Exec_DataAddTable);
    add("DataAddRow", new TChartCommand(0, false, [](BP_ChartOptions& c, TValueList&) { c.Session->NextLine(); }));
    add("DataAddCell", new TChartCommand(1, false, [](BP_ChartOptions& c, TValueList& a) {
            c.Session->AddCell(ArgText(a, 0));
        }));
    // Arguments left out keep the values the object already has, for instance from an earlier
    // call. The order is name, mode, caption, while the session wants the caption first.
    add("ShowChart", new TChartCommand(-1, true, [](BP_ChartOptions& c, TValueList& a) {
            if (a.Count() > 0)
                c.ChartName = ArgText(a, 0);
            if (a.Count() > 1)
                c.Mode = ArgInt(a, 1);
            if (a.Count() > 2)
                c.Caption = ArgText(a, 2);
            // The window keeps its link only while the session lives.
            c.Session->ShowChart(c.Caption, c.ChartName, c.Mode,
                                 [&c](int code, const QString& text) { c.PageMessage(code, text); });
        }));
    add("ResultClear", new TChartCommand(0, false, [](BP_ChartOptions& c, TValueList&) { c.ResultClear(); }));
    add("ResultGetTablesCount", new TChartValue(0, [](BP_ChartOptions& c, TValueList&, xVar& r) {
            r.AssignInt(int(c.Results.size()));
        }));
    add("ResultGetTableName", new TChartValue(1, [](BP_ChartOptions& c, TValueList& a, xVar& r) {
            const auto* table = TableAt(c, ArgInt(a, 0));
            r.AssignText(table ? table->Name : QString());
        }));
    // -1 marks a table beyond the end, which keeps it apart from 0 for a table without rows.
    add("ResultGetTableSize", new TChartValue(1, [](BP_ChartOptions& c, TValueList& a, xVar& r) {
            const auto* table = TableAt(c, ArgInt(a, 0));
            r.AssignInt(table ? int(table->Rows.size()) : -1);
        }));
    // Two different negatives: -1 for no such table, -2 for no such row. For a table with rows of
    // 3 and 2 cells, row 1 gives 2 and row 5 gives -2.
    add("ResultGetTableRowLength", new TChartValue(2, [](BP_ChartOptions& c, TValueList& a, xVar& r) {
            const auto* table = TableAt(c, ArgInt(a, 0));
            const int row = ArgInt(a, 1);
            // A missing table is answered before the row is looked at, so a negative row raises
            // only when the table exists.
            if (!table)
                return r.AssignInt(-1);
            if (row < 0)
                RaiseListIndex(row);
            r.AssignInt(row < int(table->Rows.size()) ? int(table->Rows[size_t(row)].size()) : -2);
        }));
    add("ResultGetTableCell", new TChartValue(3, [](BP_ChartOptions& c, TValueList& a, xVar& r) {
            const auto* table = TableAt(c, ArgInt(a, 0));
            const int row = ArgInt(a, 1);
            const int cell = ArgInt(a, 2);
            // Negative numbers raise here even when the table is missing, unlike in the row length
            // above. A table, row or cell beyond the end gives an empty text.
            if (row < 0)
                RaiseListIndex(row);
            if (cell < 0)
                RaiseListIndex(cell);
            QString text;
            if (table && row < int(table->Rows.size()) && cell < table->Rows[size_t(row)].size())
                text = table->Rows[size_t(row)][cell];
            r.AssignText(text);
        }));
    add("SetHandler", new Exec_SetHandler);
}

BP_ChartOptions::~BP_ChartOptions() = default;

// Returns the new number of tables, so the first one gives 1 while its index is 0.
int BP_ChartOptions::AddResultTable(const QString& name)
{
    Results.push_back({name, {}});
    return int(Results.size());
}

// A row with no table to go to starts one named "data". Returns the number of rows in the last
// table, the new one included.
int BP_ChartOptions::AddResultRow()
{
    if (Results.empty())
        AddResultTable(QStringLiteral("data"));
    Results.back().Rows.emplace_back();
    return int(Results.back().Rows.size());
}

// A cell goes to the last row of the last table. A table without rows gets its first row here, but
// with no table at all the cell is dropped.
void BP_ChartOptions::AddResultCell(const QString& text)
{
    if (Results.empty())
        return;
    if (Results.back().Rows.empty())
        AddResultRow();
    Results.back().Rows.back() << text;
}

// Names are not checked for repeats; PageMessage runs the first that matches.
void BP_ChartOptions::AddHandler(const QString& name, std::function<void()> handler)
{
    Handlers.emplace_back(name, std::move(handler));
}

void BP_ChartOptions::RunHandler()
{
    auto program = std::make_unique<BPPrg>(HandlerText, nullptr, true, nullptr);
    try {
        // The handler sees this object but never owns it.
        SetVariable(program.get(), QStringLiteral("UsedObject"), xVar(PBPObject::Borrowed(this)));
        program->RunProgram();
    } catch (const Exception& e) {
        // The line must be copied out before the reset, which destroys the program holding it. The
        // error is then raised again with the handler's text and that line worked into its
        // message.
        const int line = program->ErrorLine;
        program.reset();
        throw Exception(FormatBPError(HandlerText, e, line));
    }
}

// Turns the page's codes into calls. The sequence 1, 2 "a", 3, 4 "x", 4 "y" leaves one table "a"
// with a single row of two cells. Code 5 runs HandlerText and ignores the text, 6 runs a handler
// by name, and unknown codes do nothing.
void BP_ChartOptions::PageMessage(int code, const QString& text)
{
    switch (code) {
    case 1: ResultClear(); break;
    case 2: AddResultTable(text); break;
    case 3: AddResultRow(); break;
    case 4: AddResultCell(text); break;
    case 5: RunHandler(); break;
    case 6:
        // Letter case does not matter. The first match ends the search even when its function is
        // empty.
        for (const auto& [name, handler] : Handlers)
            if (name.compare(text, Qt::CaseInsensitive) == 0) {
                if (handler)
                    handler();
                break;
            }
        break;
    default: break;
    }
}

// Returns the chart ready for use or raises. An initialised chart is returned at once, so an open
// session is never replaced here; otherwise one is opened only if the caller asked for it.
BP_ChartOptions& CheckChartOptions(TClsObject* target, bool initialise)
{
    BP_ChartOptions& chart = MemberTarget<BP_ChartOptions>(target);
    if (chart.Initialised())
        return chart;
    if (!initialise)
        RaiseFuncError(QStringLiteral("График не инициализирован"));
    chart.Session = TService<IChartModule>::Get().Open();
    // A failed opening leaves Session empty, and the error is raised before any member can use it.
    if (!chart.Session)
        RaiseFuncError(QStringLiteral("Не удается инициализировать график"));
    return chart;
}

void ChartDataAddTable(BP_ChartOptions& object, TValueList& args)
{
    if (args.Count() < 1)
        throw FuncEmptyError();
    const QString name = ArgText(args, 0);
    BP_ChartOptions& chart = CheckChartOptions(&object, false);
    // An empty name or "data" in any letter case starts no new object, and the data goes where the
    // session already stands.
    if (!name.isEmpty() && name.compare(QStringLiteral("data"), Qt::CaseInsensitive) != 0)
        chart.Session->NextObject(name);
    // The name alone is a complete call; cells can then be added one by one.
    if (args.Count() < 2)
        return;
    const xVar second = ArgValue(args, 1);
    // A second argument that is not a data set, or one with no data behind it, is passed over
    // silently. The name has already taken effect by then.
    if (!second.IsObject())
        return;
    auto* sql = dynamic_cast<BP_DataSet*>(second.AsObject().Get());
    if (!sql || !sql->DataSet())
        return;
    if (auto* table = dynamic_cast<TXTable*>(sql->DataSet())) {
        // The grid may belong to the table or to its owner form, and either counts. A form that
        // has only its description is enough as well: the table is then written with hasGrid
        // false. With neither, the call raises.
        bool hasGrid = table->TableGrid != nullptr;
        bool described = false;
        if (TTfCom* form = table->OwnerForm) {
            described = form->TfInfo != nullptr;
            hasGrid = hasGrid || form->Grid;
        }
        if (!hasGrid && !described)
            RaiseFuncError(QStringLiteral("Метод DataAddTable можно вызывать только для табличной формы\n - "
                                          "открытой или созданной с помощью TForm"));
        chart.Session->WriteTableForm(*table, hasGrid, chart.AllColumns);
        return;
    }
    // Any other data set is written as it is, without the form checks and without regard to
    // AllColumns.
    chart.Session->WriteDataSet(*sql->DataSet());
}

// Makes the class known under the name by which procedures create it.
void RegisterChartOptionsClass()
{
    AddClass(QStringLiteral("ChartOptions"), new H_BP_ChartOptions);
}
