/*
 * Passes the choice question to the registered service, if there is one.
 */
#include "common/ChoiceRequest.h"

int RequestChoice(const TChoiceQuestion& question)
{
    IChoiceRequest* request = TService<IChoiceRequest>::Find();
    return request ? request->Call(question) : -1;
}
