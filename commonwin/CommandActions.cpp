/*
 * Turns registered commands into QActions and tells whether a key press belongs to one of them. An
 * action is built at the first request, kept by command id and refreshed when the registry reports
 * a change; menus show it directly, while buttons mirror it through signals. Triggering it runs
 * the command with errors caught, then reads the state again. The key queries search actions and
 * shortcut objects around the focused widget, following Qt's context rules without running
 * anything.
 */
#include "commonwin/CommandActions.h"

#include "common/Commands.h"
#include "common/MessageBox.h"
#include "common/WaitBox.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QHash>
#include <QIcon>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QShortcut>
#include <QWidget>

namespace {

// Name of the dynamic property in which a bound button keeps the tool tip it had before binding.
const char* const OwnToolTip = "commandOwnToolTip";

// Owns the actions and the map from command id to action. An entry is added in Action and leaves
// when the registry reports the command removed.
class TCommandActions : public QObject {
public:
    explicit TCommandActions(QObject* parent) : QObject(parent)
    {
        TCommandRegistry& registry = ProgramCommands();
        // A command nobody has asked an action for is skipped; its state is read when the action
        // is built.
        connect(&registry, &TCommandRegistry::StateChanged, this, [this](const QString& id) {
            if (QAction* a = m_actions.value(id))
                Apply(a, id);
        });
        connect(&registry, &TCommandRegistry::Removed, this, [this](const QString& id) {
            // The entry leaves the map before the action dies, so no later lookup finds a dead
            // pointer. Deleting the action also takes it off the widgets showing it; for an
            // unknown id take gives null and nothing happens.
            delete m_actions.take(id);
        });
    }

    QAction* Action(const QString& id)
    {
        if (QAction* a = m_actions.value(id))
            return a;
        const TCommandDef* def = ProgramCommands().Find(id);
        if (!def)
            return nullptr;
        auto* a = new QAction(def->Caption, this);
        a->setObjectName(id);
        // A command's picture is one of the program's resources, never a file.
        if (def->Picture.startsWith(QLatin1String(":/")))
            a->setIcon(QIcon(QStringLiteral(":/") + def->Picture.mid(2)));
        if (!def->Shortcut.isEmpty()) {
            a->setShortcut(QKeySequence(def->Shortcut, QKeySequence::PortableText));
            a->setShortcutContext(Qt::WindowShortcut);
        }
        a->setCheckable(def->Checkable);
        // The action is looked up by id after the run instead of captured, because the command may
        // have been removed, and its action deleted, while it ran.
        connect(a, &QAction::triggered, this, [this, id] {
            RunCommandShowingErrors(id);
            // A checkable action turns itself over; the command says what holds.
            if (QAction* self = m_actions.value(id))
                Apply(self, id);
        });
        // The action is in the map before its first state is applied, so a lookup from then on
        // finds this one.
        m_actions.insert(id, a);
        Apply(a, id);
        return a;
    }

    // Copies the registry's current state onto the action. A real change makes the action emit
    // changed, which is what carries it on to bound buttons.
    static void Apply(QAction* a, const QString& id)
    {
        const TCommandState s = ProgramCommands().State(id);
        a->setEnabled(s.Enabled);
        a->setVisible(s.Visible);
        if (a->isCheckable())
            a->setChecked(s.Checked);
        a->setToolTip(s.Hint);
        a->setStatusTip(s.Hint);
    }

private:
    QHash<QString, QAction*> m_actions;
};

TCommandActions* Actions()
{
    // The application owns the object; QPointer turns null when it is destroyed, so a later call
    // builds a new one instead of using a dead pointer.
    static QPointer<TCommandActions> actions;
    if (!actions)
        actions = new TCommandActions(QCoreApplication::instance());
    return actions;
}

void FollowAction(QAbstractButton* button, QAction* action, const QString& id)
{
    button->setEnabled(action->isEnabled());
    button->setVisible(action->isVisible());
    // The hint is read from the registry, not from the action's tool tip, because Qt substitutes
    // the action's text for an empty tool tip and the fallback would not be reached.
    const QString hint = ProgramCommands().State(id).Hint;
    button->setToolTip(hint.isEmpty() ? button->property(OwnToolTip).toString() : hint);
}

// Qt's own rule for a shortcut's context, seen from the focused widget.
bool ContextHolds(Qt::ShortcutContext context, const QWidget* holder, const QWidget* focus)
{
    if (!holder)
        return false;
    // A native menu bar is drawn by the system and may count as hidden as a widget, yet its
    // shortcuts still work.
    const auto* bar = qobject_cast<const QMenuBar*>(holder);
    if (!(holder->isVisible() || (bar && bar->isNativeMenuBar())) || !holder->isEnabled())
        return false;
    switch (context) {
    case Qt::ApplicationShortcut: return true;
    case Qt::WidgetShortcut: return holder == focus;
    case Qt::WidgetWithChildrenShortcut: {
        const QWidget* w = focus;
        // The climb stops at a widget that is a window of its own, such as a dialog, so a holder
        // beyond it does not match.
        while (w && w != holder &&
               (w->windowType() == Qt::Widget || w->windowType() == Qt::Popup || w->windowType() == Qt::SubWindow))
            w = w->parentWidget();
        return w == holder;
    }
    case Qt::WindowShortcut: return holder->window() == focus->window();
    }
    return false;
}

// An action counts through the widgets that show it; one in a menu through
// the places of the menu's own action (a menu bar of the window).
bool ActionContextHolds(const QAction* action, Qt::ShortcutContext context, const QWidget* focus, int depth = 0)
{
    // Bounds the climb through nested menus, so menus that contain each other can't recurse
    // without end.
    if (depth > 16)
        return false;
    for (QObject* place : action->associatedObjects()) {
        if (const auto* menu = qobject_cast<const QMenu*>(place)) {
            // The shortcut's own context is passed up unchanged; only the place where it is tested
            // moves, from the menu to whatever shows the menu.
            if (ActionContextHolds(menu->menuAction(), context, focus, depth + 1))
                return true;
        } else if (ContextHolds(context, qobject_cast<const QWidget*>(place), focus)) {
            return true;
        }
    }
    return false;
}

bool ActionHasKeyOn(const QAction* action, const QKeySequence& key, const QWidget* focus)
{
    // A hidden action holds no key, whether enabled or not.
    return action->isVisible() && action->shortcuts().contains(key) &&
           ActionContextHolds(action, action->shortcutContext(), focus);
}

bool ActionRunsOn(const QAction* action, const QKeySequence& key, const QWidget* focus)
{
    return action->isEnabled() && ActionHasKeyOn(action, key, focus);
}

bool ActionIdlesOn(const QAction* action, const QKeySequence& key, const QWidget* focus)
{
    return !action->isEnabled() && ActionHasKeyOn(action, key, focus);
}

} // namespace

