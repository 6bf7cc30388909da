/*
 * Supplies the SQL Server side of TServerStoredObject: the type table, the naming rules and the
 * statement text for each numbered operation. The constructor hands the base its types and default
 * expressions; after that GetSqlTemplate answers with a text whose % placeholders are still to be
 * filled in. Two of those texts, the history triggers, are not fixed but built from the table
 * description and the description of its history table. An empty trigger text means that there is
 * no trigger to create.
 */
#include "database/MssqlStoredObject.h"

#include "configbase/TblInfoBase.h"

#include <QStringBuilder>
#include "database/ServerHistory.h"
#include "database/XTableRecord.h"
#include "platform/db/DataSet.h"

namespace {

// Several rows share an SQL type and differ in the numbers beside it, as the two INT rows with 11
// and 17 do. The constructor takes the row count from the array itself, so a new row needs no
// count changed. 135 and 136 also occur as SubType values that CastFieldExpression and
// GetFieldTypeSql treat specially.
const TTypeConversion MssqlTypes[] = {
    {"INT IDENTITY(1,1)", 3, 0, 15, -1, -1, "int", 0, 0},
    {"FLOAT", 6, 0, 10, -1, -1, "float", 0, 0},
    {"REAL", 6, 0, 2, -1, -1, "real", 0, 0},
    {"INT", 3, 0, 11, -1, -1, "int", 0, 0},
    {"INT", 3, 0, 17, -1, -1, "int", 0, 0},
    {"SMALLINT", 2, 0, 12, -1, -1, "smallint", 0, 0},
    {"MONEY", 7, 0, 14, -1, -1, "money", 0, 4},
    {"TINYINT", 2, 0, 1, -1, -1, "tinyint", 0, 0},
    {"NUMERIC", 6, 0, 13, 0, 0, "numeric", 0, 0},
    {"NUMERIC", 6, 0, 0, 0, 0, "numeric", 0, 0},
    {"NUMERIC", 6, 0, 0, 0, 0, "decimal", 0, 0},
    {"CHAR", 1, 1, 34, 0, -1, "char", 1, 0},
    {"VARCHAR", 1, 1, 33, 0, -1, "varchar", 1, 0},
    {"NCHAR", 1, 1, 36, 0, -1, "nchar", 1, 0},
    {"NVARCHAR", 1, 1, 35, 0, -1, "nvarchar", 1, 0},
    {"CHAR", 1, 1, 0, 0, -1, "char", 1, 0},
    {"DATETIME", 11, 2, 65, -1, -1, "datetime", 0, 3},
    {"SMALLDATETIME", 11, 2, 66, -1, -1, "smalldatetime", 0, 0},
    {"DATETIME", 11, 2, 0, -1, -1, "datetime", 0, 3},
    {"BIT", 5, 3, 0, -1, -1, "bit", 0, 0},
    {"BIT", 5, 4, 129, -1, -1, "bit", 0, 0},
    {"TIMESTAMP", 11, 4, 130, -1, -1, "timestamp", 0, 0},
    {"BINARY", 13, 4, 131, 0, -1, "binary", 0, 0},
    {"VARBINARY", 13, 4, 132, 0, -1, "varbinary", 0, 0},
    {"TEXT", 16, 4, 133, -1, -1, "text", 0, 0},
    {"IMAGE", 17, 4, 134, -1, -1, "image", 0, 0},
    {"VARCHAR", 16, 4, 135, 0, -1, "varchar", 0, 0},
    {"UNIQUEIDENTIFIER", 1, 4, 136, -36, -1, "uniqueidentifier", 0, 0},
    {"TEXT", 16, 4, 0, -1, -1, "text", 0, 0},
};

// The dot belongs to the prefix: GetObjectSqlName puts it in front as it stands, and
// GetObjectCatalogName cuts off exactly this length.
const QString Owner = QStringLiteral("dbo.");

// Fields of the table whose changes the history keeps.
std::vector<const TTblField*> HistoryFields(const TTblInfoBase& info)
{
    std::vector<const TTblField*> fields;
    for (int i = 0; i < info.Fields.Count(); ++i) {
        // The pointers refer to the fields of info, so the list may be used only while info lives.
        const TTblField* f = info.Fields.GetItem(i);
        if (TblFieldKind(*f) == 0 && !f->NoHistory)
            fields.push_back(f);
    }
    return fields;
}

// Physical names of the primary key, each checked; empty without a key.
QStringList PrimaryKeyNames(const TTblInfoBase& info)
{
    QStringList names;
    const TTblIndex* primary = info.Indexes.FindPrimary();
    if (!primary)
        return names;
    // "ID; ;CODE" gives ID and CODE: blanks round a name are trimmed and empty pieces skipped. The
    // names go into the trigger text, hence the check of each one.
    for (const QString& piece : primary->KeyFields.split(u';')) {
        const QString name = piece.trimmed();
        if (name.isEmpty())
            continue;
        CheckSqlObjectName(name);
        names << name;
    }
    return names;
}

}  // namespace

