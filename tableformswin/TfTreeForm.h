#pragma once
// The table-form window of a form with group trees: the groups on the tab
// "Дерево" beside the grid limit the grid to the chosen group. A tree that
// keeps its groups in the table itself is also kept in order here: a new
// record takes the chosen group, group codes are checked when they change
// and when a group row goes, rows are made groups ("PARENT") and full paths
// are written again ("UPDATE"). The rules live in tableforms/TreeGroups.h.
#include "tableforms/TreeGroups.h"
#include "tableformswin/TfWndForm.h"

#include <functional>
#include <vector>

class TGroupNode;
class QAction;
class TGroupTreePane;

class TTfTreeForm : public TTfWndForm {
    Q_OBJECT
public:
    explicit TTfTreeForm(QWidget* owner = nullptr);
    ~TTfTreeForm() override;

    // After the window's own set-up: the tree tab and the record hooks.
    void SetupTree();
    TGroupTreePane* Pane() const { return m_pane; }
    // "Под календарем" / "На своей закладке"; from the calendar command the
    // calendar is toggled first and the tree follows the stored place.
    void TreePlaceClick(bool fromCalendar);

    void ExecuteToolButton(TTfToolItem* item) override;
    bool ShowRecordForm() override;
    // "Обновлять пути при закрытии формы": every path written first.
    bool CloseQuery() override;

    // ---- group maintenance of a tree kept in the table itself
    void RememberCodes();
    // "PARENT": the record becomes a group, or stops being one.
    void MakeGroup();
    // "UPDATE": every record's full path written again; false when stopped.
    bool UpdatePaths(const std::function<bool()>& cancelled = {});
    // "Изменить" ended: the group's record takes the new name.
    bool RenameGroup(TGroupNode* node, const QString& text);
    // "MOVE_TO": the grid drags the current row onto the tree.
    void StartMoveToGroup();
    // The dragged row dropped on a node (null: outside the tree).
    void DropRecordOn(TGroupNode* target);
    // A group node dropped on another node of the tree.
    void DropGroupOn(TGroupNode* dragged, TGroupNode* target);
    // The full paths of the selected node's subtree written again.
    void UpdateSubtreePaths();
    // The grid column a new record starts in.
    int NewRecordColumn() const { return m_newRecordColumn; }
    // Whether the tree lets nodes be dragged.
    bool TreeDragsNodes() const;

protected:
    void FormClosing() override;
    void CalendarCommand() override;
    void showEvent(QShowEvent* event) override;

private:
    void BindRecordHooks();
    // "UPDATE" under its wait box, which can stop it.
    bool UpdatePathsWaiting();
    // After a row moved: the tree again, the grid on the neighbour.
    void AfterMove(const QVariant& neighbour);
    // A mode-1 tree of the description that is switched on and has its own
    // code field: each keeps its codes checked and its paths written,
    // whichever tree is shown.
    struct TSelfTree {
        const TTreeInfoItem* Tree = nullptr;
        QString CodeField, GroupField, PathField;
        QString Remembered;
    };
    TCodeCheck CodeCheck() const;
    TCodeCheck CodeCheck(const TSelfTree& self) const;
    QString FullPath() const;
    // The path of the current record in the tree, the shown one's from the
    // tree view, another's by its code after its present path.
    QString SelfPath(const TSelfTree& self, const QString& code) const;
    bool IsSelfTree() const;
    // A code the user types (not one the server generates).
    bool CodeEditable() const;
    void UpdatePostedNode(TDataSet& data);
    void StoreGeneratedPath(TXTable& data);
    TGroupTreePane* OwnerLookupTree() const;
    bool UnderCalendar() const;
    // The tree onto the calendar's page or back onto its own tab; rebuilt
    // and its group chosen again when asked.
    void MoveTree(bool underCalendar, bool rebuild);
    void FollowOwnerLookup();
    // The current tree's own fields, the commands and the new-record column
    // it allows; again after each switch of trees.
    void TakeTreeFields();
    void TreeCommandsFollow();
    void TreeSwitched();
    void LeadOwnerLookup();

    TGroupTreePane* m_pane = nullptr;
    QWidget* m_treePage = nullptr;
    QAction* m_treePlaceItem = nullptr;
    QString m_codeField, m_flagField, m_pathField;
    QString m_codeBeforePost;
    std::vector<TSelfTree> m_selfTrees;
    int m_newRecordColumn = 0;
    bool m_dragOff = false;
    bool m_widthRestored = false;
    bool m_internalPost = false;
    bool m_insertPosted = false;
    bool m_guard = false;
    bool m_editHooked = false;
    std::function<void(TDataSet*)> m_onNewRecord, m_beforePost, m_afterPost, m_beforeDelete, m_afterDelete,
        m_beforeEdit;
};
