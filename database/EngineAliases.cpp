#include "database/EngineAliases.h"

#include "platform/IniFile.h"
#include "platform/db/Database.h"

#include <QCoreApplication>
#include <QStringList>

QStringList LoadEngineAliases(const QString& fileName)
{
    const TIniFile ini(fileName);
    QStringList names;
    for (const QString& section : ini.ReadSections()) {
        TDbAlias alias;
        alias.Name = section;
        alias.DriverName = ini.ReadString(section, QStringLiteral("Driver"), QStringLiteral("INTRBASE")).trimmed();
        for (const QString& key : ini.ReadSection(section)) {
            if (key.compare(QLatin1String("Driver"), Qt::CaseInsensitive) == 0 ||
                key.compare(QLatin1String("PASSWORD"), Qt::CaseInsensitive) == 0)
                continue;
            alias.Params << key.toUpper() + QLatin1Char('=') + ini.ReadString(section, key, QString());
        }
        TSession::Default().AddAlias(alias);
        names << section;
    }
    return names;
}

void LoadProgramEngineAliases()
{
    QString folder = QCoreApplication::applicationDirPath();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    LoadEngineAliases(folder + EngineAliasFileName);
}
