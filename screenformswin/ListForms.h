#pragma once
// "Выбор формы": picks a screen form (or a print template) by its alias.
// The caller shows it modally and, on OK, reads Choice.Alias (empty after
// "Очистить") or the selection list.
#include "screenforms/FormChoice.h"

#include <QDialog>

class QHeaderView;
class QLabel;
class QPushButton;
class QTreeWidget;
class QWidget;

class TListForms : public QDialog {
    Q_OBJECT
public:
    TListForms(QWidget* owner, bool printTemplates, const QString& clearCaption, const QString& tableFilter,
               QStringList* selection, bool datFileMode, const QString& alias);

    TFormChoice Choice;

    QWidget* Panel1;
    QPushButton* bOk;
    QPushButton* bCancel;
    QPushButton* bClear;
    QWidget* Panel2;
    QLabel* Label1;
    QHeaderView* Header;
    QTreeWidget* FormList;

    void FormShow();
    void FormListClick();
    void FormListDblClick();
    void bClearClick();
    void HeaderSectionClick(int section);
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_shown = false;

    void FillList(const QStringList& selected, const QString& current);
    QStringList SelectedAliases() const;
};
