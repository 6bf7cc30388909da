/*
 * Adds a group tree beside the grid of a table window and keeps the records' group codes and
 * stored paths in step with it. SetupTree builds the pane, collects the trees kept in the table
 * itself and, as its last step, installs hooks on the data set. The hooks fill new records, check
 * code changes and deletions, and write paths when a record is posted. Tool commands and drops on
 * the tree change a record's group or a group's parent, then refresh the tree. m_internalPost lets
 * the window's own posts pass by the post hooks, and FormClosing puts the earlier data set
 * handlers back.
 */
#include "tableformswin/TfTreeForm.h"

#include "common/MessageBox.h"
#include "common/WaitBox.h"
#include "commonwin/AskChoice.h"
#include "controls/DBTreeView.h"
#include "controls/GridColumns.h"
#include "controls/XDBGrid.h"
#include "platform/Exception.h"
#include "tableforms/FormLocks.h"
#include "tableforms/GroupTree.h"
#include "tableforms/TfInfo.h"
#include "tableforms/TfRefresh.h"
#include "tableforms/TfWindowCommands.h"
#include "tableformswin/GroupTreePane.h"
#include "tableformswin/LookupForm.h"
#include "tables/DataSetTools.h"
#include "tables/TblInfo.h"
#include "tables/XTable.h"

#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QMenu>
#include <QDrag>
#include <QMimeData>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>
#include <utility>

namespace {

const QString kGroupCaption = QStringLiteral("Создание группы");

// Turns a field alias into a physical name. The result is empty when the alias is blank, the table
// has no such field or the open data set lacks it, and callers read an empty name as "this tree
// has no such field".
QString PhysicalName(const TXTable& dataSet, const QString& alias)
{
    const auto* table = static_cast<const TTblInfo*>(dataSet.GetTblInfo());
    const TTblField* field = table && !alias.trimmed().isEmpty() ? table->FindField(alias.trimmed()) : nullptr;
    return field && dataSet.FindField(field->FieldName) ? field->FieldName : QString();
}

// A record of the table found by its code in a data set of its own (the
// window's shows the chosen group's records only), changed and posted.
bool ChangeRecord(const TXTable& shown, const QString& keyField, const QString& key,
                  const std::function<void(TXTable&)>& change)
{
    const TTblInfoBase* table = shown.GetTblInfo();
    if (!table || keyField.isEmpty())
        return false;
    TXTable own;
    own.LoadTableAlias(table->Alias);
    own.Open();
    // Returns false with nothing changed when the code is not found. The shown data set keeps its
    // position and restriction throughout, because the search runs in own.
    if (!own.Locate(keyField, {key}))
        return false;
    own.Edit();
    try {
        change(own);
        own.Post();
    } catch (...) {
        // The half-made edit is dropped before the exception goes on, and the caller decides how
        // to report it.
        own.Cancel();
        throw;
    }
    return true;
}

}  // namespace

TTfTreeForm::TTfTreeForm(QWidget* owner) : TTfWndForm(owner)
{
    setObjectName(QStringLiteral("TfTreeForm"));
}

TTfTreeForm::~TTfTreeForm() = default;

// Builds the pane and everything that depends on it. The order matters: the tree's field names are
// needed by the command states, and the drag setting by TreeCommandsFollow. Both the data set and
// the form info must exist already.
void TTfTreeForm::SetupTree()
{
    TXTable& data = *DataSet();
    TTfInfo& info = *Info();
    ChooseNormalTree(info);
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsTree"));
    m_pane = new TGroupTreePane(page);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pane);
    SidePages()->addTab(page, QStringLiteral("Дерево"));
    SidePages()->setCurrentWidget(page);
    if (QWidget* side = SidePages()->parentWidget())
        side->show();
    m_pane->Locked = [this] { return IsOperationClosed(this, QStringLiteral("эта операция закрыта")); };
    m_pane->OnSelected = [this] { UpdateSortState(); };
    m_pane->ReadOnly = data.ReadOnly;
    m_pane->OnRenamed = [this](TGroupNode* node, const QString& text) { return RenameGroup(node, text); };
    m_pane->Tree()->OnDragDrop = [this](TGroupNode* dragged, TGroupNode* target) { DropGroupOn(dragged, target); };
    m_pane->Tree()->OnForeignDrop = [this](TGroupNode* target) { DropRecordOn(target); };
    m_treePage = page;
    m_pane->OnMenuBuilt = [this](QMenu* menu) {
        // Not asked of a running event procedure: it only moves the tree.
        m_treePlaceItem = nullptr;
        if (!Commands().State(TfCmd::Calendar).Enabled)
            return;
        // The action belongs to the menu. The pointer is kept so that MoveTree can change its
        // caption and TreePlaceClick its visibility after the menu is built.
        m_treePlaceItem = menu->addAction(QString(), this, [this] { TreePlaceClick(false); });
        m_treePlaceItem->setObjectName(QStringLiteral("TreePlaceItem"));
        m_treePlaceItem->setText(UnderCalendar() ? QStringLiteral("На своей закладке") : QStringLiteral("Под календарем"));
        m_treePlaceItem->setVisible(CalendarOn());
    };

    m_pane->OnTreeSwitched = [this] { TreeSwitched(); };
    TakeTreeFields();
    m_selfTrees.clear();
    // Gathers the usable trees kept in this table, not just the current one, because a post or a
    // code change must also maintain the codes and paths of trees that are not on screen.
    for (int i = 0; i < info.Trees.Count(); ++i) {
        const TTreeInfoItem* item = info.Trees.GetItem(i);
        TSelfTree self{item, PhysicalName(data, item->CodeField), PhysicalName(data, item->GroupRefField),
                       PhysicalName(data, item->FullPathField), QString()};
        if (item->Mode == 1 && !item->Off && !self.CodeField.isEmpty())
            m_selfTrees.push_back(self);
    }
    const TRestrictInfo& r = info.Restrict;
    // A restriction may carry one value more than it has fields, and that extra value goes to the
    // pane. With NumKeyFields 1 and NumKeyVals 2 it is KeyVals[1]; with equal counts it is empty.
    // The MaxKeys test keeps the index within the array.
    const QString value = r.NumKeyVals > r.NumKeyFields && r.NumKeyFields < TRestrictInfo::MaxKeys
                              ? r.KeyVals[size_t(r.NumKeyFields)]
                              : QString();
    // The pane must be filled before the lookup can be followed, since that selects one of its
    // nodes. The move under the calendar asks for no rebuild, as Setup has just run. A failure is
    // shown and the window still gets its commands and hooks.
    try {
        m_pane->Setup(&data, &info, GroupDataSet(), QString(), value);
        if (Commands().State(TfCmd::Calendar).Enabled && CalendarOn() && info.CalendarPageShown)
            MoveTree(true, false);
        FollowOwnerLookup();
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
    // A command that can never apply to this form is not offered at all; with
    // more trees it waits, disabled, for a tree it serves.
    const bool oneTree = m_pane->Chooser()->count() == 1;
    QToolButton* parent = FindToolButton(QStringLiteral("PARENT"));
    QToolButton* update = FindToolButton(QStringLiteral("UPDATE"));
    QToolButton* moveTo = FindToolButton(QStringLiteral("MOVE_TO"));
    // Sets the button and its menu action together and tells whether the command can still be
    // reached through either. isHidden() is asked of the button because isVisible() would be false
    // for as long as the window itself is not shown.
    const auto offer = [this](QToolButton* button, const char* id, bool enabled, bool hidden) {
        QAction* item = findChild<QAction*>(QStringLiteral("Tool_") + QLatin1String(id));
        if (button) {
            button->setEnabled(enabled);
            if (hidden)
                button->hide();
        }
        if (item) {
            item->setEnabled(enabled);
            if (hidden)
                item->setVisible(false);
        }
        return (button && !button->isHidden()) || (item && item->isVisible());
    };
    const bool canParent = !data.ReadOnly && !m_codeField.isEmpty() && !m_flagField.isEmpty();
    const bool canUpdate = !data.ReadOnly && !m_pathField.isEmpty();
    // A form with one tree and no flag field loses PARENT altogether; with two trees the button is
    // disabled but stays. On read-only data it is hidden in both cases.
    offer(parent, "PARENT", canParent, data.ReadOnly || (oneTree && !canParent));
    offer(update, "UPDATE", canUpdate, data.ReadOnly || (oneTree && !canUpdate));
    const bool moveToOffered = offer(moveTo, "MOVE_TO", !data.ReadOnly, data.ReadOnly);
    // Whether dragging is turned off depends on MOVE_TO being offered, so this follows the offers.
    // It precedes TreeCommandsFollow, which reads m_dragOff through TreeDragsNodes.
    m_dragOff = !data.ReadOnly && TreeDragOff(moveToOffered);
    TreeCommandsFollow();
    BindRecordHooks();
}

