// The table data set's own work around edit, insert, post and delete: the
// table form's event procedures, defaults, required fields, the record
// written at once, and the cache committed in batches.
#include "tables/XTable.h"
#include "tables/FileFields.h"
#include "common/MessageBox.h"

#include "common/FieldAccess.h"
#include "dataset/XTableError.h"
#include "tables/DataSetTools.h"
#include "tables/DataSetUtils.h"
#include "tables/EventProcSaver.h"
#include "tables/TfEventProcedures.h"

namespace {

bool IsRequiredExempt(const TTblField& described)
{
    return described.SubType == 15 || described.FieldType == 4;
}

QString DefaultShown(const QString& text)
{
    if (text.isEmpty())
        return QStringLiteral("<пусто>");
    if (text.trimmed().isEmpty())
        return QStringLiteral("<пробел>");
    return text;
}

}  // namespace

const TTblField* UniqueFirstField(const TTblInfoBase& info)
{
    if (info.Fields.Count() == 0)
        return nullptr;
    const TTblField* first = info.Fields.GetItem(0);
    for (int i = 0; i < info.Indexes.Count(); ++i) {
        const TTblIndex* index = info.Indexes.GetItem(i);
        if ((index->Unique || index->Primary) && index->KeyFields.trimmed() == first->FieldName)
            return first;
    }
    return nullptr;
}

bool TXTable::RunHeldEventProc(QString& procedure, int quiet)
{
    TEventProcSaver saver(&procedure);
    if (!saver.ShouldRun())
        return true;
    TLocal_DisableControls held(this);
    return RunEventProc(saver.Text(), quiet);
}

void TXTable::CommitCache()
{
    ApplyUpdates();
    CommitUpdates();
    CommitPending = false;
    PostCount = 0;
}

// ---------------------------------------------------------------- edit, insert

void TXTable::DoBeforeEdit()
{
    if (InternalPost)
        return;
    if (ReadOnly)
        throw Exception(XTableStringFmt(XTS_ReadOnlyTable, m_tblInfo.Alias));
    // A record posted since the last commit is on the server already, but
    // the cache still holds it as new, without the values it was written
    // with: its update would look for a row with an empty key.
    if (UpdateStatus() == usInserted)
        CommitCache();
}

void TXTable::DoAfterEdit()
{
    if (!InternalPost && m_insertedUnread.remove(GetBookmark())) {
        // A record inserted here: the server's values first (a trigger's
        // among them). Unread, the values typed stand for them.
        std::vector<std::pair<TField*, QVariant>> row;
        try {
            if (ServerRow(false, row))
                TakeServerRow(row);
        } catch (const std::exception&) {
        }
    }
    // What the row held as the edit began: the post finds it by these
    // values of the columns it changes.
    m_readValues.resize(DataFieldCount());
    for (int i = 0; i < DataFieldCount(); ++i) {
        m_readValues[i] = Fields(i)->Value();
        // How the post compares a text with what was read is asked now,
        // not between its writes.
        if (IsTextField(Fields(i)->DataType()))
            ExactCollation(*Fields(i));
    }
}

void TXTable::DoBeforeInsert()
{
    if (ReadOnly)
        throw Exception(XTableStringFmt(XTS_ReadOnlyTable, m_tblInfo.Alias));
}

void TXTable::DoAfterInsert() { KeyText.clear(); }

void TXTable::DoOnNewRecord()
{
    // A new record is a record of its own for the failures told.
    for (auto it = m_calcFailures.Told.begin(); it != m_calcFailures.Told.end() && it->first == 0;)
        it = m_calcFailures.Told.erase(it);
    {
        TEventProcSaver saver(&NewRecordProc);
        if (saver.ShouldRun() && !RunEventProc(saver.Text(), NewRecordProcQuiet))
            throw EAbort();
    }
    TLocal_Change_Bool checking(&InRecordCheck, true);
    ApplyRestrictionValues();
    InitNewRecord();
    AllocateNewKey();
}

// ---------------------------------------------------------------- post

