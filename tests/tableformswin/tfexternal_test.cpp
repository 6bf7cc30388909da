// What the table-form window asks of the external core module: its chart
// button shown only when the module offers charts and answered by it, and
// external events running the form's procedure ("Ok" closes, "Cancel"
// cancels the edit and closes).
#include "../procedures/BPRunTestUtil.h"
#include "../tableforms/TfOpenFixture.h"
#include "../ConfigParamsDouble.h"

#include "configbase/ConfigBase.h"
#include "procedures/BPInfo.h"
#include "procedures/BPMan.h"
#include "procedures/BPPrg.h"
#include "procedures/ExternalEvent.h"
#include "tableformswin/TfCharts.h"
#include "tableformswin/TfWndForm.h"

#include <QApplication>
#include <QToolButton>

namespace {

using namespace tfopen;

// Writes each chart request down as one line of text, so a test can compare a whole call with a
// single string. Offered is set by the test and is what ChartsOffered answers.
class TCharts : public ITableFormCharts {
public:
    bool ChartsOffered() override { return Offered; }
    int ShowTableFormChart(TXDBGrid* grid, TXTable* dataSet, TTfInfo* info, const QString& chartName, int mode,
                           QString* result, const QString& tunes, const QString& columns) override
    {
        // The seven fields are grid present, table name, caption, chart name, mode, result
        // present, and the tunes with the columns joined on. A null data set or form gives an
        // empty field. Caption and chart name are filled in by one arg call, so a percent marker
        // inside the caption cannot swallow the chart name.
        Calls << QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                     .arg(grid != nullptr)
                     .arg(dataSet ? dataSet->TableName : QString())
                     .arg(info ? info->Caption : QString(), chartName)
                     .arg(mode)
                     .arg(result != nullptr)
                     .arg(tunes + columns);
        return 0;
    }
    bool Offered = false;
    QStringList Calls;
};

class TfExternal_ : public TfOpenFixture {
protected:
    TfExternal_()
    {
        RegisterTfWindows();
        // The procedure manager is taken down and built again, so each test starts with a new one.
        // Out and SetResult are added only when the global table does not hold them yet.
        DoneBPMan();
        InitBPMan();
        if (!BPGlobalTables().Functions.Get(QStringLiteral("Out")))
            AddMethod(nullptr, QStringLiteral("Out"), new TOutFunction);
        if (!BPGlobalTables().Functions.Get(QStringLiteral("SetResult")))
            AddMethod(nullptr, QStringLiteral("SetResult"), new TResultTextFunction);
        OutLines().clear();
    }
    ~TfExternal_() override
    {
        // The windows go first, while their registration and the procedure manager still exist.
        // Open turned off deletion on close, so a window the test has already closed is still a
        // valid pointer here and is deleted once.
        for (TTfWndForm* w : opened)
            delete w;
        ReleaseTfWindows();
        DoneBPMan();
    }
    TTfWndForm* Open(const TTfItemPtr& item)
    {
        EXPECT_TRUE(Man.OpenForm(nullptr, item, nullptr, false, TTfOpenCaller::Any));
        auto* window = qobject_cast<TTfWndForm*>(item->OpenWindow.data());
        if (window) {
            // A form closed by its event must outlive the closing: the test still reads isVisible
            // and the data set afterwards.
            window->setAttribute(Qt::WA_DeleteOnClose, false);
            window->ShowToolPanel(true);
            window->show();
            opened << window;
        }
        return window;
    }
    TTfItemPtr EventForm(const QString& alias, const QString& procedure)
    {
        return Form(alias, "GOODS", [procedure](TTfInfo& info) { info.Events[TfExternalEvent].Text = procedure; });
    }
    QToolButton* ChartButton(TTfWndForm* w) { return w->Button(QStringLiteral("ShowChartsBtn")); }

    QList<TTfWndForm*> opened;
    TCharts charts;
    TConfigParamsDouble params;
    // Declared after params, so it is destroyed before the object it points to. Both outlive the
    // destructor body, which deletes the windows.
    TServiceScope<IConfigParams> paramsScope{&params};
};

}  // namespace

