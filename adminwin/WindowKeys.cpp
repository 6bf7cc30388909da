/*
 * Lets a window answer plain key presses through an event filter that is kept as the window's
 * child. BindWindowKey finds or makes that filter and stores the action under its key, and the
 * filter runs the action when the press reaches the window itself.
 */
#include "adminwin/WindowKeys.h"

#include "commonwin/Help.h"

#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QWidget>

#include <map>

namespace {

// One per window, made with its first key and freed with it.
class TWindowKeys : public QObject {
public:
    explicit TWindowKeys(QWidget* window) : QObject(window) { window->installEventFilter(this); }

    std::map<int, std::function<void()>> Actions;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<const QKeyEvent*>(event);
        // The keypad flag is not in this mask, so a bound digit also answers from the numeric
        // keypad.
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier))
            return false;
        const auto it = Actions.find(key->key());
        if (it == Actions.end())
            return false;
        it->second();
        return true;
    }
};

}  // namespace

void BindWindowKey(QWidget* window, int key, std::function<void()> action)
{
    TWindowKeys* keys = nullptr;
    for (QObject* child : window->children())
        if ((keys = dynamic_cast<TWindowKeys*>(child)))
            break;
    if (!keys)
        keys = new TWindowKeys(window);
    // Binding a key again replaces its earlier action, so a window has one action per key.
    keys->Actions[key] = std::move(action);
}

void ShowFrameworkHelp(QWidget* owner, int context)
{
    OpenHtmlHelp(owner, FrameworkHelpFileName(), HH_HELP_CONTEXT, context);
}

void BindHelpKey(QWidget* window, int context)
{
    BindWindowKey(window, Qt::Key_F1, [window, context] { ShowFrameworkHelp(window, context); });
}
