// The warning of a calculated column whose formula does not compile, in the
// real message box, the formula compiled by the evaluator's lender.
#include "../Screenshots.h"
#include "../commonwin/ModalAnswerer.h"

#include "commonwin/CommonWindows.h"
#include "evaluator/DataSetFormulas.h"
#include "tableforms/TfDataSet.h"
#include "tableforms/TfInfo.h"
#include "tables/XTable.h"

#include "configbase/ConfigBase.h"

#include <QAbstractButton>
#include <QMainWindow>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTemporaryDir>

namespace {

// Attaches a form with three calculated columns to a table whose one field is SUM, and catches the
// message box this raises. SetTfInfo does the work under test, so the field-kind service and the
// formula compiler have to be registered before it. The box is modal, so its answerer must exist
// before the call too; the text and title it copies are checked after the box is gone.
class TKinds : public ITblFieldKinds {
public:
    int FieldKind(const TTblField& field) override { return field.ColumnKind; }
};

TEST(TfDataSetWindow, AWrongColumnFormulaInTheWarningBox)
{
    TCommonWindowsScope windows;
    // Saved layouts go to the test's folder, not the working one.
    QTemporaryDir dir;
    RegisterDatFilePath(QStringLiteral("CONFIG.DAT"), dir.path() + '/');
    const auto unregister = qScopeGuard([] { RegisterDatFilePath(QStringLiteral("CONFIG.DAT"), QString()); });
    TKinds kinds;
    TServiceScope<ITblFieldKinds> kindsScope{&kinds};
    RegisterDataSetFormulas();
    TTblInfo info;
    info.Alias = info.TableName = "DOC";
    info.ServerType = 4;
    TTblField* sum = info.Fields.Add();
    sum->Alias = sum->FieldName = "SUM";
    sum->FieldType = 0;
    TXTable table;
    table.SetTblInfo(&info);
    TTfInfo form;
    form.Alias = "DOC_FORM";
    TTfColumn* good = form.Columns.Add();
    good->ColumnKind = 1;
    good->Title = "Двойная";
    good->Formula = "SUM * 2";
    TTfColumn* bad = form.Columns.Add();
    bad->ColumnKind = 1;
    bad->Title = "Ошибочная";
    // NOPE is no field of the table, so of the three formulas only this one fails to compile.
    bad->Formula = "SUM * NOPE";
    TTfColumn* qualified = form.Columns.Add();
    qualified->ColumnKind = 1;
    qualified->Title = "По имени таблицы";
    qualified->Formula = "DOC.SUM * 2";

    QMainWindow main;
    main.resize(400, 300);
    main.show();
    QApplication::setActiveWindow(&main);
    QString text, title;
    int shown = 0;
    {
        TModalAnswerer<QMessageBox> answer([&](QMessageBox* box) {
            // Only the first box is recorded and pictured, but every box is counted and clicked
            // away, so a second warning fails the count below instead of blocking the test.
            if (++shown == 1) {
                text = box->text();
                title = box->windowTitle();
                EXPECT_EQ(box->icon(), QMessageBox::Warning);
                SaveScreenshot(box, QStringLiteral("tf_column_formula_warning"));
            }
            box->buttons().first()->click();
        });
        SetTfInfo(table, &form);
    }
    EXPECT_EQ(shown, 1) << "a name under the table's name compiles";
    ReleaseDataSetFormulas();
    EXPECT_EQ(title, "Таблица DOC. Мастер табличных форм");
    EXPECT_TRUE(text.startsWith("Ошибка в формуле колонки \"Ошибочная\".\n")) << text.toStdString();
    EXPECT_GT(text.size(), QString("Ошибка в формуле колонки \"Ошибочная\".\n").size()) << "with the compiler's words";
    EXPECT_EQ(table.WorkingTblInfo().TTblInfoBase::FindField("X_CALC1")->CalcExpression, "SUM * 2");
    // The broken formula is replaced by a string literal, so the column still exists and the
    // numbering goes on: the third column is X_CALC3, not X_CALC2.
    EXPECT_EQ(table.WorkingTblInfo().TTblInfoBase::FindField("X_CALC2")->CalcExpression, "\"???\"");
    EXPECT_EQ(table.WorkingTblInfo().TTblInfoBase::FindField("X_CALC3")->CalcExpression, "DOC.SUM * 2");
}

}  // namespace
