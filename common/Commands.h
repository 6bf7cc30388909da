#pragma once
// Commands by stable id. A folder registers its commands at start-up
// (caption, picture, shortcut, busy text, first state, handler) and keeps
// the tokens; a second command of the same id or shortcut is refused naming
// both. A window or a piece of logic lends state and handlers for some
// commands through a context bound while it lives; the last bound context
// that states a command wins, as the active window does. The window library
// makes one action per command for every menu, tool panel, button and key.
#include "common/Registration.h"
#include "platform/Exception.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

using TCommandHandler = std::function<void()>;

struct TCommandState {
    bool Enabled = true;
    bool Visible = true;
    bool Checked = false;
    // The tool tip of the command's places when not empty.
    QString Hint;
    friend bool operator==(const TCommandState&, const TCommandState&) = default;
};

struct TCommandDef {
    QString Id;
    QString Caption;
    // A picture's resource name; empty: none.
    QString Picture;
    // A key in portable text ("Ctrl+A"); empty: none.
    QString Shortcut;
    // Shown in the wait window while the handler runs; empty: nothing shown.
    QString BusyText;
    bool Checkable = false;
    // What holds while no bound context states otherwise.
    TCommandState State;
    TCommandHandler Handler;
};

// A plain command: an id, a caption and perhaps a key.
inline TCommandDef CommandDef(const QString& id, const QString& caption, const QString& shortcut = QString())
{
    TCommandDef def;
    def.Id = id;
    def.Caption = caption;
    def.Shortcut = shortcut;
    return def;
}

// A command that cannot join: its id or its shortcut is taken.
class ECommandConflict : public Exception {
public:
    using Exception::Exception;
};

// State and handlers of some commands, kept by their owner (a window, the
// logic behind it) and lent to the registry while bound.
class TCommandContext : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool HasState(const QString& id) const { return m_states.contains(id); }
    bool HasHandler(const QString& id) const { return m_handlers.contains(id); }
    // The default state for a command it has not stated.
    TCommandState State(const QString& id) const { return m_states.value(id); }
    bool Enabled(const QString& id) const { return State(id).Enabled; }
    bool Visible(const QString& id) const { return State(id).Visible; }
    void SetState(const QString& id, const TCommandState& state);
    void SetEnabled(const QString& id, bool enabled);
    void SetVisible(const QString& id, bool visible);
    void SetChecked(const QString& id, bool checked);
    void SetHint(const QString& id, const QString& hint);
    void SetHandler(const QString& id, TCommandHandler handler);
    TCommandHandler Handler(const QString& id) const { return m_handlers.value(id); }
    // States and handlers forgotten: the commands follow what lies below.
    void Clear();

signals:
    void StateChanged(const QString& id);

private:
    QHash<QString, TCommandState> m_states;
    QHash<QString, TCommandHandler> m_handlers;
};

class TCommandRegistry : public QObject {
    Q_OBJECT
public:
    TCommandRegistry() = default;
    ~TCommandRegistry() override;

    // Refuses an empty id, a taken id or a taken shortcut with
    // ECommandConflict naming both commands; nothing is registered then.
    [[nodiscard]] TRegistration Register(TCommandDef def);
    // All of them or, when one is refused, none.
    [[nodiscard]] TRegistrations RegisterAll(std::vector<TCommandDef> defs);

    const TCommandDef* Find(const QString& id) const;
    // In registration order.
    QStringList Ids() const;
    // The command that holds the key, or null.
    const TCommandDef* FindShortcut(const QString& shortcut) const;

    // The state of the last bound context that states it, else its own.
    TCommandState State(const QString& id) const;
    // The command's own state, under any context.
    void SetState(const QString& id, const TCommandState& state);
    void SetEnabled(const QString& id, bool enabled);

    [[nodiscard]] TRegistration Bind(TCommandContext& context);

    // Runs the handler (the last bound context's, else its own) of an
    // enabled, visible command that is not running already, with its busy
    // text in the wait window; false when nothing ran. The handler's
    // exceptions reach the caller.
    bool Run(const QString& id);
    bool Running(const QString& id) const;

    // "ctrl + a" and "Ctrl+A" are one key.
    static QString NormalShortcut(const QString& text);

signals:
    void Added(const QString& id);
    void Removed(const QString& id);
    void StateChanged(const QString& id);

private:
    struct TEntry {
        TCommandDef Def;
        QString Key;
        quint64 Serial = 0;
        bool Running = false;
    };
    std::vector<std::unique_ptr<TEntry>> m_entries;
    std::vector<QPointer<TCommandContext>> m_contexts;
    quint64 m_serial = 0;

    TEntry* Entry(const QString& id) const;
    TCommandContext* StateOwner(const QString& id) const;
    void Unregister(quint64 serial);
    void Unbind(TCommandContext* context);
    void AnnounceAll();
};

// A window's own record of the commands it is running: a command that is
// running already is not entered again (a key it sends, a control it
// clicks, would run it once more). The mark goes on every way out, also
// when the command closed the window that keeps the record.
using TRunningCommands = std::shared_ptr<QSet<QString>>;

class TCommandEntry {
public:
    TCommandEntry(TRunningCommands running, const QString& id) : m_running(std::move(running)), m_id(id)
    {
        if (!m_running->contains(id)) {
            m_running->insert(id);
            m_entered = true;
        }
    }
    ~TCommandEntry()
    {
        if (m_entered)
            m_running->remove(m_id);
    }
    TCommandEntry(const TCommandEntry&) = delete;
    TCommandEntry& operator=(const TCommandEntry&) = delete;
    // False: the command runs already; the caller does nothing.
    bool Entered() const { return m_entered; }

private:
    TRunningCommands m_running;
    QString m_id;
    bool m_entered = false;
};

// The program's commands.
TCommandRegistry& ProgramCommands();
