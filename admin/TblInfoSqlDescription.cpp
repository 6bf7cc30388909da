/*
 * Serves one table's names to the SQL builders straight from the TTblInfo it refers to, which must
 * therefore outlive it.
 */
#include "admin/TblInfoSqlDescription.h"

#include "tables/TblInfo.h"

QString TTblInfoSqlDescription::TableAlias() const { return m_info.Alias; }
QString TTblInfoSqlDescription::TableName() const { return m_info.TableName; }
QString TTblInfoSqlDescription::DbAlias() const { return m_info.DbAlias; }

// An unknown alias gives false and leaves fieldName as the caller set it.
bool TTblInfoSqlDescription::FindFieldNameByAlias(const QString& alias, QString& fieldName) const
{
    const TTblField* f = Field(alias);
    if (f)
        fieldName = f->FieldName;
    return f;
}

const TTblField* TTblInfoSqlDescription::Field(const QString& alias) const
{
    for (const auto& f : m_info.Fields)
        if (f->Alias.compare(alias, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}
