// A connection through Qt SQL's ODBC driver, all of it on its lane: the
// connection and its prepared statements live there, each call hands its
// values in and its rows out as plain data held by the call itself, and a
// running statement is cancelled through ODBC from the lane's wait.
#include "platform/db/OdbcConnection.h"

#include "platform/db/OdbcApi.h"
#include "platform/db/Termination.h"

#include <QAtomicInteger>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

namespace {

QAtomicInteger<quint64> g_serial;
QAtomicInteger<quint64> g_probe;

const QString& DriverName()
{
    static const QString name = QStringLiteral("QODBC");
    return name;
}

// The ODBC handle a Qt SQL object lends: Qt's ODBC driver lends its own,
// another driver registered under its name none.
void* HandleOf(const QVariant& handle)
{
    if (!handle.isValid() || handle.metaType() != QMetaType::fromType<void*>())
        return nullptr;
    return *static_cast<void* const*>(handle.constData());
}

void* StatementHandle(const QSqlQuery& query)
{
    return query.result() ? HandleOf(query.result()->handle()) : nullptr;
}

// The data source, the logon and the driver's login time-out (whole
// seconds). No time-out is set on the connection's other requests: a server
// that answers the question whether it lives keeps a long call going, and
// one that does not is given up by the lane.
void SetUp(QSqlDatabase& db, const TOdbcConnection::TOptions& options, int loginMs)
{
    db.setDatabaseName(options.DataSource);
    db.setUserName(options.UserName);
    db.setPassword(options.Password);
    db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(qMax(1, (loginMs + 999) / 1000)));
}

// Whether the server lives: a logon of the same user on a connection of its
// own, within the time given. Runs on a thread of its own, which the
// connection it makes belongs to.
bool AnswersALogon(const TOdbcConnection::TOptions& options, int timeoutMs)
{
    const QString name = QStringLiteral("talvek-odbc-probe-%1").arg(g_probe.fetchAndAddRelaxed(1) + 1);
    bool alive = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(DriverName(), name);
        SetUp(db, options, timeoutMs);
        alive = db.open();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return alive;
}

// The driver's text of an error.
QString TextOf(const QSqlError& error)
{
    const QString text = error.databaseText().trimmed();
    return text.isEmpty() ? error.text().trimmed() : text;
}

// The connections of the process, for a cancel of what they run.
std::mutex g_linksLock;
std::vector<std::weak_ptr<TOdbcConnection::TLink>> g_links;

}  // namespace

// What a connection's calls share. Everything but the cancel's part is
// touched on the lane only.
struct TOdbcConnection::TLink {
    TLink(const TOptions& options, quint64 serial)
        : Options(options), Name(QStringLiteral("talvek-odbc-%1").arg(serial))
    {
    }

    const TOptions Options;
    // Qt SQL's name of the connection.
    const QString Name;

    bool Open = false;
    bool InTransaction = false;
    std::map<quint64, std::unique_ptr<QSqlQuery>> Queries;

    // The statement running now, for a cancel from another thread: a
    // cancel holds the lock while it runs, and no statement's handle is let
    // go without it.
    std::mutex CancelLock;
    std::atomic<void*> Running{nullptr};
    std::atomic<bool> Cancelled{false};
    std::atomic<bool> Broken{false};

    QSqlDatabase Database() const { return QSqlDatabase::database(Name, false); }

    void* ConnectionHandle() const
    {
        const QSqlDatabase db = Database();
        return db.driver() ? HandleOf(db.driver()->handle()) : nullptr;
    }

