#pragma once
// Keys an administration window answers wherever its focus is, when the
// control holding the focus leaves them; and the framework's help file that
// their help buttons and F1 open.
#include <functional>

class QWidget;

void BindWindowKey(QWidget* window, int key, std::function<void()> action);
// "..\help\Talvek2.chm" at the context.
void ShowFrameworkHelp(QWidget* owner, int context);
// F1 opens the framework's help at the context.
void BindHelpKey(QWidget* window, int context);
