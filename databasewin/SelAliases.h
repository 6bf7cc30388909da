#pragma once
// The alias chooser of the table-kept kinds: the engine aliases of the new
// and of the installed version. Its logic is TAliasChoice, which it fills.
#include "database/AliasChoice.h"

#include <QDialog>

#include <exception>

class QCheckBox;
class QComboBox;
class QPushButton;

class TSelAliases : public QDialog {
    Q_OBJECT
public:
    TSelAliases(QWidget* owner, TAliasChoice& choice);

    QComboBox* cbNewBDEAlias;
    QComboBox* cbCurBDEAlias;
    QCheckBox* cbViewDiff;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;
    QPushButton* HelpBtn;

public slots:
    void FormShow();
    void OkBtnClick();
    void HelpBtnClick();

    // An error of the settings file or of the engine while the window was
    // up: the window closed and the caller raises it again.
    std::exception_ptr Error() const { return m_error; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Fail();

    TAliasChoice& m_choice;
    std::exception_ptr m_error;
};
