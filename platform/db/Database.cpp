// The logical databases of a session: aliases, the connection each database
// opens (Firebird through its client library, the others through Qt SQL over
// ODBC), its one explicit transaction, and what runs on it outside a data set.
#include "platform/db/Database.h"

#include "platform/db/AttachmentPool.h"
#include "platform/db/FbConnection.h"
#include "platform/db/FbStatement.h"
#include "platform/db/Names.h"
#include "platform/db/OdbcConnection.h"
#include "platform/db/Termination.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>

// Returns the first "NAME=value" line whose name matches, ignoring case and blanks around the
// name. The value is not trimmed: "PATH = x" gives " x". A missing name gives an empty string, so
// a caller that tests isEmpty() treats it like a blank value.
QString ParamValue(const QStringList& params, const QString& name)
{
    for (const QString& line : params) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq >= 0 && line.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}

// Matches lines by the same rule as ParamValue() and rewrites the first match, so a later read
// finds the new value. The whole line takes the caller's spelling of the name: setting "user name"
// to B turns "USER NAME=A" into "user name=B". With no match the line is appended.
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

QStringList ConnectStatements(TDbmsKind kind)
{
    // The conditions name their columns in double quotes, which MS SQL
    // Server reads as names only with QUOTED_IDENTIFIER on, and a data
    // source may have it off.
    if (kind == TDbmsKind::MsSql)
        return {QStringLiteral("SET QUOTED_IDENTIFIER ON")};
    // No statements are needed after connecting for the other kinds.
    return {};
}

// Compares without case or outer blanks, so " intrbase " counts as InterBase. Only a blank name is
// Unknown; a name that is not listed falls through to Odbc, so a mistyped driver name is tried as
// an ODBC source rather than refused here.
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
    // The databases it made by alias need Qt SQL and the engine's client,
    // which do not outlive the application object, while this static
    // would: they go with the application, the newest first.
    static const bool releasedWithApplication = [] {
        // The session is a static, so the lambda needs no capture and still converts to the plain
        // function pointer qAddPostRoutine() takes. The static flag around it has the routine
        // registered once, however often Default() is called.
        qAddPostRoutine([] {
            while (!session.m_owned.empty())
                session.m_owned.pop_back();
        });
        return true;
    }();
    Q_UNUSED(releasedWithApplication);
    return session;
}

// An alias with the same name, ignoring case, is replaced in place and keeps its position in the
// list; otherwise the new one goes to the end.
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

// The pointer leads into the session's own list, so it must not be kept across AddAlias() or
// DeleteAlias(). Names are matched by NamesMatch() here, while those two only ignore case.
const TDbAlias* TSession::FindAlias(const QString& name) const
{
    for (const auto& a : m_aliases)
        if (NamesMatch(a.Name, name))
            return &a;
    return nullptr;
}

bool TSession::IsAlias(const QString& name) const { return FindAlias(name) != nullptr; }

// An unknown alias gives an empty name, which DbmsKindOfDriver() maps to Unknown.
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

// Searches every registered database, those made by the user as well as those made by
// OpenDatabase(). When two share a name, the one registered first is returned.
TDatabase* TSession::FindDatabase(const QString& databaseName) const
{
    for (TDatabase* db : m_databases)
        if (NamesMatch(db->DatabaseName, databaseName))
            return db;
    return nullptr;
}

// Reuses a registered database of that name, and otherwise makes one, provided the name is an
// alias. The session owns what it makes here, so the caller must not delete the result.
TDatabase* TSession::OpenDatabase(const QString& databaseName)
{
    TDatabase* db = FindDatabase(databaseName);
    if (!db) {
        if (!IsAlias(databaseName))
            throw EDatabaseError(QStringLiteral("Unknown database: %1").arg(databaseName));
        // The constructor registers the object with this session, so the next FindDatabase() for
        // the name finds it.
        auto owned = std::make_unique<TDatabase>(this);
        owned->DatabaseName = databaseName;
        owned->AliasName = databaseName;
        db = owned.get();
        // Stored before Open() is called: if connecting fails, the database stays with the
        // session, and the next call finds it and tries again instead of making a second one.
        m_owned.push_back(std::move(owned));
    }
    db->Open();
    return db;
}

