/*
 * Each question goes to the service registered at that moment; the short-circuit keeps a null
 * pointer from being called.
 */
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
