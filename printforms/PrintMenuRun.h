#pragma once
// The print menu shown and run for a window with a grid (IGridOwner).
#include "printforms/PrintMenu.h"

#include <functional>

class QObject;
class TXReport;

// Given each report before it is built; false stops.
using TPrintMenuPrepare = std::function<bool(TXReport&)>;

// −1 cancelled, nothing to choose or an error; 0 the standard report;
// 1 a print form; 2 a template or procedure; n + 2 the caller's entry n
// (+100 with "*" and MS Excel).
int ShowPrintMenu(QObject* owner, int mode, const QString& items, bool typePrint,
                  const TPrintMenuPrepare& prepare = {});

// The dialog the menu asks with; a test answers it. Index −1 cancels.
struct TPrintMenuAsk {
    bool PrintChoice = false;
    QString Caption, Question;
    QStringList Alternatives;
    std::vector<TPrintMenuEntry> Entries;
    int Preselected = 0;
};
using TPrintMenuDialog = std::function<int(const TPrintMenuAsk& ask, TPrintOutput& output)>;
void SetPrintMenuDialog(TPrintMenuDialog dialog);

// The last choice of the form, as the menu keeps it per operator.
QString PrintMenuLastChoice(const QString& alias);

void RegisterPrintMenu();
void ReleasePrintMenu();
