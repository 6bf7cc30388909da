/*
 * Keeps one shared wait window on screen with a stack of messages, of which the last is shown.
 * PushLevel creates the window when needed and adds or replaces a message; PopLevel goes back to
 * the one below or closes the window. While a window with an owner is visible, other windows are
 * disabled, and two lists remember them for enabling later; the lists being non-empty also serves
 * as the flag that this was done. TWaitWindow passes the service calls on to these functions, and
 * g_wait is null whenever there is no window.
 */
#include "commonwin/WaitBox.h"

#include "commonwin/FrmWait.h"
#include "commonwin/Progress.h"
#include "commonwin/TaskWindows.h"
#include "platform/Exception.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QPushButton>

namespace {

// True while an override cursor set here is in force. There is at most one, so a single restore
// takes it off and a repeated arrow does nothing.
bool g_ownOverride = false;

// Becomes null by itself when the window is destroyed along with its parent form.
QPointer<TfrmWait> g_wait;
TTaskWindowList g_disabled;
// Children of the embedding form disabled beside the top-level windows: a
// child of a disabled form could not take the cancel click.
TTaskWindowList g_disabledChildren;

void ApplyCursor(Qt::CursorShape cursor)
{
    if (!qApp)
        return;
    if (cursor == Qt::ArrowCursor) {
        if (g_ownOverride) {
            QGuiApplication::restoreOverrideCursor();
            g_ownOverride = false;
        }
    } else if (g_ownOverride) {
        // Changes the cursor in place; setting it again would stack a second one, which the single
        // restore would leave behind.
        QGuiApplication::changeOverrideCursor(cursor);
    } else {
        QGuiApplication::setOverrideCursor(cursor);
        g_ownOverride = true;
    }
}

QMainWindow* WaitBoxMainForm()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<QMainWindow*>(w))
            return m;
    return nullptr;
}

// An owner inside an MDI child leads to the main window if one is found, any other owner to its
// own top-level window. The owner must not be null.
QWidget* EmbeddingForm(QWidget* owner)
{
    QWidget* form = owner;
    for (QWidget* p = owner; p; p = p->parentWidget()) {
        if (qobject_cast<QMdiSubWindow*>(p)) {
            if (QMainWindow* main = WaitBoxMainForm())
                return main;
            break;
        }
    }
    return form->window();
}

bool TaskWindowsDisabled()
{
    return !g_disabled.isEmpty() || !g_disabledChildren.isEmpty();
}

void DisableAroundWait()
{
    QWidget* form = g_wait->parentWidget();
    g_disabled = DisableTaskWindows({form ? form->window() : nullptr, g_wait.data()});
    if (form) {
        // Read before the loop, because disabling a widget takes the focus away from it.
        QWidget* focus = form->window()->focusWidget();
        for (QObject* o : form->children()) {
            auto* child = qobject_cast<QWidget*>(o);
            // Children that were disabled already are left out of the list, so that they are not
            // enabled by mistake afterwards.
            if (!child || child == g_wait || child->isWindow() || !child->isEnabled())
                continue;
            const bool holds = focus && (focus == child || child->isAncestorOf(focus));
            child->setEnabled(false);
            g_disabledChildren.append(TTaskWindow{child, holds ? focus : nullptr});
        }
    }
}

void EnableAroundWait()
{
    EnableTaskWindows(g_disabled);
    EnableTaskWindows(g_disabledChildren);
    if (g_wait && g_wait->parentWidget())
        g_wait->parentWidget()->window()->activateWindow();
}

void ProcessPending()
{
    // The window's button is there to be clicked, so the pointer turns into an arrow before the
    // pending events are handled.
    if (g_wait && !g_wait->isHidden() && !g_wait->BitBtn1->isHidden())
        SetScreenCursor(Qt::ArrowCursor);
    QCoreApplication::processEvents();
}

