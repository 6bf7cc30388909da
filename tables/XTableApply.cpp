// The current record of the table data set against the server: re-reading
// it, writing it with statements of its own and its BLOB columns apart.
#include "tables/XTable.h"

#include "common/MessageBox.h"
#include "database/ServerError.h"
#include "database/ServerStoredObject.h"
#include "database/Transaction.h"
#include "dataset/XTableError.h"
#include "platform/CodePage.h"
#include "common/DbmsKind.h"
#include "common/FieldAccess.h"
#include "common/MValue.h"
#include "database/ServerErrorView.h"
#include "platform/db/CommitOutcome.h"
#include "platform/db/ServerLane.h"
#include "tables/DataSetTools.h"
#include "tables/DataSetUtils.h"
#include "platform/db/Database.h"

#include <QRegularExpression>

namespace {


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

// A character code page 1251 lacks goes as its nearest one; one with no
// nearest character is refused, naming the table and the field.
QVariant BlobTextValue(const TField& field, const QString& text, const QString& table)
{
    if (field.DataType() != ftBlob)
        return QVariant(text);
    TCodePageText bytes = TextToCodePage(text, TCodePage::Cp1251);
    if (!bytes.Complete())
        throw Exception(QStringLiteral("Таблица '") + table + QStringLiteral("', поле ") + field.FieldName() +
                        QStringLiteral(": ") + NotInCodePageText(text, bytes, TCodePage::Cp1251));
    return QVariant(std::move(bytes.Bytes));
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
    return RefreshRecord(false, false, true, true);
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
    TLocal_Change_Bool internal(&InternalPost, true);
    Post();
    CommitUpdates();
    return true;
}

namespace {

// The answer to a failed write: the data set's handler, else the
// server-error window; with no window library (automatic mode) nobody is
// asked and the error passes on.
int AskUpdateAnswer(TXTable& table, const EServerError& error, TUpdateKind kind, int answer)
{
    if (table.OnUpdateServerError) {
        table.OnUpdateServerError(&table, error, answer, kind);
        return answer;
    }
    std::unique_ptr<IServerErrorWindow> window = NewServerErrorWindow();
    return window ? window->Execute(&error, esNoSkip, 0) : esAnswerNone;
}

}  // namespace

bool TXTable::InsertKeyByQuery() const
{
    return GetTblInfo()->ServerType == stMssql && IsNonNativeAlias(GetDatabaseName());
}

bool TXTable::RecordGoneFromServer()
{
    // Asked in the write's own transaction: a server that fails to answer
    // says so, which is what the user is told.
    std::vector<std::pair<TField*, QVariant>> row;
    for (const QString& name : GetKeyFields()) {
        const TField* key = FindField(name);
        if (!key || (State() == dsEdit ? ReadValue(*key) : key->Value()).isNull())
            return false;
    }
    TKQuery query;
    query.DatabaseName = DatabaseName;
    query.ParamCheck = false;
    query.SetSQL(QStringLiteral("SELECT COUNT(*) FROM ") + m_server->GetTableReference(m_tblInfo.TableName, QString()) +
                 QStringLiteral(" WHERE ") + BuildKeyCondition(true, false, QString(), true));
    query.Open();
    return query.Fields(0)->AsInteger() == 0;
}

void TXTable::ApplyStatement(TUpdateKind kind, bool readKey, qint64& newKey,
                             std::vector<std::pair<TField*, QVariant>>& serverKeys)
{
    const bool byQuery = readKey && InsertKeyByQuery();
    const bool firebird = GetTblInfo()->ServerType == stInterbase;
    // Firebird hands the new key back from the INSERT itself, on the
    // connection that wrote it: a generator read apart could see another
    // writer's key. So it gives a key the record leaves to the server (a
    // trigger's), which the record needs to be found again.
    const bool returning = readKey && !byQuery && firebird;
    std::vector<TField*> keysGiven;
    if (kind == ukInsert && firebird && !ExplicitKeyValues) {
        const QString autoInc = GetAutoIncField();
        for (const QString& name : GetKeyFields())
            if (TField* key = FindField(name);
                key && key->IsNull() && name.compare(autoInc, Qt::CaseInsensitive) != 0)
                keysGiven.push_back(key);
    }
    switch (kind) {
    case ukModify:
        BuildModifySQL();
        break;
    case ukInsert: {
        BuildInsertSQL(byQuery);
        QStringList returned;
        if (returning)
            returned << ColumnReference(GetAutoIncField(), QString(), false);
        for (const TField* key : keysGiven)
            returned << ColumnReference(key->FieldName(), QString(), false);
        if (!returned.isEmpty())
            UpdateSQL.SQL(ukInsert) += QStringLiteral(" RETURNING ") + returned.join(QStringLiteral(", "));
        break;
    }
    case ukDelete:
        UpdateSQL.SetDeleteSQL(BuildDeleteSQL());
        break;
    }
    if (kind == ukModify && UpdateSQL.ModifySQL().isEmpty())
        return;
    // The statement is let go after every run, failed or not: a prepared
    // statement would keep the table in use for structure changes.
    struct TUnprepare {
        TQuery* Query;
        ~TUnprepare() { Query->UnPrepare(); }
    } unprepare{UpdateSQL.Query(kind)};
    if (byQuery || returning || !keysGiven.empty()) {
        UpdateSQL.SetParams(ukInsert);
        TQuery* query = UpdateSQL.Query(ukInsert);
        try {
            query->Open();
            const int first = returning || byQuery ? 1 : 0;
            if (returning || byQuery)
                newKey = query->IsEmpty() || query->Fields(0)->IsNull() ? 0 : query->Fields(0)->AsLargeInt();
            if (!query->IsEmpty())
                for (size_t i = 0; i < keysGiven.size() && first + int(i) < query->FieldCount(); ++i)
                    serverKeys.emplace_back(keysGiven[i], query->Fields(first + int(i))->Value());
        } catch (...) {
            query->Close();
            throw;
        }
        query->Close();
        return;
    } else {
        try {
            UpdateSQL.SetParams(kind);
            if (kind == ukModify)
                m_readCheck.Bind(*UpdateSQL.Query(kind));
            UpdateSQL.ExecSQL(kind);
        } catch (const EDatabaseError& e) {
            if (e.Kind() != TDbErrorKind::UpdateFailed)
                throw;
            // The record as read no longer names exactly one row: another
            // user changed a column this edit changes, or deleted the row
            // (or the key is not unique). Nothing counts as written.
            throw EDatabaseError(e.Message(),
                                 RecordGoneFromServer() ? TDbErrorKind::RecordDeleted : TDbErrorKind::RecordChanged);
        }
    }
    if (readKey && !m_server->GetCurrentAutoInc(newKey, false))
        newKey = 0;
}

void TXTable::DropRecordDeletedOnServer()
{
    // The typing has no row to go to: the edit ends, the row leaves the
    // data set, and the user reads what became of it.
    if (State() == dsEdit)
        Cancel();
    m_serverRowAfterCancel = false;
    RefreshRecord(false, false, true, false);
    ShowTableMessageBox(XTableString(XTS_RecordDeletedTyping), this, QString(), MB_OK | MB_ICONEXCLAMATION);
}

TXTable::TSettled TXTable::SettlePendingWrite(TUpdateKind kind)
{
    const quint64 id = m_pendingWrite.Id;
    if (m_pendingWrite.RecordLeft && (m_pendingWrite.Kind != ukInsert || kind != ukInsert)) {
        // Another record than the one given up, which a new row alone could
        // be again: it does not wait; the outcome is told when found out.
        if (FbCommitOutcome::Outcome(id) != FbCommitOutcome::TOutcome::Unknown)
            m_pendingWrite = TPendingWrite{};
        return TSettled::Write;
    }
    const FbCommitOutcome::TOutcome outcome = FbCommitOutcome::Resolve(id);
    if (outcome == FbCommitOutcome::TOutcome::Unknown) {
        const QString database = m_privateDatabase ? m_privateDatabase->UserDatabaseName() : GetDatabaseName();
        EDatabaseError still(FbCommitOutcome::UnknownText(database), TDbErrorKind::OutcomeUnknown, {}, 0, {}, {},
                             database);
        still.SetPendingCommit(id);
        throw still;
    }
    const TPendingWrite pending = std::exchange(m_pendingWrite, TPendingWrite{});
    if (outcome == FbCommitOutcome::TOutcome::NotWritten)
        return TSettled::Write;  // written now as it was meant then
    if (pending.RecordLeft)
        // The new row given up meanwhile may be typed again in this one:
        // the user has read that it was written, and decides.
        return TSettled::Stop;
    if (pending.Kind == ukInsert && kind == ukInsert) {
        // On the server as posted: the record shows what it holds.
        m_insertWritten = true;
        std::vector<std::pair<TField*, QVariant>> row;
        if (ServerRow(false, row))
            TakeServerRow(row);
        return TSettled::Done;
    }
    // The server holds what was written: what the user typed since is
    // compared with that, never with what he read before.
    for (const auto& [field, value] : pending.Row)
        if (State() == dsEdit && field->Index() < m_readValues.size())
            m_readValues[field->Index()] = value;
    return TSettled::Write;
}

void TXTable::DoAfterCancel(bool wasInsert)
{
    // A record whose write is still to be found out is left: the outcome
    // is told when known, and a new row waits for it.
    if (m_pendingWrite.Id) {
        m_pendingWrite.RecordLeft = true;
        m_serverRowAfterCancel = !wasInsert;
    }
    // After a conflict the record shows what the server holds, not what
    // it showed before the edit: the other user's values, or no row.
    if (!std::exchange(m_serverRowAfterCancel, false) || wasInsert || InternalPost || !Active() || IsEmpty())
        return;
    RefreshRecord(false, false, true, false);
}

void TXTable::ApplyRecord(TUpdateKind kind, bool noKeyReadBack)
{
    const TTblInfoBase* info = GetTblInfo();
    const QString autoInc = GetAutoIncField();
    const bool readKey = kind == ukInsert && !autoInc.isEmpty() &&
                         !((m_server->HoldModes || noKeyReadBack) && BlobFields.empty()) && !ExplicitKeyValues;
    int answer = uaApplied;
    bool written = true;
    // Every call of the write serves it: one the server leaves unanswered
    // leaves the change unwritten, and that is what the user reads.
    const ServerLane::TWriteScope serving;
    for (;;) {
        try {
            if (m_privateDatabase && !m_privateDatabase->Connected())
                m_privateDatabase->Open();
            m_writtenRow.clear();
            // An earlier write of this data set whose commit was not
            // answered: its outcome first.
            if (m_pendingWrite.Id) {
                const TSettled settled = SettlePendingWrite(kind);
                if (settled == TSettled::Done)
                    break;
                if (settled == TSettled::Stop) {
                    written = false;
                    break;
                }
            }
            // Every write runs in a transaction of its own unless the caller
            // holds one: a failed record leaves nothing behind.
            TLocXTransaction transaction(m_privateDatabase);
            qint64 newKey = 0;
            std::vector<std::pair<TField*, QVariant>> serverKeys;
            ApplyStatement(kind, readKey, newKey, serverKeys);
            if (TField* key = readKey ? FindField(autoInc) : nullptr)
                SetFieldValue(key, TMValue(int(newKey)), true);
            TakeServerRow(serverKeys);
            answer = WriteBlobFieldsWithRetry(kind);
            if (answer == esAnswerNone || answer == esAnswerCancel)
                throw EAbort();
            const std::vector<std::pair<TField*, QVariant>> row = ReadWrittenRow(kind);
            m_writtenRow = row;
            transaction.Commit();
            TakeServerRow(row);
            m_insertWritten = kind == ukInsert;
            break;
        } catch (const std::exception& e) {
            if (const auto* unknown = dynamic_cast<const EDatabaseError*>(&e);
                unknown && unknown->Kind() == TDbErrorKind::OutcomeUnknown && unknown->PendingCommit()
                && unknown->PendingCommit() != m_pendingWrite.Id) {
                // The typing stays as it is until the server says what it
                // holds; the record's next post waits for that.
                m_pendingWrite = {unknown->PendingCommit(), kind, m_writtenRow, false};
                if (m_pendingWrite.Row.empty() && kind == ukModify)
                    // Not read back: the values sent and the others as read.
                    for (int i = 0; i < DataFieldCount(); ++i)
                        m_pendingWrite.Row.emplace_back(Fields(i), Fields(i)->Value());
                FbCommitOutcome::Describe(m_pendingWrite.Id, QStringLiteral("Таблица ") + info->Alias + u'.');
            }
            const EServerError error(XTableStringFmt(XTS_ModifyError, TableName) + u'\n' + TranslateUpdateError(info, e),
                                     XTableString(XTS_ModifyCaption), -1, &e);
            if (answer != esAnswerCancel)
                answer = AskUpdateAnswer(*this, error, kind, answer);
            if (answer == esAnswerNone)
                throw error;
            const auto* engine = dynamic_cast<const EDatabaseError*>(&e);
            const TDbErrorKind met = engine ? engine->Kind() : TDbErrorKind::Other;
            if (met == TDbErrorKind::RecordDeleted && answer == esAnswerRetry) {
                // Nothing to write the edit into, and nothing left to delete.
                if (kind == ukDelete) {
                    written = true;
                    break;
                }
                DropRecordDeletedOnServer();
                written = false;
                break;
            }
            if (kind == ukModify && (met == TDbErrorKind::RecordChanged || met == TDbErrorKind::RecordDeleted))
                m_serverRowAfterCancel = true;
            if (answer == esAnswerRetry && kind == ukModify && met == TDbErrorKind::RecordChanged) {
                // Written again, the edit would meet the same change: the
                // row is read again instead, the user's changes kept, and
                // he posts what he now sees.
                RereadKeepingChanges();
                written = false;
                break;
            }
            if (answer == esAnswerRetry)
                continue;
            written = false;
            break;
        }
    }
    if (!written)
        throw EAbort();
}

int TXTable::WriteBlobFieldsWithRetry(TUpdateKind kind)
{
    if (kind == ukDelete)
        return uaApplied;
    for (;;) {
        try {
            WriteBlobFields();
            return uaApplied;
        } catch (const EServerError& e) {
            std::unique_ptr<IServerErrorWindow> window = NewServerErrorWindow();
            if (!window)
                throw;
            const int answer = window->Execute(&e, 0, 0);
            if (answer != esAnswerRetry)
                return answer;
        }
    }
}

namespace {

// The names a server's message quotes: the violated constraint or index.
QStringList QuotedNames(const QString& message)
{
    static const QRegularExpression quoted(QStringLiteral(R"(["'\[]([^"'\]]+)["'\]])"));
    QStringList names;
    for (auto it = quoted.globalMatch(message); it.hasNext();)
        names << it.next().captured(1).trimmed();
    return names;
}

