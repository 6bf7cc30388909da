#pragma once
// One attachment to a Firebird database through the client library's object
// interface: a file path opens the embedded engine, "host:path" a server.
// The attachment speaks its character set; it carries at most one explicit
// transaction, and work outside it runs in a transaction of its own.
#include "platform/db/DbError.h"
#include "platform/db/ServerLane.h"

#include <QAtomicInt>
#include <QByteArray>
#include <QString>

#include <firebird/Interface.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

// How a transaction begins: read committed (record versions) or snapshot,
// and how long it waits for a row that another transaction holds (0: not at
// all, the conflict is reported at once).
struct TFbTransactionMode {
    bool Snapshot = false;
    int LockTimeout = 0;
};

class TFbConnection {
public:
    struct TOptions {
        QString Path;
        QString UserName;
        QString Password;
        QString RoleName;
        QString CharSet;  // Firebird's name: WIN1251, UTF8, ...
        // The database as the user knows it, for the words of a server
        // that does not answer or a connection lost.
        QString DisplayName;
    };

    // Attaches; raises the engine's error.
    explicit TFbConnection(const TOptions& options);
    // Rolls back a running transaction and detaches.
    ~TFbConnection();
    TFbConnection(const TFbConnection&) = delete;
    TFbConnection& operator=(const TFbConnection&) = delete;

    // Unique among all connections of the process, never reused: prepared
    // statements remember it to know whether they still belong here.
    quint64 Serial() const { return m_serial; }
    const TOptions& Options() const { return m_options; }

    // For an attachment kept after its database closed (AttachmentPool.h).
    // Whether it still answers and still reaches the file it was made on
    // (not one dropped, removed or put in its place since).
    bool Alive();
    bool SameFileAsAttached() const;
    // Rolls back what runs and forgets what the session kept: its context
    // variables and the rows of its temporary tables; false when any of it
    // fails (the attachment is then of no further use).
    bool ResetSession();
    // Taken up again: statements of its earlier use no longer belong here.
    void Renew();
    // Statements prepared here and not yet let go: they hold the engine's
    // locks on what they use (a table another attachment would drop).
    // Shared with the statements, which may outlive the connection.
    using TLiveCount = std::shared_ptr<QAtomicInt>;
    const TLiveCount& LiveStatements() const { return m_live; }
    // Whether anything but a plain select ran here: the engine then keeps
    // the triggers it fired, and the tables stay in use for this
    // attachment's own change of their metadata.
    void NoteChange() { m_changed = true; }
    bool Changed() const { return m_changed; }

    // What the statements of this connection keep between preparations;
    // only they know its contents. Let go with the connection.
    struct TStatementMemo {
        virtual ~TStatementMemo() = default;
    };
    std::unique_ptr<TStatementMemo>& StatementMemo() { return m_statementMemo; }
    Firebird::IAttachment* Attachment() const { return m_attachment; }
    Firebird::ThrowStatusWrapper& Status() { return m_status; }

    // Texts in the connection's character set. A text the character set
    // cannot carry is refused, never altered.
    const QString& CharSetName() const { return m_charSet; }
    unsigned CharSetId() const { return m_charSetId; }
    QString Decode(QByteArrayView bytes) const;
    QByteArray Encode(QStringView text, const QString& what) const;
    QByteArray Encode(QStringView text, bool* complete) const;

    // The explicit transaction.
    void Start(const TFbTransactionMode& mode);
    void Commit();
    void Rollback();
    bool InTransaction() const { return m_transaction != nullptr; }
    Firebird::ITransaction* Transaction() const { return m_transaction; }
    const TFbTransactionMode& TransactionMode() const { return m_mode; }

    Firebird::ITransaction* Begin(const TFbTransactionMode& mode);

    // The layer's exception for a failed call of the client library.
    EDatabaseError Error(const Firebird::FbException& e, const QString& statement, bool snapshot);

    // Bytes of one character of a Firebird character set, by its number.
    static int BytesPerChar(unsigned charSetId);
    // The code page of a character set a connection may speak, by its
    // Firebird name ("WIN1251": "windows-1251"); empty for any other.
    static QByteArray CodePageOfCharSet(const QString& name);
    const QByteArray& CodePage() const { return m_codePage; }

