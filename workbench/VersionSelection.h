#pragma once
// Choosing the two versions of a master run and preparing their comparison.
#include "common/Service.h"

#include <QString>

#include <functional>

class IMasterContext;
class TWorkbench;

bool SelectVersions(TWorkbench& workbench, const QString& title, const QString& defaultFileName,
                    QString& newPath, QString& installedPath);
// Loads both versions the workbench names (NewPath, CurPath) through the
// kind's LoadVersion, under the wait box of the preparation; an installed
// configuration is read by its priorities. False when a version could not
// be read (the message has been shown).
bool LoadVersions(TWorkbench& workbench);
// The versions of a run of the workbench's kind, under the title and with
// the default DAT file its descriptor gives.
bool SelectKindVersions(TWorkbench& workbench, QString& newPath, QString& installedPath);
// A master run's preparation: the versions chosen, both loaded, compared.
bool PrepareRun(TWorkbench& workbench, QString newPath, QString installedPath);
bool CheckPathsDiffer(TWorkbench& workbench, const QString& newPath, const QString& installedPath);
bool PrepareComparison(TWorkbench& workbench);
// Sort key of a date of last change "dd.mm.yyyy hh:nn:ss": newer dates
// give smaller keys, an empty date fourteen nines.
QString SortKeyOfDate(const QString& date);

// The alias chooser of the table-kept kinds: fills the settings' table names
// and aliases of both versions; false when cancelled. Lent by the database
// folder; without one these kinds cannot choose their versions.
class IAliasChooser {
public:
    static QString ServiceName() { return QStringLiteral("Выбор логических баз данных"); }
    virtual ~IAliasChooser() = default;
    virtual bool ChooseAliases(IMasterContext& workbench, const QString& caption) = 0;
};
