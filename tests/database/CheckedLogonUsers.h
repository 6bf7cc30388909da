#pragma once
// The users part as a data set sees it: a logged-on user and the password
// checks asked of each connection of its own, recorded; a set refusal
// raises.
#include "database/Logon.h"
#include "platform/Exception.h"

#include <QStringList>

class TCheckedUsers : public ILogonUsers {
public:
    bool LogonDialog(TLogonInfo&) override { return false; }
    bool CheckUser(const TLogonInfo&) override { return true; }
    bool CheckPassword(const QString& db, const QString& user, const QString& password) override
    {
        Checks << db + u'/' + user + u'/' + password;
        if (!Refusal.isEmpty())
            throw Exception(Refusal);
        return false;  // the answer is not used
    }
    bool DirectoryLogon() override { return false; }
    bool PasswordExpired() override { return false; }
    void SetPasswordExpired(bool) override {}
    bool ChangePassword(const QString&) override { return false; }
    void StorePendingModuleAdm() override {}
    void WriteFailedLogon(const QString&) override {}
    void CurrentUser(QString& login, QString& password) override
    {
        login = QStringLiteral("ivan");
        password = QStringLiteral("секрет");
    }
    QStringList Checks;
    QString Refusal;
};
