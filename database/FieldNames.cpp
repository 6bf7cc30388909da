#include "database/FieldNames.h"
#include "database/SqlNames.h"

#include "common/DbmsKind.h"
#include "configbase/TblInfoBase.h"
#include "database/FileStoredObject.h"
#include "database/KQuery.h"
#include "database/ServerStoredObject.h"
#include "platform/db/Database.h"

int MatchFieldNames(const QStringList& first, const QStringList& second, std::vector<int>& firstIndex,
                    std::vector<int>& secondCount)
{
    secondCount.assign(size_t(second.size()), 0);
    firstIndex.assign(size_t(first.size()), -1);
    int matched = 0;
    for (qsizetype i = first.size() - 1; i >= 0; --i) {
        for (qsizetype j = second.size() - 1; j >= 0; --j) {
            if (first.at(i).compare(second.at(j), Qt::CaseInsensitive) == 0) {
                firstIndex[size_t(i)] = int(j);
                ++secondCount[size_t(j)];
                ++matched;
                break;
            }
        }
    }
    return matched;
}

void GetTableColumnNames(const QString& dbAlias, const QString& tableName, QStringList& list, bool skipKind)
{
    const QString kind = skipKind ? QString() : GetAliasDbmsName(dbAlias);
    list.clear();
    if (kind == u"MSSQL") {
        std::unique_ptr<TServerStoredObject> object = CreateStoredObjectForAlias(dbAlias, true, false);
        if (!object)
            throw Exception(QStringLiteral("Для базы данных '%1' нет серверного объекта").arg(dbAlias));
        object->WorkTableName = tableName;
        object->GetColumnList(list);
        return;
    }
    // The table's own structure: the file of a folder database, else the
    // columns a query of the table gives.
    if (IsLocalAlias(dbAlias)) {
        list = ReadFileTableFieldNames(FindLocalTableFile(dbAlias, tableName));
        return;
    }
    CheckSqlTableName(tableName);
    TKQuery query;
    query.DatabaseName = dbAlias;
    query.SetSQL(QStringLiteral("SELECT * FROM ") + SqlIdentifier(tableName));
    for (const TColumnInfo& column : query.DescribeColumns())
        list << column.Name;
}

namespace {

// The length a numeric field without one takes in a dBase table, and its
// decimals; 0 for a subtype that keeps none.
std::pair<int, int> DbfNumericLength(int subType)
{
    switch (subType) {
    case 0:
    case 16: return {4, 0};
    case 1: return {3, 0};
    case 2:
    case 10:
    case 14: return {17, 2};
    case 11:
    case 15: return {10, 0};
    case 12:
    case 13: return {6, 0};
    default: return {0, 0};
    }
}

}  // namespace

void ShortenDbfFieldNames(TTblInfoBase& info, QStringList* report)
{
    constexpr int MaxName = 10;
    for (int i = 0; i < info.Fields.Count(); ++i) {
        TTblField* field = info.Fields.GetItem(i);
        if (field->FieldName.size() > MaxName) {
            QString candidate = field->FieldName;
            for (int n = 0;; ++n) {
                const QString number = n ? QString::number(n) : QString();
                candidate = candidate.left(MaxName - number.size()) + number;
                if (!info.Fields.FindByName(candidate))
                    break;
            }
            if (report && report->isEmpty())
                *report << QStringLiteral("Некоторые имена полей имеют длину более 10 символов.")
                        << QStringLiteral("В dbf-файле имена будут укорочены следующим образом:");
            if (report)
                *report << candidate + QStringLiteral("\tвместо\t") + field->FieldName;
            field->FieldName = candidate;
        }
        if (field->FieldType == 1 && field->Length > 254)
            field->Length = 254;
        if (field->FieldType == 0 && field->Length == 0) {
            const auto [length, decimals] = DbfNumericLength(field->SubType);
            if (length) {
                field->Length = length;
                field->Decimals = decimals;
            }
        }
    }
    info.ServerType = skDBase;
}
