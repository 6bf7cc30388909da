/*
 * Remembers one logon per database name and feeds it to the database objects of that name through
 * their OnLogin handlers. The user name and password live in the Params of one remembering
 * database; TDBDop points to it without owning it, and so checks that it is still in the session
 * before use. Handlers find their memory by name at each logon. After a successful Open,
 * MarkDatabaseLoggedOn must be called, or the remembering database asks the user again next time.
 * Databases made here are owned by a list and freed when the application ends.
 */
#include "common/DatabaseConnectSave.h"

#include <QCoreApplication>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace DATABASE_CONNECT_SAVE {

namespace {

const QString kUserName = QStringLiteral("USER NAME");
const QString kPassword = QStringLiteral("PASSWORD");

using TLogonMap = std::map<QString, std::unique_ptr<TDBDop>>;

// A null pointer means there is no map, which the lookups test without creating one; LogonMap()
// creates it on first use.
std::unique_ptr<TLogonMap>& LogonMapPtr()
{
    static std::unique_ptr<TLogonMap> map;
    return map;
}

TLogonMap& LogonMap()
{
    auto& map = LogonMapPtr();
    if (!map)
        map = std::make_unique<TLogonMap>();
    return *map;
}

// The database objects that GetSessionDatabase made, in order of making.
std::vector<std::unique_ptr<TDatabase>>& SessionDatabases()
{
    static std::vector<std::unique_ptr<TDatabase>> list;
    return list;
}

bool g_exitInstalled = false;

// The remembering database is not owned: one that was freed since must not
// be touched again.
bool IsLive(const TDatabase* database)
{
    if (!database)
        return false;
    // Only addresses are compared, so a pointer to a freed database is never followed. Databases
    // outside the default session count as gone.
    const TSession& session = TSession::Default();
    for (int i = 0; i < session.DatabaseCount(); ++i)
        if (session.Databases(i) == database)
            return true;
    return false;
}

// Must run before the database is freed. The memory itself stays, so the next database of that
// name to log on takes the empty place in Login.
void ForgetDatabase(const TDatabase* database)
{
    if (!LogonMapPtr())
        return;
    for (auto& [name, memory] : *LogonMapPtr())
        if (memory && memory->Database == database) {
            memory->Database = nullptr;
            memory->LoggedOn = false;
        }
}

[[noreturn]] void CannotConnect(const QString& databaseName)
{
    throw EDatabaseError(QStringLiteral("Cannot connect to database '%1'").arg(databaseName),
                         TDbErrorKind::ConnectFailed);
}

// The handler goes by name, so that a removed memory leaves no dangling
// handler behind: such a database then asks for itself.
void LoginByName(const QString& name, TDatabase* sender, QStringList& loginParams)
{
    if (TDBDop* memory = FindDatabaseLogon(name)) {
        memory->Login(sender, loginParams);
        return;
    }
    // Without a memory the answers serve this one logon and are not kept.
    QString user = ParamValue(loginParams, kUserName);
    QString password;
    if (!sender->Session()->RunLoginDialog(sender->DatabaseName, user, password))
        CannotConnect(sender->DatabaseName);
    SetParamValue(loginParams, kUserName, user);
    SetParamValue(loginParams, kPassword, password);
}

void InstallLogin(TDatabase* database, const QString& name)
{
    database->OnLogin = [name](TDatabase* sender, QStringList& loginParams) {
        LoginByName(name, sender, loginParams);
    };
}

void Attach(TDatabase* source, TDatabase* target, const QString& name)
{
    // Indexing adds an empty slot for a new name, so a null slot means the name has no memory yet.
    // Only the source is told to keep its connection, in the constructor or here.
    auto& slot = LogonMap()[name];
    if (slot) {
        slot->Database = source;
        InstallLogin(source, name);
        source->KeepConnection = true;
    } else {
        slot = std::make_unique<TDBDop>(source);
        InstallLogin(source, name);
    }
    InstallLogin(target, name);
}

void FreeSessionDatabasesAtExit()
{
    FreeSessionDatabases();
}

}  // namespace

TDBDop::TDBDop(TDatabase* database) : Database(database)
{
    if (Database) {
        // The name is captured by value and this object is not captured, so the handler outlives
        // both a renamed database and a deleted memory.
        const QString name = Database->DatabaseName;
        Database->OnLogin = [name](TDatabase* sender, QStringList& loginParams) {
            LoginByName(name, sender, loginParams);
        };
        Database->KeepConnection = true;
    }
}

QString TDBDop::GetUserName() const
{
    return IsLive(Database) ? ParamValue(Database->Params, kUserName) : QString();
}

QString TDBDop::GetPassword() const
{
    return IsLive(Database) ? ParamValue(Database->Params, kPassword) : QString();
}

