#pragma once
// Every command of the main window's menu runs through here: an error that
// escapes a command is shown to the user and the program goes on. Nothing
// may leave an event handler, or Qt ends the program.
#include <functional>

class QWidget;

void RunMenuCommand(QWidget* owner, const std::function<void()>& command);
