#pragma once
// The procedure class "BP_Period": a period asked of the user in the period
// dialog, each date allowed or not to stay empty, and a check box whose state
// may be bound to a configuration parameter.
#include "common/NullDate.h"
#include "procedures/BPObject.h"

class BP_Period : public TClsObject {
public:
    BP_Period();

    TNullDate BegDate;
    TNullDate EndDate;
    bool Flag = false;
    // The designation of the configuration parameter bound to the flag.
    QString Config;
    bool BegMayBeEmpty = false;
    bool EndMayBeEmpty = false;
};

class TValueList;
// "Input": caption, description, group caption, OK caption and flag caption,
// all optional. True when confirmed; the object (and the bound parameter)
// change only then. An error is shown and gives false.
bool RunPeriodInput(BP_Period& period, TValueList& args);

void RegisterPeriodClass();
