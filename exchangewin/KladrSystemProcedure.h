#pragma once
// The system procedure "Импорт КЛАДР".
void RegisterKladrSystemProcedure();
void ReleaseKladrSystemProcedure();
