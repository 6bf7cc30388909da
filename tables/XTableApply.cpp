// The current record of the table data set against the server: re-reading
// it, writing it with statements of its own and its BLOB columns apart.
#include "tables/XTable.h"

#include "common/MessageBox.h"
#include "database/ServerError.h"
#include "database/ServerStoredObject.h"
#include "database/Transaction.h"
#include "dataset/XTableError.h"
#include "platform/CodePage.h"
#include "tables/DataSetUtils.h"

namespace {

// Sets a flag for the time of a scope and puts the old value back.
class TFlagScope {
public:
    TFlagScope(bool& flag, bool value) : m_flag(flag), m_old(flag) { m_flag = value; }
    ~TFlagScope() { m_flag = m_old; }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

private:
    bool& m_flag;
    bool m_old;
};

// A binary BLOB keeps its text in the databases' code page; a memo column
// is converted by the connection.
QString BlobValueText(const TField& field, const QVariant& value)
{
    if (value.isNull())
        return QString();
    if (field.DataType() == ftBlob)
        return FromCp1251(value.toByteArray());
    return value.toString();
}

bool BlobChanged(const TField& field)
{
    return field.Value() != field.OldValue();
}

QVariant BlobTextValue(const TField& field, const QString& text)
{
    if (field.DataType() == ftBlob)
        return QVariant(ToCp1251(text));
    return QVariant(text);
}

}  // namespace

// ---------------------------------------------------------------- re-reading

void TXTable::ReopenDeferredQuery()
{
    DeferredQuery.Close();
    DeferredQuery.DatabaseName = DatabaseName;
    BuildDeferredSelect();
    DeferredQuery.Open();
}

int TXTable::RereadCurrentRecord()
{
    CheckBrowseMode();
    if (IsEmpty())
        return 2;
    try {
        ReopenDeferredQuery();
    } catch (const Exception&) {
        DeferredQuery.Close();
        return 2;
    }
    if (DeferredQuery.IsEmpty()) {
        DeferredQuery.Close();
        TFlagScope internal(InternalPost, true);
        Delete();  // gone from the server: gone from the data set, silently
        CommitUpdates();
        return 1;
    }
    // The values read go into the record buffer only: the cache holds no
    // change of ours, so nothing is left pending.
    TFlagScope internal(InternalPost, true);
    Edit();
    for (int i = 0; i < FieldCount(); ++i) {
        TField* field = Fields(i);
        const TField* read = IsBlobField(field) ? nullptr : DeferredQuery.FindField(field->FieldName());
        if (read && !field->ReadOnly && field->Value() != read->Value())
            field->SetValue(read->Value());
    }
    Post();
    CommitUpdates();
    RecordRefreshed = true;
    return 0;
}

bool TXTable::CheckRecordOnServer(bool force)
{
    if (!(GetTblInfo()->RefreshBeforeEdit || force) || State() != dsBrowse)
        return true;
    const int answer = RereadCurrentRecord();
    return answer != 1 && answer != 2;
}

bool TXTable::RecordStillOnServer(bool ask)
{
    if (State() == dsInsert)
        return true;
    bool found = false;
    try {
        ReopenDeferredQuery();
        found = !DeferredQuery.IsEmpty();
    } catch (...) {
        DeferredQuery.Close();
        throw;
    }
    DeferredQuery.Close();
    if (!found && ask)
        ShowTableMessageBox(XTableString(XTS_RecordNotOnServer), this, QString(), MB_YESNO | MB_ICONEXCLAMATION);
    return found;
}

// ---------------------------------------------------------------- writing

bool TXTable::PostOrCheck()
{
    const TDataSetState state = State();
    if (!Modified()) {
        CheckBrowseMode();
        return false;
    }
    if (state != dsEdit && state != dsInsert)
        return false;
    ApplyRecord(state == dsEdit ? ukModify : ukInsert, true);
    // The record is on the server: the buffer keeps its values.
    TFlagScope internal(InternalPost, true);
    Post();
    CommitUpdates();
    return true;
}

