#pragma once
// Modal choices among a few alternatives: AskChoice, the print variant with
// a printer and a second output, and a plain list.
#include "commonwin/WaitBox.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Alternatives are one text, one alternative a line. Bit i of the mask
// disables alternative i. The chosen index, or -1 when cancelled.
int AskChoice(const QString& caption, const QString& question, const QString& alternatives,
              int defaultIndex = 0, int helpContext = 0, const QString& groupCaption = QString(),
              const QString& okCaption = QString(), quint32 disabledMask = 0, bool showCancel = true,
              bool digitKeys = false, bool autoWidth = false);

// One alternative of a print choice. Kinds 0, 3, 4 and 5 have a meaning for
// the dialog; ExcelMode 0 no second output, positive allowed, negative only.
struct TAskPrintItem {
    quint8 Kind = 0;
    QString Caption;
    void* Data = nullptr;
    qintptr ExcelMode = 0;
};

// What PrintChoiceClick keeps while the dialog runs: the items in the order
// of the alternatives, the default taken at the first call (-1 not yet, 0
// none, 1 printer, 2 second output) and whether the printer was enabled.
struct TPrintChoiceState {
    QList<TAskPrintItem*>* Items = nullptr;
    int DefaultMode = -1;
    bool OkEnabled = true;
};
void InitPrintChoiceState(TPrintChoiceState& state, QList<TAskPrintItem*>* items);

// excel in: the second output button is the default; out: it was pressed
// (false: the printer). The chosen index or -1.
int AskPrintChoice(const QString& caption, const QString& question, const QString& alternatives, bool& excel,
                   int defaultIndex = 0, const QString& excelCaption = QString(), TNotifyEvent onClick = {});
// The click handler of AskPrintChoice: enables the outputs of the selected
// alternative. The sender is the dialog's radio group.
void PrintChoiceClick(TPrintChoiceState& state, QObject* sender);
void FreePrintItems(QList<TAskPrintItem*>& items);

int SelectFromList(const QStringList& items, const QString& prompt = QString(), int initialIndex = 0);