TEST_F(TfExternal_, ChartButtonOnlyWhenTheModuleOffersCharts)
{
    {
        TTfWndForm* w = Open(Form("F1", "GOODS"));
        ASSERT_TRUE(w);
        EXPECT_FALSE(w->ChartShown()) << "no lender: no button";
    }
    // From here a chart service is registered, but Offered is still false, so the button must stay
    // hidden. Each state is checked on a newly opened form.
    TServiceScope<ITableFormCharts> scope(&charts);
    TTfWndForm* hidden = Open(Form("F2", "GOODS"));
    ASSERT_TRUE(hidden);
    EXPECT_FALSE(hidden->ChartShown());
    charts.Offered = true;
    TTfWndForm* w = Open(Form("F3", "GOODS", [](TTfInfo& info) { info.Caption = "Товары"; }));
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->ChartShown());
    ASSERT_TRUE(ChartButton(w));
    ChartButton(w)->click();
    // Read by field: a grid was passed (1), table GOODS, the caption, chart bp_charts, mode 0, no
    // result string (0), and empty tunes and columns after the last bar.
    EXPECT_EQ(charts.Calls, QStringList{"1|GOODS|Товары|bp_charts|0|0|"}) << boxes.join("|").toStdString();
}

TEST_F(TfExternal_, OkClosesCancelCancelsTheEditAndCloses)
{
    struct Case {
        const char* result;
        // Results are matched by case: "Ok" closes the window, while "ok" leaves it open just as
        // "0" does.
        bool closes;
    } cases[] = {{"Ok", true}, {"Cancel", true}, {"0", false}, {"ok", false}};
    for (const Case& c : cases) {
        // The procedure prints the event's source and data, then returns the case's text as its
        // result. Each case gets a form of its own, such as "EOk" and "ECancel".
        TTfWndForm* w = Open(EventForm(QStringLiteral("E") + QString::fromUtf8(c.result), QStringLiteral("Out EVENTSOURCE, EVENTDATA\r\nSetResult \"%1\"")
                                           .arg(QString::fromUtf8(c.result))));
        ASSERT_TRUE(w);
        TXTable* d = w->DataSet();
        d->First();
        // The key is read before the edit begins, so that the same row can be looked up in the
        // database afterwards.
        const QString id = d->FieldByName("ID")->AsString();
        d->Edit();
        const QString edited = QStringLiteral("правка ") + QString::fromUtf8(c.result);
        d->FieldByName("NAME")->SetAsString(edited);
        OutLines().clear();
        // Qt's queue owns a posted event and deletes it, hence the bare new. Sending the posted
        // events of this type delivers it at once, without running an event loop.
        QApplication::postEvent(w, new TExternalEvent("сканер", "код", "123"));
        QApplication::sendPostedEvents(w, TExternalEvent::EventType);
        EXPECT_EQ(OutLines(), (QStringList{"s:сканер", "s:123"})) << c.result;
        EXPECT_EQ(w->isVisible(), !c.closes) << c.result;
        if (QByteArray(c.result) == "Cancel")
            EXPECT_NE(Db.Scalar("SELECT NAME FROM GOODS WHERE ID = " + id).toString(), edited)
                << "the edit was cancelled";
        // An edit still pending, as may happen where the window stays open, is dropped before the
        // next case opens the same table.
        if (d->State() == dsEdit)
            d->Cancel();
    }
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("|").toStdString();
}

// A configuration's own procedure "CHART_SHOW" answers the chart button in
// place of the module's chart.
TEST_F(TfExternal_, TheConfigurationsChartProcedureComesFirst)
{
    TServiceScope<ITableFormCharts> scope(&charts);
    charts.Offered = true;
    const QString file = Dir.filePath("BP.DAT");
    {
        // The file is written and closed inside this block, before the global procedure manager is
        // given it.
        TConfigBase base;
        ASSERT_TRUE(base.Create(file, 512));
        base.SetVersion(86, QStringLiteral("BP"));
        base.SetPriority(50);
        TBPInfo info;
        info.Alias = QStringLiteral("CHART_SHOW");
        info.Text = QStringLiteral("Out \"свой график\"");
        info.SaveToBase(base);
        base.Close();
    }
    GlobalBPMan().AddDatFile(file, 50);
    GlobalBPMan().Refresh();
    TTfWndForm* w = Open(Form("F4", "GOODS"));
    ASSERT_TRUE(w);
    ASSERT_TRUE(ChartButton(w));
    ChartButton(w)->click();
    EXPECT_EQ(OutLines(), QStringList{"s:свой график"}) << boxes.join("|").toStdString();
    // The module offers charts and its button is shown, yet it receives no call: the procedure
    // replaces the chart and does not merely run before it.
    EXPECT_TRUE(charts.Calls.isEmpty());
}