// The three names are emptied first, so that switching to a tree of a separate table leaves none
// of the former tree's fields behind. Run it after each switch and before TreeCommandsFollow,
// which judges the commands by these names.
void TTfTreeForm::TakeTreeFields()
{
    // The code, flag and path of a tree kept in the table itself; a tree of
    // a separate table has none of them.
    m_codeField.clear();
    m_flagField.clear();
    m_pathField.clear();
    const TTreeInfoItem* tree = Info()->GetCurrentTree();
    if (!tree || tree->Mode != 1)
        return;
    m_codeField = PhysicalName(*DataSet(), tree->CodeField);
    m_flagField = PhysicalName(*DataSet(), tree->GroupFlagField);
    m_pathField = PhysicalName(*DataSet(), tree->FullPathField);
}

void TTfTreeForm::TreeCommandsFollow()
{
    const TXTable& data = *DataSet();
    // With a single tree SetupTree has already settled both commands for good; with several, their
    // state is worked out again for the tree now chosen.
    if (m_pane->Chooser()->count() > 1 && !data.ReadOnly) {
        const auto enable = [this](const char* id, bool enabled) {
            if (QToolButton* button = FindToolButton(QLatin1String(id)))
                button->setEnabled(enabled);
            if (QAction* item = findChild<QAction*>(QStringLiteral("Tool_") + QLatin1String(id)))
                item->setEnabled(enabled);
        };
        enable("PARENT", !m_codeField.isEmpty() && !m_flagField.isEmpty());
        enable("UPDATE", !m_pathField.isEmpty());
    }
    m_pane->Tree()->setDragEnabled(TreeDragsNodes());
    // A code the server generates is not typed in.
    if (IsSelfTree() && !m_codeField.isEmpty() && !CodeEditable())
        for (const auto& column : Info()->Columns)
            if (column->FieldName.compare(m_codeField, Qt::CaseInsensitive) == 0) {
                // Both the description and the live grid column are marked, since the grid column
                // may not exist.
                column->ReadOnly = true;
                if (column->GridColumn)
                    column->GridColumn->SetReadOnly(true);
            }
    const TTreeInfoItem* tree = Info()->GetCurrentTree();
    // Lists the fields the tree itself deals with, namely the group fields, the code and, for a
    // tree in this table, the path and flag. NewRecordColumn gets this list and its answer is the
    // column where the grid cursor goes in a new record.
    QStringList treeFields = m_pane->GroupFields().Names;
    treeFields << m_codeField;
    if (tree && tree->Mode == 1)
        treeFields << m_pathField << m_flagField;
    // Fields a tree does not have are held as empty names, which must not be passed on as columns.
    treeFields.removeAll(QString());
    m_newRecordColumn = ::NewRecordColumn(Info()->Columns, treeFields);
}

