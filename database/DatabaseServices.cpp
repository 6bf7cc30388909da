#include "database/DatabaseServices.h"

#include "database/AliasEdit.h"
#include "database/AliasMan.h"
#include "database/ConfigDB.h"
#include "database/Logon.h"
#include "common/MessageBox.h"
#include "platform/Exception.h"
#include "platform/db/CommitOutcome.h"

namespace {

class TDatabaseServices : public IDatabaseServices {
public:
    bool LogonToDatabases(const QString& databaseName) override
    {
        // The tool's service commands log on while the main window stays.
        const TKeepApplicationRunning keep;
        return ::LogonToDatabases(databaseName);
    }
    bool OpenConfigDB() override { return ConfigDB().Open(true); }
    void CloseConfigDB() override { ConfigDB().Close(); }
    QString ConfigCheckText() override { return ::ConfigCheckText(); }
    void LoadSystemTblCatalog() override
    {
        TService<IBatchOperationsWindow>::Get().LoadSystemTblCatalog();
    }
    QString AliasFilePath() override { return AliasMan().IniFileName(); }
    void ShowBatchOperations() override
    {
        const QString refusal = AdministratorRefusal();
        if (!refusal.isEmpty())
            throw Exception(refusal);
        TService<IBatchOperationsWindow>::Get().ShowBatchOperations();
    }
    void OpenDbSettings() override
    {
        const QString refusal = AdministratorRefusal();
        if (!refusal.isEmpty())
            throw Exception(refusal);
        ::OpenDbSettings(0, QString(), false);
    }
    void ClearAliases() override
    {
        // The command's session ends: the configuration database opened on
        // its logical databases goes with them, so that the next command's
        // logon is a first logon again.
        ConfigDB().Close();
        AliasMan().Clear();
    }
};
TDatabaseServices g_services;

}  // namespace

void RegisterDatabaseServices()
{
    TService<IDatabaseServices>::Register(&g_services);
    TService<ITerminateAction>::Register(&EventLoopsEnd());
    // A commit whose answer never came is found out later: the user reads
    // what the server holds.
    FbCommitOutcome::SetTeller(
        [](const QString& text) { ShowMessageBox(text, QString(), MB_OK | MB_ICONINFORMATION); });
}

void ReleaseDatabaseServices()
{
    FbCommitOutcome::SetTeller(nullptr);
    TService<IDatabaseServices>::Unregister(&g_services);
    TService<ITerminateAction>::Unregister(&EventLoopsEnd());
    AliasMan().Clear();
}
