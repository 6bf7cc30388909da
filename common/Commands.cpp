/*
 * Works out which state and which handler a command has at the moment, and runs it. State and
 * handler are looked up separately, from the newest bound context down to the command's own
 * definition, so they may come from different places. Changes travel outwards as StateChanged: a
 * context's signal is passed on only while that context decides the command's state, and binding
 * or unbinding announces all the commands. Entries are removed by serial number, which the token
 * from Register carries.
 */
#include "common/Commands.h"

#include "common/WaitBox.h"

#include <algorithm>
#include <optional>

namespace {

QString Named(const TCommandDef& def)
{
    // The two-argument arg() fills both places in one pass, so a "%2" inside a caption stays as
    // text.
    return QStringLiteral("«%1» (%2)").arg(def.Caption, def.Id);
}

} // namespace

// ---- TCommandContext ----

void TCommandContext::SetState(const QString& id, const TCommandState& state)
{
    // A first statement is stored and announced even when it equals the default, because from then
    // on this context decides the command's state.
    const auto it = m_states.constFind(id);
    if (it != m_states.cend() && *it == state)
        return;
    m_states.insert(id, state);
    emit StateChanged(id);
}

// Stating one field states them all: the rest come from State(id), which is a default
// TCommandState if nothing was stated here. A command registered with Visible = false thus shows
// as visible while a bound context has only called SetEnabled on it.
void TCommandContext::SetEnabled(const QString& id, bool enabled)
{
    TCommandState s = State(id);
    s.Enabled = enabled;
    SetState(id, s);
}

void TCommandContext::SetVisible(const QString& id, bool visible)
{
    TCommandState s = State(id);
    s.Visible = visible;
    SetState(id, s);
}

void TCommandContext::SetChecked(const QString& id, bool checked)
{
    TCommandState s = State(id);
    s.Checked = checked;
    SetState(id, s);
}

void TCommandContext::SetHint(const QString& id, const QString& hint)
{
    TCommandState s = State(id);
    s.Hint = hint;
    SetState(id, s);
}

// No signal is sent, since Run looks the handler up at each call. A handler alone does not make
// the context decide the state.
void TCommandContext::SetHandler(const QString& id, TCommandHandler handler)
{
    m_handlers.insert(id, std::move(handler));
}

void TCommandContext::Clear()
{
    // The ids are copied and both maps emptied before the first signal, so a listener that asks
    // this context finds nothing left of the old states.
    const QList<QString> ids = m_states.keys();
    m_states.clear();
    m_handlers.clear();
    for (const QString& id : ids)
        emit StateChanged(id);
}

// ---- TCommandRegistry ----

TCommandRegistry::~TCommandRegistry() = default;

// The last part is the key and those before it are modifiers. "shift + Control + a" becomes SHIFT,
// CONTROL, A, then CTRL, SHIFT, A, and returns "CTRL+SHIFT+A". Text without parts gives an empty
// string.
QString TCommandRegistry::NormalShortcut(const QString& text)
{
    QStringList parts;
    for (const QString& p : text.split(QLatin1Char('+'), Qt::SkipEmptyParts)) {
        const QString t = p.trimmed();
        if (!t.isEmpty())
            parts << t.toUpper();
    }
    if (parts.isEmpty())
        return {};
    const QString key = parts.takeLast();
    // Modifiers in one order, whatever order the text gave them in.
    static const QStringList order = {QStringLiteral("CTRL"), QStringLiteral("ALT"), QStringLiteral("SHIFT"),
                                      QStringLiteral("META")};
    for (QString& m : parts)
        if (m == QLatin1String("CONTROL"))
            m = QStringLiteral("CTRL");
    std::sort(parts.begin(), parts.end(), [](const QString& a, const QString& b) {
        return order.indexOf(a) < order.indexOf(b);
    });
    // Done after CONTROL has become CTRL, so that "Ctrl+Control+A" also ends as "CTRL+A".
    parts.removeDuplicates();
    parts << key;
    return parts.join(QLatin1Char('+'));
}

