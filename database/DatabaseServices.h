#pragma once
// What the two database service commands of the main window need: the logon
// to the logical databases, the configuration parameters with their version
// check, the system table catalogue and the windows of the batch operations
// and the database administrator. Lent by the folders that build them; until
// then the commands say that they are not available.
#include "common/Service.h"

#include <QString>

class IDatabaseServices {
public:
    static QString ServiceName() { return QStringLiteral("Работа с базами данных"); }
    virtual ~IDatabaseServices() = default;
    virtual bool LogonToDatabases(const QString& databaseName) = 0;
    // Opens the system's configuration parameters with the version check.
    virtual bool OpenConfigDB() = 0;
    // Closes them again, the logical databases staying.
    virtual void CloseConfigDB() = 0;
    virtual QString ConfigCheckText() = 0;
    virtual void LoadSystemTblCatalog() = 0;
    virtual QString AliasFilePath() = 0;
    virtual void ShowBatchOperations() = 0;
    virtual void OpenDbSettings() = 0;
    virtual void ClearAliases() = 0;
};

// The batch operations window and the system table catalogue it works on,
// lent by the query windows' library.
class IBatchOperationsWindow {
public:
    static QString ServiceName() { return QStringLiteral("Окно массовых операций"); }
    static constexpr bool Optional = true;
    virtual ~IBatchOperationsWindow() = default;
    virtual void LoadSystemTblCatalog() = 0;
    virtual void ShowBatchOperations() = 0;
};

// The logon, the alias file and the release of the logical databases; the
// parts of the service whose windows are not in this build say so.
void RegisterDatabaseServices();
void ReleaseDatabaseServices();
