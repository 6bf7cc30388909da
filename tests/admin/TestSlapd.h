#pragma once
// The test directory with what the tests add: the users table description
// and the skip when slapd is absent.
#include "TestSlapdServer.h"

#include "configbase/ConfigBase.h"
#include "tables/TblInfo.h"
#include "tables/TblMan.h"

#include <gtest/gtest.h>

// The table description of "CFG_USERACCS" with its LOGIN of that length,
// the only one the table manager knows.
inline void DescribeUsersTable(const QString& path, const QString& dbAlias, int loginLength)
{
    FreeGlobalTblMan();
    TConfigBase base;
    ASSERT_TRUE(base.Create(path, 256));
    base.SetVersion(86, QStringLiteral("TB"));
    base.SetPriority(50);
    TTblInfo info;
    info.Alias = QStringLiteral("CFG_USERACCS");
    info.TableName = QStringLiteral("CFG_USERACCS");
    info.DbAlias = dbAlias;
    info.ServerType = 4;
    TTblField* f = info.Fields.Add();
    f->Alias = f->FieldName = QStringLiteral("LOGIN");
    f->FieldType = 1;
    f->Length = loginLength;
    info.WriteParts(base, -1, false);
    base.Close();
    GlobalTblMan().SetUsePriorities(false);
    GlobalTblMan().SetDatFiles({{path, 0}});
}

// Skips the test when there is no slapd to run; fails when it would not start.
#define REQUIRE_TEST_SLAPD(server)                                 \
    do {                                                           \
        if (!QFile::exists(testslapd::kSlapd))                     \
            GTEST_SKIP() << (server).Error.toStdString();          \
        ASSERT_TRUE((server).Ok()) << (server).Error.toStdString(); \
    } while (0)
