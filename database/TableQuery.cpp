/*
 * Builds the SELECT and the write statements of one described table and applies cached changes
 * record by record. SetTblInfo prepares the SQL and installs the handlers; ApplyUpdates then
 * reaches UpdateRecord for each changed record, and UpdateError decides which failures are passed
 * over. On a table with an auto-increment column each Post is applied at once: the insert leaves
 * the server's key in the field's Tag, and StoreNewKey copies it into the row without sending
 * another statement.
 */
#include "database/TableQuery.h"

#include "configbase/TblInfoBase.h"
#include "database/ReadValueCheck.h"
#include "database/SqlNames.h"
#include "database/XTableRecord.h"

#include <QScopeGuard>

#include <algorithm>

namespace {

bool IsAutoIncField(const TTblField& f) { return f.FieldType == 0 && f.SubType == 15; }

// Aliases become parameter and column names: only plain names will do.
const QString& CheckedAlias(const TTblField& f, const TTblInfoBase& info)
{
    // The alias is put bare after a colon, as :ALIAS and :OLD_ALIAS, so a dot is refused as well.
    if (!IsPlainSqlIdentifier(f.Alias) || f.Alias.contains(u'.'))
        throw Exception(QStringLiteral("Недопустимый псевдоним поля '%1' в описании таблицы '%2'.")
                            .arg(f.Alias, info.Alias));
    return f.Alias;
}

}  // namespace

TTableQuery::TTableQuery() = default;

TTableQuery::~TTableQuery()
{
    // UpdateObject is a raw pointer to what m_update owns, so it is cleared before the owner lets
    // go.
    m_keyQuery.reset();
    UpdateObject = nullptr;
    m_update.reset();
}

bool TTableQuery::SetTblInfo(const TTblInfoBase& info, bool primaryKeyRequired)
{
    QString items;
    for (const auto& fp : info.Fields) {
        const TTblField& f = *fp;
        // BuildUpdateSql skips the same fields, so each column it writes is also in the SELECT
        // under the same alias.
        if (TblFieldKind(f) != 0)
            continue;
        if (!items.isEmpty())
            items += u',';
        items += u'(' + SqlColumnName(f.FieldName) + QStringLiteral(") as ") + CheckedAlias(f, info);
    }
    AddSQL(QStringLiteral("SELECT ") + items + QStringLiteral(" FROM ") + SqlIdentifier(info.TableName));
    DatabaseName = info.DbAlias;
    CachedUpdates = true;
    // Detached first: if BuildUpdateSql raises below, the query is left with no update object
    // rather than a dangling one.
    UpdateObject = nullptr;
    m_update.reset();
    const bool hasPrimary = std::any_of(info.Indexes.begin(), info.Indexes.end(),
                                        [](const auto& ix) { return ix->Primary && ix->Unique; });
    // With no primary index and none required, m_update stays null. When one is required but
    // absent, BuildUpdateSql raises.
    if (primaryKeyRequired || hasPrimary)
        m_update = BuildUpdateSql(this, info);
    UpdateObject = m_update.get();
    OnUpdateError = [this](TDataSet* ds, const EDatabaseError& e, TUpdateKind k, TUpdateAction& a) {
        UpdateError(ds, e, k, a);
    };
    OnUpdateRecord = [this](TDataSet* ds, TUpdateKind k, TUpdateAction& a) { UpdateRecord(ds, k, a); };
    // Only tables with an auto-increment column write on each Post; for the others changes stay
    // cached until ApplyUpdates is called.
    if (!m_autoIncColumn.isEmpty())
        AfterPost = [this](TDataSet* ds) { AfterPostHandler(ds); };
    return !items.isEmpty();
}