    // Connects, then runs the statements that set the connection up.
    void Connect(int loginMs)
    {
        QSqlError refusal;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(DriverName(), Name);
            SetUp(db, Options, loginMs);
            if (!db.open())
                refusal = db.lastError();
        }
        if (refusal.isValid()) {
            QSqlDatabase::removeDatabase(Name);
            throw EDatabaseError(TextOf(refusal), TDbErrorKind::ConnectFailed, refusal.nativeErrorCode(), 0, {}, {},
                                 Options.DisplayName);
        }
        Open = true;
        for (const QString& statement : Options.ConnectStatements) {
            QSqlError error;
            {
                QSqlQuery set(Database());
                if (!set.exec(statement))
                    error = set.lastError();
            }
            if (error.isValid()) {
                Close();
                throw EDatabaseError(TextOf(error), TDbErrorKind::ConnectFailed, error.nativeErrorCode(), 0, {}, {},
                                     Options.DisplayName);
            }
        }
    }

    // Lets go of the statements, rolls back what runs and disconnects.
    void Close()
    {
        {
            std::lock_guard guard(CancelLock);
            Queries.clear();
        }
        if (Open) {
            QSqlDatabase db = Database();
            if (InTransaction)
                db.rollback();
            db.close();
        }
        Open = false;
        InTransaction = false;
        if (QSqlDatabase::contains(Name))
            QSqlDatabase::removeDatabase(Name);
    }

    void Drop(std::unique_ptr<QSqlQuery> query)
    {
        std::lock_guard guard(CancelLock);
        query.reset();
    }

    // The layer's error for a failed call: a connection the driver found
    // broken (SQLSTATE class 08, a time-out of the connection, or the
    // driver's own word) is lost, the rest as the engine's code says.
    EDatabaseError Error(const QSqlError& error, void* statement, const QString& text)
    {
        void* connection = ConnectionHandle();
        const QByteArray state = OdbcApi::State(statement, connection);
        if (state.startsWith("08") || state == "HYT01" || OdbcApi::ConnectionDead(connection)) {
            Broken = true;
            return EDatabaseError(TextOf(error), TDbErrorKind::ConnectionLost, error.nativeErrorCode(), 0, {}, {},
                                  Options.DisplayName);
        }
        return MakeDbError(error, Options.Kind, text);
    }

    // A cancel already on its way (its driver may wait for the server) is
    // not asked again.
    void Cancel()
    {
        std::unique_lock guard(CancelLock, std::try_to_lock);
        if (!guard.owns_lock())
            return;
        if (void* statement = Running.load()) {
            Cancelled = true;
            OdbcApi::Cancel(statement);
        }
    }
};

// While it lives the query's statement is the one a cancel reaches.
class TRunning {
public:
    TRunning(TOdbcConnection::TLink& link, const QSqlQuery& query) : m_link(link)
    {
        m_link.Cancelled = false;
        m_link.Running = StatementHandle(query);
    }
    ~TRunning() { m_link.Running = nullptr; }
    TRunning(const TRunning&) = delete;
    TRunning& operator=(const TRunning&) = delete;

private:
    TOdbcConnection::TLink& m_link;
};

class TOdbcStatement {
public:
    TOdbcStatement(std::shared_ptr<ServerLane::TServerLane> lane, std::shared_ptr<TOdbcConnection::TLink> link, quint64 id, QString shown,
               bool write)
        : Id(id), Shown(std::move(shown)), Write(write), m_lane(std::move(lane)), m_link(std::move(link))
    {
    }
    // Its query goes on the lane, after whatever runs there now.
    ~TOdbcStatement()
    {
        m_lane->Post([link = m_link, id = Id] {
            const auto found = link->Queries.find(id);
            if (found == link->Queries.end())
                return;
            std::unique_ptr<QSqlQuery> query = std::move(found->second);
            link->Queries.erase(found);
            link->Drop(std::move(query));
        });
    }
    TOdbcStatement(const TOdbcStatement&) = delete;
    TOdbcStatement& operator=(const TOdbcStatement&) = delete;

    const quint64 Id;
    const QString Shown;
    const bool Write;

private:
    std::shared_ptr<ServerLane::TServerLane> m_lane;
    std::shared_ptr<TOdbcConnection::TLink> m_link;
};

