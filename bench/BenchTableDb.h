#pragma once
// A described-table benchmark's Firebird database: the services a table data
// set's own connection asks for, and an alias ("BENCH") opened on a new file.
#include "../tests/database/CheckedLogonUsers.h"
#include "BenchFirebird.h"
#include "common/DatabaseConnectSave.h"
#include "database/XTableRecord.h"
#include "platform/db/Database.h"

#include <QTemporaryDir>

#include <memory>

class TBenchPlainKinds : public ITblFieldKinds {
public:
    int FieldKind(const TTblField&) override { return 0; }
};

struct TBenchTableDb {
    QTemporaryDir dir;
    std::unique_ptr<TDatabase> db;
    TBenchPlainKinds kinds;
    // A table's own connection checks the logged-on user.
    TCheckedUsers users;

    // forcedWrites: commits wait for the disk, as a benchmark of writes
    // measured against the plain layer may want.
    explicit TBenchTableDb(const QString& fileName, bool forcedWrites = false, const QString& alias = "BENCH")
    {
        TService<ITblFieldKinds>::Register(&kinds);
        TService<ILogonUsers>::Register(&users);
        DATABASE_CONNECT_SAVE::CreateLogonMap();
        const QString path = dir.path() + QLatin1Char('/') + fileName;
        if (forcedWrites)
            CreateFirebirdDatabase(path);
        else
            CreateUnforcedFirebirdDatabase(path);
        TSession::Default().AddAlias({alias, "INTRBASE", {"SERVER NAME=" + path, "USER NAME=SYSDBA"}});
        db = std::make_unique<TDatabase>();
        db->DatabaseName = alias;
        db->AliasName = alias;
        db->Open();
    }
};
