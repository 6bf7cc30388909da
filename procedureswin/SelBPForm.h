#pragma once
// The chooser "Бизнес-процедуры": the procedures of a catalogue in two
// columns, alias and caption, filtered by group and sorted by either column
// with a click on its header; OK or a double click chooses one.
#include "procedures/BPChooser.h"

#include <QDialog>

class QComboBox;
class QFrame;
class QHeaderView;
class QLabel;
class QListWidget;
class QPushButton;

class TSelBPForm : public QDialog {
    Q_OBJECT
public:
    explicit TSelBPForm(TBPMan& catalogue, QWidget* owner = nullptr);
    ~TSelBPForm() override;

    QLabel* Label1;
    QComboBox* cbGroup;
    QFrame* Panel;
    QHeaderView* HeaderControl;
    QListWidget* ListBox;
    QLabel* StatusLabel;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;

    TBPChooser Chooser;

    void FormCreate();
    void ShowForm();
    void cbGroupChange(int index);
    void HeaderControlSectionClick(int section);
    void OkBtnClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The chooser's rows into the list, the selection and OK with them.
    void ShowRows();
    bool m_shown = false;
};

// The window over the catalogue, shown modally: the chosen procedure, or
// none when cancelled. Errors are shown and give none.
std::shared_ptr<TBPInfo> SelectBusinessProc(TBPMan& catalogue);

void RegisterProcedureWindows();
void ReleaseProcedureWindows();
