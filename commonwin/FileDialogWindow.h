#pragma once
// The folder, open and save dialogs on screen (QFileDialog), every other
// window waiting when the request asks for it.
#include "common/FileDialogs.h"

bool PresentFileDialog(TFileDialogRequest& request);

// The dialog itself, inside the waiting of the other windows; window tests put
// a recorder here. Returns the previous one (empty: the QFileDialog).
TFileDialogPresenter SetFileDialogWindow(TFileDialogPresenter dialog);
