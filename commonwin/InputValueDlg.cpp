/*
 * Asks the user for one value in a small modal dialog, with a single-line field or a multi-line
 * memo. ExecuteInputValueDlg runs the dialog and writes the caller's value only after OK;
 * OkBtnClick decides whether the text entered is accepted.
 */
#include "commonwin/InputValueDlg.h"

#include "common/TextUtils.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <memory>

// The starting value goes into m_result as well as the field, because OkBtnClick later reads the
// text by that value's type.
TInputValueDlg::TInputValueDlg(const QString& prompt, const TMValue& value, const QString& caption, bool multiLine,
                               QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_result(value)
{
    setWindowTitle(IsEmptyValue(caption) ? QStringLiteral("Введите значение") : caption);
    setFixedSize(287, multiLine ? 150 : 97);

    m_prompt = new QLabel(this);
    m_prompt->setWordWrap(true);
    m_prompt->setText(prompt);
    m_prompt->setGeometry(12, 15, 275, 13);
    // The label grows upwards so that its lower edge stays at 27.
    const int height = qMax(13, m_prompt->heightForWidth(275));
    // A height of 26 puts the top at 1, a height of 13 at 14; both end at 27, above the field at
    // 32.
    m_prompt->setGeometry(12, 15 - (height - 12), 275, height);

    if (multiLine) {
        m_memo = new QPlainTextEdit(this);
        m_memo->setGeometry(12, 32, 264, 80);
        m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        m_memo->setPlainText(value.AsString());
    } else {
        m_edit = new QLineEdit(this);
        m_edit->setGeometry(12, 32, 264, 20);
        m_edit->setText(value.AsString());
    }

    // Either way the buttons start 12 below the field, which ends at 112 or at 52.
    const int top = multiLine ? 124 : 64;
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setGeometry(12, top, 75, 25);
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Отмена"), this);
    m_cancel->setGeometry(103, top, 75, 25);
    // OK is not tied to accept directly, so a text that cannot be read keeps the dialog open.
    connect(m_ok, &QPushButton::clicked, this, &TInputValueDlg::OkBtnClick);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TInputValueDlg::OkBtnClick()
{
    if (m_memo) {
        // The memo's result is plain text, with no reading by type.
        m_result = TMValue(m_memo->toPlainText());
        accept();
        return;
    }
    // Reading into a separate variable leaves m_result as it was when the text is refused.
    TMValue read = m_result;
    // A text that does not read as the value's type is shown and the dialog stays.
    if (!read.SetAsText(m_edit->text(), false))
        return;
    m_result = read;
    accept();
}

bool ExecuteInputValueDlg(const QString& prompt, TMValue& value, const QString& caption, bool multiLine)
{
    auto dialog = std::make_unique<TInputValueDlg>(prompt, value, caption, multiLine);
    const bool ok = dialog->exec() == QDialog::Accepted;
    if (ok)
        value = dialog->Result();
    // Waiting events run while the dialog object still exists, and after the caller's value has
    // been set.
    QCoreApplication::processEvents();
    dialog.reset();
    return ok;
}
