#pragma once
// The users module: the logon (its dialog, the password check on the
// configuration database, the logged-on user) and the menu rights: one
// access record per main-menu item, kept in the users file ("USERACCS.DAT")
// in the part "MNUUSER" + menu key, and the access of the current user to an
// item under the two rights models ("kfg_NewRights" off: lists per item; on:
// roles and bans).
#include "database/Logon.h"

#include <QString>
#include <QStringList>
#include <QUuid>

#include <cstdint>
#include <memory>
#include <vector>

class TCustMenuItem;
class TEventLog;

// Access levels.
enum : int8_t {
    aclFull = 0,
    aclReadOnly = 1,
    aclNone = 2,
};
// "Полный доступ", "Только чтение", "Пункт недоступен"; "<>" for another value.
QString AccessLevelText(int level);

// List kinds of an item.
enum : uint8_t {
    alkBlack = 0,   // everybody unless listed
    alkWhite = 1,   // nobody unless listed
    alkAdmins = 2,  // administrators
};

// A user (or, with the null GUID, a role) on an item's list.
class TAcsUser {
public:
    TAcsUser() = default;
    TAcsUser(const TAcsUser&) = default;
    TAcsUser& operator=(const TAcsUser&) = default;
    virtual ~TAcsUser() = default;

    QUuid GUID;
    int8_t Level = aclFull;
    QString AccessParam;  // handed to an activator item
    bool RecordAuth = false;
    QString RoleName;

    bool IsRole() const { return GUID.isNull(); }
};

// A user (or role) barred from an item.
class TBanUser {
public:
    TBanUser() = default;
    TBanUser(const TBanUser&) = default;
    TBanUser& operator=(const TBanUser&) = default;
    virtual ~TBanUser() = default;

    QUuid GUID;
    QString Name;

    bool IsRole() const { return GUID.isNull(); }
};

class TAccessMenuIt {
public:
    TAccessMenuIt() = default;
    virtual ~TAccessMenuIt() = default;
    TAccessMenuIt(const TAccessMenuIt&) = delete;
    TAccessMenuIt& operator=(const TAccessMenuIt&) = delete;

    QString Code;
    uint8_t ListKind = alkBlack;
    QString DefaultParam;
    int8_t Level = aclFull;  // kept and shown; the access does not use it
    std::vector<std::unique_ptr<TAcsUser>> Users;
    std::vector<std::unique_ptr<TBanUser>> Bans;

    // The entry of the user; for the null GUID the first role entry of the name.
    TAcsUser* FindUserEntry(const QUuid& guid, const QString& roleName) const;
    TBanUser* FindBanEntry(const QUuid& guid, const QString& name) const;
    // Makes the user list equal to the source's (entries barred here are
    // left alone); writes a change event per entry removed or added into the
    // log when one is given; returns the number of them.
    int MergeFrom(const TAccessMenuIt& source, TEventLog* log);
};

// The user as the rights know him (the users module keeps more).
class TDescUser {
public:
    virtual ~TDescUser() = default;

    QUuid GUID;
    QString Login;
    uint8_t UserType = 3;  // 1 administrator, 2 simple user, 3 access withdrawn
    QStringList Roles;
};

class TAdmUser {
public:
    TAdmUser() = default;
    virtual ~TAdmUser() = default;
    TAdmUser(const TAdmUser&) = delete;
    TAdmUser& operator=(const TAdmUser&) = delete;

    // Shows the logon dialog; true when confirmed with a user name.
    bool LogonDialog(TLogonInfo& info);
    // Checks the password of the logon on its database; the logged-on user
    // and "LastName"/"LastBase" follow a success.
    bool CheckUser(const TLogonInfo& info);
    // True when the logon may go on. On Oracle the server's procedure
    // decides; on MS SQL Server and Firebird the MD5 of the password (code
    // page 1251, upper-case hexadecimal) must equal "HASHP" of the user's
    // row of "CFG_USERACCS". Other servers check nothing.
    bool CheckPassword(const QString& databaseName, const QString& userName, const QString& password);
    // Sets "ADM" of the user's module row on the main connection.
    void StoreModuleAdm(const QString& login, int value);

    // The user was identified by the domain account (no directory client
    // in this build: never).
    bool AutoLogon = false;
    bool MustChangePassword = false;
    // "kfg_MS2000" of "TALVEK.INI": the configuration flag to switch on
    // before the configuration parameters are read.
    bool ForceMS2000 = false;
    // The pending module-administrator entry: state 1 pending, 2 stored.
    int ModuleAdmState = 0;
    int ModuleAdmValue = 0;

    // The logged-on user; his login is Current.Login.
    TDescUser Current;
    QString CurrentPassword;
    std::vector<std::unique_ptr<TDescUser>> Users;
    // The logon's setting: a menu load creates a missing "MNUADM".
    bool NewDatFile = false;

    // The menu key: the logon's data file in lower case before its first ".".
    static QString GetMenuFileKey();
    // The full name of "USERACCS.DAT" of the configuration.
    static QString GetUsersFileName();
    TDescUser* FindUserByGuid(const QUuid& guid) const;

    // The access records of the current menu file, in file order.
    int MenuAccessCount() const { return static_cast<int>(m_records.size()); }
    TAccessMenuIt* MenuAccessItem(int index) const;
    // Reads the records of the menu key. The records change only when the
    // file was read.
    void LoadMenuRights();
    // Rewrites the part of the menu key from the records.
    void SaveMenuRights();
    void ClearMenuRights();
    TAccessMenuIt* AddMenuAccessItem(const QString& code);
    // The index of the record of the code (letter case counts); -1 when none.
    int FindMenuAccessItem(const QString& code) const;
    // Drops the records of an item of the working layer and of its submenu.
    void DeleteMenuAccessItems(const TCustMenuItem* item);
    // The current user's access to the item.
    void GetMenuItemAccess(const TCustMenuItem& item, TAcsUser& access);

private:
    std::vector<std::unique_ptr<TAccessMenuIt>> m_records;
};

// Whether the rights model of roles is on ("kfg_NewRights").
bool NewRightsModel();

// The program's users module: made on first use, freed at exit.
TAdmUser& AdmUser();
void FreeAdmUser();

// "TALVEK.INI" in the folder of the configuration file.
QString UserSettingsPath();

// Lends the logon what it needs of the users part, and the current login.
void RegisterLogonUsers();
void ReleaseLogonUsers();
