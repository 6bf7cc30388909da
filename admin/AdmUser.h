#pragma once
// The users module as far as the logon needs it: the logon dialog, the
// password check on the configuration database and the logged-on user.
#include "database/Logon.h"

#include <QString>

class TAdmUser {
public:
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

    QString CurrentLogin;
    QString CurrentPassword;
};

TAdmUser& AdmUser();

// "TALVEK.INI" in the folder of the configuration file.
QString UserSettingsPath();

// Lends the logon what it needs of the users part, and the current login.
void RegisterLogonUsers();
void ReleaseLogonUsers();
