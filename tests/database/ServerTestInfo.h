/*
 * Builds table descriptions in memory: MakeOrdersInfo creates a TTblInfoBase, and AddField and
 * AddIndex append to its lists and return the new entry so that a test can adjust it. No database
 * is opened here; the description only carries the alias the caller passes, empty by default. The
 * caller owns the result, and the returned pointers refer to entries held by the description.
 */
#pragma once
// Descriptions for the server object tests: the ORDERS table with an
// auto-increment key, a primary key and a unique index.
#include "TestXTable.h"
#include "configbase/TblInfoBase.h"

#include <gtest/gtest.h>

#include <memory>

struct TFieldSpec {
    const char* Name;
    uint8_t FieldType;
    uint8_t SubType;
    int Length = 0;
    int Decimals = 0;
    bool NotNull = false;
    const char* Default = nullptr;
};

inline TTblField* AddField(TTblInfoBase& info, const TFieldSpec& s)
{
    TTblField* f = info.Fields.Add();
    f->Alias = f->FieldName = QString::fromUtf8(s.Name);
    f->FieldType = s.FieldType;
    f->SubType = s.SubType;
    f->Length = s.Length;
    f->Decimals = s.Decimals;
    f->NotNull = s.NotNull;
    // A null Default leaves HasDefault alone, while an empty string would still count as a
    // default.
    if (s.Default) {
        f->HasDefault = true;
        f->DefaultValue = QString::fromUtf8(s.Default);
    }
    return f;
}

inline TTblIndex* AddIndex(TTblInfoBase& info, const char* name, const char* fields, bool primary, bool unique)
{
    TTblIndex* i = info.Indexes.Add();
    i->IndexName = QString::fromUtf8(name);
    i->KeyFields = QString::fromUtf8(fields);
    i->Primary = primary;
    i->Unique = unique;
    return i;
}

inline std::unique_ptr<TTblInfoBase> MakeOrdersInfo(const QString& dbAlias = QString(),
                                                    const QString& table = QStringLiteral("ORDERS"))
{
    auto info = std::make_unique<TTblInfoBase>();
    info->Alias = table;
    info->TableName = table;
    info->DbAlias = dbAlias;
    info->ServerType = 4;
    AddField(*info, {"ID", 0, 15});
    AddField(*info, {"NAME", 1, 33, 20, 0, true, "O'Brien"});
    AddField(*info, {"SUM", 0, 0, 10, 2, false, "5"});
    AddField(*info, {"QTY", 0, 11, 0, 0, false, "7"});
    AddField(*info, {"D", 2, 65});
    AddField(*info, {"NOTE", 4, 133});
    // AddIndex does not trim, so the surrounding spaces stay in IndexName.
    AddIndex(*info, " PK_ORDERS ", "ID", true, true);
    AddIndex(*info, "IX_ORDERS_NAME", "NAME", false, true);
    return info;
}
