/*
 * Copies the current record of a table into a new one. Execute takes the values by position in the
 * table description, puts its own handler in place of the table's new-record handler and inserts;
 * that handler then fills the fields and passes on to the one that stood there before. The
 * installed handler holds a pointer to this object, and the destructor gives the table its former
 * handler back.
 */
#include "tables/RecordCopy.h"

#include "common/FieldAccess.h"
#include "platform/db/DataSet.h"
#include "tables/XTable.h"

namespace {

bool IsNewRecordDefault(const QString& text)
{
    return text == QStringLiteral("\t<дата>\t") || text == QStringLiteral("\t<пользователь>\t") ||
           text == QStringLiteral("\t<уник>\t");
}

}  // namespace

TXCopyRecord::TXCopyRecord(TXTable& table) : m_table(table), m_saved(table.OnNewRecord) {}

TXCopyRecord::~TXCopyRecord() { m_table.OnNewRecord = m_saved; }

bool TXCopyRecord::Execute()
{
    if (m_table.State() == dsInsert || m_table.IsEmpty())
        return false;
    m_table.CheckBrowseMode();
    if (m_table.State() != dsBrowse)
        return false;
    CopyValues();
    m_table.OnNewRecord = [this](TDataSet* dataSet) { FillNewRecord(dataSet); };
    m_table.Insert();
    return true;
}

void TXCopyRecord::CopyValues()
{
    const TTblInfoBase* info = m_table.GetTblInfo();
    // One slot for each described field, so that FillNewRecord finds a value under the same index;
    // a missing, calculated or null field leaves its slot unfilled.
    m_values.assign(size_t(info->Fields.Count()), TMValue());
    for (int i = 0; i < info->Fields.Count(); ++i) {
        const TTblField* field = info->Fields.GetItem(i);
        const TField* data = m_table.FindField(field->FieldName);
        if (!data || data->Calculated() || data->IsNull())
            continue;
        m_values[size_t(i)] = MakeValueOfField(*data);
    }
    m_copied = true;
}

void TXCopyRecord::FillNewRecord(TDataSet* dataSet)
{
    // One new record only: the handler goes back first.
    m_table.OnNewRecord = m_saved;
    const TTblInfoBase* info = m_table.GetTblInfo();
    const QString autoInc = m_table.GetAutoIncField();
    for (int i = 0; m_copied && i < info->Fields.Count() && size_t(i) < m_values.size(); ++i) {
        const TTblField* field = info->Fields.GetItem(i);
        TField* data = m_table.FindField(field->FieldName);
        if (!data || data->Calculated() || field->FieldType == 15 || field->FieldType == 17)
            continue;
        if (!autoInc.isEmpty() && data->FieldName().compare(autoInc, Qt::CaseInsensitive) == 0)
            continue;
        if (field->SubType == 15 || IsNewRecordDefault(field->DefaultValue) || field->UniqueCheck == 1)
            continue;
        if (!m_values[size_t(i)].Defined)
            continue;
        SetFieldValue(data, m_values[size_t(i)], false);
    }
    // The table's own handler runs last, so whatever it sets stands over the copied values.
    if (m_saved)
        m_saved(dataSet);
}
