// The current record of the table data set read again from the server:
// after a post, before an edit, and for the deferred columns whenever the
// current record changes.
#include "tables/XTable.h"

#include "common/MessageBox.h"
#include "common/TextUtils.h"
#include "database/ServerStoredObject.h"
#include "dataset/XTableError.h"
#include "tables/DataSetTools.h"
#include "tables/DataSetUtils.h"

namespace {

// A value written as the server has it: no check, no change processing,
// the read-only mark set aside.
void WriteSilently(TField& field, const QVariant& value)
{
    TLocal_Change_Bool writable(&field.ReadOnly, false);
    // The handlers are moved out, so the field has none while SetValue runs. Both ways out put
    // them back; a throw that skipped this would leave the field without its validation and change
    // processing.
    auto validate = std::exchange(field.OnValidate, nullptr);
    auto change = std::exchange(field.OnChange, nullptr);
    try {
        field.SetValue(value);
    } catch (...) {
        field.OnValidate = std::move(validate);
        field.OnChange = std::move(change);
        throw;
    }
    field.OnValidate = std::move(validate);
    field.OnChange = std::move(change);
}

QString MessageText(const std::exception& e)
{
    // The library's own exceptions carry a QString; any other standard exception gives bytes,
    // which are read as UTF-8.
    if (const auto* own = dynamic_cast<const Exception*>(&e))
        return own->Message();
    return QString::fromUtf8(e.what());
}

}  // namespace

// Returns 0 when the row was copied or there was none to copy, 1 when the record is gone from the
// server and was dropped here, 2 when it was kept although missing or when the read failed and
// raiseErrors is off. A pending edit is posted before InternalPost goes up below, so that this
// method does not turn the user's post into an internal one.
int TXTable::RefreshRecord(bool raiseErrors, bool /*unused*/, bool deleteSilently, bool postFirst)
{
    if (postFirst) {
        if (State() == dsEdit || State() == dsInsert)
            Post();
        if (IsEmpty())
            return 0;
    }
    TLocal_Change_Bool internal(&InternalPost, true);
    // Only while deferred columns are in use does RecordRefreshed outlast this call; otherwise it
    // is cleared after the copying and after a failure.
    const bool keepsRefreshed = !DeferredFields.isEmpty() && !LoadAllFields;
    try {
        ReopenDeferredQuery();
        // Marks this record as read: when DoAfterPost calls RefreshDeferredFields next, the key
        // text matches and no second query is sent.
        KeyText = GetKeyText();
        if (DeferredQuery.IsEmpty() && State() != dsInsert) {
            const bool drop = deleteSilently || ShowTableMessageBox(XTableString(XTS_RecordNotOnServer), this, QString(),
                                                                    MB_ICONQUESTION | MB_YESNO) == IDYES;
            DeferredQuery.Close();
            if (!drop)
                return 2;
            // Only the buffers lose it: InternalPost keeps the DELETE back.
            Delete();
            return 1;
        }
        CopyDeferredValues(true, raiseErrors);
        if (!keepsRefreshed)
            RecordRefreshed = false;
        DeferredQuery.Close();
        return 0;
    } catch (const std::exception&) {
        if (!keepsRefreshed)
            RecordRefreshed = false;
        // An empty KeyText never counts as read, so the next RefreshDeferredFields tries the
        // record again.
        KeyText.clear();
        DeferredQuery.Close();
        if (raiseErrors)
            throw;
        return 2;
    }
}

// Returns 0 when no row is open, otherwise 1, even if the copy failed and raiseErrors is off.
// Outside an edit it opens one of its own, posts it, and cancels it on failure. Inside the user's
// edit it only writes the fields: posting stays with the user, and a failure halfway leaves the
// columns already written.
int TXTable::CopyDeferredValues(bool allFields, bool raiseErrors)
{
    if (!DeferredQuery.Active() || DeferredQuery.IsEmpty())
        return 0;
    TLocal_Change_Bool checking(&InRecordCheck, true);
    TLocal_Change_Bool noChange(&NoFieldChange, true);
    TLocal_Change_Bool internal(&InternalPost, true);
    const bool wasEditing = State() == dsEdit || State() == dsInsert;
    try {
        if (!wasEditing)
            Edit();
        for (int i = 0; i < DeferredQuery.FieldCount(); ++i) {
            const TField* read = DeferredQuery.Fields(i);
            TField* field = FindField(read->FieldName());
            // Blobs and memos keep what the buffer holds even when allFields is set, so this
            // reread does not show a change made to them on the server.
            if (!field || IsBlobField(field) || field->DataType() == ftBlob || field->DataType() == ftMemo)
                continue;
            if (!allFields && !DeferredFields.contains(field->FieldName(), Qt::CaseInsensitive))
                continue;
            WriteSilently(*field, read->Value());
            // Read again in the edit: the post expects what is read now.
            if (wasEditing && field->Index() < m_readValues.size())
                m_readValues[field->Index()] = read->Value();
            RecordRefreshed = true;
        }
        if (!wasEditing)
            Post();
    } catch (const std::exception&) {
        if (!wasEditing)
            Cancel();
        if (raiseErrors)
            throw;
    }
    return 1;
}

