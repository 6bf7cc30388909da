#pragma once
// The error of a failed server operation: a database error with a text for
// the user, an optional window caption, the page its details open on and its
// own list of engine entries, which the server-error window walks through.
#include "platform/db/DbError.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <exception>

// One entry of an engine error: the engine's code (its low byte the
// sub-code), the server's own code and the server's message.
struct TDBError {
    int ErrorCode = 0;
    int NativeError = 0;
    QString Message;

    int SubCode() const { return ErrorCode & 0xFF; }
};

class EServerError : public EDatabaseError {
public:
    // Made from the error that caused it (may be null). A page of -1 takes
    // the cause's page when the cause is a server error, else the first.
    EServerError(const QString& message, const QString& caption, int detailsPage, const std::exception* source);
    // An error whose entries are the given texts (may be null).
    EServerError(const QString& message, const QString& caption, int detailsPage, const QStringList* texts);

    QString Details;
    QString DialogCaption;
    int DetailsPage = 0;
    int FirstOwnError = 0;

    const QList<TDBError>& Errors() const { return m_errors; }
    int ErrorCount() const { return int(m_errors.size()); }
    // Whether one of the error's own entries has that server code.
    bool HasNativeError(int nativeError) const;

private:
    QList<TDBError> m_errors;
};

// The user's words for the engine errors met every day (a row held or
// changed by another user, a key or reference violated, a text too long, a
// connection refused or lost, a database another program holds, a table not
// there, a required field left empty); empty for any other kind.
QString EngineErrorKindText(TDbErrorKind kind);
// The words of an error's kind as EngineErrorKindText; those of a server
// lost, stopped, not reached or not answering name the database as the
// user knows it.
QString EngineErrorWords(const EDatabaseError& error);
// Those words for an error of the server itself (lost, stopped, not
// reached, not answering), which no operation's own words may hide; empty
// for any other error.
QString ServerTroubleText(const std::exception& error);
// The words for a field (its caption or name) left without the value it needs.
QString RequiredFieldText(const QString& field);
// The words of an engine error, with the table in use or the field left
// empty it names, headed by "Таблица NAME" when the table is known; empty as
// above.
QString EngineErrorUserText(const EDatabaseError& error);

// An engine error on one line as the user reads it: the words of its kind
// (a violated key named after them; for any other kind "Ошибка сервера базы
// данных.") and then the engine's own text after "Сообщение сервера: ";
// empty for an error that is no engine error.
QString EngineErrorLine(const std::exception& error);
// The user's words before an engine error's own text: those of its kind, or
// "Ошибка сервера базы данных." for any other engine error; empty for an
// error that is no engine error or was worded by this program.
QString EngineErrorLead(const std::exception& error);

// Why an engine operation failed, as the user reads it: the engine's own
// error as its line (above); a server error's words of its kind, or
// "Ошибка сервера базы данных." when the engine caused it, before its engine
// entries (those alone for a server error of our own texts); empty for an
// error that is no engine error.
QString EngineCauseText(const std::exception& error);
// The message with that cause after it (when it does not hold it already);
// a message that is the engine's own text becomes the cause alone.
QString WithEngineCause(const std::exception& error, const QString& message);

// A failed operation as the user reads it: the error's own words when a
// layer of ours worded it (its cause after them), else the operation's words
// ("Ошибка при заполнении таблицы X") and then the cause.
QString EngineFailureText(const QString& operation, const std::exception& error);

// The engine entries an error carries and the index of its first own one:
// a server error's list, one entry for another database error (the server's
// code read from its native code), none for anything else. False for an
// error that is no engine error at all.
bool EngineErrorsOf(const std::exception* error, QList<TDBError>& entries, int& firstOwn);

// The number in a server's native error code ("-803", "2627;...",
// "ORA-00955"), 0 when it holds none.
int NativeErrorNumber(const QString& nativeCode);