TOdbcConnection::TOdbcConnection(const TOptions& options)
    : m_serial(g_serial.fetchAndAddRelaxed(1) + 1), m_options(options)
{
    // A program that is ending opens nothing more.
    if (TTerminationWatch::Requested())
        throw EDatabaseError(QStringLiteral("Программа завершается: подключение к базе данных не выполняется"),
                             TDbErrorKind::ConnectFailed);
    m_lane = std::make_shared<ServerLane::TServerLane>();
    m_link = std::make_shared<TLink>(m_options, m_serial);
    // The driver's own login time-out a few seconds past the program's
    // limit, which decides first and says what happened.
    const int loginMs = ServerLane::StopLimitMs() + 5000;
    auto call = std::make_shared<std::function<void()>>([link = m_link, loginMs] { link->Connect(loginMs); });
    try {
        m_lane->Run(*call, m_options.DisplayName, ServerLane::TCallKind::Attach, {}, {});
    } catch (const EDatabaseError& e) {
        // Given up on, the call may still connect: what it made goes once
        // it returns, and the call's own data lives until then.
        m_lane->Post([call, link = m_link] { link->Close(); });
        EDatabaseError err = e;
        err.SetDatabase(m_options.DisplayName);
        throw err;
    } catch (...) {
        m_lane->Post([call, link = m_link] { link->Close(); });
        throw;
    }
    std::lock_guard guard(g_linksLock);
    std::erase_if(g_links, [](const std::weak_ptr<TLink>& l) { return l.expired(); });
    g_links.push_back(m_link);
}

TOdbcConnection::~TOdbcConnection()
{
    auto end = [link = m_link] { link->Close(); };
    if (Broken()) {
        // A broken connection ends on its lane, whenever the server lets it.
        m_lane->Post(end);
    } else {
        auto call = std::make_shared<std::function<void()>>(end);
        try {
            m_lane->Run(*call, m_options.DisplayName, ServerLane::TCallKind::Detach, {}, {});
        } catch (...) {
            // Given up on: the lane ends it once the server answers.
            m_lane->Post([call] {});
        }
    }
}

bool TOdbcConnection::Broken() const { return m_link->Broken || m_lane->Abandoned(); }

ServerLane::TCallKind TOdbcConnection::WriteKind() const
{
    return m_inTransaction ? ServerLane::TCallKind::Write : ServerLane::TCallKind::Commit;
}

void TOdbcConnection::Call(ServerLane::TCallKind kind, std::function<void(TLink&)> body)
{
    if (Broken())
        throw EDatabaseError(QStringLiteral("Соединение с сервером потеряно."), TDbErrorKind::ConnectionLost, {}, 0, {},
                             {}, m_options.DisplayName);
    // What the call uses is its own; a call given up keeps it until it
    // returns (held by what the lane runs after it).
    auto call = std::make_shared<std::function<void()>>([link = m_link, body = std::move(body)] { body(*link); });
    // Whether the server lives: a logon of its own, within the time given.
    auto probe = [options = m_options](int timeoutMs) { return AnswersALogon(options, timeoutMs); };
    // ODBC has nothing harder than its cancel: the hard break asks once
    // more, and a call the driver gives back neither is given up.
    auto breakCall = [link = m_link](bool) { link->Cancel(); };
    try {
        m_lane->Run(*call, m_options.DisplayName, kind, probe, breakCall);
    } catch (const EDatabaseError& e) {
        m_lane->Post([call] {});
        if (e.Kind() == TDbErrorKind::ServerNotAnswering) {
            m_link->Broken = true;
            EDatabaseError err = e;
            err.SetDatabase(m_options.DisplayName);
            throw err;
        }
        throw;
    } catch (...) {
        m_lane->Post([call] {});
        throw;
    }
}

void TOdbcConnection::Begin()
{
    if (m_inTransaction)
        return;
    Call(ServerLane::TCallKind::Read, [](TLink& link) {
        QSqlDatabase db = link.Database();
        if (!db.transaction())
            throw link.Error(db.lastError(), nullptr, QString());
        link.InTransaction = true;
    });
    m_inTransaction = true;
}

void TOdbcConnection::Commit()
{
    if (!m_inTransaction)
        return;
    m_inTransaction = false;
    Call(ServerLane::TCallKind::Commit, [](TLink& link) {
        QSqlDatabase db = link.Database();
        if (!db.commit()) {
            const EDatabaseError error = link.Error(db.lastError(), nullptr, QStringLiteral("COMMIT"));
            // The engine keeps the transaction when the commit fails: ended,
            // so that the connection does not go on holding its locks.
            db.rollback();
            link.InTransaction = false;
            throw error;
        }
        link.InTransaction = false;
    });
}

