// Statement texts of the server object's operations: which placeholders each
// operation fills with which names, and when there is nothing to run.
#include "configbase/TblInfoBase.h"
#include "common/SqlMacro.h"
#include "database/ServerStoredObject.h"
#include "database/SqlNames.h"
#include "database/XTableRecord.h"

namespace {

// Builds the SQL text of the server object's operations by filling numbered templates with names
// and values. A builder checks its names, picks the form of the table name its template needs and
// calls Build, which loads the template into SqlText, fills it, sets the names for the messages
// and returns the text; BuildCreateTableSql does the filling itself. SqlText, m_filled and the
// message names are shared, and what is left in them belongs to the text built last, so run one
// text before building the next. An empty result means there is nothing to run, and RunStatements
// answers true for it.
const QString TableNameKey = QStringLiteral("TABLE_NAME");
const QString ObjectNameKey = QStringLiteral("OBJECT_NAME");
const QString ConstraintKey = QStringLiteral("CONSTRAINT_NAME");
const QString IndexKey = QStringLiteral("INDEX_NAME");
const QString GeneratorKey = QStringLiteral("GENERATOR_NAME");
const QString FieldNameKey = QStringLiteral("FIELD_NAME");
// A key has to match the placeholder in the template letter for letter, so this spelling, like
// FIED_NAMES_TO further down, cannot be changed here alone.
const QString FieldNamesKey = QStringLiteral("FIED_NAMES");
const QString ValueKey = QStringLiteral("LOC_VAR");
const QString WhereKey = QStringLiteral("WHERE");

int ExistsTemplateOfKind(int kind)
{
    // The numbers are template ids for SelectOperation. A kind without one gives 0, which
    // BuildObjectExistsSql turns into an empty text, so a new kind needs its case here.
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
    // Comes before the two ways part, so table names and other values pass the same check.
    CheckSqlValue(value);
    if (PutsTableName(name, value)) {
        PutTableNameMacro(SqlText, name, value);
        return;
    }
    // The value is only marked here and kept in m_filled. Finish puts it in after the comment
    // markers are gone, so that a marker inside a value survives.
    MarkSqlMacro(SqlText, value, name, m_filled);
}

// Firebird's texts name the table bare, and its generator and triggers after
// it: the name and those made of it are written by the one rule of names.
// The other servers' texts quote the table themselves; a value given
// already quoted goes as it is.
bool TServerStoredObject::PutsTableName(const QString& macro, const QString& value) const
{
    // The last two keys come from BuildInsertToSql and BuildCopyTableSql. The TABLE_NEWNAME of a
    // rename is not among them and goes the marked way of Fill.
    return ServerKind == skInterbase && IsPlainSqlIdentifier(value) &&
           (macro == TableNameKey || macro == u"TABLE_NAME_TO" || macro == u"TABLE_COPY_NAME");
}

QString TServerStoredObject::Finish()
{
    // The template's own comment markers go; the values' stay as given.
    RemoveCommentMarkers(SqlText);
    SqlText = PutSqlValues(SqlText, m_filled);
    // Emptied for the next Build, which would otherwise carry this text's values along.
    m_filled.clear();
    return SqlText;
}

// Gives the name just as GetTableName does. BareTableName and FullTableName below also leave out
// the check on a file server, but first bring the name into the catalogue's or the SQL form.
QString TServerStoredObject::CheckedTableName() const
{
    if (!IsFileServer())
        CheckSqlTableName(GetTableName());
    return GetTableName();
}

// The name is converted before it is checked, so the check sees what will stand in the text.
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

// The form used for keys and indexes: on a file server the full name in quotes, elsewhere the
// plain checked one.
QString TServerStoredObject::TableNameText() const
{
    return IsFileServer() ? QuoteIdentifier(FullTableName()) : CheckedTableName();
}

QString TServerStoredObject::IndexFieldList(const TTblIndex& index) const
{
    // KeyFields parts its names by semicolons: "A; B" gives A and B, each in the form
    // SqlColumnName makes of it, joined by a comma. The trimmed name is checked before that
    // conversion.
    QStringList names = index.KeyFields.split(u';');
    for (QString& n : names) {
        n = n.trimmed();
        CheckSqlObjectName(n);
        n = SqlColumnName(n);
    }
    return names.join(u',');
}

// statement fills the SQL text, messages the operation's message texts; the same key may have
// different values in the two, such as a quoted table and its plain name. The callers' arguments
// are worked out before the call, so a name that fails its check there throws before a template is
// loaded.
QString TServerStoredObject::Build(int templateId, TSqlValues statement, TSqlValues messages)
{
    SelectOperation(templateId);
    for (const auto& [name, value] : statement)
        Fill(name, value);
    for (const auto& [name, value] : messages)
        SetMessageMacro(value, name);
    return Finish();
}

// Templates whose one placeholder is the table name.
QString TServerStoredObject::BuildTableOnly(int templateId, bool emptyWithoutTable)
{
    // Only a builder that passes true treats a missing table as nothing to do; for the others the
    // empty name goes on to CheckedTableName.
    if (emptyWithoutTable && GetTableName().isEmpty())
        return QString();
    const QString table = CheckedTableName();
    return Build(templateId, {{TableNameKey, table}}, {{TableNameKey, table}});
}

// Templates of a named object that is no part of a table.
QString TServerStoredObject::BuildObjectOnly(int templateId, const QString& name)
{
    // A name of blanks counts as none, but a name that goes on is used untrimmed.
    if (name.trimmed().isEmpty())
        return QString();
    CheckSqlObjectName(name);
    return Build(templateId, {{ObjectNameKey, name}}, {{ObjectNameKey, name}});
}

// Templates of a named object of the table.
QString TServerStoredObject::BuildTableObject(int templateId, const QString& name)
{
    // Only an empty name means nothing to do here; unlike in BuildObjectOnly, one of blanks goes
    // on to the check.
    if (name.isEmpty())
        return QString();
    const QString table = CheckedTableName();
    CheckSqlObjectName(name);
    return Build(templateId, {{TableNameKey, table}, {ObjectNameKey, name}},
                 {{TableNameKey, table}, {ObjectNameKey, name}});
}

// Catalogue queries of the table as the catalogue names it.
QString TServerStoredObject::BuildCatalogQuery(int templateId)
{
    // The messages get the catalogue's form too, not the name as GetTableName gives it.
    const QString table = BareTableName();
    return Build(templateId, {{TableNameKey, table}}, {{TableNameKey, table}});
}

// ---------------------------------------------------------------- tables

QString TServerStoredObject::BuildCreateTableSql(const TTblInfoBase* info)
{
    // With info given, the table is the one it names and the object's own name is not looked at.
    // Without it the object's name comes first, and the name in m_tblInfo only stands in for an
    // empty one.
    const TTblInfoBase* desc = info ? info : m_tblInfo;
    QString name;
    if (info)
        name = info->TableName.trimmed();
    else {
        name = GetTableName();
        if (name.isEmpty() && m_tblInfo)
            name = m_tblInfo->TableName.trimmed();
    }
    // On a file server the SQL form is made and quoted; elsewhere the name goes in as it is and
    // has to pass the check.
    if (IsFileServer())
        name = QuoteIdentifier(GetObjectSqlName(name, okTable));
    else
        CheckSqlTableName(name);

    SelectOperation(1);
    // The filling works on a copy, so SqlText keeps the unfilled template and nothing done to it
    // while the fields are described reaches this text.
    QString text = SqlText;
    // Follows the same rule as Fill, but puts the value in at once instead of marking it. Mind the
    // argument order: SubstituteSqlMacro takes the value before the key, PutTableNameMacro the key
    // before the value.
    auto fill = [&text, this](const QString& key, const QString& value) {
        CheckSqlValue(value);
        if (PutsTableName(key, value))
            PutTableNameMacro(text, key, value);
        else
            SubstituteSqlMacro(text, value, key);
    };
    fill(TableNameKey, name);
    QString fields;
    const TTblIndex* primary = nullptr;
    if (desc) {
        for (int i = 0; i < desc->Fields.Count(); ++i) {
            const TTblField* f = desc->Fields.GetItem(i);
            // Fields of any other kind are left out of the statement.
            if (TblFieldKind(*f) == 0)
                fields += BuildFieldDefinition(*f, desc);
        }
        primary = desc->Indexes.FindPrimary();
    }
    // The definitions are strung together as they come, so a comma after the last one has to go:
    // "a INT,b INT," becomes "a INT,b INT".
    if (fields.endsWith(u','))
        fields.chop(1);
    fill(QStringLiteral("FIELD_LIST"), fields);
    // Without a primary key both key placeholders are filled with empty text, so that neither is
    // left standing in the statement.
    const QString constraint = primary ? primary->IndexName.trimmed() : QString();
    CheckSqlObjectName(constraint);
    fill(QStringLiteral("CONSTRAINT_NAME"), constraint);
    fill(QStringLiteral("PK_FIELDLIST"), primary ? IndexFieldList(*primary) : QString());
    SetMessageMacro(name, TableNameKey);
    // Runs after the values are in, other than in Finish, so it goes over the field definitions
    // too.
    RemoveCommentMarkers(text);
    return text;
}

QString TServerStoredObject::BuildDropTableSql(const QString& name)
{
    // Without a name the object's own table is meant, quoted in the statement and plain in the
    // messages. A given name is the other way round: it goes into the statement as it is and is
    // quoted only for the messages, so the caller passes it in the form the server is to read.
    if (name.trimmed().isEmpty())
        return Build(10, {{TableNameKey, QuoteIdentifier(CheckedTableName())}}, {{TableNameKey, GetTableName()}});
    CheckSqlTableName(name);
    return Build(10, {{TableNameKey, name}}, {{TableNameKey, QuoteIdentifier(name)}});
}

QString TServerStoredObject::BuildClearTableSql()
{
    // The statement also gets the catalogue name of the table's delete trigger, which the messages
    // do not receive.
    const QString table = CheckedTableName();
    return Build(17, {{TableNameKey, table}, {ObjectNameKey, GetObjectCatalogName(GetTableName(), okDeleteTrigger)}},
                 {{TableNameKey, table}});
}

QString TServerStoredObject::BuildRenameTableSql(const QString& newName)
{
    if (newName.isEmpty())
        return QString();
    // Old and new name both go in the catalogue's form. The new one is checked on a file server
    // too, where BareTableName leaves its check out.
    const QString table = BareTableName();
    const QString target = GetObjectCatalogName(newName, okTable);
    CheckSqlTableName(target);
    const QString newKey = QStringLiteral("TABLE_NEWNAME");
    return Build(32, {{TableNameKey, table}, {newKey, target}}, {{TableNameKey, table}, {newKey, target}});
}

QString TServerStoredObject::BuildCopyTableSql(const QString& copyName, const QString& columnList)
{
    // copyName is checked whatever the server. columnList goes in as given, with no more than the
    // CheckSqlValue in Fill.
    const QString table = CheckedTableName();
    CheckSqlTableName(copyName);
    return Build(44,
                 {{TableNameKey, table},
                  {QStringLiteral("TABLE_COPY_NAME"), copyName},
                  {QStringLiteral("FIELD_LIST"), columnList}},
                 {{TableNameKey, table}});
}

// ---------------------------------------------------------------- keys and indexes

QString TServerStoredObject::BuildCreatePrimaryKeySql(const TTblIndex* index)
{
    // No index means no key to make. Further down the statement takes the table from
    // TableNameText, while the messages get the plain name.
    if (!index)
        return QString();
    const QString table = TableNameText();
    const QString constraint = index->IndexName.trimmed();
    CheckSqlObjectName(constraint);
    return Build(3,
                 {{TableNameKey, table}, {ConstraintKey, constraint},
                  {QStringLiteral("PK_FIELDLIST"), IndexFieldList(*index)}},
                 {{TableNameKey, GetTableName()}, {ConstraintKey, constraint}});
}

QString TServerStoredObject::BuildCreateIndexSql(const TTblIndex* index)
{
    if (!index)
        return QString();
    const QString table = TableNameText();
    const QString name = index->IndexName.trimmed();
    CheckSqlObjectName(name);
    // An index that is not unique puts a single blank where UNIQUE would stand, so the placeholder
    // is filled either way.
    return Build(4,
                 {{QStringLiteral("UNIQUE_TOKEN"), index->Unique ? QStringLiteral("UNIQUE") : QStringLiteral(" ")},
                  {IndexKey, name},
                  {TableNameKey, table},
                  {QStringLiteral("INDEX_FIELDLIST"), IndexFieldList(*index)}},
                 {{TableNameKey, GetTableName()}, {IndexKey, name}});
}

QString TServerStoredObject::BuildDropConstraintSql(const QString& name)
{
    if (name.isEmpty())
        return QString();
    const QString table = TableNameText();
    CheckSqlObjectName(name);
    return Build(11, {{TableNameKey, table}, {ConstraintKey, name}}, {{TableNameKey, table}, {ConstraintKey, name}});
}

QString TServerStoredObject::BuildDropPrimaryKeySql(const TTblIndex* index)
{
    // A null index and one with a blank name both end as an empty text, the second by way of
    // BuildDropConstraintSql.
    return index ? BuildDropConstraintSql(index->IndexName.trimmed()) : QString();
}

QString TServerStoredObject::BuildDropIndexByNameSql(const QString& name)
{
    if (GetTableName().isEmpty() || name.isEmpty())
        return QString();
    // Not the form BuildCreateIndexSql uses: off a file server the drop takes the catalogue's form
    // of the name, the creation the one from GetTableName.
    const QString table = IsFileServer() ? QuoteIdentifier(FullTableName()) : BareTableName();
    CheckSqlObjectName(name);
    return Build(12, {{TableNameKey, table}, {IndexKey, name}}, {{TableNameKey, table}, {IndexKey, name}});
}

QString TServerStoredObject::BuildDropIndexSql(const TTblIndex* index)
{
    return index ? BuildDropIndexByNameSql(index->IndexName.trimmed()) : QString();
}

QString TServerStoredObject::BuildIndexListSql() { return BuildCatalogQuery(18); }

// ---------------------------------------------------------------- generators and sequences

QString TServerStoredObject::BuildCreateSequence(const QString& name, qint64 startValue)
{
    if (name.isEmpty())
        return QString();
    CheckSqlObjectName(name);
    // The start value goes in as decimal digits, a negative one with its sign.
    return Build(5, {{GeneratorKey, name}, {ValueKey, QString::number(startValue)}}, {{GeneratorKey, name}});
}

QString TServerStoredObject::BuildCreateGenerator(qint64 startValue, const QString& field)
{
    if (GetTableName().isEmpty())
        return QString();
    // field only decides whether there is anything to build and is not put into the statement.
    // When it is empty, the table's own auto-increment field is asked for instead.
    if ((field.isEmpty() ? GetAutoIncFieldName() : field).isEmpty())
        return QString();
    const QString table = CheckedTableName();
    // The statement gets the table name alone; the generator's name goes only to the messages.
    return Build(7, {{TableNameKey, table}, {ValueKey, QString::number(startValue)}},
                 {{GeneratorKey, GetObjectCatalogName(QString(), okTableGenerator)}, {TableNameKey, table}});
}

QString TServerStoredObject::BuildSetGenerator(qint64 value)
{
    const QString table = CheckedTableName();
    const QString generator = GetObjectCatalogName(QString(), okTableGenerator);
    // Here the generator's name is a value of the statement too, unlike in BuildCreateGenerator
    // and BuildDropGeneratorSql.
    return Build(8, {{TableNameKey, table}, {GeneratorKey, generator}, {ValueKey, QString::number(value)}},
                 {{GeneratorKey, generator}, {TableNameKey, table}});
}

QString TServerStoredObject::BuildDropSequenceSql(const QString& name)
{
    if (name.isEmpty())
        return QString();
    CheckSqlObjectName(name);
    return Build(13, {{GeneratorKey, name}}, {{GeneratorKey, name}});
}

QString TServerStoredObject::BuildDropGeneratorSql()
{
    // A table without an auto-increment field is taken to have no generator, so there is nothing
    // to drop.
    if (GetTableName().isEmpty() || GetAutoIncFieldName().isEmpty())
        return QString();
    const QString table = CheckedTableName();
    return Build(15, {{TableNameKey, table}},
                 {{GeneratorKey, GetObjectCatalogName(QString(), okTableGenerator)}, {TableNameKey, table}});
}

// ---------------------------------------------------------------- auto-increment

QString TServerStoredObject::BuildAutoIncTriggerSql(const QString& field)
{
    // A field of blanks is not empty, so it does not fall back to the table's own: trimmed, it
    // leaves nothing and the result is an empty text.
    const QString name = field.isEmpty() ? GetAutoIncFieldName() : field.trimmed();
    if (name.isEmpty())
        return QString();
    const QString table = CheckedTableName();
    CheckSqlObjectName(name);
    return Build(9, {{TableNameKey, table}, {FieldNameKey, SqlColumnName(name)}}, {{TableNameKey, table}});
}

QString TServerStoredObject::BuildDropAutoIncTriggerSql() { return BuildTableOnly(16); }

QString TServerStoredObject::BuildDisableAutoIncSql() { return BuildTableOnly(42); }

QString TServerStoredObject::BuildEnableAutoIncSql() { return BuildTableOnly(46); }

QString TServerStoredObject::BuildMaxAutoIncSql(const QString& field)
{
    // There is no fall-back to GetAutoIncFieldName here; the caller has to name the field.
    if (field.isEmpty())
        return QString();
    return Build(37,
                 {{TableNameKey, GetTableReference(CheckedTableName(), QString())},
                  {FieldNameKey, GetColumnReference(field, QString(), false, QString())}},
                 {{TableNameKey, GetTableName()}});
}

QString TServerStoredObject::BuildDatabaseAutoIncSql()
{
    // The InterBase text names the table's generator after the table, which
    // a quoted table reference cannot be part of.
    const QString table = ServerKind == skOracle || ServerKind == skInterbase
                              ? FullTableName()
                              : GetTableReference(CheckedTableName(), QString());
    return Build(38,
                 {{TableNameKey, table},
                  {FieldNameKey, GetColumnReference(GetAutoIncFieldName(), QString(), false, QString())}},
                 {{TableNameKey, GetTableName()}});
}

QString TServerStoredObject::BuildConnectionAutoIncSql()
{
    // Takes the full name whatever the server, where BuildDatabaseAutoIncSql does so only for
    // Oracle and InterBase.
    return Build(40,
                 {{TableNameKey, FullTableName()},
                  {FieldNameKey, GetColumnReference(GetAutoIncFieldName(), QString(), false, QString())}},
                 {{TableNameKey, GetTableName()}});
}

QString TServerStoredObject::BuildNextAutoIncSql()
{
    const QString table = CheckedTableName();
    const QString field = GetAutoIncFieldName();
    // Checked before SqlColumnName converts it. Unlike in BuildAutoIncTriggerSql there is no early
    // return, so the empty name of a table without such a field goes on to the check.
    CheckSqlObjectName(field);
    return Build(43, {{TableNameKey, table}, {FieldNameKey, SqlColumnName(field)}}, {{TableNameKey, table}});
}

QString TServerStoredObject::BuildAutoIncFieldSql()
{
    // Attempt binds this value to a parameter called object_name, and does so only when the query
    // is opened. Open it before BuildTriggerListSql or this method is called for another table, or
    // the wrong name is bound.
    ObjectNameParam = BareTableName();
    return BuildCatalogQuery(45);
}

// ---------------------------------------------------------------- triggers

QString TServerStoredObject::BuildDropTriggerSql(const QString& name) { return BuildTableObject(14, name); }

QString TServerStoredObject::BuildUpdateTriggerSql() { return BuildTableOnly(28); }

QString TServerStoredObject::BuildDropUpdateTriggerSql() { return BuildTableOnly(29); }

QString TServerStoredObject::BuildDeleteTriggerSql() { return BuildTableOnly(30); }

QString TServerStoredObject::BuildDropDeleteTriggerSql() { return BuildTableOnly(31); }

QString TServerStoredObject::BuildTriggerListSql()
{
    // As in BuildAutoIncFieldSql, the name is offered both ways, as a value in the text and as the
    // parameter bound by Attempt.
    ObjectNameParam = BareTableName();
    return BuildCatalogQuery(49);
}

QString TServerStoredObject::BuildEnableTriggerSql(const QString& name)
{
    // The table is looked at first, so without one the trigger's name is not even checked.
    // BuildDropTriggerSql has no such way out.
    return GetTableName().isEmpty() ? QString() : BuildTableObject(50, name);
}

QString TServerStoredObject::BuildDisableTriggerSql(const QString& name)
{
    return GetTableName().isEmpty() ? QString() : BuildTableObject(51, name);
}

// The true makes a missing table a case of nothing to do, here as in the disabling counterpart;
// the single-table triggers above go without it.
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
    // Only a table's name is brought into the catalogue's form. For the other kinds the caller
    // must pass the name as the catalogue holds it.
    const QString object = kind == okTable ? GetObjectCatalogName(name, okTable) : name;
    // The catalogue is searched for the name inside a string literal.
    CheckSqlObjectName(object);
    return Build(id, {{ObjectNameKey, object}}, {{ObjectNameKey, object}, {TableNameKey, GetTableName()}});
}

