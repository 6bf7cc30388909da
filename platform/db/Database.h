#pragma once
// Database connections by logical name. A session keeps the logical aliases
// (driver name and parameters) and the open database objects; a database
// object opens its connection and carries the one transaction of that
// connection. Firebird is reached through its own client library, the
// servers of the other kinds through Qt SQL over ODBC (OdbcConnection.h).
#include "platform/db/DbError.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TDatabase;
class TFbConnection;
class TOdbcConnection;
struct TFbTransactionMode;

enum TTransIsolation { tiDirtyRead = 0, tiReadCommitted = 1, tiRepeatableRead = 2 };

// Parameter lists are "NAME=value" lines, names without regard to case.
QString ParamValue(const QStringList& params, const QString& name);
void SetParamValue(QStringList& params, const QString& name, const QString& value);

// Driver names: "INTRBASE" and "INTERBASE" are Firebird, "MSSQL" and
// "ORACLE" (and any other ODBC driver) go through ODBC, "STANDARD" is a local
// Paradox/dBase folder.
TDbmsKind DbmsKindOfDriver(const QString& driverName);
// What a connection of the kind runs once it is open, before anything else.
QStringList ConnectStatements(TDbmsKind kind);

struct TDbAlias {
    QString Name;
    QString DriverName;
    // "SERVER NAME=...", "USER NAME=...", "PASSWORD=...", "ROLE NAME=...",
    // "PATH=...", "ODBC DSN=..."; for Firebird "CHARACTER SET=..." (WIN1251
    // when not given).
    QStringList Params;
};

// A user name or password as a value of an ODBC connection string: in braces
// when it holds a character that would end the value or begin another one;
// refused when even braces cannot carry it.
QString OdbcConnectValue(const QString& value);

// Asks the user for a logon; true when confirmed. Replaceable for tests.
using TLoginDialog = std::function<bool(const QString& databaseName, QString& userName, QString& password)>;

class TSession {
public:
    static TSession& Default();

    // Logical aliases.
    void AddAlias(const TDbAlias& alias);  // replaces one of the same name
    void DeleteAlias(const QString& name);
    bool IsAlias(const QString& name) const;
    const TDbAlias* FindAlias(const QString& name) const;  // without regard to case
    QString GetAliasDriverName(const QString& name) const;
    QStringList GetAliasNames() const;

    // Open database objects: a database registers itself while it exists.
    int DatabaseCount() const { return int(m_databases.size()); }
    TDatabase* Databases(int index) const { return m_databases.at(size_t(index)); }
    TDatabase* FindDatabase(const QString& databaseName) const;  // without regard to case
    // The database of that name, made from the alias of that name when the
    // session has none yet (owned by the session), and connected.
    TDatabase* OpenDatabase(const QString& databaseName);

    TLoginDialog SetLoginDialog(TLoginDialog dialog);
    bool RunLoginDialog(const QString& databaseName, QString& userName, QString& password) const;

private:
    friend class TDatabase;
    void Register(TDatabase* db);
    void Unregister(TDatabase* db);

    std::vector<TDbAlias> m_aliases;
    std::vector<TDatabase*> m_databases;
    std::vector<std::unique_ptr<TDatabase>> m_owned;
    TLoginDialog m_login;
};

class TDatabase {
public:
    explicit TDatabase(TSession* session = nullptr);
    virtual ~TDatabase();
    TDatabase(const TDatabase&) = delete;
    TDatabase& operator=(const TDatabase&) = delete;

    TSession* Session() const { return m_session; }

    QString DatabaseName;
    // The database as the user knows it, when DatabaseName is a name of the
    // program's own (a data set's private connection): what the words of a
    // server that is lost or does not answer name.
    QString DisplayName;
    QString AliasName;    // logical alias the connection comes from
    QString DriverName;   // empty: the alias's driver
    QStringList Params;   // merged over the alias's parameters
    bool LoginPrompt = false;
    bool KeepConnection = true;
    // Closing keeps the Firebird attachment for the next opening with the
    // same parameters (a short-lived data set's own connection); off unless
    // asked.
    bool ReuseAttachment = false;
    TTransIsolation TransIsolation = tiReadCommitted;
    // Seconds a Firebird transaction waits at least (and at most about one
    // more) for a row that another one holds before the lock conflict is
    // raised; 0: it does not wait.
    int LockTimeout = 0;
    // Called before connecting when LoginPrompt is on; fills "USER NAME" and
    // "PASSWORD" in the login parameters.
    std::function<void(TDatabase* sender, QStringList& loginParams)> OnLogin;

    void Open();
    void Close();
    // False also for a connection that broke (lost, ended by the server,
    // given up as unanswered): its next opening attaches again with the
    // logon it was made with.
    bool Connected() const;
    // DisplayName when given, else DatabaseName.
    QString UserDatabaseName() const;
    void SetConnected(bool on) { on ? Open() : Close(); }

    // The driver name in force: the database's own, else its alias's.
    QString EffectiveDriverName() const;
    TDbmsKind Kind() const;
    bool IsSQLBased() const;  // false for local Paradox/dBase

    void StartTransaction() { StartTransaction(TransIsolation); }
    void StartTransaction(TTransIsolation isolation);
    void Commit();
    void Rollback();
    bool InTransaction() const { return m_inTransaction; }

    // Runs one statement outside any data set; rows affected.
    int Execute(const QString& sql);

    // The parameter lines the open connection was made with: the alias's,
    // the database's own and the logon's.
    const QStringList& ConnectParams() const { return m_connectParams; }
    // Grows with every connect: prepared statements of an earlier
    // connection are stale.
    int OpenGeneration() const { return m_generation; }
    // Grows with every begin and end of a transaction: a statement prepared
    // in one transaction must not run in another.
    int TransactionGeneration() const { return m_txGeneration; }

private:
    friend class TQuery;
    TFbConnection* Firebird() const { return m_fb.get(); }
    TOdbcConnection* Odbc() const { return m_odbc.get(); }
    // Lost, ended by the server or given up as unanswered.
    bool Broken() const;
    TFbTransactionMode FirebirdMode(TTransIsolation isolation) const;
    // Connects with the parameters in force (the logon's among them).
    void OpenWith(const QStringList& params);
    // The user's transaction went with a connection that broke.
    EDatabaseError TransactionLostError() const;

    TSession* m_session;
    QStringList m_connectParams;
    std::unique_ptr<TFbConnection> m_fb;
    std::unique_ptr<TOdbcConnection> m_odbc;
    bool m_inTransaction = false;
    int m_generation = 0;
    int m_txGeneration = 0;
};

// Statements that change metadata report no affected rows.
bool IsDdlStatement(const QString& sql);

// New and dropped Firebird database files through the client library.
// The file path may be "host:path" for a server.
void CreateFirebirdDatabase(const QString& path, const QString& userName = QStringLiteral("SYSDBA"),
                            const QString& password = {}, int pageSize = 8192,
                            const QString& charset = QStringLiteral("WIN1251"));
void DropFirebirdDatabase(const QString& path, const QString& userName = QStringLiteral("SYSDBA"),
                          const QString& password = {});