void TOdbcConnection::Rollback()
{
    if (!m_inTransaction)
        return;
    m_inTransaction = false;
    // Nothing of it is on the server any more; what the lane still holds
    // is rolled back when it lets the connection go.
    if (Broken())
        return;
    Call(ServerLane::TCallKind::Rollback, [](TLink& link) {
        QSqlDatabase db = link.Database();
        link.InTransaction = false;
        if (!db.rollback())
            throw link.Error(db.lastError(), nullptr, QStringLiteral("ROLLBACK"));
    });
}

TOdbcConnection::TStatementPtr TOdbcConnection::Prepare(const QString& text, const QString& shownText, bool write)
{
    static QAtomicInteger<quint64> next;
    const quint64 id = next.fetchAndAddRelaxed(1) + 1;
    // A preparation commits nothing, whatever the statement does later.
    Call(write ? ServerLane::TCallKind::Write : ServerLane::TCallKind::Read, [id, text, shownText](TLink& link) {
        auto query = std::make_unique<QSqlQuery>(link.Database());
        query->setForwardOnly(true);
        if (!query->prepare(text)) {
            const EDatabaseError error = link.Error(query->lastError(), StatementHandle(*query), shownText);
            link.Drop(std::move(query));
            throw error;
        }
        link.Queries[id] = std::move(query);
    });
    return std::make_shared<TOdbcStatement>(m_lane, m_link, id, shownText, write);
}

TOdbcConnection::TResult TOdbcConnection::Run(const TStatementPtr& statement, std::vector<QVariant> values, bool read)
{
    auto result = std::make_shared<TResult>();
    const ServerLane::TCallKind kind = read ? ServerLane::TCallKind::Read : WriteKind();
    Call(kind, [id = statement->Id, shown = statement->Shown, values = std::move(values), read, result](TLink& link) {
        const auto found = link.Queries.find(id);
        if (found == link.Queries.end())
            throw EDatabaseError(QStringLiteral("The statement was prepared on another connection: %1").arg(shown));
        QSqlQuery& query = *found->second;
        for (size_t i = 0; i < values.size(); ++i)
            query.bindValue(int(i), values[i]);
        const TRunning running(link, query);
        auto fail = [&] {
            const EDatabaseError error = link.Error(query.lastError(), StatementHandle(query), shown);
            query.finish();
            throw error;
        };
        if (!query.exec())
            fail();
        if (!read) {
            result->RowsAffected = query.numRowsAffected();
            query.finish();
            return;
        }
        const QSqlRecord record = query.record();
        const int n = record.count();
        result->Columns.reserve(size_t(n));
        for (int i = 0; i < n; ++i) {
            const QSqlField field = record.field(i);
            result->Columns.push_back({field.name(), field.metaType(), field.length(), field.precision()});
        }
        while (query.next())
            for (int i = 0; i < n; ++i)
                result->Cells.push_back(query.value(i));
        if (query.lastError().isValid())
            fail();
        query.finish();
        // Cancelled on the way, the rows may not all be there.
        if (link.Cancelled)
            throw EDatabaseError(QStringLiteral("Чтение прервано."));
    });
    return std::move(*result);
}

int TOdbcConnection::Execute(const QString& sql)
{
    auto rows = std::make_shared<int>(-1);
    Call(WriteKind(), [sql, rows](TLink& link) {
        QSqlQuery query(link.Database());
        if (!query.exec(sql))
            throw link.Error(query.lastError(), StatementHandle(query), sql);
        *rows = query.numRowsAffected();
    });
    return *rows;
}

void TOdbcConnection::CancelRunningStatements()
{
    std::vector<std::shared_ptr<TLink>> links;
    {
        std::lock_guard guard(g_linksLock);
        for (const auto& weak : g_links)
            if (auto link = weak.lock())
                links.push_back(std::move(link));
    }
    for (const auto& link : links)
        link->Cancel();
}