QString TServerStoredObject::BuildTableExistsSql(const QString& name)
{
    // An empty name asks about the object's own table. Either name is then converted by
    // BuildObjectExistsSql, so it need not be in the catalogue's form yet.
    return BuildObjectExistsSql(name.isEmpty() ? GetTableName() : name, okTable);
}

// There are no names to fill, yet going through Build selects the operation and its messages and
// strips the template's comment markers.
QString TServerStoredObject::BuildTableListSql() { return Build(35, {}, {}); }

QString TServerStoredObject::BuildColumnListSql() { return BuildCatalogQuery(36); }

QString TServerStoredObject::BuildFieldPropertiesSql() { return BuildCatalogQuery(39); }

// ---------------------------------------------------------------- rows

QString TServerStoredObject::BuildInsertToSql(const QString& table, const QString& fields)
{
    // Gives only the first half of a statement: BuildInsertSelectSql appends the SELECT to it.
    // Table and fields go in as given, with no check beyond the one in Fill.
    return Build(48, {{QStringLiteral("TABLE_NAME_TO"), table}, {QStringLiteral("FIED_NAMES_TO"), fields}},
                 {{TableNameKey, table}});
}

QString TServerStoredObject::BuildInsertSelectSql(const QString& sourceTable, const QString& sourceFields,
                                                  const QString& targetTable, const QString& targetFields,
                                                  const QString& condition)
{
    const QString target = targetTable.isEmpty() ? CheckedTableName() : targetTable;
    // Has to be built before the INSERT part: both go through Build, and the operation and
    // messages left for the run are then those of the INSERT.
    const QString select = MakeSelectSql(sourceFields, sourceTable, condition);
    // Without target fields the source's names serve on both sides, which needs columns of the
    // same names in the target.
    return BuildInsertToSql(target, targetFields.isEmpty() ? sourceFields : targetFields) + select;
}

