#pragma once
// A window's place and size kept in the registry under
// "Software\Talvek\SQL\Settings" as "left,top,width,height".
#include <QList>
#include <QRect>
#include <QString>

class QWidget;

// Another key may be named for windows that keep their place elsewhere.
void SaveWindowPlacement(const QWidget* window, const QString& valueName, const QString& keyPath = QString());
// Puts the kept place back, on the screen; a value that is not four numbers,
// or a size below 100 by 100, leaves the window as it is.
void RestoreWindowPlacement(QWidget* window, const QString& valueName, const QString& keyPath = QString());
// The rectangle moved, and shrunk where it must, to lie on one screen.
QRect FitOnScreen(const QRect& rect, const QWidget* window);
// Further numbers of a window kept beside its place (column widths), as
// "a,b,...". Restoring gives them only when there are exactly count whole
// numbers, else nothing.
void SaveWindowNumbers(const QString& valueName, const QList<int>& numbers);
QList<int> RestoreWindowNumbers(const QString& valueName, int count);

// A setting of the user's windows saved: a failed save is shown to the
// user, never raised out of the window's event.
void SaveSetting(const QString& keyPath, const QString& name, const QString& value);

// The width a window needs to show its whole title in the title bar: the
// title in the application font in bold (the window system's own font is a
// fair match) with room for the icon and the three buttons beside it.
int TitleBarWidth(const QWidget* window);
// The same as far as the window's screen allows: the width a window widens to.
int TitleWidthOnScreen(const QWidget* window);
// Widens a window too narrow for its whole title, as far as the screen
// allows, so that the window system does not cut the title short.
void WidenToTitle(QWidget* window);
