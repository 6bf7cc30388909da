#include "commonwin/WaitBox.h"

#include "commonwin/FrmWait.h"
#include "commonwin/TaskWindows.h"
#include "platform/Exception.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QPushButton>

namespace {

Qt::CursorShape g_screenCursor = Qt::ArrowCursor;
bool g_ownOverride = false;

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
        for (QObject* o : form->children()) {
            auto* child = qobject_cast<QWidget*>(o);
            if (!child || child == g_wait || child->isWindow() || !child->isEnabled())
                continue;
            child->setEnabled(false);
            g_disabledChildren.append(child);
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
    if (g_wait && !g_wait->isHidden() && !g_wait->BitBtn1->isHidden())
        SetScreenCursor(Qt::ArrowCursor);
    QCoreApplication::processEvents();
}

void CloseWindow()
{
    if (!g_wait)
        return;
    if (TaskWindowsDisabled())
        EnableAroundWait();
    TfrmWait* w = g_wait;
    g_wait = nullptr;
    w->hide();
    // Closed from inside its own cancel button: delete once the click is over.
    if (w->CancelInProgress())
        w->deleteLater();
    else
        delete w;
}

void ShowTop()
{
    const TfrmWait::TStekItem& top = g_wait->Stek.last();
    g_wait->InstallCancel(top.OnCancel);
    g_wait->Lcaption->setText(top.Text);
    g_wait->LCurStr->clear();
}

// A new or replaced message level; the window is created and shown when needed.
void PushLevel(const QString& text, bool all, QWidget* owner, const TNotifyEvent& onCancel)
{
    if (!g_wait) {
        g_wait = owner ? new TfrmWait(EmbeddingForm(owner)) : new TfrmWait();
    }
    g_wait->Lcaption->setText(text);
    g_wait->LCurStr->clear();
    g_wait->InstallCancel(onCancel);
    if (!g_wait->Stek.isEmpty() && !all)
        g_wait->Stek.removeLast();
    g_wait->Stek.append({text, onCancel});
    if (g_wait->isHidden()) {
        if (owner && !TaskWindowsDisabled())
            DisableAroundWait();
        g_wait->show();
        g_wait->raise();
    }
}

} // namespace

Qt::CursorShape GetScreenCursor()
{
    return g_screenCursor;
}

void SetScreenCursor(Qt::CursorShape cursor)
{
    g_screenCursor = cursor;
    ApplyCursor(cursor);
}

void SetHourglassCursor()
{
    ApplyCursor(Qt::WaitCursor);
}

void SetArrowCursor()
{
    ApplyCursor(Qt::ArrowCursor);
}

TShowCursor::TShowCursor(Qt::CursorShape cursor, bool set) : m_saved(g_screenCursor)
{
    if (set)
        SetScreenCursor(cursor);
}

TShowCursor::~TShowCursor()
{
    SetScreenCursor(m_saved);
}

// ---------------------------------------------------------------------------

TWaitBox::TWaitBox(TNotifyEvent onCancel, QWidget* owner)
    : m_onCancel(std::move(onCancel)), m_cursor(!m_onCancel), m_owner(owner)
{
}

TWaitBox::TWaitBox(const QString& text, TNotifyEvent onCancel, QWidget* owner)
    : TWaitBox(std::move(onCancel), owner)
{
    Push(text);
}

TWaitBox::TWaitBox(const QString& text, const QString& status, TNotifyEvent onCancel, QWidget* owner)
    : TWaitBox(text, std::move(onCancel), owner)
{
    SetStatus(status);
}

TWaitBox::~TWaitBox()
{
    PopAll();
    WaitMessage(QString(), WAIT_MESSAGE, true);
}

void TWaitBox::Push(const QString& text)
{
    // A blank text still is a level of this box: it must not end another's.
    PushLevel(text, true, m_owner, m_onCancel);
    ++m_levels;
    ProcessPending();
}

void TWaitBox::Pop()
{
    if (m_levels <= 0)
        throw Exception(QStringLiteral("TWaitBox - stack underflow"));
    WaitMessage(QString(), WAIT_MESSAGE, false);
    --m_levels;
}

void TWaitBox::SetText(const QString& text)
{
    if (!g_wait) {
        if (text.trimmed().isEmpty())
            return;
        PushLevel(text, false, m_owner, m_onCancel);
        ++m_levels;
    } else {
        // Replaces the top level; a blank text blanks it rather than ending it.
        PushLevel(text, false, m_owner, m_onCancel);
    }
    ProcessPending();
}

void TWaitBox::PopAll()
{
    while (m_levels > 0) {
        WaitMessage(QString(), WAIT_MESSAGE, false);
        --m_levels;
    }
}

void TWaitBox::SetStatus(const QString& text)
{
    WaitMessage(text, WAIT_STATUS);
}

void TWaitBox::SetVisible(bool visible)
{
    ShowWaitWindow(visible);
}

void TWaitBox::Hide()
{
    ShowWaitWindow(false);
}

// ---------------------------------------------------------------------------

void WaitMessage(const QString& text, int mode, bool all, QWidget* owner, TNotifyEvent onCancel)
{
    if (mode == WAIT_MESSAGE) {
        if (!text.isEmpty()) {
            PushLevel(text, all, owner, onCancel);
        } else if (g_wait) {
            if (!g_wait->Stek.isEmpty())
                g_wait->Stek.removeLast();
            if (g_wait->Stek.isEmpty() || all)
                CloseWindow();
            else
                ShowTop();
        }
    } else if (g_wait && !g_wait->isHidden()) {
        g_wait->LCurStr->setText(text);
    }
    if (g_wait)
        ProcessPending();
}

void PushWaitMessage(const QString& text, QWidget* owner, TNotifyEvent onCancel)
{
    WaitMessage(text, WAIT_MESSAGE, true, owner, std::move(onCancel));
}

void ShowWaitWindow(bool show)
{
    if (!g_wait || g_wait->isHidden() == !show)
        return;
    if (!show) {
        if (TaskWindowsDisabled())
            EnableAroundWait();
    } else if (g_wait->IsEmbedded() && !TaskWindowsDisabled()) {
        DisableAroundWait();
    }
    g_wait->setVisible(show);
    QCoreApplication::processEvents();
}

void HideWaitWindow()
{
    ShowWaitWindow(false);
}

bool IsWaitWindowShown()
{
    return g_wait && !g_wait->isHidden();
}

TfrmWait* WaitWindow()
{
    return g_wait;
}

void DestroyWaitWindow()
{
    CloseWindow();
}