void TXTable::RefreshDeferredFields()
{
    if (!Active() || State() == dsEdit || State() == dsInsert || IsEmpty() || LoadAllFields ||
        DeferredFields.isEmpty() || NoAutoRefresh)
        return;
    // The same record is not read twice. After a move, or once KeyText has been cleared, the
    // comparison fails and the query runs.
    if (!KeyText.isEmpty() && CompareTextCase(GetKeyText(), KeyText) == 0)
        return;
    // A failure is shown and goes no further, so a post that has already succeeded still reaches
    // its after-post procedure in DoAfterPost.
    try {
        ReopenDeferredQuery();
        KeyText = GetKeyText();
        CopyDeferredValues(false, true);
        DeferredQuery.Close();
    } catch (const std::exception& e) {
        KeyText.clear();
        DeferredQuery.Close();
        ShowMessageBox(MessageText(e), QString(), MB_OK);
    }
}

void TXTable::ResetGraphicFields()
{
    // A picture remembers the visit it was read on: a new visit reads it again.
    ++RecordVisit;
}

// False means no row was taken: a key value is null, no plain column is left to read, or the
// condition did not match exactly one row. The oldKey flag counts only in an edit, where the key
// as it was read finds the row although the user has typed another.
bool TXTable::ServerRow(bool oldKey, std::vector<std::pair<TField*, QVariant>>& row)
{
    row.clear();
    // With no key fields the loop passes, and BuildKeyCondition falls back to the auto-increment
    // column or to a comparison of the other columns.
    for (const QString& name : GetKeyFields()) {
        const TField* key = FindField(name);
        if (!key || (oldKey && State() == dsEdit ? ReadValue(*key) : key->Value()).isNull())
            return false;
    }
    std::vector<TField*> fields;
    QStringList columns;
    for (int i = 0; i < DataFieldCount(); ++i) {
        TField* field = Fields(i);
        const TTblField* described = GetTblField(field);
        if (!described || TblFieldKind(*described) != 0 || IsBlobField(field) || field->DataType() == ftBlob ||
            field->DataType() == ftMemo)
            continue;
        fields.push_back(field);
        columns << ColumnReference(described->FieldName, QString(), false);
    }
    if (fields.empty())
        return false;
    TKQuery query;
    query.DatabaseName = DatabaseName;
    // The key's values stand in the text as literals.
    query.ParamCheck = false;
    query.SetSQL(QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
                 m_server->GetTableReference(m_tblInfo.TableName, QString()) + QStringLiteral(" WHERE ") +
                 BuildKeyCondition(oldKey, false, QString(), true));
    query.Open();
    // Two matches mean the condition does not single out the record, and taking the first could
    // show another record's values.
    if (query.RecordCount() != 1)
        return false;
    // Values are paired by position, so fields and columns must be filled together in the loop
    // above.
    for (size_t i = 0; i < fields.size(); ++i)
        row.emplace_back(fields[i], query.Fields(int(i))->Value());
    return true;
}

std::vector<std::pair<TField*, QVariant>> TXTable::ReadWrittenRow(TUpdateKind kind)
{
    std::vector<std::pair<TField*, QVariant>> row;
    // An inserted record is read when it is first edited; an edit that
    // sent nothing shows what the server holds (another user's change).
    if (InternalPost || kind != ukModify)
        return row;
    // The result can be ignored: on failure the row stays empty, and TakeServerRow does nothing
    // with an empty row.
    ServerRow(false, row);
    return row;
}

void TXTable::TakeServerRow(const std::vector<std::pair<TField*, QVariant>>& row)
{
    if (row.empty() || (State() != dsEdit && State() != dsInsert))
        return;
    TLocal_Change_Bool checking(&InRecordCheck, true);
    TLocal_Change_Bool noChange(&NoFieldChange, true);
    for (const auto& [field, value] : row)
        if (!SameFieldValue(field->Value(), value))
            WriteSilently(*field, value);
}

// In an edit, columns the user has changed keep the typed value and the others take the server's;
// 2 means the row could not be read. Outside an edit this is a plain RefreshRecord, which can also
// answer 1.
int TXTable::RereadKeepingChanges()
{
    if (State() == dsInsert)
        return 0;
    if (State() != dsEdit)
        return RefreshRecord(true, false, false, false);
    std::vector<std::pair<TField*, QVariant>> row;
    if (!ServerRow(true, row))
        return 2;
    TLocal_Change_Bool checking(&InRecordCheck, true);
    TLocal_Change_Bool noChange(&NoFieldChange, true);
    for (const auto& [field, value] : row) {
        // Say a column was read as 5 and the server now has 6. If the user typed 7, the field
        // stays 7; if not, it becomes 6. The read value becomes 6 in both cases, so the post looks
        // for the row as it is now. The question is asked before that value is replaced.
        if (!ChangedSinceRead(*field))
            WriteSilently(*field, value);
        if (field->Index() < m_readValues.size())
            m_readValues[field->Index()] = value;
    }
    return 0;
}
