#pragma once
// The small modal dialog that asks for one value: a prompt, a line (or a
// memo in multi-line mode), OK and "Отмена".
#include "common/MValue.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TInputValueDlg : public QDialog {
    Q_OBJECT
public:
    TInputValueDlg(const QString& prompt, const TMValue& value, const QString& caption, bool multiLine,
                   QWidget* parent = nullptr);

    // The value the user confirmed: the memo's text in multi-line mode,
    // else the line read by the value's type.
    const TMValue& Result() const { return m_result; }

    QLabel* Prompt() const { return m_prompt; }
    QLineEdit* Edit() const { return m_edit; }
    QPlainTextEdit* Memo() const { return m_memo; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }

public slots:
    void OkBtnClick();

private:
    TMValue m_result;
    QLabel* m_prompt = nullptr;
    QLineEdit* m_edit = nullptr;
    QPlainTextEdit* m_memo = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

// The dialog run modally for InputValue (common/FieldAccess.h), which start-up
// installs as its presenter.
bool ExecuteInputValueDlg(const QString& prompt, TMValue& value, const QString& caption, bool multiLine);
