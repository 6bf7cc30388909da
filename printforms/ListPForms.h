#pragma once
// "Печатные формы": assigns print templates to a table form while it is
// designed. The assigned list is taken back from ListText after OK.
#include "printforms/PrintFormAssignment.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QWidget;

class TListPForms : public QDialog {
    Q_OBJECT
public:
    TListPForms(QWidget* owner, const QString& list, const TTfInfoBase& info, const TOfficeFacts& facts = {});

    TPrintFormAssignment Assignment;
    // In and out: the ";"-separated aliases.
    QString ListText;

    QWidget* Panel1;
    QLabel* Label3;
    QLabel* Label1;
    QLabel* Label2;
    QToolButton* sbAdd;
    QToolButton* sbDel;
    QToolButton* sbUp;
    QToolButton* sbDown;
    QTreeWidget* tvForms;
    QTreeWidget* lvDefined;
    QWidget* Panel2;
    QPushButton* bOk;
    QPushButton* Button2;

    void sbAddClick();
    void sbDelClick();
    void sbUpClick();
    void sbDownClick();
    void tvFormsColumnClick(int column);
    void EnableButtons();
    void FormResize();
    void done(int result) override;

    // Selected rows of a list, in order.
    static std::vector<int> SelectedRows(const QTreeWidget* list);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool m_moving = false;
    const TTfInfoBase& m_info;

    void FillForms(int select);
    void FillDefined(const std::vector<int>& select, int current);
    void DefinedSelectionChanged();
    void SavePlacement();
    void RestorePlacement();
};
