// Statement texts of the server object's operations: which placeholders each
// operation fills with which names, and when there is nothing to run.
#include "configbase/TblInfoBase.h"
#include "common/SqlMacro.h"
#include "database/ServerStoredObject.h"
#include "database/XTableRecord.h"

namespace {

const QString TableNameKey = QStringLiteral("TABLE_NAME");

int ExistsTemplateOfKind(int kind)
{
    switch (kind) {
    case okTable: return 19;
    case okView: return 20;
    case okTrigger: return 21;
    case okSequence: return 22;
    case okIndex: return 23;
    case okConstraint: return 24;
    case okProcedure: return 54;
    case okFunction: return 55;
    case okAnyObject: return 66;
    case okType: return 68;
    default: return 0;
    }
}

}  // namespace

// ---------------------------------------------------------------- helpers

void TServerStoredObject::Fill(const QString& name, const QString& value)
{
    CheckSqlValue(value);
    SubstituteSqlMacro(SqlText, value, name);
}

QString TServerStoredObject::Finish()
{
    RemoveCommentMarkers(SqlText);
    return SqlText;
}

QString TServerStoredObject::CheckedTableName() const
{
    if (!IsFileServer())
        CheckSqlTableName(GetTableName());
    return GetTableName();
}

QString TServerStoredObject::BareTableName() const
{
    const QString name = GetObjectCatalogName(GetTableName(), okTable);
    if (!IsFileServer())
        CheckSqlTableName(name);
    return name;
}

QString TServerStoredObject::FullTableName() const
{
    const QString name = GetObjectSqlName(GetTableName(), okTable);
    if (!IsFileServer())
        CheckSqlTableName(name);
    return name;
}

QString TServerStoredObject::TableNameText() const
{
    return IsFileServer() ? QuoteIdentifier(FullTableName()) : CheckedTableName();
}

QString TServerStoredObject::IndexFieldList(const TTblIndex& index) const
{
    QStringList names = index.KeyFields.split(u';');
    for (QString& n : names) {
        n = n.trimmed();
        CheckSqlObjectName(n);
    }
    return names.join(u',');
}

// Templates whose one placeholder is the table name.
QString TServerStoredObject::BuildTableOnly(int templateId, bool emptyWithoutTable)
{
    if (emptyWithoutTable && GetTableName().isEmpty())
        return QString();
    const QString table = CheckedTableName();
    SelectOperation(templateId);
    Fill(TableNameKey, table);
    SetMessageMacro(table, TableNameKey);
    return Finish();
}

// Templates of a named object that is no part of a table.
QString TServerStoredObject::BuildObjectOnly(int templateId, const QString& name)
{
    if (name.trimmed().isEmpty())
        return QString();
    CheckSqlObjectName(name);
    SelectOperation(templateId);
    Fill(QStringLiteral("OBJECT_NAME"), name);
    SetMessageMacro(name, QStringLiteral("OBJECT_NAME"));
    return Finish();
}

// Templates of a named object of the table.
QString TServerStoredObject::BuildTableObject(int templateId, const QString& name)
{
    if (name.isEmpty())
        return QString();
    const QString table = CheckedTableName();
    CheckSqlObjectName(name);
    SelectOperation(templateId);
    Fill(TableNameKey, table);
    Fill(QStringLiteral("OBJECT_NAME"), name);
    SetMessageMacro(table, TableNameKey);
    SetMessageMacro(name, QStringLiteral("OBJECT_NAME"));
    return Finish();
}

// ---------------------------------------------------------------- tables

QString TServerStoredObject::BuildCreateTableSql(const TTblInfoBase* info)
{
    const TTblInfoBase* desc = info ? info : m_tblInfo;
    QString name;
    if (info)
        name = info->TableName.trimmed();
    else {
        name = GetTableName();
        if (name.isEmpty() && m_tblInfo)
            name = m_tblInfo->TableName.trimmed();
    }
    if (IsFileServer())
        name = QuoteIdentifier(GetObjectSqlName(name, okTable));
    else
        CheckSqlTableName(name);

    SelectOperation(1);
    QString text = SqlText;
    auto fill = [&text](const QString& key, const QString& value) {
        CheckSqlValue(value);
        SubstituteSqlMacro(text, value, key);
    };
    fill(TableNameKey, name);
    QString fields;
    const TTblIndex* primary = nullptr;
    if (desc) {
        for (int i = 0; i < desc->Fields.Count(); ++i) {
            const TTblField* f = desc->Fields.GetItem(i);
            if (TblFieldKind(*f) == 0)
                fields += BuildFieldDefinition(*f, desc);
        }
        primary = desc->Indexes.FindPrimary();
    }
    if (fields.endsWith(u','))
        fields.chop(1);
    fill(QStringLiteral("FIELD_LIST"), fields);
    const QString constraint = primary ? primary->IndexName.trimmed() : QString();
    CheckSqlObjectName(constraint);
    fill(QStringLiteral("CONSTRAINT_NAME"), constraint);
    fill(QStringLiteral("PK_FIELDLIST"), primary ? IndexFieldList(*primary) : QString());
    SetMessageMacro(name, TableNameKey);
    RemoveCommentMarkers(text);
    return text;
}

