// The web-view window over the project's test module: modal runs closed by
// the page, document windows, callbacks reaching only their own window, and
// the About window with the module's texts.
#include "Screenshots.h"
#include "components/QuarnelFixture.h"
#include "../ConfigParamsDouble.h"

#include "common/ConfigAccess.h"
#include "common/MessageBox.h"
#include "commonwin/About.h"
#include "commonwin/ModalRun.h"
#include "components/QuarnelCharts.h"
#include "componentswin/CoreModuleServices.h"
#include "componentswin/GridCharts.h"
#include "componentswin/WebForm.h"
#include "platform/Exception.h"

#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

namespace {

using TWebCall = void (*)(uint64_t, int32_t, const char*);

// Supplies the module, configuration values and a message box recorder. The order of members
// matters: params and boxes are declared before the scopes that refer to them, and so outlive
// them.
class WebForm_ : public ::testing::Test {
protected:
    // The "web" log lines expected in the tests end in this 3.
    WebForm_() { params.Values = {{"kfg_WebviewType", "3"}}; }
    TQuarnelModule module;
    TConfigParamsDouble params;
    TServiceScope<IConfigParams> paramsScope{&params};
    QStringList boxes;
    TMessageBoxPresenterScope boxScope{[this](const TMessageBoxRequest& r) {
        boxes << r.text;
        return IDOK;
    }};
};

}  // namespace

// The presenter plays the user's part and the page's: it gets the dialog, inspects it, then has
// the module close it by its handle with a code and a text.
TEST_F(WebForm_, ModalRunEndsWithThePagesCodeAndText)
{
    // The same 9 must come back as the form's ViewNumber and in the "closewindow 9" log line.
    module.Set("view", 9);
    auto pageCloses = module.Fn<TWebCall>("TestWebClose");
    QString title;
    // Captures by reference, which works because the locals it uses are declared before it and the
    // dialog runs inside this test.
    TModalPresenterScope presenter{[&](QDialog& dialog) {
        auto& form = dynamic_cast<TEmptyForm&>(dialog);
        title = form.windowTitle();
        EXPECT_EQ(form.ViewNumber, 9) << "the module started inside creation";
        EXPECT_TRUE(form.ToolPanel->isHidden());
        // The module's view stands in as a label: the test module draws nothing.
        auto* view = new QLabel(QStringLiteral("страница модуля"), &form);
        view->setGeometry(10, 10, 300, 40);
        form.show();
        SaveScreenshot(&form, QStringLiteral("webform_modal"));
        pageCloses(form.Handle(), 7, "итог");
        // The dialog result is Accepted, which is 1, yet DoWebWork must return the page's 7.
        return int(QDialog::Accepted);
    }};
    QString result;
    EXPECT_EQ(DoWebWork(TheQuarnel(), QString(), "страница", 1, &result, nullptr, nullptr), 7);
    EXPECT_EQ(result, "итог");
    EXPECT_EQ(title, "График") << "an empty caption";
    // Only the start is compared, since later calls add further lines to the log.
    EXPECT_TRUE(module.Log().startsWith("web страница 1 3\n")) << module.Log().toStdString();
    EXPECT_TRUE(module.Log().contains("closewindow 9\n"));
    EXPECT_TRUE(OpenWebWindows().isEmpty());
    EXPECT_TRUE(boxes.isEmpty());
}

