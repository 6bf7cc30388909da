#pragma once
// What the reference look-ups share: server filters whose values travel as
// bound parameters (a value typed by the operator never becomes part of the
// statement text) and fields found by alias without raising.
#include "filters/ServFilters.h"
#include "platform/db/DataSet.h"
#include "documents/SqlNames.h"
#include "tables/TblInfo.h"
#include "tables/XTable.h"

#include <QString>
#include <QVariant>

#include <utility>
#include <vector>

using TBoundValues = std::vector<std::pair<QString, QVariant>>;

// The filter takes the condition (":NAME" for each value) and binds the
// values before every query of the data set.
inline void SetBoundCondition(TServFilter& filter, const QString& condition, TBoundValues values)
{
    filter.Condition = condition;
    filter.Active = true;
    filter.OnBeforeQuery = [values = std::move(values)](TQuery* query) {
        for (const auto& [name, value] : values)
            query->ParamByName(name)->SetValue(value);
    };
}

inline TServFilter* AddBoundFilter(TServFilters& filters, const QString& condition, TBoundValues values)
{
    TServFilter* filter = filters.Add(condition);
    SetBoundCondition(*filter, condition, std::move(values));
    return filter;
}

// The data set's field of the alias; null when the description or the data
// set has none.
inline TField* FieldOfAlias(const TXTable& table, const QString& alias)
{
    const auto* info = static_cast<const TTblInfo*>(table.GetTblInfo());
    const TTblField* described = info ? info->FindField(alias) : nullptr;
    return described ? table.FindField(described->FieldName) : nullptr;
}

// The data set's column of the alias; an unknown alias raises the missing
// field message after the table line.
inline QString ColumnOfAlias(const TXTable& table, const QString& alias)
{
    return FieldNameByAlias(TSqlNames(*static_cast<const TTblInfo*>(table.GetTblInfo())), alias);
}
