#pragma once
// Lends screen forms the runner of business procedures named by place
// actions ("<BP.DAT>").
#include "screenforms/PlaceActions.h"

class TBPPlaceActionRunner : public IBPActionRunner {
public:
    bool HasProcedure(const QString& alias) override;
    void Run(TBPActionCall& call) override;
    QString RunButtonProcedure(const QString& commandText, TMasOb& places) override;
    QString RunGridProcedure(const QString& text, TXTable& dataSet, TMasOb& places) override;
};

void RegisterBPPlaceActions();
void ReleaseBPPlaceActions();
