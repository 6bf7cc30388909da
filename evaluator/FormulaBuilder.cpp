/*
 * Finds the lent formula builder and reports its absence, so callers need only test the pointer
 * for null.
 */
#include "evaluator/FormulaBuilder.h"

#include "common/MessageBox.h"
#include "common/Service.h"

IFormulaBuilder* FindFormulaBuilder()
{
    IFormulaBuilder* builder = TService<IFormulaBuilder>::Find();
    if (!builder)
        ShowMessageBox(QStringLiteral("Конструктор формул в этой программе недоступен"), IFormulaBuilder::ServiceName(),
                       MB_ICONEXCLAMATION);
    return builder;
}
