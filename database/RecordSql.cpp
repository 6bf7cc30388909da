/*
 * Sends the record being edited in a table data set as one INSERT or UPDATE. PostRecordBySql
 * decides whether a statement is used or the data set finishes the edit itself, and BuildRecordSql
 * makes the text and binds its parameters. An update is tied to its row by the key and by the
 * values read of the changed columns, gathered in a TReadValueCheck. The count of affected rows
 * settles the outcome: once the statement has taken effect, the pending edit is cancelled so that
 * it is not posted a second time.
 */
#include "database/RecordSql.h"

#include "common/FmtSQL.h"
#include "common/MValue.h"
#include "configbase/TblInfoBase.h"
#include "database/KQuery.h"
#include "database/ReadValueCheck.h"
#include "database/SqlNames.h"
#include "database/XTableRecord.h"
#include "platform/db/Database.h"

#include <QDateTime>

// Compared whole with a field's default, tabs included; any other default leaves the field an
// ordinary column.
const QString AuditAuthorMarker = QStringLiteral("\t<пользователь>\t");
const QString AuditDateMarker = QStringLiteral("\t<дата>\t");

namespace {


bool IsAutoInc(const TTblField& f) { return f.FieldType == 0 && f.SubType == 15; }
bool IsSpecialText(const TTblField& f) { return f.FieldType == 4 && f.SubType == 133; }

// A special text field counts as empty when its text is blank of characters, so "" is written as
// Null; other fields only when they are null.
bool IsEmptyField(const TTblField& f)
{
    return IsSpecialText(f) ? f.DataField->AsString().isEmpty() : f.DataField->IsNull();
}

bool SameAlias(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// The value of a numeric key as SQL text: built from the value, not from a
// displayed text, so that no locale or stray character reaches the statement.
QString NumericKeyText(const TField* f)
{
    const QVariant v = f->Value();
    // Integers skip the double: 9007199254740993 would come back from one as 9007199254740992 and
    // name another row.
    switch (f->DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftLargeint: return QString::number(v.toLongLong());
    default: return FmtSQL(TMValue(v.toDouble()), false);
    }
}

// Takes a null description. The field found may still have no DataField, which the caller must
// test.
const TTblField* FindAutoIncField(const TTblInfoBase* info)
{
    if (!info)
        return nullptr;
    for (int i = 0; i < info->Fields.Count(); ++i) {
        const TTblField* f = info->Fields.GetItem(i);
        if (TblFieldKind(*f) == 0 && IsAutoInc(*f))
            return f;
    }
    return nullptr;
}

// Compares values, not edits: a field changed and then set back counts as unchanged.
bool FieldChangedSinceRead(const IXTableRecord& table, const TField& field)
{
    return !SameFieldValue(field.Value(), table.ReadValue(field));
}

// Key and audit columns count here too, though BuildRecordSql keeps them out of its SET list, so
// true does not promise a column to write.
bool AnyFieldChangedSinceRead(const IXTableRecord& table)
{
    const TTblInfoBase* info = table.GetTblInfo();
    for (int i = 0; i < info->Fields.Count(); ++i) {
        const TTblField& f = *info->Fields.GetItem(i);
        if (TblFieldKind(f) == 0 && f.DataField && FieldChangedSinceRead(table, *f.DataField))
            return true;
    }
    return false;
}

}  // namespace

int TblFieldKind(const TTblField& field) { return TService<ITblFieldKinds>::Get().FieldKind(field); }

QVariant IXTableRecord::ReadValue(const TField& field) const { return field.OldValue(); }

QString CurrentLogin() { return TService<ICurrentLogin>::Get().Login(); }

// Gives 1 for the login, 2 for a date, 3 for a time as text, 0 for an ordinary column. The date
// marker on a field of another type, or on a text shorter than the 8 characters of "hh:mm:ss",
// gives 0.
int GetAuditFieldKind(const TTblField& field)
{
    if (TblFieldKind(field) != 0 || !field.DataField || !field.HasDefault || !field.DefaultOnChange)
        return 0;
    if (field.DefaultValue == AuditAuthorMarker)
        return 1;
    if (field.DefaultValue == AuditDateMarker) {
        if (field.FieldType == 2)
            return 2;
        if (field.FieldType == 1 && field.Length >= 8)
            return 3;
    }
    return 0;
}

// Each item starts with a comma, so the result can be appended straight to a column list; it is
// empty when no field is audited.
QString BuildAuditAssignments(const TTblInfoBase& info)
{
    QString out;
    for (int i = 0; i < info.Fields.Count(); ++i) {
        const TTblField& f = *info.Fields.GetItem(i);
        switch (GetAuditFieldKind(f)) {
        case 1: out += u',' + SqlColumnName(f.FieldName) + QStringLiteral("=:ChangedBy"); break;
        case 2: out += u',' + SqlColumnName(f.FieldName) + QStringLiteral("=:ChangedOnDate"); break;
        case 3: out += u',' + SqlColumnName(f.FieldName) + QStringLiteral("=:ChangedOnTime"); break;
        default: break;
        }
    }
    return out;
}

// Works by parameter name without regard to case, so the statement must be set before; parameters
// of other names are left alone.
void FillAuditParams(TQuery& query)
{
    for (int i = 0; i < query.Params().Count(); ++i) {
        TParam* p = query.Params().Items(i);
        const QString n = p->Name().toLower();
        if (n == u"createdby" || n == u"changedby")
            p->SetTyped(ftString, CurrentLogin());
        else if (n == u"createdon" || n == u"changedon" || n == u"lasttime")
            p->SetTyped(ftDateTime, QDateTime::currentDateTime());
        else if (n == u"createdondate" || n == u"changedondate")
            p->SetTyped(ftDateTime, QDateTime(QDate::currentDate(), QTime(0, 0)));
        else if (n == u"createdontime" || n == u"changedontime")
            p->SetTyped(ftString, QTime::currentTime().toString(QStringLiteral("hh:mm:ss")));
    }
}

std::unique_ptr<TKQuery> BuildRecordSql(IXTableRecord* table, bool serverOnly, const QString& keyAlias)
{
    auto query = std::make_unique<TKQuery>();
    TDataSet* ds = table->DataSet();
    // Any state other than dsInsert is treated as an update.
    const bool isInsert = ds->State() == dsInsert;
    const TTblInfoBase* info = table->GetTblInfo();
    std::vector<const TTblField*> written;
    QString columns, values, condition;
    // An update writes only the columns changed since the edit began, and
    // only while the row still holds what was read of them.
    TReadValueCheck check;
    for (int i = 0; i < info->Fields.Count(); ++i) {
        const TTblField& f = *info->Fields.GetItem(i);
        if (TblFieldKind(f) != 0 || !f.DataField)
            continue;
        const bool empty = IsEmptyField(f);
        const bool isKey = !keyAlias.isEmpty() && SameAlias(f.Alias, keyAlias);
        // An update takes the key even when unchanged, since the WHERE needs it. Audit columns are
        // passed over because BuildAuditAssignments adds them, and a column must not be assigned
        // twice.
        const bool taken = isInsert ? !empty
                                    : isKey || IsAutoInc(f) ||
                                          (GetAuditFieldKind(f) == 0 && FieldChangedSinceRead(*table, *f.DataField));
        if (!taken)
            continue;
        if (!IsAutoInc(f) && !isKey) {
            // The number is the field's place in written, and a null uses one up too: values 5,
            // null, 7 give :prm0, Null, :prm2. The binding loop at the end relies on this.
            const QString value = empty ? QStringLiteral("Null") : QStringLiteral(":prm") + QString::number(written.size());
            written.push_back(&f);
            // Special text stays out of the check; when nothing else is written, the key alone
            // picks the row.
            if (!isInsert && !IsSpecialText(f))
                check.Add(SqlColumnName(f.FieldName), *f.DataField, table->ReadValue(*f.DataField));
            if (!columns.isEmpty())
                columns += u',';
            if (isInsert) {
                columns += SqlColumnName(f.FieldName);
                if (!values.isEmpty())
                    values += u',';
                values += value;
            } else {
                columns += SqlColumnName(f.FieldName) + u'=' + value;
            }
        } else if (!isInsert && condition.isEmpty()) {
            // The first key or auto-increment field to yield a condition wins; later ones are
            // ignored.
            if (f.FieldType != 0) {
                condition = SqlColumnName(f.FieldName) + u'=' + FmtSQL(TMValue(f.DataField->AsString()), true);
            } else if (f.DataField->IsNull()) {
                // The working description's auto-increment field stands in
                // for a key that the saved description left empty.
                if (table->KeepsOriginalTblInfo() && !serverOnly) {
                    const TTblField* ai = FindAutoIncField(table->GetWorkingTblInfo());
                    if (ai && ai->DataField && !ai->DataField->IsNull())
                        condition = SqlColumnName(ai->FieldName) + u'=' + NumericKeyText(ai->DataField);
                }
                // Otherwise no condition: an update without a key value
                // must not run ("ID=" would be a broken statement).
            } else {
                condition = SqlColumnName(f.FieldName) + u'=' + NumericKeyText(f.DataField);
            }
        }
    }
    QString tableName;
    if (!table->KeepsOriginalTblInfo() || serverOnly) {
        tableName = info->TableName;
        query->DatabaseName = info->DbAlias;
    } else {
        tableName = table->GetPhysicalName();
        query->DatabaseName = table->GetDatabaseName();
    }
    tableName = SqlIdentifier(tableName);
    if (isInsert) {
        query->SetSQL(QStringList{QStringLiteral("INSERT INTO ") + tableName,
                                  u'(' + columns + QStringLiteral(") VALUES (") + values + u')'});
    } else if (condition.isEmpty() || written.empty()) {
        // The query goes back without text, which PostRecordBySql takes as nothing to run.
        return query;
    } else {
        QString audit = BuildAuditAssignments(*info);
        if (columns.isEmpty() && audit.startsWith(u','))
            audit.remove(0, 1);
        // For key 7 and one changed column the WHERE has the shape ID=7 AND (NAME = :OLD__1).
        if (!check.IsEmpty())
            condition += QStringLiteral(" AND ") + check.Text();
        query->SetSQL(QStringList{QStringLiteral("UPDATE ") + tableName,
                                  QStringLiteral("SET ") + columns + audit + QStringLiteral(" WHERE ") + condition});
        // Both calls look parameters up in the query, so they must follow SetSQL.
        FillAuditParams(*query);
        check.Bind(*query);
    }
    for (size_t k = 0; k < written.size(); ++k) {
        const TTblField& f = *written[k];
        if (IsEmptyField(f))
            continue;  // written as "Null"
        TParam* p = query->ParamByName(QStringLiteral("prm") + QString::number(k));
        if (IsSpecialText(f))
            p->SetTyped(ftString, f.DataField->AsString());
        else
            p->SetTyped(f.DataField->DataType(), f.DataField->Value());
    }
    return query;
}

// True means the edit is settled here, by a statement that reached a row or because no value
// differed; false means no statement wrote the record.
bool PostRecordBySql(IXTableRecord* table, bool useSavedDescription, bool serverOnly, const QString& keyAlias)
{
    TDataSet* ds = table->DataSet();
    const bool isInsert = ds->State() == dsInsert;
    bool ownWay = table->KeepsOriginalTblInfo() ? !useSavedDescription : (serverOnly && !table->IsSQLServer());
    // An edit with no modification is left to the data set whatever the flags say.
    if (!isInsert && !ds->Modified())
        ownWay = true;
    if (!ownWay && !isInsert && !AnyFieldChangedSinceRead(*table)) {
        // Values given as they were: nothing to send, the row is as wanted.
        ds->Cancel();
        return true;
    }
    if (ownWay) {
        ds->CheckBrowseMode();
        return false;
    }
    std::unique_ptr<TKQuery> query = BuildRecordSql(table, serverOnly, keyAlias);
    if (query->SQLText().isEmpty())
        return false;
    query->ExecSQL();
    if (query->RowsAffected() > 0) {
        ds->Cancel();
        return true;
    }
    // No row was affected; for an update, the key or a value read no longer matches. The data set
    // gets the record, and the caller gets false.
    ds->CheckBrowseMode();
    return false;
}

// May open the database as a side effect, but only for a known alias; an unknown name gives false.
bool IsSqlServerDatabase(const QString& databaseName)
{
    TSession& session = TSession::Default();
    TDatabase* db = session.FindDatabase(databaseName);
    if (!db) {
        if (!session.IsAlias(databaseName))
            return false;
        db = session.OpenDatabase(databaseName);
    }
    return db && db->IsSQLBased();
}
