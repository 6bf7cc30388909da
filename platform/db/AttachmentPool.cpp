#include "platform/db/AttachmentPool.h"

#include "platform/db/Termination.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

// Attachments kept per set of options, and how long one is kept unused.
constexpr size_t kPerOptions = 4;
constexpr qint64 kIdleMs = 60000;

struct TPooledAttachment {
    std::unique_ptr<TFbConnection> Connection;
    QDeadlineTimer Expires;
};

struct TPool {
    std::mutex Lock;
    std::vector<TPooledAttachment> Kept;  // the latest last
    bool Registered = false;
    bool Closed = false;
};

TPool& Pool()
{
    static TPool pool;
    return pool;
}

QString Normal(const QString& charSet)
{
    const QString cs = charSet.trimmed().toUpper();
    return cs.isEmpty() ? QStringLiteral("WIN1251") : cs;
}

bool SameOptions(const TFbConnection::TOptions& kept, const TFbConnection::TOptions& wanted)
{
    return kept.Path == wanted.Path
        && kept.UserName == (wanted.UserName.isEmpty() ? QStringLiteral("SYSDBA") : wanted.UserName)
        && kept.Password == wanted.Password && kept.RoleName == wanted.RoleName
        && kept.CharSet == Normal(wanted.CharSet);
}

// Takes out of the pool what has waited too long or whose file has gone or
// been replaced; detached by the caller outside the lock.
void Sweep(TPool& pool, std::vector<std::unique_ptr<TFbConnection>>& leaving)
{
    for (auto it = pool.Kept.begin(); it != pool.Kept.end();) {
        if (it->Expires.hasExpired() || !it->Connection->SameFileAsAttached()) {
            leaving.push_back(std::move(it->Connection));
            it = pool.Kept.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace

namespace FbAttachmentPool {

namespace {
thread_local int t_reuseDepth = 0;
}

TReuseScope::TReuseScope() { ++t_reuseDepth; }
TReuseScope::~TReuseScope() { --t_reuseDepth; }
bool TReuseScope::Active() { return t_reuseDepth > 0; }

std::unique_ptr<TFbConnection> Take(const TFbConnection::TOptions& options)
{
    TPool& pool = Pool();
    std::vector<std::unique_ptr<TFbConnection>> leaving;
    while (true) {
        std::unique_ptr<TFbConnection> found;
        {
            std::lock_guard guard(pool.Lock);
            Sweep(pool, leaving);
            for (auto it = pool.Kept.rbegin(); it != pool.Kept.rend(); ++it)
                if (SameOptions(it->Connection->Options(), options)) {
                    found = std::move(it->Connection);
                    pool.Kept.erase(std::next(it).base());
                    break;
                }
        }
        if (!found)
            return nullptr;  // what leaves detaches with the vector
        // One the server has ended since is of no use.
        if (found->Alive()) {
            found->Renew();
            return found;
        }
        leaving.push_back(std::move(found));
    }
}

void Give(std::unique_ptr<TFbConnection> connection)
{
    if (!connection)
        return;
    TPool& pool = Pool();
    // Kept attachments need the engine, which does not outlive the
    // application object: without one, or when ending, nothing is kept.
    // A statement still prepared on it, or triggers it fired, would go on
    // holding the tables they use (no attachment could drop them): such an
    // attachment is detached, as before.
    if (!QCoreApplication::instance() || TTerminationWatch::Requested() || connection->Broken()
        || connection->LiveStatements()->loadRelaxed() != 0
        || connection->Changed() || !connection->SameFileAsAttached() || !connection->ResetSession())
        return;
    std::vector<std::unique_ptr<TFbConnection>> leaving;
    std::lock_guard guard(pool.Lock);
    if (pool.Closed)
        return;
    if (!pool.Registered) {
        pool.Registered = true;
        qAddPostRoutine([] {
            Drain();
            std::lock_guard closing(Pool().Lock);
            Pool().Closed = true;
        });
    }
    Sweep(pool, leaving);
    size_t same = 0;
    for (const TPooledAttachment& k : pool.Kept)
        if (SameOptions(k.Connection->Options(), connection->Options()))
            ++same;
    if (same >= kPerOptions)
        return;
    pool.Kept.push_back({std::move(connection), QDeadlineTimer(kIdleMs)});
}

void Drain()
{
    std::vector<TPooledAttachment> leaving;
    {
        std::lock_guard guard(Pool().Lock);
        leaving.swap(Pool().Kept);
    }
}

int KeptCount()
{
    std::lock_guard guard(Pool().Lock);
    return int(Pool().Kept.size());
}

}  // namespace FbAttachmentPool