    // Whether the attachment reaches a server through the network (else the
    // embedded engine): only those calls can stall.
    static bool IsRemotePath(const QString& path);
    bool Remote() const { return m_lane != nullptr; }
    // Shared with the statements, which let go of their objects on it.
    const std::shared_ptr<ServerLane::TServerLane>& Lane() const { return m_lane; }
    // Lost, ended by the server, or given up as unanswered: of no further
    // use; whoever holds it attaches again.
    bool Broken() const { return m_broken; }
    // Runs a call of the client library: on the lane of a server's
    // connection, waited for as ServerLane.h tells; at once for the
    // embedded engine. A call given up is left running: it holds by value
    // everything it uses (client objects by their pointers, which a broken
    // connection never lets go), nothing of the caller's frame nor of this
    // object, whose status is the windows' thread's.
    void Call(ServerLane::TCallKind kind, std::function<void()> call);
    // The same for a call that is handed a status of its own and whose
    // answer comes back: Ask(kind, [statement](ThrowStatusWrapper& st) {
    // return statement->getAffectedRecords(&st); }).
    template <typename F>
    auto Ask(ServerLane::TCallKind kind, F call) -> std::invoke_result_t<F&, Firebird::ThrowStatusWrapper&>;
    // Lets go of client objects: after what runs on the lane, not waited for.
    void Let(std::function<void()> release);
    const QString& DisplayName() const { return m_options.DisplayName; }

    // Cancels the statement each attachment of the process is running, from
    // another thread than the one waiting in it: the statement fails with
    // the engine's error and its thread goes on.
    static void CancelRunningStatements();

private:
    bool IsTransactionActive(qint64 number);
    void Attach(const QByteArray& path, Firebird::IXpbBuilder* dpb);

    quint64 m_serial;
    TLiveCount m_live = std::make_shared<QAtomicInt>(0);
    bool m_changed = false;
    TOptions m_options;
    // The file's device and inode when attached; none for a server's path.
    bool m_fileKnown = false;
    quint64 m_fileDevice = 0;
    quint64 m_fileInode = 0;
    Firebird::ThrowStatusWrapper m_status;
    Firebird::IAttachment* m_attachment = nullptr;
    Firebird::ITransaction* m_transaction = nullptr;
    TFbTransactionMode m_mode;
    QString m_charSet;
    QByteArray m_codePage;
    enum class TCodec { Cp1251, Utf8, Other } m_codec = TCodec::Cp1251;
    unsigned m_charSetId = 0;
    std::unique_ptr<TStatementMemo> m_statementMemo;
    std::shared_ptr<ServerLane::TServerLane> m_lane;
    std::atomic<bool> m_broken{false};
    // The reset's statement and its output, prepared at the first reset.
    Firebird::IStatement* m_reset = nullptr;
    Firebird::IMessageMetadata* m_resetOut = nullptr;
};

// The transaction one piece of work runs in: the connection's explicit one
// when it is running, else one begun here, committed by Commit and rolled
// back when the work is left without it.
class TFbWork {
public:
    TFbWork(TFbConnection& connection, const TFbTransactionMode& mode);
    ~TFbWork();
    TFbWork(const TFbWork&) = delete;
    TFbWork& operator=(const TFbWork&) = delete;

    Firebird::ITransaction* Transaction() const { return m_transaction; }
    bool Snapshot() const { return m_snapshot; }
    void Commit();

private:
    TFbConnection& m_connection;
    Firebird::ITransaction* m_transaction = nullptr;
    bool m_own = false;
    bool m_snapshot = false;
};

// The client library's master interface.
Firebird::IMaster* FbMaster();

// Ends a transaction or an attachment; when that fails, the object is let
// go all the same (there is nothing left to do with it).
template <typename T, typename End>
void FbEndOrRelease(T* object, End end)
{
    try {
        end(object);
    } catch (const Firebird::FbException&) {
        object->release();
    }
}
// A status for calls outside any connection.
class TFbStatus {
public:
    TFbStatus();
    ~TFbStatus();
    Firebird::ThrowStatusWrapper& operator*() { return m_wrapper; }
    Firebird::ThrowStatusWrapper* operator->() { return &m_wrapper; }
    Firebird::ThrowStatusWrapper* get() { return &m_wrapper; }

private:
    Firebird::ThrowStatusWrapper m_wrapper;
};
template <typename F>
auto TFbConnection::Ask(ServerLane::TCallKind kind, F call) -> std::invoke_result_t<F&, Firebird::ThrowStatusWrapper&>
{
    using TAnswer = std::invoke_result_t<F&, Firebird::ThrowStatusWrapper&>;
    if constexpr (std::is_void_v<TAnswer>) {
        Call(kind, [call = std::move(call)]() mutable {
            TFbStatus status;
            call(*status);
        });
    } else {
        // Held by the call too: a call given up writes its answer here
        // whenever it returns.
        auto answer = std::make_shared<std::optional<TAnswer>>();
        Call(kind, [call = std::move(call), answer]() mutable {
            TFbStatus status;
            answer->emplace(call(*status));
        });
        return std::move(**answer);
    }
}

// The exception for a failed call with no connection behind it.
EDatabaseError FbError(const Firebird::FbException& e, const QString& statement = {},
                       TDbErrorKind kind = TDbErrorKind::Other);
