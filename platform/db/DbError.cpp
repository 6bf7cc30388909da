/*
 * Sorts engine errors into the kinds callers act on and words the server's troubles for the user.
 * Qt SQL failures enter through MakeDbError, which passes the native code to DbErrorKindOf;
 * Firebird failures enter through FirebirdErrorKind, which reads GDS codes before the SQLCODE.
 * Both routes share InterBaseKind for an SQLCODE. Nothing is remembered between calls, and a code
 * without a case ends as Other.
 */
#include "platform/db/DbError.h"

#include <QRegularExpression>
#include <QSqlError>

#include <ibase.h>

namespace {

// Only white space is skipped before the verb: " drop table T" gives "DROP", while a statement
// opening with a comment gives an empty string, so that its -607 ends as Other.
QString LeadingVerb(const QString& statement)
{
    static const QRegularExpression word(QStringLiteral("^\\s*([A-Za-z]+)"));
    const auto m = word.match(statement);
    return m.hasMatch() ? m.captured(1).toUpper() : QString();
}

TDbErrorKind InterBaseKind(int sqlcode, const QString& statement)
{
    switch (sqlcode) {
    case -803: return TDbErrorKind::KeyViolation;
    case -530: return TDbErrorKind::ForeignKey;
    case -913: return TDbErrorKind::RecordChanged;  // update conflict / deadlock
    case -901:
    case -615: return TDbErrorKind::LockConflict;   // lock conflict, lock time-out
    case -204:
    case -205:
    case -206: return TDbErrorKind::ObjectMissing;
    // The code says only that a metadata update failed. Without a statement, the default for
    // callers, it stays Other.
    case -607: {
        const QString verb = LeadingVerb(statement);
        if (verb == u"CREATE" || verb == u"DECLARE" || verb == u"RECREATE")
            return TDbErrorKind::ObjectExists;
        if (verb == u"DROP" || verb == u"ALTER")
            return TDbErrorKind::ObjectMissing;
        return TDbErrorKind::Other;
    }
    default: return TDbErrorKind::Other;
    }
}

TDbErrorKind MsSqlKind(int code)
{
    switch (code) {
    // A violated key constraint and a duplicate in a unique index have separate numbers.
    case 2627:
    case 2601: return TDbErrorKind::KeyViolation;
    case 547: return TDbErrorKind::ForeignKey;
    // Chosen as deadlock victim, or lock request timed out.
    case 1205:
    case 1222: return TDbErrorKind::LockConflict;
    case 208:
    case 207:
    case 3701: return TDbErrorKind::ObjectMissing;
    case 2714: return TDbErrorKind::ObjectExists;
    default: return TDbErrorKind::Other;
    }
}

TDbErrorKind OracleKind(int code)
{
    switch (code) {
    case 1: return TDbErrorKind::KeyViolation;
    // 2291 is a missing parent row, 2292 a child row still there.
    case 2291:
    case 2292: return TDbErrorKind::ForeignKey;
    // 54 is a busy resource asked for without waiting, 60 a deadlock.
    case 54:
    case 60: return TDbErrorKind::LockConflict;
    case 8177: return TDbErrorKind::RecordChanged;
    case 942:
    case 904:
    case 2289: return TDbErrorKind::ObjectMissing;
    case 955: return TDbErrorKind::ObjectExists;
    default: return TDbErrorKind::Other;
    }
}

}  // namespace

TDbErrorKind DbErrorKindOf(TDbmsKind dbms, const QString& nativeCode, const QString& statement)
{
    // ODBC drivers may hand several codes separated by ";": the first decides.
    QString first = nativeCode.section(u';', 0, 0).trimmed();
    // "ORA-00942" becomes "00942", read in base ten as 942 and so ObjectMissing.
    if (first.startsWith(u"ORA-", Qt::CaseInsensitive))
        first = first.mid(4);
    bool ok = false;
    const int code = first.toInt(&ok);
    // An empty code or one with letters, such as an SQLSTATE, cannot be looked up.
    if (!ok)
        return TDbErrorKind::Other;
    switch (dbms) {
    case TDbmsKind::InterBase: return InterBaseKind(code, statement);
    case TDbmsKind::MsSql: return MsSqlKind(code);
    // Oracle's cases are positive, so -942 is looked up as 942; the InterBase cases are negative
    // and need their sign kept.
    case TDbmsKind::Oracle: return OracleKind(std::abs(code));
    default: return TDbErrorKind::Other;
    }
}

