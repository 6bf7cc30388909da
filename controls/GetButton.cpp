/*
 * Turns mouse, Space, Enter, Esc and form messages into one guarded click. ClickEx first asks the
 * parent form through kgmCheck to end or cancel the edit, then takes the focus, and then emits
 * Clicked and closes the dialog with ModalResult. A non-zero answer from the form stops the click
 * at that step. The mouse state is one flag shared by the buttons of the process.
 */
#include "controls/GetButton.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>

namespace {
bool g_mousePressing = false;
}

bool ButtonPressedWithMouse()
{
    return g_mousePressing;
}

TGetButton::TGetButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent)
{
    setAutoDefault(false);
    // The protocol clicks; Qt's own click is the platform click below.
}

void TGetButton::SetNoFocus(bool on)
{
    // A repeated call with true must stop here, or NoFocus itself would be saved as the policy to
    // return to.
    if (on == m_noFocus)
        return;
    if (on) {
        m_savedPolicy = focusPolicy();
        setFocusPolicy(Qt::NoFocus);
    } else {
        setFocusPolicy(m_savedPolicy);
    }
    m_noFocus = on;
}

bool TGetButton::CurrentDefault() const
{
    QWidget* focused = QApplication::focusWidget();
    // The comparison takes TGetButton itself, not a subclass. While such a button has the focus,
    // it is the default in place of the one marked by isDefault.
    if (focused && window()->isAncestorOf(focused) && typeid(*focused) == typeid(TGetButton))
        return focused == this;
    return isDefault();
}

void TGetButton::PlatformClick()
{
    emit Clicked();
    // ModalResult is read after the signal, so a Clicked handler can still change it.
    if (ModalResult != 0)
        if (auto* d = qobject_cast<QDialog*>(window()))
            d->done(ModalResult);
}

bool TGetButton::TakeFocus()
{
    if (!isEnabled() || !isVisible())
        return false;
    setFocus(Qt::OtherFocusReason);
    // In an inactive window no widget has the keyboard focus, so there the request counts as
    // taken.
    return hasFocus() || QApplication::focusWidget() == this || !window()->isActiveWindow();
}

bool TGetButton::ClickEx(bool mouse)
{
    const int code = Cancel ? (mouse ? crCancelAllEdits : crCancelOne) : crEndEdit;
    if (SendToParentForm(this, kgmCheck, code) != 0)
        return false;
    if (!m_noFocus && !TakeFocus())
        return false;
    // Without AutoClose the click has run, yet the result is false, so kgmClick answers 1.
    if (!AutoClose) {
        PlatformClick();
        return false;
    }
    if (SendToParentForm(this, kgmCheck, Cancel ? crCancel : crFinalValid) != 0)
        return false;
    PlatformClick();
    SendToParentForm(this, kgmCheck, crClose);
    return true;
}

qintptr TGetButton::GetMessage(quint32 message, qintptr, qintptr)
{
    switch (message) {
    case kgmLast:
        if (isDefault() && parentWidget() && SendToParentForm(this, kgmCheck, crEndEdit) == 0 && !m_noFocus)
            setFocus(Qt::OtherFocusReason);
        return 0;
    case kgmFirst:
        if (First && !m_noFocus) {
            setFocus(Qt::OtherFocusReason);
            return 1;
        }
        return 0;
    case kgmFindDefault:
        return isDefault() ? reinterpret_cast<qintptr>(static_cast<QWidget*>(this)) : 0;
    case kgmFindCancel:
        return Cancel ? reinterpret_cast<qintptr>(static_cast<QWidget*>(this)) : 0;
    case kgmClick:
        return ClickEx(false) ? 0 : 1;
    case kgmMouseClick:
        return ClickEx(true) ? 0 : 1;
    default:
        return 0;
    }
}

bool TGetButton::HandleDialogKey(int key)
{
    if (!isEnabled() || !isVisible())
        return false;
    if (key == 27 && Cancel) {
        if (hasFocus()) {
            ClickEx(false);
            return true;
        }
        // Esc away from the button works in two steps: it cancels one edit if the form reports
        // one, otherwise it moves the focus here. The next Esc then finds hasFocus true and
        // clicks.
        if (parentWidget()) {
            const bool wasEditing = SendToParentForm(this, kgmCheck, crCancelOne) != 0;
            if (!wasEditing && !m_noFocus)
                setFocus(Qt::OtherFocusReason);
        }
        return true;
    }
    if (key == 13 && CurrentDefault()) {
        if (m_noFocus || TakeFocus())
            ClickEx(false);
        return true;
    }
    return false;
}

void TGetButton::keyPressEvent(QKeyEvent* event)
{
    const bool plain = event->modifiers() == Qt::NoModifier;
    if (plain && event->key() == Qt::Key_End) {
        SendToParentForm(this, kgmLast);
        return;
    }
    if (plain && event->key() == Qt::Key_Home) {
        SendToParentForm(this, kgmFirst);
        return;
    }
    if (plain && event->key() == Qt::Key_Space) {
        ClickEx(false);
        return;
    }
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->ignore();  // the dialog hands them on
        return;
    }
    QPushButton::keyPressEvent(event);
}

void TGetButton::mousePressEvent(QMouseEvent* event)
{
    // The press does not take the focus: a field being edited keeps it.
    if (event->button() == Qt::LeftButton) {
        g_mousePressing = true;
        setDown(true);
        grabMouse();
        return;
    }
}

void TGetButton::mouseMoveEvent(QMouseEvent* event)
{
    if (g_mousePressing)
        setDown(rect().contains(event->position().toPoint()));
}

void TGetButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !g_mousePressing)
        return;
    // The flag and the grab go before the click, because ClickEx may run a handler that opens
    // another window.
    g_mousePressing = false;
    setDown(false);
    releaseMouse();
    if (rect().contains(event->position().toPoint()))
        ClickEx(true);
}

// QWidget would treat a double click as a second press; the empty body keeps it to one click.
void TGetButton::mouseDoubleClickEvent(QMouseEvent*)
{
}
