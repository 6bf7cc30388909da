// The procedures' "ChartOptions" over the project's test core module: its
// initialisation, the data-file calls, the chart window, the tables the page
// sends back, and a window that outlives its chart object.
#include "components/QuarnelFixture.h"
#include "../ConfigParamsDouble.h"

#include "common/ConfigAccess.h"
#include "common/MessageBox.h"
#include "componentswin/ProcedureCharts.h"
#include "componentswin/WebForm.h"
#include "configbase/ConfigBase.h"
#include "procedures/BPInfo.h"
#include "procedures/BPMan.h"
#include "procedures/BPChartOptions.h"
#include "procedures/BPDataSet.h"
#include "procedures/BPError.h"
#include "procedures/BPValueList.h"
#include "tables/XTable.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTemporaryDir>

namespace {

using namespace Qt::StringLiterals;
using TWebCall = void (*)(uint64_t, int32_t, const char*);

// Each test creates its own module as a local, since the tests need different ones, and declares
// it before the chart so that the chart is destroyed first. The constructor body registers the
// charts once the members are built, and the destructor body releases them before the members go,
// so the settings and the message presenter are in place at both moments.
class ChartOptions_ : public ::testing::Test {
protected:
    ChartOptions_()
    {
        // The same 3 appears in the log lines expected below, "open 3" and "web bp_charts 0 3", so
        // look at those when changing it.
        params.Values = {{"kfg_WebviewType", "3"}};
        RegisterProcedureCharts();
    }
    ~ChartOptions_() override { ReleaseProcedureCharts(); }
    // Before the module goes: a window calls it when it closes.
    static void CloseWindows()
    {
        for (TEmptyForm* form : OpenWebWindows())
            form->close();
        // No event loop runs in these tests, so a deletion that close() only posts would stay
        // pending. Flushing it here destroys the windows before the caller goes on.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Runs a member: its value, or the message of the error it raised.
    QString Call(BP_ChartOptions& chart, const char* member, std::initializer_list<xVar> args = {},
                 bool value = false)
    {
        TValueList list;
        for (const xVar& a : args)
            list.AddConst(a);
        // An unknown member gives a marker text, so a misspelt name shows up as a failed
        // comparison instead of a null dereference.
        TFunction* f = chart.FindMethod(QString::fromLatin1(member));
        if (!f)
            return u"<no member>"_s;
        try {
            xVar result;
            // The flag picks how the member is called. As a procedure, success is the empty
            // string; as a function, an empty string may also be a genuine empty result.
            if (value) {
                f->CallGetValue(list, &chart, result);
                return result.AsString();
            }
            f->CallExecute(list, &chart);
            return QString();
        } catch (const Exception& e) {
            // The "! " prefix keeps a raised error apart from a returned value. Anything not
            // derived from Exception escapes and fails the test.
            return u"! "_s + e.Message();
        }
    }
    QString Value(BP_ChartOptions& chart, const char* member, std::initializer_list<xVar> args = {})
    {
        return Call(chart, member, args, true);
    }

    TConfigParamsDouble params;
    // Holds a pointer to params, so it must stay declared after it: members are destroyed in
    // reverse order and the scope has to end first.
    TServiceScope<IConfigParams> paramsScope{&params};
    QStringList boxes;
    // Records each message and answers IDOK at once, so no test waits for a user. Tests that
    // expect silence check that boxes is empty.
    TMessageBoxPresenterScope boxScope{[this](const TMessageBoxRequest& r) {
        boxes << r.text;
        return IDOK;
    }};
};

// Carries the prefix added by Call, so it compares directly with what Call and Value return.
const QString NotInitialised = u"! График не инициализирован"_s;

TEST_F(ChartOptions_, InitialisationOnceAndAfterAFailure)
{
    {
        TQuarnelModule module;
        BP_ChartOptions chart;
        EXPECT_EQ(Value(chart, "ResultGetTablesCount"), NotInitialised);
        EXPECT_EQ(Call(chart, "DataAddRow"), NotInitialised);
        EXPECT_EQ(Call(chart, "ResultClear"), NotInitialised);
        EXPECT_EQ(Call(chart, "Init"), QString());
        // The second call succeeds silently, and the single "open 3" counted below shows that it
        // did not open the data file again.
        EXPECT_EQ(Call(chart, "Init"), QString());
        EXPECT_EQ(Value(chart, "ResultGetTablesCount"), u"0"_s);
        EXPECT_EQ(module.Log().count(u"open 3\n"_s), 1) << module.Log().toStdString();
        // Arguments are checked even when the chart is already initialised.
        EXPECT_EQ(Call(chart, "Init", {xVar(1)}), u"! Ошибка в параметрах функции"_s);
    }
    {
        // The module lacks the data-file functions: a later Init tries again.
        TQuarnelModule module("bare");
        BP_ChartOptions chart;
        EXPECT_EQ(Call(chart, "Init"), u"! Не удается инициализировать график"_s);
        EXPECT_EQ(Value(chart, "ResultGetTablesCount"), NotInitialised);
        // ShowChart reports the failed initialisation rather than the "not initialised" text,
        // because it tries to initialise first.
        EXPECT_EQ(Call(chart, "ShowChart"), u"! Не удается инициализировать график"_s);
    }
    {
        TQuarnelModule none(nullptr);
        BP_ChartOptions chart;
        // Only the prefix is checked, as the rest of the text is not fixed by this test.
        const QString error = Call(chart, "Init");
        EXPECT_TRUE(error.startsWith(u"! "_s)) << error.toStdString();
        EXPECT_FALSE(chart.Initialised());
    }
    TClsObject other;
    TValueList args;
    BP_ChartOptions chart;
    // The method comes from a chart but is run on an object of another class, which must be
    // refused by exception.
    EXPECT_THROW(chart.FindMethod(u"Init"_s)->Execute(args, &other), FuncMethodImplError);
}

TEST_F(ChartOptions_, DataFileCalls)
{
    TQuarnelModule module;
    BP_ChartOptions chart;
    // The missing argument is reported before the state of the chart; with an argument given, the
    // next call gets as far as the initialisation check.
    EXPECT_EQ(Call(chart, "DataAddTable"), u"! Значение не присвоено"_s);
    EXPECT_EQ(Call(chart, "DataAddTable", {xVar("x")}), NotInitialised);
    ASSERT_EQ(Call(chart, "Init"), QString());
    module.ClearLog();
    // The cases run in order on one chart, with the log cleared before each, so the expected text
    // is what that single call wrote. An empty log means the call was accepted without starting a
    // new object.
    struct TDataCase {
        const char* name;
        const char* member;
        std::vector<xVar> args;
        QString log;
    } cases[] = {
        {"the first object is data", "DataAddTable", {xVar("DATA")}, QString()},
        {"an empty name keeps the object", "DataAddTable", {xVar("")}, QString()},
        {"a name alone starts its object", "DataAddTable", {xVar("итоги")}, u"object итоги\n"_s},
        {"a second argument that is no SQL object", "DataAddTable", {xVar("b"), xVar(5)}, u"object b\n"_s},
        {"a cell", "DataAddCell", {xVar("12,5")}, u"cell 12,5\n"_s},
        {"a row", "DataAddRow", {}, u"line\n"_s},
    };
    for (const TDataCase& c : cases) {
        module.ClearLog();
        TValueList list;
        for (const xVar& a : c.args)
            list.AddConst(a);
        chart.FindMethod(QString::fromLatin1(c.member))->CallExecute(list, &chart);
        EXPECT_EQ(module.Log(), c.log) << c.name;
    }
    // An "SQL" object over a table that no table form shows.
    BP_DataSet sql;
    // Never opened and given no OwnerForm, which is what makes the call below fail.
    TXTable table;
    sql.SetDataSet(&table);
    TValueList list;
    list.AddConst(xVar("t"));
    // The list refers to the local sql object, which is declared earlier and so outlives it.
    list.AddConst(xVar(PBPObject::Borrowed(&sql)));
    // The inner handler checks the text and rethrows, because EXPECT_THROW must still see the
    // exception to check its type.
    EXPECT_THROW(
        {
            try {
                ChartDataAddTable(chart, list);
            } catch (const FuncError& e) {
                EXPECT_EQ(e.Message(), u"Метод DataAddTable можно вызывать только для табличной формы\n - открытой "
                                       u"или созданной с помощью TForm"_s);
                throw;
            }
        },
        FuncError);
}

TEST_F(ChartOptions_, ResultTablesAsThePageSendsThem)
{
    TQuarnelModule module;
    // Held by pointer so that the test can destroy the chart while its window is still open.
    auto chart = std::make_unique<BP_ChartOptions>();
    module.ClearLog();
    // ShowChart initialises by itself; the page "bp_charts", caption "График", not modal.
    ASSERT_EQ(Call(*chart, "ShowChart"), QString());
    EXPECT_TRUE(module.Log().startsWith(u"open 3\nclose\nweb bp_charts 0 3\n"_s)) << module.Log().toStdString();
    ASSERT_EQ(OpenWebWindows().size(), 1);
    // Becomes null when the window is deleted, which the end of the test relies on.
    QPointer<TEmptyForm> window = OpenWebWindows()[0];
    EXPECT_EQ(window->windowTitle(), u"График"_s);

    // Plays the page's part: window handle, command code, text. As used here, 1 clears, 2 starts a
    // table, 3 starts a row, 4 adds a cell and 5 runs the handler.
    auto page = module.Fn<TWebCall>("TestWebCommand");
    page(window->Handle(), 4, "lost");  // a cell before any table is dropped
    page(window->Handle(), 2, "A");
    page(window->Handle(), 4, "a1");    // a cell before any row opens one
    page(window->Handle(), 4, "a2");
    page(window->Handle(), 4, "a3");
    page(window->Handle(), 3, "");
    for (const char* cell : {"b1", "b2", "b3"})
        page(window->Handle(), 4, cell);
    // Table 0 is now "A" with rows a1 a2 a3 and b1 b2 b3. An index past the end gives an empty
    // name or cell, while sizes answer with a code: row length (1, 0) is -1 for the missing table,
    // and (0, 2) is -2 because table 0 has only rows 0 and 1. A negative index raises the list's
    // error.
    struct TRead {
        const char* member;
        std::vector<xVar> args;
        QString value;
    } reads[] = {
        {"ResultGetTablesCount", {}, u"1"_s},
        {"ResultGetTableName", {xVar(0)}, u"A"_s},
        {"ResultGetTableName", {xVar(1)}, QString()},
        {"ResultGetTableSize", {xVar(0)}, u"2"_s},
        {"ResultGetTableSize", {xVar(3)}, u"-1"_s},
        {"ResultGetTableRowLength", {xVar(0), xVar(1)}, u"3"_s},
        {"ResultGetTableRowLength", {xVar(0), xVar(2)}, u"-2"_s},
        {"ResultGetTableRowLength", {xVar(1), xVar(0)}, u"-1"_s},
        {"ResultGetTableCell", {xVar(0), xVar(1), xVar(2)}, u"b3"_s},
        {"ResultGetTableCell", {xVar(0), xVar(1), xVar(5)}, QString()},
        {"ResultGetTableCell", {xVar(2), xVar(0), xVar(0)}, QString()},
        {"ResultGetTableName", {xVar(-1)}, u"! List index out of bounds (-1)"_s},
        {"ResultGetTableCell", {xVar(0), xVar(-1), xVar(0)}, u"! List index out of bounds (-1)"_s},
    };
    for (const TRead& r : reads) {
        TValueList list;
        for (const xVar& a : r.args)
            list.AddConst(a);
        QString got;
        try {
            xVar result;
            chart->FindMethod(QString::fromLatin1(r.member))->CallGetValue(list, chart.get(), result);
            got = result.AsString();
        } catch (const Exception& e) {
            got = u"! "_s + e.Message();
        }
        EXPECT_EQ(got, r.value) << r.member;
    }
    // A row before any table makes the table "data"; code 1 clears.
    page(window->Handle(), 1, "");
    page(window->Handle(), 3, "");
    EXPECT_EQ(Value(*chart, "ResultGetTableName", {xVar(0)}), u"data"_s);
    // The handler's run: an empty procedure, shown, and the object lives on.
    page(window->Handle(), 5, "");
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.value(0).contains(u"В процедуре отсутствуют операторы"_s)) << boxes.value(0).toStdString();
    // Running the handler leaves the received tables in place.
    EXPECT_EQ(Value(*chart, "ResultGetTablesCount"), u"1"_s);