QString TServerStoredObject::BuildDropTableSql(const QString& name)
{
    QString statementName;
    QString messageName;
    if (name.trimmed().isEmpty()) {
        statementName = QuoteIdentifier(CheckedTableName());
        messageName = GetTableName();
    } else {
        CheckSqlTableName(name);
        statementName = name;
        messageName = QuoteIdentifier(name);
    }
    SelectOperation(10);
    Fill(TableNameKey, statementName);
    SetMessageMacro(messageName, TableNameKey);
    return Finish();
}

QString TServerStoredObject::BuildClearTableSql()
{
    const QString table = CheckedTableName();
    const QString deleteTrigger = GetObjectCatalogName(GetTableName(), okDeleteTrigger);
    SelectOperation(17);
    Fill(TableNameKey, table);
    Fill(QStringLiteral("OBJECT_NAME"), deleteTrigger);
    SetMessageMacro(table, TableNameKey);
    return Finish();
}

QString TServerStoredObject::BuildRenameTableSql(const QString& newName)
{
    if (newName.isEmpty())
        return QString();
    const QString table = BareTableName();
    const QString target = GetObjectCatalogName(newName, okTable);
    CheckSqlTableName(target);
    SelectOperation(32);
    Fill(TableNameKey, table);
    Fill(QStringLiteral("TABLE_NEWNAME"), target);
    SetMessageMacro(table, TableNameKey);
    SetMessageMacro(target, QStringLiteral("TABLE_NEWNAME"));
    return Finish();
}

QString TServerStoredObject::BuildCopyTableSql(const QString& copyName, const QString& columnList)
{
    const QString table = CheckedTableName();
    CheckSqlTableName(copyName);
    SelectOperation(44);
    Fill(TableNameKey, table);
    Fill(QStringLiteral("TABLE_COPY_NAME"), copyName);
    Fill(QStringLiteral("FIELD_LIST"), columnList);
    SetMessageMacro(table, TableNameKey);
    return Finish();
}

// ---------------------------------------------------------------- keys and indexes

QString TServerStoredObject::BuildCreatePrimaryKeySql(const TTblIndex* index)
{
    if (!index)
        return QString();
    const QString table = TableNameText();
    const QString constraint = index->IndexName.trimmed();
    CheckSqlObjectName(constraint);
    const QString fields = IndexFieldList(*index);
    SelectOperation(3);
    Fill(TableNameKey, table);
    Fill(QStringLiteral("CONSTRAINT_NAME"), constraint);
    Fill(QStringLiteral("PK_FIELDLIST"), fields);
    SetMessageMacro(GetTableName(), TableNameKey);
    SetMessageMacro(constraint, QStringLiteral("CONSTRAINT_NAME"));
    return Finish();
}

QString TServerStoredObject::BuildCreateIndexSql(const TTblIndex* index)
{
    if (!index)
        return QString();
    const QString table = TableNameText();
    const QString name = index->IndexName.trimmed();
    CheckSqlObjectName(name);
    const QString fields = IndexFieldList(*index);
    SelectOperation(4);
    Fill(QStringLiteral("UNIQUE_TOKEN"), index->Unique ? QStringLiteral("UNIQUE") : QStringLiteral(" "));
    Fill(QStringLiteral("INDEX_NAME"), name);
    Fill(TableNameKey, table);
    Fill(QStringLiteral("INDEX_FIELDLIST"), fields);
    SetMessageMacro(GetTableName(), TableNameKey);
    SetMessageMacro(name, QStringLiteral("INDEX_NAME"));
    return Finish();
}

QString TServerStoredObject::BuildDropConstraintSql(const QString& name)
{
    if (name.isEmpty())
        return QString();
    const QString table = TableNameText();
    CheckSqlObjectName(name);
    SelectOperation(11);
    Fill(TableNameKey, table);
    Fill(QStringLiteral("CONSTRAINT_NAME"), name);
    SetMessageMacro(table, TableNameKey);
    SetMessageMacro(name, QStringLiteral("CONSTRAINT_NAME"));
    return Finish();
}

