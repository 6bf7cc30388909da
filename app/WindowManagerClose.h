#pragma once
// The window manager's close of the main window (its title bar's button, a
// task bar's close) while a modal window runs over it. Qt drops that request
// for a window a modal one blocks before the program sees it, so that each
// close of the main window looked ignored; here it is taken from the X
// server's events and the main window closes as its own close does: the
// modal windows first, each through its own close query, once the program
// waits for the user again.
#include <QAbstractNativeEventFilter>
#include <QObject>

#include <cstdint>

class QWidget;

class TWindowManagerClose : public QObject, public QAbstractNativeEventFilter {
public:
    // Watches for the window's lifetime; on other window systems, nothing.
    explicit TWindowManagerClose(QWidget* mainWindow);
    ~TWindowManagerClose() override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void CloseMainWindow();

    QWidget* m_main;
    std::uint32_t m_protocols = 0;
    std::uint32_t m_deleteWindow = 0;
    bool m_pending = false;
    bool m_closing = false;
};
