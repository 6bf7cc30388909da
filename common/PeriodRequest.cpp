/*
 * Passes the question to the registered period service, if there is one.
 */
#include "common/PeriodRequest.h"

bool RequestPeriod(TPeriodQuestion& question)
{
    IPeriodRequest* request = TService<IPeriodRequest>::Find();
    return request && request->Call(question);
}
