#include "database/InterbaseStoredObject.h"

#include "configbase/TblInfoBase.h"
#include "database/SqlNames.h"

#include <QRegularExpression>
#include <QScopeGuard>

namespace {

// Dialect 3 keeps no time in DATE: date fields are TIMESTAMP columns. A
// NUMERIC of more than nine digits is kept as INT64, which the structure
// query reports as INT64 of sub-type 1.
const TTypeConversion InterbaseTypes[] = {
    {"INT", 3, 0, 15, -1, 0, "", 0, 0},
    {"DOUBLE PRECISION", 6, 0, 10, -1, 0, "DOUBLE", 0, 0},
    {"FLOAT", 6, 0, 2, -1, 0, "FLOAT", 0, 0},
    {"INT", 3, 0, 11, -1, 0, "LONG", 0, 0},
    {"INT", 3, 0, 17, -1, 0, "", 0, 0},
    {"SMALLINT", 2, 0, 12, -1, 0, "SHORT", 0, 0},
    {"DOUBLE PRECISION", 7, 0, 14, -1, 0, "DOUBLE", 0, 0},
    {"INTEGER", 2, 0, 1, -1, 0, "SHORT", 0, 0},
    {"NUMERIC", 6, 0, 0, 0, 0, "DOUBLE_", 0, 0},
    {"NUMERIC", 6, 0, 0, 0, 0, "SHORT_1", 0, 0},
    {"NUMERIC", 6, 0, 0, 0, 0, "LONG_1", 0, 0},
    {"NUMERIC", 6, 0, 0, 0, 0, "INT64_1", 0, 0},
    {"CHAR", 1, 1, 34, 0, -1, "TEXT", 1, 0},
    {"VARCHAR", 1, 1, 33, 0, -1, "VARYING", 1, 0},
    {"CHAR", 1, 1, 0, 0, -1, "TEXT", 1, 0},
    {"TIMESTAMP", 11, 2, 65, -1, -1, "TIMESTAMP", 0, 0},
    {"TIMESTAMP", 11, 2, 66, -1, -1, "TIMESTAMP", 0, 0},
    {"TIMESTAMP", 11, 2, 0, -1, -1, "TIMESTAMP", 0, 0},
    {"SMALLINT", 5, 3, 0, -1, -1, "SHORT", 0, 0},
    {"SMALLINT", 5, 4, 129, -1, -1, "SHORT", 0, 0},
    {"TIMESTAMP", 11, 4, 130, -1, -1, "TIMESTAMP", 0, 0},
    {"BLOB SUB_TYPE 0", 15, 4, 131, -1, -1, "BLOB", 0, 0},
    {"BLOB SUB_TYPE 0", 15, 4, 132, -1, -1, "BLOB", 0, 0},
    {"BLOB SUB_TYPE TEXT", 16, 4, 133, -1, -1, "BLOB_1", 0, 0},
    {"BLOB SUB_TYPE 0", 17, 4, 134, -1, -1, "BLOB", 0, 0},
    {"BLOB SUB_TYPE TEXT", 16, 4, 0, -1, -1, "BLOB_1", 0, 0},
    // Tables made outside the program keep dates and times in their own
    // column types; they read as date fields. The rows above come first, so
    // a described date field is still made a TIMESTAMP column.
    {"DATE", 9, 2, 65, -1, -1, "DATE", 0, 0},
    {"TIME", 10, 2, 0, -1, -1, "TIME", 0, 0},
};

// The server has no statement for all triggers of a table: a block walks them.
QString SwitchAllTriggersText(const QString& state)
{
    return QStringLiteral(" EXECUTE BLOCK AS  DECLARE T VARCHAR(63) CHARACTER SET UNICODE_FSS;  BEGIN  FOR SELECT TRIM(RDB$TRIGGER_NAME)"
                          " FROM RDB$TRIGGERS  WHERE RDB$RELATION_NAME = '%TABLE_NAME'  AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0"
                          "  INTO :T DO  EXECUTE STATEMENT 'ALTER TRIGGER \"' || REPLACE(T, '\"', '\"\"') || '\" ") +
           state + QStringLiteral("';  END");
}

}  // namespace

