#pragma once
// The message box on screen: a QMessageBox with the system's Russian button
// captions, in front of the active window (every other window disabled
// meanwhile) unless the caller named its owner.
#include "common/MessageBox.h"

int ShowWindowMessageBox(const TMessageBoxRequest& request);

// The box itself, once its owner is found and the other windows disabled;
// window tests put a recorder here. Returns the previous one (empty: the
// QMessageBox).
TMessageBoxPresenter SetMessageBoxWindow(TMessageBoxPresenter box);