// Hands back the dialog that was set before, so a caller can put it back later.
TLoginDialog TSession::SetLoginDialog(TLoginDialog dialog)
{
    std::swap(dialog, m_login);
    return dialog;
}

// With no dialog set the answer is false, the same as a refusal, and TDatabase::Open() then fails
// with ConnectFailed.
bool TSession::RunLoginDialog(const QString& databaseName, QString& userName, QString& password) const
{
    return m_login ? m_login(databaseName, userName, password) : false;
}

// The list holds plain pointers and owns nothing. The TDatabase constructor and destructor keep it
// in step with the objects that exist.
void TSession::Register(TDatabase* db) { m_databases.push_back(db); }

void TSession::Unregister(TDatabase* db)
{
    std::erase(m_databases, db);
}

// ---------------------------------------------------------------- database

TDatabase::TDatabase(TSession* session) : m_session(session ? session : &TSession::Default())
{
    // A null session was replaced by the default one, so m_session can be used without a check
    // from here on. The session must outlive the database, whose destructor still calls it.
    m_session->Register(this);
}

TDatabase::~TDatabase()
{
    Close();
    // Without this, FindDatabase() would go on reading a destroyed object through the session's
    // list.
    m_session->Unregister(this);
}

// The database's own DriverName goes before the alias. The alias is looked up by AliasName, or by
// DatabaseName when that is blank. Nothing is cached, so a changed property counts from the next
// call, including a reconnect.
QString TDatabase::EffectiveDriverName() const
{
    if (!DriverName.isEmpty())
        return DriverName;
    const TDbAlias* a = m_session->FindAlias(AliasName.isEmpty() ? DatabaseName : AliasName);
    return a ? a->DriverName : QString();
}

TDbmsKind TDatabase::Kind() const { return DbmsKindOfDriver(EffectiveDriverName()); }

// A database with neither a driver name nor a known alias is Unknown and therefore not SQL based.
bool TDatabase::IsSQLBased() const
{
    const TDbmsKind k = Kind();
    return k != TDbmsKind::Local && k != TDbmsKind::Unknown;
}

QString TDatabase::UserDatabaseName() const { return DisplayName.isEmpty() ? DatabaseName : DisplayName; }

// False for a broken connection even though its object is still held. Open() relies on this
// difference to tell a reconnect from a first connect.
bool TDatabase::Connected() const { return (m_fb || m_odbc) && !Broken(); }

// False when nothing was ever opened. Open() makes a new connection only when neither pointer is
// set, so no more than one of the two is in use.
bool TDatabase::Broken() const { return m_fb ? m_fb->Broken() : m_odbc && m_odbc->Broken(); }

TFbTransactionMode TDatabase::FirebirdMode(TTransIsolation isolation) const
{
    TFbTransactionMode mode;
    // Dirty read and read committed both read the last committed version
    // of a row; repeatable read is the engine's snapshot.
    mode.Snapshot = isolation == tiRepeatableRead;
    // A negative setting is passed on as 0.
    mode.LockTimeout = qMax(LockTimeout, 0);
    return mode;
}

// Values that need no quoting pass unchanged; others go in braces: "pa;ss" becomes "{pa;ss}". A
// "}" alone is harmless, so "a}b" passes as it is, but "a;b}" needs braces that its own "}" would
// close early, and is refused.
QString OdbcConnectValue(const QString& value)
{
    const bool plain = !value.contains(u';') && !value.startsWith(u'{') && value.trimmed() == value;
    if (plain)
        return value;
    if (value.contains(u'}') || value.contains(QChar(0)))
        throw EDatabaseError(QStringLiteral("A user name or password with \"}\" together with \";\", \"{\" or outer blanks "
                                            "cannot be passed to an ODBC driver"),
                             TDbErrorKind::ConnectFailed);
    return u'{' + value + u'}';
}