TMssqlStoredObject::TMssqlStoredObject(const TTblInfoBase* info, bool ownsTblInfo)
    : TServerStoredObject(info, ownsTblInfo, skMssql)
{
    // Style 112 writes the date as yyyymmdd, which fills the char(8) exactly: 31 January 2024
    // becomes 20240131.
    DefaultExpressions[0] = QStringLiteral("convert(char(8),CURRENT_TIMESTAMP,112)");
    DefaultExpressions[1] = QStringLiteral("USER");
    SetTypeMap(MssqlTypes, int(std::size(MssqlTypes)));
    // This extends the value the base constructor has set, so it has to come after the base is
    // built.
    TempNamePrefixes[0] = Owner + TempNamePrefixes[0];
}

TMssqlStoredObject::~TMssqlStoredObject() = default;

// Each part of a dotted name gets its own brackets: T becomes [T] and dbo.T becomes [dbo].[T]. In
// one pair of brackets the dot would count as part of a single name. The trigger builder passes
// only names that were checked before.
QString TMssqlStoredObject::QuoteIdentifier(const QString& name) const
{
    if (!name.contains(u'.'))
        return u'[' % name % u']';
    QString inner = name;
    inner.replace(u'.', QStringLiteral("].["));
    return u'[' % inner % u']';
}

QString TMssqlStoredObject::CastFieldExpression(QString& expression, const TTblField* tblField, const TField* dataField)
{
    if (!tblField)
        return expression;
    // SQL Server has no direct conversion from an integer to uniqueidentifier, so the value goes
    // through binary(16). A.ID becomes " convert(uniqueidentifier,convert(binary(16),A.ID))".
    // Without a data field the source type is unknown and this step is passed over.
    if (tblField->SubType == 136 && dataField &&
        (dataField->DataType() == ftInteger || dataField->DataType() == ftSmallint)) {
        QString text = QStringLiteral(" convert(uniqueidentifier,convert(binary(16),%FIELD))");
        return text.replace(QStringLiteral("%FIELD"), expression);
    }
    if (tblField->SubType == 135)
        return QStringLiteral("convert(text,") + expression + u')';
    return expression;
}

QString TMssqlStoredObject::GetFieldTypeSql(const TTblField& field, const QString& columnName, bool select)
{
    // The operation is chosen here and the base is called with false, so that it is not chosen a
    // second time after the replacement below has changed SqlText.
    if (select)
        SelectOperation(41);
    // Filling the placeholder before the base call makes the column type text, although the type
    // table lists varchar for 135.
    if (field.SubType == 135)
        SqlText.replace(QStringLiteral("%FIELD_TYPE"), QStringLiteral("text"));
    return TServerStoredObject::GetFieldTypeSql(field, columnName, false);
}

// Nothing to do: auto-increment fields are identity columns here, and the server numbers them
// itself. The generator and auto-increment trigger names come out empty for the same reason.
void TMssqlStoredObject::SyncGenerator(qint64, const QString&) {}

bool TMssqlStoredObject::DropAllIndexes(bool withPrimary)
{
    // The list's second column is 1 for the index of a primary key; its
    // drop text drops the key constraint, or the index when there is none.
    return DropListedIndexes(BuildIndexListSql(), {}, [this, withPrimary](const QVariantList& row) -> std::optional<bool> {
        const QString name = row.value(0).toString().trimmed();
        // An index that belongs to no key constraint has null here and can be dropped by its name
        // alone.
        if (row.value(1).isNull())
            return ExecSql(BuildDropIndexByNameSql(name));
        if (withPrimary)
            return ExecSql(BuildDropConstraintSql(name));
        // No statement was run for this row, so it reports neither success nor failure; the
        // primary key stays.
        return std::nullopt;
    });
}

