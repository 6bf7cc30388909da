#pragma once
// The item model of an open data set: one per data set, owned by it and fed
// by its notices. Rows are the rows a view shows (DataSet.h), columns its
// fields. Cells are read by place and never move the cursor; how a row looks
// (colours, fonts) leaves as role values for a window's delegate to draw.
#include "platform/db/DataSet.h"

#include <QAbstractTableModel>

#include <functional>

class TDataSetModel : public QAbstractTableModel, public TDataSetObserver {
    Q_OBJECT
public:
    enum TRole {
        // The field's value as the data set holds it (Qt::EditRole too).
        ValueRole = Qt::UserRole + 1,
        // True on the row of the current record.
        CurrentRowRole,
        // The data set's state while the row is the current record
        // (TDataSetState), browse on every other row.
        RowStateRole,
    };

    // The data set's model, made on first asking.
    static TDataSetModel* Of(TDataSet* dataSet);
    TDataSet* DataSet() const { return m_dataSet; }

    // Colours and fonts of a cell by role (Qt::ForegroundRole,
    // BackgroundRole, FontRole), set by whoever knows them (a table form's
    // colour groups); an invalid value leaves the window's own.
    std::function<QVariant(int row, int column, int role)> CellLook;
    // A column's title when the form that shows it gives one; an empty text
    // leaves the field's name.
    std::function<QString(int column)> ColumnTitle;

    // The text a cell shows: dates "dd.mm.yyyy", a memo's first line, a blob
    // "(BLOB)", null empty.
    static QString DisplayText(const TField* field, const QVariant& value);
    // The place of the current record, -1 when none.
    int CurrentRow() const { return m_dataSet->ViewCurrentRow(); }
    // The text of a cell, as the display role gives it, without an index.
    QString CellText(int row, int column) const;
    // Makes a row current in one move; false when it is no row.
    bool MoveTo(int row);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void BeginInsert(int first, int last) override;
    void EndInsert() override;
    void BeginRemove(int first, int last) override;
    void EndRemove() override;
    void Reset() override;
    void RowChanged(int row) override;
    void CurrentChanged(int row) override;

signals:
    // The current record moved to another row (or the rows were reset).
    void CurrentRowChanged(int row);

private:
    explicit TDataSetModel(TDataSet* dataSet);
    void Count();

    TDataSet* m_dataSet;
    // What the views were last told; a change between a pair's two halves
    // or while controls are disabled is not seen until it is told.
    int m_rows = 0;
    int m_columns = 0;
    int m_pending = 0;  // rows of the insert or remove under way
};