std::unique_ptr<TKUpdateSQL> TTableQuery::BuildUpdateSql(TTableQuery* query, const TTblInfoBase& info)
{
    QString assignments, columns, values;
    // What an earlier description left in the query is dropped, the cached field pointer included;
    // UpdateRecord looks the field up again.
    query->m_autoIncColumn.clear();
    query->m_autoIncAlias.clear();
    query->m_keyQuery.reset();
    query->m_insertReturnsKey = false;
    query->m_autoIncField = nullptr;
    query->m_columns.clear();
    for (const auto& fp : info.Fields) {
        const TTblField& f = *fp;
        if (TblFieldKind(f) != 0)
            continue;
        const QString& alias = CheckedAlias(f, info);
        // The server numbers this column, so it goes into neither the SET list nor the insert's
        // columns.
        if (IsAutoIncField(f)) {
            query->m_autoIncColumn = f.FieldName;
            query->m_autoIncAlias = alias;
            continue;
        }
        const QString name = SqlColumnName(f.FieldName);
        auto join = [](QString& list, const QString& item) {
            if (!list.isEmpty())
                list += u',';
            list += item;
        };
        // For plain columns NAME and QTY with aliases N and Q the lists become "NAME= :N,QTY= :Q",
        // "NAME,QTY" and ":N,:Q"; columns and values must keep the same order.
        join(assignments, name + QStringLiteral("= :") + alias);
        query->m_columns.push_back({name, alias, false});
        join(columns, name);
        join(values, u':' + alias);
    }
    const TTblIndex* primary = nullptr;
    for (const auto& ip : info.Indexes)
        if (ip->Primary && ip->Unique) {
            primary = ip.get();
            break;
        }
    if (!primary)
        throw Exception(QStringLiteral("Таблица '") + info.Alias + QStringLiteral("' не имеет первичного ключа."));
    QString updateCond, deleteCond;
    // Blanks and empty parts are dropped: "ID; CODE;" gives ID and CODE.
    for (const QString& raw : primary->KeyFields.split(u';', Qt::SkipEmptyParts)) {
        const QString name = raw.trimmed();
        const TTblField* f = info.FindField(name);
        if (!f)
            throw Exception(QStringLiteral("Поле '%1' первичного ключа таблицы '%2' не найдено в описании.")
                                .arg(name, info.Alias));
        const QString& alias = CheckedAlias(*f, info);
        const QString column = SqlColumnName(name);
        if (!updateCond.isEmpty()) {
            updateCond += QStringLiteral(" AND ");
            deleteCond += QStringLiteral(" AND ");
        }
        // An ordinary key is matched by its old value, so a row whose CODE was edited from A to B
        // is still found under A. The auto-increment key is never assigned and is matched by its
        // current value. With ID auto-increment and aliases equal to names: "ID = :ID AND CODE =
        // :OLD_CODE".
        updateCond += column + QStringLiteral(" = :") + (name == query->m_autoIncColumn ? QString() : QStringLiteral("OLD_")) + alias;
        deleteCond += column + QStringLiteral(" = :OLD_") + alias;
        for (TWrittenColumn& written : query->m_columns)
            written.Key = written.Key || written.Alias == alias;
    }
    const QString table = SqlIdentifier(info.TableName);
    query->m_table = table;
    query->m_updateCondition = updateCond;
    auto update = std::make_unique<TKUpdateSQL>();
    update->SetModifySQL(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + assignments
                         + QStringLiteral(" WHERE ") + updateCond);
    QString insert = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + columns + QStringLiteral(") VALUES (")
        + values + u')';
    update->SetDeleteSQL(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE ") + deleteCond);
    update->DataSet = query;
    if (!query->m_autoIncColumn.isEmpty()) {
        if (info.ServerType == 7) {
            auto key = std::make_unique<TKQuery>();
            key->DatabaseName = info.DbAlias;
            // The sequence is created bare, in the server's upper case.
            const QString sequence = info.TableName + QStringLiteral("_SEQ");
            key->SetSQL(QStringLiteral("SELECT ") + (IsPlainSqlIdentifier(sequence) ? sequence : QuotedSqlName(sequence))
                        + QStringLiteral(".CURRVAL FROM SYS.DUAL"));
            query->m_keyQuery = std::move(key);
        } else if (info.ServerType == 3) {
            // UpdateRecord recognises this form by finding @@ROWCOUNT in the insert text, so the
            // two places must change together. The new key is result column 0, the row count
            // column 1.
            insert += QStringLiteral("\nSELECT SCOPE_IDENTITY(),@@ROWCOUNT");
        } else if (info.ServerType == 4) {
            // Firebird hands the key its trigger gave back with the insert.
            insert += QStringLiteral(" RETURNING ") + SqlColumnName(query->m_autoIncColumn);
            query->m_insertReturnsKey = true;
        }
    }
    update->SetInsertSQL(insert);
    return update;
}

void TTableQuery::UpdateRecord(TDataSet* dataSet, TUpdateKind kind, TUpdateAction& action)
{
    // StoreNewKey turns handling off so that its own edit is marked applied with nothing sent.
    if (!UpdateHandling) {
        action = uaApplied;
        return;
    }
    // The SELECT names every field by its alias, so the auto-increment
    // field is found under its alias.
    if (!m_autoIncColumn.isEmpty() && !m_autoIncField)
        m_autoIncField = dataSet->FieldByName(m_autoIncAlias);
    if (kind == ukModify) {
        ApplyModify(dataSet);
    } else if (kind != ukInsert || !m_autoIncField) {
        m_update->Apply(kind);
    } else if (m_keyQuery) {
        m_update->SetParams(ukInsert);
        // The insert must run first: CURRVAL gives the value last drawn from the sequence in this
        // same session.
        m_update->Query(ukInsert)->ExecSQL();
        m_keyQuery->Open();
        // The key is only parked in Tag here; StoreNewKey writes it to the field after the updates
        // are committed.
        m_autoIncField->Tag = m_keyQuery->Fields(0)->AsInteger();
        m_keyQuery->Close();
    } else if (m_insertReturnsKey) {
        TQuery* q = m_update->Query(ukInsert);
        q->Close();
        m_update->SetParams(ukInsert);
        // Opened rather than executed, because this insert returns a row. With no row or a null
        // key Tag is left alone.
        q->Open();
        if (q->RecordCount() > 0 && !q->Fields(0)->IsNull())
            m_autoIncField->Tag = q->Fields(0)->AsInteger();
        q->Close();
    } else if (m_update->InsertSQL().contains(QStringLiteral("@@ROWCOUNT"))) {
        TQuery* q = m_update->Query(ukInsert);
        q->Close();
        m_update->SetParams(ukInsert);
        q->Open();
        if (q->FieldCount() > 1 && q->Fields(1)->AsInteger() != 0)
            m_autoIncField->Tag = q->Fields(0)->AsInteger();
        q->Close();
    } else {
        // No way to fetch the key is known for this server, so the row is inserted and Tag stays
        // unset.
        m_update->SetParams(ukInsert);
        m_update->Query(ukInsert)->ExecSQL();
    }
    action = uaApplied;
}

// Builds an UPDATE for this record alone. If only QTY went from 5 to 7, SET names just QTY, and
// the condition is the key plus a check that QTY still holds 5.
void TTableQuery::ApplyModify(TDataSet* dataSet)
{
    QStringList assignments;
    TReadValueCheck check;
    for (const TWrittenColumn& written : m_columns) {
        const TField* field = dataSet->FindField(written.Alias);
        if (!field || SameFieldValue(field->Value(), field->OldValue()))
            continue;
        assignments << written.Column + QStringLiteral("= :") + written.Alias;
        // BLOB columns are not compared; the key is in the condition.
        if (!written.Key && field->DataType() != ftBlob && field->DataType() != ftMemo)
            check.Add(written.Column, *field, field->OldValue());
    }
    if (assignments.isEmpty())
        return;  // nothing changed: nothing sent
    const QString whole = m_update->ModifySQL();
    // The update object serves every record, so its full statement comes back on each way out,
    // exceptions included.
    const auto restore = qScopeGuard([&] { m_update->SetModifySQL(whole); });
    m_update->SetModifySQL(QStringLiteral("UPDATE ") + m_table + QStringLiteral(" SET ") + assignments.join(u',') +
                           QStringLiteral(" WHERE ") + m_updateCondition +
                           (check.IsEmpty() ? QString() : QStringLiteral(" AND ") + check.Text()));
    m_update->SetParams(ukModify);
    check.Bind(*m_update->Query(ukModify));
    try {
        m_update->ExecSQL(ukModify);
    } catch (const EDatabaseError& e) {
        if (e.Kind() != TDbErrorKind::UpdateFailed)
            throw;
        // Still there by its key: it holds another user's values.
        m_update->SetModifySQL(QStringLiteral("SELECT COUNT(*) FROM ") + m_table + QStringLiteral(" WHERE ") +
                               m_updateCondition);
        // The count goes through the modify query so that the key condition gets the same
        // parameter values as the failed update.
        m_update->SetParams(ukModify);
        TQuery* count = m_update->Query(ukModify);
        count->Open();
        const bool there = count->Fields(0)->AsInteger() > 0;
        count->Close();
        // UpdateError lets this kind through as an error, whereas the rethrown UpdateFailed below
        // is taken as applied.
        if (there)
            throw EDatabaseError(QStringLiteral("The record was changed by another user"), TDbErrorKind::RecordChanged);
        throw;
    }
}

void TTableQuery::UpdateError(TDataSet*, const EDatabaseError& error, TUpdateKind, TUpdateAction& action)
{
    // No row matched: the row is gone on the server, which is not the user's
    // concern. Every other error (conflicts among them) is raised.
    if (error.Kind() == TDbErrorKind::UpdateFailed)
        action = uaApplied;
}

void TTableQuery::AfterPostHandler(TDataSet*)
{
    // The insert is applied and committed before StoreNewKey edits the row, so that edit is a
    // separate cached change.
    ApplyUpdates();
    CommitUpdates();
    StoreNewKey();
}

// With key 42 in Tag, the field is set to 42, Tag returns to 0, and the cached change is applied
// without a statement. After a modification or a delete Tag is 0 and nothing happens.
void TTableQuery::StoreNewKey()
{
    if (!m_autoIncField || m_autoIncField->Tag <= 0)
        return;
    // Restores the handler and the flag even when Edit or Post raises. The lambda captures the
    // query pointer, not this short-lived object.
    struct TRestore {
        TTableQuery* q;
        ~TRestore()
        {
            q->AfterPost = [q = q](TDataSet* ds) { q->AfterPostHandler(ds); };
            q->UpdateHandling = true;
        }
    } restore{this};
    // Otherwise the Post below would enter AfterPostHandler again and send the key change to the
    // server.
    AfterPost = nullptr;
    Edit();
    m_autoIncField->SetAsInteger(m_autoIncField->Tag);
    m_autoIncField->Tag = 0;
    Post();
    UpdateHandling = false;
    ApplyUpdates();
    CommitUpdates();
}
