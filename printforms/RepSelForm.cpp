/*
 * Names the dialog and converts its table to TDataSet where TXTable is complete.
 */
#include "printforms/RepSelForm.h"

#include "tables/XTable.h"

TRepSelForm::TRepSelForm(QWidget* owner) : TKGetForm(owner)
{
    setObjectName(QStringLiteral("RepSelForm"));
    setWindowTitle(QStringLiteral("RepSelForm"));
}

TDataSet* TRepSelForm::GridDataSet() const
{
    return DataSet;
}
