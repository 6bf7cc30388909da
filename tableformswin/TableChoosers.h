#pragma once
// The table chooser "Таблицы" and the table-type chooser "Выбор типа
// таблицы", lent to the table editor and the table catalogue.
#include "tables/TblMan.h"

#include <QDialog>

#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;
class TTTypeMan;

// Rows of alias and description over catalogue entries, sorted by either
// column; after OK the chosen entry.
class TSelTableForm : public QDialog {
    Q_OBJECT
public:
    explicit TSelTableForm(QWidget* owner = nullptr);

    QTreeWidget* ListBox;
    QLabel* StatusLabel;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;

    // A row keyed by its alias.
    void AddRow(const TTblItemPtr& item);
    void SelectAlias(const QString& alias);
    int RowCount() const { return int(m_rows.size()); }
    // The row's entry as shown, top to bottom.
    TTblItemPtr RowItem(int row) const;
    int SelectedRow() const;
    void SelectRow(int row);

    int SortColumn = 0;
    TTblItemPtr Chosen;

public slots:
    void ShowForm();
    void OkBtnClick();
    void HeaderControlSectionClick(int section);

private:
    struct TRow {
        QString Key;
        TTblItemPtr Item;
    };
    void Fill();
    QString TextOf(const TTblItemPtr& item, int column) const;
    std::vector<TRow> m_rows;
};

// "Выбор типа таблицы": "<нет>" ("Тип не задан") and every type of the
// catalogue with its caption; "<нет>" gives an empty name.
class TTableTypeForm : public QDialog {
    Q_OBJECT
public:
    explicit TTableTypeForm(QWidget* owner = nullptr);
    // The lines, the current type preselected (else "<нет>").
    void Fill(const QString& current, TTTypeMan* man = nullptr);
    QString ChosenType() const;

    QTreeWidget* ListBox;
};

void RegisterTableChoosers();
void ReleaseTableChoosers();
