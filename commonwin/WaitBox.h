#pragma once
// The shared wait window behind the wait requests of common/WaitBox.h.
#include "common/WaitBox.h"

// Windows hand themselves to the wait requests as their owner.
#include <QWidget>

class TfrmWait;

// The shared window, null when no message is shown.
TfrmWait* WaitWindow();
// Called by the finaliser: destroys a window that is still there.
void DestroyWaitWindow();

// Puts the wait requests on screen (start-up and window tests).
void RegisterWaitWindow();
void ReleaseWaitWindow();
