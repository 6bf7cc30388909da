#pragma once
// The table chooser "Таблицы" and the table-form chooser "Табличные
// формы", lent to the editors and the catalogues; the table-type choice
// is the value-list chooser's.
#include "tableforms/TfMan.h"
#include "tables/TblMan.h"

#include <QDialog>

#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;
class TTTypeMan;

// Rows of alias and description over catalogue entries, sorted by either
// column (keys compared without regard to case); after OK the chosen row.
class TSelRowsForm : public QDialog {
    Q_OBJECT
public:
    TSelRowsForm(const QString& caption, QWidget* owner);

    QTreeWidget* ListBox;
    QLabel* StatusLabel;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;

    // The row whose key equals the alias without regard to case, else the first.
    void SelectAlias(const QString& alias);
    int RowCount() const { return int(m_rows.size()); }
    int SelectedRow() const;
    void SelectRow(int row);

    int SortColumn = 0;

public slots:
    void ShowForm();
    void OkBtnClick();
    void HeaderControlSectionClick(int section);

protected:
    // A title that names a table widens the window rather than be cut.
    void changeEvent(QEvent* event) override;
    // Rows stand for the subclass's objects by their number.
    void AddObjectRow(int object);
    int RowObject(int row) const;
    virtual QString TextOf(int object, int column) const = 0;
    virtual void TakeChosen(int object) = 0;

private:
    struct TRow {
        QString Key;
        int Object;
    };
    void Fill();
    std::vector<TRow> m_rows;
};

// "Таблицы": table descriptions.
class TSelTableForm : public TSelRowsForm {
    Q_OBJECT
public:
    explicit TSelTableForm(QWidget* owner = nullptr);
    // A row keyed by its alias.
    void AddRow(const TTblItemPtr& item);
    // The row's entry as shown, top to bottom.
    TTblItemPtr RowItem(int row) const;

    TTblItemPtr Chosen;

protected:
    QString TextOf(int object, int column) const override;
    void TakeChosen(int object) override { Chosen = m_items[size_t(object)]; }

private:
    std::vector<TTblItemPtr> m_items;
};

// "Табличные формы": table-form descriptions.
class TSelTfForm : public TSelRowsForm {
    Q_OBJECT
public:
    explicit TSelTfForm(QWidget* owner = nullptr);
    void AddRow(const TTfItemPtr& item);
    TTfItemPtr RowItem(int row) const;

    TTfItemPtr Chosen;

protected:
    QString TextOf(int object, int column) const override;
    void TakeChosen(int object) override { Chosen = m_items[size_t(object)]; }

private:
    std::vector<TTfItemPtr> m_items;
};

void RegisterTableChoosers();
void ReleaseTableChoosers();
