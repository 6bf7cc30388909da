#pragma once
// Which server a database is: the driver's own name for the engine's native
// drivers, else the server type of the table descriptions.
#include "common/Service.h"

#include <QString>

#include <cstdint>

class TDataSet;
class TDatabase;

// Servers of table descriptions and server objects, by the numbers the
// descriptions store (DbmsNameOfServerType names them).
enum : uint8_t {
    skParadox = 0,
    skDBase = 1,
    skDBase2 = 2,  // a description type only: its object is the dBase one
    skMssql = 3,
    skInterbase = 4,
    skOracle = 7,
};

// What this module needs of the table catalogue and the alias manager,
// which come later and register it at start-up.
class IDbmsCatalog {
public:
    static QString ServiceName() { return QStringLiteral("Определение СУБД по каталогу таблиц"); }
    virtual ~IDbmsCatalog() = default;
    // The system database (the main connection), or null.
    virtual TDatabase* SystemDatabase() = 0;
    // The server type of the table catalogue's description of the alias;
    // false when the catalogue has none.
    virtual bool FindTableServerType(const QString& tableAlias, int& serverType) = 0;
    // The alias of the first catalogue table kept in the given logical
    // database (exact comparison); empty when none.
    virtual QString FindTableOfDbAlias(const QString& dbAlias) = 0;
    // One of the two built-in aliases of the system.
    virtual bool IsStandardAlias(const QString& alias) = 0;
};

bool IsNonNativeDriver(const QString& driverName);
bool IsNonNativeAlias(const QString& alias);
QString GetTableDbmsName(TDataSet* dataSet, const QString& tableAlias);
// The kind of a database alias, or of a database the session holds under
// that name (a logical database). With knownOnly, a name that neither the
// engine's alias file, the session's databases nor the system's built-in
// aliases know is unknown and answered with an empty text, its kind not
// guessed from the table catalogue.
QString GetAliasDbmsName(const QString& alias, bool knownOnly = false);
// The kind name of a table description's server type, empty outside 0..7.
QString DbmsNameOfServerType(int serverType);
