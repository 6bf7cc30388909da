#pragma once
// Lends the documents' windows: the month and quarter pickers and the
// calendar's date picker to the value dialogs of the input controls, and
// the choice among a register's documents of one number to the document
// search. Start-up registers them.
void RegisterDocumentsWindows();
void ReleaseDocumentsWindows();
