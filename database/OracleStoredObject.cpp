/*
 * Supplies the Oracle side of the generic server object: statement texts, object names, and the
 * operations that need several statements. GetSqlTemplate turns a template number into SQL whose %
 * placeholders are still to be filled; the two history trigger texts come from the table's
 * description instead. The index, rename and validity methods read the USER_ catalogue views first
 * and then act on the rows found. Generated names and template texts share the suffixes _SEQ,
 * _ATRG, _UTRG and _DTRG, so a suffix has to change in both places. SchemaOwner is set by the
 * constructor and goes into the ALL_TAB_COLUMNS and trigger column queries through OwnerLiteral.
 */
#include "database/OracleStoredObject.h"

#include "common/SqlMacro.h"
#include "configbase/TblInfoBase.h"

#include <QStringBuilder>
#include "database/AliasMan.h"
#include "database/Depend.h"
#include "database/KQuery.h"
#include "database/ServerHistory.h"

namespace {

const TTypeConversion OracleTypes[] = {
    {"NUMBER", 6, 0, 15, -1, -1, "NUMBER", 0, 0},
    {"FLOAT", 6, 0, 10, -1, -1, "FLOAT", 0, 0},
    {"FLOAT", 6, 0, 2, -1, -1, "FLOAT", 0, 0},
    {"NUMBER", 6, 0, 11, -1, -1, "NUMBER", 0, 0},
    {"NUMBER", 6, 0, 17, -1, -1, "NUMBER", 0, 0},
    {"NUMBER", 6, 0, 12, -1, -1, "NUMBER", 0, 0},
    {"FLOAT", 6, 0, 14, -1, -1, "FLOAT", 0, 0},
    {"NUMBER", 6, 0, 1, -1, -1, "NUMBER", 0, 0},
    {"NUMBER", 6, 0, 13, 22, 0, "NUMBER", 0, 0},
    {"NUMBER", 6, 0, 0, 22, 0, "NUMBER", 0, 0},
    {"VARCHAR2", 1, 1, 34, 0, -1, "VARCHAR2", 1, 0},
    {"VARCHAR2", 1, 1, 33, 0, -1, "VARCHAR2", 1, 0},
    {"VARCHAR2", 1, 1, 0, 0, -1, "VARCHAR2", 1, 0},
    {"DATE", 11, 2, 65, -1, -1, "DATE", 0, 0},
    {"DATE", 11, 2, 66, -1, -1, "DATE", 0, 0},
    {"DATE", 11, 2, 0, -1, -1, "DATE", 0, 0},
    {"NUMBER", 6, 3, 0, -1, -1, "NUMBER", 0, 0},
    {"NUMBER", 6, 4, 129, -1, -1, "NUMBER", 0, 0},
    {"NUMBER", 11, 4, 130, -1, -1, "NUMBER", 0, 0},
    {"RAW", 15, 4, 131, 0, -1, "RAW", 0, 0},
    {"RAW", 15, 4, 132, 0, -1, "RAW", 0, 0},
    {"LONG", 16, 4, 133, -1, -1, "LONG", 1, 0},
    {"LONG RAW", 17, 4, 134, -1, -1, "LONG RAW", 1, 0},
    {"VARCHAR2", 16, 4, 135, 0, -1, "VARCHAR2", 1, 0},
    {"VARCHAR2", 1, 4, 136, -36, -1, "VARCHAR2", 0, 0},
    {"LONG", 16, 4, 0, -1, -1, "LONG", 1, 0},
};

// Doubles each single quote and wraps the result in quotes, so the text can stand inside a
// statement: O'Neil becomes 'O''Neil'.
QString TextLiteral(const QString& text)
{
    QString quoted = text;
    quoted.replace(u'\'', QStringLiteral("''"));
    return u'\'' + quoted + u'\'';
}

// A name as the catalogue keeps it, without its owner: a quoted name letter
// for letter, any other in capitals.
QString CatalogueName(const QString& name)
{
    QString n = name.trimmed();
    // The owner is cut off before the quotes are looked at, so scott.emp gives EMP and scott."Emp"
    // gives Emp. A name that begins with a quote is not cut, because its dot may belong to the
    // name: "a.b" stays a.b.
    const int dot = n.indexOf(u'.');
    if (dot >= 0 && !n.startsWith(u'"'))
        n = n.mid(dot + 1);
    // The length check keeps a lone quote character from counting as both the opening and the
    // closing quote. Doubled quotes inside collapse to one, so "a""b" gives a"b.
    if (n.size() >= 2 && n.startsWith(u'"') && n.endsWith(u'"'))
        return n.mid(1, n.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return n.toUpper();
}

}  // namespace

TOracleStoredObject::TOracleStoredObject(const TTblInfoBase* info, bool ownsTblInfo, const QString& alias)
    : TServerStoredObject(info, ownsTblInfo, skOracle)
{
    if (!alias.isEmpty())
        SetDatabaseName(alias);
    // An Oracle DATE carries a time of day as well; TRUNC cuts it off, leaving today at midnight.
    DefaultExpressions[0] = QStringLiteral("TRUNC(SYSDATE)");
    DefaultExpressions[1].clear();
    SetTypeMap(OracleTypes, int(std::size(OracleTypes)));
    // The search goes by the DatabaseAlias member, not by the parameter, which may be empty. When
    // no alias is found SchemaOwner stays empty, and the queries that embed the owner still get a
    // well-formed literal from OwnerLiteral.
    if (const TAliasInfo* database = AliasMan().FindAlias(DatabaseAlias))
        SchemaOwner = database->OwnerBase;
}

TOracleStoredObject::~TOracleStoredObject() = default;

QString TOracleStoredObject::OwnerLiteral() const
{
    // The owner stands inside a text literal of the catalogue queries.
    if (SchemaOwner.isEmpty())
        return QStringLiteral("''");
    return TextLiteral(PlainOwnerName(SchemaOwner));
}

QString TOracleStoredObject::CastFieldExpression(QString& expression, const TTblField* tblField, const TField*)
{
    // Only fields of type 1 are cut to their declared length: NAME with length 20 becomes
    // SUBSTR(NAME, 1,20). The caller's string is changed in place and also returned; without a
    // table field it comes back untouched.
    if (tblField && tblField->FieldType == 1)
        expression = QStringLiteral("SUBSTR(") + expression + QStringLiteral(", 1,") + QString::number(tblField->Length) + u')';
    return expression;
}

QString TOracleStoredObject::GetFieldTypeSql(const TTblField& field, const QString& columnName, bool select)
{
    // The select flag is used up here by choosing template 41, the CAST of NULL to the field's
    // type, which is why the base class is then called with false.
    if (select)
        SelectOperation(41);
    // The type table maps subtype 133 to LONG, which Oracle does not accept as the target of a
    // CAST. The placeholder is replaced before the base class runs, so the base finds none left to
    // fill with LONG. This happens for both values of select, on whatever SqlText holds at that
    // moment.
    if (field.SubType == 133)
        SqlText.replace(QStringLiteral("%FIELD_TYPE"), QStringLiteral("VARCHAR2(4000)"));
    return TServerStoredObject::GetFieldTypeSql(field, columnName, false);
}

QString TOracleStoredObject::GetObjectSqlName(const QString& name, int kind) const
{
    return GetObjectCatalogName(name, kind);
}

QString TOracleStoredObject::GetObjectCatalogName(const QString& name, int kind) const
{
    const QString base = TServerStoredObject::GetObjectCatalogName(name, kind);
    // These suffixes repeat the ones written out in the templates, for example %TABLE_NAME_SEQ in
    // 7 and 15 or %TABLE_NAME_ATRG in 9 and 16. If they differed, RenameTable would look for a
    // sequence or trigger under a name that was never created. For a base name CLIENTS the
    // sequence is CLIENTS_SEQ and the insert trigger CLIENTS_ATRG.
    switch (kind) {
    case okAutoIncTrigger: return base + QStringLiteral("_ATRG");
    case okTableGenerator: return base + QStringLiteral("_SEQ");
    case okUpdateTrigger: return base + QStringLiteral("_UTRG");
    case okDeleteTrigger: return base + QStringLiteral("_DTRG");
    default: return base;
    }
}

// ---------------------------------------------------------------- indexes and rename

bool TOracleStoredObject::DropAllIndexes(bool withPrimary)
{
    // The row lambda reads its values by position in this list: 0 the index, 1 the constraint
    // type, 2 the constraint name. The names are the columns selected by template 18, so all three
    // places change together.
    const QStringList columns{QStringLiteral("INDEX_NAME"), QStringLiteral("CONSTRAINT_TYPE"),
                              QStringLiteral("CONSTRAINT_NAME")};
    return DropListedIndexes(BuildIndexListSql(), columns, [this, withPrimary](const QVariantList& row) -> std::optional<bool> {
        const QString index = row.value(0).toString().trimmed();
        // Template 18 joins the constraints with an outer join, so a plain index arrives with an
        // empty type and is dropped directly. Type P marks the primary key, whose index Oracle
        // will not drop while the constraint stands.
        if (row.value(1).toString().trimmed() != u"P")
            return ExecSql(BuildDropIndexByNameSql(index));
        // A primary key that is to stay yields no value at all, which keeps it apart from both a
        // successful and a failed drop.
        if (!withPrimary)
            return std::nullopt;
        // The row's result is that of dropping the constraint alone. The index drop after it is
        // expected to fail when the index has already gone, so its outcome is not kept.
        const bool dropped = ExecSql(BuildDropConstraintSql(row.value(2).toString().trimmed()));
        try {
            // Dropping the key usually took its index along.
            ExecSql(BuildDropIndexByNameSql(index));
        } catch (const EAbort&) {
            // EAbort is passed on, and its handler has to stand before the one for Exception,
            // which would otherwise swallow it as if it were a missing index.
            throw;
        } catch (const Exception&) {
        }
        return dropped;
    });
}

bool TOracleStoredObject::RenameTable(const QString& newName)
{
    TLocal_RestoreFromInit scope(this);
    // The checks for names already taken come before the first change, so a refusal leaves the
    // database as it was. Oracle commits every DDL statement on its own, so a later failure cannot
    // be rolled back and has to be undone by the restore step below.
    if (ObjectExists(newName, okTable))
        return ReportFailure(QStringLiteral("Таблица '%1' уже есть в базе").arg(newName), QString());
    const QString oldName = WorkTableName;
    const bool sequence = ObjectExists(GetObjectCatalogName(QString(), okTableGenerator), okSequence);
    const bool trigger = ObjectExists(GetObjectCatalogName(QString(), okAutoIncTrigger), okTrigger);
    if (sequence) {
        const QString newSequence = GetObjectCatalogName(newName, okTableGenerator);
        if (ObjectExists(newSequence, okSequence))
            return ReportFailure(QStringLiteral("Генератор '%1' уже есть в базе").arg(newSequence), QString());
    }

    qint64 next = 0;
    bool sequenceDropped = false;
    bool triggerDropped = false;
    // A rename that fails after the sequence or the trigger went puts them
    // back under the old name: the table keeps numbering its rows.
    auto restore = [&] {
        // Each flag records a drop that really succeeded, so only what is gone gets created again.
        // The results of the two calls are not passed on: the caller sees the failure that led
        // here. The sequence comes first because the trigger's text refers to it.
        WithErrorMode(4, [&] {
            if (sequenceDropped)
                RecreateGenerator(next, QString());
            if (triggerDropped)
                CreateAutoIncTrigger(QString());
            return true;
        });
    };
    bool ok = true;
    try {
        // The next number must be read before the drop, since a dropped sequence takes its
        // position with it. If reading it fails, nothing is dropped and the rename is not tried.
        if (sequence) {
            ok = GetNextAutoInc(next);
            if (ok)
                ok = sequenceDropped = DropGenerator();
        }
        // The insert trigger names the sequence in its body, so after the rename it would still
        // ask for the old one. It is therefore dropped and built again rather than left on the
        // table.
        if (trigger && ok)
            ok = triggerDropped = DropAutoIncTrigger();
        if (ok)
            ok = ExecSql(BuildRenameTableSql(newName));
    } catch (...) {
        restore();
        throw;
    }
    // A step may fail by returning false as well as by an exception; both ways go through restore,
    // while WorkTableName still holds the old name.
    if (!ok) {
        restore();
        return false;
    }

    TLocal_RestoreFromInit inner(this);
    // The sequence and the trigger are now created for the new table name. A failure from here on
    // does not call restore, because the table itself already bears the new name; the caller gets
    // false or the exception.
    WorkTableName = newName;
    try {
        if (sequence && ok)
            ok = RecreateGenerator(next, QString());
        if (trigger && ok)
            ok = CreateAutoIncTrigger(QString());
    } catch (...) {
        WorkTableName = oldName;
        throw;
    }
    // The old name is put back on success too, as it is when an exception passes through. A caller
    // that goes on working with the renamed table has to set the new name itself.
    WorkTableName = oldName;
    return ok;
}

// ---------------------------------------------------------------- history triggers

namespace {

// Both parts are EXECUTE IMMEDIATE statements for a trigger body. Being dynamic SQL, they are
// resolved when the trigger fires, so the trigger compiles even if the history table does not
// exist yet.
struct TOracleHistory {
    QString Delete;  // the delete part, empty when none
    QString Insert;  // empty when the tables share no field
};

TOracleHistory OracleHistoryOf(const TTblInfoBase& table)
{
    TOracleHistory h;
    const std::shared_ptr<const TTblInfoBase> history = ReadHistoryDescription(table);
    if (!history)
        return h;
    const QString hn = history->TableName.trimmed();
    // The name goes unquoted into SQL that itself stands inside a quoted PL/SQL string, so it is
    // checked before any text is built from it.
    CheckSqlTableName(hn);

    const THistoryReplace replace = HistoryReplaceOf(table, *history);
    if (replace.Active) {
        QStringList conditions;
        QStringList binds;
        // Oracle binds dynamic SQL by position, so conditions and binds must grow in step. With
        // one key ID and a date field DT the result reads WHERE ID=:1 AND DT=:2 with USING
        // :NEW.ID, :NEW.DT; the date takes number KeyCount + 1, here 2.
        for (const THistoryReplace::TKey& k : replace.Keys) {
            const QString name = CheckedFieldName(*k.Field);
            conditions << u' ' + name + QStringLiteral("=:") + QString::number(k.Position);
            binds << QStringLiteral(" :NEW.") + name;
        }
        // Without a date field the rows of the same key values go.
        if (replace.DateField) {
            const QString name = CheckedFieldName(*replace.DateField);
            conditions << u' ' + name + QStringLiteral("=:") + QString::number(replace.KeyCount + 1);
            binds << QStringLiteral(" :NEW.") + name;
        }
        // With neither a key nor a date there is nothing to put after WHERE, so the delete part
        // stays empty.
        if (!conditions.isEmpty())
            h.Delete = QStringLiteral("EXECUTE IMMEDIATE 'DELETE FROM ") + hn + QStringLiteral(" WHERE ") +
                       conditions.join(QStringLiteral(" AND")) + QStringLiteral("' USING ") + binds.join(u',') + u';';
    }

    QStringList columns;
    QStringList values;
    QStringList sources;
    int j = 0;
    // The three lists advance together, one entry per shared field, so target column, bind number
    // and source value line up. Fields ID and NAME give (ID,NAME) VALUES (:1,:2) with USING
    // :OLD.ID, :OLD.NAME: the history keeps the row as it was before the change.
    for (const THistoryColumn& c : CommonHistoryColumns(table, *history)) {
        columns << CheckedFieldName(*c.Target);
        values << u':' + QString::number(++j);
        sources << QStringLiteral(" :OLD.") + CheckedFieldName(*c.Source);
    }
    if (!columns.isEmpty())
        h.Insert = QStringLiteral("EXECUTE IMMEDIATE 'INSERT INTO ") + hn + QStringLiteral(" (") + columns.join(u',') +
                   QStringLiteral(") VALUES (") + values.join(u',') + QStringLiteral(")' USING ") + sources.join(u',') + u';';
    return h;
}

}  // namespace

QString TOracleStoredObject::BuildUpdateTriggerText() const
{
    if (!TblInfo())
        return QString();
    const TTblInfoBase& info = *TblInfo();
    const TOracleHistory h = OracleHistoryOf(info);
    // Without an insert part no trigger text is produced, even if a delete part exists: such a
    // trigger would only remove history.
    if (h.Insert.isEmpty())
        return QString();
    QString columns;
    QString conditions;
    for (int i = 0; i < info.Fields.Count(); ++i) {
        const TTblField* f = info.Fields.GetItem(i);
        // A field marked NoHistory is left out of both the UPDATE OF list and the comparison, so
        // an update that touches only such fields records nothing.
        if (f->NoHistory)
            continue;
        const QString p = CheckedFieldName(*f);
        const QString q = QuoteIdentifier(p);
        if (!columns.isEmpty()) {
            columns += u',';
            conditions += u"\n OR ";
        }
        columns += p;
        if (f->FieldType == 1)
            conditions += u"COALESCE(:OLD." % q % u",' ')<>COALESCE(:NEW." % q % u",' ')";
        else
            conditions += u":OLD." % q % u"<>:NEW." % q % u"\n OR (:OLD." % q % u" IS NULL AND :NEW." % q %
                          u" IS NOT NULL) OR (:OLD." % q % u" IS NOT NULL AND :NEW." % q % u" IS NULL)";
    }
    if (columns.isEmpty())
        return QString();
    // UPDATE OF fires when a listed column is assigned, even with the same value; the IF lets only
    // real differences through. The delete part runs before the insert, since in the other order
    // it could remove the history row just written.
    return u"CREATE OR REPLACE TRIGGER \"%TABLE_NAME_UTRG\" BEFORE UPDATE OF " % columns %
           u" ON \"%TABLE_NAME\" REFERENCING OLD AS OLD NEW AS NEW FOR EACH ROW\nBEGIN \nIF " % conditions %
           u" THEN\n" % h.Delete % h.Insert % u"\nEND IF;\nEND;";
}

QString TOracleStoredObject::BuildDeleteTriggerText() const
{
    if (!TblInfo())
        return QString();
    const TOracleHistory h = OracleHistoryOf(*TblInfo());
    if (h.Insert.isEmpty())
        return QString();
    // There is no column list and no comparison here: every deleted row is recorded.
    return QStringLiteral("CREATE OR REPLACE TRIGGER \"%TABLE_NAME_DTRG\" BEFORE DELETE ON \"%TABLE_NAME\" REFERENCING OLD AS "
                          "OLD NEW AS NEW FOR EACH ROW BEGIN ") +
           h.Delete + h.Insert + QStringLiteral(" END;");
}

// ---------------------------------------------------------------- dependencies and validity

bool TOracleStoredObject::OrderDependentTypes(std::vector<TStoredObjectEntry>& list)
{
    auto isType = [](const TStoredObjectEntry& e) { return GetCreatedObjectType(e.CreateSql) == u"TYPE"; };
    QStringList names;
    for (const TStoredObjectEntry& e : list)
        if (isType(e))
            names << TextLiteral(GetCreatedObjectName(e.CreateSql).toUpper());
    // Leaving early also avoids an empty IN () list, which is not valid SQL.
    if (names.isEmpty())
        return true;

    TDepend depend;
    {
        TKQuery query;
        query.DatabaseName = DatabaseAlias;
        query.SetSQL(QStringLiteral("SELECT NAME, REFERENCED_NAME,REFERENCED_TYPE\nFROM USER_DEPENDENCIES\nWHERE "
                                    "REFERENCED_TYPE='TYPE' and %1\n")
                         .arg(QStringLiteral("NAME IN (") + names.join(QStringLiteral(",\n")) + QStringLiteral(")\n")));
        query.Open();
        for (query.First(); !query.Eof(); query.Next()) {
            const QString name = query.FieldByName(QStringLiteral("NAME"))->AsString().toUpper();
            const QString referenced = query.FieldByName(QStringLiteral("REFERENCED_NAME"))->AsString().toUpper();
            // The query gives one row per reference, so rows with the same NAME are gathered into
            // a single item that collects all its references.
            TDependItem* found = nullptr;
            for (int i = 0; i < depend.Count() && !found; ++i)
                if (depend.Items(i)->GetName() == name)
                    found = static_cast<TDependItem*>(depend.Items(i));
            if (found) {
                found->Refs << referenced;
            } else {
                auto item = std::make_unique<TDependItem>(name);
                item->Refs << referenced;
                depend.Add(std::move(item));
            }
        }
    }
    depend.Order();  // a cycle leaves Ordered empty and the list as it was

    const int m = int(depend.Ordered.size());
    // Ordered is walked from its end and each entry moved to the next place from the front: with
    // A, B, C in Ordered the list begins C, B, A. Entries already placed lie below the insertion
    // point, so erasing a later one does not shift them.
    for (int j = m - 1; j >= 0; --j) {
        const QString name = depend.Items(depend.Ordered[size_t(j)]->OrigIndex)->GetName();
        for (size_t at = 0; at < list.size(); ++at) {
            if (isType(list[at]) && GetCreatedObjectName(list[at].CreateSql).toUpper() == name) {
                TStoredObjectEntry entry = std::move(list[at]);
                list.erase(list.begin() + std::ptrdiff_t(at));
                list.insert(list.begin() + (m - 1 - j), std::move(entry));
                break;
            }
        }
    }
    return true;
}

void TOracleStoredObject::RecompileInvalidObjects(QStringList& report)
{
    TKQuery invalid;
    invalid.DatabaseName = DatabaseAlias;
    invalid.SetSQL(QStringLiteral("select OBJECT_NAME, OBJECT_TYPE from user_objects where OBJECT_NAME NOT LIKE 'BIN$%' "
                                  "and STATUS <> 'VALID'order by OBJECT_TYPE, OBJECT_NAME"));
    int previous = 0;
    // Compiling one object can make others that depend on it valid, so passes repeat until the
    // number stops changing. With 5, 3 and 3 invalid objects the third pass equals the second,
    // reports its three names and ends the loop; a count of 0 ends it without a report. The names
    // are those found at the start of that pass.
    for (;;) {
        invalid.Open();
        int count = 0;
        QStringList names;
        for (invalid.First(); !invalid.Eof(); invalid.Next()) {
            const QString name = invalid.FieldByName(QStringLiteral("OBJECT_NAME"))->AsString();
            const QString type = invalid.FieldByName(QStringLiteral("OBJECT_TYPE"))->AsString();
            names << name;
            ++count;
            // The names come from the server's own catalogue.
            TKQuery compile;
            compile.DatabaseName = DatabaseAlias;
            compile.SetSQL(QStringLiteral("ALTER ") + type + u' ' + QuoteIdentifier(name) + QStringLiteral(" COMPILE"));
            try {
                compile.ExecSQL();
            } catch (const EDatabaseError&) {
                // The object simply stays invalid.
            }
        }
        invalid.Close();
        if (count == previous && count != 0)
            report << QStringLiteral("Невалидные объекты: ") + names.join(QStringLiteral(", "));
        if (count == 0 || count == previous)
            break;
        previous = count;
    }
}

bool TOracleStoredObject::IsObjectValid(const QString& createText)
{
    const QString type = GetCreatedObjectType(createText);
    const QString name = GetObjectNameFromText(QString(), KindOfTypeWord(type), createText);
    TKQuery query;
    query.DatabaseName = DatabaseAlias;
    // An object that is not there is no valid object.
    query.SetSQL(QStringLiteral("select count(*) as CNT, count(case when uo.STATUS <> 'VALID' then 1 end) as INVALID\n"
                                "from user_objects uo\nwhere uo.OBJECT_NAME=:objname AND uo.OBJECT_TYPE=:objtype"));
    // USER_OBJECTS has no owner in its names and keeps unquoted ones in capitals, so a text that
    // creates scott.my_proc is looked up as MY_PROC.
    query.ParamByName(QStringLiteral("objname"))->SetTyped(ftString, CatalogueName(name));
    query.ParamByName(QStringLiteral("objtype"))->SetTyped(ftString, type);
    query.Open();
    // A query of bare counts returns one row even when nothing matches, so a missing object shows
    // as CNT 0 and INVALID 0. Testing INVALID alone would take it for valid.
    const bool valid = query.FieldByName(QStringLiteral("CNT"))->AsInteger() > 0 &&
                       query.FieldByName(QStringLiteral("INVALID"))->AsInteger() == 0;
    query.Close();
    return valid;
}

// ---------------------------------------------------------------- templates

QString TOracleStoredObject::GetSqlTemplate(int templateId) const
{
    switch (templateId) {
    case 1:
        return QStringLiteral("CREATE TABLE \"%TABLE_NAME\" (%FIELD_LIST/*\n,CONSTRAINT %CONSTRAINT_NAME PRIMARY KEY ( %PK_FIELDLIST )*/\n) ");
    case 2:
        return QStringLiteral("\n%FIELD_NAME %FIELD_TYPE /*DEFAULT %DEF_VALUE*/ /*%ADDITIONAL*/  /*%NULL_TOKEN*/,");
    case 3:
        return QStringLiteral("ALTER TABLE \"%TABLE_NAME\" ADD CONSTRAINT %CONSTRAINT_NAME PRIMARY KEY ( %PK_FIELDLIST )");
    case 4:
        return QStringLiteral("CREATE %UNIQUE_TOKEN INDEX %INDEX_NAME ON \"%TABLE_NAME\" (%INDEX_FIELDLIST)");
    case 5:
        return QStringLiteral("CREATE SEQUENCE %GENERATOR_NAME INCREMENT BY 1 START WITH %LOC_VAR MINVALUE 1");
    case 7:
        return QStringLiteral("CREATE SEQUENCE %TABLE_NAME_SEQ INCREMENT BY 1 START WITH %LOC_VAR MINVALUE 1");
    case 8:
        return QStringLiteral(" DROP SEQUENCE %GENERATOR_NAME $# CREATE SEQUENCE %GENERATOR_NAME INCREMENT BY 1 START WITH %LOC_VAR MINVALUE 1");
    case 9:
        // The trigger has no condition, so a value supplied for the field in an INSERT is
        // overwritten by the next sequence number.
        return QStringLiteral("CREATE OR REPLACE TRIGGER \"%TABLE_NAME_ATRG\" BEFORE INSERT ON \"%TABLE_NAME\"  REFERENCING OLD AS OLD NEW AS NEW FOR EACH ROW BEGIN SELECT %TABLE_NAME_SEQ.NEXTVAL INTO :NEW.%FIELD_NAME FROM SYS.DUAL; END;");
    case 10:
        return QStringLiteral("DROP TABLE %TABLE_NAME");
    case 11:
        return QStringLiteral("ALTER TABLE \"%TABLE_NAME\" DROP CONSTRAINT %CONSTRAINT_NAME");
    case 12:
        return QStringLiteral("DROP INDEX %INDEX_NAME");
    case 13:
        return QStringLiteral("DROP SEQUENCE %GENERATOR_NAME");
    case 14:
        return QStringLiteral("DROP TRIGGER %OBJECT_NAME");
    case 15:
        return QStringLiteral("DROP SEQUENCE %TABLE_NAME_SEQ");
    case 16:
        return QStringLiteral("DROP TRIGGER \"%TABLE_NAME_ATRG\"");
    case 17:
        return QStringLiteral("DELETE FROM \"%TABLE_NAME\"");
    case 18:
        return QStringLiteral("SELECT I.INDEX_NAME, C.CONSTRAINT_TYPE, C.CONSTRAINT_NAME FROM USER_INDEXES I, USER_CONSTRAINTS C WHERE I.TABLE_NAME = '%TABLE_NAME' AND I.INDEX_NAME = C.INDEX_NAME(+)");
    case 19:
        // Tables and their triggers are created with quoted names, which keep their case, so they
        // are compared exactly. Views, sequences, indexes and routines are compared in capitals.
        return QStringLiteral("SELECT OBJECT_NAME FROM USER_OBJECTS WHERE OBJECT_NAME='%OBJECT_NAME' AND OBJECT_TYPE='TABLE'");
    case 20:
        return QStringLiteral("SELECT OBJECT_NAME FROM USER_OBJECTS WHERE OBJECT_NAME=upper('%OBJECT_NAME') AND OBJECT_TYPE='VIEW'");
    case 21:
        return QStringLiteral("SELECT OBJECT_NAME FROM USER_OBJECTS WHERE OBJECT_NAME='%OBJECT_NAME' AND OBJECT_TYPE='TRIGGER'");
    case 22:
        return QStringLiteral("SELECT OBJECT_NAME FROM USER_OBJECTS WHERE OBJECT_NAME=upper('%OBJECT_NAME') AND OBJECT_TYPE='SEQUENCE'");
    case 23:
        return QStringLiteral("SELECT OBJECT_NAME FROM USER_OBJECTS WHERE OBJECT_NAME=upper('%OBJECT_NAME') AND OBJECT_TYPE='INDEX'");
    case 27:
        return QStringLiteral(" ALTER TABLE \"%TABLE_NAME\"   MODIFY (%FIELD_NAME DEFAULT %DEF_VALUE)");
    case 28:
        return BuildUpdateTriggerText();
    case 29:
        return QStringLiteral("DROP TRIGGER \"%TABLE_NAME_UTRG\"");
    case 30:
        return BuildDeleteTriggerText();
    case 31:
        return QStringLiteral("DROP TRIGGER \"%TABLE_NAME_DTRG\"");
    case 32:
        return QStringLiteral("RENAME \"%TABLE_NAME\" TO \"%TABLE_NEWNAME\"");
    case 35:
        return QStringLiteral("SELECT TABLE_NAME FROM USER_TABLES ORDER BY TABLE_NAME");
    case 36:
        // ALL_TAB_COLUMNS also shows tables of other schemas, so without the owner the columns of
        // namesakes would be mixed in.
        return QStringLiteral(" SELECT c.column_name  FROM all_tab_columns c  WHERE c.owner = ") + OwnerLiteral() +
               QStringLiteral(" AND c.table_name = '%TABLE_NAME'  ORDER BY column_id ");
    case 37:
        return QStringLiteral("SELECT MAX(%FIELD_NAME) FROM %TABLE_NAME");
    case 38:
        // Reading the value this way uses up a number: if the sequence would give 42 next, this
        // returns 41 and the following NEXTVAL gives 43, assuming an increment of 1.
        return QStringLiteral("SELECT %TABLE_NAME_SEQ.NEXTVAL-1 FROM SYS.DUAL");
    case 39:
        return QStringLiteral(" SELECT  c.column_name as FIELDNAME,  (case when (c.nullable = 'Y')then null else 1 end)  as NOTNULL,  c.data_type  as DATATYPE,  CAST ('' AS varchar2(1))  as SUBTYPE,  c.data_length as LEN,  c.data_scale as DECI,  CAST ( '' AS varchar2(1)) as DEFAULTVAL  FROM all_tab_columns c  WHERE c.owner = ") +
               OwnerLiteral() + QStringLiteral(" AND c.table_name = '%TABLE_NAME'  ORDER BY column_id ");
    case 40:
        // Oracle gives CURRVAL only after NEXTVAL has been used in the same session; before that
        // the query fails.
        return QStringLiteral("SELECT %TABLE_NAME_SEQ.CURRVAL FROM SYS.DUAL");
    case 41:
        return QStringLiteral(" CAST (NULL AS %FIELD_TYPE) AS %FIELD_NAME");
    case 42:
        return QStringLiteral("ALTER TRIGGER \"%TABLE_NAME_ATRG\" DISABLE");
    case 43:
        return QStringLiteral("SELECT %TABLE_NAME_SEQ.NEXTVAL FROM SYS.DUAL");
    case 44:
        return QStringLiteral(" INSERT INTO %TABLE_COPY_NAME (%FIELD_LIST) SELECT  %FIELD_LIST FROM  \"%TABLE_NAME\" ");
    case 45:
        return QStringLiteral(" select column_name as AUTOINCFIELD from user_trigger_cols  where trigger_owner = ") + OwnerLiteral() +
               QStringLiteral("  and trigger_name = :object_name || '_ATRG'  and table_owner = ") + OwnerLiteral() +
               QStringLiteral("  and table_name = :object_name ");
    case 46:
        return QStringLiteral("ALTER TRIGGER \"%TABLE_NAME_ATRG\" ENABLE");
    case 49:
        return QStringLiteral(" SELECT TRIGGER_NAME  FROM USER_TRIGGERS  WHERE  TABLE_NAME = '%TABLE_NAME' ");
    case 50:
        return QStringLiteral("ALTER TRIGGER \"%OBJECT_NAME\" ENABLE");
    case 51:
        return QStringLiteral("ALTER TRIGGER \"%OBJECT_NAME\" DISABLE");
    case 53:
        return QStringLiteral("DROP PROCEDURE %OBJECT_NAME");
    case 54:
        return QStringLiteral("SELECT OBJECT_NAME FROM USER_OBJECTS WHERE OBJECT_NAME=upper('%OBJECT_NAME') AND OBJECT_TYPE='PROCEDURE'");
    case 55:
        return QStringLiteral("SELECT OBJECT_NAME FROM USER_OBJECTS WHERE OBJECT_NAME=upper('%OBJECT_NAME') AND OBJECT_TYPE='FUNCTION'");
    case 56:
        return QStringLiteral("DROP %OBJECT_TYPE %OBJECT_NAME");
    case 59:
        return QStringLiteral("DROP FUNCTION %OBJECT_NAME");
    case 60:
        return QStringLiteral("DROP VIEW %OBJECT_NAME");
    case 61:
        return QStringLiteral("ALTER TABLE \"%TABLE_NAME\" ENABLE ALL TRIGGERS");
    case 62:
        return QStringLiteral("ALTER TABLE \"%TABLE_NAME\" DISABLE ALL TRIGGERS");
    case 65:
        return QStringLiteral("SELECT COUNT(*) \nFROM \"%TABLE_NAME\" \n/*WHERE %WHERE \n*/");
    case 67:
        return QStringLiteral("DROP TYPE %OBJECT_NAME");
    case 68:
        return QStringLiteral("SELECT OBJECT_NAME FROM USER_OBJECTS WHERE OBJECT_NAME=upper('%OBJECT_NAME') AND OBJECT_TYPE='TYPE'");
    // These numbers are listed so that they give an empty text here instead of reaching the
    // default branch and the base class's template.
    case 24:
    case 33:
    case 34:
        return QString();
    default:
        return TServerStoredObject::GetSqlTemplate(templateId);
    }
}
