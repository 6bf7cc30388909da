#pragma once
// One logon per database name: the first database object of a name that
// logs on asks the user; every other object of that name, and that one after
// a disconnection, logs on with the remembered user name and password.
#include "platform/db/Database.h"

#include <QString>
#include <QStringList>

namespace DATABASE_CONNECT_SAVE {

class TDBDop {
public:
    // Remembers the database, makes Login its logon handler and keeps its
    // connection.
    explicit TDBDop(TDatabase* database);

    void Login(TDatabase* sender, QStringList& loginParams);
    QString GetUserName() const;
    QString GetPassword() const;

    bool LoggedOn = false;
    TDatabase* Database = nullptr;  // not owned; its parameters hold the logon
};

// The run's memory; made by the program's initialiser and freed at its end.
void CreateLogonMap();
void FreeLogonMap();
// The memory of a database name, or null.
TDBDop* FindDatabaseLogon(const QString& databaseName);

// Makes the target log on like the source (its settings and its memory);
// without a source the target remembers its own logon.
void CopyDatabaseConnection(TDatabase* target, TDatabase* source);
// The session's database of that name, made and remembered when missing.
TDatabase* GetSessionDatabase(const QString& databaseName, bool connect);
void RemoveDatabaseLogon(TDatabase* database);
void MarkDatabaseLoggedOn(TDatabase* database);
// Frees the database objects made by GetSessionDatabase.
void FreeSessionDatabases();

}  // namespace DATABASE_CONNECT_SAVE
