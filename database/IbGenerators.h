#pragma once
// Generators of InterBase/Firebird tables with an auto-increment field: one
// per table, named after the table with "_GEN".
#include <QString>

bool IbGeneratorExists(const QString& databaseName, const QString& generatorName);
int GetIbGeneratorValue(const QString& generatorName, const QString& databaseName);
void DropIbTableGenerator(const QString& tableName, const QString& databaseName, bool force);
