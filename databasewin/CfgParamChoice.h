#pragma once
// The chooser of the registered configuration parameters: one line per
// parameter, its designation and its name.
#include <QDialog>

class QTreeWidget;

class TfrmCfgParamChoice : public QDialog {
    Q_OBJECT
public:
    // Lines "designation<TAB>name"; the selected one is current.
    TfrmCfgParamChoice(const QStringList& lines, int selected, QWidget* parent = nullptr);
    // The designation of the current line; empty without one.
    QString ChosenDesignation() const;

    QTreeWidget* List = nullptr;
};
