/*
 * Shows a data set's records to Qt views as a read-only table, reading cells through the set's own
 * cursor, so that painting the table changes the current record.
 */
#include "querieswin/DataSetModel.h"

#include "platform/db/DataSet.h"

TDataSetModel::TDataSetModel(TDataSet* dataSet, QObject* parent) : QAbstractTableModel(parent), m_dataSet(dataSet) {}

int TDataSetModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: a valid parent has no rows, and a closed or absent data set counts as empty.
    return parent.isValid() || !m_dataSet || !m_dataSet->Active() ? 0 : m_dataSet->RecordCount();
}

int TDataSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_dataSet ? 0 : m_dataSet->FieldCount();
}

// RecNo counts from 1 and rows from 0: for row 4 with the cursor at record 2 the move is 4 + 1 - 2
// = 3 records forward.
QVariant TDataSetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::TextAlignmentRole))
        return QVariant();
    // The cursor is the data set's only way to a row: move it there.
    if (m_dataSet->RecNo() != index.row() + 1)
        m_dataSet->MoveBy(index.row() + 1 - m_dataSet->RecNo());
    const TField* field = m_dataSet->Fields(index.column());
    if (role == Qt::TextAlignmentRole) {
        const bool number = field->DataType() != ftString && field->DataType() != ftMemo && field->DataType() != ftDate
            && field->DataType() != ftDateTime && field->DataType() != ftBoolean;
        return int((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    return field->IsNull() ? QString() : field->AsString();
}

QVariant TDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return section + 1;
    return m_dataSet->Fields(section)->FieldName();
}
