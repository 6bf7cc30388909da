/*
 * Takes a generation window through its run: the run is queued on the event loop, status texts are
 * pushed to the screen while it works, and its outcome lands in the same label.
 */
#include "printforms/GenerationWindow.h"

#include "common/MessageBox.h"
#include "evaluator/EvalProt.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

void RunOnFirstShow(QWidget* window, bool& started, const std::function<void()>& action)
{
    // started belongs to the caller and is set before the timer fires, so a second show event in
    // between queues nothing.
    if (started)
        return;
    started = true;
    // from the event loop: the window is painted before the run
    QTimer::singleShot(0, window, action);
}

void ShowStatusNow(QLabel* status, const QString& text)
{
    status->setText(text);
    // Also delivers clicks and timers that are waiting, so their handlers can run in the middle of
    // the generation.
    QApplication::processEvents();
}

void ShowGenerationResult(QLabel* status, QPushButton* protocolButton, QPushButton* printButton,
                          const TEvalProt* protocol)
{
    QFont font = status->font();
    font.setBold(true);
    status->setFont(font);
    if (protocol) {
        status->setText(protocol->GetSummary());
        status->setStyleSheet(protocol->Errors() > 0 ? QStringLiteral("color: red") : QStringLiteral("color: maroon"));
        protocolButton->setVisible(true);
        protocolButton->setFocus();
    } else {
        status->setText(QStringLiteral("Документ сформирован"));
        if (printButton->isEnabled())
            printButton->setFocus();
    }
}

bool AskStopGeneration()
{
    return AskQuestion(QStringLiteral("Прервать формирование?"), QStringLiteral("Формирование документа"),
                       QStringLiteral("YN"), 1) == IDYES;
}