QString TMssqlStoredObject::GetObjectSqlName(const QString& name, int kind) const
{
    if (kind == okAutoIncTrigger || kind == okTableGenerator)
        return QString();
    // The owner is added only to a name without a dot, so T becomes dbo.T while a name that
    // already has an owner keeps it. The trigger kinds get their suffix after whatever the base
    // returned.
    QString n = TServerStoredObject::GetObjectSqlName(name, kind);
    if ((kind == okTable || kind == okTempTable) && !n.contains(u'.'))
        n = Owner + n;
    if (kind == okUpdateTrigger)
        return n + QStringLiteral("_UTRG");
    if (kind == okDeleteTrigger)
        return n + QStringLiteral("_DTRG");
    return n;
}

QString TMssqlStoredObject::GetObjectCatalogName(const QString& name, int kind) const
{
    if (kind == okAutoIncTrigger || kind == okTableGenerator)
        return QString();
    QString n = TServerStoredObject::GetObjectCatalogName(name, kind);
    // The server's catalog lists names without their owner, so the prefix goes before the suffix
    // is added: dbo.T gives T_UTRG for the update trigger. The comparison is case-sensitive, so
    // only a lower-case prefix is cut.
    if ((kind == okTable || kind == okUpdateTrigger || kind == okDeleteTrigger) && n.startsWith(Owner))
        n.remove(0, Owner.size());
    if (kind == okUpdateTrigger)
        return n + QStringLiteral("_UTRG");
    if (kind == okDeleteTrigger)
        return n + QStringLiteral("_DTRG");
    return n;
}

// ---------------------------------------------------------------- history triggers

namespace {

// The history statements of one table, the parts both triggers share.
struct TMssqlHistory {
    QString Table;            // the history table's physical name
    QString Columns;          // of the history table, joined by ","
    std::vector<QString> Sources;  // physical names of the table's fields, in column order
    THistoryReplace Replace;
    // True when the table and its history have no column in common; both trigger builders then
    // give no text.
    bool Empty() const { return Columns.isEmpty(); }

    // The delete part of history mode 1: the history rows of the new row's
    // key values (and date) go; with an extra condition for the rows it
    // covers. Without a key or date condition nothing is deleted. Every
    // condition begins with a blank, after the one that follows WHERE.
    QString Delete(const QString& from, const QString& extra) const
    {
        // Without an active replacement the history only grows, and the triggers consist of the
        // INSERT alone.
        if (!Replace.Active)
            return QString();
        QStringList conditions;
        for (const THistoryReplace::TKey& k : Replace.Keys) {
            // One physical name serves both sides, the history table and the inserted row.
            const QString name = CheckedFieldName(*k.Field);
            conditions << u' ' + Table + u'.' + name + QStringLiteral("=inserted.") + name;
        }
        if (Replace.DateField) {
            const QString name = CheckedFieldName(*Replace.DateField);
            conditions << u' ' + Table + u'.' + name + QStringLiteral("=inserted.") + name;
        }
        if (conditions.isEmpty())
            return QString();
        // For history table HT with key ID and date DT the conditions read HT.ID=inserted.ID AND
        // HT.DT=inserted.DT. The rows source is given by the caller: a plain table name or a whole
        // join.
        QString text = QStringLiteral("DELETE ") + Table + QStringLiteral(" FROM ") + Table + QStringLiteral(", ") +
                       from + QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND"));
        // The brackets are needed because the extra condition is a chain of "or" while AND binds
        // tighter. Without them a row could be deleted on a later alternative alone, whatever its
        // key.
        if (!extra.isEmpty())
            text += QStringLiteral(" AND (") + extra + u')';
        return text;
    }
};

std::optional<TMssqlHistory> MssqlHistoryOf(const TTblInfoBase& table)
{
    const std::shared_ptr<const TTblInfoBase> history = ReadHistoryDescription(table);
    if (!history)
        return std::nullopt;
    TMssqlHistory h;
    h.Table = history->TableName.trimmed();
    // The name is written into the trigger text without quotes, so it is checked first.
    CheckSqlTableName(h.Table);
    QStringList columns;
    // Target names and source names are collected in the same pass, so the value at position i
    // always belongs to column i of the INSERT.
    for (const THistoryColumn& c : CommonHistoryColumns(table, *history)) {
        columns << CheckedFieldName(*c.Target);
        h.Sources.push_back(CheckedFieldName(*c.Source));
    }
    h.Columns = columns.join(u',');
    h.Replace = HistoryReplaceOf(table, *history);
    return h;
}

}  // namespace

