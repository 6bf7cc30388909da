#pragma once
// The main-connection record: the database object of the main logical
// database and the user name and password of the first logical database
// that connected; further database objects opened on the main connection.
#include <QString>

class TDatabase;

class TDBDop {
public:
    virtual ~TDBDop() = default;

    // The database object of "TALVEK"; owned by its logical database.
    TDatabase* MainDatabase = nullptr;
    QString UserName;
    QString Password;

    // Whether the database object, followed through its alias names, is the
    // main connection. Raises "Псевдоним X не найден" for a chain that ends
    // in nothing.
    bool IsMainDatabase(TDatabase* database) const;
};

// Null before CreateMainConnection and after FreeMainConnection.
TDBDop* MainConnection();
void CreateMainConnection();
// Also frees the database objects of OpenTemporaryConnection.
void FreeMainConnection();
// The logical databases are freed: a main database among them is no longer
// the main connection's.
void ForgetMainDatabase(const TDatabase* database);

// True for a reserve logical database; else whether the session's database
// object of that name is the main connection ("БД с именем 'X' не найдена"
// when there is none).
bool IsMainDatabaseName(const QString& name);

// A further database object named databaseName on the connection of the
// default session's database object aliasName: the existing object of that
// name, or null when there is no such source. Only the default session
// exists; another session name is refused. The object is kept until
// FreeMainConnection (or CloseTemporaryConnection).
TDatabase* OpenTemporaryConnection(const QString& databaseName, const QString& aliasName, bool temporary,
                                   const QString& sessionName);
void CloseTemporaryConnection(TDatabase* database);
