#pragma once
// The physical column names of a table description by field alias.
#include "common/FmtSQL.h"
#include "tables/TblInfo.h"

class TSqlNames : public ISqlTableDescription {
public:
    explicit TSqlNames(const TTblInfo& info) : m_info(info) {}
    QString TableAlias() const override { return m_info.Alias; }
    QString TableName() const override { return m_info.TableName; }
    QString DbAlias() const override { return m_info.DbAlias; }
    bool FindFieldNameByAlias(const QString& alias, QString& fieldName) const override
    {
        const TTblField* f = m_info.FindField(alias);
        if (f)
            fieldName = f->FieldName;
        return f;
    }
    // Raises "Нет поля с псевдонимом" for an unknown alias.
    QString Column(const char* alias) const { return FieldNameByAlias(*this, QLatin1String(alias)); }

private:
    const TTblInfo& m_info;
};
