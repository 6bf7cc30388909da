#pragma once
// The message box on screen: a QMessageBox with the system's Russian button
// captions, in front of the active window (every other window disabled
// meanwhile) unless the caller named its owner.
#include "common/MessageBox.h"

int ShowWindowMessageBox(const TMessageBoxRequest& request);
// Follows which controls have the keyboard, so that a box gives it back to
// the user's place when it closes; on at start-up with the program's boxes.
void WatchKeyboardPlace(bool on);

// The box itself, once its owner is found and the other windows disabled;
// window tests lend a recorder here. Without one: the QMessageBox.
class IMessageBoxWindow : public IHook<int, const TMessageBoxRequest&> {
public:
    static QString ServiceName() { return QStringLiteral("Окно сообщения на экране"); }
};

// The QMessageBox, lent at start-up.
IMessageBoxWindow& QMessageBoxWindow();