QString TServerStoredObject::BuildDropPrimaryKeySql(const TTblIndex* index)
{
    return index ? BuildDropConstraintSql(index->IndexName.trimmed()) : QString();
}

QString TServerStoredObject::BuildDropIndexByNameSql(const QString& name)
{
    if (GetTableName().isEmpty() || name.isEmpty())
        return QString();
    const QString table = IsFileServer() ? QuoteIdentifier(FullTableName()) : BareTableName();
    CheckSqlObjectName(name);
    SelectOperation(12);
    Fill(TableNameKey, table);
    Fill(QStringLiteral("INDEX_NAME"), name);
    SetMessageMacro(table, TableNameKey);
    SetMessageMacro(name, QStringLiteral("INDEX_NAME"));
    return Finish();
}

QString TServerStoredObject::BuildDropIndexSql(const TTblIndex* index)
{
    return index ? BuildDropIndexByNameSql(index->IndexName.trimmed()) : QString();
}

QString TServerStoredObject::BuildIndexListSql()
{
    const QString table = BareTableName();
    SelectOperation(18);
    Fill(TableNameKey, table);
    SetMessageMacro(table, TableNameKey);
    return Finish();
}

// ---------------------------------------------------------------- generators and sequences

QString TServerStoredObject::BuildCreateSequence(const QString& name, qint64 startValue)
{
    if (name.isEmpty())
        return QString();
    CheckSqlObjectName(name);
    SelectOperation(5);
    Fill(QStringLiteral("GENERATOR_NAME"), name);
    Fill(QStringLiteral("LOC_VAR"), QString::number(startValue));
    SetMessageMacro(name, QStringLiteral("GENERATOR_NAME"));
    return Finish();
}

QString TServerStoredObject::BuildCreateGenerator(qint64 startValue, const QString& field)
{
    if (GetTableName().isEmpty())
        return QString();
    if ((field.isEmpty() ? GetAutoIncFieldName() : field).isEmpty())
        return QString();
    const QString table = CheckedTableName();
    const QString generator = GetObjectCatalogName(QString(), okTableGenerator);
    SelectOperation(7);
    Fill(TableNameKey, table);
    Fill(QStringLiteral("LOC_VAR"), QString::number(startValue));
    SetMessageMacro(generator, QStringLiteral("GENERATOR_NAME"));
    SetMessageMacro(table, TableNameKey);
    return Finish();
}

QString TServerStoredObject::BuildSetGenerator(qint64 value)
{
    const QString table = CheckedTableName();
    const QString generator = GetObjectCatalogName(QString(), okTableGenerator);
    SelectOperation(8);
    Fill(TableNameKey, table);
    Fill(QStringLiteral("GENERATOR_NAME"), generator);
    Fill(QStringLiteral("LOC_VAR"), QString::number(value));
    SetMessageMacro(generator, QStringLiteral("GENERATOR_NAME"));
    SetMessageMacro(table, TableNameKey);
    return Finish();
}

QString TServerStoredObject::BuildDropSequenceSql(const QString& name)
{
    if (name.isEmpty())
        return QString();
    CheckSqlObjectName(name);
    SelectOperation(13);
    Fill(QStringLiteral("GENERATOR_NAME"), name);
    SetMessageMacro(name, QStringLiteral("GENERATOR_NAME"));
    return Finish();
}

QString TServerStoredObject::BuildDropGeneratorSql()
{
    if (GetTableName().isEmpty() || GetAutoIncFieldName().isEmpty())
        return QString();
    const QString table = CheckedTableName();
    const QString generator = GetObjectCatalogName(QString(), okTableGenerator);
    SelectOperation(15);
    Fill(TableNameKey, table);
    SetMessageMacro(generator, QStringLiteral("GENERATOR_NAME"));
    SetMessageMacro(table, TableNameKey);
    return Finish();
}

// ---------------------------------------------------------------- auto-increment

QString TServerStoredObject::BuildAutoIncTriggerSql(const QString& field)
{
    const QString name = field.isEmpty() ? GetAutoIncFieldName() : field.trimmed();
    if (name.isEmpty())
        return QString();
    const QString table = CheckedTableName();
    CheckSqlObjectName(name);
    SelectOperation(9);
    Fill(TableNameKey, table);
    Fill(QStringLiteral("FIELD_NAME"), name);
    SetMessageMacro(table, TableNameKey);
    return Finish();
}