QString IndexNameWithoutOwner(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return (dot < 0 ? name : name.mid(dot + 1)).trimmed();
}

}  // namespace

QString TranslateUpdateError(const TTblInfoBase* info, const std::exception& error)
{
    const auto* plain = dynamic_cast<const Exception*>(&error);
    const QString message = plain ? plain->Message() : QString::fromUtf8(error.what());
    const auto* engine = dynamic_cast<const EDatabaseError*>(&error);
    if (!engine)
        return message;
    const TDbErrorKind kind = engine->Kind();
    QString result = info ? QStringLiteral("Таблица ") + info->Alias + u'\n' : QString();
    // MS SQL Server refuses a change of an identity column by its number.
    if (NativeErrorNumber(engine->NativeCode()) == 8102)
        return result + QStringLiteral("Нельзя изменять автоинкрементное поле.");
    if (kind == TDbErrorKind::KeyViolation) {
        result += EngineErrorKindText(TDbErrorKind::KeyViolation);
        if (!info)
            return result;
        // The server names the violated constraint or index; one that names
        // none stands for the primary key.
        const QStringList named = QuotedNames(message);
        bool namesAny = false;
        for (int i = 0; i < info->Indexes.Count(); ++i)
            namesAny = namesAny ||
                       named.contains(IndexNameWithoutOwner(info->Indexes.GetItem(i)->IndexName), Qt::CaseInsensitive);
        for (int i = 0; i < info->Indexes.Count(); ++i) {
            const TTblIndex* index = info->Indexes.GetItem(i);
            if (!index->Unique && !index->Primary)
                continue;
            const QString name = IndexNameWithoutOwner(index->IndexName);
            const bool matches = namesAny ? named.contains(name, Qt::CaseInsensitive) : index->Primary;
            if (!matches)
                continue;
            if (!index->UniqueMessage.isEmpty())
                result = index->UniqueMessage;
            else if (namesAny && !index->Primary)
                result = QStringLiteral("Нарушение уникальности индекса ") +
                         (index->Caption.isEmpty() ? name : index->Caption);
        }
        return result;
    }
    if (kind == TDbErrorKind::ValueRequired && !engine->Column().isEmpty()) {
        // The field by its caption, as the user knows it.
        const TTblField* field = info ? info->FindField(engine->Column()) : nullptr;
        return result + RequiredFieldText(field && !field->Caption.trimmed().isEmpty() ? field->Caption.trimmed()
                                                                                        : engine->Column());
    }
    const QString words = EngineErrorWords(*engine);
    if (!words.isEmpty())
        return result + words;
    // A refusal of no everyday kind (a CHECK constraint, a trigger's
    // exception): the program's words first, the engine's own after them.
    const QString line = EngineErrorLine(error);
    return result + (line.isEmpty() ? message : line);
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

QString TXTable::ReadBlobText(TField* field) { return BlobValueText(*field, ReadBlobValue(field)); }

QVariant TXTable::ReadBlobValue(TField* field)
{
    if (!IsBlobField(field))
        throw Exception(QStringLiteral("Не нашли BLOB-поле"));
    // A new record, or a value given in this edit, is not on the server yet.
    if (State() == dsInsert || (State() == dsEdit && m_blobsWritten.contains(field) && BlobChanged(*field)))
        return field->Value();
    if (IsEmpty())
        return QVariant();
    ++BlobReads;
    TKQuery query;
    query.DatabaseName = DatabaseName;
    query.SetSQL(m_server->MakeSelectSql(ColumnReference(field->FieldName(), QStringLiteral("MAIN"), true),
                                         GetFromText(QStringLiteral("MAIN"), false, false, NoLock),
                                         BuildKeyList(true, false, QStringLiteral("MAIN"), true, true)));
    query.Open();
    if (query.IsEmpty())
        return QVariant();
    return query.Fields(0)->Value();
}

void TXTable::WriteBlobText(TField* field, const QString& text)
{
    if (!IsBlobField(field))
        throw Exception(QStringLiteral("Не нашли BLOB-поле"));
    WriteBlobValue(field, BlobTextValue(*field, text, m_tblInfo.TableName));
}

void TXTable::WriteBlobValue(TField* field, const QVariant& value)
{
    if (!IsBlobField(field))
        throw Exception(QStringLiteral("Не нашли BLOB-поле"));
    if (State() != dsEdit && State() != dsInsert)
        Edit();
    // The record carries the value until the record is written.
    field->SetValue(value);
    if (!m_blobsWritten.contains(field))
        m_blobsWritten << field;
}

void TXTable::WriteBlobFields()
{
    if (m_blobsWritten.isEmpty() || (IsEmpty() && State() != dsInsert))
        return;
    TLocal_Change_Bool internal(&InternalPost, true);
    try {
        const QString table = m_server->GetTableReference(m_tblInfo.TableName, QString());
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
