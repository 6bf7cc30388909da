/*
 * Writes a catalogue of one query: the base is created at the path, stamped with its version and
 * type code, filled, then closed.
 */
#pragma once
// A query catalogue file holding one stored query.
#include "configbase/ConfigBase.h"
#include "queries/QueryInfo.h"

#include <QString>

inline void WriteOneQueryDat(const QString& path, const QString& alias, const QString& dbAlias, const QString& sql)
{
    TConfigBase base;
    base.Create(path, 512);
    base.SetVersion(86, QStringLiteral("QR"));
    TQueryInfo query;
    query.Alias = alias;
    query.DbAlias = dbAlias;
    query.SQL = sql;
    query.SaveToBase(base);
    base.Close();
}
