#pragma once
// Commits whose answer never came. A server's transaction is prepared before
// its commit (two phases), so that whatever the network or the server did,
// the outcome can be found out later: the transaction is still held by its
// old attachment (not known yet), prepared and left without one (in limbo:
// committed then, as the user asked), gone without its prepare having been
// answered (rolled back: not written), or gone after it (committed:
// written). It is found out at the next attachment to the database, or when
// the one who waits for it asks, and the user is told what the server holds.
#include "platform/db/FbConnection.h"

#include <QString>

#include <functional>

namespace FbCommitOutcome {

enum class TOutcome { Unknown, Written, NotWritten };

// A commit sent and not answered, on a connection with those options; the
// server's number of its transaction, and whether its prepare was answered.
// Gives the serial the error carries (EDatabaseError::PendingCommit).
quint64 Register(const TFbConnection::TOptions& options, qint64 transaction, bool prepared);
// What is known of it now (Written or NotWritten once found out).
TOutcome Outcome(quint64 id);
// Finds it out now on an attachment of its own (which may wait under the
// wait box as any call); Unknown when the server still cannot say. An
// outcome found out here is told only when asked to.
TOutcome Resolve(quint64 id, bool tell = true);
// Finds out those of the connection's database and user, and commits the
// transactions of an earlier run of the program on this machine that the
// server keeps in limbo; called once an attachment is made. Raises what a
// call of it raises when the connection breaks.
void ResolveOn(TFbConnection& connection);
// A few words on what the commit was for (a table form's record), put
// before the outcome the user reads.
void Describe(quint64 id, const QString& what);

// The words the user reads.
QString UnknownText(const QString& database);
QString OutcomeText(const QString& database, bool written);

// Tells the user an outcome found out; none: nobody is told (automatic
// runs). Start-up lends it; the one it replaces comes back.
using TTeller = std::function<void(const QString& text)>;
TTeller SetTeller(TTeller teller);

// The description of a transaction prepared here: its host and the
// program with the user's name, in the server's format of such records.
QByteArray PrepareDescription(const QString& userName);
// Whether a stored description is one of this machine's and user's.
bool IsOwnDescription(const QByteArray& description, const QString& userName);

// Called on the caller's thread just before a server's transaction is
// prepared (Prepare) and before its commit is sent (Commit): tests stop
// the server there.
enum class TStage { Prepare, Commit };
using THook = std::function<void(TStage stage)>;
class THookScope {
public:
    explicit THookScope(THook hook);
    ~THookScope();
    THookScope(const THookScope&) = delete;
    THookScope& operator=(const THookScope&) = delete;
};
void RunHook(TStage stage);

}  // namespace FbCommitOutcome
