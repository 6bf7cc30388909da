// A menu item of kind "report" over a real report catalogue and a real
// embedded Firebird table: a template found is built and output, a missing
// one is named after two blanks and nothing is output.
#include "../common/RequestTestUtils.h"
#include "../reports/ReportBuildFixture.h"
#include "MenuItemBuilders.h"

#include "admin/AdmUser.h"
#include "admin/MenuAdmin.h"
#include "common/ChoiceRequest.h"
#include "reports/ReportMan.h"

namespace {

using namespace Qt::StringLiterals;

// Takes the place of the print dialog and notes each report that reaches output as title and
// record count, so "Продажи: 6" shows both which template was built and that six rows were read
// from the table.
struct TPrintDialog : IReportPrintDialog {
    QStringList Printed;
    uint8_t Show(TXReport& report, QObject*, uint8_t) override
    {
        Printed << report.Title + u": "_s + QString::number(report.RecordCount());
        return 1;
    }
};

// Answers each choice question with 0, so a run goes on without waiting for a user.
struct TStandardFormat : IChoiceRequest {
    int Call(const TChoiceQuestion&) override { return 0; }
};

class MenuRunReportTest : public ReportBuildFixture {
protected:
    // The template is saved and its file closed before the report manager is pointed at it.
    // EXPECT_TRUE is used because the ASSERT macros return from the function, which a constructor
    // does not allow.
    MenuRunReportTest()
    {
        const QString file = MakeDat("REPMAN.DAT", "RE", 50);
        TXRInfo info;
        SalesTemplate(info);
        info.Caption = u"Продажи"_s;
        TConfigBase base;
        EXPECT_TRUE(base.Open(file, false, QString(), 0));
        info.SaveToBase(base, -1);
        base.Close();
        InitReportMan();
        GetReportMan()->UsePriorities = false;
        GetReportMan()->SetMainFile(file, 0);
        FreeGlobalMenuAdmin();
        GlobalMenuAdmin().ItemAccess = [](const TCustMenuItem&, TAcsUser& access) { access = TAcsUser(); };
    }
    // This body runs before the members are destroyed, so the dialog and the format answer are
    // still registered while the menu and the report manager go away.
    ~MenuRunReportTest() override
    {
        FreeGlobalMenuAdmin();
        DoneReportMan();
    }

    TPrintDialog dialog;
    // Declared after the dialog it points to: members are destroyed in reverse order, so the
    // registration ends before its object does. The format pair below keeps the same order.
    TServiceScope<IReportPrintDialog> dialogScope{&dialog};
    TBoxRecorder boxes;
    TStandardFormat format;
    TServiceScope<IChoiceRequest> formatScope{&format};
};

TEST_F(MenuRunReportTest, AFoundTemplateIsOutputAMissingOneNamed)
{
    struct TCase {
        const char* name;
        QString alias;
        bool action;
        QStringList printed;
        QStringList boxes;
    } cases[] = {
        {"menu launch, any letter case", u"SALES_REP"_s, false, {u"Продажи: 6"_s}, {}},
        {"action launch", u"sales_rep"_s, true, {u"Продажи: 6"_s}, {}},
        {"missing", u"NOSUCH"_s, false, {}, {u"Ошибка|Нет описания отчета:  NOSUCH"_s}},
        {"missing, action", u"NOSUCH"_s, true, {}, {u"Ошибка|Нет описания отчета:  NOSUCH"_s}},
        {"empty", QString(), false, {}, {u"Ошибка|В настройке пункта меню не задан псевдоним отчета"_s}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        dialog.Printed.clear();
        boxes.Boxes.clear();
        TCustMenuItem* item = AddMenuItem(*GlobalMenuAdmin().GetItems(), u"R1"_s, u"Отчет"_s, makReport);
        item->ReportAlias = c.alias;
        if (c.action)
            GlobalMenuAdmin().RunAction(*item);
        else
            GlobalMenuAdmin().RunItem(*item);
        EXPECT_EQ(dialog.Printed, c.printed);
        QStringList shown;
        for (const TMessageBoxRequest& b : boxes.Boxes)
            shown << b.caption + u"|"_s + b.text;
        EXPECT_EQ(shown, c.boxes);
        // The list is emptied so that the code "R1" can be added again for the next case; the item
        // pointer must not be used after this.
        GlobalMenuAdmin().GetItems()->Clear();
    }
}

}  // namespace
