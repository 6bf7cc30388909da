#pragma once
// "Контекстная справка": the rich-text help of one table form or stored
// query, read, written and saved in the help table.
#include "tables/ContextHelp.h"

#include <QDialog>

class QPushButton;
class QTextEdit;

class TFContextHelp : public QDialog {
    Q_OBJECT
public:
    explicit TFContextHelp(QWidget* owner = nullptr);

    // Reads the entry into the editor; true.
    bool LoadHelp(int objectType, const QString& alias);

    QTextEdit* memText;
    QPushButton* btnOk;
    QPushButton* btnSave;
    QPushButton* btnCancel;
    TContextHelp Help;

public slots:
    void memTextChange();
    void btnOkClick();
    void btnSaveClick();
    void btnCancelClick();

protected:
    void reject() override;

private:
    void Save();
    bool m_cancelling = false;
};

// Lends the window as IContextHelpWindow.
void RegisterContextHelpWindow();
void ReleaseContextHelpWindow();
