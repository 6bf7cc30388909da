/*
 * Holds the stop flag that a cancel click sets and a running operation can read. GetCancelHandler
 * prepares the request and returns the handler, which calls AskStop.
 */
#include "common/WaitClick.h"

#include "common/MessageBox.h"

TWaitClick& WaitClick()
{
    if (TWaitClick* request = TService<TWaitClick>::Find())
        return *request;
    // Without the wait window nobody can ask to stop: a request that is
    // never stopped, fresh at every call.
    static TWaitClick none;
    // Wiped at each call, so a Stopped set through an earlier reference does not linger.
    none = TWaitClick();
    return none;
}

TNotifyEvent TWaitClick::GetCancelHandler(int mode)
{
    Stopped = false;
    FinishCurrent = mode == 2;
    if (mode == 0)
        Question.clear();
    else if (mode == 1)
        Question = QStringLiteral("Вы действительно хотите прервать обработку?");
    else
        Question = QStringLiteral("Вы действительно хотите прервать обработку?\n(текущая строка будет обработана до конца)");
    // The handler keeps a bare pointer to this object, which must outlive it.
    return [this](QObject* sender) { AskStop(sender); };
}

void TWaitClick::AskStop(QObject*)
{
    if (Question.isEmpty()) {
        Stopped = true;
        return;
    }
    HideWaitWindow();
    const int answer = ShowMessageBox(Question, QString(), MB_YESNO | MB_ICONQUESTION);
    Stopped = answer == IDYES;
    // After a yes in mode 1 the window stays hidden.
    if (!Stopped || FinishCurrent)
        ShowWaitWindow(true);
}
