#pragma once
// Lends the running screen forms: the interpreter behind the record screen
// forms of the table-form windows ("Экранная форма", F9) and of the
// procedures, and the opener of a screen form by its alias. Start-up
// registers them.
void RegisterScreenFormWindows();
void ReleaseScreenFormWindows();