QString TServerStoredObject::BuildInsertValuesSql(const QString& table, const QString& fields, const QString& values,
                                                  const QString& followUp)
{
    const QString target = table.isEmpty() ? CheckedTableName() : table;
    // followUp travels with the INSERT: "SELECT 1" goes in as ";SELECT 1", and as RunStatements
    // splits only at "$#", both reach the engine as one text. A blank followUp leaves out the
    // semicolon too.
    return Build(63,
                 {{QStringLiteral("VALUES"), values},
                  {FieldNamesKey, fields},
                  {TableNameKey, target},
                  {QStringLiteral("SELECT"), followUp.trimmed().isEmpty() ? QString() : u';' + followUp}},
                 {{TableNameKey, target}});
}

QString TServerStoredObject::BuildInsert(const QString& table, const QString& followUp)
{
    // Adds a row of defaults by naming one field with the value DEFAULT; the columns not named
    // take their defaults by the rules of SQL. The first field whose SubType is not 15 serves.
    // Without a table description or such a field the text is empty.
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
    // A given table is used as it comes, so the caller answers for its form; only the object's own
    // name is checked here. Clauses passed empty still fill their placeholders, with empty text.
    const QString source = table.isEmpty() ? CheckedTableName() : table;
    return Build(64,
                 {{TableNameKey, source},
                  {FieldNamesKey, fields},
                  {WhereKey, condition},
                  {QStringLiteral("GROUP_BY"), grouping},
                  {QStringLiteral("HAVING"), groupCondition},
                  {QStringLiteral("ORDER_BY"), order}},
                 {{TableNameKey, source}});
}

QString TServerStoredObject::BuildCountSql(const QString& table, const QString& condition)
{
    // Follows the same rule for the table as MakeSelectSql. Without a condition the WHERE
    // placeholder is filled with empty text.
    const QString source = table.isEmpty() ? CheckedTableName() : table;
    return Build(65, {{TableNameKey, source}, {WhereKey, condition}}, {{TableNameKey, source}});
}
