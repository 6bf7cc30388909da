/*
 * Decides whether an input dialog may close and with what result. A window close and reject both
 * arrive at closeEvent, which runs RunCheck for the current check mode and hands m_closeResult to
 * QDialog::done only if the check agrees. Requests from outside come through GetMessage, which
 * sets the mode for the length of the check. In the replies RunCheck weighs, 0 means agreement and
 * anything else an objection.
 */
#include "controls/KGetForm.h"

#include "common/MessageBox.h"
#include "controls/GetButton.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>

TKGetForm::TKGetForm(QWidget* parent) : QDialog(parent)
{
}

// Must follow construction, since DoWhen is virtual and the callbacks are set from outside.
// OnCreate runs before kgmInit, so the controls initialise with whatever it has prepared.
void TKGetForm::Loaded()
{
    if (!DoWhen())
        throw EFormRefused();
    if (OnCreate)
        OnCreate(this);
    Broadcast(kgmInit);
}

// An answer of 0 counts as unanswered, and the message then goes on to the controls.
qintptr TKGetForm::PerformMessage(quint32 message, qintptr wParam, qintptr lParam)
{
    qintptr answer = GetMessage(message, wParam, lParam);
    if (answer == 0)
        answer = Broadcast(message, wParam, lParam);
    return answer;
}

bool TKGetForm::Locked()
{
    IFormLockQuery* q = TService<IFormLockQuery>::Find();
    return q && q->IsFormLocked(this);
}

// No handler means agreement; otherwise the Apply that the handler leaves behind decides.
bool TKGetForm::RunEvent(const TValidEvent& event)
{
    if (!event)
        return true;
    TValidInfo info;
    event(this, info);
    return info.Apply;
}

bool TKGetForm::DoWhen()
{
    return RunEvent(OnWhen);
}

bool TKGetForm::DoValid()
{
    // A locked form refuses before OnValid is run, so the handler never works in the middle of a
    // business procedure.
    if (Locked())
        return false;
    return RunEvent(OnValid);
}

bool TKGetForm::DoVCancel()
{
    if (Locked())
        return false;
    return RunEvent(OnVCancel);
}

// The modes build on each other. 0 leads to 2, which ends all edits (5) and then validates (3). 1
// and 6 go to the cancel button or, without one, to 4 and 7. Mode 4 stops when a control objects
// to 8, while 7 drops all edits through 9 and asks only DoVCancel. The cases store the result
// before asking; a mode without a case, such as 10, passes and leaves it untouched.
bool TKGetForm::RunCheck(int mode)
{
    switch (mode) {
    case 0: {
        m_closeResult = mrOk;
        QWidget* def = reinterpret_cast<QWidget*>(Broadcast(kgmFindDefault));
        if (def) {
            if (SendGetMessage(def, kgmClick) != 0)
                return false;
        } else if (QWidget* active = focusWidget()) {
            if (SendGetMessage(active, kgmEndEdit) != 0)
                return false;
        }
        return RunCheck(2);
    }
    case 1:
    case 6: {
        m_closeResult = mrCancel;
        QWidget* cancel = reinterpret_cast<QWidget*>(Broadcast(kgmFindCancel));
        if (cancel)
            return SendGetMessage(cancel, mode == 1 ? kgmClick : kgmMouseClick) == 0;
        return RunCheck(mode == 1 ? 4 : 7);
    }
    case 2:
        m_closeResult = mrOk;
        return RunCheck(5) && RunCheck(3);
    case 3:
        m_closeResult = mrOk;
        if (Broadcast(kgmValidL2) != 0)
            return false;
        return DoValid();
    case 4:
        m_closeResult = mrCancel;
        return RunCheck(8) && DoVCancel();
    case 5:
        m_closeResult = mrOk;
        return Broadcast(kgmEndEdit) == 0;
    case 7:
        m_closeResult = mrCancel;
        RunCheck(9);
        return DoVCancel();
    case 8:
        m_closeResult = mrCancel;
        return Broadcast(kgmCancelOne) == 0;
    case 9:
        m_closeResult = mrCancel;
        Broadcast(kgmCancelAll);
        return true;
    default:
        return true;
    }
}