void CloseWindow()
{
    if (!g_wait)
        return;
    // The other windows come back before the wait window goes, so that there is an enabled one to
    // take the activation.
    if (TaskWindowsDisabled())
        EnableAroundWait();
    TfrmWait* w = g_wait;
    // Cleared before hiding, so that a call arriving meanwhile finds no window, and a new message
    // gets a new window even while the old one awaits its deletion.
    g_wait = nullptr;
    w->hide();
    // Closed from inside its own cancel button: delete once the click is over.
    if (w->CancelInProgress())
        w->deleteLater();
    else
        delete w;
}

// Needs a non-empty stack. The status line is not kept per message, so it starts blank again.
void ShowTop()
{
    const TfrmWait::TStekItem& top = g_wait->Stek.last();
    g_wait->InstallCancel(top.OnCancel);
    g_wait->Lcaption->setText(top.Text);
    g_wait->LCurStr->clear();
}

// A new or replaced message level; the window is created and shown when needed.
void PushLevel(const QString& text, bool all, QObject* ownerObject, const TNotifyEvent& onCancel)
{
    auto* owner = qobject_cast<QWidget*>(ownerObject);
    if (!g_wait) {
        // The owner matters for the parent only here; later messages keep the window where it is.
        g_wait = owner ? new TfrmWait(EmbeddingForm(owner)) : new TfrmWait();
    }
    g_wait->Lcaption->setText(text);
    g_wait->LCurStr->clear();
    g_wait->InstallCancel(onCancel);
    // With the stack at A, pushing B gives A, B when all is set and just B when it is not.
    if (!g_wait->Stek.isEmpty() && !all)
        g_wait->Stek.removeLast();
    g_wait->Stek.append({text, onCancel});
    if (g_wait->isHidden()) {
        // Disabling twice would assign a new list over g_disabled and lose the windows noted
        // first.
        if (owner && !TaskWindowsDisabled())
            DisableAroundWait();
        g_wait->show();
        g_wait->raise();
    }
}

void PopLevel(bool all)
{
    if (!g_wait->Stek.isEmpty())
        g_wait->Stek.removeLast();
    if (g_wait->Stek.isEmpty() || all)
        CloseWindow();
    else
        ShowTop();
}

void ShowWindow(bool show)
{
    // Nothing to do when the window already is as asked. Hiding keeps the stack, so showing it
    // again brings back the same message.
    if (!g_wait || g_wait->isHidden() == !show)
        return;
    if (!show) {
        if (TaskWindowsDisabled())
            EnableAroundWait();
    } else if (g_wait->IsEmbedded() && !TaskWindowsDisabled()) {
        DisableAroundWait();
    }
    g_wait->setVisible(show);
    // Lets the change be painted before the caller goes on with its long work.
    QCoreApplication::processEvents();
}

class TWaitWindow : public IWaitWindow {
public:
    void PushLevel(const QString& text, bool all, QObject* owner, const TNotifyEvent& onCancel) override
    {
        ::PushLevel(text, all, owner, onCancel);
    }
    void PopLevel(bool all) override
    {
        if (g_wait)
            ::PopLevel(all);
    }
    void SetStatus(const QString& text) override
    {
        if (g_wait && !g_wait->isHidden())
            g_wait->LCurStr->setText(text);
    }
    void ShowWindow(bool show) override { ::ShowWindow(show); }
    bool Exists() const override { return g_wait; }
    bool Shown() const override { return g_wait && !g_wait->isHidden(); }
    void ProcessPending() override { ::ProcessPending(); }
    void ApplyCursor(Qt::CursorShape cursor) override { ::ApplyCursor(cursor); }
};
TWaitWindow g_window;

} // namespace

TfrmWait* WaitWindow()
{
    return g_wait;
}

void DestroyWaitWindow()
{
    CloseWindow();
}

void RegisterWaitWindow()
{
    // Static, as the registered address has to outlive this call.
    static TWaitClick stopRequest;
    TService<TWaitClick>::Register(&stopRequest);
    // Without a widget application the requests stay without a window.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    TService<IWaitWindow>::Register(&g_window);
}

void ReleaseWaitWindow()
{
    DestroyWaitWindow();
    TService<IWaitWindow>::Unregister(&g_window);
}
