/*
 * Turns F10 and Shift+F10 into menus: AnswerMenuKey sorts the key through KeyboardPopupKey, then
 * opens the focused control's pop-up or the window's menu bar. KeyboardBackFromWindowMenu is
 * connected to a menu beforehand and acts each time that menu hides. No state is kept between
 * calls.
 */
#include "commonwin/KeyboardPopup.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>
#include <QWidget>

TPopupKey KeyboardPopupKey(const QKeyEvent& key)
{
    if (key.key() != Qt::Key_F10)
        return TPopupKey::None;
    // Ctrl or Alt survives this mask, so Ctrl+F10 matches neither case below and gives None.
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

bool OpenWindowMenu(QMenuBar* bar)
{
    if (!bar || !bar->isVisible() || !bar->isEnabled())
        return false;
    for (QAction* menu : bar->actions())
        if (menu->isVisible() && menu->isEnabled() && menu->menu()) {
            bar->setActiveAction(menu);
            return true;
        }
    return false;
}

bool AnswerMenuKey(QWidget* window, QMenuBar* bar, QKeyEvent& key)
{
    const TPopupKey which = KeyboardPopupKey(key);
    QWidget* focus = QApplication::focusWidget();
    if (which == TPopupKey::None || !focus || !window->isAncestorOf(focus))
        return false;
    // Accepted before a menu is tried: the key counts as answered even when the control is
    // disabled or the bar has no menu to open.
    key.accept();
    if (which == TPopupKey::ShiftF10 || qobject_cast<QLineEdit*>(focus))
        OpenKeyboardPopup(focus);
    else
        OpenWindowMenu(bar);
    return true;
}

void KeyboardBackFromWindowMenu(QMenuBar* bar, QMenu* menu, std::function<QWidget*()> back)
{
    QObject::connect(menu, &QMenu::aboutToHide, bar, [bar = QPointer<QMenuBar>(bar), back] {
        // aboutToHide comes while the menu is still closing, so the check waits for the event
        // loop; a neighbouring menu opened meanwhile shows as the active pop-up and ends it.
        QTimer::singleShot(0, bar, [bar, back] {
            if (!bar || !bar->hasFocus() || QApplication::activePopupWidget())
                return;
            // Escape lets the bar drop its selection itself; back() is asked only if the bar still
            // holds the focus afterwards.
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(bar, &escape);
            if (!bar->hasFocus())
                return;
            if (QWidget* control = back(); control && control->isVisible())
                control->setFocus(Qt::MenuBarFocusReason);
        });
    });
}
