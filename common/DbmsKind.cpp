/*
 * Finds the kind of DBMS behind a data set, a table or an alias, as an upper-case name such as
 * "ORACLE" where a native driver is recognised. The driver known to the session is asked first; if
 * it is not a native one, the IDbmsCatalog service supplies the server type recorded for a table,
 * which is turned into a name. GetAliasDbmsName leans on GetTableDbmsName once an alias leads to
 * the system database or to a table.
 */
#include "common/DbmsKind.h"

#include "platform/Exception.h"
#include "platform/db/DataSet.h"
#include "platform/db/Database.h"

namespace {


// The engine's InterBase driver is named "INTRBASE": both spellings are
// InterBase, so the kind of such a database never depends on the catalogue.
QString Canonical(const QString& kind) { return kind == u"INTRBASE" ? QStringLiteral("INTERBASE") : kind; }

// The comparison is exact, so the name has to come in upper case and trimmed. DBASE and BDESQL,
// which DbmsNameOfServerType can return, are not in the list.
bool IsNative(const QString& name)
{
    static const char* const names[] = {"STANDARD", "ASCIIDRV", "FOXPRO", "DB2", "INFORMIX", "INTERBASE",
                                        "INTRBASE", "MSACCESS", "MSSQL", "ORACLE", "SYBASE"};
    for (const char* n : names)
        if (name == QLatin1String(n))
            return true;
    return false;
}

// The driver of an engine alias, or of a database the session holds under
// that name: a logical database's object goes by its own name, which need
// not be its engine alias's.
QString AliasDriver(const QString& alias)
{
    const TSession& session = TSession::Default();
    if (session.IsAlias(alias))
        return session.GetAliasDriverName(alias);
    const TDatabase* db = alias.isEmpty() ? nullptr : session.FindDatabase(alias);
    return db ? db->EffectiveDriverName() : QString();
}

bool KnownAlias(const QString& alias)
{
    return TSession::Default().IsAlias(alias) || (!alias.isEmpty() && TSession::Default().FindDatabase(alias));
}

}  // namespace


QString DbmsNameOfServerType(int serverType)
{
    static const char* const kinds[] = {"STANDARD", "DBASE", "FOXPRO", "MSSQL", "INTERBASE", "SYBASE", "BDESQL", "ORACLE"};
    // The type is an index into the table: 3 gives "MSSQL", while -1 or 8 gives an empty string,
    // which GetTableDbmsName turns into an exception.
    return serverType >= 0 && serverType <= 7 ? QString::fromLatin1(kinds[serverType]) : QString();
}

bool IsNonNativeDriver(const QString& driverName) { return !IsNative(driverName); }

bool IsNonNativeAlias(const QString& alias)
{
    if (alias.isEmpty())
        return false;
    // An alias whose driver cannot be found yields an empty name and so counts as non-native.
    return IsNonNativeDriver(AliasDriver(alias));
}

QString GetTableDbmsName(TDataSet* dataSet, const QString& tableAlias)
{
    TDatabase* db = nullptr;
    // A null data set fails the cast as well and leads to the system database.
    if (auto* q = dynamic_cast<TQuery*>(dataSet))
        db = TSession::Default().FindDatabase(q->DatabaseName);
    else
        db = TService<IDbmsCatalog>::Get().SystemDatabase();
    QString kind;
    if (db) {
        // The database's own driver name goes first, then that of its alias, then that of its name
        // taken as an alias.
        kind = db->DriverName;
        if (kind.isEmpty())
            kind = AliasDriver(db->AliasName);
        if (kind.isEmpty())
            kind = AliasDriver(db->DatabaseName);
    }
    kind = Canonical(kind.toUpper().trimmed());
    if (IsNative(kind))
        return kind;
    // Reached with no database, no driver or a non-native one: the table's recorded server type
    // decides, with CFG_USERACCS standing in when no table is given.
    const QString alias = tableAlias.isEmpty() ? QStringLiteral("CFG_USERACCS") : tableAlias;
    int serverType = -1;
    if (TService<IDbmsCatalog>::Get().FindTableServerType(alias, serverType)) {
        const QString name = DbmsNameOfServerType(serverType);
        if (name.isEmpty())
            throw Exception(QStringLiteral("Неизвестный тип СУБД для таблицы с псевдонимом ") + alias);
        return name;
    }
    throw Exception(QStringLiteral("Не найдено описание таблицы с псевдонимом ") + alias
                    + QStringLiteral("\nНевозможно определить тип СУБД"));
}

QString GetAliasDbmsName(const QString& alias, bool knownOnly)
{
    const QString driver = AliasDriver(alias);
    if (IsNative(driver))
        return Canonical(driver);
    IDbmsCatalog& catalog = TService<IDbmsCatalog>::Get();
    // With knownOnly, an alias that neither session nor catalogue knows gives an empty string
    // instead of a search for its table.
    if (knownOnly && !KnownAlias(alias) && !catalog.IsStandardAlias(alias))
        return QString();
    // Passing no data set makes GetTableDbmsName look at the system database.
    if (catalog.IsStandardAlias(alias))
        return GetTableDbmsName(nullptr, QStringLiteral("CFG_USERACCS"));
    const QString table = catalog.FindTableOfDbAlias(alias);
    if (!table.isEmpty())
        return GetTableDbmsName(nullptr, table);
    // No table uses the alias, so the non-native driver name is returned as found, possibly empty.
    return driver;
}
