#pragma once
// What the configuration benches lend the configuration code: the system
// database of the catalogue and an administrator as the operator.
#include "common/DbmsKind.h"
#include "database/ConfigDB.h"
#include "platform/db/Database.h"

// The tables of configurations, bases and new keys every such bench has.
inline const char* const kCfgCoreTables[] = {
    "CREATE TABLE CFG_CONFIGURATION (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(60))",
    "CREATE TABLE CFG_CONFIGDATA (ID INTEGER NOT NULL, METADATA_ID INTEGER NOT NULL, NAME VARCHAR(60), "
    "PRIMARY KEY (ID, METADATA_ID))",
    "CREATE TABLE CFG_METADATA (ID INTEGER NOT NULL PRIMARY KEY, DESCRIPTION VARCHAR(255), VERSION INTEGER, "
    "SIGN VARCHAR(2), PRIORITY INTEGER)",
    "CREATE TABLE ID_SRVC (TABLENAME VARCHAR(60) NOT NULL PRIMARY KEY, ID INTEGER, ID_VALUE INTEGER)",
};

class TBenchCatalog : public IDbmsCatalog {
public:
    TDatabase* Db = nullptr;
    TDatabase* SystemDatabase() override { return Db; }
    bool FindTableServerType(const QString&, int&) override { return false; }
    QString FindTableOfDbAlias(const QString&) override { return {}; }
    bool IsStandardAlias(const QString&) override { return false; }
};

class TBenchOperator : public IConfigOperator {
public:
    QString OperatorCode() override { return QStringLiteral("ADMIN"); }
    QString OperatorName() override { return QStringLiteral("ADMIN"); }
    bool IsAdministrator() override { return true; }
    bool BranchAccessEnabled() override { return false; }
    int ReadBranchValue(TDescript&) override { return 0; }
    int WriteBranchValue(TDescript&, const TMValue&) override { return 0; }
    void WriteEvent(const QString&, const QString&) override {}
};
