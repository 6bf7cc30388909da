#pragma once
// The configuration parameters the common library reads, answered with their
// declared defaults until the configuration database is connected.
#include "common/ConfigAccess.h"

#include <QHash>

class TDefaultConfigParams : public IConfigParams {
public:
    TDefaultConfigParams();
    bool GetInteger(const QString& designation, int& value) override;
    bool GetString(const QString& designation, QString& value) override;
    // Whether the designation is declared (case-insensitive).
    bool IsDeclared(const QString& designation) const;

private:
    // Designation in lower case -> default text.
    QHash<QString, QString> m_defaults;
    const QString* Find(const QString& designation) const;
};

// Registers the default reader with the common library; the program entry
// calls it once at start-up.
void RegisterConfigParams();
void ReleaseConfigParams();

// Whether the parameters come from an open configuration database. Until
// that database is part of the build the declared defaults answer: never.
bool ConfigDatabaseActive();
// Opens the system's configuration parameters with the version check;
// refused while the configuration database is not part of the build.
bool OpenConfigParams(bool checkVersion);