void TXTable::ApplyRecord(TUpdateKind kind, bool)
{
    const QString table = m_server->GetTableReference(GetTblInfo()->TableName, QString());
    const QString autoInc = GetAutoIncField();
    QStringList columns, values, assigns;
    std::vector<const TField*> bound;
    if (kind != ukDelete) {
        for (TTblField* described : SelectFields()) {
            const TField* field = FindField(described->FieldName);
            if (!field || IsBlobField(field))
                continue;
            const bool isAutoInc = described->FieldName.compare(autoInc, Qt::CaseInsensitive) == 0;
            if (isAutoInc && (kind == ukModify || !ExplicitKeyValues))
                continue;
            const QString param = QStringLiteral(":P") + QString::number(bound.size());
            const QString column = ColumnReference(described->FieldName, QString(), false);
            columns << column;
            values << param;
            assigns << column + QStringLiteral(" = ") + param;
            bound.push_back(field);
        }
    }
    QString sql;
    switch (kind) {
    case ukModify:
        if (assigns.isEmpty())
            break;
        sql = QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + assigns.join(QStringLiteral(", ")) +
              QStringLiteral(" WHERE ") + BuildKeyCondition(true, false, QString(), true);
        break;
    case ukInsert:
        sql = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + columns.join(QStringLiteral(", ")) +
              QStringLiteral(") VALUES (") + values.join(QStringLiteral(", ")) + u')';
        break;
    case ukDelete:
        sql = QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE ") +
              BuildKeyCondition(true, false, QString(), true);
        break;
    }
    TLocXTransaction transaction(m_privateDatabase);
    try {
        if (!sql.isEmpty()) {
            TKQuery query;
            query.DatabaseName = DatabaseName;
            query.SetSQL(sql);
            for (size_t i = 0; i < bound.size(); ++i)
                query.ParamByName(QStringLiteral("P") + QString::number(i))
                    ->SetTyped(bound[i]->DataType(), bound[i]->Value());
            query.ExecSQL();
        }
        if (kind != ukDelete)
            WriteBlobFields();
        transaction.Commit();
    } catch (const EServerError&) {
        throw;
    } catch (const Exception& e) {
        throw EServerError(XTableStringFmt(XTS_ModifyError, TableName) + u'\n' + TranslateUpdateError(GetTblInfo(), e),
                           XTableString(XTS_ModifyCaption), -1, &e);
    }
}

QString TranslateUpdateError(const TTblInfoBase* info, const std::exception& error)
{
    const auto* plain = dynamic_cast<const Exception*>(&error);
    const QString message = plain ? plain->Message() : QString::fromUtf8(error.what());
    const auto* engine = dynamic_cast<const EDatabaseError*>(&error);
    const TDbErrorKind kind = engine ? engine->Kind() : TDbErrorKind::Other;
    QString result = info ? QStringLiteral("Таблица ") + info->Alias + u'\n' : QString();
    if (kind == TDbErrorKind::RecordChanged || message.contains(QLatin1String("another user")))
        return result + EngineErrorKindText(TDbErrorKind::RecordChanged);
    if (message.contains(QLatin1String("deleted")))
        return result + QStringLiteral("Запись была удалена другим пользователем.");
    if (message.contains(QLatin1String("identity column")))
        return result + QStringLiteral("Нельзя изменять автоинкрементное поле.");
    if (kind == TDbErrorKind::KeyViolation || message.contains(QLatin1String("ey violation"))) {
        result += EngineErrorKindText(TDbErrorKind::KeyViolation);
        if (!info)
            return result;
        // A server that names the constraint says which index it was; one
        // that names none puts the violation at the end of its text.
        const qsizetype violation = message.indexOf(QLatin1String("violation"));
        const bool atEnd = violation > message.size() - 10;
        for (int i = 0; i < info->Indexes.Count(); ++i) {
            const TTblIndex* index = info->Indexes.GetItem(i);
            if (!index->Unique)
                continue;
            const QString name = index->IndexName.trimmed();
            const bool matches = (atEnd && index->Primary) || (!atEnd && !name.isEmpty() && message.contains(name));
            if (!matches)
                continue;
            if (!index->UniqueMessage.isEmpty())
                result = index->UniqueMessage;
            else if (!atEnd)
                result = QStringLiteral("Нарушение уникальности индекса ") + (index->Caption.isEmpty() ? name : index->Caption);
        }
        return result;
    }
    if (!engine)
        return message;
    const QString words = EngineErrorKindText(kind);
    return result + (words.isEmpty() ? message : words);
}