QString TMssqlStoredObject::BuildDeleteTriggerText() const
{
    if (!TblInfo())
        return QString();
    const std::optional<TMssqlHistory> h = MssqlHistoryOf(*TblInfo());
    if (!h || h->Empty())
        return QString();
    QStringList values;
    for (const QString& s : h->Sources)
        values << s;
    const QString remove = h->Delete(QStringLiteral("inserted"), QString());
    // SQL Server fires the trigger once per statement with all removed rows in deleted, so one
    // INSERT with a SELECT covers a delete of many rows. With the common columns A and B it
    // selects A,B from deleted. The table name stays a placeholder in the trigger's name as well.
    return QStringLiteral("CREATE TRIGGER %TABLE_NAME_DTRG ON %TABLE_NAME FOR DELETE AS \n") + remove +
           QStringLiteral("\nINSERT INTO ") + h->Table + QStringLiteral(" (") + h->Columns + QStringLiteral(") SELECT ") +
           values.join(u',') + QStringLiteral(" FROM deleted");
}

// The old row of every updated row whose compared fields changed goes into
// the history: inserted and deleted rows are paired by the primary key, and
// a pair whose values all stay writes nothing. Counting equal pairs over the
// whole statement instead would lose the history of a multi-row update in
// which one row stayed as it was.
QString TMssqlStoredObject::BuildUpdateTriggerText() const
{
    if (!TblInfo())
        return QString();
    const TTblInfoBase& info = *TblInfo();
    const std::optional<TMssqlHistory> h = MssqlHistoryOf(info);
    if (!h || h->Empty())
        return QString();
    const QStringList keys = PrimaryKeyNames(info);
    // Old and new rows cannot be paired without a key; UpdateTriggerRefusal supplies the message
    // for this case.
    if (keys.isEmpty())
        return QString();

    // Two tests are gathered over the same fields. UPDATE(column) is a cheap test for the whole
    // statement, but it is also true when a column was set to the value it had. The second text
    // therefore compares the values row by row.
    QString updated;
    QString changed;
    for (const TTblField* f : HistoryFields(info)) {
        const QString p = CheckedFieldName(*f);
        const QString q = QuoteIdentifier(p);
        updated += (updated.isEmpty() ? u"IF UPDATE (" : u" OR UPDATE (") % p % u')';
        if (!changed.isEmpty())
            changed += u" or ";
        // For FieldType 1 null counts as a blank, and SQL Server ignores trailing blanks when it
        // compares. A change from null to an empty string is therefore no change, while null to
        // 'a' is. For other types a comparison with null is never true, so null on one side only
        // is tested separately: 5 to null counts, null to null does not.
        if (f->FieldType == 1)
            changed += u"(coalesce(inserted." % q % u",' ')<>coalesce(deleted." % q % u",' '))";
        else
            changed += u"(inserted." % q % u"<>deleted." % q % u" or inserted." % q % u" is null and deleted." % q %
                       u" is not null or inserted." % q % u" is not null and deleted." % q % u" is null)";
    }
    // No field is kept in the history, so there would be nothing to put after IF.
    if (updated.isEmpty())
        return QString();
    QString pairs = QStringLiteral("inserted INNER JOIN deleted ON ");
    // All key columns must match. With the keys ID and NO the join reads
    // inserted.[ID]=deleted.[ID] AND inserted.[NO]=deleted.[NO].
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QString k = QuoteIdentifier(keys[i]);
        pairs += (i ? u" AND inserted." : u"inserted.") % k % u"=deleted." % k;
    }
    QString values;
    // The prefix is required: inserted and deleted have the same columns, so a bare name would be
    // ambiguous in the join.
    for (const QString& s : h->Sources)
        values += (values.isEmpty() ? u"deleted." : u",deleted.") % QuoteIdentifier(s);
    // The same join and the same condition serve the DELETE and the INSERT, so history rows go
    // only for pairs that also write a new one.
    const QString remove = h->Delete(pairs, changed);
    // The DELETE has to stand before the INSERT: the new history row carries the same key, so the
    // other way round it could be deleted as soon as it was written.
    return u"CREATE TRIGGER %TABLE_NAME_UTRG ON %TABLE_NAME FOR UPDATE AS\n" % updated % u"\nBEGIN\n" % remove %
           (remove.isEmpty() ? u"" : u"\n") % u"INSERT INTO " % h->Table % u" (" % h->Columns % u") SELECT " % values %
           u" FROM " % pairs % u"\nWHERE " % changed % u"\nEND";
}