TInterbaseStoredObject::TInterbaseStoredObject(const TTblInfoBase* info, bool ownsTblInfo)
    : TServerStoredObject(info, ownsTblInfo, skInterbase)
{
    DefaultExpressions[0].clear();
    DefaultExpressions[1] = QStringLiteral("USER");
    SetTypeMap(InterbaseTypes, int(std::size(InterbaseTypes)));
    NullToken.clear();
}

TInterbaseStoredObject::~TInterbaseStoredObject() = default;

QString TInterbaseStoredObject::GetSqlTemplate(int templateId) const
{
    // Firebird 3 differs from InterBase here: its system tables are
    // read-only (13, 15, 34), a double-quoted word is a name (39), a column
    // name shared by two tables must be qualified (39) and a table named by
    // its alias only by that (47); catalogue names come trimmed of their
    // padding. The catalogue keeps a table's name (and its generator's and
    // triggers') as the rule of names wrote it: it is compared as it is.
    switch (templateId) {
    case 1:  // create table
        return QStringLiteral("CREATE TABLE %TABLE_NAME ( %FIELD_LIST/*,CONSTRAINT %CONSTRAINT_NAME PRIMARY KEY ( %PK_FIELDLIST )*/\n) ");
    case 2:  // column definition line
        return QStringLiteral("\n %FIELD_NAME %FIELD_TYPE /*DEFAULT %DEF_VALUE*/ /*%NULL_TOKEN*/,");
    case 3:  // add primary key
        return QStringLiteral("ALTER TABLE %TABLE_NAME ADD CONSTRAINT %CONSTRAINT_NAME PRIMARY KEY ( %PK_FIELDLIST )");
    case 4:  // create index
        return QStringLiteral("CREATE %UNIQUE_TOKEN INDEX %INDEX_NAME ON %TABLE_NAME (%INDEX_FIELDLIST);");
    case 5:  // create a generator by name
        return QStringLiteral("CREATE GENERATOR %GENERATOR_NAME;/*$# SET GENERATOR %GENERATOR_NAME TO %LOC_VAR ;*/");
    case 7:  // create the table's generator
        return QStringLiteral("CREATE GENERATOR %TABLE_NAME_GEN;/*$# SET GENERATOR %TABLE_NAME_GEN TO %LOC_VAR ;*/");
    case 8:  // set the table's generator
        return QStringLiteral(" SET GENERATOR %TABLE_NAME_GEN TO %LOC_VAR;$# commit work;");
    case 9:  // create the auto-increment trigger
        return QStringLiteral(" CREATE TRIGGER %TABLE_NAME_ATRG  FOR %TABLE_NAME  ACTIVE BEFORE INSERT POSITION 0  AS  BEGIN  NEW.%FIELD_NAME = GEN_ID(%TABLE_NAME_GEN, 1);  END;");
    case 10:  // drop table
        return QStringLiteral(" DROP TABLE %TABLE_NAME");
    case 11:  // drop a constraint or primary key
        return QStringLiteral(" ALTER TABLE %TABLE_NAME  DROP CONSTRAINT %CONSTRAINT_NAME");
    case 12:  // drop index
        return QStringLiteral(" DROP INDEX %INDEX_NAME");
    case 13:  // drop a generator by name
        return QStringLiteral(" DROP SEQUENCE %GENERATOR_NAME;");
    case 14:  // drop a trigger
        return QStringLiteral(" DROP TRIGGER %OBJECT_NAME");
    case 15:  // drop the table's generator
        return QStringLiteral(" DROP SEQUENCE %TABLE_NAME_GEN;");
    case 16:  // drop the auto-increment trigger
        return QStringLiteral(" DROP TRIGGER %TABLE_NAME_ATRG;");
    case 17:  // delete all rows
        return QStringLiteral(" DELETE FROM %TABLE_NAME");
    case 18:  // the table's indexes with their constraint names
        return QStringLiteral(" SELECT TRIM(I.RDB$INDEX_NAME) AS RDB$INDEX_NAME, TRIM(C.RDB$CONSTRAINT_NAME) AS RDB$CONSTRAINT_NAME   FROM RDB$INDICES I LEFT JOIN  RDB$RELATION_CONSTRAINTS C  ON I.RDB$INDEX_NAME = C.RDB$INDEX_NAME  WHERE I.RDB$RELATION_NAME = '%TABLE_NAME'");
    case 19:  // table exists
        return QStringLiteral(" SELECT RDB$RELATION_NAME  FROM RDB$RELATIONS  WHERE RDB$SYSTEM_FLAG = 0 AND  (RDB$VIEW_SOURCE IS NOT NULL OR RDB$VIEW_BLR IS NULL)  AND RDB$RELATION_NAME ='%OBJECT_NAME'");
    case 20:  // view exists
        return QStringLiteral(" SELECT RDB$RELATION_NAME  from RDB$RELATIONS  where (RDB$VIEW_SOURCE is not null or RDB$VIEW_BLR is not null) and RDB$RELATION_NAME = upper('%OBJECT_NAME')");
    case 21:  // trigger exists
        return QStringLiteral(" SELECT RDB$TRIGGER_NAME from RDB$TRIGGERS  where  RDB$TRIGGER_NAME = upper('%OBJECT_NAME')");
    case 22:  // generator exists
        return QStringLiteral(" SELECT RDB$GENERATOR_NAME  from RDB$GENERATORS where   RDB$GENERATOR_NAME = upper('%OBJECT_NAME')");
    case 23:  // index exists
        return QStringLiteral(" SELECT RDB$INDEX_NAME  from RDB$INDICES where   RDB$INDEX_NAME = upper('%OBJECT_NAME')");
    case 24:  // constraint exists
        return QStringLiteral(" SELECT RDB$CONSTRAINT_NAME  from  RDB$RELATION_CONSTRAINTS  where  RDB$CONSTRAINT_NAME = upper('%OBJECT_NAME')");
    case 25:  // drop constraint (no operation selects this id)
        return QStringLiteral(" ALTER TABLE %TABLE_NAME DROP CONSTRAINT %CONSTRAINT_NAME;");
    case 26:  // add constraint (no operation selects this id)
        return QStringLiteral(" ALTER TABLE %TABLE_NAME ADD CONSTRAINT %CONSTRAINT_NAME /*%CONSTRAINT_TYPE*//*( %FIELD_LIST )*/;");
    case 27:  // the default of a column set after its rows were loaded
        return QStringLiteral("ALTER TABLE %TABLE_NAME ALTER %FIELD_NAME SET DEFAULT %DEF_VALUE");
    case 32:  // rename table (not run: RenameTable copies the table)
        return QStringLiteral(" EXECUTE PROCEDURE RENAMETABLE '%TABLE_NAME', '%TABLE_NEWNAME';");
    case 33:  // not-null columns of the new table (no operation selects this id)
        return QStringLiteral(" select RDB$FIELD_NAME from RDB$RELATION_FIELDS  where   RDB$NULL_FLAG is not null and  RDB$RELATION_NAME = upper('%TABLE_NEWNAME')");
    case 34:  // clear the not-null flags of the new table (no operation selects this id)
        return QStringLiteral(" EXECUTE BLOCK AS  DECLARE F VARCHAR(31) CHARACTER SET UNICODE_FSS;  BEGIN  FOR SELECT TRIM(RDB$FIELD_NAME)"
                              " FROM RDB$RELATION_FIELDS  WHERE RDB$NULL_FLAG IS NOT NULL  AND RDB$RELATION_NAME = upper('%TABLE_NEWNAME')"
                              "  INTO :F DO  EXECUTE STATEMENT 'ALTER TABLE ' || upper('%TABLE_NEWNAME') ||"
                              " ' ALTER \"' || REPLACE(F, '\"', '\"\"') || '\" DROP NOT NULL';  END");
    case 35:  // list tables
        return QStringLiteral(" SELECT TRIM(RDB$RELATION_NAME) AS RDB$RELATION_NAME FROM RDB$RELATIONS  WHERE RDB$SYSTEM_FLAG = 0  AND (RDB$VIEW_SOURCE IS NULL OR RDB$VIEW_BLR IS NULL)  ORDER BY RDB$RELATION_NAME");
    case 36:  // list columns
        return QStringLiteral(" SELECT TRIM(R.RDB$FIELD_NAME) AS RDB$FIELD_NAME  FROM RDB$RELATION_FIELDS R, RDB$FIELDS F  WHERE  R.RDB$FIELD_SOURCE = F.RDB$FIELD_NAME  AND R.RDB$RELATION_NAME = '%TABLE_NAME'  ORDER BY R.RDB$FIELD_POSITION ASC ");
    case 37:  // maximum of a column
        return QStringLiteral("SELECT MAX(%FIELD_NAME) FROM %TABLE_NAME");
    case 38:  // current generator value
        return QStringLiteral("SELECT GEN_ID(%TABLE_NAME_GEN,0) as I, count(*) FROM RDB$DATABASE");
    case 39:  // structure query
        return QStringLiteral("select TRIM(RDB$RELATION_FIELDS.RDB$FIELD_NAME) as FIELDNAME, RDB$RELATION_FIELDS.RDB$NULL_FLAG  as NOTNULL, TRIM(RDB$TYPES.RDB$TYPE_NAME) as DATATYPE, RDB$FIELDS.RDB$FIELD_SUB_TYPE as SUBTYPE, RDB$FIELDS.RDB$FIELD_LENGTH as LEN, -RDB$FIELDS.RDB$FIELD_SCALE as DECI, RDB$FIELDS.RDB$CHARACTER_SET_ID, RDB$FIELDS.RDB$CHARACTER_LENGTH, CAST(RDB$RELATION_FIELDS.RDB$DEFAULT_SOURCE AS VARCHAR(8000)) as DEFAULTVAL from RDB$RELATION_FIELDS  ,  RDB$FIELDS, RDB$TYPES where  RDB$RELATION_FIELDS.RDB$FIELD_SOURCE = RDB$FIELDS.RDB$FIELD_NAME and RDB$TYPES.RDB$TYPE = RDB$FIELDS.RDB$FIELD_TYPE  and RDB$TYPES.RDB$FIELD_NAME = 'RDB$FIELD_TYPE'  and RDB$RELATION_FIELDS.RDB$RELATION_NAME = '%TABLE_NAME' order by RDB$FIELD_ID ");
    case 40:  // current value after an insert
        return QStringLiteral("SELECT GEN_ID(%TABLE_NAME_GEN,0) as I, count(*) FROM RDB$DATABASE");
    case 41:  // typed null column
        return QStringLiteral(" CAST (NULL AS %FIELD_TYPE) AS %FIELD_NAME");
    case 42:  // switch the auto-increment off
        return QStringLiteral("ALTER TRIGGER %TABLE_NAME_ATRG INACTIVE");
    case 43:  // next generator value
        return QStringLiteral("SELECT GEN_ID(%TABLE_NAME_GEN,1) as I, count(*) FROM RDB$DATABASE");
    case 44:  // copy rows into a copy table
        return QStringLiteral(" INSERT INTO %TABLE_COPY_NAME (%FIELD_LIST) SELECT  %FIELD_LIST FROM  %TABLE_NAME ");
    case 45:  // name of the auto-increment column
        return QStringLiteral(" select TRIM(RDB$FIELD_NAME) as AUTOINCFIELD from RDB$DEPENDENCIES  where RDB$DEPENDED_ON_NAME = '%TABLE_NAME'  and   RDB$DEPENDENT_NAME = '%TABLE_NAME_ATRG'; ");
    case 46:  // switch the auto-increment on
        return QStringLiteral("ALTER TRIGGER %TABLE_NAME_ATRG ACTIVE");
    case 47:  // constraints with their columns (no operation selects this id)
        return QStringLiteral(" select TRIM(RC.RDB$CONSTRAINT_NAME) as CONSTRAINT_NAME,  TRIM(RC.RDB$CONSTRAINT_TYPE) as CONSTRAINT_TYPE   ,  TRIM(RI.RDB$FIELD_NAME) as FIELD_NAME  from RDB$RELATION_CONSTRAINTS RC LEFT JOIN RDB$INDEX_SEGMENTS RI ON RI.RDB$INDEX_NAME = RC.RDB$INDEX_NAME  where RC.RDB$RELATION_NAME = '%TABLE_NAME'/* and   RC.RDB$CONSTRAINT_TYPE %CONSTRAINT_CONDITION */ order by RC.RDB$CONSTRAINT_TYPE, RC.RDB$CONSTRAINT_NAME, RI.RDB$FIELD_POSITION; ");
    case 49:  // the table's own triggers
        return QStringLiteral(" SELECT TRIM(RDB$TRIGGER_NAME) AS RDB$TRIGGER_NAME FROM RDB$TRIGGERS  WHERE RDB$RELATION_NAME = '%TABLE_NAME'  AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0  ORDER BY RDB$TRIGGER_SEQUENCE, RDB$TRIGGER_NAME");
    case 50:  // switch a trigger on
        return QStringLiteral("ALTER TRIGGER %OBJECT_NAME ACTIVE");
    case 51:  // switch a trigger off
        return QStringLiteral("ALTER TRIGGER %OBJECT_NAME INACTIVE");
    case 53:  // drop a procedure
        return QStringLiteral(" DROP PROCEDURE %OBJECT_NAME");
    case 54:  // procedure exists
        return QStringLiteral(" SELECT RDB$PROCEDURE_NAME FROM RDB$PROCEDURES  WHERE RDB$PROCEDURE_NAME = upper('%OBJECT_NAME')");
    case 55:  // function exists
        return QStringLiteral(" SELECT RDB$FUNCTION_NAME FROM RDB$FUNCTIONS  WHERE RDB$FUNCTION_NAME = upper('%OBJECT_NAME')");
    case 59:  // drop a function
        return QStringLiteral(" DROP FUNCTION %OBJECT_NAME");
    case 60:  // drop a view
        return QStringLiteral(" DROP VIEW %OBJECT_NAME");
    case 61:  // switch all the table's triggers on
        return SwitchAllTriggersText(QStringLiteral("ACTIVE"));
    case 62:  // switch all the table's triggers off
        return SwitchAllTriggersText(QStringLiteral("INACTIVE"));
    case 66:  // any object of the name
        return QStringLiteral(" SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = upper('%OBJECT_NAME')"
                              " UNION ALL SELECT RDB$PROCEDURE_NAME FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = upper('%OBJECT_NAME')"
                              " UNION ALL SELECT RDB$FUNCTION_NAME FROM RDB$FUNCTIONS WHERE RDB$FUNCTION_NAME = upper('%OBJECT_NAME')"
                              " UNION ALL SELECT RDB$TRIGGER_NAME FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = upper('%OBJECT_NAME')"
                              " UNION ALL SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = upper('%OBJECT_NAME')");
    default:
        return TServerStoredObject::GetSqlTemplate(templateId);
    }
}

