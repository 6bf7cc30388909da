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

void RunPacketOperation(QWidget* owner, int tag, int& formTag)
{
    const QString configPath = UpgradeSettings() ? UpgradeSettings()->PathToConfigFile : QString();
    if (configPath.trimmed().isEmpty()) {
        ShowOwnedMessageBox(owner,
                            QStringLiteral("Перед запуском процедуры необходимо установить свойство \n'Путь к файлу "
                                           "конфигурации'\nв меню \\Настройки\\Конфигурация на вкладке 'Параметры "
                                           "автоматического обновления'"),
                            QString(), MB_OK);
        return;
    }
    IDatabaseServices* services = TService<IDatabaseServices>::Find();
    if (!services) {
        ShowOwnedMessageBox(owner, QStringLiteral("Работа с базами данных в этой сборке программы недоступна."),
                            QString(), MB_OK | MB_ICONINFORMATION);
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
    try {
        if (services->LogonToDatabases(QString())) {
            if (tag == 1)
                SetProgramVersionText(QStringLiteral("10.") + QString::number(version));
            if (!AdmUser().CheckConfiguration()) {
                // The logical databases stay loaded, as after a refused check.
                HideWaitWindow();
                ShowOwnedMessageBox(owner, services->ConfigCheckText(), QString(), MB_OK);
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
