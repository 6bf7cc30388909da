// A procedure over the data set of a table-form window: a column hidden and
// moved in the window's grid, rows marked, and what the window shows then.
#include "../tableforms/TfOpenFixture.h"
#include "../Screenshots.h"

#include "common/ConfigAccess.h"
#include "controls/XDBGrid.h"
#include "procedures/BPDataSet.h"
#include "procedures/BPPrg.h"
#include "tableforms/InsList.h"
#include "tableformswin/TfWndForm.h"

namespace {

class TNoParams : public IConfigParams {
public:
    bool GetInteger(const QString&, int& value) override
    {
        value = 0;
        return true;
    }
    bool GetString(const QString&, QString& value) override
    {
        value.clear();
        return false;
    }
};

class TfWndProcedureMembers : public TfOpenFixture {
protected:
    TfWndProcedureMembers() { RegisterTfWindows(); }
    ~TfWndProcedureMembers() override
    {
        delete window;
        ReleaseTfWindows();
    }

    TTfWndForm* window = nullptr;
    TNoParams noParams;
    TServiceScope<IConfigParams> paramsScope{&noParams};
};

TEST_F(TfWndProcedureMembers, AProcedureHidesAColumnMovesOneAndMarksRows)
{
    // The form's own marking button gives the window its marked rows.
    const TTfItemPtr item = Form("F1", "GOODS", [](TTfInfo& info) {
        TTfToolItem* marking = info.ToolBar.Add();
        marking->ButtonId = QStringLiteral("INSBUTTON");
        marking->Hint = QStringLiteral("Отметить");
    });
    ASSERT_TRUE(Man.OpenForm(nullptr, item, nullptr, false, TTfOpenCaller::Any)) << boxes.join("\n").toStdString();
    window = qobject_cast<TTfWndForm*>(item->OpenWindow.data());
    ASSERT_NE(window, nullptr);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->resize(640, 260);
    window->show();
    TXDBGrid* grid = window->Grid();
    const int columnsBefore = grid->Columns().Count();

    PBPObject object(new BP_DataSet);
    static_cast<BP_DataSet*>(object.Get())->SetDataSet(window->DataSet());
    BPPrg program(QStringLiteral("T.ColumnVisible \"GRP\", 0\n"
                                 "T.ColumnPos 2, 1\n"
                                 "T.InsAll\n"
                                 "T.goFirst\n"
                                 "T.InsCurrent"),
                  nullptr, true, nullptr);
    program.Name = QStringLiteral("T");
    SetVariable(&program, QStringLiteral("T"), xVar(object));
    EXPECT_EQ(program.RunProgram(), 0) << boxes.join("\n").toStdString();

    EXPECT_EQ(grid->Columns().Count(), columnsBefore - 1) << "GRP is hidden";
    EXPECT_EQ(grid->Columns().Items(0)->FieldName(), QStringLiteral("NAME")) << "the second column came first";
    ASSERT_NE(window->MarkedRowList(), nullptr);
    EXPECT_EQ(window->MarkedRowList()->Count(), 2) << "all three marked, then the first unmarked";
    SaveScreenshot(window, QStringLiteral("130_procedure_hides_column_marks_rows"));
}

}  // namespace