// Follows a change of tree in the pane: field names first, then the commands that depend on them,
// then the lookup's position. The component's OnTreeSelect comes last, so it finds the window
// already switched, and it is called even if following the lookup failed.
void TTfTreeForm::TreeSwitched()
{
    TakeTreeFields();
    TreeCommandsFollow();
    try {
        FollowOwnerLookup();
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
    if (TTfCom* component = Component(); component && component->OnTreeSelect)
        component->OnTreeSelect(this);
}

void TTfTreeForm::showEvent(QShowEvent* event)
{
    TTfWndForm::showEvent(event);
    // The width is restored on the first show only; a later show must not undo what the user has
    // dragged since. Without form info the flag stays unset, so the next show tries again.
    if (m_widthRestored || !Info())
        return;
    m_widthRestored = true;
    // The tree panel as wide as the user left it.
    auto* split = qobject_cast<QSplitter*>(SidePages()->parentWidget()->parentWidget());
    if (!split || Info()->TreePanelWidth < 0)
        return;
    QList<int> sizes = split->sizes();
    const int side = split->indexOf(SidePages()->parentWidget());
    if (side < 0 || sizes.size() < 2)
        return;
    const int total = std::accumulate(sizes.begin(), sizes.end(), 0);
    const int wanted = std::max(int(Info()->TreePanelWidth), 20);
    // What the panel gains is taken from its neighbour, so the total stays the same. With sizes
    // 200 and 600, the panel first and 250 wanted, the neighbour gets 600 + 200 - 250 = 550.
    sizes[side == 0 ? 1 : 0] += sizes[side] - wanted;
    sizes[side] = wanted;
    // A saved width that would fill the whole splitter is not applied, as nothing would be left
    // for the neighbour.
    if (total > wanted)
        split->setSizes(sizes);
}

bool TTfTreeForm::TreeDragsNodes() const
{
    const TTreeInfoItem* tree = Info() ? Info()->GetCurrentTree() : nullptr;
    if (!tree)
        return false;
    if (tree->Mode == 1) {
        // Dropping a node in a tree of this table writes the group field, so dragging needs data
        // and a field that can be written. A separate table is governed by its own read-only state
        // and AllowMove instead.
        const TField* group = DataSet()->FindField(m_pane->GroupField());
        return !DataSet()->ReadOnly && !m_dragOff && group && !group->ReadOnly;
    }
    return !m_pane->TreeReadOnly() && tree->AllowMove;
}

// Describes the current tree for the code checks. The group field comes from the pane, and the
// path field is left empty because the check does not use it.
TCodeCheck TTfTreeForm::CodeCheck() const
{
    TSelfTree current;
    current.Tree = Info()->GetCurrentTree();
    current.CodeField = m_codeField;
    current.GroupField = m_pane->GroupField();
    return CodeCheck(current);
}

TCodeCheck TTfTreeForm::CodeCheck(const TSelfTree& self) const
{
    TCodeCheck check;
    check.Table = DataSet()->GetPhysicalName();
    check.GroupField = self.GroupField;
    check.CodeField = self.CodeField;
    const TField* code = DataSet()->FindField(self.CodeField);
    const TTblField* described = code ? DataSet()->GetTblField(code) : nullptr;
    // Without a table description the code counts as not numeric.
    check.NumericCode = described && described->FieldType == 0;
    check.GroupMessage = self.Tree ? self.Tree->GroupMessage : QString();
    check.DupCodeMessage = self.Tree ? self.Tree->DupCodeMessage : QString();
    return check;
}

QString TTfTreeForm::SelfPath(const TSelfTree& self, const QString& code) const
{
    // The pane holds the nodes of the current tree only, so that tree's path is built from them
    // and the code argument is not used. For another tree the path already stored in the record is
    // the starting point, and the code is worked into it.
    if (self.Tree == Info()->GetCurrentTree())
        return FullPath();
    const TField* path = DataSet()->FindField(self.PathField);
    const QString separator = m_pane->Tree()->Tree.Separator;
    return ReplacePathTail(path ? path->AsString() : QString(), code,
                           separator.isEmpty() ? QStringLiteral("/") : separator);
}

// Builds the path from the group and code now in the current record, so callers must write those
// fields before calling it. A tree without a separator of its own uses "/".
QString TTfTreeForm::FullPath() const
{
    const TGroupTree& model = m_pane->Tree()->Tree;
    const QString separator = model.Separator.isEmpty() ? QStringLiteral("/") : model.Separator;
    const TField* group = DataSet()->FindField(m_pane->GroupField());
    const TField* code = DataSet()->FindField(m_codeField);
    return RecordPath(model, group ? group->AsString() : QString(), code ? code->AsString() : QString(), separator);
}

void TTfTreeForm::BindRecordHooks()
{
    TXTable& data = *DataSet();
    const TTreeInfoItem* tree = Info()->GetCurrentTree();
    if (!tree)
        return;
    // The earlier handlers are kept for two uses: the new hooks call them, and FormClosing puts
    // them back. Bind once per window, because a second run would save these hooks as the earlier
    // ones and they would then call themselves without end.
    m_onNewRecord = data.OnNewRecord;
    m_beforePost = data.BeforePost;
    m_afterPost = data.AfterPost;
    m_beforeDelete = data.BeforeDelete;
    m_afterDelete = data.AfterDelete;

    data.OnNewRecord = [this](TDataSet* d) {
        TXTable& t = *static_cast<TXTable*>(d);
        const TTreeInfoItem* current = Info()->GetCurrentTree();
        // Another tree that keeps paths of generated codes cannot place the record.
        const auto* table = static_cast<const TTblInfo*>(t.GetTblInfo());
        for (int i = 0; table && i < Info()->Trees.Count(); ++i) {
            const TTreeInfoItem* other = Info()->Trees.GetItem(i);
            if (other == current || other->Off || other->Mode != 1 || other->FullPathField.trimmed().isEmpty())
                continue;
            const TTblField* code = table->FindField(other->CodeField);
            if (code && code->SubType == 15)
                throw Exception(QStringLiteral("Добавлять записи в этой форме допускается только\nпри использовании дерева '")
                                + other->TreeName + u'\'');
        }
        const TGroupTree& model = m_pane->Tree()->Tree;
        // In grouping mode the group codes are filled in only at place 0, and for a tree outside
        // this table only at place 2. Elsewhere the new record keeps its group fields as they are.
        const int place = NodePlace(model, model.Selected());
        // Node 0 stands for the top group node; a separate table's top node gives no group.
        if (current && (!current->GroupingMode || place == 0) && (current->Mode == 1 || place == 2)) {
            // An entry without a code leaves its field alone; one whose code is present but empty
            // is still written.
            for (const TGroupCodeAssignment& a :
                 NewRecordGroupCodes(model, model.Selected(), m_pane->GroupFields(), current->TopGroupCode))
                if (a.Code)
                    if (TField* f = t.FindField(m_pane->GroupFields().Names.value(a.Field)))
                        SetFieldFromText(t, *f, *a.Code);
        }
        SetOtherTreesTopGroups(t, Info()->Trees, current);
        // The path is written after the group codes, because FullPath reads the group from the
        // record.
        if (!m_pathField.isEmpty())
            if (TField* path = t.FindField(m_pathField))
                path->SetAsString(FullPath());
        // The cursor goes to the first useful column unless a cell is already being edited.
        if (!Grid()->EditorMode())
            Grid()->SelectIndex(m_newRecordColumn);
        // The earlier handler runs last, so it sees the filled record and can still change the
        // values.
        if (m_onNewRecord)
            m_onNewRecord(d);
    };
    data.BeforePost = [this](TDataSet* d) {
        // The window's own posts have already dealt with the path and need no handling here.
        if (m_internalPost)
            return;
        // Noted now because the state is no longer dsInsert once the post is done; AfterPost needs
        // it to decide on the second post.
        m_insertPosted = d->State() == dsInsert;
        if (m_beforePost)
            m_beforePost(d);
        // The earlier handler has run by now, so the paths are made from the codes it may have
        // changed. Trees without a path field are passed over.
        for (const TSelfTree& self : m_selfTrees)
            if (TField* path = self.PathField.isEmpty() ? nullptr : d->FindField(self.PathField))
                path->SetAsString(SelfPath(self, d->FieldByName(self.CodeField)->AsString()));
        const TField* code = IsSelfTree() && !m_codeField.isEmpty() ? d->FindField(m_codeField) : nullptr;
        m_codeBeforePost = code ? code->AsString() : QString();
    };
    data.AfterPost = [this](TDataSet* d) {
        if (m_internalPost)
            return;
        // The table's before-post procedure and record check run after the
        // code was remembered and may change it: the table goes back to the
        // record of the remembered code.
        if (const TField* code = CodeEditable() ? d->FindField(m_codeField) : nullptr)
            if (code->AsString() != m_codeBeforePost)
                d->Locate(m_codeField, {m_codeBeforePost});
        const TField* flag = m_flagField.isEmpty() ? nullptr : d->FindField(m_flagField);
        // Only a group has a node to update. A tree without a flag field treats every record as a
        // group; otherwise the flag must be "T".
        if (IsSelfTree() && (!flag || flag->AsString().trimmed() == QStringLiteral("T")))
            UpdatePostedNode(*d);
        // The mark is taken and cleared in one step, so that a later post of an existing record
        // does not count as an insert.
        if (std::exchange(m_insertPosted, false))
            StoreGeneratedPath(*static_cast<TXTable*>(d));
        if (m_afterPost)
            m_afterPost(d);
    };
    if (m_selfTrees.empty())
        return;
    data.BeforeDelete = [this](TDataSet* d) {
        // Each tree kept in the table is checked, whether shown or not. The first objection is
        // thrown before the earlier handler is called, so that handler does not act on a refused
        // deletion.
        for (const TSelfTree& self : m_selfTrees) {
            if (self.GroupField.isEmpty())
                continue;
            const QString error = CheckGroupDelete(*static_cast<TXTable*>(d), CodeCheck(self),
                                                   d->FieldByName(self.CodeField)->AsString());
            if (!error.isEmpty())
                throw Exception(error);
        }
        if (m_beforeDelete)
            m_beforeDelete(d);
    };
    data.AfterDelete = [this](TDataSet* d) {
        // With no earlier handler, the other windows on this table are refreshed from here;
        // otherwise that is left to the handler. The tree is rebuilt either way.
        if (m_afterDelete)
            m_afterDelete(d);
        else
            RefreshTableForms(DataSet()->GetTblInfo()->Alias, d);
        m_pane->RefreshTree();
    };
    for (size_t i = 0; i < m_selfTrees.size(); ++i) {
        TField* code = data.FindField(m_selfTrees[i].CodeField);
        if (!code || m_selfTrees[i].GroupField.isEmpty())
            continue;
        auto previous = code->OnChange;
        // The hook holds the index of its tree in m_selfTrees, so the vector must keep its order
        // and length while the hooks live. A handler already on the field is called first; two
        // trees sharing one code field are both checked that way.
        code->OnChange = [this, previous, i](TField* field) {
            if (previous)
                previous(field);
            if (m_guard)
                return;
            TSelfTree& self = m_selfTrees[i];
            TXTable& t = *DataSet();
            // The new code is checked against the one remembered before the edit, and an insert is
            // marked as such.
            const QString error =
                CheckCodeChange(t, CodeCheck(self), self.Remembered, field->AsString(), t.State() == dsInsert);
            if (error.isEmpty()) {
                // The path follows only a code that really differs from the remembered one. The
                // field already holds the new value, so FullPath reads it correctly for the
                // current tree.
                if (TField* path = self.PathField.isEmpty() ? nullptr : t.FindField(self.PathField))
                    if (field->AsString() != self.Remembered)
                        path->SetAsString(SelfPath(self, field->AsString()));
                return;
            }
            ShowMessageBox(error, QString(), MB_ICONEXCLAMATION);
            // Putting the old code back fires OnChange again. The guard stops that second round
            // from checking the code once more.
            m_guard = true;
            try {
                field->SetAsString(self.Remembered);
            } catch (const std::exception& e) {
                ShowExceptionMessage(this, &e);
            }
            m_guard = false;
        };
    }
    m_beforeEdit = data.BeforeEdit;
    m_editHooked = true;
    data.BeforeEdit = [this](TDataSet* d) {
        if (m_beforeEdit)
            m_beforeEdit(d);
        // Taken while the record still holds its stored codes, so these are what later changes are
        // compared with.
        RememberCodes();
    };
}

void TTfTreeForm::StoreGeneratedPath(TXTable& data)
{
    // A generated code is known only once the row is in: its path is
    // written by a second post of the window's own.
    if (!IsSelfTree() || m_pathField.isEmpty() || m_codeField.isEmpty()
        || data.GetAutoIncField().compare(m_codeField, Qt::CaseInsensitive) != 0)
        return;
    TField* path = data.FindField(m_pathField);
    if (!path)
        return;
    // Without this mark the second post would go through BeforePost and AfterPost again as if the
    // user had made it.
    m_internalPost = true;
    try {
        // The row as the server holds it now, its new code included.
        data.RefreshRecord(true, false, false, false);
        data.Edit();
        path->SetAsString(FullPath());
        data.Post();
    } catch (const std::exception& e) {
        // The mark is cleared before the edit is cancelled. The inserted row itself stays posted;
        // just the path is missing.
        m_internalPost = false;
        data.Cancel();
        ShowExceptionMessage(this, &e);
    }
    m_internalPost = false;
}

void TTfTreeForm::UpdatePostedNode(TDataSet& data)
{
    // The posted group's node follows in place; a moved or re-coded group
    // needs the whole tree again.
    TGroupTree& model = m_pane->Tree()->Tree;
    // The model's field numbers may lie beyond the data set's fields; such a number gives an empty
    // text.
    const auto text = [&data](int no) { return no < data.FieldCount() ? data.Fields(no)->AsString() : QString(); };
    TGroupNode* parent = model.Selected();
    // A node at place 0 cannot be the parent of a group. If it is selected and there is a second
    // top node, that one is used: with top nodes 0 and 1, the parent becomes node 1.
    if (parent && NodePlace(model, parent) == 0 && model.TopNodes().size() > 1)
        parent = model.TopNodes()[1];
    // False means the node could not be updated in place, and the whole tree is rebuilt.
    if (!model.UpdateRecordNode(text(model.KeyFieldNo), text(model.GroupFieldNo), text(model.TextFieldNo), parent))
        m_pane->RefreshTree();
}

bool TTfTreeForm::CodeEditable() const
{
    if (!IsSelfTree() || m_codeField.isEmpty())
        return false;
    TXTable& data = *DataSet();
    const TField* code = data.FindField(m_codeField);
    const TTblField* described = code ? data.GetTblField(code) : nullptr;
    // A code is open to typing unless the table describes it with SubType 15 or it is the data
    // set's auto-increment field. A field without a description counts as editable.
    return code && (!described || described->SubType != 15)
           && data.GetAutoIncField().compare(m_codeField, Qt::CaseInsensitive) != 0;
}

bool TTfTreeForm::IsSelfTree() const
{
    const TTreeInfoItem* tree = Info()->GetCurrentTree();
    return tree && tree->Mode == 1;
}

// Stores the present code for each tree in the table. It must run before a change begins, since
// the code check and the path update both compare with Remembered.
void TTfTreeForm::RememberCodes()
{
    for (TSelfTree& self : m_selfTrees) {
        const TField* own = DataSet()->FindField(self.CodeField);
        self.Remembered = own ? own->AsString() : QString();
    }
}

bool TTfTreeForm::ShowRecordForm()
{
    // The codes are taken before the form opens, so edits made in it are compared with the record
    // as it was.
    RememberCodes();
    return TTfWndForm::ShowRecordForm();
}

bool TTfTreeForm::CloseQuery()
{
    const TTreeInfoItem* tree = Info() ? Info()->GetCurrentTree() : nullptr;
    // Trees marked UpdatePath get their paths brought up to date before the window closes. A
    // failure is shown but does not keep the window open; the base class gives the answer.
    if (tree && tree->UpdatePath && DataSet() && DataSet()->Active()) {
        try {
            UpdatePaths();
        } catch (const std::exception& e) {
            ShowExceptionMessage(this, &e);
        }
    }
    return TTfWndForm::CloseQuery();
}

void TTfTreeForm::ExecuteToolButton(TTfToolItem* item)
{
    const QString id = item ? item->ButtonId.toUpper() : QString();
    // The three tree commands are handled here only when the button has no action of its own. A
    // button with an action, or no item at all, goes to the base class.
    if (item && item->Action.trimmed().isEmpty() && (id == u"PARENT" || id == u"UPDATE" || id == u"MOVE_TO")) {
        if (IsOperationClosed(this, QStringLiteral("эта операция закрыта")))
            return;
        try {
            if (id == u"PARENT")
                MakeGroup();
            else if (id == u"UPDATE")
                UpdatePathsWaiting();
            else
                StartMoveToGroup();
        } catch (const std::exception& e) {
            ShowExceptionMessage(this, &e);
        }
        return;
    }
    TTfWndForm::ExecuteToolButton(item);
}

// Switches the current record between plain row and group. A row becomes a group through flag "T",
// after a question if it has no proper parent; a group loses the flag after a confirmation and a
// check that it may be removed.
void TTfTreeForm::MakeGroup()
{
    TXTable& data = *DataSet();
    TField* code = data.FindField(m_codeField);
    TField* flag = data.FindField(m_flagField);
    TField* group = data.FindField(m_pane->GroupField());
    if (!code || !flag || code->AsString().trimmed().isEmpty())
        return;
    data.CheckBrowseMode();
    // The flag is changed only on a settled record; if the data set is still being edited after
    // the check above, nothing is done.
    if (data.State() != dsBrowse)
        return;
    const TTreeInfoItem* tree = Info()->GetCurrentTree();
    const TGroupTree& model = m_pane->Tree()->Tree;
    struct TInternal {
        bool& flag;
        explicit TInternal(bool& f) : flag(f) { flag = true; }
        // The destructor resets the mark on each way out, an exception from Post included. The
        // braces around its use end it before the tree is refreshed.
        ~TInternal() { flag = false; }
    };
    if (flag->AsString().trimmed() != QStringLiteral("T")) {
        const TGroupNode* parent = model.Selected();
        const TCodes* record = model.NodeRecord(parent);
        // The selected node serves as parent only if its key is the record's group; otherwise the
        // node is looked up by that group and may not be found.
        if (group && (!record || record->Key != group->AsString()))
            parent = model.FindNode(group->AsString());
        int choice = -1;
        if (!parent || NodePlace(model, parent) == 0) {
            choice = AskChoice(kGroupCaption, QStringLiteral("Эта строка не отнесена ни к одной группе"),
                               QStringLiteral("Отказаться от формирования группы\nОтнести строку к корневой группе\n"
                                              "Создать группу на нулевом уровне"));
            // The lines of the question count from 0: 0 or a cancelled question ends here, 1
            // writes the top group code below, and 2 leaves the group field as it stands. With a
            // proper parent nothing is asked and choice stays -1.
            if (choice <= 0)
                return;
        }
        {
            TInternal internal(m_internalPost);
            data.Edit();
            flag->SetAsString(QStringLiteral("T"));
            if (choice == 1 && group && tree)
                SetFieldFromText(data, *group, tree->TopGroupCode);
            data.Post();
        }
        // The code is copied first because the refresh can move the data set off the row; Locate
        // then brings it back.
        const QString key = code->AsString();
        m_pane->RefreshTree();
        data.Locate(m_codeField, {key});
        return;
    }
    if (ShowMessageBox(QStringLiteral("Эта строка таблицы уже является группой.\nВы хотите исключить ее из списка групп?"),
                       kGroupCaption, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    const QString error = CheckGroupRemoval(data, CodeCheck(), code->AsString());
    if (!error.isEmpty()) {
        ShowMessageBox(error, QStringLiteral("Удаление группы"), MB_ICONINFORMATION);
        return;
    }
    data.Edit();
    flag->SetAsString(QString());
    data.Post();
    // With its flag empty the record is no group for the AfterPost hook, which leaves the tree
    // alone, so the node is removed by a rebuild here.
    m_pane->RefreshTree();
}

// Rewrites the stored path of the rows in the data set, posting just those that differ. False
// means the user stopped it; a form without a path field has nothing to do and returns true.
// Afterwards the data set stands on its first row.
bool TTfTreeForm::UpdatePaths(const std::function<bool()>& cancelled)
{
    TXTable& data = *DataSet();
    if (m_pathField.isEmpty() || !data.FindField(m_pathField))
        return true;
    data.CheckBrowseMode();
    bool stopped = false;
    {
        TLocal_DisableControls off(&data);
        // The former value is restored at the end, not simply false, so a call made during another
        // internal post does not end that one's mark.
        const bool internal = m_internalPost;
        m_internalPost = true;
        try {
            for (data.First(); !data.Eof(); data.Next()) {
                // Asked before each row. Rows posted before the stop keep their new paths.
                if (cancelled && cancelled()) {
                    stopped = true;
                    break;
                }
                const QString path = FullPath();
                if (data.FindField(m_pathField)->AsString() == path)
                    continue;
                data.Edit();
                data.FindField(m_pathField)->SetAsString(path);
                data.Post();
            }
        } catch (...) {
            m_internalPost = internal;
            if (data.State() != dsBrowse)
                data.Cancel();
            throw;
        }
        m_internalPost = internal;
    }
    data.First();
    return !stopped;
}

bool TTfTreeForm::UpdatePathsWaiting()
{
    bool cancel = false;
    TWaitBox wait(QStringLiteral("Обновляю обозначения..."), [&cancel](QObject*) { cancel = true; }, this);
    int done = 0;
    // The callback both reports progress and passes on the stop. The count shown is the rows
    // finished before the current one, so it starts at 0.
    return UpdatePaths([&] {
        wait.SetStatus(QStringLiteral("Обработано ") + QString::number(done++));
        return cancel;
    });
}

// Writes the new caption to the table behind the tree, which may be a separate one. False tells
// the pane that nothing was written: no record for the node, field numbers out of range, record
// not found or an error.
bool TTfTreeForm::RenameGroup(TGroupNode* node, const QString& text)
{
    const TGroupTree& model = m_pane->Tree()->Tree;
    const TCodes* record = model.NodeRecord(node);
    TXTable* treeData = m_pane->TreeDataSet();
    if (!record || !treeData || model.KeyFieldNo >= treeData->FieldCount() ||
        model.TextFieldNo >= treeData->FieldCount())
        return false;
    try {
        treeData->CheckBrowseMode();
        const QString nameField = treeData->Fields(model.TextFieldNo)->FieldName();
        if (!ChangeRecord(*treeData, treeData->Fields(model.KeyFieldNo)->FieldName(), record->Key,
                          [&](TXTable& own) { own.FieldByName(nameField)->SetAsString(text); }))
            return false;
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
        return false;
    }
    // The name is written: a failed refresh is shown but keeps the new caption.
    try {
        treeData->Requery();
        if (const TTblInfoBase* table = treeData->GetTblInfo())
            RefreshTableForms(table->Alias, treeData);
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
    return true;
}

void TTfTreeForm::StartMoveToGroup()
{
    TXTable& data = *DataSet();
    const TField* code = m_codeField.isEmpty() ? nullptr : data.FindField(m_codeField);
    // A row whose code is still blank, or one being edited, cannot be dragged. A table without a
    // code field may still start the drag, just without text.
    if ((code && code->AsString().trimmed().isEmpty()) || data.State() != dsBrowse)
        return;
    auto* drag = new QDrag(Grid());
    auto* mime = new QMimeData;
    if (code)
        mime->setText(code->AsString());
    drag->setMimeData(mime);
    // exec() runs until the drop is over, so DropRecordOn is called while this line waits. It
    // moves the data set's current row and does not read the code from the drag.
    drag->exec(Qt::MoveAction);
}

void TTfTreeForm::DropRecordOn(TGroupNode* target)
{
    TXTable& data = *DataSet();
    const TGroupTree& model = m_pane->Tree()->Tree;
    const TTreeInfoItem* tree = Info()->GetCurrentTree();
    if (!tree)
        return;
    if (!target || NodePlace(model, target) == 0) {
        // A drop on no node or on place 0 moves nothing, but an edit in progress is dropped.
        if (data.State() != dsBrowse)
            data.Cancel();
        return;
    }
    const TCodes* codes = model.NodeRecord(target);
    if (!codes)
        return;
    const QString targetCode = codes->Key;
    // A drop on place 1 of a Mode 2 tree with no top group code takes the record out of its group:
    // fields are emptied rather than given a code.
    const bool clearing = tree->Mode == 2 && NodePlace(model, target) == 1 && tree->TopGroupCode.isEmpty();
    const TTreeGroupFields& fields = m_pane->GroupFields();
    QStringList current;
    for (const QString& name : fields.Names)
        current << (data.FindField(name) ? data.FindField(name)->AsString() : QString());
    // The last group field is the default. With no group fields at all this is -1, for which
    // Names.value further down falls back to the pane's group field.
    int fieldNo = fields.Count() - 1;
    if (!tree->GroupingMode && fields.Count() > 0) {
        // A result of 0 or more is the field to write, -2 means the record is already in that
        // group, and -1 that no field fits this kind of group.
        fieldNo = DropTargetField(fields, current, targetCode, codes->Text3);
        if (fieldNo == -2 && !clearing)
            return;  // already in that group
        if (fieldNo == -1) {
            ShowMessageBox(QStringLiteral("Выбранная группа не подходит по типу"), QString(), MB_ICONEXCLAMATION);
            return;
        }
        // Nothing to do if every group field already holds the target's code.
        if (clearing && std::all_of(current.begin(), current.end(), [&](const QString& c) { return c == targetCode; }))
            return;
    } else if (current.contains(targetCode)) {
        return;
    }
    if (tree->Mode == 1) {
        const TField* flag = m_flagField.isEmpty() ? nullptr : data.FindField(m_flagField);
        const TField* code = data.FindField(m_codeField);
        // A row that is itself a group must not be put under itself or one of its own subgroups,
        // which would close the tree into a loop.
        if (code && (!flag || flag->AsString().trimmed() == QStringLiteral("T"))) {
            const TGroupNode* own = model.FindNode(code->AsString());
            if (own == target)
                return;
            if (own && TGroupTree::IsAncestor(own, target)) {
                ShowMessageBox(QStringLiteral("Заголовок не может войти в состав своей группы"), QString(),
                               MB_ICONEXCLAMATION);
                return;
            }
        }
    }
    // Where the grid goes afterwards: the row's neighbour, found again by a
    // first field that is unique by itself.
    const bool uniqueFirst = data.FieldCount() > 0 && data.GetTblInfo() && UniqueFirstField(*data.GetTblInfo());
    QVariant neighbour;
    try {
        TLocal_DisableControls off(&data);
        if (uniqueFirst) {
            const QVariant own = data.Fields(0)->Value();
            // The next row is remembered, or the previous one when the moved row is last: among
            // rows 5, 7 and 9, moving 7 remembers 9 and moving 9 remembers 7. Locate then returns
            // to the moved row before it is edited.
            data.Next();
            if (data.Eof())
                data.Prior();
            neighbour = data.Fields(0)->Value();
            data.Locate(data.Fields(0)->FieldName(), {own});
        }
        if (tree->GroupingMode)
            data.ClearRestriction();
        data.Edit();
        if (!tree->GroupingMode && fields.Count() > 0 && clearing) {
            // A record may keep several group fields; only those that serve this node's kind are
            // emptied.
            for (int i = 0; i < fields.Count(); ++i)
                if (fields.Serves(i, codes->Text3))
                    if (TField* f = data.FindField(fields.Names[i]))
                        f->Clear();
        } else if (TField* f = data.FindField(fields.Names.value(fieldNo, m_pane->GroupField()))) {
            if (clearing)
                f->Clear();
            else
                SetFieldFromText(data, *f, targetCode);
        }
        // Comes after the group field is written, since FullPath reads the new group from the
        // record.
        if (!clearing && tree->Mode == 1 && !m_pathField.isEmpty())
            if (TField* path = data.FindField(m_pathField))
                path->SetAsString(FullPath());
        m_internalPost = true;
        data.Post();
        m_internalPost = false;
    } catch (const std::exception& e) {
        m_internalPost = false;
        if (data.State() != dsBrowse)
            data.Cancel();
        ShowExceptionMessage(this, &e);
    }
    if (data.State() != dsBrowse)
        data.Cancel();
    // Runs after a failed move as well, so the tree and the grid end in a known state either way.
    AfterMove(neighbour);
}

void TTfTreeForm::AfterMove(const QVariant& neighbour)
{
    TXTable& data = *DataSet();
    try {
        m_pane->RefreshTree();
        // Without a remembered neighbour, or if it is no longer found, the grid goes to its first
        // row.
        if (neighbour.isValid() && data.FieldCount() > 0 && data.Locate(data.Fields(0)->FieldName(), {neighbour}))
            ;
        else
            data.First();
        if (!data.KeepsOriginalTblInfo())
            data.Requery();
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
}

void TTfTreeForm::DropGroupOn(TGroupNode* dragged, TGroupNode* target)
{
    TGroupTree& model = m_pane->Tree()->Tree;
    // The dragged node must have a record of its own, as its key is what gets the new parent.
    if (!dragged || !target || dragged == target || NodePlace(model, target) == 0 || !dragged->Record)
        return;
    if (TGroupTree::IsAncestor(dragged, target)) {
        ShowMessageBox(QStringLiteral("Заголовок не может войти в состав своей группы"), QString(), MB_ICONEXCLAMATION);
        return;
    }
    const TCodes* targetCodes = model.NodeRecord(target);
    // A target without a record stands for the root, so the group gets the tree's top group code.
    const QString targetCode = targetCodes ? targetCodes->Key : Info()->GetCurrentTree()->TopGroupCode;
    TXTable& data = *DataSet();
    TXTable* treeData = m_pane->TreeDataSet();
    try {
        data.CheckBrowseMode();
        TLocal_DisableControls off(&data);
        if (Info()->GetCurrentTree()->GroupingMode)
            data.ClearRestriction();
        // Copied because the refresh below makes new nodes, after which dragged no longer points
        // to anything valid.
        const QString draggedKey = dragged->Record->Key;
        const QString groupField = treeData->Fields(model.GroupFieldNo)->FieldName();
        if (ChangeRecord(*treeData, treeData->Fields(model.KeyFieldNo)->FieldName(), draggedKey,
                         [&](TXTable& own) { SetFieldFromText(own, *own.FieldByName(groupField), targetCode); })) {
            // The window's own data set is requeried at the end of the method; a separate tree
            // table has to be requeried here, before the tree is rebuilt from it.
            if (treeData != &data) {
                treeData->Requery();
                if (const TTblInfoBase* table = treeData->GetTblInfo())
                    RefreshTableForms(table->Alias, treeData);
            }
            // The nodes are made again: the moved group stays the chosen one.
            m_pane->RefreshTree();
            if (TGroupNode* moved = model.FindNode(draggedKey))
                m_pane->SelectNode(moved);
            // Works from the selected node, so it must follow the selection of the moved group.
            UpdateSubtreePaths();
        }
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
    // Called after a failure too, so the grid follows whatever node is now selected.
    m_pane->NodeChanged(true);
    try {
        if (!data.KeepsOriginalTblInfo())
            data.Requery();
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
}

// Rewrites the paths of the selected group and everything under it after a move. The tree must
// already be rebuilt, because the new paths are read from its nodes.
void TTfTreeForm::UpdateSubtreePaths()
{
    TXTable& data = *DataSet();
    const TGroupTree& model = m_pane->Tree()->Tree;
    const TGroupNode* top = model.Selected();
    if (!IsSelfTree() || m_pathField.isEmpty() || !data.FindField(m_pathField) || !top)
        return;
    // The node and every node below it, in the tree's order.
    std::vector<const TGroupNode*> nodes{top};
    // The list grows while it is walked, hence the index instead of an iterator. If A has children
    // B and C, and B has D, the order is A, B, C, D, with parents before children.
    for (size_t i = 0; i < nodes.size(); ++i)
        for (const TGroupNode* child : nodes[i]->Children)
            nodes.push_back(child);
    TWaitBox wait(QStringLiteral("Обновляю обозначения..."), {}, this);
    const QString separator = model.Separator.isEmpty() ? QStringLiteral("/") : model.Separator;
    const QString groupField = m_pane->GroupField();
    int done = 0;
    try {
        for (const TGroupNode* node : nodes) {
            const TCodes* record = model.NodeRecord(node);
            if (!record)
                continue;
            // Each record is written through a data set of its own, so groups outside the rows now
            // shown are reached too. A record that is not found is passed over.
            ChangeRecord(data, m_codeField, record->Key, [&](TXTable& own) {
                const TField* group = own.FindField(groupField);
                own.FieldByName(m_pathField)->SetAsString(
                    RecordPath(model, group ? group->AsString() : QString(), record->Key, separator));
            });
            wait.SetStatus(QStringLiteral("Обработано ") + QString::number(++done));
        }
    } catch (const std::exception& e) {
        // The wait box is taken away first, so it does not stay up beside the message.
        wait.Hide();
        ShowExceptionMessage(this, &e);
    }
}

bool TTfTreeForm::UnderCalendar() const
{
    // The place is read from the pane's actual parent, so there is no separate flag to keep in
    // step with MoveTree.
    return m_pane && m_treePage && m_pane->parentWidget() != m_treePage;
}

void TTfTreeForm::MoveTree(bool underCalendar, bool rebuild)
{
    QWidget* calendar = SidePages()->findChild<QWidget*>(QStringLiteral("tsCalendar"));
    // Nothing happens without a calendar page or when the tree is already where it is wanted.
    if (!calendar || !m_treePage || underCalendar == UnderCalendar())
        return;
    const int treeTab = SidePages()->indexOf(m_treePage);
    if (underCalendar) {
        if (auto* layout = qobject_cast<QBoxLayout*>(calendar->layout()))
            layout->addWidget(m_pane, 1);
        SidePages()->setTabVisible(treeTab, false);
        SidePages()->setCurrentWidget(calendar);
    } else {
        m_treePage->layout()->addWidget(m_pane);
        SidePages()->setTabVisible(treeTab, true);
        SidePages()->setCurrentWidget(m_treePage);
    }
    // Qt hides a widget when its parent changes, so the pane has to be shown again.
    m_pane->show();
    if (m_treePlaceItem)
        m_treePlaceItem->setText(underCalendar ? QStringLiteral("На своей закладке") : QStringLiteral("Под календарем"));
    if (rebuild)
        m_pane->RefreshTree();
}

void TTfTreeForm::TreePlaceClick(bool fromCalendar)
{
    // The tree's own menu item just swaps the place. The calendar command takes the longer way
    // below, because the tree must not stay on a page that is being turned off.
    if (!fromCalendar) {
        MoveTree(!UnderCalendar(), true);
        return;
    }
    ToggleCalendar();
    if (CalendarOn()) {
        if (m_treePlaceItem)
            m_treePlaceItem->setVisible(true);
        if (QWidget* calendar = SidePages()->findChild<QWidget*>(QStringLiteral("tsCalendar")))
            SidePages()->setCurrentWidget(calendar);
        // The tree goes back under the calendar if it stood there when the calendar was last
        // turned off.
        if (Info()->CalendarPageShown)
            MoveTree(true, true);
        return;
    }
    if (m_treePlaceItem)
        m_treePlaceItem->setVisible(false);
    // Noted before the tree is moved out, since UnderCalendar() would answer false afterwards.
    Info()->CalendarPageShown = UnderCalendar();
    MoveTree(false, true);
}

void TTfTreeForm::CalendarCommand()
{
    TreePlaceClick(true);
}

TGroupTreePane* TTfTreeForm::OwnerLookupTree() const
{
    auto* lookup = qobject_cast<TFTreeLookup*>(parentWidget());
    TGroupTreePane* pane = lookup ? lookup->Pane() : nullptr;
    // A lookup whose tree has no nodes counts as no lookup, so callers may rely on a first top
    // node until they refresh it.
    return pane && !pane->Tree()->Tree.TopNodes().empty() ? pane : nullptr;
}

void TTfTreeForm::FollowOwnerLookup()
{
    // Opened from a tree lookup: start where the lookup's tree stands.
    TGroupTreePane* lookup = OwnerLookupTree();
    // Our own tree is bound here only to give the reference a target; without a lookup the next
    // test returns before it is used.
    const TGroupTree& theirs = lookup ? lookup->Tree()->Tree : m_pane->Tree()->Tree;
    if (!lookup || !theirs.Selected())
        return;
    const TGroupTree& ours = m_pane->Tree()->Tree;
    if (lookup->Chooser()->currentText() != m_pane->Chooser()->currentText()) {
        // Another tree: the lookup's group restriction means nothing here.
        const TTreeInfoItem* tree = lookup->Info() ? lookup->Info()->GetCurrentTree() : nullptr;
        if (tree && tree->GroupingMode)
            DropTreeRestrictionSlot(*DataSet(), lookup->GroupField());
        // Nodes of different trees do not correspond, so the window starts at its first top node,
        // or with none selected if the tree is empty.
        m_pane->SelectNode(ours.TopNodes().empty() ? nullptr : ours.TopNodes()[0]);
        return;
    }
    m_pane->SelectNode(CorrespondingNode(theirs, theirs.Selected(), ours));
}

// The counterpart of FollowOwnerLookup, run while closing. It needs this window's tree still
// filled.
void TTfTreeForm::LeadOwnerLookup()
{
    // The lookup's tree comes to where this window's stands.
    TGroupTreePane* lookup = OwnerLookupTree();
    if (!lookup)
        return;
    // Rebuilt first, since groups may have been changed in this window. The nodes are made anew by
    // this, so the emptiness test is repeated below.
    lookup->RefreshTree();
    TGroupTree& theirs = lookup->Tree()->Tree;
    if (theirs.TopNodes().empty())
        return;
    const TGroupTree& ours = m_pane->Tree()->Tree;
    // If the two windows show different trees, the lookup goes to its first top node, provided it
    // had one selected.
    if (theirs.Selected() && lookup->Chooser()->currentText() != m_pane->Chooser()->currentText())
        lookup->SelectNode(theirs.TopNodes()[0]);
    else if (ours.Selected())
        lookup->SelectNode(CorrespondingNode(ours, ours.Selected(), theirs));
}

void TTfTreeForm::FormClosing()
{
    // Without a pane SetupTree has not run, so there are no hooks to take back and nothing to
    // save.
    if (!m_pane)
        return;
    try {
        LeadOwnerLookup();
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
    // The pane is released only after the lookup has read the selected node from it.
    m_pane->Release();
    // Saved only while the calendar is on; when it was turned off, TreePlaceClick had already
    // noted the place.
    if (CalendarOn())
        Info()->CalendarPageShown = UnderCalendar();
    // A minimized window keeps the width saved earlier. showEvent applies the value on the next
    // opening.
    if (!isMinimized())
        Info()->TreePanelWidth = SidePages()->width();
    // The hooks of this window leave the data set with it.
    TXTable& data = *DataSet();
    // The hooks capture this window, so leaving them on the data set would let it call into a
    // destroyed object.
    data.OnNewRecord = m_onNewRecord;
    data.BeforePost = m_beforePost;
    data.AfterPost = m_afterPost;
    data.BeforeDelete = m_beforeDelete;
    data.AfterDelete = m_afterDelete;
    if (m_editHooked)
        data.BeforeEdit = m_beforeEdit;
}
