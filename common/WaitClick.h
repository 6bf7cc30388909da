#pragma once
// The program-wide stop request of operations that run under the wait
// window: the wait window's own, lent with it at start-up; a test lends its
// own for a scope (TServiceScope).
#include "common/Service.h"
#include "common/WaitBox.h"

#include <QString>

class TWaitClick {
public:
    static QString ServiceName() { return QStringLiteral("Запрос остановки"); }
    static constexpr bool Optional = true;

    bool Stopped = false;
    bool FinishCurrent = false;
    QString Question;

    // Resets the request; mode 0 stops at once, 1 asks, 2 asks and finishes
    // the current item.
    TNotifyEvent GetCancelHandler(int mode);
    void AskStop(QObject* sender);
};

// The stop request lent; without one, a request that is never stopped.
TWaitClick& WaitClick();
