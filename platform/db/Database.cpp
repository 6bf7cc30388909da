#include "platform/db/Database.h"

#include <QAtomicInt>
#include <QLibrary>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <ibase.h>

#include <algorithm>

QString ParamValue(const QStringList& params, const QString& name)
{
    for (const QString& line : params) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq >= 0 && line.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}

void SetParamValue(QStringList& params, const QString& name, const QString& value)
{
    for (QString& line : params) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq >= 0 && line.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0) {
            line = name + u'=' + value;
            return;
        }
    }
    params << name + u'=' + value;
}

TDbmsKind DbmsKindOfDriver(const QString& driverName)
{
    const QString d = driverName.trimmed().toUpper();
    if (d == u"INTRBASE" || d == u"INTERBASE")
        return TDbmsKind::InterBase;
    if (d == u"MSSQL")
        return TDbmsKind::MsSql;
    if (d == u"ORACLE")
        return TDbmsKind::Oracle;
    if (d == u"STANDARD" || d == u"DBASE" || d == u"PARADOX" || d == u"FOXPRO" || d == u"ASCIIDRV")
        return TDbmsKind::Local;
    if (d.isEmpty())
        return TDbmsKind::Unknown;
    return TDbmsKind::Odbc;
}

// ---------------------------------------------------------------- session

TSession& TSession::Default()
{
    static TSession session;
    return session;
}

void TSession::AddAlias(const TDbAlias& alias)
{
    for (auto& a : m_aliases)
        if (a.Name.compare(alias.Name, Qt::CaseInsensitive) == 0) {
            a = alias;
            return;
        }
    m_aliases.push_back(alias);
}

void TSession::DeleteAlias(const QString& name)
{
    std::erase_if(m_aliases, [&](const TDbAlias& a) { return a.Name.compare(name, Qt::CaseInsensitive) == 0; });
}

