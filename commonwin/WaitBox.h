#pragma once
// Busy indicators: cursor scopes, and the one shared wait window with its
// stack of message levels, driven by TWaitBox or by WaitMessage.
#include <QPointer>
#include <QString>
#include <Qt>

#include <functional>

class QObject;
class QWidget;
class TfrmWait;

// An event handler bound to its object; called with the control that fired.
using TNotifyEvent = std::function<void(QObject* sender)>;

// The program-wide screen cursor: the arrow means no override.
Qt::CursorShape GetScreenCursor();
void SetScreenCursor(Qt::CursorShape cursor);

// Sets the wait or the arrow cursor at once, leaving the screen cursor
// setting as it is (its next change shows it again).
void SetHourglassCursor();
void SetArrowCursor();

class TShowCursor {
public:
    explicit TShowCursor(Qt::CursorShape cursor, bool set = true);
    virtual ~TShowCursor();
    TShowCursor(const TShowCursor&) = delete;
    TShowCursor& operator=(const TShowCursor&) = delete;

private:
    Qt::CursorShape m_saved;
};

class TWaitCursor : public TShowCursor {
public:
    explicit TWaitCursor(bool set = true) : TShowCursor(Qt::WaitCursor, set) {}
};

class TWaitBox {
public:
    // Without a cancel handler the hourglass shows for the box's lifetime.
    explicit TWaitBox(TNotifyEvent onCancel = {}, QWidget* owner = nullptr);
    explicit TWaitBox(const QString& text, TNotifyEvent onCancel = {}, QWidget* owner = nullptr);
    TWaitBox(const QString& text, const QString& status, TNotifyEvent onCancel = {},
             QWidget* owner = nullptr);
    // Pops its levels and closes the shared window, also when an outer box
    // still lives.
    virtual ~TWaitBox();
    TWaitBox(const TWaitBox&) = delete;
    TWaitBox& operator=(const TWaitBox&) = delete;

    void Push(const QString& text);
    // Raises "TWaitBox - stack underflow" when this box pushed nothing.
    void Pop();
    void SetText(const QString& text);
    void PopAll();
    void SetStatus(const QString& text);
    void SetVisible(bool visible);
    void Hide();
    int Levels() const { return m_levels; }

private:
    int m_levels = 0;
    TNotifyEvent m_onCancel;
    TWaitCursor m_cursor;
    QPointer<QWidget> m_owner;
};

constexpr int WAIT_STATUS = 0;
constexpr int WAIT_MESSAGE = 1;

// mode 1: a non-empty text replaces the top level (or goes on top with
// all); an empty text ends the top level (or every level with all).
// mode 0: the status line.
void WaitMessage(const QString& text, int mode = WAIT_MESSAGE, bool all = false,
                 QWidget* owner = nullptr, TNotifyEvent onCancel = {});
void PushWaitMessage(const QString& text, QWidget* owner = nullptr, TNotifyEvent onCancel = {});
void ShowWaitWindow(bool show);
void HideWaitWindow();
bool IsWaitWindowShown();
// The shared window, null when no message is shown.
TfrmWait* WaitWindow();
// Called by the finaliser: destroys a window that is still there.
void DestroyWaitWindow();
