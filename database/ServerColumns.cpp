// Column types and column definitions of the server object: the type
// conversion table between description fields and server columns, the
// default clause and the column line of a CREATE TABLE text.
#include "common/FmtSQL.h"
#include "common/SqlMacro.h"
#include "configbase/TblInfoBase.h"
#include "database/ServerStoredObject.h"
#include "database/SqlNames.h"

#include <QRegularExpression>

#include <cstdlib>

namespace {

// Compared with the whole default text, tabs included; such a default is written as an empty
// value.
const QString UniqueDefaultToken = QStringLiteral("\t<уник>\t");

// Both numbers must match: sub type 136 with another field type is not handled as a GUID.
bool IsGuidField(const TTblField& field) { return field.FieldType == 4 && field.SubType == 136; }

// Takes name before value, while SubstituteSqlMacro takes value before name. The value is checked
// before it enters the text.
void FillChecked(QString& text, const QString& name, const QString& value)
{
    CheckSqlValue(value);
    SubstituteSqlMacro(text, value, name);
}

QString SqlLiteral(const QString& text) { return VariantToSqlText(QVariant(text)); }

// A default the server takes as it stands: a number, or one word such as
// a keyword of the server; anything else is written as a text literal.
QString BareDefault(const QString& text)
{
    // Anchored at both ends: -1.5e3, .5 and CURRENT_DATE stay bare, while two words or an empty
    // text go to SqlLiteral.
    static const QRegularExpression bare(
        QStringLiteral("^(?:[+-]?(?:\\d+(?:\\.\\d*)?|\\.\\d+)(?:[eE][+-]?\\d+)?|[A-Za-z_][A-Za-z0-9_]*)$"));
    return bare.match(text).hasMatch() ? text : SqlLiteral(text);
}

}  // namespace

bool IsPrimaryKeyField(const TTblInfoBase* info, const TTblField& field)
{
    const TTblIndex* primary = info ? info->Indexes.FindPrimary() : nullptr;
    if (!primary)
        return false;
    // The name as one whole entry of the ";"-separated key list.
    const QString& keys = primary->KeyFields;
    const QString& name = field.FieldName;
    // An empty name would be found at every position, so it is settled apart: it counts as a key
    // field only when the list has an empty entry, as in "A;;B".
    if (name.isEmpty())
        return keys.isEmpty() || keys.startsWith(u';') || keys.endsWith(u';') || keys.contains(QStringLiteral(";;"));
    // A hit inside a longer name is passed over and the search goes on. In "ID;CODE" the name COD
    // is found at 3 but ends before E, so it fails; CODE ends at the list's end and matches.
    // Letter case counts.
    for (qsizetype at = keys.indexOf(name); at >= 0; at = keys.indexOf(name, at + 1)) {
        const qsizetype end = at + name.size();
        if ((at == 0 || keys[at - 1] == u';') && (end == keys.size() || keys[end] == u';'))
            return true;
    }
    return false;
}

const TTypeConversion& TServerStoredObject::FindTypeConversion(const TTblField& field) const
{
    // The field's own sub type is tried over the whole table first, then sub type 0 as the general
    // case. Within a pass the first fitting row wins, so row order matters. A Length below -1 is
    // an upper limit: -255 takes a field of length 100 and passes over one of 300.
    for (int subType : {int(field.SubType), 0}) {
        for (int i = 0; i < m_typeCount; ++i) {
            const TTypeConversion& row = m_typeMap[i];
            if (row.TblType == field.FieldType && row.TblSubType == subType &&
                (row.Length >= -1 || std::abs(row.Length) >= field.Length))
                return row;
        }
    }
    throw Exception(QStringLiteral("Неопределённый для конвертации тип поля"));
}

QString TServerStoredObject::GetFieldTypeText(const TTblField& field) const
{
    const TTypeConversion& row = FindTypeConversion(field);
    QString text = QString::fromLatin1(row.ServerType);
    // A limit row normally yields the bare type name; its limit is written out only for the two
    // cases below.
    if (row.Length < -1) {
        if ((row.DataType == 1 && row.TblSubType == 136 && ServerKind != skMssql) ||
            (row.DataType == 2 && ServerKind == skDBase))
            text += u'(' + QString::number(std::abs(row.Length)) + u')';
        return text;
    }
    if (row.Length == -1)
        return text;
    // A positive number in the row overrides the field's, and 0 takes the field's own. Negative
    // decimals suppress them: for a field of 10 and 2, a row with 0 and 0 gives "(10,2)", one with
    // 0 and -1 gives "(10)". A resulting length of 0 writes no parentheses.
    const int length = row.Length > 0 ? row.Length : field.Length;
    const int decimals = row.Decimals < 0 ? 0 : row.Decimals > 0 ? row.Decimals : field.Decimals;
    if (length != 0)
        text += decimals != 0 ? QStringLiteral("(%1,%2)").arg(length).arg(decimals) : QStringLiteral("(%1)").arg(length);
    return text;
}

