/*
 * Hands its callers one shared settings object, built at the first call.
 */
#include "database/CallRestrCond.h"

TCallRestrCond& CallRestrCond()
{
    static TCallRestrCond settings;
    return settings;
}
