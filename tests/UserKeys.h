#pragma once
// Keys as the user presses them. Under a window manager (the "/wm" CTest
// entries) they go through the X server (xdotool) to whatever window and
// control really have the keyboard, so that a focus the manager moved is
// met as the user meets it; offscreen, to the focused control of the active
// window. Either way the event loop turns until the key has arrived.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>

#include <algorithm>

// Whether keys reach the program through a real X server and its window
// manager.
inline bool UnderAWindowManager()
{
    static const bool real = QGuiApplication::platformName() == QLatin1String("xcb") &&
                             !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty();
    return real;
}

// The event loop turned until the condition holds. The bound is only for a
// fault: far past what any machine, however loaded, takes.
template <class F>
bool TurnUntil(F done, int ms = 30000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QTest::qWait(10);
    return done();
}

// The window the window manager says it made active (_NET_ACTIVE_WINDOW).
inline WId ManagersActiveWindow()
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")});
    if (!xdotool.waitForFinished(30000))
        return 0;
    return WId(xdotool.readAllStandardOutput().trimmed().toULongLong());
}

// The window has the keyboard and the window manager is done moving it:
// a manager activates a window a moment after Qt thinks it is active, and
// gives the focus wherever it likes meanwhile; it is done when it names the
// window its active one and Qt has had every event of the server since.
inline bool WaitUntilSettled(QWidget* window, int ms = 30000)
{
    QElapsedTimer clock;
    clock.start();
    bool active = TurnUntil([&] { return QApplication::activeWindow() == window; }, ms);
    if (UnderAWindowManager()) {
        active = active && TurnUntil(
                               [&] {
                                   QGuiApplication::sync();
                                   return ManagersActiveWindow() == window->winId() &&
                                          QApplication::activeWindow() == window;
                               },
                               int(std::max<qint64>(0, ms - clock.elapsed())));
        QGuiApplication::sync();
    }
    return active && QApplication::activeWindow() == window;
}

namespace UserKeysDetail {

inline QString KeyName(Qt::Key key)
{
    switch (key) {
    case Qt::Key_Return: return QStringLiteral("Return");
    case Qt::Key_Enter: return QStringLiteral("KP_Enter");
    case Qt::Key_Escape: return QStringLiteral("Escape");
    case Qt::Key_Tab: return QStringLiteral("Tab");
    case Qt::Key_Backtab: return QStringLiteral("shift+Tab");
    case Qt::Key_Space: return QStringLiteral("space");
    case Qt::Key_Up: return QStringLiteral("Up");
    case Qt::Key_Down: return QStringLiteral("Down");
    case Qt::Key_Left: return QStringLiteral("Left");
    case Qt::Key_Right: return QStringLiteral("Right");
    default: break;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return QStringLiteral("F%1").arg(int(key - Qt::Key_F1) + 1);
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return QString(QChar(key)).toLower();
    ADD_FAILURE() << "no X name for the key " << int(key);
    return {};
}

}  // namespace UserKeysDetail

// One press and release of the key with its modifiers, where the keyboard
// really is.
inline void PressUserKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    if (!UnderAWindowManager()) {
        QWidget* target = QApplication::activePopupWidget();
        if (!target)
            target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
        ASSERT_NE(target, nullptr) << "no window has the keyboard";
        QTest::keyClick(target, key, modifiers);
        // What the key set going (a focus passed on later) is done too.
        QApplication::processEvents();
        return;
    }
    QString name = UserKeysDetail::KeyName(key);
    if (modifiers & Qt::ShiftModifier)
        name.prepend(QStringLiteral("shift+"));
    if (modifiers & Qt::AltModifier)
        name.prepend(QStringLiteral("alt+"));
    if (modifiers & Qt::ControlModifier)
        name.prepend(QStringLiteral("ctrl+"));
    // Sent from outside: the program's own event loop must run meanwhile
    // (a modal window the key opens runs it again inside).
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), name});
    TurnUntil([&] { return xdotool.state() == QProcess::NotRunning; });
    // The server made the key's events before it answers this round trip:
    // they are in and handled, and what they set going in Qt too.
    QGuiApplication::sync();
    QApplication::processEvents();
}

// A left click at the point of the widget as the user gives it: under a
// window manager through the X server (the manager and Qt give the focus
// before the widget hears the press), offscreen through Qt's own events.
inline void ClickUser(QWidget* widget, QPoint at)
{
    if (!UnderAWindowManager()) {
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at);
        QApplication::processEvents();
        return;
    }
    const QPoint global = widget->mapToGlobal(at);
    QProcess xdotool;
    // The server takes the move and the click in their order ("--sync" would
    // wait for ever where the pointer stands there already).
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(global.x()),
                                             QString::number(global.y()), QStringLiteral("click"),
                                             QStringLiteral("1")});
    TurnUntil([&] { return xdotool.state() == QProcess::NotRunning; }, 5000);
    QTest::qWait(100);
}
