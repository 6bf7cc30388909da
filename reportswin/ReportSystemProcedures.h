#pragma once
// The system procedures of the report windows: "Настройка печати" and
// "Мастер отчетов".
void RegisterReportSystemProcedures();
void ReleaseReportSystemProcedures();
