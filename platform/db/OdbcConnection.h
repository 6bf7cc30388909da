#pragma once
// A connection to a server reached through ODBC (MS SQL Server, Oracle, any
// other driver) by Qt SQL's ODBC driver. Qt SQL binds a connection and its
// queries to the thread that made them, so all of it lives on a lane of its
// own (ServerLane.h): opened, used and closed there, the caller handing
// values in and taking rows back as plain data. Each call waits as a
// Firebird server's does: the wait box, the question whether the server
// lives (a second logon under a login time-out), ODBC's cancel of the
// running statement, and the words that the server does not answer. What a
// call uses is its own: a call given up may return whenever it likes.
#include "platform/db/DbError.h"
#include "platform/db/ServerLane.h"

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class TOdbcStatement;

class TOdbcConnection {
public:
    struct TOptions {
        // A data source's name, or a connection string of the driver's keys.
        QString DataSource;
        // As the driver manager takes them (OdbcConnectValue).
        QString UserName;
        QString Password;
        // Run once it is open, before anything else.
        QStringList ConnectStatements;
        TDbmsKind Kind = TDbmsKind::Odbc;
        // The database as the user knows it, for the words of a server that
        // does not answer or a connection lost.
        QString DisplayName;
    };

    // Connects on its lane; raises the driver's refusal or that the server
    // does not answer.
    explicit TOdbcConnection(const TOptions& options);
    // Rolls back what runs and disconnects on the lane: waited for while
    // the connection works, left to the lane when it is broken.
    ~TOdbcConnection();
    TOdbcConnection(const TOdbcConnection&) = delete;
    TOdbcConnection& operator=(const TOdbcConnection&) = delete;

    // Unique among all connections of the process, never reused: prepared
    // statements of another connection are stale.
    quint64 Serial() const { return m_serial; }
    const TOptions& Options() const { return m_options; }
    // Lost, or given up as unanswered: of no further use; whoever holds it
    // connects again.
    bool Broken() const;

    // The explicit transaction (the driver's autocommit off while it runs).
    void Begin();
    void Commit();
    void Rollback();
    bool InTransaction() const { return m_inTransaction; }

    // A statement prepared on the lane, let go there when its last holder
    // lets go of it. write: it changes data (for the words of a call left
    // unanswered); shownText: the statement as its errors name it.
    using TStatementPtr = std::shared_ptr<TOdbcStatement>;
    TStatementPtr Prepare(const QString& text, const QString& shownText, bool write);

    struct TColumn {
        QString Name;
        QMetaType Type;
        int Length = 0;
        int Precision = 0;
    };
    struct TResult {
        std::vector<TColumn> Columns;
        std::vector<QVariant> Cells;  // the rows, one after the other
        int RowsAffected = -1;
    };
    // Runs the statement with the values of its "?" in order; read: its
    // rows are fetched.
    TResult Run(const TStatementPtr& statement, std::vector<QVariant> values, bool read);
    // One statement as it stands, outside any data set: the rows affected.
    int Execute(const QString& sql);

    // Cancels the statement each connection of the process is running, from
    // another thread than the one waiting for it.
    static void CancelRunningStatements();

    struct TLink;

private:
    // A write outside the explicit transaction commits as it runs: left
    // unanswered, its outcome is not known.
    ServerLane::TCallKind WriteKind() const;
    void Call(ServerLane::TCallKind kind, std::function<void(TLink&)> body);

    quint64 m_serial;
    TOptions m_options;
    std::shared_ptr<ServerLane::TServerLane> m_lane;
    std::shared_ptr<TLink> m_link;
    bool m_inTransaction = false;
};
