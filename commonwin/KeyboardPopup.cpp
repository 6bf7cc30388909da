#include "commonwin/KeyboardPopup.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QWidget>

TPopupKey KeyboardPopupKey(const QKeyEvent& key)
{
    if (key.key() != Qt::Key_F10)
        return TPopupKey::None;
    const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::NoModifier)
        return TPopupKey::F10;
    if (mods == Qt::ShiftModifier)
        return TPopupKey::ShiftF10;
    return TPopupKey::None;
}

bool OpenKeyboardPopup(QWidget* control)
{
    if (!control || !control->isEnabled())
        return false;
    // Where the window system puts the Menu key's event: the middle of the
    // control's cursor rectangle.
    const QPoint at = control->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
    QContextMenuEvent event(QContextMenuEvent::Keyboard, at, control->mapToGlobal(at), Qt::NoModifier);
    QApplication::sendEvent(control, &event);
    return event.isAccepted();
}
