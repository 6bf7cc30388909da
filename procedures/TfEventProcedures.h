#pragma once
// Lends the table data set the runner of its table-form event procedures.
void RegisterTfEventProcedures();
void ReleaseTfEventProcedures();
