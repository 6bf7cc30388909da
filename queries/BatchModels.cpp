/*
 * Presents databases, selection lists and index remarks as flat Qt item models. The first two
 * models hold references to outside data, which must outlive them; whoever refills or sorts that
 * data calls Refill afterwards so that the views read it again. Marks are changed through
 * TRestrRegModel, which keeps the selection switch in step, and the list model then reports the
 * new check states. The remarks model owns its rows, and they stay as given at construction.
 */
#include "queries/BatchModels.h"

namespace {

// Guards the direct vector access in the data methods. A valid Qt index has no negative row or
// column, so only the upper bounds are compared; an index with a parent is refused because the
// lists have no child rows.
bool IsRow(const QModelIndex& index, size_t rows, int columns)
{
    return index.isValid() && !index.parent().isValid() && index.row() < int(rows) && index.column() < columns;
}

}  // namespace

// ---------------------------------------------------------------- TPackAliasModel

TPackAliasModel::TPackAliasModel(const TPackModel& pack, QObject* parent) : QAbstractListModel(parent), m_pack(pack)
{
}

void TPackAliasModel::Refill()
{
    // Nothing stands between the two calls because the rows have already changed; the reset makes
    // views drop their old indexes and ask for the row count again.
    beginResetModel();
    endResetModel();
}

int TPackAliasModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_pack.Aliases.size());
}

QVariant TPackAliasModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !IsRow(index, m_pack.Aliases.size(), 1))
        return QVariant();
    return m_pack.Aliases[size_t(index.row())].Text;
}

// ---------------------------------------------------------------- TRestrRegListModel

TRestrRegListModel::TRestrRegListModel(TRestrRegModel& model, bool procs, QObject* parent)
    : QAbstractTableModel(parent), m_model(model), m_procs(procs)
{
}

void TRestrRegListModel::Refill()
{
    // Sorting puts other entries under the same row numbers, so a full reset is needed, and with
    // it a view loses its selection.
    beginResetModel();
    endResetModel();
}

void TRestrRegListModel::MarksChanged()
{
    // An empty list has no last row to name, since rowCount() - 1 would be -1. The range stays in
    // column 0, the only one with marks.
    if (!Entries().empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::CheckStateRole});
}

void TRestrRegListModel::Toggle(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    // The row is the position in the list as now sorted, which is also what SetChecked expects.
    m_model.SetChecked(m_procs, row, !Entries()[size_t(row)].Item.Checked);
    emit dataChanged(index(row, 0), index(row, 0), {Qt::CheckStateRole});
}

void TRestrRegListModel::SetAll(bool checked)
{
    m_model.SetAll(m_procs, checked);
    MarksChanged();
}

void TRestrRegListModel::SetSelect(bool on)
{
    m_model.SetSelect(m_procs, on);
    MarksChanged();
}

int TRestrRegListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(Entries().size());
}

int TRestrRegListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant TRestrRegListModel::data(const QModelIndex& index, int role) const
{
    if (!IsRow(index, Entries().size(), 2))
        return QVariant();
    const TRestrRegModel::TEntry& entry = Entries()[size_t(index.row())];
    if (role == Qt::DisplayRole)
        return index.column() == 0 ? entry.Name : entry.Caption;
    if (role == Qt::CheckStateRole && index.column() == 0)
        return entry.Item.Checked ? Qt::Checked : Qt::Unchecked;
    return QVariant();
}

QVariant TRestrRegListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > 1)
        return QVariant();
    return section == 0 ? QStringLiteral("Псевдоним") : QStringLiteral("Описание");
}

Qt::ItemFlags TRestrRegListModel::flags(const QModelIndex& index) const
{
    if (!IsRow(index, Entries().size(), 2))
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Qt's standard delegate turns a click into a setData call only for items with this flag.
    if (index.column() == 0)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

bool TRestrRegListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole || index.column() != 0 || !IsRow(index, Entries().size(), 2))
        return false;
    // Only Qt::Checked sets the mark; a partially checked value counts as unmarked.
    m_model.SetChecked(m_procs, index.row(), value.toInt() == Qt::Checked);
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

// ---------------------------------------------------------------- TIndexRemarkModel

namespace {

// The order must agree with the cases in data(), which pick a value by column number; a new column
// needs a change in both places.
const char* const RemarkColumns[] = {"NOM",      "DESCRIPTION", "INDEXNAME", "INDEXKEY",
                                     "ISPRIMARY", "ISUNIQUE",   "ISCASEINS", "UNIQVIOLMSG"};
constexpr int RemarkColumnCount = int(std::size(RemarkColumns));

}  // namespace

TIndexRemarkModel::TIndexRemarkModel(std::vector<TIndexRemark> rows, QObject* parent)
    : QAbstractTableModel(parent), m_rows(std::move(rows))
{
}

int TIndexRemarkModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TIndexRemarkModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : RemarkColumnCount;
}

QVariant TIndexRemarkModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !IsRow(index, m_rows.size(), RemarkColumnCount))
        return QVariant();
    const TIndexRemark& row = m_rows[size_t(index.row())];
    switch (index.column()) {
    case 0:
        return row.Nom;
    case 1:
        return row.Description;
    case 2:
        return row.IndexName;
    case 3:
        return row.IndexKey;
    case 4:
        return row.IsPrimary;
    case 5:
        return row.IsUnique;
    case 6:
        return row.IsCaseIns;
    // Stands for column 7 alone, as IsRow has already refused 8 and above.
    default:
        return row.UniqViolMsg;
    }
}

QVariant TIndexRemarkModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= RemarkColumnCount)
        return QVariant();
    return QString::fromLatin1(RemarkColumns[section]);
}
