#pragma once
// Logon to the logical databases: the alias file is loaded, the user logs
// on, every logical database the running version uses is connected and the
// user is checked. Also the per-server session settings.
#include "common/Service.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QObject;

class TAliasInfo;

// The data of one logon attempt.
struct TLogonInfo {
    QString UserName;
    QString Password;
    QString Database;  // the logical database chosen in the logon dialog
    void Clear()
    {
        UserName.clear();
        Password.clear();
        Database.clear();
    }
};

// What the logon needs of the users part, which comes later and lends it
// at start-up.
class ILogonUsers {
public:
    static QString ServiceName() { return QStringLiteral("Регистрация пользователей"); }
    virtual ~ILogonUsers() = default;
    // The logon dialog; false when cancelled or no user name was given.
    virtual bool LogonDialog(TLogonInfo& info) = 0;
    // Identifies the user once the databases are connected.
    virtual bool CheckUser(const TLogonInfo& info) = 0;
    virtual bool CheckPassword(const QString& databaseName, const QString& userName, const QString& password) = 0;
    // The user was identified by the domain account, without the dialog.
    virtual bool DirectoryLogon() = 0;
    virtual bool PasswordExpired() = 0;
    virtual void SetPasswordExpired(bool expired) = 0;
    // The password window for that user; true when a new password was stored.
    virtual bool ChangePassword(const QString& userName) = 0;
    // Stores a pending module-administrator entry for the logged-on user.
    virtual void StorePendingModuleAdm() = 0;
    // The failed-logon event of the audit log.
    virtual void WriteFailedLogon(const QString& userName) = 0;
    virtual void CurrentUser(QString& login, QString& password) = 0;
};

// The alias file of the DAT folder.
QString AliasIniPath();
void SaveAliasIni();

bool LogonToDatabases(const QString& databaseName);

// The role-list report of the users part: registered after a successful
// logon (unless the logon component is switched off) and freed with the
// main connection. Lent at start-up; without it no report is registered.
class IRoleListReport {
public:
    static QString ServiceName() { return QStringLiteral("Отчёт о ролях в системе"); }
    static constexpr bool Optional = true;
    virtual ~IRoleListReport() = default;
    virtual void RegisterReport() = 0;
    virtual void FreeReport() = 0;
};

// The splash window the session start puts up and the logon keeps up while
// it connects, taking it down when an attempt fails; lent by the window
// library. The picture is a file; none is shown while it is empty.
class ILogonSplash {
public:
    static QString ServiceName() { return QStringLiteral("Заставка при входе в систему"); }
    static constexpr bool Optional = true;
    virtual ~ILogonSplash() = default;
    // A splash already up stays where it stands; a new one is centred over
    // the window when that is shown, else on the screen.
    virtual void ShowSplash(const QString& pictureFile, QObject* over) = 0;
    virtual void HideSplash() = 0;
};
extern QString LogonSplashPicture;
bool ConnectAlias(const QString& name, bool quiet, bool checkVersion);
bool SetupSession(const QString& aliasName, const QString& databaseName);
// The session statements of a server kind, each run on its own.
QStringList SessionSetupStatements(const QString& serverKind, bool ansiPadding);
// The session settings as one script, statements separated by lines of "/".
QString BuildSessionSetupSql(const TAliasInfo& info);

// Ending the program after a failed logon. The end of the application's
// event loops is lent at start-up (and serves when none is); tests lend
// their own action through TTerminateActionScope.
class ITerminateAction : public IHook<void> {
public:
    static QString ServiceName() { return QStringLiteral("Завершение программы"); }
};
ITerminateAction& EventLoopsEnd();
// Lends an action for the length of a scope; the ending starts afresh on
// entry and on leaving.
class TTerminateActionScope {
public:
    explicit TTerminateActionScope(ITerminateAction::Function action);
    ~TTerminateActionScope();
    TTerminateActionScope(const TTerminateActionScope&) = delete;
    TTerminateActionScope& operator=(const TTerminateActionScope&) = delete;

private:
    THookScope<ITerminateAction> m_hook;
};
void TerminateApplication();
bool ApplicationTerminating();
// For a logon that a command of a running program asks for: a failed or
// cancelled logon ends that command, not the program. The program's own
// ending stays in force when it was under way before.
class TKeepApplicationRunning {
public:
    TKeepApplicationRunning();
    ~TKeepApplicationRunning();
    TKeepApplicationRunning(const TKeepApplicationRunning&) = delete;
    TKeepApplicationRunning& operator=(const TKeepApplicationRunning&) = delete;

private:
    std::optional<TTerminateActionScope> m_nothing;
    bool m_wasTerminating;
};
