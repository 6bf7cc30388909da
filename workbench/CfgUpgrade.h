#pragma once
// The update tool's settings: the "Common" switches of "upgr_cfg.ini", the
// administrator mode, and the state one master run passes between its
// version dialog, object chooser, comparison and master.
#include "workbench/MasterKinds.h"

#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>
#include <cstdint>

class TCfgUpgrade {
public:
    static QString ServiceName() { return QStringLiteral("Настройки обновления"); }
    static constexpr bool Optional = true;

    // Reads section "Common" of the file at SettingsFilePath(), then the
    // registry. A failure while reading the file passes on.
    TCfgUpgrade();
    ~TCfgUpgrade();
    TCfgUpgrade(const TCfgUpgrade&) = delete;
    TCfgUpgrade& operator=(const TCfgUpgrade&) = delete;

    // Writes the "Common" keys to the settings file; "IsSpecProps" only in
    // administrator mode.
    void WriteCommon() const;

    bool SelList = false;
    bool ViewDiff = true;
    bool MasterProt = false;
    bool SelFromNew = false;
    bool IsSupervisor = false;
    bool CompNoTypeBD = false;
    bool IsInheritingButton = true;
    bool IsSpecProps = false;
    QString CurBDEAlias;
    QString NewBDEAlias;
    QString CurTableName;
    QString NewTableName;
    std::int32_t SortTree = 0;
    bool UseExternalComparer = false;
    QString ExternalComparerPath;
    QString ExternalComparerTempDir;
    QString ExternalComparerParams = QStringLiteral("%1 %2");
    QString PathToConfigFile;
    // The last confirmed selection of the object chooser per DAT kind.
    std::array<QStringList, DatMasterKindCount> SelObjLists;
    bool IsAutoMode = false;
    // Own priority bytes of the two DAT files; 128 until one is read, the
    // value the start-up memory fill leaves there.
    std::uint8_t CurPriority = 0x80;
    std::uint8_t NewPriority = 0x80;
};

// The one settings object, from start-up to shut-down; null when none is lent.
TCfgUpgrade* UpgradeSettings();

// Lends a settings file and, once made, a settings object read from it, for
// the length of a scope: the program's run, a test.
class TUpgradeSettingsLender {
public:
    explicit TUpgradeSettingsLender(const QString& settingsFilePath = QString());
    ~TUpgradeSettingsLender();
    TUpgradeSettingsLender(const TUpgradeSettingsLender&) = delete;
    TUpgradeSettingsLender& operator=(const TUpgradeSettingsLender&) = delete;

    TSettingsFile File;

    // A new settings object read from the file, lent in place of the one
    // made before.
    TCfgUpgrade& MakeSettings();
    // The object made, made now when none is.
    TCfgUpgrade& Settings();
    // The object made is let go; nothing is written back.
    void FreeSettings();

private:
    TServiceScope<TSettingsFile> m_fileScope;
    std::unique_ptr<TCfgUpgrade> m_settings;
    std::optional<TServiceScope<TCfgUpgrade>> m_settingsScope;
};

// Section and keys of the tool's own switches.
inline const QString CommonSection = QStringLiteral("Common");