void TDBDop::Login(TDatabase* sender, QStringList& loginParams)
{
    if (!IsLive(Database)) {
        // The remembering database is gone with its logon: the sender takes
        // its place and asks anew.
        Database = sender;
        LoggedOn = false;
    }
    // With A and B both named "X" and A remembering, A's first logon passes this test and shows
    // the dialog. B fails it as another sender: A is opened first if disconnected, which may ask
    // the user on A's behalf, and then A's user name and password are copied to B.
    if (LoggedOn || sender != Database) {
        if (Database != sender && !Database->Connected())
            Database->Open();
        SetParamValue(loginParams, kUserName, GetUserName());
        SetParamValue(loginParams, kPassword, GetPassword());
        return;
    }
    QString user = ParamValue(loginParams, kUserName);
    QString password;
    if (!sender->Session()->RunLoginDialog(sender->DatabaseName, user, password))
        CannotConnect(sender->DatabaseName);
    // Sender and Database are the same object here. Params keep the answers for later logons,
    // while loginParams serve the present one.
    SetParamValue(Database->Params, kUserName, user);
    SetParamValue(Database->Params, kPassword, password);
    SetParamValue(loginParams, kUserName, user);
    SetParamValue(loginParams, kPassword, password);
}

void CreateLogonMap()
{
    LogonMap();
}

void FreeLogonMap()
{
    // Handlers still installed then find no memory and ask the user themselves.
    LogonMapPtr().reset();
}

TDBDop* FindDatabaseLogon(const QString& databaseName)
{
    if (!LogonMapPtr())
        return nullptr;
    const auto it = LogonMapPtr()->find(databaseName);
    return it == LogonMapPtr()->end() ? nullptr : it->second.get();
}

void CopyDatabaseConnection(TDatabase* target, TDatabase* source)
{
    if (source) {
        // Memories are kept by name, so a source without one has nothing to share and the target
        // stays unchanged.
        if (source->DatabaseName.isEmpty())
            return;
        Attach(source, target, source->DatabaseName);
        target->LoginPrompt = source->LoginPrompt;
        // A database name stands for its alias: ours reach the alias itself.
        target->AliasName = source->Session()->IsAlias(source->DatabaseName) ? source->DatabaseName
                                                                              : source->AliasName;
        target->DriverName = source->DriverName;
        target->Params = source->Params;
        target->TransIsolation = source->TransIsolation;
        target->LockTimeout = source->LockTimeout;
        return;
    }
    // The target acts as its own source, which gives it a memory and a handler.
    if (!target->DatabaseName.isEmpty())
        Attach(target, target, target->DatabaseName);
}

TDatabase* GetSessionDatabase(const QString& databaseName, bool connect)
{
    TDatabase* database = TSession::Default().FindDatabase(databaseName);
    if (!database) {
        // Post routines run while the application object is being destroyed, so the databases go
        // before static objects do. The flag keeps the routine from being added twice; without an
        // application the next call tries again.
        if (!g_exitInstalled && QCoreApplication::instance()) {
            qAddPostRoutine(FreeSessionDatabasesAtExit);
            g_exitInstalled = true;
        }
        auto made = std::make_unique<TDatabase>();
        made->DatabaseName = databaseName;
        try {
            // Installs the logon handler, so it has to come before Open.
            CopyDatabaseConnection(made.get(), nullptr);
            made->LoginPrompt = true;
            if (connect) {
                made->Open();
                MarkDatabaseLoggedOn(made.get());
            }
        } catch (...) {
            // The memory points to the new database, which the rethrow destroys, so it is removed
            // first.
            RemoveDatabaseLogon(made.get());
            throw;
        }
        database = made.get();
        // The list becomes the owner; callers get a plain pointer that is valid until
        // FreeSessionDatabases.
        SessionDatabases().push_back(std::move(made));
        return database;
    }
    if (connect && !database->Connected()) {
        database->Open();
        MarkDatabaseLoggedOn(database);
    }
    return database;
}

void RemoveDatabaseLogon(TDatabase* database)
{
    if (LogonMapPtr())
        LogonMapPtr()->erase(database->DatabaseName);
}

void MarkDatabaseLoggedOn(TDatabase* database)
{
    if (!database->Connected())
        return;
    if (TDBDop* memory = FindDatabaseLogon(database->DatabaseName))
        memory->LoggedOn = true;
}

void FreeSessionDatabases()
{
    auto& list = SessionDatabases();
    while (!list.empty()) {
        // Each database leaves the list before it is destroyed, so the list never holds one that
        // is half gone, and the memory lets go of it in between.
        std::unique_ptr<TDatabase> first = std::move(list.front());
        list.erase(list.begin());
        ForgetDatabase(first.get());
        first.reset();
    }
}

}  // namespace DATABASE_CONNECT_SAVE
