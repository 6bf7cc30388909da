/*
 * Ties a configuration editor to the widgets that show it: two trees and two grids in one dialog,
 * which holds the editor by value. A drag carries a text kind; the receiving tree asks one hook
 * whether a node takes that kind and hands the drop to another, so the tree class itself needs no
 * knowledge of the editor. An edit in progress in either grid is kept as an optional record, and
 * an empty optional means that grid has nothing pending.
 */
#pragma once
// "Настройка конфигураций метаданных": the configurations, their bases,
// all bases with import and export, and the assignment tree, over
// TConfigAssignmentEditor.
#include "admin/ConfigAssignments.h"

#include <QDialog>
#include <QTableWidget>
#include <QTreeWidget>

#include <optional>

class QGroupBox;
class QLabel;
class QMenu;
class QAction;
class QSplitter;
class QToolButton;
class QWidget;

// A tree view over a TCfgTree; drops of the editor's own drags go to a hook.
class TCfgTreeView : public QTreeWidget {
    Q_OBJECT
public:
    explicit TCfgTreeView(QWidget* parent = nullptr);
    void Show(TCfgTree& tree);
    TCfgTreeNode* NodeOf(QTreeWidgetItem* item) const;
    QTreeWidgetItem* ItemOf(TCfgTreeNode* node) const;
    // Accepts the drag's kind onto the node.
    std::function<bool(const QString& kind, TCfgTreeNode* node)> CanDrop;
    // Invoking an empty std::function throws std::bad_function_call, so this hook and CanDrop each
    // need a target, or a test before the call.
    std::function<void(const QString& kind, TCfgTreeNode* node)> Dropped;
    QString DragKind;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void startDrag(Qt::DropActions actions) override;

private:
    // Takes the base event type: the enter and move events derive from QDropEvent, so one check
    // can serve all three handlers.
    bool Accepts(QDropEvent* event);
    TCfgTree* m_tree = nullptr;
};

class TCfgGrid : public QTableWidget {
    Q_OBJECT
public:
    using QTableWidget::QTableWidget;
    QString DragKind;
    std::function<bool()> CanStartDrag;
    // Opens the protected virtual to outside callers; the call still lands in the override below,
    // with copy as the sole action offered.
    void StartDrag() { startDrag(Qt::CopyAction); }

protected:
    void startDrag(Qt::DropActions actions) override;
};

class TfrmConfigBaseDBForm : public QDialog {
    Q_OBJECT
public:
    explicit TfrmConfigBaseDBForm(QWidget* owner = nullptr);
    ~TfrmConfigBaseDBForm() override;

    // Destroyed with the form's members, before ~QWidget deletes the child widgets, so a child's
    // destructor must not reach into it.
    TConfigAssignmentEditor Editor;

    // The widget pointers from here on have no initialisers and are indeterminate until the
    // constructor assigns them.
    QWidget* Panel5;
    QLabel* lbChanges;
    QToolButton* sbShowUsers;
    QToolButton* sbtHelpBtn;
    QToolButton* sbtExit;
    QGroupBox* pnUsers;
    TCfgTreeView* tvUsers;
    QMenu* pupUsers;
    QAction* NComputer;
    QAction* NDelete;
    QSplitter* spUsers;
    QSplitter* spSplitter;
    QSplitter* RxSplitter1;
    QGroupBox* pnLeft;
    QToolButton* sbtIns;
    QToolButton* sbtDel;
    TCfgTreeView* tvConfiguration;
    QWidget* pnRight;
    QLabel* lbRightCaption;
    QToolButton* RxSpeedButton4;
    QToolButton* RxSpeedButton5;
    QToolButton* RxSpeedButton6;
    QTableWidget* grCfgMetadata;
    QGroupBox* pnBottom;
    QToolButton* sbtPost;
    QToolButton* sbtCancel;
    QToolButton* RxSpeedButton1;
    QToolButton* RxSpeedButton2;
    QToolButton* RxSpeedButton7;
    QToolButton* RxSpeedButton8;
    QToolButton* RxSpeedButton9;
    TCfgGrid* grMetadata;

    void ShowConfigurationData();
    void ShowMetadata();
    // Pending edits of the two grids.
    bool MetadataEditing() const { return m_metaEdit.has_value(); }
    bool CfgMetadataEditing() const { return m_cfgEdit.has_value(); }

public slots:
    void FormClose();
    void tvConfigurationChange();
    void tvConfigurationEdited(QTreeWidgetItem* item, int column);
    void tvUsersEdited(QTreeWidgetItem* item, int column);
    void sbtInsClick();
    void sbtDelClick();
    void RxSpeedButton4Click();
    void RxSpeedButton5Click();
    void RxSpeedButton6Click();
    void sbtPostClick();
    void sbtCancelClick();
    void RxSpeedButton1Click();
    void RxSpeedButton2Click();
    void RxSpeedButton7Click();
    void RxSpeedButton8Click();
    void RxSpeedButton9Click();
    void sbShowUsersClick();
    void pupUsersPopup(const QPoint& pos);
    void NComputerClick();
    void NDeleteClick();

protected:
    // QDialog brings accept, reject and the window's close button through here, which makes it the
    // one place that sees the dialog finish.
    void done(int result) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    template <class F>
    void Guard(F&& action);
    void grMetadataChanged(int row, int column);
    void grCfgMetadataChanged(int row, int column);
    int MetadataRow() const;
    // Data is held by value, so the pending edit has its own copy of the row, apart from the
    // grid's cells.
    struct TMetaEdit {
        int Row;
        TMetadataRow Data;
        bool Inserted;
    };
    struct TCfgEdit {
        int Row;
        QString Name;
    };
    std::optional<TMetaEdit> m_metaEdit;
    std::optional<TCfgEdit> m_cfgEdit;
    // QTableWidget reports cells set by code just like cells typed by the user, so filling a grid
    // has to be told apart from editing it.
    bool m_filling = false;
};

// Lends the configuration editor as IConfigBaseWindow.
void RegisterConfigBaseWindow();
void ReleaseConfigBaseWindow();