QString TServerStoredObject::BuildDropAutoIncTriggerSql() { return BuildTableOnly(16); }

QString TServerStoredObject::BuildDisableAutoIncSql() { return BuildTableOnly(42); }

QString TServerStoredObject::BuildEnableAutoIncSql() { return BuildTableOnly(46); }

QString TServerStoredObject::BuildMaxAutoIncSql(const QString& field)
{
    if (field.isEmpty())
        return QString();
    const QString table = GetTableReference(CheckedTableName(), QString());
    SelectOperation(37);
    Fill(TableNameKey, table);
    Fill(QStringLiteral("FIELD_NAME"), GetColumnReference(field, QString(), false, QString()));
    SetMessageMacro(GetTableName(), TableNameKey);
    return Finish();
}

QString TServerStoredObject::BuildDatabaseAutoIncSql()
{
    // The InterBase text names the table's generator after the table, which
    // a quoted table reference cannot be part of.
    const QString table = ServerKind == skOracle || ServerKind == skInterbase
                              ? FullTableName()
                              : GetTableReference(CheckedTableName(), QString());
    const QString field = GetColumnReference(GetAutoIncFieldName(), QString(), false, QString());
    SelectOperation(38);
    Fill(TableNameKey, table);
    Fill(QStringLiteral("FIELD_NAME"), field);
    SetMessageMacro(GetTableName(), TableNameKey);
    return Finish();
}

QString TServerStoredObject::BuildConnectionAutoIncSql()
{
    const QString table = FullTableName();
    const QString field = GetColumnReference(GetAutoIncFieldName(), QString(), false, QString());
    SelectOperation(40);
    Fill(TableNameKey, table);
    Fill(QStringLiteral("FIELD_NAME"), field);
    SetMessageMacro(GetTableName(), TableNameKey);
    return Finish();
}

QString TServerStoredObject::BuildNextAutoIncSql()
{
    const QString table = CheckedTableName();
    const QString field = GetAutoIncFieldName();
    CheckSqlObjectName(field);
    SelectOperation(43);
    Fill(TableNameKey, table);
    Fill(QStringLiteral("FIELD_NAME"), field);
    SetMessageMacro(table, TableNameKey);
    return Finish();
}

QString TServerStoredObject::BuildAutoIncFieldSql()
{
    const QString table = BareTableName();
    SelectOperation(45);
    Fill(TableNameKey, table);
    ObjectNameParam = table;
    SetMessageMacro(table, TableNameKey);
    return Finish();
}

// ---------------------------------------------------------------- triggers

QString TServerStoredObject::BuildDropTriggerSql(const QString& name) { return BuildTableObject(14, name); }

QString TServerStoredObject::BuildUpdateTriggerSql() { return BuildTableOnly(28); }

QString TServerStoredObject::BuildDropUpdateTriggerSql() { return BuildTableOnly(29); }

QString TServerStoredObject::BuildDeleteTriggerSql() { return BuildTableOnly(30); }

QString TServerStoredObject::BuildDropDeleteTriggerSql() { return BuildTableOnly(31); }

QString TServerStoredObject::BuildTriggerListSql()
{
    const QString table = BareTableName();
    SelectOperation(49);
    Fill(TableNameKey, table);
    ObjectNameParam = table;
    SetMessageMacro(table, TableNameKey);
    return Finish();
}

QString TServerStoredObject::BuildEnableTriggerSql(const QString& name)
{
    return GetTableName().isEmpty() ? QString() : BuildTableObject(50, name);
}

QString TServerStoredObject::BuildDisableTriggerSql(const QString& name)
{
    return GetTableName().isEmpty() ? QString() : BuildTableObject(51, name);
}

QString TServerStoredObject::BuildEnableAllTriggersSql() { return BuildTableOnly(61, true); }

QString TServerStoredObject::BuildDisableAllTriggersSql() { return BuildTableOnly(62, true); }

// ---------------------------------------------------------------- stored objects

QString TServerStoredObject::BuildDropProcedureSql(const QString& name) { return BuildObjectOnly(53, name); }

QString TServerStoredObject::BuildDropFunctionSql(const QString& name) { return BuildObjectOnly(59, name); }

QString TServerStoredObject::BuildDropViewSql(const QString& name) { return BuildObjectOnly(60, name); }

QString TServerStoredObject::BuildDropTypeSql(const QString& name) { return BuildObjectOnly(67, name); }

// ---------------------------------------------------------------- catalogue

