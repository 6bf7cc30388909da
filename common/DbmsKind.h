#pragma once
// Which server a database is: the driver's own name for the engine's native
// drivers, else the server type of the table descriptions.
#include <QString>

#include <functional>

class TDataSet;
class TDatabase;

// What this module needs of later subsystems, registered at start-up.
struct TDbmsCatalogHooks {
    // The system database (the main connection), or null.
    std::function<TDatabase*()> SystemDatabase;
    // The server type of the table catalogue's description of the alias;
    // false when the catalogue has none.
    std::function<bool(const QString& tableAlias, int& serverType)> FindTableServerType;
    // The alias of the first catalogue table kept in the given logical
    // database (exact comparison); empty when none.
    std::function<QString(const QString& dbAlias)> FindTableOfDbAlias;
    // One of the two built-in aliases of the system.
    std::function<bool(const QString& alias)> IsStandardAlias;
};
void SetDbmsCatalogHooks(TDbmsCatalogHooks hooks);

bool IsNonNativeDriver(const QString& driverName);
bool IsNonNativeAlias(const QString& alias);
QString GetTableDbmsName(TDataSet* dataSet, const QString& tableAlias);
QString GetAliasDbmsName(const QString& alias);
// The kind name of a table description's server type, empty outside 0..7.
QString DbmsNameOfServerType(int serverType);
