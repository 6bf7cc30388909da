#pragma once
#include "../QtPrinters.h"
// Building condition items for the tests of the texts, the client test and
// the filters.
#include "filters/CondGroup.h"
#include "platform/db/DataSet.h"

#include <QStringList>

#include <algorithm>

// One item over the fields with the operator, values and range ends (an
// empty text leaves its holder absent).
inline TCondItem* AddCond(TCondGroup& group, const QString& fields, uint8_t op, const QStringList& values = {},
                          const QStringList& ends = {}, bool negated = false, uint8_t kind = vkText)
{
    TCondItem* item = group.Add();
    item->Caption = fields;
    item->FieldNames = fields;
    item->Operator = op;
    item->Negated = negated;
    item->ValueKind = kind;
    for (qsizetype i = 0; i < std::max(values.size(), ends.size()); ++i) {
        TValueItem* v = item->Values.Add();
        TValueItem::SetText(v->Value, i < values.size() ? values[i] : QString());
        TValueItem::SetText(v->RangeEnd, i < ends.size() ? ends[i] : QString());
    }
    return item;
}

// The first column of every row a statement selects on the database of the
// alias, joined by commas.
inline QString FirstColumnOfRows(const QString& alias, const QString& statement)
{
    TQuery q;
    q.DatabaseName = alias;
    q.SetSQL(statement);
    q.Open();
    QStringList out;
    for (q.First(); !q.Eof(); q.Next())
        out << q.Fields(0)->AsString();
    return out.join(u',');
}

#include <ostream>

