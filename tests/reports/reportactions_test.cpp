// Building and outputting a report from the catalogue and from the
// editor's "Тест..." over a real embedded Firebird table.
#include "../common/RequestTestUtils.h"
#include "ReportBuildFixture.h"

#include "common/ChoiceRequest.h"
#include "reports/ReportMan.h"
#include "reports/XREditModel.h"

namespace {

struct TPrintDialog : IReportPrintDialog {
    QStringList Printed;
    uint8_t Show(TXReport& report, QObject*, uint8_t) override
    {
        Printed << report.Title + QStringLiteral(": ") + QString::number(report.RecordCount());
        return 1;
    }
};

// "В каком формате печатать отчет?": the standard one.
struct TStandardFormat : IChoiceRequest {
    int Call(const TChoiceQuestion&) override { return 0; }
};

class ReportActionsTest : public ReportBuildFixture {
protected:
    ReportActionsTest()
    {
        file = MakeDat("REPMAN.DAT", "RE", 50);
        TXRInfo info;
        SalesTemplate(info);
        info.Caption = QStringLiteral("Продажи");
        TConfigBase base;
        EXPECT_TRUE(base.Open(file, false, QString(), 0));
        info.SaveToBase(base, -1);
        base.Close();
        InitReportMan();
        GetReportMan()->UsePriorities = false;
        GetReportMan()->SetMainFile(file, 0);
    }
    ~ReportActionsTest() override { DoneReportMan(); }

    QString file;
    TPrintDialog dialog;
    TServiceScope<IReportPrintDialog> dialogScope{&dialog};
    TBoxRecorder boxes;
    TStandardFormat format;
    TServiceScope<IChoiceRequest> formatScope{&format};
};

TEST_F(ReportActionsTest, RunReportBuildsAndOutputs)
{
    // Five lines and the report total.
    EXPECT_TRUE(GetReportMan()->RunReport(nullptr, "sales_rep"));
    EXPECT_EQ(dialog.Printed, QStringList({"Продажи: 6"}));
    EXPECT_TRUE(boxes.Boxes.empty());

    // An unknown alias: the catalogue's box and false.
    EXPECT_FALSE(GetReportMan()->RunReport(nullptr, "NOSUCH"));
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].caption, "Менеджер отчетов");
    EXPECT_TRUE(boxes.Boxes[0].text.contains("NOSUCH")) << boxes.Boxes[0].text.toStdString();
    EXPECT_EQ(dialog.Printed.size(), 1);
}

TEST_F(ReportActionsTest, TestRunOfTheEditor)
{
    TXREditModel model(GetReportMan());
    GetReportMan()->LoadReport("SALES_REP", model.Info, false);
    model.Info.IsNew = false;
    model.Load();
    TXRGeneralInput typed;
    typed.Alias = "SALES_REP";
    typed.Caption = "Проба";
    typed.SortFields = "N";
    EXPECT_TRUE(model.TestRun(typed, nullptr, nullptr));
    EXPECT_EQ(dialog.Printed, QStringList({"Проба: 6"}));
    EXPECT_FALSE(model.Modified()) << "a test run saves nothing";

    // An invalid column expression stops the run at its message.
    model.Info.Columns.GetItem(1)->SourceKind = 1;
    model.Info.Columns.GetItem(1)->Expression = "N +* 2";
    EXPECT_FALSE(model.TestRun(typed, nullptr, nullptr));
    EXPECT_EQ(dialog.Printed.size(), 1);
    ASSERT_FALSE(boxes.Boxes.empty());
}

}  // namespace