TRegistration TCommandRegistry::Register(TCommandDef def)
{
    if (def.Id.isEmpty())
        throw ECommandConflict(
            QStringLiteral("Команда «%1» не зарегистрирована: у нее нет идентификатора.").arg(def.Caption));
    if (const TEntry* held = Entry(def.Id))
        throw ECommandConflict(QStringLiteral("Команда %1 не зарегистрирована: ее идентификатор уже занят командой %2.")
                                   .arg(Named(def), Named(held->Def)));
    // Commands without a shortcut have an empty key and never conflict with one another.
    const QString key = NormalShortcut(def.Shortcut);
    if (!key.isEmpty()) {
        if (const TCommandDef* held = FindShortcut(key))
            throw ECommandConflict(
                QStringLiteral("Команда %1 не зарегистрирована: сочетание клавиш %2 уже занято командой %3.")
                    .arg(Named(def), def.Shortcut, Named(*held)));
    }
    auto entry = std::make_unique<TEntry>();
    entry->Def = std::move(def);
    entry->Key = key;
    entry->Serial = ++m_serial;
    // Serial and id are copied because the entry is moved away below. The token holds the serial,
    // not the id: a token used late cannot remove a newer command registered under the same id.
    const quint64 serial = entry->Serial;
    const QString id = entry->Def.Id;
    m_entries.push_back(std::move(entry));
    emit Added(id);
    return TRegistration([this, serial] { Unregister(serial); });
}

TRegistrations TCommandRegistry::RegisterAll(std::vector<TCommandDef> defs)
{
    TRegistrations tokens;
    tokens.reserve(defs.size());
    // If Register throws, unwinding destroys the tokens collected so far, and the commands they
    // hold go with them.
    for (TCommandDef& def : defs)
        tokens.push_back(Register(std::move(def)));
    return tokens;
}

void TCommandRegistry::Unregister(quint64 serial)
{
    const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                 [serial](const auto& e) { return e->Serial == serial; });
    if (it == m_entries.end())
        return;
    // The id must be copied before the erase destroys its entry. Removed is emitted afterwards, so
    // listeners no longer find the command.
    const QString id = (*it)->Def.Id;
    m_entries.erase(it);
    emit Removed(id);
}

// The pointer stays good while other commands come and go, because the vector holds each entry
// through a unique_ptr; it dies with its own command.
TCommandRegistry::TEntry* TCommandRegistry::Entry(const QString& id) const
{
    for (const auto& e : m_entries)
        if (e->Def.Id == id)
            return e.get();
    return nullptr;
}

const TCommandDef* TCommandRegistry::Find(const QString& id) const
{
    const TEntry* e = Entry(id);
    return e ? &e->Def : nullptr;
}

QStringList TCommandRegistry::Ids() const
{
    QStringList ids;
    for (const auto& e : m_entries)
        ids << e->Def.Id;
    return ids;
}

const TCommandDef* TCommandRegistry::FindShortcut(const QString& shortcut) const
{
    const QString key = NormalShortcut(shortcut);
    if (key.isEmpty())
        return nullptr;
    for (const auto& e : m_entries)
        if (e->Key == key)
            return &e->Def;
    return nullptr;
}

// Searches from the last bound context back and skips those already destroyed, whose QPointer is
// null. Null means the command's own state holds.
TCommandContext* TCommandRegistry::StateOwner(const QString& id) const
{
    for (auto it = m_contexts.rbegin(); it != m_contexts.rend(); ++it)
        if (*it && (*it)->HasState(id))
            return it->data();
    return nullptr;
}

TCommandState TCommandRegistry::State(const QString& id) const
{
    if (const TCommandContext* context = StateOwner(id))
        return context->State(id);
    const TEntry* e = Entry(id);
    return e ? e->Def.State : TCommandState{};
}

