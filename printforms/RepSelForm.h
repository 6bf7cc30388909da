#pragma once
// The base of dialogs that start the standard report of a table form
// without a table-form window: what the report command asks of its caller.
#include "controls/KGetForm.h"

#include <QString>

class TXTable;

class TRepSelForm : public TKGetForm {
    Q_OBJECT
public:
    explicit TRepSelForm(QWidget* owner = nullptr);

    // The rows the report is made from; not owned.
    TXTable* DataSet = nullptr;
    // Names the remembered choice of the report command.
    QString Alias;
    // Shown by the report command when no template is listed.
    QString NoTemplateMessage;
    // Report template names separated by ";".
    QString TemplateList;
};
