#pragma once
// The wait box over a call of a database server that has not answered yet
// (ServerLane::IView): a modal window of its own in front of the window
// that waits; the windows go on painting, and its «Прервать», Esc and the
// window manager's close end the call.

class TfrmWait;

// Lends the box to the data-access layer (start-up; window tests).
void RegisterServerWaitBox();
void ReleaseServerWaitBox();
// The box while it shows, else null.
TfrmWait* ShownServerWaitBox();
