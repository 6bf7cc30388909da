#pragma once
// Item models of the batch window and its settings dialog: the windows'
// lists read the models' rows in place and change them through these.
#include "queries/BatchPack.h"
#include "tables/TblIndexCheck.h"

#include <QAbstractListModel>
#include <QAbstractTableModel>

#include <vector>

// The databases of the batch window, one row each ("ALIAS (KIND)").
class TPackAliasModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit TPackAliasModel(const TPackModel& pack, QObject* parent = nullptr);
    // The pack's databases were filled anew.
    void Refill();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    const TPackModel& m_pack;
};

// One of the settings dialog's selection lists (tables, or server objects):
// name and description, a mark on the name. A mark changed here sets the
// list's switch as TRestrRegModel does.
class TRestrRegListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    TRestrRegListModel(TRestrRegModel& model, bool procs, QObject* parent = nullptr);
    bool Procs() const { return m_procs; }
    // The entries were filled or sorted anew.
    void Refill();
    void Toggle(int row);
    void SetAll(bool checked);
    // The list's switch; off clears the marks.
    void SetSelect(bool on);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    const std::vector<TRestrRegModel::TEntry>& Entries() const { return m_procs ? m_model.Procs : m_model.Tables; }
    void MarksChanged();

    TRestrRegModel& m_model;
    bool m_procs;
};

// The index check's remarks, the columns of "TBLINDEX".
class TIndexRemarkModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TIndexRemarkModel(std::vector<TIndexRemark> rows, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<TIndexRemark> m_rows;
};
