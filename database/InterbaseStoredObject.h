#pragma once
// The server object of InterBase databases, which on our main database is
// Firebird 3 in dialect 3: its templates, its type conversion table, the
// generator and auto-increment trigger that a table's auto-increment field
// takes, named after the table.
#include "database/ServerStoredObject.h"

class TInterbaseStoredObject : public TServerStoredObject {
public:
    TInterbaseStoredObject(const TTblInfoBase* info, bool ownsTblInfo);
    ~TInterbaseStoredObject() override;

    QString GetSqlTemplate(int templateId) const override;
    // GEN_ID(generator, 1) gives the value after the step: the generator is
    // set one below the value asked for.
    QString BuildCreateSequence(const QString& name, qint64 startValue) override;
    QString BuildCreateGenerator(qint64 startValue, const QString& field) override;
    QString BuildSetGenerator(qint64 value) override;
    // Firebird 3 takes no DEFAULT in a value list: a row of nothing but
    // defaults is inserted with DEFAULT VALUES.
    QString BuildInsert(const QString& table, const QString& followUp) override;
    // The catalogue's default clause as the description's value: the
    // keyword dropped, a text literal unquoted.
    QString CatalogDefaultText(const QString& catalogText) const override;
    QString GetObjectSqlName(const QString& name, int kind) const override;
    // A row without a constraint is a plain index; the others are dropped as
    // constraints, and only when asked for.
    bool DropAllIndexes(bool withPrimary) override;
    QString GetObjectCatalogName(const QString& name, int kind) const override;
    // By copy: the new table with the rows, then the old one dropped.
    bool RenameTable(const QString& newName) override;
};