QAction* CommandAction(const QString& id)
{
    return Actions()->Action(id);
}

QAction* AddCommand(QWidget* place, const QString& id)
{
    QAction* a = CommandAction(id);
    if (a)
        place->addAction(a);
    return a;
}

void BindCommandButton(QAbstractButton* button, const QString& id)
{
    QAction* a = CommandAction(id);
    if (!a)
        return;
    // The button's own tip must be saved before FollowAction, which may overwrite it with the
    // command's hint.
    button->setProperty(OwnToolTip, button->toolTip());
    FollowAction(button, a, id);
    // The button is the context object, so the connection ends with either side and the lambda is
    // not called on a deleted button.
    QObject::connect(a, &QAction::changed, button, [button, a, id] { FollowAction(button, a, id); });
    // The click goes through the action, so a disabled action runs nothing.
    QObject::connect(button, &QAbstractButton::clicked, a, [a] { a->trigger(); });
}

// The one guard of every command: nothing may leave an event handler, or Qt
// ends the program; a wait window the command left open goes first.
void RunCommandShowingErrors(const QString& id)
{
    // EAbort is caught ahead of std::exception so that an abort ends without a message.
    try {
        ProgramCommands().Run(id);
    } catch (const EAbort&) {
        HideWaitWindow();
    } catch (const std::exception& e) {
        HideWaitWindow();
        ShowExceptionMessage(&e);
    } catch (...) {
        HideWaitWindow();
        ShowMessageBox(QStringLiteral("Команда прервана непредвиденной ошибкой."), QString(), MB_OK | MB_ICONHAND);
    }
}

namespace {

QList<QKeySequence> SequencesOf(const QKeyEvent& key)
{
    // A keypad key is tried with and without the keypad mark: Ctrl with the keypad's plus also
    // matches a shortcut written as plain Ctrl++.
    QList<QKeySequence> keys{QKeySequence(key.keyCombination())};
    if (key.modifiers() & Qt::KeypadModifier)
        keys << QKeySequence(QKeyCombination(key.modifiers() & ~Qt::KeypadModifier, Qt::Key(key.key())));
    return keys;
}

// The window's widgets, the menus it owns among them, with the focused
// widget's own line of parents first.
QList<QWidget*> PlacesAround(const QWidget* focus)
{
    QList<QWidget*> places;
    // The loop includes the window itself, which findChildren below leaves out. The focused widget
    // and its parents may be listed twice, which only repeats a test.
    for (QWidget* w = const_cast<QWidget*>(focus); w; w = w->isWindow() ? nullptr : w->parentWidget())
        places << w;
    places << focus->window()->findChildren<QWidget*>();
    return places;
}

bool NoKey(const QWidget* focus, const QKeyEvent& key)
{
    // The null test comes first, since the searches that follow use focus unchecked. Key 0 and
    // Key_unknown name no key to match.
    return !focus || key.key() == 0 || key.key() == Qt::Key_unknown;
}

} // namespace

bool IsWindowCommandKey(const QWidget* focus, const QKeyEvent& key)
{
    if (NoKey(focus, key))
        return false;
    const QList<QWidget*> places = PlacesAround(focus);
    QWidget* window = focus->window();
    for (const QKeySequence& sequence : SequencesOf(key)) {
        for (const QWidget* place : places)
            for (const QAction* action : place->actions())
                if (ActionRunsOn(action, sequence, focus))
                    return true;
        // Shortcut objects are not actions of a widget, so they are searched apart, with their
        // parent widget as the holder.
        for (const QShortcut* shortcut : window->findChildren<QShortcut*>())
            if (shortcut->isEnabled() && shortcut->keys().contains(sequence) &&
                ContextHolds(shortcut->context(), qobject_cast<const QWidget*>(shortcut->parent()), focus))
                return true;
    }
    return false;
}

bool IsIdleWindowCommandKey(const QWidget* focus, const QKeyEvent& key)
{
    // A running command wins: if one action with this key is enabled and another is disabled, the
    // key is not idle.
    if (NoKey(focus, key) || IsWindowCommandKey(focus, key))
        return false;
    const QList<QWidget*> places = PlacesAround(focus);
    for (const QKeySequence& sequence : SequencesOf(key))
        for (const QWidget* place : places)
            for (const QAction* action : place->actions())
                if (ActionIdlesOn(action, sequence, focus))
                    return true;
    return false;
}
