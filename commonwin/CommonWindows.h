#pragma once
#include <QLocale>
#include <QPoint>
#include <QString>

class QWidget;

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

// Shows a widget's hint at the point as every hint of the program is shown:
// one that looks like markup as its plain text (an unseen U+2060 after each
// "<" and "&"), so that Qt reads no picture or style sheet it names (a pipe
// or a device least of all). Whoever shows a hint of his own shows it
// through here, whatever was set up at start.
void ShowPlainHint(const QPoint& globalPos, const QString& hint, QWidget* widget);

// The common windows for the length of a scope (window tests).
class TCommonWindowsScope {
public:
    TCommonWindowsScope() { RegisterCommonWindows(); }
    ~TCommonWindowsScope() { ReleaseCommonWindows(); }
    TCommonWindowsScope(const TCommonWindowsScope&) = delete;
    TCommonWindowsScope& operator=(const TCommonWindowsScope&) = delete;
};
