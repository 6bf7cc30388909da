/*
 * Presents a data set to Qt's item views and turns its notices into model signals. The row and
 * column counts are kept here as last announced, because views must see them change only within a
 * begin and end pair; cell reads are checked against them and then go to the data set by view row.
 * A Begin call notes the size of the change and the matching End applies it, so the two must come
 * in pairs.
 */
#include "dataset/DataSetModel.h"

#include "common/SysUtils.h"

TDataSetModel::TDataSetModel(TDataSet* dataSet) : m_dataSet(dataSet) { Count(); }

TDataSetModel* TDataSetModel::Of(TDataSet* dataSet)
{
    if (!dataSet)
        return nullptr;
    // An observer of another class fails the cast, and a new model is set in its place. The data
    // set takes ownership, so callers must not delete the pointer they get.
    if (auto* model = dynamic_cast<TDataSetModel*>(dataSet->Observer()))
        return model;
    auto* model = new TDataSetModel(dataSet);
    dataSet->SetObserver(std::unique_ptr<TDataSetObserver>(model));
    return model;
}

void TDataSetModel::Count()
{
    m_rows = m_dataSet->ViewRowCount();
    m_columns = m_dataSet->Active() ? m_dataSet->FieldCount() : 0;
}

QString TDataSetModel::DisplayText(const TField* field, const QVariant& value)
{
    if (!field)
        return {};
    switch (field->DataType()) {
    case ftBlob: return value.isNull() ? QString() : QStringLiteral("(BLOB)");
    case ftMemo: return value.isNull() ? QString() : value.toString().section(u'\n', 0, 0);
    // Numbers show the program's decimal separator, as every other number
    // the user sees (formatted columns, the calculator, the editors).
    case ftFloat:
    case ftBCD:
    case ftCurrency: return value.isNull() ? QString() : FloatToStr(value.toDouble());
    default: return FieldValueText(field->DataType(), value);  // empty for null
    }
}

QString TDataSetModel::CellText(int row, int column) const
{
    // The column is tested twice: against what the views were told, and against the fields the
    // data set has now, which may differ until the next notice.
    if (row < 0 || row >= m_rows || column < 0 || column >= m_columns || column >= m_dataSet->FieldCount())
        return {};
    const TField* field = m_dataSet->Fields(column);
    return DisplayText(field, m_dataSet->ViewCell(row, field));
}

bool TDataSetModel::MoveTo(int row)
{
    // Tested against the data set's present row count, not m_rows, because the move acts on the
    // data set itself.
    if (row < 0 || row >= m_dataSet->ViewRowCount())
        return false;
    m_dataSet->MoveToViewRow(row);
    return true;
}

// A valid parent is a cell, and cells have no children; this keeps the model a flat table.
int TDataSetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rows; }

int TDataSetModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_columns; }

QVariant TDataSetModel::data(const QModelIndex& index, int role) const
{
    const int row = index.row();
    const int column = index.column();
    if (!index.isValid() || index.model() != this || row >= m_rows || column >= m_columns ||
        column >= m_dataSet->FieldCount())
        return {};
    switch (role) {
    case Qt::DisplayRole: return CellText(row, column);
    case Qt::EditRole:
    case ValueRole: return m_dataSet->ViewValue(row, m_dataSet->Fields(column));
    case Qt::TextAlignmentRole: {
        switch (m_dataSet->Fields(column)->DataType()) {
        case ftSmallint:
        case ftInteger:
        case ftLargeint:
        case ftFloat:
        case ftBCD:
        case ftCurrency: return int(Qt::AlignRight | Qt::AlignVCenter);
        default: return int(Qt::AlignLeft | Qt::AlignVCenter);
        }
    }
    case CurrentRowRole: return row == m_dataSet->ViewCurrentRow();
    case RowStateRole: return int(row == m_dataSet->ViewCurrentRow() ? m_dataSet->State() : dsBrowse);
    case Qt::ForegroundRole:
    case Qt::BackgroundRole:
    case Qt::FontRole: return CellLook ? CellLook(row, column, role) : QVariant();
    default: return {};
    }
}

QVariant TDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= m_columns ||
        section >= m_dataSet->FieldCount())
        return {};
    if (ColumnTitle) {
        const QString title = ColumnTitle(section);
        if (!title.isEmpty())
            return title;
    }
    return m_dataSet->Fields(section)->FieldName();
}

void TDataSetModel::BeginInsert(int first, int last)
{
    // Rows 3 to 5 make 3 pending. m_rows stays as it was until EndInsert, since views may still
    // ask for the old count during beginInsertRows.
    m_pending = last - first + 1;
    beginInsertRows(QModelIndex(), first, last);
}

void TDataSetModel::EndInsert()
{
    // Raised before endInsertRows, whose signal makes views ask for the new count.
    m_rows += m_pending;
    m_pending = 0;
    endInsertRows();
}

void TDataSetModel::BeginRemove(int first, int last)
{
    m_pending = last - first + 1;
    beginRemoveRows(QModelIndex(), first, last);
}

void TDataSetModel::EndRemove()
{
    m_rows -= m_pending;
    m_pending = 0;
    endRemoveRows();
}

void TDataSetModel::Reset()
{
    beginResetModel();
    // Counted between the two calls, so views that read the model on the reset signal find the new
    // size.
    Count();
    endResetModel();
}

void TDataSetModel::RowChanged(int row)
{
    // A negative row stands for all rows. An empty table has no corner cells to name, and a row
    // past m_rows has not been announced to the views yet.
    if (m_rows == 0 || m_columns == 0 || row >= m_rows)
        return;
    if (row < 0)
        emit dataChanged(index(0, 0), index(m_rows - 1, m_columns - 1));
    else
        emit dataChanged(index(row, 0), index(row, m_columns - 1));
}

void TDataSetModel::CurrentChanged(int row) { emit CurrentRowChanged(row); }
