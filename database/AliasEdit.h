#pragma once
// Editing logical databases without windows: the rules of the alias list and
// editor, the editable connection settings (TAliasPrm) and the model of the
// database settings window (TDbSettings).
#include "configbase/DBUser.h"

#include "common/Service.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

class TAliasInfo;
class TAliasMan;

// The usage types in editor order (item index = usage type).
QStringList AliasUsageTypeNames();
// Empty when the name may be given to the logical database being edited
// (editedName, empty for a new one); else the message to show.
QString CheckAliasName(TAliasMan& man, const QString& name, const QString& editedName);
// Built-in logical databases are never deleted, renamed or retyped.
bool AliasDeletable(const QString& name);

// A new logical database; false when not stored.
bool AddAlias(TAliasMan& man, const QString& name, const QString& description, std::uint8_t type);

enum class TAliasEditResult { Unchanged, Stored, Failed };
// Changes name, description and usage type. A new name starts with default
// connection settings (the old entry is deleted first).
TAliasEditResult EditAlias(TAliasMan& man, const QString& oldName, const QString& name,
                           const QString& description, std::uint8_t type);
// The row selected after removing row `removed` from a list now `count` long.
int SelectionAfterRemove(int removed, int count);

// The editable copy of one logical database's connection settings.
class TAliasPrm {
public:
    TAliasPrm() = default;
    explicit TAliasPrm(const TAliasInfo& info);
    virtual ~TAliasPrm() = default;
    // Copies back; asking for credentials at start stores no password.
    void SaveTo(TAliasInfo& info) const;

    QString BdeAlias;
    QString ODBCAlias;
    std::uint8_t TI = 0;
    bool LP = false;
    QString Params;
    QString OwnerBase;
    bool OneConnect = false;
    TDBUser Credentials;
    bool TerminalMode = false;
};

// "Number" of "Computer" in "TALVEK.INI" of the DAT folder, 0 when absent.
int ReadComputerNumber();
void WriteComputerNumber(int number);
// Empty when the workstation number is acceptable; else the message.
QString CheckComputerNumber(int number);

// What the database settings window edits: one TAliasPrm per listed logical
// database, the terminal mode and the workstation number.
class TDbSettings {
public:
    struct TItem {
        QString Name;
        std::uint8_t Type = 0;
        TAliasPrm Prm;
    };
    // Lists the usable and the reserve logical databases of the manager and
    // selects startName, else mainName, else the first.
    void Load(TAliasMan& man, const QString& startName, const QString& mainName);
    TItem* Selected();
    void Select(int index);

    // Edits of the selected item; every one sets Changed.
    void SetBdeAlias(const QString& name);
    void SetTransIsolation(int index);
    void SetParams(const QString& text);
    void SetOwnerBase(const QString& text);
    void SetOneConnect(bool on);
    void SetUserName(const QString& text);
    // Typed password: replaces the stored one.
    void SetPassword(const QString& text);
    void SetPrompt(bool on);
    void SetTerminalMode(bool on);

    enum class TStoreResult { Stored, KeepOpen };
    // OK: writes the workstation number and, when something changed and the
    // question is answered Yes, stores and reconnects every listed logical
    // database. `connect` reconnects one quietly. The alias file is written
    // only after every item passed.
    TStoreResult Store(TAliasMan& man, const std::function<bool(const QString&)>& connect,
                       const std::function<void()>& saveIni);

    std::vector<TItem> Items;
    int Current = -1;
    bool TerminalMode = false;
    bool Changed = false;
    int ComputerNumber = 0;
    QString StartName;
    QString CancelCaption = QStringLiteral("Отменить");
};

// The window library's database settings window: shows it modally on the
// given logical database (empty: the main one).
class IDbSettingsRequest {
public:
    static QString ServiceName() { return QStringLiteral("Окно администратора БД"); }
    virtual ~IDbSettingsRequest() = default;
    virtual void ShowDbSettings(const QString& startName) = 0;
};

// What the users part does when the databases were set anew: forget its
// cached branch data, check the user's branch access again, reload the
// user's menu rights. Lent by the users part.
class IUserRightsReload {
public:
    static QString ServiceName() { return QStringLiteral("Перечитывание прав пользователя"); }
    static constexpr bool Optional = true;
    virtual ~IUserRightsReload() = default;
    virtual void DropBranchCache() = 0;
    virtual void CheckBranchAccess() = 0;
    virtual void ReloadMenuRights() = 0;
};

// Runs the database settings window; true when afterwards every usable
// logical database is connected. Without a window nothing is shown.
bool OpenDbSettings(std::uint8_t mode, const QString& startName, bool reload);
// Empty for an administrator; else the refusal of the service commands.
QString AdministratorRefusal();
