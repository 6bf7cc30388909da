#include "printforms/RepSelForm.h"

TRepSelForm::TRepSelForm(QWidget* owner) : TKGetForm(owner)
{
    setObjectName(QStringLiteral("RepSelForm"));
    setWindowTitle(QStringLiteral("RepSelForm"));
}
