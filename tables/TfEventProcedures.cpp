/*
 * Passes the run on only for a TXTable; any other object, or null, succeeds just for a blank name.
 */
#include "tables/TfEventProcedures.h"

#include "tables/XTable.h"

bool ITfEventProcedures::RunTfEventProcedure(const QString& procedure, TDataSet* object, const TTfEventRun& run)
{
    auto* table = dynamic_cast<TXTable*>(object);
    if (!table)
        return procedure.trimmed().isEmpty();
    return RunTfEventProcedure(procedure, *table, run.Tolerant);
}
