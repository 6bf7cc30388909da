#pragma once
// The chooser of the objects to compare: a thin window over TObjectChoice.
#include "workbench/MasterKinds.h"
#include "workbench/ObjectChoice.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QComboBox;
class QHeaderView;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QStandardItemModel;
class QWidget;

class TSelObjComp : public QDialog {
    Q_OBJECT
public:
    TSelObjComp(QWidget* owner, MasterKind kind);
    ~TSelObjComp() override;

    TObjectChoice Choice;

    void Fill(TObjectList* objects);
    // Releases the entries; the caller does this after the dialog.
    void FreeItems();

    // The entries in the order the list shows them.
    int ItemCount() const { return Choice.Count(); }
    TUChekedItem* Item(int row) const { return Choice.Item(row); }
    void SetChecked(int row, bool checked);
    QString CounterText() const;
    int SortColumn() const { return Choice.SortColumn(); }

    QWidget* Panel5;
    QComboBox* cbGroup;
    QHeaderView* Header;
    QListWidget* rclbSelObj;
    QLabel* lSelect;
    QPushButton* buSelAll;
    QPushButton* buClearAll;
    QPushButton* buComp;
    QPushButton* buCancel;
    QPushButton* buHelp;

public slots:
    void buCompClick();
    void buSelAllClick();
    void buClearAllClick();
    void buCancelClick();
    void buHelpClick();
    void cbGroupChange();
    void rclbSelObjClickCheck(QListWidgetItem* item);
    void rclbSelObjDblClick(QListWidgetItem* item);
    void HeaderSectionClick(int section);
    void HeaderSectionResize();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The choice's rows and counter onto the list.
    void ShowRows();
    // The first column as wide as its longest entry within the list, the
    // description keeping room for its title; until the user sizes it.
    void FitColumns();
    void ShowCounter();

    MasterKind m_kind;
    int m_firstChecked = -1;
    int m_lastChecked = -1;
    bool m_scrollPending = false;
    QStandardItemModel* m_headerModel = nullptr;
    bool m_updating = false;
    bool m_fitting = false;
    bool m_sizedByUser = false;
};
