#include "workbench/CfgUpgrade.h"

#include "platform/IniFile.h"
#include "platform/Registry.h"

#include <QDir>

TCfgUpgrade* UpgradeSettings = nullptr;

namespace {

bool ReadFlag(const TIniFile& ini, const QString& key, bool current)
{
    return ini.ReadInteger(CommonSection, key, current ? 1 : 0) != 0;
}

QString TempFolder()
{
    QString folder = QDir::toNativeSeparators(QDir::tempPath());
    if (!folder.endsWith(QDir::separator()))
        folder += QDir::separator();
    return folder;
}

} // namespace

TCfgUpgrade::TCfgUpgrade()
{
    {
        TIniFile ini(SettingsFilePath);
        MasterProt = ReadFlag(ini, QStringLiteral("MPROT"), MasterProt);
        IsInheritingButton = ReadFlag(ini, QStringLiteral("IsInheritingButton"), IsInheritingButton);
        IsSpecProps = ReadFlag(ini, QStringLiteral("IsSpecProps"), IsSpecProps);
        UseExternalComparer = ReadFlag(ini, QStringLiteral("UseExternalComparer"), UseExternalComparer);
        ExternalComparerPath = ini.ReadString(CommonSection, QStringLiteral("ExternalComparerPath"), ExternalComparerPath);
        ExternalComparerParams =
            ini.ReadString(CommonSection, QStringLiteral("ExternalComparerParams"), ExternalComparerParams);
        PathToConfigFile = ini.ReadString(CommonSection, QStringLiteral("PathToConfigFile"), PathToConfigFile);
        ExternalComparerTempDir =
            ini.ReadString(CommonSection, QStringLiteral("ExternalComparerTempDir"), ExternalComparerTempDir);
    }
    if (ExternalComparerTempDir.isEmpty())
        ExternalComparerTempDir = TempFolder();
    IsSupervisor = IsChiefRights();
}

TCfgUpgrade::~TCfgUpgrade() = default;

void TCfgUpgrade::WriteCommon() const
{
    TIniFile ini(SettingsFilePath);
    ini.WriteInteger(CommonSection, QStringLiteral("MPROT"), MasterProt ? 1 : 0);
    ini.WriteInteger(CommonSection, QStringLiteral("IsInheritingButton"), IsInheritingButton ? 1 : 0);
    if (IsSupervisor)
        ini.WriteInteger(CommonSection, QStringLiteral("IsSpecProps"), IsSpecProps ? 1 : 0);
    ini.WriteInteger(CommonSection, QStringLiteral("UseExternalComparer"), UseExternalComparer ? 1 : 0);
    ini.WriteString(CommonSection, QStringLiteral("ExternalComparerPath"), ExternalComparerPath);
    ini.WriteString(CommonSection, QStringLiteral("ExternalComparerParams"), ExternalComparerParams);
    ini.WriteString(CommonSection, QStringLiteral("ExternalComparerTempDir"), ExternalComparerTempDir);
    ini.WriteString(CommonSection, QStringLiteral("PathToConfigFile"), PathToConfigFile);
}