// Does nothing when connected and reconnects when broken. A first connect starts from the alias
// parameters, lays the database's own Params over them, then the login, and passes the result to
// OpenWith().
void TDatabase::Open()
{
    if (Connected())
        return;
    if (m_fb || m_odbc) {
        // Broken: attached again with the logon the user gave, asked for
        // nothing again. A transaction of the user's that it carried is
        // gone with it: said first, so that nothing runs outside it
        // unknowingly.
        if (m_inTransaction) {
            // Cleared before the throw, so the error is raised once: this call reports the lost
            // transaction, and the next Open() goes on to reconnect.
            m_inTransaction = false;
            ++m_txGeneration;
            throw TransactionLostError();
        }
        // A copy is needed because Close() clears m_connectParams. If OpenWith() then fails,
        // neither connection nor saved logon is left, and the next Open() takes the full path,
        // login included.
        const QStringList params = m_connectParams;
        Close();
        OpenWith(params);
        return;
    }
    const TDbAlias* alias = m_session->FindAlias(AliasName.isEmpty() ? DatabaseName : AliasName);
    QStringList params = alias ? alias->Params : QStringList();
    for (const QString& line : Params) {
        // Lines without "=" or with nothing before it are skipped: "abc" and "=x" have no effect,
        // while "PATH=" replaces the alias value with a blank one.
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0)
            SetParamValue(params, line.left(eq).trimmed(), line.mid(eq + 1));
    }
    if (LoginPrompt) {
        // Starts with the name and password known so far, so an OnLogin handler that leaves them
        // alone keeps them. Only these two entries are read back below; other lines a handler adds
        // are ignored.
        QStringList login;
        login << QStringLiteral("USER NAME=") + ParamValue(params, QStringLiteral("USER NAME"));
        login << QStringLiteral("PASSWORD=") + ParamValue(params, QStringLiteral("PASSWORD"));
        if (OnLogin) {
            OnLogin(this, login);
        } else {
            // The dialog is offered the known user name but a blank password. What it returns
            // replaces the stored password, even when it is left blank.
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

    OpenWith(params);
}

// Chooses the client by Kind() and records the new state only after the connection is made. When
// it throws, m_connectParams and m_generation keep the values they had on entry.
void TDatabase::OpenWith(const QStringList& params)
{
    const TDbmsKind kind = Kind();
    if (kind == TDbmsKind::InterBase) {
        TFbConnection::TOptions o;
        o.DisplayName = UserDatabaseName();
        // SERVER NAME goes before PATH, which is read only when the former is missing or blank.
        o.Path = ParamValue(params, QStringLiteral("SERVER NAME"));
        if (o.Path.isEmpty())
            o.Path = ParamValue(params, QStringLiteral("PATH"));
        o.UserName = ParamValue(params, QStringLiteral("USER NAME"));
        o.Password = ParamValue(params, QStringLiteral("PASSWORD"));
        o.RoleName = ParamValue(params, QStringLiteral("ROLE NAME"));
        o.CharSet = ParamValue(params, QStringLiteral("CHARACTER SET"));
        try {
            // The pool may have no matching attachment to give; m_fb is then still empty and a new
            // connection is made below.
            if (ReuseAttachment)
                m_fb = FbAttachmentPool::Take(o);
            if (!m_fb)
                m_fb = std::make_unique<TFbConnection>(o);
        } catch (const EDatabaseError& e) {
            if (e.Kind() == TDbErrorKind::ServerNotAnswering)
                throw;  // our own words already
            // Unreachable, shut down and held keep their kind, so callers can tell them apart;
            // other failures become ConnectFailed. Only an unreachable server gets the text about
            // the server: a shutdown keeps its kind but is worded as a failure of the database.
            const bool server = e.Kind() == TDbErrorKind::ServerUnreachable || e.Kind() == TDbErrorKind::ServerShutdown;
            const QString lead = e.Kind() == TDbErrorKind::ServerUnreachable
                ? QStringLiteral("Не удалось подключиться к серверу базы данных %1")
                : QStringLiteral("Не удалось подключиться к базе данных %1");
            throw EDatabaseError(lead.arg(UserDatabaseName()) + u'\n' + e.Message(),
                                 e.Kind() == TDbErrorKind::DatabaseHeld || server ? e.Kind() : TDbErrorKind::ConnectFailed,
                                 e.NativeCode(), e.GdsCode(), {}, {}, UserDatabaseName());
        }
    } else if (kind == TDbmsKind::MsSql || kind == TDbmsKind::Oracle || kind == TDbmsKind::Odbc) {
        TOdbcConnection::TOptions o;
        o.Kind = kind;
        o.DisplayName = UserDatabaseName();
        // Qt's ODBC driver appends ";UID=" and ";PWD=" with the values as
        // they are: a ";" in them would add attributes of its own.
        o.UserName = OdbcConnectValue(ParamValue(params, QStringLiteral("USER NAME")));
        o.Password = OdbcConnectValue(ParamValue(params, QStringLiteral("PASSWORD")));
        // ODBC DSN goes first, and SERVER NAME stands in when it is blank.
        o.DataSource = ParamValue(params, QStringLiteral("ODBC DSN"));
        if (o.DataSource.isEmpty())
            o.DataSource = ParamValue(params, QStringLiteral("SERVER NAME"));
        o.ConnectStatements = ConnectStatements(kind);
        try {
            m_odbc = std::make_unique<TOdbcConnection>(o);
        } catch (const EDatabaseError& e) {
            if (e.Kind() == TDbErrorKind::ServerNotAnswering)
                throw;  // our own words already
            // Unlike the Firebird branch, every other failure becomes ConnectFailed here; the
            // driver's message and native code are kept.
            throw EDatabaseError(QStringLiteral("Не удалось подключиться к базе данных %1").arg(UserDatabaseName())
                                     + u'\n' + e.Message(),
                                 TDbErrorKind::ConnectFailed, e.NativeCode(), 0, {}, {}, UserDatabaseName());
        }
    } else {
        // Local and Unknown kinds end here.
        throw EDatabaseError(QStringLiteral("Cannot connect to database '%1': driver '%2' is not available")
                                 .arg(DatabaseName, EffectiveDriverName()),
                             TDbErrorKind::ConnectFailed);
    }
    // Reached only with a live connection. The parameters, login included, are kept for a
    // reconnect without asking, and the new generation number marks that this is a different
    // connection.
    m_connectParams = params;
    m_inTransaction = false;
    ++m_generation;
}

// Can be called when nothing is open. The transaction generation moves only if there was a
// connection to end, and the saved logon is dropped, so a later Open() starts from the alias and
// Params again.
void TDatabase::Close()
{
    if (m_fb) {
        if (ReuseAttachment)
            FbAttachmentPool::Give(std::move(m_fb));  // rolled back and reset, or detached
        else
            m_fb.reset();  // rolls back what is running, then detaches
        ++m_txGeneration;
    }
    if (m_odbc) {
        m_odbc.reset();  // rolls back what is running, then disconnects
        ++m_txGeneration;
    }
    m_inTransaction = false;
    m_connectParams.clear();
}

// Only builds the error; Open() and Commit() throw it.
EDatabaseError TDatabase::TransactionLostError() const
{
    return EDatabaseError(QStringLiteral("Соединение с сервером было потеряно: транзакция не завершена, её "
                                         "изменения не записаны."),
                          TDbErrorKind::TransactionLost, {}, 0, {}, {}, UserDatabaseName());
}

void TDatabase::StartTransaction(TTransIsolation isolation)
{
    // A broken connection is renewed first, and Open() throws here if a transaction was lost with
    // it. A database that was never opened is not opened for the caller: it fails at the next
    // check.
    if (Broken())
        Open();
    if (!Connected())
        throw EDatabaseError(QStringLiteral("Database '%1' is not open").arg(DatabaseName));
    if (m_inTransaction)
        throw EDatabaseError(QStringLiteral("A transaction is already active on '%1'").arg(DatabaseName));
    // Counted before the start, so the number moves even if starting fails, while m_inTransaction
    // is set only after success. The isolation reaches Firebird only; the ODBC side begins without
    // it.
    ++m_txGeneration;
    if (m_fb)
        m_fb->Start(FirebirdMode(isolation));
    else
        m_odbc->Begin();
    m_inTransaction = true;
}

// Without an explicit transaction this does nothing. The state is changed before anything can
// throw, so after a failed commit the database is no longer in a transaction and a new one can be
// started.
void TDatabase::Commit()
{
    if (!m_inTransaction)
        return;
    ++m_txGeneration;
    m_inTransaction = false;
    // The connection broke under the transaction: nothing of it is left to
    // commit.
    if (Broken())
        throw TransactionLostError();
    if (m_fb)
        m_fb->Commit();  // a failed commit is rolled back
    else if (m_odbc)
        m_odbc->Commit();  // so is this one
}

// Does nothing without an explicit transaction. A broken connection is not reported as it is in
// Commit(), since the caller wanted the changes gone.
void TDatabase::Rollback()
{
    if (!m_inTransaction)
        return;
    m_inTransaction = false;
    ++m_txGeneration;
    if (m_fb)
        m_fb->Rollback();
    else if (m_odbc)
        m_odbc->Rollback();
}

// Runs one statement outside a data set, opening the database if needed, and returns the number of
// rows affected.
int TDatabase::Execute(const QString& sql)
{
    // Declared first, so the scope covers the connecting too and lasts until the function returns.
    const ServerLane::TWriteScope write(IsWritingStatement(sql));
    Open();
    if (m_fb) {
        // Uses the database's TransIsolation property, not the isolation given to
        // StartTransaction(). The statement is declared after the work it runs in, so it is
        // destroyed first.
        TFbWork work(*m_fb, FirebirdMode(TransIsolation));
        TFbStatement statement(*m_fb, work.Transaction(), sql);
        statement.Execute(work, {});
        // Read before the commit, while the statement's work is still open.
        const qint64 rows = statement.RowsAffected();
        work.Commit();
        return int(rows);
    }
    // Open() either threw or left one connection set, so without m_fb there is m_odbc. For DDL the
    // driver's row count is replaced by -1.
    const int rows = m_odbc->Execute(sql);
    return IsDdlStatement(sql) ? -1 : rows;
}

// Judges by the first word alone, in any case: " create table T" matches, "UPDATE T SET A = 1"
// does not, because its SET is not at the start. A statement that opens with a comment does not
// match either.
bool IsDdlStatement(const QString& sql)
{
    static const QRegularExpression ddl(QStringLiteral("^\\s*(CREATE|ALTER|DROP|RECREATE|DECLARE|GRANT|REVOKE|COMMENT|SET)\\b"),
                                        QRegularExpression::CaseInsensitiveOption);
    return ddl.match(sql).hasMatch();
}

// ---------------------------------------------------------------- Firebird files

namespace {

// A database parameter block with the user's name and password; its texts
// are UTF-8.
struct TFbParameterBlock {
    // Must stay declared before Builder: members are initialised in this order, and making the
    // builder already uses Status.
    TFbStatus Status;
    Firebird::IXpbBuilder* Builder;

    // A blank user name becomes SYSDBA, and a blank password is left out of the block rather than
    // sent as an empty one.
    TFbParameterBlock(const QString& userName, const QString& password)
        : Builder(FbMaster()->getUtilInterface()->getXpbBuilder(Status.get(), Firebird::IXpbBuilder::DPB, nullptr, 0))
    {
        try {
            Builder->insertTag(Status.get(), isc_dpb_utf8_filename);
            Builder->insertString(Status.get(), isc_dpb_user_name,
                                  (userName.isEmpty() ? QStringLiteral("SYSDBA") : userName).toUtf8().constData());
            if (!password.isEmpty())
                Builder->insertString(Status.get(), isc_dpb_password, password.toUtf8().constData());
        } catch (...) {
            Builder->dispose();  // no destructor runs for a block never made
            throw;
        }
    }
    ~TFbParameterBlock() { Builder->dispose(); }
    // Read the length and the bytes only after the last insert, as each insert changes the block.
    unsigned Length() { return Builder->getBufferLength(Status.get()); }
    const unsigned char* Bytes() { return Builder->getBuffer(Status.get()); }
};

}  // namespace

// Creates the file and detaches at once, so the caller has to connect separately to use it. A
// blank charset is left out of the block, leaving the choice to the engine.
void CreateFirebirdDatabase(const QString& path, const QString& userName, const QString& password, int pageSize,
                            const QString& charset)
{
    const QString statement = QStringLiteral("CREATE DATABASE");
    // A kept attachment must not go on holding a file removed before.
    FbAttachmentPool::Drain();
    try {
        TFbParameterBlock dpb(userName, password);
        dpb.Builder->insertInt(dpb.Status.get(), isc_dpb_page_size, pageSize);
        dpb.Builder->insertInt(dpb.Status.get(), isc_dpb_sql_dialect, SQL_DIALECT_V6);
        if (!charset.isEmpty())
            dpb.Builder->insertString(dpb.Status.get(), isc_dpb_set_db_charset, charset.toUtf8().constData());
        // The engine refuses a file that exists already: nothing is written
        // over it.
        Firebird::IAttachment* att = nullptr;
        {
            const TEngineCall call;
            att = FbMaster()->getDispatcher()->createDatabase(dpb.Status.get(), path.toUtf8().constData(), dpb.Length(),
                                                              dpb.Bytes());
        }
        try {
            // A successful detach also releases the interface, so release() is called only when it
            // fails. Such a failure reaches the caller as a CREATE DATABASE error although the
            // file was already created.
            att->detach(dpb.Status.get());
        } catch (const Firebird::FbException&) {
            att->release();
            throw;
        }
    } catch (const Firebird::FbException& e) {
        throw FbError(e, statement);
    }
}

// Attaches first, because the engine drops a database through an attachment to it; a wrong path or
// password therefore fails at the attach, with nothing dropped.
void DropFirebirdDatabase(const QString& path, const QString& userName, const QString& password)
{
    // The engine drops only a file nobody else is attached to.
    FbAttachmentPool::Drain();
    try {
        TFbParameterBlock dpb(userName, password);
        Firebird::IAttachment* att = nullptr;
        {
            const TEngineCall call;
            att = FbMaster()->getDispatcher()->attachDatabase(dpb.Status.get(), path.toUtf8().constData(), dpb.Length(),
                                                              dpb.Bytes());
        }
        try {
            // Success ends the attachment as well, so nothing is left to detach or release.
            att->dropDatabase(dpb.Status.get());
        } catch (const Firebird::FbException&) {
            // After a failed drop the attachment is still there and has to be ended, or it would
            // go on holding the file. The bare throw then passes on the error of the drop itself.
            FbEndOrRelease(att, [&](Firebird::IAttachment* a) { a->detach(dpb.Status.get()); });
            throw;
        }
    } catch (const Firebird::FbException& e) {
        throw FbError(e, QStringLiteral("DROP DATABASE"));
    }
}
