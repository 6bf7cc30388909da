/*
 * Edits one rich-text help entry in a modal dialog. The entry is read by TContextHelp, turned from
 * RTF into the editor's document, and turned back into RTF on saving. The document's modified flag
 * is the shared state: it lights the save button, lets Save() do its work and decides whether
 * closing asks. Callers reach the dialog through the IContextHelpWindow service, so the window has
 * to be registered before it is used.
 */
#include "tableswin/ContextHelpWindow.h"

#include "common/MessageBox.h"
#include "commonwin/ModalRun.h"
#include "commonwin/RtfText.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

TFContextHelp::TFContextHelp(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FContextHelp"));
    setWindowTitle(QStringLiteral("Контекстная справка"));
    resize(609, 556);
    setSizeGripEnabled(true);
    memText = new QTextEdit(this);
    memText->setAcceptRichText(true);
    btnOk = new QPushButton(QStringLiteral("Ok"), this);
    btnSave = new QPushButton(QStringLiteral("Сохранить"), this);
    btnSave->setEnabled(false);
    btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(memText, 1);
    layout->addLayout(buttons);
    connect(memText, &QTextEdit::textChanged, this, &TFContextHelp::memTextChange);
    connect(btnOk, &QPushButton::clicked, this, &TFContextHelp::btnOkClick);
    connect(btnSave, &QPushButton::clicked, this, &TFContextHelp::btnSaveClick);
    connect(btnCancel, &QPushButton::clicked, this, &TFContextHelp::btnCancelClick);
}

bool TFContextHelp::LoadHelp(int objectType, const QString& alias)
{
    Help.LoadHelp(objectType, alias);
    if (!Help.Text.isEmpty())
        ReadRtf(Help.Text, *memText->document());
    // Filling the document counts as a change, so the flag is cleared after it. Clearing it raises
    // no textChanged, hence the direct call that sets the save button.
    memText->document()->setModified(false);
    memTextChange();
    return true;
}

void TFContextHelp::memTextChange()
{
    btnSave->setEnabled(memText->document()->isModified() && !memText->isReadOnly());
}

void TFContextHelp::Save()
{
    if (!memText->document()->isModified())
        return;
    // If SaveHelp throws, the lines below do not run and the text still counts as unsaved.
    Help.SaveHelp(WriteRtf(*memText->document()));
    memText->document()->setModified(false);
    btnSave->setEnabled(false);
}

void TFContextHelp::btnSaveClick()
{
    try {
        Save();
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
}

void TFContextHelp::btnOkClick()
{
    try {
        Save();
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
        // A failed save keeps the window open with the text in it.
        return;
    }
    accept();
}

void TFContextHelp::btnCancelClick()
{
    if (memText->document()->isModified() && !memText->isReadOnly() &&
        ShowMessageBox(QStringLiteral("Сохранить изменения?"), QStringLiteral("Сохранение"),
                       MB_YESNO | MB_ICONQUESTION) == IDYES) {
        try {
            Save();
        } catch (const std::exception& e) {
            ShowExceptionMessage(this, &e);
        }
    }
    // While the flag is set, a reject() that comes in during closing goes straight to the base
    // class and does not ask again.
    m_cancelling = true;
    QDialog::reject();
    m_cancelling = false;
}

void TFContextHelp::reject()
{
    // Escape and the window's close box ask as "Отмена" does.
    if (m_cancelling)
        QDialog::reject();
    else
        btnCancelClick();
}

namespace {

class TContextHelpWindow : public IContextHelpWindow {
public:
    void ShowContextHelp(int objectType, const QString& alias, bool readOnly) override
    {
        TFContextHelp window(QApplication::activeWindow());
        window.LoadHelp(objectType, alias);
        if (readOnly) {
            // setReadOnly does not run memTextChange, so the save button is switched off by hand.
            window.memText->setReadOnly(true);
            window.btnSave->setEnabled(false);
        }
        ExecModal(window);
    }
};
TContextHelpWindow g_window;

}  // namespace

void RegisterContextHelpWindow()
{
    // The service is handed the address of a static object, so nothing is allocated or freed here.
    TService<IContextHelpWindow>::Register(&g_window);
}

void ReleaseContextHelpWindow()
{
    TService<IContextHelpWindow>::Unregister(&g_window);
}
