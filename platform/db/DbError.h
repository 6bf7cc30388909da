#pragma once
// Errors of the database engines, sorted once into the few categories that
// callers act on. The category comes from the engine's error code, never from
// the wording of its message.
#include "platform/Exception.h"

#include <QList>
#include <QString>

class QSqlError;

enum class TDbmsKind { Unknown, InterBase, MsSql, Oracle, Odbc, Local };

enum class TDbErrorKind {
    Other,
    KeyViolation,    // primary or unique key
    ForeignKey,      // reference to a missing master row, or master still referenced
    LockConflict,    // row locked by another transaction
    RecordChanged,   // row changed by another user since it was read
    RecordDeleted,   // row deleted by another user since it was read
    ObjectMissing,   // table, column, generator ... does not exist
    ObjectExists,    // object to create already exists
    UpdateFailed,    // an update statement did not touch exactly one row
    ConnectFailed,
    ValueTooLong,    // a text longer than its column
    ConnectionLost,  // the server ended the connection or cannot be reached any more
    ObjectInUse,     // table or other object held by another attachment: no drop or change now
    ValueRequired,   // no value for a column that must have one
    DatabaseHeld,    // the database file is open in another process's embedded engine
    DefinitionRefused,  // a column's definition the engine does not take (its column named)
    RequestTooLarge,    // a statement the engine cannot hold ("request size limit exceeded")
    ServerNotAnswering, // a call the server left unanswered past the program's limit: ended on our side
    ServerShutdown,     // the database was shut down on the server
    ServerUnreachable,  // no connection to the server could be made at all (none listening, no route)
    TransactionLost,    // the user's transaction went with a connection that broke: its next use says so once
    OutcomeUnknown,     // a commit was sent and its answer never came: whether it was written is found out later
    CancelledByUser,    // the user ended a call at the wait box and the server took the cancel
};

// The program's own words for a trouble of the server itself (lost,
// stopped, not reached, not answering, a transaction gone with its
// connection), naming the database as the user knows it when the error
// does; empty for any other error.
QString ServerTroubleWords(const class EDatabaseError& error);

// Whether an error of that kind leaves its connection of no further use:
// its next use attaches again.
bool BreaksConnection(TDbErrorKind kind);

class EDatabaseError : public Exception {
public:
    EDatabaseError(QString message, TDbErrorKind kind = TDbErrorKind::Other, QString nativeCode = {},
                   qint64 gdsCode = 0, QString table = {}, QString column = {}, QString database = {})
        : Exception(std::move(message)), m_kind(kind), m_native(std::move(nativeCode)), m_gds(gdsCode),
          m_table(std::move(table)), m_column(std::move(column)), m_database(std::move(database)) {}
    TDbErrorKind Kind() const noexcept { return m_kind; }
    // The engine's own code: Firebird's SQLCODE, the server's error number.
    const QString& NativeCode() const noexcept { return m_native; }
    // Firebird's GDS code of the first error in the status vector; 0 elsewhere.
    qint64 GdsCode() const noexcept { return m_gds; }
    // The table the engine names in its error (a violated constraint's
    // table); empty when it names none.
    const QString& Table() const noexcept { return m_table; }
    // The column the engine names (a column left without the value it
    // needs); empty when it names none.
    const QString& Column() const noexcept { return m_column; }
    // The database as the user knows it (the logical database's name) when
    // the error is about its server or connection; empty otherwise.
    const QString& Database() const noexcept { return m_database; }
    void SetDatabase(const QString& name) { m_database = name; }
    // The commit whose outcome is still to be found out (OutcomeUnknown);
    // 0 for any other error.
    quint64 PendingCommit() const noexcept { return m_pendingCommit; }
    void SetPendingCommit(quint64 id) { m_pendingCommit = id; }

private:
    TDbErrorKind m_kind;
    QString m_native;
    qint64 m_gds;
    QString m_table;
    QString m_column;
    QString m_database;
    quint64 m_pendingCommit = 0;
};

// Category of an engine error code. For InterBase/Firebird the code is the
// SQLCODE; a failed metadata update (-607) is told apart by the statement's
// own verb (CREATE/DECLARE: exists, DROP/ALTER: missing).
TDbErrorKind DbErrorKindOf(TDbmsKind dbms, const QString& nativeCode, const QString& statement = {});

// Category of a Firebird error from its status vector's GDS codes, in their
// order, then from its SQLCODE as above. An object in use anywhere in the
// vector decides before the lock conflict that leads it. An update conflict
// is a lock conflict when the row is held by a transaction still running
// (rowLocked), else the row was changed by a transaction that has committed.
TDbErrorKind FirebirdErrorKind(int sqlcode, const QList<qint64>& gdsCodes, bool rowLocked, const QString& statement = {});

// The exception for a failed Qt SQL call.
EDatabaseError MakeDbError(const QSqlError& error, TDbmsKind dbms, const QString& statement = {});
