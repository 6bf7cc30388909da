#pragma once
// The question of a period of time: a begin and an end date, each of which
// may be allowed to stay empty, and an optional check box. The window
// library asks it in the period dialog; tests answer it in code.
#include "common/NullDate.h"
#include "common/Service.h"

#include <QString>

struct TPeriodQuestion {
    QString Caption;
    QString Description;
    // Empty: " Период времени ".
    QString GroupCaption;
    QString OkCaption;
    // Empty: no check box.
    QString FlagCaption;
    int HelpContext = 0;
    bool BeginMayBeEmpty = false;
    bool EndMayBeEmpty = false;
    // In: shown; out: confirmed.
    TNullDate Begin;
    TNullDate End;
    bool Flag = false;
};

class IPeriodRequest : public IHook<bool, TPeriodQuestion&> {
public:
    static QString ServiceName() { return QStringLiteral("Окно ввода периода"); }
};
// True when confirmed; false (nothing changed) when cancelled or when no one
// is registered to ask.
bool RequestPeriod(TPeriodQuestion& question);
