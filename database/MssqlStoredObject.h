#pragma once
// The server object of MS SQL Server databases: bracket quoting, the "dbo."
// owner of table names, identity columns in place of generators, and the
// change-history triggers built from the table's description.
#include "database/ServerStoredObject.h"

class TMssqlStoredObject : public TServerStoredObject {
public:
    TMssqlStoredObject(const TTblInfoBase* info, bool ownsTblInfo);
    ~TMssqlStoredObject() override;

    QString GetSqlTemplate(int templateId) const override;
    QString QuoteIdentifier(const QString& name) const override;
    QString CastFieldExpression(QString& expression, const TTblField* tblField, const TField* dataField) override;
    bool DropAllIndexes(bool withPrimary) override;
    QString GetFieldTypeSql(const TTblField& field, const QString& columnName, bool select) override;
    // An identity column keeps its own counter.
    void SyncGenerator(qint64 currentValue, const QString& field) override;
    QString GetObjectSqlName(const QString& name, int kind) const override;
    QString GetObjectCatalogName(const QString& name, int kind) const override;

protected:
    QString UpdateTriggerRefusal() const override;

private:
    QString BuildUpdateTriggerText() const;
    QString BuildDeleteTriggerText() const;
};
