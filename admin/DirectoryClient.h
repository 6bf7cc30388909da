#pragma once
// What the logon asks of parts built later: the directory (who the
// logged-on system user is and his groups) and the DAT-file configuration
// assigned to roles. Both are optional: without a directory client nobody
// logs on by the directory, and without the role configuration the
// configuration stays as it is.
#include "common/Service.h"

#include <QString>
#include <QStringList>

class TDescUser;

class IDirectoryClient {
public:
    static QString ServiceName() { return QStringLiteral("Служба каталогов"); }
    static constexpr bool Optional = true;
    virtual ~IDirectoryClient() = default;
    // The fully qualified directory name of the logged-on system user;
    // raises when the directory cannot say.
    virtual QString GetCurrentUserDN() = 0;
    // The groups of a directory name.
    virtual QStringList GetUserGroups(const QString& name) = 0;
    // Whether a group of the directory is the one a role names.
    virtual bool CompareNames(const QString& a, const QString& b) = 0;
};

class IRoleConfiguration {
public:
    static QString ServiceName() { return QStringLiteral("Конфигурация ролей"); }
    virtual ~IRoleConfiguration() = default;
    // Applies the DAT-file configuration assigned to the user's roles.
    virtual void ApplyRoleConfiguration(const TDescUser& user) = 0;
};