// Fills DEF_VALUE in either case, so the macro does not stay in the text. False means the field
// has no default to set; true does not promise a non-empty value, since a date token on a field
// not of type 2 gives an empty one.
bool TServerStoredObject::FillDefaultValue(QString& text, const TTblField& field) const
{
    const QString key = QStringLiteral("DEF_VALUE");
    if (!field.HasDefault || (field.FieldType == 0 && field.SubType == 15)) {
        SubstituteSqlMacro(text, QString(), key);
        return false;
    }
    const QString& d = field.DefaultValue;
    CheckSqlValue(d);
    QString value;
    // The tokens are compared before any quoting, or they would end up as ordinary text literals.
    if (d == DateDefaultToken)
        value = field.FieldType == 2 ? DefaultExpressions[0] : QString();
    else if (d == UserDefaultToken)
        value = DefaultExpressions[1];
    else if (d == UniqueDefaultToken)
        value.clear();
    else if (field.FieldType == 1 || field.FieldType == 2 || IsGuidField(field) || field.SubType == 133 ||
             field.SubType == 135 || field.SubType == 0)
        value = SqlLiteral(d);
    else
        value = BareDefault(d);
    FillChecked(text, key, value);
    return true;
}

QString TServerStoredObject::BuildFieldDefinition(const TTblField& field) { return BuildFieldDefinition(field, m_tblInfo); }

QString TServerStoredObject::BuildFieldDefinition(const TTblField& field, const TTblInfoBase* keyInfo)
{
    CheckSqlValue(field.FieldName);
    QString text = GetSqlTemplate(2);
    QString name = QuoteIdentifier(field.FieldName);
    if (IsFileServer())
        name = QuoteIdentifier(GetObjectSqlName(GetTableName(), okTable)) + u'.' + name;
    FillChecked(text, QStringLiteral("FIELD_NAME"), name);
    FillChecked(text, QStringLiteral("FIELD_TYPE"), GetFieldTypeText(field));
    // This pair needs its own branch: FillDefaultValue would give an empty value for the date
    // token here, because a GUID field has type 4, not 2.
    if (ServerKind == skMssql && IsGuidField(field) && field.DefaultValue == DateDefaultToken) {
        SubstituteSqlMacro(text, QStringLiteral("newid()"), QStringLiteral("DEF_VALUE"));
        SubstituteSqlMacro(text, QStringLiteral("ROWGUIDCOL"), QStringLiteral("ADDITIONAL"));
    } else {
        SubstituteSqlMacro(text, QString(), QStringLiteral("ADDITIONAL"));
        // A deferred default is set once the rows have been loaded.
        if (!field.NotNull && DeferredDefaultFields.contains(field.FieldName, Qt::CaseInsensitive))
            SubstituteSqlMacro(text, QString(), QStringLiteral("DEF_VALUE"));
        else
            FillDefaultValue(text, field);
    }
    // A key column is written as NOT NULL even when its description allows nulls, and so is sub
    // type 15.
    const bool required = field.NotNull || field.SubType == 15 || IsPrimaryKeyField(keyInfo, field);
    SubstituteSqlMacro(text, required ? NotNullToken : NullToken, QStringLiteral("NULL_TOKEN"));
    RemoveCommentMarkers(text);
    return text;
}

// With select false the operation must already be selected by the caller, as Fill and Finish work
// on the object's current text. A GUID is given as char(36), the length of its hyphenated text
// form.
QString TServerStoredObject::GetFieldTypeSql(const TTblField& field, const QString& columnName, bool select)
{
    const QString name = columnName.isEmpty() ? field.FieldName : columnName;
    if (select)
        SelectOperation(41);
    Fill(QStringLiteral("FIELD_TYPE"), IsGuidField(field) ? QStringLiteral("char(36)") : GetFieldTypeText(field));
    Fill(QStringLiteral("FIELD_NAME"), GetColumnReference(name, QString(), false, QString()));
    return Finish();
}

QString TServerStoredObject::BuildSetDefaultSql(const QString& fieldName)
{
    if (!m_tblInfo)
        return QString();
    const TTblField* field = m_tblInfo->FindField(fieldName);
    // NOT NULL fields are left out here because BuildFieldDefinition keeps their default in the
    // column definition, even when they are listed as deferred.
    if (!field || field->NotNull)
        return QString();
    QString table = GetTableName();
    if (table.isEmpty())
        table = m_tblInfo->TableName.trimmed();
    if (!IsFileServer())
        CheckSqlTableName(table);
    CheckSqlObjectName(fieldName);
    SelectOperation(27);
    // Read only after SelectOperation, and filled as a local copy, so the substitutions below do
    // not go into SqlText.
    QString text = SqlText;
    if (PutsTableName(QStringLiteral("TABLE_NAME"), table))
        PutTableNameMacro(text, QStringLiteral("TABLE_NAME"), table);
    else
        FillChecked(text, QStringLiteral("TABLE_NAME"), table);
    // Firebird's own statement takes the column as CREATE TABLE wrote it,
    // quoted: a plain name may be a reserved word there.
    FillChecked(text, QStringLiteral("FIELD_NAME"),
                ServerKind == skInterbase ? QuoteIdentifier(fieldName) : SqlColumnName(fieldName));
    // Without a default there is no statement to run, so the half-filled text is dropped.
    if (!FillDefaultValue(text, *field))
        return QString();
    return text;
}
