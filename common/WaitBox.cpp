/*
 * Passes cursor and wait-window requests to the lent IWaitWindow, if there is one, and does the
 * bookkeeping that must work without it. TWaitBox counts the levels it pushed, so that Pop and
 * PopAll end no more than that many, while the window's stack itself is shared by all boxes and by
 * WaitMessage. The box's cursor scope is set up from m_onCancel, so that member must stay declared
 * before m_cursor.
 */
#include "common/WaitBox.h"

#include "platform/Exception.h"

namespace {

Qt::CursorShape g_screenCursor = Qt::ArrowCursor;

IWaitWindow* Window()
{
    // Looked up at each use, so a window lent or withdrawn later is noticed.
    return TService<IWaitWindow>::Find();
}

void ApplyCursor(Qt::CursorShape cursor)
{
    if (IWaitWindow* w = Window())
        w->ApplyCursor(cursor);
}

void PushLevel(const QString& text, bool all, QObject* owner, const TNotifyEvent& onCancel)
{
    if (IWaitWindow* w = Window())
        w->PushLevel(text, all, owner, onCancel);
}

void ProcessPending()
{
    if (IWaitWindow* w = Window())
        w->ProcessPending();
}

bool WindowExists()
{
    IWaitWindow* w = Window();
    return w && w->Exists();
}

} // namespace

Qt::CursorShape GetScreenCursor()
{
    return g_screenCursor;
}

void SetScreenCursor(Qt::CursorShape cursor)
{
    // Remembered even without a window, since TShowCursor saves and restores this value.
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
    // Runs also when the scope was made with set false, undoing a screen cursor change made during
    // its lifetime.
    SetScreenCursor(m_saved);
}

// ---------------------------------------------------------------------------

TWaitBox::TWaitBox(TNotifyEvent onCancel, QObject* owner)
    : m_onCancel(std::move(onCancel)), m_cursor(!m_onCancel), m_owner(owner)
{
}

TWaitBox::TWaitBox(const QString& text, TNotifyEvent onCancel, QObject* owner)
    : TWaitBox(std::move(onCancel), owner)
{
    Push(text);
}

TWaitBox::TWaitBox(const QString& text, const QString& status, TNotifyEvent onCancel, QObject* owner)
    : TWaitBox(text, std::move(onCancel), owner)
{
    SetStatus(status);
}

TWaitBox::~TWaitBox()
{
    PopAll();
    // With all set, this also ends levels that other boxes still count; their later pops then find
    // no window and do nothing.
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
    // Checked before the shared window is touched, so an unmatched Pop cannot end another box's
    // level.
    if (m_levels <= 0)
        throw Exception(QStringLiteral("TWaitBox - stack underflow"));
    WaitMessage(QString(), WAIT_MESSAGE, false);
    --m_levels;
}

void TWaitBox::SetText(const QString& text)
{
    if (!WindowExists()) {
        if (text.trimmed().isEmpty())
            return;
        PushLevel(text, false, m_owner, m_onCancel);
        // The first text brings the window up, so the level belongs to this box and PopAll must
        // end it.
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

void WaitMessage(const QString& text, int mode, bool all, QObject* owner, TNotifyEvent onCancel)
{
    IWaitWindow* w = Window();
    if (!w)
        return;
    if (mode == WAIT_MESSAGE) {
        // Only a truly empty text ends a level; one of blanks is still pushed.
        if (!text.isEmpty())
            w->PushLevel(text, all, owner, onCancel);
        else if (w->Exists())
            w->PopLevel(all);
    } else if (w->Shown()) {
        w->SetStatus(text);
    }
    // Asked again because PopLevel may just have closed the window.
    if (w->Exists())
        w->ProcessPending();
}

void PushWaitMessage(const QString& text, QObject* owner, TNotifyEvent onCancel)
{
    WaitMessage(text, WAIT_MESSAGE, true, owner, std::move(onCancel));
}

void ShowWaitWindow(bool show)
{
    if (IWaitWindow* w = Window())
        w->ShowWindow(show);
}

void HideWaitWindow()
{
    ShowWaitWindow(false);
}

bool IsWaitWindowShown()
{
    IWaitWindow* w = Window();
    return w && w->Shown();
}
