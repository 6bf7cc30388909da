#pragma once
// The calculation-month place GM_RAS of screen forms: a new month is checked
// and offered to the document's rows that hold the old one.
struct TAppContextRec;
class TMasOb;
class TMesto;
class TField;

// The field's text must be a month "yyyymm" or blank; raises "Здесь формат
// \"ггггмм\"" otherwise.
void ValidateMonthField(TField* field);

// Validation action: the month is checked; with the document's rows in the
// grid "GRIDS@TEMPTABLE" the user may carry it into the rows holding the old
// month (Yes), keep the rows (No) or take the change back (Cancel). The rows
// change in one transaction: a failure changes none.
void TGm_rasValidaction(TAppContextRec* context, void* info, TMesto* place, TMasOb* masOb);