int TXTable::NormalizeTextFields()
{
    if (State() != dsEdit && State() != dsInsert)
        return 0;
    int answer = 0;
    for (const auto& described : GetTblInfo()->Fields) {
        if (TblFieldKind(*described) != 0 || described->FieldType != 1)
            continue;
        TField* field = FindField(described->FieldName);
        if (!field)
            continue;
        QString text = field->AsString();
        if (text.isEmpty())
            continue;
        int bits = 0;
        if (!described->IsMemo() && (text.contains(u'\r') || text.contains(u'\n'))) {
            text.replace(QLatin1String("\r\n"), QLatin1String(" "));
            text.replace(QLatin1String("\n\r"), QLatin1String(" "));
            text.replace(u'\r', u' ');
            text.replace(u'\n', u' ');
            qsizetype end = text.size();
            while (end > 0 && text[end - 1] == u' ')
                --end;
            text.truncate(end);
            bits |= 1;
        }
        if (field->Size() > 0 && text.size() > field->Size()) {
            text.truncate(field->Size());
            bits |= 2;
        }
        if (bits) {
            field->SetValue(text);
            answer |= bits;
        }
    }
    return answer;
}

// ---------------------------------------------------------------- BLOB columns

bool TXTable::IsBlobField(const TField* field) const
{
    return field && std::find(BlobFields.begin(), BlobFields.end(), field) != BlobFields.end();
}

QString TXTable::ReadBlobText(TField* field)
{
    if (!IsBlobField(field))
        throw Exception(QStringLiteral("Не нашли BLOB-поле"));
    // A new record, or a text given in this edit, is not on the server yet.
    if (State() == dsInsert || (State() == dsEdit && m_blobsWritten.contains(field) && BlobChanged(*field)))
        return BlobValueText(*field, field->Value());
    if (IsEmpty())
        return QString();
    ++BlobReads;
    TKQuery query;
    query.DatabaseName = DatabaseName;
    query.SetSQL(m_server->MakeSelectSql(ColumnReference(field->FieldName(), QStringLiteral("MAIN"), true),
                                         GetFromText(QStringLiteral("MAIN"), false, false, NoLock),
                                         BuildKeyList(true, false, QStringLiteral("MAIN"), true, true)));
    query.Open();
    if (query.IsEmpty())
        return QString();
    return BlobValueText(*query.Fields(0), query.Fields(0)->Value());
}

void TXTable::WriteBlobText(TField* field, const QString& text)
{
    if (!IsBlobField(field))
        throw Exception(QStringLiteral("Не нашли BLOB-поле"));
    if (State() != dsEdit && State() != dsInsert)
        Edit();
    // The record carries the text until the record is written.
    field->SetValue(BlobTextValue(*field, text));
    if (!m_blobsWritten.contains(field))
        m_blobsWritten << field;
}

void TXTable::WriteBlobFields()
{
    if (m_blobsWritten.isEmpty() || (IsEmpty() && State() != dsInsert))
        return;
    TFlagScope internal(InternalPost, true);
    try {
        const QString table = m_server->GetTableReference(GetTblInfo()->TableName, QString());
        const QString where = BuildKeyList(true, false, QString(), true, false);
        TKQuery count;
        count.DatabaseName = DatabaseName;
        count.SetSQL(QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(" WHERE ") + where);
        count.Open();
        const int rows = count.Fields(0)->AsInteger();
        count.Close();
        if (rows == 0)
            throw Exception(QStringLiteral("Запись для вставки BLOB-поля не найдена"));
        if (rows > 1)
            throw Exception(QStringLiteral("Найдено больше одной записи для обновления BLOB-поля"));
        for (TField* field : m_blobsWritten) {
            // A text given in an edit that was cancelled is no change.
            if (State() == dsEdit && !BlobChanged(*field))
                continue;
            TKQuery update;
            update.DatabaseName = DatabaseName;
            update.SetSQL(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") +
                          ColumnReference(field->FieldName(), QString(), false) + QStringLiteral(" = :V WHERE ") +
                          where);
            update.ParamByName(QStringLiteral("V"))->SetTyped(field->DataType(), field->Value());
            update.ExecSQL();
        }
    } catch (const Exception& e) {
        throw EServerError(XTableStringFmt(XTS_BlobWriteError, TableName), XTableString(XTS_ModifyCaption), -1, &e);
    }
    m_blobsWritten.clear();
}
