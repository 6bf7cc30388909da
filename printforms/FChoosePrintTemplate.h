#pragma once
// The template chooser: the templates of a list with their icons, the last
// choice selected; OK only for a template the store holds.
#include "printforms/PrintLaunch.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTreeWidget;

class TFChoosePrintTemplate : public QDialog {
    Q_OBJECT
public:
    // The choice is filled already.
    explicit TFChoosePrintTemplate(TPrintTemplateChoice& choice, QWidget* parent = nullptr);

    QLabel* Label;
    QTreeWidget* ListView;
    QPushButton* OkButton;
    QPushButton* CancelButton;

    // The row of the choice that is selected; -1 when none.
    int SelectedRow() const;
    void ListChange();
    void ListDblClick();
    void ColumnClick(int column);

protected:
    void showEvent(QShowEvent* event) override;

private:
    TPrintTemplateChoice& m_choice;
    bool m_shown = false;

    void FillList(int select);
};
