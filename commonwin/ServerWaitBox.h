#pragma once
// The wait box over a call of a database server that has not answered yet:
// the windows go on painting, and its cancel button and Esc end the call.

class TfrmWait;

// Lends the box to the data-access layer (start-up; window tests).
void RegisterServerWaitBox();
void ReleaseServerWaitBox();
// The box while it shows, else null.
TfrmWait* ShownServerWaitBox();
