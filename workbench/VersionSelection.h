#pragma once
// Choosing the two versions of a master run and preparing their comparison.
#include "common/Service.h"

#include <QString>

#include <functional>

class IMasterContext;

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
