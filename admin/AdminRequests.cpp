#include "admin/AdminRequests.h"

bool RequestLogon(TLogonEntries& entries)
{
    ILogonRequest* request = TService<ILogonRequest>::Find();
    return request && request->AskLogon(entries);
}

bool RequestPassword(TPasswordEntries& entries)
{
    IPasswordRequest* request = TService<IPasswordRequest>::Find();
    return request && request->AskPassword(entries);
}

int RequestChoice(const TChoiceQuestion& question)
{
    IChoiceRequest* request = TService<IChoiceRequest>::Find();
    return request ? request->Call(question) : -1;
}
