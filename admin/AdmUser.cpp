#include "admin/AdmUser.h"

#include "admin/EventLog.h"
#include "admin/RegUser.h"
#include "admin/UserReg.h"
#include "common/MessageBox.h"
#include "configbase/PGP.h"
#include "database/AliasMan.h"
#include "database/DatFilePath.h"
#include "database/MainConnection.h"
#include "database/RecordSql.h"
#include "database/ReserveDatabase.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/db/DataSet.h"
#include "platform/db/Database.h"
#include "workbench/ModalRun.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>

namespace {

const QString kUserSection = QStringLiteral("User");
const QString kDenied = QStringLiteral("Отказано в доступе");
const QString kWrongLogin = QStringLiteral("Неверный логин или пароль");

QString PasswordHash(const QString& password)
{
    return TPGPHash(PGPHashMD5).HashText(password);
}

void ShowExpired()
{
    ShowMessageBox(QStringLiteral("Срок действия пароля истек."), kDenied, MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace

TAdmUser& AdmUser()
{
    static TAdmUser user;
    return user;
}

QString UserSettingsPath()
{
    const QString path = DatFolder + QStringLiteral("TALVEK.INI");
    const QString existing = FindExistingPath(path, QString());
    return existing.isEmpty() ? path : existing;
}

bool TAdmUser::LogonDialog(TLogonInfo& info)
{
    // Recognising the Windows user through the directory needs a directory
    // client, which this build does not have: the dialog always asks.
    QString userName;
    const TIniFile ini(UserSettingsPath());
    if (!AutoLogon)
        userName = ini.ReadString(kUserSection, QStringLiteral("LastName"), QString()).left(19);
    const QString lastBase = ini.ReadString(kUserSection, QStringLiteral("LastBase"), QString()).left(29);
    ForceMS2000 = ini.ReadInteger(kUserSection, QStringLiteral("kfg_MS2000"), 0) != 0;

    TRegUser dialog(QApplication::activeWindow());
    dialog.Ename->setText(userName);
    dialog.Epassw->clear();
    const QStringList bases = ReserveDatabaseNames();
    if (bases.isEmpty()) {
        dialog.cmbBase->addItem(MainAliasName);
        dialog.cmbBase->setEnabled(false);
    } else {
        dialog.cmbBase->addItems(bases);
        dialog.cmbBase->setCurrentIndex(int(bases.indexOf(lastBase)));
    }
    if (dialog.cmbBase->currentIndex() < 0)
        dialog.cmbBase->setCurrentIndex(0);
    if (AutoLogon) {
        dialog.Ename->setEnabled(false);
        dialog.Epassw->setEnabled(false);
    }
    if (!AutoLogon || dialog.cmbBase->count() != 1)
        ExecModal(dialog);
    if (dialog.Cancelled)
        return false;
    info.UserName = dialog.Ename->text();
    info.Password = dialog.Epassw->text();
    info.Database = dialog.cmbBase->currentText();
    return !info.UserName.isEmpty();
}

bool TAdmUser::CheckUser(const TLogonInfo& info)
{
    // Loading the user's description and rights belongs to the users list,
    // which is not part of this build; the password decides.
    if (!CheckPassword(info.Database, info.UserName, info.Password))
        return false;
    CurrentLogin = info.UserName;
    CurrentPassword = info.Password;
    TIniFile ini(UserSettingsPath());
    ini.WriteString(kUserSection, QStringLiteral("LastName"), info.UserName);
    ini.WriteString(kUserSection, QStringLiteral("LastBase"), info.Database);
    return true;
}

bool TAdmUser::CheckPassword(const QString& databaseName, const QString& userName, const QString& password)
{
    if (AutoLogon)
        return true;
    const QString kind = AliasServerKind(MainAliasName);
    const bool oracle = kind == QLatin1String("ORACLE");
    const bool msSql = kind == QLatin1String("MSSQL");
    const bool firebird = kind == QLatin1String("INTERBASE");
    if (!oracle && !msSql && !firebird)
        return true;
    if (!IsMainDatabaseName(databaseName))
        return true;
    const TAliasInfo* main = AliasMan().FindAlias(MainAliasName);
    if (!main || !main->Connected)
        return false;

    if (oracle) {
        TQuery proc;
        proc.DatabaseName = main->Name;
        proc.SetSQL(QStringLiteral("begin ") + PlainOwnerName(main->OwnerBase) + QStringLiteral(".SETROLETOUSER(:USR, :HASHP); end;"));
        proc.ParamByName(QStringLiteral("USR"))->SetTyped(ftString, userName);
        proc.ParamByName(QStringLiteral("HASHP"))->SetTyped(ftString, PasswordHash(password));
        try {
            proc.ExecSQL();
        } catch (const EDatabaseError& e) {
            if (e.NativeCode() == QLatin1String("20001")) {
                ShowMessageBox(kWrongLogin + QLatin1Char('.'), kDenied, MB_OK | MB_ICONHAND);
                return false;
            }
            if (e.NativeCode() == QLatin1String("20003")) {
                MustChangePassword = true;
                ShowExpired();
                return true;
            }
            throw;
        }
        return true;
    }

    TQuery query;
    query.DatabaseName = main->Name;
    if (msSql)
        query.SetSQL(QStringList{QStringLiteral("SELECT CFG_USERACCS.*, convert(float, D_EXPIRE-GETDATE()) EXPIRE"),
                                 QStringLiteral("FROM CFG_USERACCS WHERE UPPER(LOGIN)=UPPER(:USR)")});
    else
        query.SetSQL(QStringLiteral("SELECT HASHP, D_EXPIRE FROM CFG_USERACCS WHERE UPPER(LOGIN)=UPPER(:USR)"));
    query.ParamByName(QStringLiteral("USR"))->SetTyped(ftString, userName);
    query.Open();
    if (query.IsEmpty()) {
        // Firebird does not tell an unknown login from a wrong password.
        if (firebird)
            throw Exception(kWrongLogin);
        ShowMessageBox(kWrongLogin + QLatin1Char('.'), kDenied, MB_OK | MB_ICONHAND);
        return false;
    }
    if (query.FieldByName(QStringLiteral("HASHP"))->AsString().trimmed() != PasswordHash(password))
        throw Exception(kWrongLogin);
    bool expired = false;
    if (msSql) {
        const TField* expire = query.FieldByName(QStringLiteral("EXPIRE"));
        expired = !expire->IsNull() && expire->AsFloat() < 0;
    } else {
        const TField* expiry = query.FieldByName(QStringLiteral("D_EXPIRE"));
        expired = !expiry->IsNull() && expiry->AsDateTime() < QDateTime::currentDateTime();
    }
    if (expired) {
        MustChangePassword = true;
        ShowExpired();
    }
    return true;
}

void TAdmUser::StoreModuleAdm(const QString& login, int value)
{
    const TDBDop* dop = MainConnection();
    if (!dop || !dop->MainDatabase)
        throw Exception(QStringLiteral("Нет соединения с базой данных"));
    TQuery query;
    query.DatabaseName = dop->MainDatabase->DatabaseName;
    query.SetSQL(QStringLiteral("update CFG_USERACCS_M set ADM = :ADM where LOGIN = :LOGIN and MODULE = :MODULE"));
    query.ParamByName(QStringLiteral("ADM"))->SetTyped(ftInteger, value);
    query.ParamByName(QStringLiteral("LOGIN"))->SetTyped(ftString, login);
    const TUserReg* reg = CurrentUserReg();
    query.ParamByName(QStringLiteral("MODULE"))->SetTyped(ftString, reg ? reg->SCodReg : QString());
    query.ExecSQL();
}

// ---------------------------------------------------------------- services

namespace {

class TLogonUsers : public ILogonUsers {
public:
    bool LogonDialog(TLogonInfo& info) override { return AdmUser().LogonDialog(info); }
    bool CheckUser(const TLogonInfo& info) override { return AdmUser().CheckUser(info); }
    bool CheckPassword(const QString& databaseName, const QString& userName, const QString& password) override
    {
        return AdmUser().CheckPassword(databaseName, userName, password);
    }
    bool DirectoryLogon() override { return AdmUser().AutoLogon; }
    bool PasswordExpired() override { return AdmUser().MustChangePassword; }
    void SetPasswordExpired(bool expired) override { AdmUser().MustChangePassword = expired; }
    bool ChangePassword(const QString&) override
    {
        throw Exception(QStringLiteral("Смена пароля в этой сборке программы недоступна."));
    }
    void StorePendingModuleAdm() override
    {
        TAdmUser& user = AdmUser();
        const TUserReg* reg = CurrentUserReg();
        if (user.ModuleAdmState != 1 || !reg || reg->SCodReg.isEmpty())
            return;
        user.StoreModuleAdm(user.CurrentLogin, user.ModuleAdmValue);
        user.ModuleAdmState = 2;
    }
    void WriteFailedLogon(const QString& userName) override { WriteAttemptLimitEvent(userName); }
    void CurrentUser(QString& login, QString& password) override
    {
        login = AdmUser().CurrentLogin;
        password = AdmUser().CurrentPassword;
    }
};
TLogonUsers g_logonUsers;

class TCurrentLogin : public ICurrentLogin {
public:
    QString Login() override { return AdmUser().CurrentLogin; }
};
TCurrentLogin g_currentLogin;

}  // namespace

void RegisterLogonUsers()
{
    TService<ILogonUsers>::Register(&g_logonUsers);
    TService<ICurrentLogin>::Register(&g_currentLogin);
}

void ReleaseLogonUsers()
{
    TService<ILogonUsers>::Unregister(&g_logonUsers);
    TService<ICurrentLogin>::Unregister(&g_currentLogin);
}