void TCommandRegistry::SetState(const QString& id, const TCommandState& state)
{
    // The own state is stored even under a context that hides it, but announced only when it
    // shows. A hidden change comes out with AnnounceAll when the context goes.
    TEntry* e = Entry(id);
    if (!e || e->Def.State == state)
        return;
    e->Def.State = state;
    if (!StateOwner(id))
        emit StateChanged(id);
}

void TCommandRegistry::SetEnabled(const QString& id, bool enabled)
{
    if (const TEntry* e = Entry(id)) {
        // Starts from the command's own state, not State(id), which could copy a context's passing
        // values into the definition.
        TCommandState s = e->Def.State;
        s.Enabled = enabled;
        SetState(id, s);
    }
}

TRegistration TCommandRegistry::Bind(TCommandContext& context)
{
    TCommandContext* bound = &context;
    m_contexts.emplace_back(bound);
    connect(bound, &TCommandContext::StateChanged, this, [this, bound](const QString& id) {
        // Under a later context that states the same command, this change alters nothing visible,
        // so it is not passed on.
        if (StateOwner(id) == bound)
            emit StateChanged(id);
    });
    // A context that goes unbound takes its states with it.
    connect(bound, &QObject::destroyed, this, [this] { AnnounceAll(); });
    AnnounceAll();
    // The context may die before its token; the guard is then null and Unbind only announces.
    return TRegistration([this, guard = QPointer<TCommandContext>(bound)] { Unbind(guard.data()); });
}

void TCommandRegistry::Unbind(TCommandContext* context)
{
    if (context) {
        disconnect(context, nullptr, this, nullptr);
        // Finds the latest binding. A reverse iterator's base() points one element further on,
        // hence the step with next: for the last of three contexts, next(it).base() is end() - 1,
        // the element itself.
        const auto it = std::find(m_contexts.rbegin(), m_contexts.rend(), context);
        if (it != m_contexts.rend())
            m_contexts.erase(std::next(it).base());
    }
    AnnounceAll();
}

void TCommandRegistry::AnnounceAll()
{
    // Qt clears QPointers before it emits destroyed, so a dying context is already null here and
    // is dropped before listeners ask for states.
    std::erase_if(m_contexts, [](const QPointer<TCommandContext>& c) { return c.isNull(); });
    for (const QString& id : Ids())
        emit StateChanged(id);
}

bool TCommandRegistry::Running(const QString& id) const
{
    const TEntry* e = Entry(id);
    return e && e->Running;
}

bool TCommandRegistry::Run(const QString& id)
{
    TEntry* e = Entry(id);
    if (!e || e->Running)
        return false;
    const TCommandState state = State(id);
    if (!state.Enabled || !state.Visible)
        return false;
    // A copy is held for the whole call, because the handler may unregister its command or clear
    // its context, which would destroy the stored function while it runs. An empty handler in a
    // context does not end the search.
    TCommandHandler handler;
    for (auto it = m_contexts.rbegin(); it != m_contexts.rend() && !handler; ++it)
        if (*it && (*it)->HasHandler(id))
            handler = (*it)->Handler(id);
    if (!handler)
        handler = e->Def.Handler;
    if (!handler)
        return false;
    // The handler may take its own command away: the mark is found again
    // by its serial.
    const quint64 serial = e->Serial;
    e->Running = true;
    struct TRunningMark {
        TCommandRegistry& registry;
        quint64 serial;
        // Runs on an exception too, so that a failed command can be started again. If the command
        // is gone, no serial matches and nothing is touched.
        ~TRunningMark()
        {
            for (const auto& entry : registry.m_entries)
                if (entry->Serial == serial)
                    entry->Running = false;
        }
    } mark{*this, serial};
    std::optional<TWaitBox> busy;
    if (!e->Def.BusyText.isEmpty())
        busy.emplace(e->Def.BusyText);
    // From here on e may dangle and must not be used. The wait window, made after the mark, closes
    // before the mark is cleared.
    handler();
    return true;
}

TCommandRegistry& ProgramCommands()
{
    static TCommandRegistry registry;
    return registry;
}
