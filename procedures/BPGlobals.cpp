/*
 * Gives callers the catalogue's own tables by reference, not a copy.
 */
#include "procedures/BPGlobals.h"

#include "procedures/BPMan.h"

TBPGlobalTables& BPGlobalTables()
{
    return GlobalBPMan().Tables();
}
