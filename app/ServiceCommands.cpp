#include "app/ServiceCommands.h"

#include "workbench/CfgUpgrade.h"
#include "workbench/MasterKinds.h"
#include "app/Program.h"
#include "admin/AdmUser.h"
#include "common/Version.h"
#include "database/DatabaseServices.h"
#include "common/MessageBox.h"
#include "commonwin/WaitBox.h"

#include <QScopeGuard>

#include <cstdint>

namespace {

// The logon may open the batch window itself, when the database asks for a
// restructuring and the administrator agrees: the batch command then does
// not open it a second time.
class TBatchWindowWatch : public IDatabaseServices {
public:
    explicit TBatchWindowWatch(IDatabaseServices& services) : m_services(services) {}
    bool Shown = false;

    bool LogonToDatabases(const QString& name) override { return m_services.LogonToDatabases(name); }
    bool OpenConfigDB() override { return m_services.OpenConfigDB(); }
    void CloseConfigDB() override { m_services.CloseConfigDB(); }
    QString ConfigCheckText() override { return m_services.ConfigCheckText(); }
    void LoadSystemTblCatalog() override { m_services.LoadSystemTblCatalog(); }
    QString AliasFilePath() override { return m_services.AliasFilePath(); }
    void ShowBatchOperations() override
    {
        Shown = true;
        m_services.ShowBatchOperations();
    }
    void OpenDbSettings() override { m_services.OpenDbSettings(); }
    void ClearAliases() override { m_services.ClearAliases(); }

private:
    IDatabaseServices& m_services;
};

} // namespace

void RunPacketOperation(QWidget* owner, int tag, int& formTag)
{
    const QString configPath = UpgradeSettings() ? UpgradeSettings()->PathToConfigFile : QString();
    // The services read a configuration: one not there is told, not made.
    if (const QString problem = ConfigurationPathProblem(configPath, true); !problem.isEmpty()) {
        ShowOwnedMessageBox(owner, problem, QString(), MB_OK);
        return;
    }
    IDatabaseServices* services = TService<IDatabaseServices>::Find();
    if (!services) {
        ShowOwnedMessageBox(owner, EServiceMissing(IDatabaseServices::ServiceName()).Message(), QString(),
                            MB_OK | MB_ICONINFORMATION);
        return;
    }
    formTag = tag;

    TWaitBox wait(QStringLiteral("Инициализация..."));
    std::uint8_t version = 0;
    if (!CheckSystemDatFile(&version))
        return;

    // The batch operations work to the version of the installation's
    // catalogue, for this command only.
    const QString programVersion = ProgramVersionText();
    const auto restoreVersion = qScopeGuard([&programVersion, tag] {
        if (tag == 1 && !programVersion.isEmpty())
            SetProgramVersionText(programVersion);
    });
    TBatchWindowWatch watch(*services);
    const TServiceScope<IDatabaseServices> watchScope(&watch);
    try {
        if (services->LogonToDatabases(QString())) {
            if (tag == 1)
                SetProgramVersionText(QStringLiteral("10.") + QString::number(version));
            if (!AdmUser().CheckConfiguration()) {
                // The logical databases stay loaded, as after a refused
                // check; the configuration database is closed, as on the
                // other roads, so that the next command opens it anew.
                services->CloseConfigDB();
                HideWaitWindow();
                // The findings each begin a line of their own: the first
                // starts the message.
                QString findings = services->ConfigCheckText();
                while (findings.startsWith(u'\n'))
                    findings.remove(0, 1);
                ShowOwnedMessageBox(owner, findings, QString(), MB_OK);
                return;
            }
            if (tag == 1 && watch.Shown) {
                services->ClearAliases();
                return;
            }
            QString question;
            if (tag == 1) {
                services->LoadSystemTblCatalog();
                question = QStringLiteral("Путь к файлу конфигурации:\n") + configPath + QStringLiteral(".\n");
            }
            question += QStringLiteral("Путь к файлу настройки связи с БД:\n") + services->AliasFilePath() +
                        QStringLiteral(".\n\nЗапустить процедуру ") +
                        (tag == 1 ? QStringLiteral("\"Массовые операции\"?") : QStringLiteral("\"Администратор БД\"?"));
            HideWaitWindow();
            if (ShowOwnedMessageBox(owner, question, QString(), MB_YESNO | MB_ICONQUESTION) == IDYES) {
                if (tag == 1)
                    services->ShowBatchOperations();
                else
                    services->OpenDbSettings();
            }
        }
    } catch (const std::exception& e) {
        HideWaitWindow();
        ShowExceptionMessage(&e);
    }
    services->ClearAliases();
}