// Two windows are opened with separate result stores, and each command is sent by window handle.
// One result in each store proves that neither command reached the other window.
TEST_F(WebForm_, DocumentWindowsEachGetTheirOwnCallbacks)
{
    QMainWindow main;
    auto* area = new QMdiArea(&main);
    main.setCentralWidget(area);
    main.resize(1400, 1000);
    main.show();
    TChartOptionsData first, second;
    EXPECT_EQ(DoWebWork(TheQuarnel(), "Первый", "p1", 0, nullptr, nullptr, &first), 0) << "mode 0 returns at once";
    EXPECT_EQ(DoWebWork(TheQuarnel(), "Второй", "p2", 2, nullptr, nullptr, &second), 0);
    ASSERT_EQ(OpenWebWindows().size(), 2);
    // QPointer turns null when its object is deleted, which is how the test sees the window free
    // itself; a plain pointer would dangle.
    QPointer<TEmptyForm> one = OpenWebWindows()[0];
    QPointer<TEmptyForm> two = OpenWebWindows()[1];
    EXPECT_EQ(area->subWindowList().size(), 2) << "document windows of the main window";
    EXPECT_EQ(two->windowTitle(), "Второй");
    EXPECT_EQ(two->size(), QSize(1200, 800));
    (new QLabel(QStringLiteral("страница модуля"), two))->show();
    SaveScreenshot(&main, QStringLiteral("webform_mdi"));

    auto command = module.Fn<TWebCall>("TestWebCommand");
    // The text becomes the result's name; the empty text sent to the second window gives "data"
    // instead.
    command(one->Handle(), 2, "итоги");
    command(two->Handle(), 3, "");
    EXPECT_EQ(first.Results.size(), 1u);
    EXPECT_EQ(first.Results[0].Name, "итоги");
    EXPECT_EQ(second.Results.size(), 1u);
    EXPECT_EQ(second.Results[0].Name, "data");

    // Copied now, because the window is gone when the handle is used again below.
    const uint64_t oneHandle = one->Handle();
    module.Fn<TWebCall>("TestWebClose")(oneHandle, 1, "");
    // deleteLater() takes effect only when its event is delivered, and no event loop runs here, so
    // the deletion is forced.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(one.isNull()) << "a document window frees itself";
    EXPECT_EQ(OpenWebWindows().size(), 1);
    // The closed window's handle reaches nobody.
    command(oneHandle, 2, "никому");
    EXPECT_EQ(first.Results.size(), 1u);
    EXPECT_EQ(second.Results.size(), 1u);
    // The window was given the address of `second`, so it has to be gone before that local is.
    two->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Two kinds of failure: a start code from the module is shown in a box while DoWebWork returns 0,
// and a module without the function raises an exception.
TEST_F(WebForm_, StartFailuresAreShown)
{
    module.Set("web_result", 12);
    EXPECT_EQ(DoWebWork(TheQuarnel(), "x", "p", 0, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(boxes, QStringList{"Не удалось запустить WEB форму. Код ошибки: 12"});
    for (TEmptyForm* form : OpenWebWindows())
        form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    TQuarnelModule bare("bare");
    // Written out instead of EXPECT_THROW because the message is checked too; ADD_FAILURE is
    // reached only if nothing was thrown.
    try {
        DoWebWork(TheQuarnel(), "x", "p", 0, nullptr, nullptr, nullptr);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith("Не могу  запустить функцию \"DoWebWork\".\n")) << e.Message().toStdString();
    }
    EXPECT_EQ(TheQuarnel().Lookup("GetVersion"), nullptr) << "the module was unloaded";
    EXPECT_EQ(StartGridChart(TheQuarnel(), nullptr, nullptr, "x", "bp_charts", 0, nullptr, "", ""), -1)
        << "no chart-data functions";
}

TEST_F(WebForm_, ChartObjectPageGetsItsDataFileClosedFirst)
{
    TChartOptionsData chart;
    chart.Caption = "Диаграмма";
    ASSERT_EQ(InitChartOptionsData(TheQuarnel(), chart), 0);
    // Drops what the initialisation logged, so that "close" must be the first call
    // ShowChartOptions causes, ahead of "web".
    module.ClearLog();
    // Mode 0 returns without a modal run, so no presenter is needed; the window stays open and is
    // closed below.
    chart.Mode = 0;
    EXPECT_EQ(ShowChartOptions(TheQuarnel(), chart), 0);
    EXPECT_TRUE(module.Log().startsWith("close\nweb bp_charts 0 3\n")) << module.Log().toStdString();
    for (TEmptyForm* form : OpenWebWindows())
        form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(WebForm_, AboutShowsTheModulesLines)
{
    // Replaces the whole map, including the web view type set by the fixture.
    params.Values = {{"kfg_CfsAddress", "cfs:1"}, {"kfg_AcsAddress", "acs:2"}};
    RegisterCoreModuleServices();
    QStringList labels;
    TModalPresenterScope presenter{[&labels](QDialog& dialog) {
        auto& about = dynamic_cast<TFormAbout&>(dialog);
        labels << about.LibsLabel->text() << about.ServersLabel->text();
        about.show();
        SaveScreenshot(&about, QStringLiteral("about_quarnel"));
        return int(QDialog::Accepted);
    }};
    ShowAbout(QStringLiteral("ТАЛВЕК"), QStringLiteral("10.86"), true);
    // The registration is not tied to a scope, so it is undone by hand before the module goes.
    ReleaseCoreModuleServices();
    EXPECT_EQ(labels, (QStringList{"quarnelcore 2.1.14am (2023-05-07)",
                                   "ФС 3.2.1 (2024-01-12), АС 1.0.5 (2023-11-03)"}));
}
