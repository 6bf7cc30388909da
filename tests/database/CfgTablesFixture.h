/*
 * The database is built by a plain struct, so it can serve both as a base of the gtest fixture and
 * on its own. Its constructor creates the tables, adds two configurations and then resets the key
 * service; the catalogue double hands the same database to code that asks for the system one.
 * Tests form metadata names with Name and check the stored rows with Count. Whatever is still
 * connected must be closed before the database member goes, which the destructor sees to.
 */
#pragma once
// An embedded Firebird database under the system alias "TALVEK" holding the
// configuration tables, the key counter and the application assignments, as
// the installation creates them; the key service reads its defaults.
#include "common/DbmsKind.h"
#include "configbase/ConfigBase.h"
#include "database/ConfigBaseDB.h"
#include "database/KeyService.h"
#include "database/MainConnection.h"
#include "platform/FbTestDatabase.h"

#include <gtest/gtest.h>

// Answers only for the system database; the table and alias lookups report nothing found. The
// database is borrowed and must outlive this object.
class TTestDbmsCatalog : public IDbmsCatalog {
public:
    explicit TTestDbmsCatalog(TDatabase* db) : m_db(db), m_scope(this) {}
    TDatabase* SystemDatabase() override { return m_db; }
    bool FindTableServerType(const QString&, int&) override { return false; }
    QString FindTableOfDbAlias(const QString&) override { return {}; }
    bool IsStandardAlias(const QString&) override { return false; }

private:
    TDatabase* m_db;
    TServiceScope<IDbmsCatalog> m_scope;
};

// VALUE is a reserved word in Firebird, so that column is quoted here and must be quoted, in
// capitals, in queries too.
inline const char* const kCfgTables[] = {
    "CREATE TABLE CFG_CONFIGURATION (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(60))",
    "CREATE TABLE CFG_CONFIGDATA (ID INTEGER NOT NULL, METADATA_ID INTEGER NOT NULL, NAME VARCHAR(60), "
    "PRIMARY KEY (ID, METADATA_ID))",
    "CREATE TABLE CFG_METADATA (ID INTEGER NOT NULL PRIMARY KEY, DESCRIPTION VARCHAR(255), VERSION INTEGER, "
    "SIGN VARCHAR(2), PRIORITY INTEGER)",
    "CREATE TABLE CFG_PART (ID INTEGER NOT NULL PRIMARY KEY, METADATA_ID INTEGER, OWNER_ID INTEGER, NAME VARCHAR(60))",
    "CREATE TABLE CFG_COLLECTION (ID INTEGER NOT NULL PRIMARY KEY, PART_ID INTEGER, NAME VARCHAR(60), "
    "METADATA_ID INTEGER)",
    "CREATE TABLE CFG_PROPERTY (ID INTEGER NOT NULL, COLLECTION_ID INTEGER NOT NULL, TYPE INTEGER, "
    "\"VALUE\" VARCHAR(255), PRIMARY KEY (COLLECTION_ID, ID))",
    "CREATE TABLE CFG_BLB_PROPERTY (ID INTEGER NOT NULL, COLLECTION_ID INTEGER NOT NULL, \"VALUE\" BLOB SUB_TYPE 0, "
    "PRIMARY KEY (ID, COLLECTION_ID))",
    "CREATE TABLE ID_SRVC (TABLENAME VARCHAR(60) NOT NULL PRIMARY KEY, ID INTEGER, ID_VALUE INTEGER)",
    "CREATE TABLE CFG_APPLICATION (ID INTEGER NOT NULL PRIMARY KEY, COMPUTER VARCHAR(60), MODULE VARCHAR(20), "
    "USER_NAME VARCHAR(60), CFG_ID INTEGER)",
};

struct TCfgTablesDb {
    TCfgTablesDb()
    {
        for (const char* sql : kCfgTables)
            Db.Exec(QString::fromUtf8(sql));
        Db.Exec(QStringLiteral("INSERT INTO CFG_CONFIGURATION (ID, NAME) VALUES (1, 'Основная')"));
        Db.Exec(QStringLiteral("INSERT INTO CFG_CONFIGURATION (ID, NAME) VALUES (2, 'Вторая')"));
        // Comes after the tables exist, so that no key state from an earlier database is carried
        // into this one.
        ResetKeyService();
    }
    ~TCfgTablesDb()
    {
        // The destructor body runs before the members are destroyed, so this connection is closed
        // while Db still exists.
        if (TDatabase* lock = TSession::Default().FindDatabase(QStringLiteral("TMP_LOCKOPER")))
            CloseTemporaryConnection(lock);
        ResetKeyService();
    }

    static QString Name(const QString& metadata, const QString& configuration = QStringLiteral("Основная"))
    {
        // Name("M") gives "~TALVEK:Основная\M"; the second argument replaces the configuration
        // part.
        return QStringLiteral("~TALVEK:") + configuration + QLatin1Char('\\') + metadata;
    }
    int Count(const QString& table, const QString& where = QStringLiteral("1 = 1")) const
    {
        return Db.Scalar(QStringLiteral("select count(*) from ") + table + QStringLiteral(" where ") + where).toInt();
    }

    // Must stay above Catalog, which takes the raw pointer out of it; members are built in this
    // order and destroyed in reverse.
    TFbTestDatabase Db{QStringLiteral("TALVEK")};
    TTestDbmsCatalog Catalog{Db.Db.get()};
};

class CfgTablesFixture : public ::testing::Test, public TCfgTablesDb {};
