#pragma once
// Windows busy with a business procedure run for one of their events. While
// locked a window refuses to close, refuses a second procedure started from
// its buttons, and keeps the work that others file for it until its last
// lock ends. Locks are kept by window object, nested, one list for the
// program; everything runs on the user-interface thread.
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TDataSet;

// Work filed for a locked window; it gets the sender it was filed with.
using TDeferredHandler = std::function<void(void* sender)>;

// A table-form window that closes itself when its current work ends.
class ITfPendingClose {
public:
    virtual ~ITfPendingClose() = default;
    virtual void SetPendingClose() = 0;
};

// "Для этой формы выполняется бизнес-процедура..." captioned with the
// window's caption; an empty text stands for "форму закрывать нельзя".
void ShowFormLockedMessage(QObject* window, const QString& text);

class TLockForms {
public:
    TLockForms();
    ~TLockForms();
    TLockForms(const TLockForms&) = delete;
    TLockForms& operator=(const TLockForms&) = delete;

    // True when the window may go on: a null window always, a free window
    // locked now, a locked one nested once more, except that a second run
    // started by a control is refused with a message.
    bool Lock(QObject* window, bool refuseSecondRun, bool deferClose);
    // At the last level the filed work runs in filing order, a remembered
    // close request reaches the window and its own close handling returns.
    void Unlock(QObject* window);
    // True when the window is locked: a close request is remembered (or
    // refused with a message when the lock does not defer closing) and the
    // handler is filed unless one of the same sender is filed already.
    bool Defer(QObject* window, void* sender, bool closeRequest, TDeferredHandler handler);
    // True, after telling the user the text, when the window is locked.
    bool CheckLocked(QObject* window, const QString& text);

    bool IsLocked(const QObject* window) const { return Find(window) != nullptr; }
    int LockCount(const QObject* window) const;
    int Count() const { return static_cast<int>(m_items.size()); }
    // Every lock goes, the windows' close handling restored; filed work is
    // dropped unrun.
    void Clear();

private:
    class TLockItem;
    std::vector<std::unique_ptr<TLockItem>> m_items;

    TLockItem* Find(const QObject* window) const;
};

// The program's list.
TLockForms& FormLocks();

bool DeferIfFormLocked(QObject* window, void* sender, bool closeRequest, TDeferredHandler handler);
bool IsOperationClosed(QObject* window, const QString& text);
// The window of a data set: its component's window, or the window holding
// the embedded table form it belongs to; null for anything else.
QObject* GetTableWindow(const TDataSet* dataSet);
bool IsTableOperationClosed(const TDataSet* dataSet, const QString& text);

// Holds a lock for a scope.
class TLockForm {
public:
    TLockForm(QObject* window, bool refuseSecondRun, bool deferClose);
    ~TLockForm();
    TLockForm(const TLockForm&) = delete;
    TLockForm& operator=(const TLockForm&) = delete;
    bool Acquired() const { return m_acquired; }

private:
    QPointer<QObject> m_window;
    QObject* m_key;
    bool m_acquired;
};

// Makes a button inert while the work it started runs: a push or tool
// button with a click handler keeps its look and its clicks reach nobody;
// any other control (a button without a handler too) is disabled.
class TControlDisabler {
public:
    explicit TControlDisabler(QObject* control);
    ~TControlDisabler();
    TControlDisabler(const TControlDisabler&) = delete;
    TControlDisabler& operator=(const TControlDisabler&) = delete;

private:
    QPointer<QObject> m_control;
    bool m_signalsWereBlocked = false;
    bool m_blockedSignals = false;
    bool m_savedEnabled = true;
    bool m_disabled = false;
};