QString TServerStoredObject::BuildObjectExistsSql(const QString& name, int kind)
{
    const int id = ExistsTemplateOfKind(kind);
    if (id == 0)
        return QString();
    const QString object = kind == okTable ? GetObjectCatalogName(name, okTable) : name;
    // The catalogue is searched for the name inside a string literal.
    CheckSqlObjectName(object);
    SelectOperation(id);
    Fill(QStringLiteral("OBJECT_NAME"), object);
    SetMessageMacro(object, QStringLiteral("OBJECT_NAME"));
    SetMessageMacro(GetTableName(), TableNameKey);
    return Finish();
}

QString TServerStoredObject::BuildTableExistsSql(const QString& name)
{
    return BuildObjectExistsSql(name.isEmpty() ? GetTableName() : name, okTable);
}

QString TServerStoredObject::BuildTableListSql()
{
    SelectOperation(35);
    return Finish();
}

QString TServerStoredObject::BuildColumnListSql()
{
    const QString table = BareTableName();
    SelectOperation(36);
    Fill(TableNameKey, table);
    SetMessageMacro(table, TableNameKey);
    return Finish();
}

QString TServerStoredObject::BuildFieldPropertiesSql()
{
    const QString table = BareTableName();
    SelectOperation(39);
    Fill(TableNameKey, table);
    SetMessageMacro(table, TableNameKey);
    return Finish();
}

// ---------------------------------------------------------------- rows

QString TServerStoredObject::BuildInsertToSql(const QString& table, const QString& fields)
{
    SelectOperation(48);
    Fill(QStringLiteral("TABLE_NAME_TO"), table);
    Fill(QStringLiteral("FIED_NAMES_TO"), fields);
    SetMessageMacro(table, TableNameKey);
    return Finish();
}

QString TServerStoredObject::BuildInsertSelectSql(const QString& sourceTable, const QString& sourceFields,
                                                  const QString& targetTable, const QString& targetFields,
                                                  const QString& condition)
{
    const QString target = targetTable.isEmpty() ? CheckedTableName() : targetTable;
    const QString select = MakeSelectSql(sourceFields, sourceTable, condition);
    return BuildInsertToSql(target, targetFields.isEmpty() ? sourceFields : targetFields) + select;
}

QString TServerStoredObject::BuildInsertValuesSql(const QString& table, const QString& fields, const QString& values,
                                                  const QString& followUp)
{
    const QString target = table.isEmpty() ? CheckedTableName() : table;
    SelectOperation(63);
    Fill(QStringLiteral("VALUES"), values);
    Fill(QStringLiteral("FIED_NAMES"), fields);
    Fill(TableNameKey, target);
    Fill(QStringLiteral("SELECT"), followUp.trimmed().isEmpty() ? QString() : u';' + followUp);
    SetMessageMacro(target, TableNameKey);
    return Finish();
}

QString TServerStoredObject::BuildInsert(const QString& table, const QString& followUp)
{
    const TTblField* first = nullptr;
    for (int i = 0; m_tblInfo && i < m_tblInfo->Fields.Count() && !first; ++i)
        if (m_tblInfo->Fields.GetItem(i)->SubType != 15)
            first = m_tblInfo->Fields.GetItem(i);
    if (!first)
        return QString();
    return BuildInsertValuesSql(table, GetColumnReference(first->FieldName, QString(), false, QString()),
                                QStringLiteral("DEFAULT"), followUp);
}

QString TServerStoredObject::MakeSelectSql(const QString& fields, const QString& table, const QString& condition,
                                           const QString& grouping, const QString& groupCondition,
                                           const QString& order)
{
    const QString source = table.isEmpty() ? CheckedTableName() : table;
    SelectOperation(64);
    Fill(TableNameKey, source);
    Fill(QStringLiteral("FIED_NAMES"), fields);
    Fill(QStringLiteral("WHERE"), condition);
    Fill(QStringLiteral("GROUP_BY"), grouping);
    Fill(QStringLiteral("HAVING"), groupCondition);
    Fill(QStringLiteral("ORDER_BY"), order);
    SetMessageMacro(source, TableNameKey);
    return Finish();
}

QString TServerStoredObject::BuildCountSql(const QString& table, const QString& condition)
{
    const QString source = table.isEmpty() ? CheckedTableName() : table;
    SelectOperation(65);
    Fill(TableNameKey, source);
    Fill(QStringLiteral("WHERE"), condition);
    SetMessageMacro(source, TableNameKey);
    return Finish();
}
