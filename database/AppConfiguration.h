#pragma once
// Which configuration of the database store a running program uses, decided
// per computer, program module and user in the table "CFG_APPLICATION".
#include "common/Service.h"

#include <QString>

class TQuery;

// Who the running program is to the configuration store: the module code of
// its logon component and the login of the user logged on. Lent by the
// users folder at start-up.
class IAppRegistration {
public:
    static QString ServiceName() { return QStringLiteral("Регистрационные данные приложения"); }
    virtual ~IAppRegistration() = default;
    // Raises "Не удалось получить регистрационные данные приложения" when
    // the program has no logon component.
    virtual QString ModuleCode() = 0;
    virtual QString UserLogin() = 0;
};

class TAppConfiguration {
public:
    // The running program: this computer (the host name in upper case), the
    // module code and login of the logon.
    TAppConfiguration();
    TAppConfiguration(const QString& computer, const QString& module, const QString& userName);

    // Records the assignment: the new row's ID, or -1 when a row was changed.
    int Assign(int configurationId);
    // The configuration that applies, -1 when none; roles separated by ";".
    int FindConfiguration(const QString& roles);

    // The computer of this program: its host name in upper case.
    static QString ThisComputer();

    QString Computer;
    QString Module;
    QString UserName;
    // The logical database of the statements.
    QString DatabaseName = QStringLiteral("TALVEK");

private:
    void BindAssignment(TQuery& query, int configurationId) const;
    // The best rank and its configuration for one user name; false without rows.
    bool Ranked(const QString& userName, int& rank, int& configurationId);
};
