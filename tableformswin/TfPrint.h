#pragma once
// The print-form entries of a table form's print command: the document of
// the current row, or one document for every marked or filtered row,
// printed through the print forms' document print.
class TTfInfo;
class TXTable;

// Row scope 1 the current row, 2 all marked or filtered rows. A table form
// without a visible row raises table error 16011. True when a document ran.
bool PrintTableFormDocument(TTfInfo& info, TXTable& dataSet, int rowScope);
