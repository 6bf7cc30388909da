#pragma once
// The server object of Oracle databases: double-quoted table names, a
// sequence and a BEFORE INSERT trigger for an auto-increment field, catalogue
// queries of the schema owner of the logical database, a rename that moves
// the sequence and the trigger along, the change-history triggers built from
// the description, and the order and recompiling of dependent objects.
#include "database/ServerStoredObject.h"

class TOracleStoredObject : public TServerStoredObject {
public:
    TOracleStoredObject(const TTblInfoBase* info, bool ownsTblInfo, const QString& alias);
    ~TOracleStoredObject() override;

    QString GetSqlTemplate(int templateId) const override;
    QString CastFieldExpression(QString& expression, const TTblField* tblField, const TField* dataField) override;
    bool DropAllIndexes(bool withPrimary) override;
    bool RenameTable(const QString& newName) override;
    QString GetFieldTypeSql(const TTblField& field, const QString& columnName, bool select) override;
    QString GetObjectSqlName(const QString& name, int kind) const override;
    QString GetObjectCatalogName(const QString& name, int kind) const override;
    bool OrderDependentTypes(std::vector<TStoredObjectEntry>& list) override;
    void RecompileInvalidObjects(QStringList& report) override;
    bool IsObjectValid(const QString& createText) override;

    // The schema owning the tables, fixed at construction.
    QString SchemaOwner;

private:
    QString OwnerLiteral() const;
    QString BuildUpdateTriggerText() const;
    QString BuildDeleteTriggerText() const;
};
