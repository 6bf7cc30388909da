#include "app/Program.h"

#include "app/AutoMode.h"
#include "workbench/CfgUpgrade.h"
#include "app/MainForm.h"
#include "workbench/MasterKinds.h"
#include "commonwin/Help.h"
#include "common/MessageBox.h"
#include "common/Version.h"
#include "database/DatFilePath.h"
#include "database/PrivateDir.h"
#include "platform/LocalTime.h"
#include "platform/ProgramLocale.h"
#include "platform/db/Termination.h"

#include <QApplication>
#include <QDir>
#include <QLibrary>

#include <cstdio>
#include <memory>

void DisableWindowGhosting()
{
    // Only some window systems offer the switch; every failure is ignored.
    try {
        QLibrary user32(QStringLiteral("user32"));
        using TDisableGhosting = void (*)();
        if (auto fn = reinterpret_cast<TDisableGhosting>(user32.resolve("DisableProcessWindowsGhosting")))
            fn();
    } catch (...) {
    }
}

void SetHelpFileName()
{
    // The program's help files, lent for the whole run.
    static THelpFiles files;
    files.HelpFileName = QStringLiteral("help\\velmirt.chm");
    TService<THelpFiles>::Register(&files);
}

void LendSessionFolders()
{
    // The program's DAT folder (the working folder at start) and private
    // folder, lent for the whole run; the private folder goes at the end.
    static TDatFolder datFolder;
    static TPrivateDir privateDir;
    TService<TDatFolder>::Register(&datFolder);
    TService<TPrivateDir>::Register(&privateDir);
}

namespace {
// The program's settings file and settings object, lent for the whole run.
TSettingsFile g_settingsFile;
std::unique_ptr<TCfgUpgrade> g_settings;
} // namespace

void CreateUpgradeSettings()
{
    // Beside the program file, not in the current folder.
    QString folder = QCoreApplication::applicationDirPath();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    g_settingsFile.SettingsFilePath = folder + QStringLiteral("upgr_cfg.ini");
    TService<TSettingsFile>::Register(&g_settingsFile);
    FreeUpgradeSettings();
    g_settings = std::make_unique<TCfgUpgrade>();
    TService<TCfgUpgrade>::Register(g_settings.get());
}

void FreeUpgradeSettings()
{
    TService<TCfgUpgrade>::Unregister(g_settings.get());
    g_settings.reset();
}

void InitializeProgram(const TProgramSteps& startup)
{
    DisableWindowGhosting();
    for (const TProgramStep& step : startup)
        if (step.Run)
            step.Run();
}

void FinalizeProgram(const TProgramSteps& shutdown)
{
    for (const TProgramStep& step : shutdown)
        if (step.Run)
            step.Run();
}

namespace {

QStringList ArgumentsAfterProgram(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return args;
}

} // namespace

bool DisplayAvailable()
{
    // A platform named by the user (offscreen, wayland, ...) is its business;
    // the default X11 one needs a display to connect to.
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith(QLatin1String("xcb")))
        return true;
    return !qEnvironmentVariableIsEmpty("DISPLAY") || (platform.isEmpty() && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"));
}

const char* const NoDisplayText =
    "Не найден дисплей (переменная DISPLAY не задана): программе нужен графический экран.\n";

int WinMain(int& argc, char** argv, const TProgramSteps& startup, const TProgramSteps& shutdown)
{
    PinLocalTimeZone();
    const QStringList args = ArgumentsAfterProgram(argc, argv);
    // The self-test checks a text routine and shows nothing: it runs
    // without a display.
    if (IsAutomaticMode(args) && IsSelfTestMode(args)) {
        QCoreApplication app(argc, argv);
        PinProgramLocale();
        return RunSelfTest() ? 0 : 1;
    }
    if (!DisplayAvailable()) {
        // A script is told first what is wrong with the files it named;
        // with no one to show it, the message goes to standard error.
        if (IsAutomaticMode(args)) {
            QCoreApplication app(argc, argv);
            PinProgramLocale();
            if (!CheckAutomaticArguments(args))
                return 1;
        }
        std::fputs(NoDisplayText, stderr);
        return 1;
    }
    // The application object comes first here: the start-up steps need the
    // program's folder and may have to show a message.
    QApplication app(argc, argv);
    PinProgramLocale();
    QApplication::setApplicationName(QStringLiteral("Обновление"));
    QApplication::setOrganizationName(QStringLiteral("Talvek"));
    TTerminationWatch termination;
    int status = 0;
    try {
        InitializeProgram(startup);
        if (!IsAutomaticMode()) {
            auto mainForm = std::make_unique<TMainForm>();
            mainForm->show();
            app.exec();
        } else {
            // Without a main form the message loop has nothing to run.
            if (!RunAutomaticMode())
                status = 1;
        }
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
        status = 1;
    }
    try {
        FinalizeProgram(shutdown);
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
    }
    return TTerminationWatch::ExitStatus(status);
}
