#pragma once
// The chooser of the objects to compare: the objects of one version with
// check marks, pre-checked as chosen last time for the kind.
#include "workbench/MasterKinds.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QComboBox;
class QHeaderView;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QStandardItemModel;
class QWidget;
class TObjectList;

// One entry of the check list.
class TUChekedItem {
public:
    bool Checked = false;
    void* Data = nullptr;
    QString Alias;
    QString Description;
    // Position of the object in the object list being narrowed.
    int Index = -1;
};

class TSelObjComp : public QDialog {
    Q_OBJECT
public:
    TSelObjComp(QWidget* owner, MasterKind kind);
    ~TSelObjComp() override;

    // The kind's naming of an object: alias and object give the description.
    std::function<QString(const QString& alias, void* object)> NaimComp;

    void Fill(TObjectList* objects);
    // Releases the entries; the caller does this after the dialog.
    void FreeItems();

    // The entries in the order the list shows them.
    int ItemCount() const;
    TUChekedItem* Item(int row) const;
    void SetChecked(int row, bool checked);
    QString CounterText() const;
    int SortColumn() const { return m_sortColumn; }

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

private:
    bool NoDescription() const;
    QListWidgetItem* AddItem(TUChekedItem* entry);
    void Recount();
    void ResortBy(int column);
    static QString GroupOf(const QString& alias);

    TObjectList* m_objects = nullptr;
    QStringList* m_selection = nullptr;
    int m_sortColumn = 0;
    MasterKind m_kind;
    int m_firstChecked = -1;
    int m_lastChecked = -1;
    bool m_scrollPending = false;
    QStandardItemModel* m_headerModel = nullptr;
    std::vector<TUChekedItem*> m_entries;
    bool m_updating = false;
};
