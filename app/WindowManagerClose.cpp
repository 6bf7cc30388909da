#include "app/WindowManagerClose.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QGuiApplication>
#include <QScopedValueRollback>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

xcb_atom_t ExistingAtom(xcb_connection_t* connection, const char* name)
{
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

}  // namespace

TWindowManagerClose::TWindowManagerClose(QWidget* mainWindow) : QObject(mainWindow), m_main(mainWindow)
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    m_protocols = ExistingAtom(connection, "WM_PROTOCOLS");
    m_deleteWindow = ExistingAtom(connection, "WM_DELETE_WINDOW");
    if (m_protocols != XCB_ATOM_NONE && m_deleteWindow != XCB_ATOM_NONE)
        app->installNativeEventFilter(this);
}

TWindowManagerClose::~TWindowManagerClose()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
}

bool TWindowManagerClose::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
        return false;
    const auto* request = static_cast<const xcb_client_message_event_t*>(message);
    if (request->format != 32 || request->type != m_protocols || request->data.data32[0] != m_deleteWindow)
        return false;
    // Without a modal window Qt delivers the close itself.
    if (!QGuiApplication::modalWindow() || request->window != m_main->internalWinId())
        return false;
    // When the program waits for the user again, from the event loop: a run
    // that shows its progress over a modal window goes on to its end (or its
    // own question) first, and the close queries may show boxes of their own.
    if (!m_pending) {
        m_pending = true;
        connect(
            QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            [this] { QMetaObject::invokeMethod(this, [this] { CloseMainWindow(); }, Qt::QueuedConnection); },
            Qt::SingleShotConnection);
    }
    return true;
}

void TWindowManagerClose::CloseMainWindow()
{
    m_pending = false;
    // Asked again while the close queries run: their window is shown.
    if (m_closing) {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            modal->raise();
            modal->activateWindow();
        }
        return;
    }
    const QScopedValueRollback<bool> closing(m_closing, true);
    m_main->close();
}