QString TMssqlStoredObject::UpdateTriggerRefusal() const
{
    const TTblInfoBase* info = TblInfo();
    // The message is meant for one case only: a missing key is all that keeps the update trigger
    // from being built. A table without history, without common columns or without tracked fields
    // gives an empty text. These tests mirror those of BuildUpdateTriggerText, and a change to one
    // belongs in the other.
    if (!info || !PrimaryKeyNames(*info).isEmpty())
        return QString();
    const std::optional<TMssqlHistory> h = MssqlHistoryOf(*info);
    if (!h || h->Empty() || HistoryFields(*info).empty())
        return QString();
    return QStringLiteral("Триггер истории изменений таблицы '%1' не создан: у таблицы нет первичного ключа, "
                          "по которому сопоставляются старые и новые строки")
        .arg(info->TableName.trimmed());
}

// ---------------------------------------------------------------- templates

QString TMssqlStoredObject::GetSqlTemplate(int templateId) const
{
    switch (templateId) {
    case 1:
        return QStringLiteral("CREATE TABLE %TABLE_NAME ( %FIELD_LIST/*,CONSTRAINT %CONSTRAINT_NAME PRIMARY KEY CLUSTERED ( %PK_FIELDLIST )*/\n)");
    case 2:
        // The text for one column, ending in a comma so that columns can follow one another in
        // %FIELD_LIST.
        return QStringLiteral("\n %FIELD_NAME %FIELD_TYPE /*DEFAULT %DEF_VALUE*/ /*%ADDITIONAL*/ /*%NULL_TOKEN*/,");
    case 3:
        return QStringLiteral("ALTER TABLE %TABLE_NAME ADD CONSTRAINT %CONSTRAINT_NAME PRIMARY KEY CLUSTERED ( %PK_FIELDLIST )");
    case 4:
        return QStringLiteral("CREATE %UNIQUE_TOKEN INDEX %INDEX_NAME ON %TABLE_NAME (%INDEX_FIELDLIST)");
    case 8:
        return QStringLiteral(" DBCC CHECKIDENT ('%TABLE_NAME', RESEED,%LOC_VAR) ");
    case 10:
        return QStringLiteral("DROP TABLE %TABLE_NAME");
    case 11:
        // The index behind a key constraint cannot be removed by DROP INDEX, so the constraint is
        // dropped where the table has one and the index otherwise.
        return QStringLiteral("IF Exists(select * from sysobjects where parent_obj = object_id(N'%TABLE_NAME')     and ( type = N'K'))  ALTER TABLE  %TABLE_NAME DROP CONSTRAINT %CONSTRAINT_NAME  ELSE  DROP INDEX %TABLE_NAME.%CONSTRAINT_NAME ");
    case 12:
        return QStringLiteral("DROP INDEX %TABLE_NAME.%INDEX_NAME");
    case 14:
        return QStringLiteral("DROP TRIGGER %OBJECT_NAME");
    case 17:
        // ALTER TABLE fails for a trigger that does not exist, hence the test before both
        // switching off and switching on.
        return QStringLiteral("if exists(SELECT name FROM sysobjects  where id = object_id(N'%TABLE_NAME_DTRG') and OBJECTPROPERTY(id, N'IsTrigger') = 1) \n  ALTER TABLE %TABLE_NAME DISABLE TRIGGER %OBJECT_NAME\nTRUNCATE TABLE %TABLE_NAME\nif exists(SELECT name FROM sysobjects  where id = object_id(N'%TABLE_NAME_DTRG') and OBJECTPROPERTY(id, N'IsTrigger') = 1) \n  ALTER TABLE %TABLE_NAME ENABLE TRIGGER %OBJECT_NAME ");
    case 18:
        // DropAllIndexes reads the first two columns by position, so their order matters. The
        // outer join keeps indexes that have no object of their own, with null as the mark. The
        // indid limits leave out the table's own heap entry (0) and the entry for text and image
        // data (255); statistics and hypothetical indexes are left out too.
        return QStringLiteral(" select cast(I.name as varchar(128)),  (case when (o.type = 'K') then 1 else null end) as IsPK, o.type  from sysindexes I LEFT OUTER JOIN sysobjects o ON I.name = o.name  where I.id = object_id(N'[%TABLE_NAME]') and I.indid > 0  and I.indid < 255 and  INDEXPROPERTY(I.id, I.name, N'IsStatistics') = 0  and INDEXPROPERTY(I.id, I.name, N'IsHypothetical') = 0 ");
    case 19:
        return QStringLiteral(" select cast(name as varchar(128)) from dbo.sysobjects  where id = object_id(N'[%OBJECT_NAME]') and  OBJECTPROPERTY(id, N'IsUserTable') = 1 ");
    case 20:
        return QStringLiteral("SELECT cast(name as varchar(128)) FROM sysobjects WHERE type = 'V' AND (name = '%OBJECT_NAME' or id = object_id(N'%OBJECT_NAME'))");
    case 21:
        return QStringLiteral("SELECT cast(name as varchar(128)) FROM sysobjects  where id = object_id(N'%OBJECT_NAME') and OBJECTPROPERTY(id, N'IsTrigger') = 1");
    case 22:
    case 24:
        // There is nothing to run for these two; they are listed so that the base's template is
        // not used for them.
        return QStringLiteral(" ");
    case 23:
        return QStringLiteral("SELECT cast(name as varchar(128)) FROM dbo.sysindexes WHERE name = '%OBJECT_NAME'");
    case 27:
        return QStringLiteral(" ALTER TABLE %TABLE_NAME ADD CONSTRAINT  DF_%TABLE_NAME_%FIELD_NAME DEFAULT %DEF_VALUE FOR %FIELD_NAME");
    case 28:
        // Built anew from the table description at each request, so a changed description shows in
        // the next text.
        return BuildUpdateTriggerText();
    case 29:
        return QStringLiteral("DROP TRIGGER %TABLE_NAME_UTRG");
    case 30:
        return BuildDeleteTriggerText();
    case 31:
        return QStringLiteral("DROP TRIGGER %TABLE_NAME_DTRG");
    case 32:
        // sp_rename takes the new name literally, so it must come without an owner: with dbo. in
        // front, the dot would become part of the table's name.
        return QStringLiteral("sp_rename '%TABLE_NAME', '%TABLE_NEWNAME'");
    case 35:
        return QStringLiteral(" SELECT cast(u.name as varchar(128))+'.'+cast(o.name as varchar(128))  FROM sysobjects o, sysusers u  WHERE u.name='dbo' AND o.uid=u.uid AND o.type='U' ORDER BY o.name");
    case 36:
        return QStringLiteral(" SELECT cast(c.name as varchar(128)) FROM syscolumns c  WHERE c.id = object_id('%TABLE_NAME')  ORDER BY c.colorder ASC ");
    case 37:
        return QStringLiteral("SELECT MAX(%FIELD_NAME) FROM %TABLE_NAME");
    case 38:
        return QStringLiteral(" select IDENT_CURRENT('%TABLE_NAME') ");
    case 39:
        // Types with a precision report it as LEN, the others their length in bytes: numeric(10,2)
        // gives 10 with DECI 2, varchar(30) gives 30 and nvarchar(30) gives 60. sysname is
        // excluded because it shares its xtype with nvarchar, and such columns would otherwise be
        // listed twice.
        return QStringLiteral(" SELECT  cast(c.name as varchar(128)) as FIELDNAME,  case when c.xprec = 0 then c.length else c.xprec end as LEN,  (case when c.isnullable = 1 then null else 1 end) as NOTNULL,  cast(t.name as varchar(128)) as DATATYPE,  convert( varchar(1),null) as SUBTYPE,  c.xscale as DECI,  convert( varchar(1),null) as DEFAULTVAL  FROM syscolumns c , systypes t  WHERE c.id = object_id('%TABLE_NAME')  and t.xtype = c.xtype and t.name != 'sysname'  ORDER BY c.colorder ");
    case 40:
        // Limited to the current scope, so an identity value produced inside a trigger, such as by
        // an insert into the history table, is not returned. IDENT_CURRENT in operation 38 looks
        // at the table across all sessions instead.
        return QStringLiteral(" SELECT SCOPE_IDENTITY()");
    case 41:
        // Gives a select list a column of the wanted type and name that holds only null;
        // GetFieldTypeSql chooses this operation.
        return QStringLiteral(" CAST (NULL AS %FIELD_TYPE) AS %FIELD_NAME");
    case 42:
        // A session can have this switched on for one table at a time, so operation 46 must follow
        // before another table is loaded.
        return QStringLiteral("SET IDENTITY_INSERT %TABLE_NAME ON");
    case 43:
        // Adding 1 fits the step of IDENTITY(1,1) in the type table. The number is not reserved:
        // another session may take it first.
        return QStringLiteral("select IDENT_CURRENT('%TABLE_NAME ')+1");
    case 44:
        // The same field list stands on both sides, so every value lands in the column of its own
        // name. An explicit list is also what SQL Server demands while IDENTITY_INSERT is on.
        return QStringLiteral(" INSERT INTO %TABLE_COPY_NAME (%FIELD_LIST) SELECT %FIELD_LIST FROM %TABLE_NAME ");
    case 45:
        return QStringLiteral(" SELECT cast(c.name as varchar(128)) as AUTOINCFIELD FROM syscolumns c  WHERE c.id = object_id('%TABLE_NAME')  and COLUMNPROPERTY(OBJECT_ID('%TABLE_NAME'),c.name,'IsIdentity') = 1 ");
    case 46:
        return QStringLiteral("SET IDENTITY_INSERT %TABLE_NAME OFF");
    case 49:
        return QStringLiteral(" select cast(o.name as varchar(128)), owner = user_name(o.uid)  from dbo.sysobjects o  where o.deltrig = object_id(N'%TABLE_NAME')-- and o.name not like '#%'  order by o.name ");
    case 50:
        return QStringLiteral("ALTER TABLE %TABLE_NAME ENABLE TRIGGER %OBJECT_NAME");
    case 51:
        return QStringLiteral("ALTER TABLE %TABLE_NAME DISABLE TRIGGER %OBJECT_NAME");
    case 53:
        return QStringLiteral("DROP PROCEDURE %OBJECT_NAME");
    case 54:
        return QStringLiteral("SELECT cast(name as varchar(128)) FROM sysobjects  where id = object_id(N'%OBJECT_NAME') and OBJECTPROPERTY(id, N'IsProcedure') = 1");
    case 55:
        return QStringLiteral("SELECT cast(name as varchar(128)) FROM sysobjects  where id = object_id(N'%OBJECT_NAME') and (OBJECTPROPERTY(id, N'IsScalarFunction') = 1 or OBJECTPROPERTY(id, N'IsTableFunction') = 1)");
    case 56:
        return QStringLiteral("DROP %OBJECT_TYPE %OBJECT_NAME");
    case 59:
        return QStringLiteral("DROP FUNCTION %OBJECT_NAME");
    case 60:
        return QStringLiteral("DROP VIEW %OBJECT_NAME");
    case 61:
        return QStringLiteral("ALTER TABLE %TABLE_NAME ENABLE TRIGGER ALL");
    case 62:
        return QStringLiteral("ALTER TABLE %TABLE_NAME DISABLE TRIGGER ALL");
    case 66:
        // Unlike operations 19, 21, 54 and 55 this one does not test the kind, so an object of any
        // type with that name is found.
        return QStringLiteral("SELECT cast(name as varchar(128)) FROM sysobjects  where id = object_id(N'%OBJECT_NAME')");
    default:
        // A number needs a case above only where SQL Server differs from the base.
        return TServerStoredObject::GetSqlTemplate(templateId);
    }
}
