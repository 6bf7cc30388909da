#pragma once
#include <QLocale>

// Puts the common dialogs on screen: message boxes, file dialogs, protocols
// and the value prompt, which the lower folders only ask for; labels and
// hints show their texts as plain text, never as markup. Start-up
// installs them once a widget application exists; a console run keeps the
// error-stream fallbacks.
void RegisterCommonWindows();
void ReleaseCommonWindows();

// Numbers, sizes and dates shown in the windows (file dialogs, chart axes):
// Russian whatever the machine's locale, without group separators, as the
// grids write numbers. Only for showing: files and SQL keep their own forms.
QLocale WindowsLocale();

// The common windows for the length of a scope (window tests).
class TCommonWindowsScope {
public:
    TCommonWindowsScope() { RegisterCommonWindows(); }
    ~TCommonWindowsScope() { ReleaseCommonWindows(); }
    TCommonWindowsScope(const TCommonWindowsScope&) = delete;
    TCommonWindowsScope& operator=(const TCommonWindowsScope&) = delete;
};
