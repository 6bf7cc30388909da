#pragma once
// Busy indicators as requests: cursor scopes, and the one shared wait window
// with its stack of message levels, driven by TWaitBox or by WaitMessage.
// The window library shows them (it registers IWaitWindow); without it, in a
// console run or a logic test, the boxes keep their own count and show
// nothing.
#include "common/Service.h"

#include <QPointer>
#include <QString>
#include <Qt>

#include <functional>

class QObject;

// An event handler bound to its object; called with the control that fired.
using TNotifyEvent = std::function<void(QObject* sender)>;

// What the window library does for the wait requests.
class IWaitWindow {
public:
    static QString ServiceName() { return QStringLiteral("Окно ожидания"); }
    virtual ~IWaitWindow() = default;
    // A new level on top (all) or one that replaces the top level; the
    // window comes up when needed, over the owner's form when one is given.
    virtual void PushLevel(const QString& text, bool all, QObject* owner, const TNotifyEvent& onCancel) = 0;
    // Ends the top level (every level with all); the window closes with the
    // last one.
    virtual void PopLevel(bool all) = 0;
    virtual void SetStatus(const QString& text) = 0;
    virtual void ShowWindow(bool show) = 0;
    // Whether the window exists at all, and whether it is on screen.
    virtual bool Exists() const = 0;
    virtual bool Shown() const = 0;
    // Lets the window paint and take a cancel click.
    virtual void ProcessPending() = 0;
    virtual void ApplyCursor(Qt::CursorShape cursor) = 0;
};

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
    explicit TWaitBox(TNotifyEvent onCancel = {}, QObject* owner = nullptr);
    explicit TWaitBox(const QString& text, TNotifyEvent onCancel = {}, QObject* owner = nullptr);
    TWaitBox(const QString& text, const QString& status, TNotifyEvent onCancel = {},
             QObject* owner = nullptr);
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
    QPointer<QObject> m_owner;
};

constexpr int WAIT_STATUS = 0;
constexpr int WAIT_MESSAGE = 1;

// mode 1: a non-empty text replaces the top level (or goes on top with
// all); an empty text ends the top level (or every level with all).
// mode 0: the status line.
void WaitMessage(const QString& text, int mode = WAIT_MESSAGE, bool all = false,
                 QObject* owner = nullptr, TNotifyEvent onCancel = {});
void PushWaitMessage(const QString& text, QObject* owner = nullptr, TNotifyEvent onCancel = {});
void ShowWaitWindow(bool show);
void HideWaitWindow();
bool IsWaitWindowShown();