namespace {

// Check mode of each request code; -1 none.
int ModeOfRequest(int code)
{
    // Indexed by request code: 3 gives mode 2, 7 gives mode 4, while 5 and 6 have none.
    static const int modes[] = {0, 1, 5, 2, 3, -1, -1, 4, 6, 7, 8, 9};
    return code >= 0 && code <= 11 ? modes[code] : -1;
}

}  // namespace

qintptr TKGetForm::GetMessage(quint32 message, qintptr wParam, qintptr)
{
    switch (message) {
    case kgmCheck: {
        const int code = static_cast<int>(wParam);
        if (code == crClose) {
            const int saved = m_checkMode;
            // RunCheck has no case for 10, so this close passes unchecked and keeps the result
            // stored by an earlier check.
            m_checkMode = 10;
            close();
            m_checkMode = saved;
            return 0;
        }
        const int mode = ModeOfRequest(code);
        if (mode < 0)
            return 0;
        // The old mode is restored on an exception too; a mode left behind would make the next
        // window close run the wrong check.
        const int saved = m_checkMode;
        m_checkMode = mode;
        bool ok;
        try {
            ok = RunCheck(mode);
        } catch (...) {
            m_checkMode = saved;
            throw;
        }
        m_checkMode = saved;
        return ok ? 0 : 1;
    }
    case kgmMove: {
        QWidget* active = focusWidget();
        if (active)
            focusNextPrevChild(wParam != 0);
        return 0;
    }
    case kgmLast:
        return Broadcast(kgmLast);
    case kgmFirst: {
        QWidget* before = focusWidget();
        if (Broadcast(kgmFirst) != 0)
            return 0;
        // The first control in tab order that takes the focus.
        QWidget* w = nextInFocusChain();
        // The focus chain is a ring, so coming back to the form ends the search.
        while (w && w != this) {
            if (isAncestorOf(w) && w->isEnabled() && w->isVisible() && (w->focusPolicy() & Qt::TabFocus) &&
                !w->focusProxy()) {
                w->setFocus(Qt::TabFocusReason);
                // While the window is inactive hasFocus is false even for the widget just chosen,
                // so focusWidget is asked as well.
                return w->hasFocus() || focusWidget() == w ? 1 : 0;
            }
            w = w->nextInFocusChain();
        }
        (void)before;
        return 0;
    }
    case kgmEndEdit:
        return Broadcast(kgmEndEdit);
    case kgmDialogKey:
        Broadcast(kgmDialogKey, wParam);
        DialogKey(static_cast<int>(wParam));
        return 0;
    default:
        return 0;
    }
}

void TKGetForm::DialogKey(int key)
{
    if (key == 27 && m_escapeCloses && m_escapeCloses->isEnabled() && m_escapeCloses->isVisible()) {
        m_escapeCloses->ClickEx(false);
        return;
    }
    // The first button that takes the key ends the search, so one key press never triggers two
    // buttons.
    for (TGetButton* b : findChildren<TGetButton*>())
        if (b->HandleDialogKey(key))
            return;
    // Plain buttons: the default one takes Enter.
    if (key == 13)
        for (QPushButton* b : findChildren<QPushButton*>())
            if (b->isDefault() && !qobject_cast<TGetButton*>(b) && b->isEnabled()) {
                b->click();
                return;
            }
}

void TKGetForm::closeEvent(QCloseEvent* event)
{
    // QDialog's own closeEvent is not called: it would call reject, which here closes the window
    // again.
    if (!RunCheck(m_checkMode)) {
        event->ignore();
        return;
    }
    event->accept();
    QDialog::done(m_closeResult);
}

void TKGetForm::reject()
{
    // Only a close that passes the checks ends the dialog.
    close();
}

// Ends the dialog at once with mrOk and runs no check, unlike reject.
void TKGetForm::accept()
{
    m_closeResult = mrOk;
    QDialog::done(mrOk);
}

void TKGetForm::keyPressEvent(QKeyEvent* event)
{
    // The keypad modifier is not in the mask, so Enter on the numeric keypad counts as plain.
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier));
    if (event->key() == Qt::Key_Escape && plain) {
        DialogKey(27);
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && plain) {
        DialogKey(13);
        return;
    }
    QDialog::keyPressEvent(event);
}

// True means the operation is refused and the user has been told; false lets the caller go on.
bool IFormLockQuery::IsOperationClosed(QWidget* form, const QString& text)
{
    if (!IsFormLocked(form))
        return false;
    ShowMessageBox(text, QString(), 0);
    return true;
}