const TDbAlias* TSession::FindAlias(const QString& name) const
{
    for (const auto& a : m_aliases)
        if (a.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &a;
    return nullptr;
}

bool TSession::IsAlias(const QString& name) const { return FindAlias(name) != nullptr; }

QString TSession::GetAliasDriverName(const QString& name) const
{
    const TDbAlias* a = FindAlias(name);
    return a ? a->DriverName : QString();
}

QStringList TSession::GetAliasNames() const
{
    QStringList names;
    for (const auto& a : m_aliases)
        names << a.Name;
    return names;
}

TDatabase* TSession::FindDatabase(const QString& databaseName) const
{
    for (TDatabase* db : m_databases)
        if (db->DatabaseName.compare(databaseName, Qt::CaseInsensitive) == 0)
            return db;
    return nullptr;
}

TDatabase* TSession::OpenDatabase(const QString& databaseName)
{
    TDatabase* db = FindDatabase(databaseName);
    if (!db) {
        if (!IsAlias(databaseName))
            throw EDatabaseError(QStringLiteral("Unknown database: %1").arg(databaseName));
        auto owned = std::make_unique<TDatabase>(this);
        owned->DatabaseName = databaseName;
        owned->AliasName = databaseName;
        db = owned.get();
        m_owned.push_back(std::move(owned));
    }
    db->Open();
    return db;
}

TLoginDialog TSession::SetLoginDialog(TLoginDialog dialog)
{
    std::swap(dialog, m_login);
    return dialog;
}

bool TSession::RunLoginDialog(const QString& databaseName, QString& userName, QString& password) const
{
    return m_login ? m_login(databaseName, userName, password) : false;
}

void TSession::Register(TDatabase* db) { m_databases.push_back(db); }

void TSession::Unregister(TDatabase* db)
{
    std::erase(m_databases, db);
}

// ---------------------------------------------------------------- database

namespace {
QAtomicInt g_connectionNo;
}

TDatabase::TDatabase(TSession* session)
    : m_session(session ? session : &TSession::Default()),
      m_connection(QStringLiteral("talvek-db-%1").arg(g_connectionNo.fetchAndAddRelaxed(1) + 1))
{
    m_session->Register(this);
}

TDatabase::~TDatabase()
{
    Close();
    m_session->Unregister(this);
    if (QSqlDatabase::contains(m_connection))
        QSqlDatabase::removeDatabase(m_connection);
}

QString TDatabase::EffectiveDriverName() const
{
    if (!DriverName.isEmpty())
        return DriverName;
    const TDbAlias* a = m_session->FindAlias(AliasName.isEmpty() ? DatabaseName : AliasName);
    return a ? a->DriverName : QString();
}

TDbmsKind TDatabase::Kind() const { return DbmsKindOfDriver(EffectiveDriverName()); }

bool TDatabase::IsSQLBased() const
{
    const TDbmsKind k = Kind();
    return k != TDbmsKind::Local && k != TDbmsKind::Unknown;
}

bool TDatabase::Connected() const
{
    return QSqlDatabase::contains(m_connection) && QSqlDatabase::database(m_connection, false).isOpen();
}

QSqlDatabase TDatabase::Connection() const { return QSqlDatabase::database(m_connection, false); }

void TDatabase::Open()
{
    if (Connected())
        return;
    const TDbAlias* alias = m_session->FindAlias(AliasName.isEmpty() ? DatabaseName : AliasName);
    QStringList params = alias ? alias->Params : QStringList();
    for (const QString& line : Params) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0)
            SetParamValue(params, line.left(eq).trimmed(), line.mid(eq + 1));
    }
    if (LoginPrompt) {
        QStringList login;
        login << QStringLiteral("USER NAME=") + ParamValue(params, QStringLiteral("USER NAME"));
        login << QStringLiteral("PASSWORD=") + ParamValue(params, QStringLiteral("PASSWORD"));
        if (OnLogin) {
            OnLogin(this, login);
        } else {
            QString user = ParamValue(login, QStringLiteral("USER NAME"));
            QString password;
            if (!m_session->RunLoginDialog(DatabaseName, user, password))
                throw EDatabaseError(QStringLiteral("Cannot connect to database '%1'").arg(DatabaseName),
                                     TDbErrorKind::ConnectFailed);
            SetParamValue(login, QStringLiteral("USER NAME"), user);
            SetParamValue(login, QStringLiteral("PASSWORD"), password);
        }
        SetParamValue(params, QStringLiteral("USER NAME"), ParamValue(login, QStringLiteral("USER NAME")));
        SetParamValue(params, QStringLiteral("PASSWORD"), ParamValue(login, QStringLiteral("PASSWORD")));
    }

    const TDbmsKind kind = Kind();
    QSqlDatabase db;
    if (kind == TDbmsKind::InterBase) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), m_connection);
        QString path = ParamValue(params, QStringLiteral("SERVER NAME"));
        if (path.isEmpty())
            path = ParamValue(params, QStringLiteral("PATH"));
        // A plain path opens the embedded engine, "host:path" a server.
        db.setDatabaseName(path);
        QString user = ParamValue(params, QStringLiteral("USER NAME"));
        db.setUserName(user.isEmpty() ? QStringLiteral("SYSDBA") : user);
        db.setPassword(ParamValue(params, QStringLiteral("PASSWORD")));
        const QString role = ParamValue(params, QStringLiteral("ROLE NAME"));
        if (!role.isEmpty())
            db.setConnectOptions(QStringLiteral("ISC_DPB_SQL_ROLE_NAME=") + role);
    } else if (kind == TDbmsKind::MsSql || kind == TDbmsKind::Oracle || kind == TDbmsKind::Odbc) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_connection);
        QString dsn = ParamValue(params, QStringLiteral("ODBC DSN"));
        if (dsn.isEmpty())
            dsn = ParamValue(params, QStringLiteral("SERVER NAME"));
        db.setDatabaseName(dsn);
        db.setUserName(ParamValue(params, QStringLiteral("USER NAME")));
        db.setPassword(ParamValue(params, QStringLiteral("PASSWORD")));
    } else {
        throw EDatabaseError(QStringLiteral("Cannot connect to database '%1': driver '%2' is not available")
                                 .arg(DatabaseName, EffectiveDriverName()),
                             TDbErrorKind::ConnectFailed);
    }
    if (!db.open()) {
        const QSqlError err = db.lastError();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connection);
        EDatabaseError e = MakeDbError(err, kind);
        throw EDatabaseError(QStringLiteral("Cannot connect to database '%1'\n%2").arg(DatabaseName, e.Message()),
                             TDbErrorKind::ConnectFailed, e.NativeCode());
    }
    m_inTransaction = false;
    ++m_generation;
}

void TDatabase::Close()
{
    if (!QSqlDatabase::contains(m_connection))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (db.isOpen()) {
            if (m_inTransaction)
                db.rollback();
            ++m_txGeneration;
            db.close();
        }
    }
    m_inTransaction = false;
}

void TDatabase::StartTransaction()
{
    if (!Connected())
        throw EDatabaseError(QStringLiteral("Database '%1' is not open").arg(DatabaseName));
    if (m_inTransaction)
        throw EDatabaseError(QStringLiteral("A transaction is already active on '%1'").arg(DatabaseName));
    QSqlDatabase db = Connection();
    ++m_txGeneration;
    if (!db.transaction())
        throw MakeDbError(db.lastError(), Kind());
    m_inTransaction = true;
}

void TDatabase::Commit()
{
    if (!m_inTransaction)
        return;
    QSqlDatabase db = Connection();
    ++m_txGeneration;
    const bool ok = db.commit();
    if (!ok) {
        const QSqlError err = db.lastError();
        // The engine keeps the transaction when the commit fails; end it so
        // that the connection is not left holding locks.
        db.rollback();
        m_inTransaction = false;
        throw MakeDbError(err, Kind());
    }
    m_inTransaction = false;
}

void TDatabase::Rollback()
{
    if (!m_inTransaction)
        return;
    QSqlDatabase db = Connection();
    m_inTransaction = false;
    ++m_txGeneration;
    if (!db.rollback())
        throw MakeDbError(db.lastError(), Kind());
}

