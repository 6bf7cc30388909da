#include "app/AutoMode.h"

#include "workbench/CfgUpgrade.h"
#include "workbench/KindRegistry.h"
#include "workbench/ToolServices.h"
#include "workbench/WorkbenchUtils.h"
#include "common/MessageBox.h"
#include "configbase/ConfigBase.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

namespace {

QStringList ProgramArguments()
{
    return QCoreApplication::arguments().mid(1);
}

bool IsDatPath(const QString& path)
{
    return path.toUpper().contains(QLatin1String(".DAT"));
}

bool IsBlank(const QString& text)
{
    return text.trimmed().isEmpty();
}

// Type code, version and own priority of a file opened as a configuration
// base; false when it cannot be opened (the store has said why).
bool ReadTypeCode(const QString& path, QString& typeCode, std::uint8_t* priority)
{
    TConfigBase base;
    TCfgBaseOpen open(base, path, true, QString());
    if (!open.IsOpen())
        return false;
    std::uint8_t version = 0;
    base.GetVersion(version, typeCode);
    // A store without an own priority leaves the target as it was.
    if (priority)
        base.GetPriority(*priority);
    return true;
}

// The kind holding the type code starts; false when no kind holds it.
bool StartMaster(const QString& typeCode, const QString& newPath, const QString& installedPath)
{
    const TKindDescriptor* kind = KindOfAutoTypeCode(typeCode);
    if (!kind) {
        ShowMessageBox(QStringLiteral("Для файла ") + newPath + QStringLiteral(" (тип \"") + typeCode +
                           QStringLiteral("\") нет мастера обновления."),
                       QString(), MB_OK);
        return false;
    }
    if (kind->AutoEntry) {
        const TMasterEntry entry = kind->AutoEntry;
        entry(newPath, installedPath);
        return true;
    }
    RunMasterEntry(kind->Id, newPath, installedPath);
    return true;
}

// A folder where a file is expected would only be called damaged later. It
// is refused as a missing file is, with the error's icon the configuration
// base's own refusals carry.
bool RefuseFolder(const QString& path, const QString& which)
{
    if (!QFileInfo(ResolveDatFileName(path)).isDir())
        return false;
    ShowMessageBox(QStringLiteral("Вместо файла ") + which + QStringLiteral(" указана папка\n") + path, QString(),
                   MB_OK | MB_ICONHAND);
    return true;
}

} // namespace

bool IsAutomaticMode(const QStringList& args)
{
    return !args.isEmpty() && args.at(0) == QLatin1String("-a");
}

bool IsAutomaticMode()
{
    return IsAutomaticMode(ProgramArguments());
}

bool IsSelfTestMode(const QStringList& args)
{
    return args.size() >= 2 && args.at(1) == QLatin1String("-t");
}

bool IsSelfTestMode()
{
    return IsSelfTestMode(ProgramArguments());
}

bool CheckAutomaticArguments(const QStringList& args)
{
    if (args.size() < 3) {
        ShowMessageBox(QStringLiteral("Должно быть указано два dat-файла."), QString(), MB_OK);
        return false;
    }
    if (args.at(0) != QLatin1String("-a"))
        return false;
    const QString& newPath = args.at(1);
    if (IsBlank(newPath)) {
        ShowMessageBox(QStringLiteral("Не найден файл новой версии."), QString(), MB_OK | MB_ICONHAND);
        return false;
    }
    if (!QFileInfo::exists(ResolveDatFileName(newPath))) {
        ShowMessageBox(QStringLiteral("Не найден файл новой версии\n") + newPath, QString(), MB_OK | MB_ICONHAND);
        return false;
    }
    if (RefuseFolder(newPath, QStringLiteral("новой версии")))
        return false;
    const QString& installedPath = args.at(2);
    // A missing configuration file would only open an empty update.
    if (!QFileInfo::exists(ResolveDatFileName(installedPath))) {
        ShowMessageBox(QStringLiteral("Не найден файл обновляемой версии\n") + installedPath, QString(),
                       MB_OK | MB_ICONHAND);
        return false;
    }
    return !RefuseFolder(installedPath, QStringLiteral("обновляемой версии"));
}

bool RunSelfTest()
{
    const QString input = QStringLiteral("123\n456  \n 7 8 9 \r\n10 11 12 \n   \n13 14 15\r\n  16 17 18  ");
    const QString expected = QStringLiteral("123\n456\n7 8 9\n10 11 12\n\n13 14 15\n16 17 18");
    const QString result = NormalizeText(input, true, true, false, false);
    const bool passed = result == expected;
    std::fprintf(stderr, "[ TEST ] %s\n", passed ? "PASSED" : "FAILED");
    if (!passed) {
        std::fprintf(stderr, "NEED: <%s>\n", expected.toLocal8Bit().constData());
        std::fprintf(stderr, "GOT: <%s>\n", result.toLocal8Bit().constData());
    }
    std::fflush(stderr);
    return passed;
}

bool RunAutomaticMode(const QStringList& args)
{
    if (IsSelfTestMode(args))
        return RunSelfTest();
    SetSaveDialogSettings(false);
    if (!CheckAutomaticArguments(args))
        return false;

    const QString& newPath = args.at(1);
    const QString& installedPath = args.at(2);
    const bool notDat = !IsDatPath(installedPath);

    QString t1, t2;
    // A file that cannot be opened has been reported; comparing its type
    // would only add a misleading second message.
    if (!ReadTypeCode(newPath, t1, UpgradeSettings() ? &UpgradeSettings()->NewPriority : nullptr))
        return false;
    // An installed configuration file is no configuration base: its type
    // code is not compared, so it is not opened (that would only report it).
    if (!notDat && !ReadTypeCode(installedPath, t2, UpgradeSettings() ? &UpgradeSettings()->CurPriority : nullptr))
        return false;

    if (!notDat && t1 != t2) {
        ShowMessageBox(QStringLiteral("Не соответствуют типы файлов."), QString(), MB_OK);
        return false;
    }
    if (UpgradeSettings())
        UpgradeSettings()->IsAutoMode = true;
    return StartMaster(t1, newPath, installedPath);
}

bool RunAutomaticMode()
{
    return RunAutomaticMode(ProgramArguments());
}
