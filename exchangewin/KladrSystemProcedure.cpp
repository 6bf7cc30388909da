#include "exchangewin/KladrSystemProcedure.h"

#include "admin/MenuAdmin.h"
#include "exchangewin/FImportKladr.h"

namespace {

TRegistrations Procedures()
{
    TRegistrations r;
    r.push_back(RegisterSystemProcedure(27, [] { RunKladrImport(); }));
    return r;
}

}  // namespace

void RegisterKladrSystemProcedure()
{
    TStartupTokens<Procedures>::Register();
}

void ReleaseKladrSystemProcedure()
{
    TStartupTokens<Procedures>::Release();
}
