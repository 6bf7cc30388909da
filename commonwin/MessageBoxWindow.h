#pragma once
// The message box on screen: a QMessageBox with the system's Russian button
// captions, in front of the active window (every other window disabled
// meanwhile) unless the caller named its owner.
#include "common/MessageBox.h"

int ShowWindowMessageBox(const TMessageBoxRequest& request);

// The box itself, once its owner is found and the other windows disabled;
// window tests lend a recorder here. Without one: the QMessageBox.
class IMessageBoxWindow : public IHook<int, const TMessageBoxRequest&> {
public:
    static QString ServiceName() { return QStringLiteral("Окно сообщения на экране"); }
};

// The QMessageBox, lent at start-up.
IMessageBoxWindow& QMessageBoxWindow();
