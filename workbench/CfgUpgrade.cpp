/*
 * Reads the update tool's settings from an ini file, writes the common switches back and lends the
 * settings object to its users. The lender supplies the settings file first, then MakeSettings
 * builds the object and opens its scope, after which UpgradeSettings finds it until FreeSettings.
 * Changes made in memory reach the file only through WriteCommon.
 */
#include "workbench/CfgUpgrade.h"

#include "platform/IniFile.h"
#include "platform/Registry.h"

#include <QDir>

TCfgUpgrade* UpgradeSettings()
{
    return TService<TCfgUpgrade>::Find();
}

// The scope gets the address of File, which is declared before it and so is built earlier and
// destroyed later.
TUpgradeSettingsLender::TUpgradeSettingsLender(const QString& settingsFilePath) : m_fileScope(&File)
{
    File.SettingsFilePath = settingsFilePath;
}

TUpgradeSettingsLender::~TUpgradeSettingsLender()
{
    FreeSettings();
}

// References returned earlier are dead after this call. If reading the file throws, no settings
// object is left lent.
TCfgUpgrade& TUpgradeSettingsLender::MakeSettings()
{
    FreeSettings();
    m_settings = std::make_unique<TCfgUpgrade>();
    m_settingsScope.emplace(m_settings.get());
    return *m_settings;
}

TCfgUpgrade& TUpgradeSettingsLender::Settings()
{
    return m_settings ? *m_settings : MakeSettings();
}

void TUpgradeSettingsLender::FreeSettings()
{
    // The scope ends before the object is destroyed, so a lent pointer does not outlive it.
    m_settingsScope.reset();
    m_settings.reset();
}

namespace {

// The present value serves as the default, so a missing key leaves the member as initialised;
// IsInheritingButton, for one, stays true. Any number but 0 reads as true.
bool ReadFlag(const TIniFile& ini, const QString& key, bool current)
{
    return ini.ReadInteger(CommonSection, key, current ? 1 : 0) != 0;
}

QString TempFolder()
{
    QString folder = QDir::toNativeSeparators(QDir::tempPath());
    // The separator is added only when absent, since a root folder already ends with one.
    if (!folder.endsWith(QDir::separator()))
        folder += QDir::separator();
    return folder;
}

} // namespace

TCfgUpgrade::TCfgUpgrade()
{
    {
        TIniFile ini(SettingsFilePath());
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
    // This covers both a missing key and one stored empty. The folder filled in here is written
    // out by the next WriteCommon.
    if (ExternalComparerTempDir.isEmpty())
        ExternalComparerTempDir = TempFolder();
    IsSupervisor = IsChiefRights();
}

TCfgUpgrade::~TCfgUpgrade() = default;

void TCfgUpgrade::WriteCommon() const
{
    TIniFile ini(SettingsFilePath());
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
