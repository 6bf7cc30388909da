#include "procedures/BPGlobals.h"

TBPGlobalTables& BPGlobalTables()
{
    static TBPGlobalTables tables;
    return tables;
}
