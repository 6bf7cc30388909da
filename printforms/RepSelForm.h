#pragma once
// The base of dialogs that start the standard report of a table form
// without a table-form window: what the report command asks of its caller.
// The print menu takes such a window as its owner.
#include "controls/KGetForm.h"
#include "tableforms/GridOwner.h"

#include <QString>

class TXTable;

class TRepSelForm : public TKGetForm, public IGridOwner {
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

    // ---- IGridOwner: no description and no grid of its own.
    QString GridCaption() const override { return windowTitle(); }
    TDataSet* GridDataSet() const override;
    TXTable* GridTable() const override { return DataSet; }
    std::vector<TGridColumnFacts> GridColumns() const override { return {}; }
    QString GridSourceName() const override { return Alias; }
    void PrintStandardReport(const QString&) override {}
    QString PrintAlias() const override { return Alias; }
    QString PrintTemplates() const override { return TemplateList; }
    QString PrintEmptyMessage() const override { return NoTemplateMessage; }
};