TDbErrorKind FirebirdErrorKind(int sqlcode, const QList<qint64>& gdsCodes, bool rowLocked, const QString& statement)
{
    // A metadata change refused for a table another attachment holds comes
    // as a lock conflict; the object in use after it says which it is.
    if (gdsCodes.contains(isc_obj_in_use))
        return TDbErrorKind::ObjectInUse;
    // The first code with a case decides; codes without one are passed over, so a general code in
    // front does not hide a telling one behind it.
    for (const qint64 code : gdsCodes) {
        switch (code) {
        case isc_lock_conflict:
        case isc_lock_timeout:
        // A row of a transaction prepared and left without its commit is
        // held until someone ends it.
        case isc_rec_in_limbo:
        case isc_trainlim: return TDbErrorKind::LockConflict;
        case isc_deadlock:
        case isc_update_conflict: return rowLocked ? TDbErrorKind::LockConflict : TDbErrorKind::RecordChanged;
        case isc_string_truncation: return TDbErrorKind::ValueTooLong;
        case isc_shutdown: return TDbErrorKind::ServerShutdown;
        case isc_network_error:
        case isc_net_read_err:
        case isc_net_write_err:
        case isc_lost_db_connection:
        case isc_conn_lost:
        case isc_att_shutdown: return TDbErrorKind::ConnectionLost;
        default: break;
        }
    }
    // The engine's codes said what it was, and it was no lock: -901 is the
    // code of many a refusal (a request too large among them).
    if (sqlcode == -901 && !gdsCodes.isEmpty())
        return TDbErrorKind::Other;
    // Reached when no GDS code decided. With an empty list, -901 still counts as a lock conflict
    // here.
    return InterBaseKind(sqlcode, statement);
}

// Kinds whose sentence is complete return at once; those that set words go on to the end, where
// the database name is added if the error carries one.
QString ServerTroubleWords(const EDatabaseError& error)
{
    QString words;
    switch (error.Kind()) {
    case TDbErrorKind::ServerNotAnswering:
        // Our own words, the database named in them.
        return error.Message().isEmpty() ? QStringLiteral("Сервер не отвечает…") : error.Message();
    case TDbErrorKind::OutcomeUnknown:
    case TDbErrorKind::CancelledByUser: return error.Message();
    case TDbErrorKind::ServerUnreachable:
        return error.Database().isEmpty()
            ? QStringLiteral("Не удалось подключиться к серверу.")
            : QStringLiteral("Не удалось подключиться к серверу базы данных ") + error.Database() + u'.';
    case TDbErrorKind::ConnectionLost: words = QStringLiteral("Соединение с сервером потеряно."); break;
    case TDbErrorKind::ServerShutdown: words = QStringLiteral("Сервер остановлен администратором."); break;
    case TDbErrorKind::TransactionLost:
        words = QStringLiteral("Соединение с сервером было потеряно: транзакция не завершена, её изменения не записаны.");
        break;
    default: return QString();
    }
    return error.Database().isEmpty() ? words : words + QStringLiteral(" База данных: ") + error.Database() + u'.';
}

// TFbConnection::Error marks its connection broken on these kinds. ServerUnreachable is not among
// them, since no connection was made.
bool BreaksConnection(TDbErrorKind kind)
{
    return kind == TDbErrorKind::ConnectionLost || kind == TDbErrorKind::ServerNotAnswering
        || kind == TDbErrorKind::ServerShutdown || kind == TDbErrorKind::OutcomeUnknown;
}

EDatabaseError MakeDbError(const QSqlError& error, TDbmsKind dbms, const QString& statement)
{
    // The engine's own text is preferred; Qt's combined text serves only when that is empty.
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.text().trimmed();
    // A connection error is settled by Qt's error type, whatever its native code.
    const TDbErrorKind kind = error.type() == QSqlError::ConnectionError
        ? TDbErrorKind::ConnectFailed
        : DbErrorKindOf(dbms, error.nativeErrorCode(), statement);
    // The native code is kept whole, even where only its first part chose the kind.
    return EDatabaseError(text, kind, error.nativeErrorCode());
}