QString TInterbaseStoredObject::BuildCreateSequence(const QString& name, qint64 startValue)
{
    return TServerStoredObject::BuildCreateSequence(name, startValue - 1);
}

QString TInterbaseStoredObject::BuildCreateGenerator(qint64 startValue, const QString&)
{
    return TServerStoredObject::BuildCreateGenerator(startValue - 1, QString());
}

QString TInterbaseStoredObject::BuildSetGenerator(qint64 value)
{
    return TServerStoredObject::BuildSetGenerator(value - 1);
}

QString TInterbaseStoredObject::BuildInsert(const QString& table, const QString& followUp)
{
    // The base checks the names and makes the operation current.
    if (TServerStoredObject::BuildInsert(table, followUp).isEmpty())
        return QString();
    const QString target = table.isEmpty() ? GetTableName() : table;
    SqlText = QStringLiteral(" INSERT INTO ") + (IsPlainSqlIdentifier(target) ? SqlIdentifier(target) : target) +
              QStringLiteral(" DEFAULT VALUES ") + (followUp.trimmed().isEmpty() ? QString() : u';' + followUp);
    return SqlText;
}

QString TInterbaseStoredObject::CatalogDefaultText(const QString& catalogText) const
{
    // The catalogue keeps the clause as written: "DEFAULT 'O''Brien'".
    static const QRegularExpression clause(QStringLiteral("^\\s*DEFAULT\\s+(.*?)\\s*$"),
                                           QRegularExpression::CaseInsensitiveOption |
                                               QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = clause.match(catalogText);
    QString value = m.hasMatch() ? m.captured(1) : catalogText.trimmed();
    if (value.size() >= 2 && value.startsWith(u'\'') && value.endsWith(u'\'') &&
        !value.mid(1, value.size() - 2).replace(QStringLiteral("''"), QString()).contains(u'\''))
        value = value.mid(1, value.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
    return value;
}

bool TInterbaseStoredObject::DropAllIndexes(bool withPrimary)
{
    return DropListedIndexes(BuildIndexListSql(), {}, [this, withPrimary](const QVariantList& row) -> std::optional<bool> {
        if (row.value(1).isNull())
            return ExecSql(BuildDropIndexByNameSql(row.value(0).toString().trimmed()));
        if (withPrimary)
            return ExecSql(BuildDropConstraintSql(row.value(1).toString().trimmed()));
        return std::nullopt;
    });
}

QString TInterbaseStoredObject::GetObjectSqlName(const QString& name, int kind) const
{
    return GetObjectCatalogName(name, kind);
}

QString TInterbaseStoredObject::GetObjectCatalogName(const QString& name, int kind) const
{
    const QString base = TServerStoredObject::GetObjectCatalogName(name, kind);
    if (kind == okTableGenerator)
        return base + QStringLiteral("_GEN");
    if (kind == okAutoIncTrigger)
        return base + QStringLiteral("_ATRG");
    return base;
}

bool TInterbaseStoredObject::RenameTable(const QString& newName)
{
    // The server has no rename: the table is copied with its rows,
    // generator and auto-increment trigger, and the old one dropped.
    TLocal_RestoreFromInit scope(this);
    const bool copyWasThere = TableExists(newName);
    bool ok = false;
    try {
        ok = CreateTableCopy(newName, true);
        if (ok)
            ok = DropTable(false);
    } catch (...) {
        // Refused with the old table still there (another user holds it):
        // the copy this call made goes, no second table of its rows stays.
        if (!copyWasThere)
            try {
                WithErrorMode(4, [&] {
                    if (!TableExists(newName) || !TableExists(QString()))
                        return false;
                    const QString own = WorkTableName;
                    const auto restore = qScopeGuard([&] { WorkTableName = own; });
                    WorkTableName = newName;
                    return DropTable(false);
                });
            } catch (...) {
                // The failure that brought us here is the one to report.
            }
        throw;
    }
    if (ok)
        FlushSchemaCache();
    return ok;
}
