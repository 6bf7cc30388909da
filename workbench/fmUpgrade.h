#pragma once
// The update workbench window: the new version's tree on the left, the
// installed version's on the right, the commands between them. All the work
// is TWorkbench's; the window shows its state and hands it the user's input.
#include "workbench/MasterKinds.h"
#include "workbench/MasterRun.h"
#include "workbench/Workbench.h"
#include "common/Commands.h"

#include <QDialog>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSplitter;
class QTextEdit;
class TUpgradeTreeView;

class TfmUpgrade : public QDialog {
    Q_OBJECT
public:
    TfmUpgrade(QWidget* owner, MasterKind kind);
    ~TfmUpgrade() override;

    TWorkbench& Bench() { return *m_bench; }

    // Controls.
    QLabel* laNew;
    QLabel* laCur;
    QLineEdit* edNewPath;
    QLineEdit* edCurPath;
    TUpgradeTreeView* tvNew;
    TUpgradeTreeView* tvCur;
    QLineEdit* edObjNew;
    QLineEdit* edObjCur;
    QTextEdit* reNew;
    QTextEdit* reCur;
    QSplitter* RxSplitter1;
    QSplitter* RxSplitter2;
    QWidget* Panel4;
    QWidget* Panel12;
    QPushButton* buAdd;
    QPushButton* buReplace;
    QPushButton* buMerge;
    QPushButton* buRaise;
    QPushButton* buDelete;
    QPushButton* buExternal;
    QPushButton* buMove;
    QLabel* laNewAll;
    QLabel* laNewNew;
    QLabel* laCurAll;
    QLabel* laCurNew;
    QLabel* laDiff;
    // Captions beside the counts whose colours follow them.
    QLabel* Label6 = nullptr;
    QLabel* Label10 = nullptr;
    QLabel* Label11 = nullptr;
    QPushButton* buProtocol;
    QPushButton* buProtDiffAll;
    QPushButton* buProtDiffObj;
    QPushButton* buHideIdentical;
    QPushButton* buExit;
    QPushButton* buHelp;
    QMenu* pmTree;
    QAction* miAdd;
    QAction* miReplace;
    QAction* miMerge;
    QAction* miRaise;
    QAction* miDelete;
    QAction* miAddReplace;
    QAction* miJournal;

public slots:
    // Brings every control in line with the workbench.
    void Refresh();
    void FormShow();
    void RestoreTreeHeights();
    void RxSplitter1PosChanged();
    void RxSplitter2PosChanged();
    // Before the popup opens over a tree at a point of its viewport: the
    // node there becomes selected, and every item that acts on the other
    // tree's selection is disabled until the popup closes.
    void PreparePopup(TUpgradeTreeView* view, const QPoint& pos);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void Run(void (TWorkbench::*command)());
    std::unique_ptr<TWorkbench> m_bench;
    bool m_shown = false;
    // The workbench's commands lent to the program's registry; they go
    // before the workbench does.
    TRegistration m_commands;
    // What the pop-up disables over the tree it opened on.
    TCommandContext m_popupCommands;
    TRegistration m_popupBound;
};