void TXTable::DoBeforePost()
{
    if (InternalPost)
        return;
    const TTblInfoBase* info = GetTblInfo();
    {
        TLocal_Change_Bool checking(&InRecordCheck, true);
        for (const auto& described : info->Fields) {
            if (!described->HasDefault || !described->DefaultOnChange)
                continue;
            TField* field = FindField(described->FieldName);
            if (!field)
                continue;
            if (!ApplyFieldDefault(*described, *field))
                throw EXTableError(TableName, XTableStringArgs(XTS_BadDefault, {DefaultShown(described->DefaultValue),
                                                                               described->FieldName}));
        }
    }
    TKQuery::DoBeforePost();
    LastPostState = quint8(State());
    const bool editing = State() == dsEdit;
    if (!RunHeldEventProc(editing ? BeforeEditPostProc : BeforeInsertPostProc,
                          editing ? BeforeEditPostQuiet : BeforeInsertPostQuiet))
        throw EAbort();
    {
        TLocal_Change_Bool checking(&InRecordCheck, true);
        for (const auto& described : info->Fields) {
            if (!described->NotNull || IsRequiredExempt(*described))
                continue;
            const TField* field = FindField(described->FieldName);
            if (field && (field->IsNull() || field->AsString().trimmed().isEmpty()))
                // Named as the user sees the field.
                throw EXTableError::ResFmt(TableName,
                                           described->Caption.isEmpty() ? described->FieldName : described->Caption,
                                           XTS_FieldRequired);
        }
    }
    if (OnRecordCheck)
        OnRecordCheck(this);
    if (OnRecordCheck2)
        OnRecordCheck2(this);
    ApplyRecord(editing ? ukModify : ukInsert, false);
}

void TXTable::DoAfterPost()
{
    // Asked before the cache forgets the values the record had.
    const bool orderFieldChanged = !InternalPost && AfterPostRefresh == 3 && OrderFieldChanged();
    Posted = true;
    DataChanged = true;
    if (std::exchange(m_insertWritten, false))
        m_insertedUnread.insert(GetBookmark());
    if (InternalPost) {
        CommitCache();
        return;
    }
    TKQuery::DoAfterPost();
    if (++PostCount >= CommitEvery || CommitPending)
        CommitCache();
    m_changedFields.clear();
    switch (AfterPostRefresh) {
    case 1: RefreshRecord(false, false, false, true); break;
    case 2: Requery(); break;
    case 3:
        if (orderFieldChanged)
            Requery();
        break;
    default: break;
    }
    // A changed key makes another record of the deferred columns.
    RefreshDeferredFields();
    const bool edited = LastPostState == dsEdit;
    TEventProcSaver saver(edited ? &AfterEditPostProc : &AfterInsertPostProc, this);
    if (!saver.ShouldRun())
        return;
    TLocal_DisableControls held(MasterSource && Params().Count() > 0 ? nullptr : this);
    RunEventProc(saver.Text(), 0);
}

// ---------------------------------------------------------------- delete

bool TXTable::RunBeforeDeleteProc()
{
    if (!DeleteProcPending)
        return true;
    DeleteProcPending = false;
    return RunHeldEventProc(BeforeDeleteProc, BeforeDeleteQuiet);
}

void TXTable::DoBeforeDelete()
{
    if (InternalPost)
        return;
    if (ReadOnly)
        throw Exception(XTableStringFmt(XTS_ReadOnlyTable, m_tblInfo.Alias));
    QString remembered;
    const TTblField* first = UniqueFirstField(*GetTblInfo());
    const TField* firstField = first ? FindField(first->FieldName) : nullptr;
    if (firstField && !firstField->IsNull())
        remembered = firstField->AsString();
    DeleteProcPending = true;
    bool refused = false;
    try {
        if (!RunBeforeDeleteProc()) {
            refused = true;
            throw EAbort();
        }
        if (!remembered.isEmpty() && firstField->AsString() != remembered &&
            !Locate(first->FieldName, {remembered}))
            throw Exception(QStringLiteral("Не удалось найти удаляемую запись"));
        if (State() == dsEdit)
            Cancel();
        if (PostCount > 0 && PostCount < CommitEvery)
            CommitCache();
        if (OnDeleteQuery)
            OnDeleteQuery(this);
    } catch (const std::exception& e) {
        DeleteProcPending = false;
        // The before-delete procedure's refusal is final: no answer of the
        // handler deletes the record after it.
        if (refused || !OnDeleteRecord)
            throw;
        int answer = 0;
        OnDeleteRecord(this, e, answer);
        if (answer == 0)
            throw;
        if (answer == 1)
            throw EAbort();
    }
    ApplyRecord(ukDelete, false);
    // The files of the record's side rows go only once the record is gone;
    // a fault with them leaves the deletion done.
    if (HasFileFields(*this)) {
        try {
            DeleteIxFiles(*this);
        } catch (const Exception& e) {
            ShowExceptionMessage(&e);
        }
    }
}

void TXTable::DoAfterDelete()
{
    CommitCache();
    if (InternalPost)
        return;
    TEventProcSaver saver(&AfterDeleteProc, this);
    if (!saver.ShouldRun())
        return;
    TLocal_DisableControls held(this);
    RunEventProc(saver.Text(), 0);
}
