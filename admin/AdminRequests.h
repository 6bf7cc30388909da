#pragma once
// The questions of the logon and of a password change. The window library
// asks them on screen; tests answer them in code. With no one to ask (no
// window library, a run without a display) the logon is cancelled and the
// password stays as it was: nothing blocks and nothing is guessed.
#include "common/ChoiceRequest.h"
#include "common/Service.h"

#include <QDate>
#include <QString>
#include <QStringList>

// What the logon dialog offers, and what the user enters in it.
struct TLogonEntries {
    QString UserName;
    QString Password;
    // The databases to choose from; with DatabaseFixed the only one, which
    // cannot be changed.
    QStringList Databases;
    int Database = 0;
    bool DatabaseFixed = false;
    // A directory logon: name and password are not typed.
    bool NameFixed = false;
    QString ChosenDatabase() const { return Databases.value(Database); }
};

class ILogonRequest {
public:
    static QString ServiceName() { return QStringLiteral("Окно регистрации пользователя"); }
    virtual ~ILogonRequest() = default;
    // false when the user cancels.
    virtual bool AskLogon(TLogonEntries& entries) = 0;
};

// What the password window shows, and the new password and expiry date the
// user confirms.
struct TPasswordEntries {
    QString Login;
    // "HASHP" the current password is checked against; empty: not asked.
    QString StoredHash;
    int MinLength = 0;
    QDate ExpiryDate;
    bool ExpiryEditable = false;
    QString NewPassword;
};

class IPasswordRequest {
public:
    static QString ServiceName() { return QStringLiteral("Окно пароля пользователя"); }
    virtual ~IPasswordRequest() = default;
    // false when the user cancels.
    virtual bool AskPassword(TPasswordEntries& entries) = 0;
};

// The registered window's answer; false (cancelled) with none registered.
bool RequestLogon(TLogonEntries& entries);
bool RequestPassword(TPasswordEntries& entries);
