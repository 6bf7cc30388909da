/*
 * Ties system procedure number 27 to RunKladrImport; the release function gives up what the
 * register function took.
 */
#include "exchangewin/KladrSystemProcedure.h"

#include "admin/MenuAdmin.h"
#include "exchangewin/FImportKladr.h"

namespace {

TRegistrations Procedures()
{
    return RegisterSystemProcedures({{27, RunKladrImport}});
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
