#pragma once
// The system procedures whose operations the logic folders up to this one
// hold; the window folders register theirs beside.
#include "common/Registration.h"

[[nodiscard]] TRegistrations AdminSystemProcedures();
void RegisterAdminSystemProcedures();
void ReleaseAdminSystemProcedures();
