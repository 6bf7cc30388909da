#pragma once
// The users module: the logon (its dialog, the password check on the
// configuration database, the logged-on user) and the menu rights: one
// access record per main-menu item, kept in the users file ("USERACCS.DAT")
// in the part "MNUUSER" + menu key, and the access of the current user to an
// item under the two rights models ("kfg_NewRights" off: lists per item; on:
// roles and bans).
#include "admin/Session.h"
#include "database/Logon.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <cstdint>
#include <memory>
#include <vector>

class IDirectoryClient;
class TCustMenuItem;
class TEventLog;
class TUserReg;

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

// User types.
enum : uint8_t {
    utModuleUnset = 0,  // take the general type
    utAdministrator = 1,
    utSimple = 2,
    utWithdrawn = 3,  // access withdrawn for now
};
// "Администратор", "Простой пользователь", "Пользователь временно лишенный
// доступа"; "<>" for another value (0 included).
QString UserTypeText(int type);
// 0, 1 and 2 are kept; every other stored value means access withdrawn.
uint8_t MapUserType(int value);

// Where a user description came from.
enum : uint8_t {
    uoDatabase = 0,  // the users table only
    uoFile = 1,      // the users file only, or made in this session
    uoBoth = 2,      // both stores, or saved
};

class TDescUser {
public:
    explicit TDescUser(uint8_t origin = uoFile) : Origin(origin) {}
    TDescUser(const TDescUser&) = default;
    TDescUser& operator=(const TDescUser&) = default;
    virtual ~TDescUser() = default;

    QStringList Roles;
    QUuid GUID;
    QString Login;
    QString ADIdent;  // the name in the directory
    QString FullName;
    // The typed password: kept in memory for the session's user only, and
    // stored only as its hash.
    QString Password;
    uint8_t UserType = utWithdrawn;  // for the running module
    uint8_t GeneralType = utWithdrawn;
    int32_t Extra = 0;
    QDateTime ExpiryDate;  // the password's; null never expires
    QString BannedModules;
    uint8_t SaveState = 2;
    uint8_t Origin;

    // The roles joined with ";"; SplitRoles keeps empty pieces.
    QString JoinRoles() const;
    void SplitRoles(const QString& text);
    bool HasRole(const QString& role) const;
};

// Sort orders of the user list: logins, or full names, without regard to case.
int CompareUsersByLogin(const TDescUser& a, const TDescUser& b);
int CompareUsersByFullName(const TDescUser& a, const TDescUser& b);

class TAdmUser {
public:
    TAdmUser() = default;
    virtual ~TAdmUser() = default;
    TAdmUser(const TAdmUser&) = delete;
    TAdmUser& operator=(const TAdmUser&) = delete;

    // ---- logon
    // Shows the logon dialog; true when confirmed with a user name. A user
    // recognised by the directory (whole name equal to his ADIdent) logs on
    // without a password.
    bool LogonDialog(TLogonInfo& info);
    // Identifies the user once the databases are connected: the password,
    // the users table ("Пользователь не найден"), the barred modules, the
    // user's type; "LastName"/"LastBase" follow. False refuses the logon.
    bool CheckUser(const TLogonInfo& info);
    // True when the logon may go on. On Oracle the server's procedure
    // decides; on MS SQL Server and Firebird the MD5 of the password (code
    // page 1251, upper-case hexadecimal) must equal "HASHP" of the user's
    // row of "CFG_USERACCS". Other servers check nothing.
    bool CheckPassword(const QString& databaseName, const QString& userName, const QString& password);
    // Sets "ADM" of the user's module row on the main connection.
    void StoreModuleAdm(const QString& login, int value);
    // Roles whose directory group the current directory user belongs to
    // (directory logons only); AddDirectoryRoles does it for any user with
    // the groups of his ADIdent.
    void AddSessionDirectoryRoles(TDescUser& user);
    void AddDirectoryRoles(TDescUser& user, IDirectoryClient& client);
    // Forgets the directory user (a change of user).
    void ClearDirectoryLogon();

    // The user was identified by the directory, without a password.
    bool AutoLogon = false;
    QString DirectoryName;
    QStringList DirectoryGroups;
    bool DirectoryGroupsStale = true;
    bool MustChangePassword = false;
    // "kfg_MS2000" of "TALVEK.INI": the configuration flag to switch on
    // before the configuration parameters are read.
    bool ForceMS2000 = false;
    // The pending module-administrator entry: state 1 pending, 2 stored.
    int ModuleAdmState = 0;
    int ModuleAdmValue = 0;

    // The logged-on user (a copy).
    TDescUser Current;

