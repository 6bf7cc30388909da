#include "app/MenuBarKeys.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenuBar>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>

namespace {

// Qt moves through a menu bar with the arrows and opens its menu with Down
// or Enter only where the style allows the Alt navigation; some styles do
// not. Some draw the menu selected from the keyboard as any other, so that
// F10 would seem to do nothing: it is drawn as an open one.
class TAltNavigationStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_MenuBar_AltKeyNavigation)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        // The bar has the focus only while it is selected from the keyboard.
        if (element == CE_MenuBarItem && widget && widget->hasFocus() && (option->state & State_Selected)) {
            if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
                QStyleOptionMenuItem selected = *item;
                selected.state |= State_Sunken;
                QProxyStyle::drawControl(element, &selected, painter, widget);
                return;
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

// The letter a key gives, in capitals; null for none.
QChar KeyLetter(const QKeyEvent& key)
{
    const QString text = key.text();
    if (text.size() == 1 && text.at(0).isPrint() && !text.at(0).isSpace())
        return text.at(0).toUpper();
    // With Alt some systems give no text; a letter's key code is its capital.
    const int code = key.key();
    if (code > 0x20 && code < 0xFFFF && QChar(code).isPrint())
        return QChar(code).toUpper();
    return {};
}

} // namespace

TMenuBarKeys::TMenuBarKeys(QMainWindow* window) : QObject(window), m_window(window)
{
    QMenuBar* bar = Bar();
    // The same look as every other widget: the application's style under it.
    auto* style = new TAltNavigationStyle(QStyleFactory::create(QApplication::style()->name()));
    style->setParent(bar);
    bar->setStyle(style);
    // Keys come here after the focused widget and its parents declined them:
    // a control that takes F10 or a letter itself keeps it.
    m_window->installEventFilter(this);
}

QMenuBar* TMenuBarKeys::Bar() const
{
    return m_window->menuBar();
}

bool TMenuBarKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window || event->type() != QEvent::KeyPress)
        return false;
    QMenuBar* bar = Bar();
    if (!bar->isVisible() || !bar->isEnabled())
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    const bool selected = bar->activeAction() != nullptr;
    if (key->key() == Qt::Key_F10 && modifiers == Qt::NoModifier) {
        if (selected) {
            // F10 again leaves the bar, as Escape does.
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(bar, &escape);
        } else {
            Select();
        }
        return true;
    }
    if (modifiers == Qt::AltModifier || (selected && modifiers == Qt::NoModifier))
        return OpenByLetter(*key);
    return false;
}

void TMenuBarKeys::Select()
{
    QMenuBar* bar = Bar();
    // Qt selects the bar on a lone Alt pressed and let go: the same two
    // events, told to the window. (A key event for Alt itself reports the
    // Alt modifier.)
    QKeyEvent press(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(m_window, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(m_window, &release);
    if (bar->activeAction())
        return;
    // Where Qt has no such selection the first menu opens instead.
    for (QAction* action : bar->actions())
        if (action->isVisible() && action->isEnabled() && action->menu()) {
            bar->setActiveAction(action);
            return;
        }
}

bool TMenuBarKeys::OpenByLetter(const QKeyEvent& key)
{
    const QChar letter = KeyLetter(key);
    if (letter.isNull())
        return false;
    QMenuBar* bar = Bar();
    for (QAction* action : bar->actions()) {
        if (!action->isVisible() || !action->isEnabled() || !action->menu())
            continue;
        const QString caption = action->text();
        // A caption with a marked letter is Qt's to open by it.
        if (caption.isEmpty() || !QKeySequence::mnemonic(caption).isEmpty())
            continue;
        if (caption.at(0).toUpper() == letter) {
            bar->setActiveAction(action);
            // Opened from the keyboard: its first command stands selected.
            for (QAction* command : action->menu()->actions())
                if (!command->isSeparator() && command->isVisible() && command->isEnabled()) {
                    action->menu()->setActiveAction(command);
                    break;
                }
            return true;
        }
    }
    return false;
}
