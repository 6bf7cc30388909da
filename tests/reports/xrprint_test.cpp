// The step after a build: the audit event "Печать отчета" per format, the
// print dialog for the standard format, the sheet for Excel, and nothing
// for a failed build.
#include "NullSheet.h"
#include "ReportBuildFixture.h"

#include "../database/OperatorDouble.h"
#include "database/ConfigDB.h"

#include <QObject>

namespace {

// Stands in for the print dialog. It returns the options plus one, so a result of Print shows both
// that the options arrived and that the dialog's answer came back: 3 gives 4, 1 gives 2.
struct TPrintDialog : IReportPrintDialog {
    int Shown = 0;
    uint8_t Show(TXReport&, QObject*, uint8_t options) override
    {
        ++Shown;
        return uint8_t(options + 1);
    }
};

// A table form's report window: it names its table form.
class TTableFormReportWindow : public QObject, public IReportOwner {
public:
    QString ReportTableFormAlias() const override { return QStringLiteral("GOODS_TF"); }
};

// Each double is declared before the scope that lends it, so the scope ends first and the service
// is never lent after its object is gone.
class XRPrintTest : public ReportBuildFixture {
protected:
    TTestOperator events{true};
    TServiceScope<IConfigOperator> eventsScope{&events};
    TPrintDialog dialog;
    TServiceScope<IReportPrintDialog> dialogScope{&dialog};
};

TEST_F(XRPrintTest, AuditTextPerFormat)
{
    TTableFormReportWindow window;
    // This owner does not implement IReportOwner, so a report without an alias has no name to log
    // and no event is expected.
    QObject plainWindow;
    struct TCase {
        const char* Name;
        const char* Alias;
        uint8_t Format;
        QObject* Owner;
        uint8_t Result;
        QStringList Events;
    };
    // An alias of one space counts as none, which is why the third case falls back to the window's
    // table form. Excel expects 2 instead of the dialog's 4.
    const TCase cases[] = {
        {"standard", "SALES_REP", 0, nullptr, 4, {"Печать отчета|Псевдоним SALES_REP, формат: принтер"}},
        {"Excel without a file name", "SALES_REP", 1, nullptr, 2, {"Печать отчета|Псевдоним SALES_REP, формат: Excel"}},
        {"a table form's report window without alias", " ", 0, &window, 4,
         {"Печать отчета|Стандартный отчет по табличной форме GOODS_TF"}},
        {"any other window without alias: no event", "", 0, &plainWindow, 4, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The operator double is shared by all cases, so its list is emptied before each one.
        events.Events.clear();
        TXRInfo info;
        SalesTemplate(info, [&](TXRInfo& i) { i.Alias = QString::fromUtf8(c.Alias); });
        TXReport report;
        report.SetTemplate(info);
        report.OutputFormat = c.Format;
        if (c.Format == 1)
            report.SetSheet(new TNullSheet(), true);
        EXPECT_EQ(report.Print(c.Owner, 3), c.Result);
        EXPECT_EQ(events.Events, c.Events);
    }
    // Three of the four cases use format 0; the Excel case must not reach the dialog.
    EXPECT_EQ(dialog.Shown, 3);
}

TEST_F(XRPrintTest, AFailedBuildPrintsNothing)
{
    TXRInfo info;
    SalesTemplate(info);
    TXReport report;
    report.SetTemplate(info);
    report.OutputFormat = 0;
    // Refusing the parameter dialog is the way this test makes Build fail. The report then stands
    // in state 6, and Print must return 0 with neither a dialog nor an audit event.
    paramsAnswer = false;
    EXPECT_FALSE(Build(report));
    EXPECT_EQ(report.State(), 6);
    EXPECT_EQ(report.Print(nullptr, 0), 0);
    EXPECT_EQ(dialog.Shown, 0);
    EXPECT_TRUE(events.Events.isEmpty());
}

TEST_F(XRPrintTest, TheStandardFormatGoesToThePrintDialog)
{
    TXRInfo info;
    SalesTemplate(info);
    TXReport report;
    report.SetTemplate(info);
    report.OutputFormat = 0;
    ASSERT_TRUE(Build(report));
    EXPECT_GT(report.RecordCount(), 0);
    EXPECT_EQ(report.Print(nullptr, 1), 2);
    // The records are let go after the dialog.
    EXPECT_EQ(report.RecordCount(), 0);

    // Until the print dialog is lent, printing says what is missing.
    TServiceScope<IReportPrintDialog> none(nullptr);
    // A second report is built because printing has already emptied the first one. The null scope
    // above hides the fixture's dialog until the test ends.
    TXReport other;
    other.SetTemplate(info);
    other.OutputFormat = 0;
    ASSERT_TRUE(Build(other));
    try {
        other.Print(nullptr, 0);
        ADD_FAILURE() << "printed";
    } catch (const EServiceMissing& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Окно печати отчета")));
    }
}

}  // namespace
