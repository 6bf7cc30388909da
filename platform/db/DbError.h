#pragma once
// Errors of the database engines, sorted once into the few categories that
// callers act on. The category comes from the engine's error code, never from
// the wording of its message.
#include "platform/Exception.h"

#include <QString>

class QSqlError;

enum class TDbmsKind { Unknown, InterBase, MsSql, Oracle, Odbc, Local };

enum class TDbErrorKind {
    Other,
    KeyViolation,    // primary or unique key
    ForeignKey,      // reference to a missing master row, or master still referenced
    LockConflict,    // row locked by another transaction
    RecordChanged,   // row changed by another user since it was read
    ObjectMissing,   // table, column, generator ... does not exist
    ObjectExists,    // object to create already exists
    UpdateFailed,    // an update statement did not touch exactly one row
    ConnectFailed,
};

class EDatabaseError : public Exception {
public:
    EDatabaseError(QString message, TDbErrorKind kind = TDbErrorKind::Other, QString nativeCode = {})
        : Exception(std::move(message)), m_kind(kind), m_native(std::move(nativeCode)) {}
    TDbErrorKind Kind() const noexcept { return m_kind; }
    const QString& NativeCode() const noexcept { return m_native; }

private:
    TDbErrorKind m_kind;
    QString m_native;
};

// Category of an engine error code. For InterBase/Firebird the code is the
// SQLCODE; a failed metadata update (-607) is told apart by the statement's
// own verb (CREATE/DECLARE: exists, DROP/ALTER: missing).
TDbErrorKind DbErrorKindOf(TDbmsKind dbms, const QString& nativeCode, const QString& statement = {});

// The exception for a failed Qt SQL call.
EDatabaseError MakeDbError(const QSqlError& error, TDbmsKind dbms, const QString& statement = {});
