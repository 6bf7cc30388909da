#pragma once
// Lends the documents' windows to the value dialogs of the input controls:
// the month and quarter pickers and the calendar's date picker. Start-up
// registers them.
void RegisterDocumentsWindows();
void ReleaseDocumentsWindows();
