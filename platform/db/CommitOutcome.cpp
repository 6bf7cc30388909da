// The commits whose answer never came, and how their outcome is found out
// on a later attachment: the old attachment's transaction still there, in
// limbo, or gone.
#include "platform/db/CommitOutcome.h"

#include "platform/db/FbStatement.h"

#include <QSet>
#include <QSysInfo>

#include <mutex>
#include <vector>

namespace FbCommitOutcome {

namespace {

// A commit whose answer is awaited. Entries are never removed, so an id can be asked about for the
// whole run, and Outcome stays Unknown until ResolveOn settles it.
struct TEntry {
    quint64 Id = 0;
    TFbConnection::TOptions Options;
    qint64 Transaction = -1;
    bool Prepared = false;
    bool Quiet = false;  // told by the one who found it out
    QString What;
    TOutcome Outcome = TOutcome::Unknown;
};

// Lock guards all the other fields. It is held only to read or change them, never during a server
// call or a callback, since those may take long or come back here, and the mutex is not recursive.
struct TState {
    std::mutex Lock;
    std::vector<TEntry> Entries;
    quint64 Next = 0;
    TTeller Teller;
    THook Hook;
    // The databases (path and user) whose limbo was looked at in this run.
    QSet<QString> Swept;
};

TState& State()
{
    static TState state;
    return state;
}

QString DatabaseKey(const TFbConnection::TOptions& options)
{
    // The line break keeps path and name from running together. The user's name is upper-cased, so
    // "ann" and "ANN" share one key.
    return options.Path + u'\n' + options.UserName.toUpper();
}

// The server's record of a transaction's description: its version, then
// items of a tag, a length and the bytes.
constexpr char kVersion = 1;
constexpr char kHostSite = 1;
constexpr char kRemoteSite = 4;

// A length takes one byte in the record, so names are cut to 250 bytes. The same cut is made when
// a record is compared, so a long name still matches itself.
QByteArray OwnHost() { return QSysInfo::machineHostName().toUtf8().left(250); }
QByteArray OwnSite(const QString& userName)
{
    return (QByteArrayLiteral("talvek-upgrade ") + userName.toUpper().toUtf8()).left(250);
}

// The one value a statement of a transaction's number gives.
QVariant ValueOf(TFbConnection& connection, const QString& sql, qint64 number)
{
    // Each question gets a transaction of its own: Firebird keeps one snapshot of the monitoring
    // tables per transaction, and a shared one would repeat its first answer.
    TFbWork work(connection, TFbTransactionMode{});
    TFbStatement statement(connection, work.Transaction(), sql);
    // The statement takes the value and its name by address, so both are locals that outlive Open.
    const QVariant value = qlonglong(number);
    const QString name = QStringLiteral("ID");
    QVariant result;
    statement.Open(work, {{&value, &name}}, [&result] { return &result; });
    work.Commit();
    return result;
}

// Whether the transaction is still held by an attachment (its old one, on
// a server that has not seen it go yet).
bool Attached(TFbConnection& connection, qint64 number)
{
    return ValueOf(connection, QStringLiteral("SELECT COUNT(*) FROM MON$TRANSACTIONS WHERE MON$TRANSACTION_ID = ?"),
                   number)
               .toLongLong()
        > 0;
}

QByteArray Description(TFbConnection& connection, qint64 number)
{
    return ValueOf(connection,
                   QStringLiteral("SELECT RDB$TRANSACTION_DESCRIPTION FROM RDB$TRANSACTIONS WHERE RDB$TRANSACTION_ID = ?"),
                   number)
        .toByteArray();
}

void Tell(const QString& text)
{
    // Called from a copy, outside the lock, so a teller may itself use these functions. Without a
    // teller the text is dropped.
    TTeller teller;
    {
        std::lock_guard guard(State().Lock);
        teller = State().Teller;
    }
    if (teller)
        teller(text);
}

}  // namespace

quint64 Register(const TFbConnection::TOptions& options, qint64 transaction, bool prepared)
{
    TState& state = State();
    std::lock_guard guard(state.Lock);
    TEntry entry;
    // Counted up before use, so the first id is 1 and the default 0 belongs to no entry.
    entry.Id = ++state.Next;
    entry.Options = options;
    entry.Transaction = transaction;
    entry.Prepared = prepared;
    state.Entries.push_back(entry);
    return entry.Id;
}

TOutcome Outcome(quint64 id)
{
    TState& state = State();
    std::lock_guard guard(state.Lock);
    for (const TEntry& entry : state.Entries)
        if (entry.Id == id)
            return entry.Outcome;
    // An id that was never given out reads the same as one not settled yet.
    return TOutcome::Unknown;
}

void Describe(quint64 id, const QString& what)
{
    TState& state = State();
    std::lock_guard guard(state.Lock);
    for (TEntry& entry : state.Entries)
        if (entry.Id == id)
            entry.What = what;
}

TOutcome Resolve(quint64 id, bool tell)
{
    TFbConnection::TOptions options;
    {
        TState& state = State();
        std::lock_guard guard(state.Lock);
        const auto found =
            std::find_if(state.Entries.begin(), state.Entries.end(), [id](const TEntry& e) { return e.Id == id; });
        if (found == state.Entries.end())
            return TOutcome::Unknown;
        // Already settled: no new attachment is needed.
        if (found->Outcome != TOutcome::Unknown)
            return found->Outcome;
        // ResolveOn looks at this mark: with tell false it stores the outcome but sends no text,
        // leaving that to the caller.
        found->Quiet = !tell;
        // Copied, because the iterator is good only under the lock: a Register in between may move
        // the entries.
        options = found->Options;
    }
    try {
        // ResolveOn takes the lock itself, so it must not be held here.
        TFbConnection fresh(options);
        ResolveOn(fresh);
    } catch (const std::exception&) {
        // Not reached, or not answering: still not known.
    }
    {
        TState& state = State();
        std::lock_guard guard(state.Lock);
        // Quiet holds for this attempt only. If it failed, a later connection that settles the
        // entry tells the user.
        for (TEntry& entry : state.Entries)
            if (entry.Id == id)
                entry.Quiet = false;
    }
    return Outcome(id);
}

void ResolveOn(TFbConnection& connection)
{
    if (!connection.Remote() || connection.Broken())
        return;
    TState& state = State();
    const QString key = DatabaseKey(connection.Options());
    // Copies, as the questions to the server below run without the lock.
    std::vector<TEntry> pending;
    bool sweep = false;
    {
        std::lock_guard guard(state.Lock);
        for (const TEntry& entry : state.Entries)
            if (entry.Outcome == TOutcome::Unknown && DatabaseKey(entry.Options) == key)
                pending.push_back(entry);
        // Limbo left by earlier runs is looked for once per database and user in a run.
        sweep = !state.Swept.contains(key);
    }
    if (pending.empty() && !sweep)
        return;
    QStringList told;
    try {
        // Those whose attachment has gone first: the limbo read after
        // holds every one of them that was prepared and not committed.
        QSet<qint64> known;
        std::vector<TEntry> gone;
        for (const TEntry& entry : pending) {
            // Numbers still attached are noted too, so the sweep below leaves them alone. They
            // stay Unknown and are asked about again on a later call.
            known.insert(entry.Transaction);
            if (!Attached(connection, entry.Transaction))
                gone.push_back(entry);
        }
        const QList<qint64> limbo = pending.empty() && !sweep ? QList<qint64>() : connection.LimboTransactions();
        for (const TEntry& entry : gone) {
            // A prepared transaction outlives its attachment in limbo until it is committed or
            // rolled back. One that is neither attached nor in limbo is therefore taken as
            // committed; one that was not prepared counts as not written.
            TOutcome outcome = entry.Prepared ? TOutcome::Written : TOutcome::NotWritten;
            if (limbo.contains(entry.Transaction)) {
                // Prepared, its commit never came: committed now, as asked.
                connection.CommitLimbo(entry.Transaction);
                outcome = TOutcome::Written;
            }
            std::lock_guard guard(state.Lock);
            // Found again by id, since the entries may have changed while the lock was free.
            for (TEntry& stored : state.Entries) {
                if (stored.Id != entry.Id)
                    continue;
                stored.Outcome = outcome;
                if (!stored.Quiet)
                    told << (stored.What.isEmpty() ? QString() : stored.What + u'\n')
                                + OutcomeText(stored.Options.DisplayName, outcome == TOutcome::Written);
            }
        }
        if (sweep) {
            // What an earlier run of the program here left prepared: its
            // commit, asked for then, is made now.
            for (const qint64 number : limbo) {
                if (known.contains(number))
                    continue;
                // Only a transaction described by this host and user is committed; others in limbo
                // are left to their owners. One still attached may belong to another running copy
                // that is about to commit it.
                if (!IsOwnDescription(Description(connection, number), connection.Options().UserName)
                    || Attached(connection, number))
                    continue;
                connection.CommitLimbo(number);
                told << QStringLiteral("Транзакция прошлого сеанса работы, ответ на подтверждение которой не был "
                                       "получен, подтверждена: база данных %1. Изменения записаны.")
                            .arg(connection.DisplayName());
            }
            std::lock_guard guard(state.Lock);
            // Marked only after the whole sweep: if a call above throws, the next connection
            // sweeps again.
            state.Swept.insert(key);
        }
    } catch (const EDatabaseError& e) {
        // What was settled before the error is told now, because those entries are no longer
        // pending and a later call would not report them.
        for (const QString& text : told)
            Tell(text);
        // A lost connection is passed on, as the caller can no longer use it.
        if (BreaksConnection(e.Kind()))
            throw;
        return;  // a refusal (no right to look): left as it is
    } catch (const Firebird::FbException&) {
        for (const QString& text : told)
            Tell(text);
        return;
    }
    for (const QString& text : told)
        Tell(text);
}

QString UnknownText(const QString& database)
{
    return QStringLiteral("Сервер не ответил на подтверждение транзакции: база данных %1. Записаны ли её "
                          "изменения, пока не известно: это будет выяснено, когда сервер ответит.")
        .arg(database);
}

QString OutcomeText(const QString& database, bool written)
{
    return QStringLiteral("Сервер ответил на подтверждение транзакции: база данных %1. %2")
        .arg(database, written ? QStringLiteral("Изменения записаны.") : QStringLiteral("Изменения не записаны."));
}

TTeller SetTeller(TTeller teller)
{
    std::lock_guard guard(State().Lock);
    // After the swap the parameter holds the former teller, which the caller can put back later.
    std::swap(State().Teller, teller);
    return teller;
}

QByteArray PrepareDescription(const QString& userName)
{
    const QByteArray host = OwnHost();
    const QByteArray site = OwnSite(userName);
    // For a host "pc1" the record begins 1, 1, 3, "pc1", followed by 4, the site's length and the
    // site. IsOwnDescription reads this layout, also from records of earlier runs, so the two must
    // change together.
    QByteArray record;
    record.append(kVersion);
    record.append(kHostSite).append(char(host.size())).append(host);
    record.append(kRemoteSite).append(char(site.size())).append(site);
    return record;
}

bool IsOwnDescription(const QByteArray& description, const QString& userName)
{
    if (description.isEmpty() || description[0] != kVersion)
        return false;
    QByteArray host, site;
    // Goes on while a tag and a length are left to read.
    for (qsizetype at = 1; at + 2 <= description.size();) {
        const char tag = description[at];
        // Through unsigned char, as a plain char may be signed and would turn a length of 200 into
        // -56.
        const int length = static_cast<unsigned char>(description[at + 1]);
        // An item that runs past the end makes the whole record foreign.
        if (at + 2 + length > description.size())
            return false;
        const QByteArray value = description.mid(at + 2, length);
        if (tag == kHostSite)
            host = value;
        else if (tag == kRemoteSite)
            site = value;
        // Items with other tags are stepped over by their length.
        at += 2 + length;
    }
    // An empty host is refused, or machines without a name would take each other's transactions
    // for their own.
    return !host.isEmpty() && host == OwnHost() && site == OwnSite(userName);
}

THookScope::THookScope(THook hook)
{
    std::lock_guard guard(State().Lock);
    State().Hook = std::move(hook);
}

THookScope::~THookScope()
{
    std::lock_guard guard(State().Lock);
    // Clears the hook and does not restore an earlier one, so scopes are not to be nested.
    State().Hook = nullptr;
}

void RunHook(TStage stage)
{
    THook hook;
    {
        std::lock_guard guard(State().Lock);
        // Copied and run outside the lock, so a hook may call these functions or throw without
        // holding it.
        hook = State().Hook;
    }
    if (hook)
        hook(stage);
}

}  // namespace FbCommitOutcome