    // The object dies while its window stays open: the page's messages go nowhere.
    chart.reset();
    ASSERT_FALSE(window.isNull());
    page(window->Handle(), 2, "после");
    page(window->Handle(), 4, "x");
    CloseWindows();
    EXPECT_TRUE(window.isNull());
}

TEST_F(ChartOptions_, SetHandlerLooksTheAliasUp)
{
    TQuarnelModule module;
    BP_ChartOptions chart;
    // An unknown alias raises nothing: the message goes to a box and the call returns normally,
    // even though this chart is not initialised.
    EXPECT_EQ(Call(chart, "SetHandler", {xVar("Нет.Такой")}), QString());
    EXPECT_EQ(boxes, QStringList({u"Не удалось найти ВП с псевдонимом \"Нет.Такой\""_s}));

    // A known procedure: the chart must have been initialised; nothing is kept.
    QTemporaryDir dir;
    const QString dat = dir.filePath(u"BP.DAT"_s);
    {
        TConfigBase base;
        ASSERT_TRUE(base.Create(dat, 512));
        base.SetVersion(86, "BP");
        base.SetPriority(50);
        TBPInfo info;
        info.Group = u"Графики"_s;
        info.Alias = u"Щелчок"_s;
        info.Text = u"// a click on the chart"_s;
        info.SaveToBase(base);
        base.Close();
    }
    // Recreates the global catalogue before adding the temporary file, so the lookup does not
    // depend on what it held earlier.
    DoneBPMan();
    InitBPMan();
    GlobalBPMan().AddDatFile(dat, 50);
    GlobalBPMan().Refresh();
    // Drops the message of the unknown alias, so that the later check for no messages covers only
    // the known one.
    boxes.clear();
    EXPECT_EQ(Call(chart, "SetHandler", {xVar("Графики.Щелчок")}), u"! График не инициализирован"_s);
    ASSERT_EQ(Call(chart, "Init"), QString());
    EXPECT_EQ(Call(chart, "SetHandler", {xVar("Графики.Щелчок")}), QString());
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
    // Resets the global catalogue while the temporary folder still exists, so later tests do not
    // inherit an entry for a deleted file.
    DoneBPMan();
    InitBPMan();
}

}  // namespace
