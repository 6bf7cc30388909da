#pragma once
// A table description as the SQL builders read it; fields by alias,
// letter case aside.
#include "common/FmtSQL.h"

class TTblField;
class TTblInfo;

class TTblInfoSqlDescription : public ISqlTableDescription {
public:
    explicit TTblInfoSqlDescription(const TTblInfo& info) : m_info(info) {}
    QString TableAlias() const override;
    QString TableName() const override;
    QString DbAlias() const override;
    bool FindFieldNameByAlias(const QString& alias, QString& fieldName) const override;
    const TTblField* Field(const QString& alias) const;

private:
    const TTblInfo& m_info;
};
