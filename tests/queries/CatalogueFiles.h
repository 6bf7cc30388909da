#pragma once
// The table and table-form catalogues a test reads: the descriptions written
// to a DAT file of its own and loaded as the only one; and a stored query file.
#include "configbase/ConfigBase.h"
#include "queries/QueryInfo.h"
#include "tableforms/TfInfo.h"
#include "tableforms/TfMan.h"
#include "tables/TblInfo.h"
#include "tables/TblMan.h"

#include <gtest/gtest.h>

#include <initializer_list>

inline void LoadTableCatalogue(const QString& file, std::initializer_list<TTblInfo*> tables)
{
    {
        TConfigBase base;
        EXPECT_TRUE(base.Create(file, 512));
        base.SetVersion(86, QStringLiteral("TB"));
        base.SetPriority(50);
        for (TTblInfo* table : tables)
            table->WriteParts(base, -1, false);
        base.Close();
    }
    FreeGlobalTblMan();
    GlobalTblMan().SetUsePriorities(false);
    GlobalTblMan().SetDatFiles({{file, 50}});
    GlobalTblMan().LoadCatalog();
}

inline void LoadTableFormCatalogue(const QString& file, std::initializer_list<TTfInfo*> forms)
{
    {
        TConfigBase base;
        EXPECT_TRUE(base.Create(file, 512));
        base.SetVersion(86, QStringLiteral("TF"));
        for (TTfInfo* form : forms)
            form->WriteParts(base, -1, false);
        base.Close();
    }
    FreeGlobalTfMan();
    GlobalTfMan().AddDatFile(file, 50);
    GlobalTfMan().LoadCatalog();
}

// A query file "QUERIES.DAT" in the folder holding one stored query.
inline void WriteQueriesDat(const QString& folder, const QString& alias, const QString& dbAlias, const QString& sql)
{
    TConfigBase base;
    EXPECT_TRUE(base.Create(folder + QStringLiteral("/QUERIES.DAT"), 512));
    base.SetVersion(86, QStringLiteral("QR"));
    TQueryInfo query;
    query.Alias = alias;
    query.DbAlias = dbAlias;
    query.SQL = sql;
    query.SaveToBase(base);
    base.Close();
}
