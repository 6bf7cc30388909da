/*
 * Turns a table description into ready SQL texts. Both constructors take hold of the description
 * and then run Build, which fills the four statement strings once; they are not rebuilt if the
 * description changes later. Insert needs only the field list, while delete and update also go
 * through FindPrimaryKey, so a table without a primary key fails in construction.
 */
#include "database/StorData.h"

#include "configbase/TblInfoBase.h"
#include "database/SqlNames.h"

#include <QStringList>

namespace {

constexpr uint8_t kAutoIncrement = 15;

}  // namespace

TStorData::TStorData(const QString& alias, bool withWhere)
    : TblInfo(TService<ITblDescriptions>::Get().GetTblInfo(alias))
{
    Build(withWhere);
}

TStorData::TStorData(std::shared_ptr<const TTblInfoBase> info, bool withWhere) : TblInfo(std::move(info))
{
    Build(withWhere);
}

void TStorData::Build(bool withWhere)
{
    InsertSql = BuildInsert();
    DeleteSql = BuildDelete(true);
    UpdateSql = BuildUpdate(true);
    // Only the select follows the caller's choice; delete and update are built above with the key
    // condition in either case.
    SelectSql = BuildSelect(withWhere);
}

const TTblIndex& TStorData::FindPrimaryKey() const
{
    const QString name = QStringLiteral("PK_") + TblInfo->Alias;
    for (const auto& index : TblInfo->Indexes) {
        if (index->IndexName != name)
            continue;
        // Resolved on first need and kept in the index, which belongs to the shared description,
        // so other holders of it see the result too.
        if (index->KeyFieldList.empty())
            index->ResolveFields(*TblInfo);
        return *index;
    }
    throw ELinks(QStringLiteral("В описании таблицы '") + TblInfo->Alias + QStringLiteral("' отсутствует первичный ключ"));
}

QString TStorData::BuildWhere() const
{
    QStringList parts;
    for (const auto& [name, field] : FindPrimaryKey().KeyFieldList) {
        const TTblField* f = TblInfo->FindField(name);
        if (!f)
            throw ELinks(QStringLiteral("В описании таблицы '") + TblInfo->Alias +
                         QStringLiteral("' первичный ключ содержит неизвестное поле ") + name);
        // The column takes the field name and the parameter the alias: field ID with alias DocId
        // gives "ID = :DocId".
        parts << f->FieldName + QStringLiteral(" = :") + f->Alias;
    }
    return parts.join(QStringLiteral(" and "));
}

QString TStorData::BuildSelect(bool withWhere) const
{
    QStringList cols;
    for (const auto& f : TblInfo->Fields)
        cols << (f->FieldName == f->Alias ? f->FieldName : f->FieldName + QStringLiteral(" AS ") + f->Alias);
    QString sql = QStringLiteral("select ") + cols.join(u',') + QStringLiteral(" from ") + SqlIdentifier(TblInfo->TableName);
    if (withWhere)
        sql += QStringLiteral(" where ") + BuildWhere();
    return sql;
}

QString TStorData::BuildDelete(bool withWhere) const
{
    QString sql = QStringLiteral("delete from ") + SqlIdentifier(TblInfo->TableName);
    if (withWhere)
        sql += QStringLiteral(" where ") + BuildWhere();
    return sql;
}

QString TStorData::BuildUpdate(bool withWhere) const
{
    const TTblIndex& pk = FindPrimaryKey();
    QStringList set;
    for (const auto& f : TblInfo->Fields) {
        if (f->SubType == kAutoIncrement)
            continue;
        bool inKey = false;
        // Key columns stay out of the set list: the where clause already uses their aliases as
        // parameters, and one name cannot carry both an old and a new key value.
        for (const auto& key : pk.KeyFieldList)
            inKey = inKey || key.first.compare(f->FieldName, Qt::CaseInsensitive) == 0;
        if (!inKey)
            set << f->FieldName + QStringLiteral(" = :") + f->Alias;
    }
    QString sql = QStringLiteral("update ") + SqlIdentifier(TblInfo->TableName) + QStringLiteral(" set ") + set.join(u',');
    if (withWhere)
        sql += QStringLiteral(" where ") + BuildWhere();
    return sql;
}

QString TStorData::BuildInsert() const
{
    QStringList names;
    QStringList values;
    for (const auto& f : TblInfo->Fields) {
        if (f->SubType == kAutoIncrement)
            continue;
        // Both lists grow together, so each column keeps its own parameter at the same position.
        names << f->FieldName;
        values << QLatin1Char(':') + f->Alias;
    }
    return QStringLiteral("insert into ") + SqlIdentifier(TblInfo->TableName) + QLatin1Char('(') + names.join(u',') +
           QStringLiteral(") values (") + values.join(u',') + QLatin1Char(')');
}

TStorData& PStorData::Get()
{
    // Alias and WithWhere are read only here, so changing them after the first successful call has
    // no effect.
    if (!Data)
        Data = std::make_unique<TStorData>(Alias, WithWhere);
    return *Data;
}