int TDatabase::Execute(const QString& sql)
{
    Open();
    QSqlQuery q(Connection());
    if (!q.exec(sql))
        throw MakeDbError(q.lastError(), Kind(), sql);
    return IsDdlStatement(sql) ? -1 : q.numRowsAffected();
}

bool IsDdlStatement(const QString& sql)
{
    static const QRegularExpression ddl(QStringLiteral("^\\s*(CREATE|ALTER|DROP|RECREATE|DECLARE|GRANT|REVOKE|COMMENT|SET)\\b"),
                                        QRegularExpression::CaseInsensitiveOption);
    return ddl.match(sql).hasMatch();
}

// ---------------------------------------------------------------- Firebird files

namespace {

struct TFbClient {
    decltype(&isc_dsql_execute_immediate) ExecuteImmediate = nullptr;
    decltype(&isc_attach_database) Attach = nullptr;
    decltype(&isc_detach_database) Detach = nullptr;
    decltype(&isc_drop_database) Drop = nullptr;
    decltype(&isc_sqlcode) SqlCode = nullptr;
    decltype(&fb_interpret) Interpret = nullptr;
};

const TFbClient& FbClient()
{
    static const TFbClient client = [] {
        TFbClient c;
        QLibrary lib(QStringLiteral("fbclient"), 2);
        if (!lib.load())
            throw EDatabaseError(QStringLiteral("The Firebird client library cannot be loaded: ") + lib.errorString());
        c.ExecuteImmediate = reinterpret_cast<decltype(c.ExecuteImmediate)>(lib.resolve("isc_dsql_execute_immediate"));
        c.Attach = reinterpret_cast<decltype(c.Attach)>(lib.resolve("isc_attach_database"));
        c.Detach = reinterpret_cast<decltype(c.Detach)>(lib.resolve("isc_detach_database"));
        c.Drop = reinterpret_cast<decltype(c.Drop)>(lib.resolve("isc_drop_database"));
        c.SqlCode = reinterpret_cast<decltype(c.SqlCode)>(lib.resolve("isc_sqlcode"));
        c.Interpret = reinterpret_cast<decltype(c.Interpret)>(lib.resolve("fb_interpret"));
        if (!c.ExecuteImmediate || !c.Attach || !c.Detach || !c.Drop || !c.SqlCode || !c.Interpret)
            throw EDatabaseError(QStringLiteral("The Firebird client library lacks a needed entry"));
        return c;
    }();
    return client;
}

[[noreturn]] void ThrowStatus(const TFbClient& c, ISC_STATUS* status, const QString& statement)
{
    QString text;
    char buf[512];
    const ISC_STATUS* p = status;
    while (c.Interpret(buf, sizeof buf, &p) > 0) {
        if (!text.isEmpty())
            text += u'\n';
        text += QString::fromLocal8Bit(buf);
    }
    const QString code = QString::number(c.SqlCode(status));
    throw EDatabaseError(text, DbErrorKindOf(TDbmsKind::InterBase, code, statement), code);
}

QString QuoteFbText(const QString& s)
{
    QString q = s;
    q.replace(u'\'', QStringLiteral("''"));
    return u'\'' + q + u'\'';
}

}  // namespace

void CreateFirebirdDatabase(const QString& path, const QString& userName, const QString& password, int pageSize,
                            const QString& charset)
{
    const TFbClient& c = FbClient();
    static const QRegularExpression charsetName(QStringLiteral("^[A-Za-z0-9_]+$"));
    if (!charsetName.match(charset).hasMatch())
        throw EDatabaseError(QStringLiteral("Invalid character set name: ") + charset);
    QString sql = QStringLiteral("CREATE DATABASE %1 USER %2").arg(QuoteFbText(path), QuoteFbText(userName));
    if (!password.isEmpty())
        sql += QStringLiteral(" PASSWORD ") + QuoteFbText(password);
    sql += QStringLiteral(" PAGE_SIZE %1 DEFAULT CHARACTER SET %2").arg(pageSize).arg(charset);
    const QByteArray text = sql.toUtf8();
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    if (c.ExecuteImmediate(status, &db, &tr, 0, text.constData(), 3, nullptr))
        ThrowStatus(c, status, sql);
    c.Detach(status, &db);
}

void DropFirebirdDatabase(const QString& path, const QString& userName, const QString& password)
{
    const TFbClient& c = FbClient();
    QByteArray dpb;
    dpb.append(char(isc_dpb_version1));
    auto add = [&](char tag, const QByteArray& v) {
        dpb.append(tag);
        dpb.append(char(v.size()));
        dpb.append(v);
    };
    add(char(isc_dpb_user_name), userName.toUtf8());
    if (!password.isEmpty())
        add(char(isc_dpb_password), password.toUtf8());
    const QByteArray file = path.toLocal8Bit();
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    if (c.Attach(status, short(file.size()), file.constData(), &db, short(dpb.size()), dpb.constData()))
        ThrowStatus(c, status, QString());
    if (c.Drop(status, &db))
        ThrowStatus(c, status, QStringLiteral("DROP DATABASE"));
}
