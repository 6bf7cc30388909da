#pragma once
// The table-form event procedures that a table data set runs (new record,
// before and after post, delete). The business-procedure language comes
// later and lends the runner at start-up.
#include "common/Service.h"

#include <QString>

class TXTable;

class ITfEventProcedures {
public:
    static QString ServiceName() { return QStringLiteral("Процедуры событий табличной формы"); }
    virtual ~ITfEventProcedures() = default;
    // Runs the procedure (its text when it holds a line break, else a
    // procedure alias) over the data set; true when it succeeded.
    virtual bool RunTfEventProcedure(const QString& procedure, TXTable& dataSet, bool quiet) = 0;
};
