#include "commonwin/CommandActions.h"

#include "common/Commands.h"
#include "common/MessageBox.h"
#include "common/WaitBox.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QHash>
#include <QIcon>
#include <QKeySequence>
#include <QPointer>
#include <QWidget>

namespace {

const char* const OwnToolTip = "commandOwnToolTip";

class TCommandActions : public QObject {
public:
    explicit TCommandActions(QObject* parent) : QObject(parent)
    {
        TCommandRegistry& registry = ProgramCommands();
        connect(&registry, &TCommandRegistry::StateChanged, this, [this](const QString& id) {
            if (QAction* a = m_actions.value(id))
                Apply(a, id);
        });
        connect(&registry, &TCommandRegistry::Removed, this, [this](const QString& id) {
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
        if (!def->Picture.isEmpty())
            a->setIcon(QIcon(def->Picture));
        if (!def->Shortcut.isEmpty()) {
            a->setShortcut(QKeySequence(def->Shortcut, QKeySequence::PortableText));
            a->setShortcutContext(Qt::WindowShortcut);
        }
        a->setCheckable(def->Checkable);
        connect(a, &QAction::triggered, this, [this, id] {
            RunCommandShowingErrors(id);
            // A checkable action turns itself over; the command says what holds.
            if (QAction* self = m_actions.value(id))
                Apply(self, id);
        });
        m_actions.insert(id, a);
        Apply(a, id);
        return a;
    }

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
    static QPointer<TCommandActions> actions;
    if (!actions)
        actions = new TCommandActions(QCoreApplication::instance());
    return actions;
}

void FollowAction(QAbstractButton* button, QAction* action, const QString& id)
{
    button->setEnabled(action->isEnabled());
    button->setVisible(action->isVisible());
    const QString hint = ProgramCommands().State(id).Hint;
    button->setToolTip(hint.isEmpty() ? button->property(OwnToolTip).toString() : hint);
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
    button->setProperty(OwnToolTip, button->toolTip());
    FollowAction(button, a, id);
    QObject::connect(a, &QAction::changed, button, [button, a, id] { FollowAction(button, a, id); });
    QObject::connect(button, &QAbstractButton::clicked, a, [a] { a->trigger(); });
}

// The one guard of every command: nothing may leave an event handler, or Qt
// ends the program; a wait window the command left open goes first.
void RunCommandShowingErrors(const QString& id)
{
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
