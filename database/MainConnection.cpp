/*
 * Holds the one main-connection record and owns the extra database objects opened beside it. An
 * object is compared with the main database by following its alias names through the default
 * session to an engine alias. A temporary object takes its settings from a source connection, is
 * opened, checked and set up, and only then joins the list. FreeMainConnection takes things down
 * in a fixed order: the report, the temporary objects, then the record.
 */
#include "database/MainConnection.h"

#include "common/DatabaseConnectSave.h"
#include "database/AliasMan.h"
#include "database/Logon.h"
#include "platform/db/DataSet.h"
#include "platform/db/Database.h"

#include <QSet>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

std::unique_ptr<TDBDop>& MainSlot()
{
    static std::unique_ptr<TDBDop> slot;
    return slot;
}

std::vector<std::unique_ptr<TDatabase>>& TemporaryConnections()
{
    // The list holds pointers, so the addresses OpenTemporaryConnection hands out stay valid while
    // the vector grows.
    static std::vector<std::unique_ptr<TDatabase>> list;
    return list;
}

// Runs a script whose statements are separated by lines holding only "/".
void RunScript(TDatabase& database, const QString& script)
{
    QStringList statement;
    auto run = [&] {
        const QString sql = statement.join(QLatin1Char('\n')).trimmed();
        statement.clear();
        if (!sql.isEmpty())
            database.Execute(sql);
    };
    for (const QString& line : script.split(QLatin1Char('\n'))) {
        if (line.trimmed() == QLatin1String("/"))
            run();
        else
            statement << line;
    }
    // The last statement needs no closing "/": "A", "/", "", "/", "B" runs A and B, and the empty
    // piece between is skipped.
    run();
}

}  // namespace

TDBDop* MainConnection()
{
    return MainSlot().get();
}

void CreateMainConnection()
{
    // A second call frees the earlier record, so pointers from MainConnection must not be kept
    // across it.
    MainSlot() = std::make_unique<TDBDop>();
}

void FreeMainConnection()
{
    if (IRoleListReport* report = TService<IRoleListReport>::Find())
        report->FreeReport();
    auto& list = TemporaryConnections();
    while (!list.empty())
        list.pop_back();
    MainSlot().reset();
}

void ForgetMainDatabase(const TDatabase* database)
{
    // Only addresses are compared; the database object itself is not touched.
    if (TDBDop* dop = MainConnection(); dop && dop->MainDatabase == database)
        dop->MainDatabase = nullptr;
}

namespace {

// The engine alias a database object connects through: one without an alias
// name of its own is opened by its name.
QString EngineAliasOf(const TDatabase& db)
{
    return db.AliasName.isEmpty() && db.Session()->IsAlias(db.DatabaseName) ? db.DatabaseName : db.AliasName;
}

}  // namespace

bool TDBDop::IsMainDatabase(TDatabase* database) const
{
    TSession& session = TSession::Default();
    QString remembered;
    QSet<const TDatabase*> seen;
    TDatabase* db = database;
    while (db && !db->AliasName.isEmpty() && !session.IsAlias(db->AliasName)) {
        remembered = db->AliasName;
        seen.insert(db);
        // With A naming B and B naming A, the second lookup returns A, which is already in seen,
        // so the search ends in the exception below instead of looping.
        db = session.FindDatabase(db->AliasName);
        if (seen.contains(db))
            db = nullptr;  // a chain that turns back on itself leads nowhere
    }
    if (!db)
        throw Exception(QStringLiteral("Псевдоним ") + (remembered.isEmpty() ? QString() : remembered + u' ') +
                        QStringLiteral("не найден"));
    if (!MainDatabase || EngineAliasOf(*db).compare(EngineAliasOf(*MainDatabase), Qt::CaseInsensitive) != 0)
        return false;
    // One Oracle alias can serve several users, each with a schema of their own, so the user name
    // must match as well.
    if (db->Kind() == TDbmsKind::Oracle && MainDatabase->Kind() == TDbmsKind::Oracle)
        return ParamValue(db->Params, QStringLiteral("USER NAME")) ==
               ParamValue(MainDatabase->Params, QStringLiteral("USER NAME"));
    return true;
}

bool IsMainDatabaseName(const QString& name)
{
    // A reserve alias answers before the session is asked, so it needs no database object.
    if (const TAliasInfo* info = AliasMan().IsLoaded() ? AliasMan().FindAlias(name) : nullptr)
        if (info->Type == AliasReserve)
            return true;
    TDatabase* db = TSession::Default().FindDatabase(name);
    if (!db)
        throw Exception(QStringLiteral("БД с именем '") + name + QStringLiteral("' не найдена"));
    const TDBDop* dop = MainConnection();
    return dop && dop->IsMainDatabase(db);
}

TDatabase* OpenTemporaryConnection(const QString& databaseName, const QString& aliasName, bool /*temporary*/,
                                   const QString& sessionName)
{
    if (!sessionName.isEmpty())
        throw Exception(QStringLiteral("Сеанс '") + sessionName + QStringLiteral("' не найден"));
    TSession& session = TSession::Default();
    TDatabase* source = session.FindDatabase(aliasName);
    if (TDatabase* existing = session.FindDatabase(databaseName))
        return existing;
    if (!source)
        return nullptr;
    // Until the push at the end this local pointer owns the object, so an exception from opening,
    // the password check or the script frees it.
    auto made = std::make_unique<TDatabase>(&session);
    made->DatabaseName = databaseName;
    DATABASE_CONNECT_SAVE::CopyDatabaseConnection(made.get(), source);
    made->Open();
    const TDBDop* dop = MainConnection();
    if (dop && dop->MainDatabase == source) {
        QString user;
        QString password;
        ILogonUsers& users = TService<ILogonUsers>::Get();
        users.CurrentUser(user, password);
        if (!users.CheckPassword(databaseName, user, password))
            throw Exception(QStringLiteral("При создании временного подключения не удалось пройти аутентификацию"));
    }
    // The settings depend on the alias entry; without a loaded alias file or a matching entry the
    // connection is returned without them.
    if (TAliasInfo* info = AliasMan().IsLoaded() ? AliasMan().FindAlias(aliasName) : nullptr) {
        const QString script = BuildSessionSetupSql(*info);
        if (!script.isEmpty())
            RunScript(*made, script);
    }
    TemporaryConnections().push_back(std::move(made));
    return TemporaryConnections().back().get();
}

void CloseTemporaryConnection(TDatabase* database)
{
    auto& list = TemporaryConnections();
    // An object not in the list, such as one that existed before OpenTemporaryConnection was
    // asked, is left alone.
    const auto it = std::find_if(list.begin(), list.end(), [&](const auto& db) { return db.get() == database; });
    if (it != list.end())
        list.erase(it);
}
