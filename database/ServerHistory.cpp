/*
 * Gathers from two table descriptions what a history trigger needs. ReadHistoryDescription
 * supplies the history side, which CommonHistoryColumns and HistoryReplaceOf then match with the
 * table by alias. Their results hold plain pointers to fields, so both descriptions must outlive
 * them.
 */
#include "database/ServerHistory.h"

#include "common/Service.h"
#include "common/TextUtils.h"
#include "configbase/TblInfoBase.h"
#include "database/ServerStoredObject.h"
#include "database/StorData.h"
#include "database/XTableRecord.h"

std::shared_ptr<const TTblInfoBase> ReadHistoryDescription(const TTblInfoBase& table)
{
    const QString alias = table.HistoryAlias.trimmed();
    ITblDescriptions* descriptions = TService<ITblDescriptions>::Find();
    if (alias.isEmpty() || !descriptions)
        return nullptr;
    try {
        return descriptions->GetTblInfo(alias);
    } catch (const std::exception&) {
        // An unreadable history table means no history triggers.
        return nullptr;
    }
}

const TTblField* FindFieldByAlias(const TTblInfoBase& info, const QString& alias)
{
    // Only the wanted alias is trimmed. A blank one stops here, so it cannot match a field that
    // has no alias.
    const QString wanted = alias.trimmed();
    if (wanted.isEmpty())
        return nullptr;
    for (int i = 0; i < info.Fields.Count(); ++i) {
        const TTblField* f = info.Fields.GetItem(i);
        if (f->Alias.compare(wanted, Qt::CaseInsensitive) == 0)
            return f;
    }
    return nullptr;
}

QString CheckedFieldName(const TTblField& field)
{
    // The trimmed text is both checked and returned, so exactly what was checked reaches the
    // statement.
    const QString name = field.FieldName.trimmed();
    CheckSqlObjectName(name);
    return name;
}

std::vector<THistoryColumn> CommonHistoryColumns(const TTblInfoBase& table, const TTblInfoBase& history)
{
    std::vector<THistoryColumn> columns;
    for (int i = 0; i < history.Fields.Count(); ++i) {
        const TTblField* target = history.Fields.GetItem(i);
        if (target->SubType == 15)
            continue;
        for (int j = 0; j < table.Fields.Count(); ++j) {
            const TTblField* source = table.Fields.GetItem(j);
            if (source->Alias == target->Alias) {
                columns.push_back({source, target});
                // One source per history field, though the same source may serve several of them.
                break;
            }
        }
    }
    return columns;
}

THistoryReplace HistoryReplaceOf(const TTblInfoBase& table, const TTblInfoBase& history)
{
    THistoryReplace r;
    if (table.HistoryMode != 1)
        return r;
    r.Active = true;
    QStringList aliases;
    r.KeyCount = SplitText(table.HistoryKeyFields, aliases, QStringLiteral(";"));
    // An alias not found leaves a gap: for "ID;X;CODE" with X unknown, the positions are 1 and 3
    // and KeyCount is 3.
    for (int k = 0; k < aliases.size(); ++k)
        if (const TTblField* f = FindFieldByAlias(history, aliases[k]))
            r.Keys.push_back({k + 1, f});
    r.DateField = FindFieldByAlias(history, table.HistoryDateField);
    return r;
}
