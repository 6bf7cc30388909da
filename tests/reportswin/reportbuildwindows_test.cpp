// The windows a report build shows: the format question and the wait box
// with its stage line and cancel button, offscreen.
#include "../commonwin/WindowTestUtils.h"
#include "../reports/ReportBuildFixture.h"
#include "Screenshots.h"

#include "common/ChoiceRequest.h"
#include "commonwin/AskChoice.h"
#include "commonwin/FAskChoice.h"
#include "commonwin/FrmWait.h"
#include "commonwin/WaitBox.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace {

// The choice as the window library lends it.
TFunctionHook<IChoiceRequest> g_choice([](const TChoiceQuestion& q) {
    return AskChoice(q.Caption, q.Question, q.Items.join(u'\n'), q.Selected, q.HelpContext, q.GroupCaption,
                     q.OkCaption, 0, true, false, true);
});

class ReportBuildWindowsTest : public ReportBuildFixture {};

TEST_F(ReportBuildWindowsTest, TheFormatQuestion)
{
    TServiceScope<IChoiceRequest> scope(&g_choice);
    QString title;
    QString ok;
    QStringList items;
    OnModal<TFAskChoice>([&](TFAskChoice* d) {
        title = d->windowTitle();
        ok = d->OkButton->text();
        for (int i = 0; i < d->RadioCount(); ++i)
            items << d->Radio(i)->text();
        d->Radio(1)->click();
        SaveScreenshot(d, "report-format-question");
        d->OkButton->click();
    });
    EXPECT_EQ(AskReportFormat(), 1);
    EXPECT_EQ(title, "Мастер отчетов");
    EXPECT_EQ(ok.remove(u'&'), "Печать");
    EXPECT_EQ(items, QStringList({"стандартный отчет", "отчет в формате MS Excel"}));

    OnModal<TFAskChoice>([](TFAskChoice* d) { d->reject(); });
    EXPECT_EQ(AskReportFormat(), 2);
}

TEST_F(ReportBuildWindowsTest, TheWaitBoxShowsTheStageAndCancels)
{
    // The real wait window and its stop request in place of the model's.
    TServiceScope<IWaitWindow> realWindow(nullptr);
    TServiceScope<TWaitClick> realClick(nullptr);
    RegisterWaitWindow();
    answer = IDYES;
    TXRInfo info;
    SalesTemplate(info, [](TXRInfo& i) { i.TableAlias = QStringLiteral("BIG"); });
    TXReport report;
    report.SetTemplate(info);
    report.OutputFormat = 0;
    int seen = 0;
    QString caption;
    QString stage;
    bool cancelShown = false;
    report.OnFilterRecord = [&](TDataSet*, bool&) {
        if (++seen != 150)
            return;
        TfrmWait* window = WaitWindow();
        ASSERT_NE(window, nullptr);
        caption = window->Lcaption->text();
        stage = window->LCurStr->text();
        cancelShown = window->BitBtn1->isVisible();
        SaveScreenshot(window, "report-build-wait");
        window->BitBtn1->click();
    };
    EXPECT_FALSE(Build(report));
    EXPECT_EQ(caption, "Формирование отчета...");
    EXPECT_EQ(stage, "Выгружено 100 записей");
    EXPECT_TRUE(cancelShown);
    // The record in hand is finished; the next one is never read.
    EXPECT_EQ(seen, 150);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text,
              "Вы действительно хотите прервать обработку?\n(текущая строка будет обработана до конца)");
    EXPECT_EQ(WaitWindow(), nullptr);
    ReleaseWaitWindow();
}

}  // namespace