    // ---- users: "CFG_USERACCS" (with "CFG_USERACCS_M" and "CFG_ROLELIST")
    // of the configuration database, merged with "USERS" of the users file.
    std::vector<std::unique_ptr<TDescUser>> Users;
    void ReloadUsers();
    // Silent on errors: what was read stays.
    void LoadUsersFromDatabase();
    void LoadUsersFromFile();
    void ClearUsers() { Users.clear(); }
    // Index of the login (without regard to case) in Users, or -1.
    int FindUser(const QString& login) const;
    TDescUser* UserByLogin(const QString& login) const;
    // Checks and saves one user into both stores.
    void SaveUser(TDescUser& user, bool passwordChanged);
    void SaveUserToFile(TDescUser& user);
    void SaveUserToDatabase(TDescUser& user, bool passwordChanged);
    void SaveUserRoles(const TDescUser& user);
    // Removes the user from the users table, then from the users file and
    // the menu rights.
    void DeleteUser(const QUuid& guid);
    int GetModuleType(const QString& login);
    void SetModuleType(const QString& login, int type);
    void MigrateRoles();
    // The window of the user list, modal; "Частичный доступ" hides its
    // options page.
    void ShowUserList(const QString& parameter);
    // Saves every user the users table lacks; the errors, one text per user.
    void SyncUsersToDatabase(QString& errors);
    static void NewGuid(QUuid& guid);
    bool HasModuleTable();
    bool HasRoleTable();
    int GetRoleNameLimit();
    static bool HasAdmRole(const TDescUser& user);

    // ---- passwords
    int GetMinPasswordLength();
    bool SetMinPasswordLength(int value);
    int GetPasswordValidity();
    bool SetPasswordValidity(int value);
    // The password window for the user; true only when a new password was
    // stored.
    bool EditPassword(TDescUser& user);

    // The logon's setting: a menu load creates a missing "MNUADM".
    bool NewDatFile = false;

    // The menu key: the logon's data file in lower case before its first ".".
    static QString GetMenuFileKey();
    // The full name of "USERACCS.DAT" of the configuration.
    static QString GetUsersFileName();
    TDescUser* FindUserByGuid(const QUuid& guid) const;

    // ---- session
    // The whole start; false when it failed, the program then being ended.
    // Nothing happens when the component suppresses the start.
    bool StartSession(TUserReg& reg);
    // Compares the version byte of "tblman.dat" with the program version;
    // true when the session may go on. A splash shown is taken down for the
    // questions and put up again when the session goes on.
    bool CheckDatVersion(bool splashShown);
    // The configuration database opened with its version check, as the
    // batch-operation command wants it; false when the check found faults.
    bool CheckConfiguration();
    // The menu command; a failed change ends the program.
    void ChangeUser();
    // The logon dialog of a change of user, three attempts; true when a
    // user logged on.
    bool ChangeUserDialog(QString& userName, bool loggedOn);
    // Runs the preparatory (modes 0, 2) or final (1, 3) actions of the mode;
    // the steering text that stopped them, else empty.
    QString RunActions(int mode);
    // "TITLES" of the menu files from the highest priority down.
    void ReadTitles(QString& caption, QString& title);
    void ApplyTitles(const QString& caption, const QString& title);
    void ReadSessionParameters();
    // Chooses the working branch; false ends the program.
    bool CheckBranchAccess();
    // The DAT-file configuration assigned to this computer, module and the
    // user's roles; true when one was found and applied.
    bool ApplyRoleConfiguration();
    // The main window's close query while a session runs.
    void ExitHook(QObject* sender, bool& canClose);

    // The caption part and application title the program shows before the
    // menu files name others; the parts shown now.
    QString ConfiguredCaption;
    QString ConfiguredTitle;
    QString ShownCaption;
    QString ShownTitle;
    // Called in registration order after each successful start.
    std::vector<std::unique_ptr<TAdmUserSetupItem>> SetupItems;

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
    QString DatabaseName() const;
    // "HASHP" of the login; empty when there is none.
    QString StoredPasswordHash(const QString& login);
    bool TableHasColumn(const QString& table, const QString& column);

    std::vector<std::unique_ptr<TAccessMenuIt>> m_records;
    TCloseQuery m_oldCloseQuery;
    bool m_exitHookInstalled = false;
    int m_minPasswordLength = -1;
    int m_passwordValidity = -1;
};

// Whether the rights model of roles is on ("kfg_NewRights").
bool NewRightsModel();

// The program's users module: made on first use, freed at exit.
TAdmUser& AdmUser();
void FreeAdmUser();

// "TALVEK.INI" in the folder of the configuration file.
QString UserSettingsPath();

// The password parameters "cfg_MinPassLen" and "cfg_PassValPer" among the
// program's declarations.
void RegisterUserParams();
void ReleaseUserParams();

// Lends the logon what it needs of the users part, and the current login.
void RegisterLogonUsers();
void ReleaseLogonUsers();
