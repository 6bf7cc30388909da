#pragma once
// A table form laid over a table data set: calculated, lookup and decoding
// columns added to its working description, column settings laid over the
// fields, and the form's conditions, events, settings section and row
// colouring taken into the data set.
class TTfCom;
class TTfInfo;
class TXTable;

// Calling it again removes the columns of the previous form first; with no
// form only that, and the data set is marked as configured from a form.
// The owner component, when given, is asked for the user's access once per
// binding and takes the data set. The form's saved layout is read into it.
void SetTfInfo(TXTable& table, TTfInfo* form, TTfCom* owner = nullptr);
