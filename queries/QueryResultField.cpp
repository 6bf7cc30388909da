/*
 * Copies the name, type code and description of each result field into a list that stays usable
 * without the query description.
 */
#include "queries/QueryResultField.h"

#include "queries/QueryInfo.h"

QList<TQueryResultField> QueryResultFields(const TQueryInfo& info)
{
    QList<TQueryResultField> fields;
    for (int i = 0; i < info.Fields.Count(); ++i) {
        const TFieldDesc* desc = info.Fields.GetItem(i);
        fields.append({desc->Name, desc->Type, desc->Description});
    }
    return fields;
}
