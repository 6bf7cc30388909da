/*
 * Shows a form's group tree and narrows the form's records to the chosen node. Setup binds the
 * data set and the current tree, builds the tree from its own query and selects the start node.
 * From then on a change of node, selection mode or tree ends in NodeChanged, which applies either
 * a key restriction or a filter. A quiet flag holds that reaction back while code moves the
 * current node itself. Release has to be called while the data set lives, because the destructor
 * takes no filter away.
 */
#include "tableformswin/GroupTreePane.h"

#include "common/MessageBox.h"
#include "common/Service.h"
#include "controls/DBTreeView.h"
#include "tableforms/BranchFilter.h"
#include "tableforms/GroupTree.h"
#include "tableforms/TfCom.h"
#include "tableforms/TfInfo.h"
#include "tableforms/TfMan.h"
#include "tables/TblInfo.h"
#include "tables/XTable.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

namespace {

// Turns a field alias of the tree settings into a position in the data set. An empty or unknown
// alias, or a field that the data set lacks, gives the fallback; a tree without aliases thus reads
// code, group and name from positions 0, 1 and 2.
int FieldIndex(const TXTable& dataSet, const TTblInfo& table, const QString& alias, int fallback)
{
    const TTblField* f = alias.trimmed().isEmpty() ? nullptr : table.FindField(alias.trimmed());
    const TField* field = f ? dataSet.FindField(f->FieldName) : nullptr;
    return field ? field->Index() : fallback;
}

// Filter errors about a table the filter does not know stay quiet.
void ShowUnlessOfTable(QWidget* owner, const std::exception& e)
{
    // The test goes by the wording of the message, so a changed exception text changes what the
    // user gets to see.
    if (!QString::fromUtf8(e.what()).contains(QStringLiteral(" of table")))
        ShowExceptionMessage(owner, &e);
}

}  // namespace

TGroupTreePane::TGroupTreePane(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TreePanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    auto* pTrees = new QWidget(this);
    pTrees->setObjectName(QStringLiteral("pTrees"));
    auto* pl = new QHBoxLayout(pTrees);
    pl->setContentsMargins(0, 0, 0, 0);
    m_trees = new QComboBox(pTrees);
    m_trees->setObjectName(QStringLiteral("cbTrees"));
    pl->addWidget(m_trees);
    layout->addWidget(pTrees);
    m_tree = new TDBTreeView(this);
    m_tree->setObjectName(QStringLiteral("DBTV1"));
    m_tree->setHeaderHidden(true);
    m_tree->Tree.AutoFilter = false;
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(m_tree, 1);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("DBStatusBar"));
    m_status->hide();
    layout->addWidget(m_status);

    // The signal comes after the current node has moved, so a refusal has to move it back. That
    // sends the signal again, and the quiet flag swallows the second one.
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex&, const QModelIndex& before) {
                if (m_quiet)
                    return;
                if (!LeaveEditing()) {
                    // The records stay those of the node before: so does the tree.
                    m_quiet = true;
                    m_tree->setCurrentIndex(before);
                    m_quiet = false;
                    return;
                }
                NodeChanged(true);
            });
    // QComboBox sends activated only for a choice by the user, so the setCurrentIndex calls in
    // Setup and SwitchTree do not switch trees.
    connect(m_trees, &QComboBox::activated, this, [this](int index) { SwitchTree(index); });
    connect(m_tree, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (m_menu)
            m_menu->popup(m_tree->viewport()->mapToGlobal(at));
    });
}

// The owner releases the filters while its data set lives.
TGroupTreePane::~TGroupTreePane() = default;

TXTable* TGroupTreePane::TreeDataSet() const
{
    // Without a separate group table the form's own table supplies the groups.
    return m_groups ? m_groups : m_dataSet;
}

QString TGroupTreePane::StatusText() const
{
    return m_status->text();
}

bool TGroupTreePane::StatusShown() const
{
    // isVisible would also be false while the window around the label is not shown yet; isHidden
    // tells only whether the label itself is switched off.
    return !m_status->isHidden();
}

void TGroupTreePane::Setup(TXTable* dataSet, TTfInfo* info, TXTable* groups, const QString& keptFilter,
                           const QString& restrictionValue)
{
    m_dataSet = dataSet;
    m_info = info;
    // The group data set belongs either to the caller or to the pane. SwitchTree passes the pane's
    // own one, which must survive this call; with any other, the pane's is freed.
    if (groups != m_ownGroups.get())
        m_ownGroups.reset();
    m_groups = groups;
    m_keptFilter = keptFilter;
    // Filled on the first call only. Each entry carries its index in Trees, because switched-off
    // trees are left out: with tree 1 of three off, row 1 of the box stands for tree 2.
    if (m_trees->count() == 0) {
        for (int i = 0; i < info->Trees.Count(); ++i)
            if (!info->Trees.GetItem(i)->Off)
                m_trees->addItem(info->Trees.GetItem(i)->TreeName, i);
        m_trees->parentWidget()->setVisible(m_trees->count() > 1);
    }
    TTreeInfoItem* tree = info->GetCurrentTree();
    if (!tree)
        return;
    for (int i = 0; i < m_trees->count(); ++i)
        if (info->Trees.GetItem(m_trees->itemData(i).toInt()) == tree)
            m_trees->setCurrentIndex(i);
    TGroupTree& model = m_tree->Tree;
    if (!tree->AllGroupsCaption.isEmpty())
        model.Caption1 = tree->AllGroupsCaption;
    if (!tree->ByGroupsCaption.isEmpty())
        model.Caption2 = tree->ByGroupsCaption;
    TXTable& treeData = *TreeDataSet();
    if (const auto* table = static_cast<const TTblInfo*>(treeData.GetTblInfo())) {
        model.KeyFieldNo = uint8_t(FieldIndex(treeData, *table, tree->CodeField, 0));
        model.GroupFieldNo = uint8_t(FieldIndex(treeData, *table, tree->GroupRefField, 1));
        model.TextFieldNo = uint8_t(FieldIndex(treeData, *table, tree->NameField, 2));
    }
    const auto* table = static_cast<const TTblInfo*>(dataSet->GetTblInfo());
    m_fields = table ? TreeGroupFields(*tree, *table, dataSet) : TTreeGroupFields();
    // The key restriction works on a single field; of several group fields it is the last.
    m_groupField = m_fields.Names.isEmpty() ? QString() : m_fields.Names.back();
    // Groups of a separate table are the user's to change only as far as
    // his menu rights to that table go.
    m_treeReadOnly = ReadOnly;
    if (tree->Mode == 2)
        if (ITableFormAccess* access = TService<ITableFormAccess>::Find())
            m_treeReadOnly = (access->GetTableFormAccess(tree->GroupTable.trimmed()) & 4) != 0;
    // Must be settled before BuildMenu, which offers the mode switch only while this label is not
    // hidden. Outside mode 1, a filtering tree with FilterMode 1 is fixed to through selection, 2
    // offers the switch, and 3 starts with through selection and offers it too.
    m_status->hide();
    if (tree->Mode == 1)
        m_status->show();
    else if (!tree->GroupingMode) {
        if (tree->FilterMode & 1)
            StrictSelection = false;
        m_status->setVisible(tree->FilterMode & 2);
    }
    BuildMenu();

    TTreeSqlInput input;
    input.KeptFilter = tree->Mode == 1 ? keptFilter : QString();
    if (ITableFormBranches* branches = TService<ITableFormBranches>::Find()) {
        input.BranchAccess = branches->Enabled();
        // With branches off the code stays empty, which means no branch condition in the query.
        if (input.BranchAccess)
            input.BranchCode = branches->CurrentBranchCode();
    }
    model.DataSet = &treeData;
    model.TopGroupText = tree->TopGroupCode;
    model.SQL = BuildTreeSql(treeData, *tree, input);
    // Building, collapsing and selecting can move the current node; the flag holds the filter back
    // until the one NodeChanged below. It is cleared on an error too, or the pane would ignore
    // every later click.
    m_quiet = true;
    try {
        m_tree->BuildTree();
        m_tree->collapseAll();
        if (model.TopNodes().size() > 1)
            m_tree->expand(m_tree->IndexOf(model.TopNodes()[1]));
        if (TGroupNode* start = StartNode(model, *tree, restrictionValue))
            SelectNode(start);
    } catch (...) {
        m_quiet = false;
        throw;
    }
    m_quiet = false;
    NodeChanged(true);
    // Reached only after the tree was built, so a tree whose query fails is not remembered as the
    // last one.
    SaveTreeChoice(*info);
}

void TGroupTreePane::BuildMenu()
{
    delete m_menu;
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("TreeMenu"));
    // Locked is asked when a command is chosen, not when the menu is built, so a lock set later
    // still counts. Without such a function the commands run.
    auto guarded = [this](void (TGroupTreePane::*command)()) {
        return [this, command] {
            if (!Locked || !Locked())
                (this->*command)();
        };
    };
    // The old action was deleted together with its menu; a pointer left here would be used by the
    // next NodeChanged.
    m_editItem = nullptr;
    m_tree->Tree.OnEdited = nullptr;
    const auto addMode = [&] {
        if (!m_status->isHidden())
            m_menu->addAction(QStringLiteral("Режим отбора"), this, guarded(&TGroupTreePane::ToggleSelectionMode));
    };
    if (LookupMenu) {
        // The reference book's order: its tree edits no group.
        addMode();
        m_menu->addAction(QStringLiteral("По умолчанию"), this, guarded(&TGroupTreePane::DefNodeItemClick));
        m_menu->addAction(QStringLiteral("Обновить"), this, guarded(&TGroupTreePane::RefreshTree));
        if (OnMenuBuilt)
            OnMenuBuilt(m_menu);
        return;
    }
    m_menu->addAction(QStringLiteral("Обновить"), this, guarded(&TGroupTreePane::RefreshTree));
    if (GroupsEditable()) {
        m_editItem = m_menu->addAction(QStringLiteral("Изменить"), this, guarded(&TGroupTreePane::EditGroupClick));
        m_editItem->setObjectName(QStringLiteral("EditGroupItem"));
        m_tree->Tree.OnEdited = OnRenamed;
    }
    addMode();
    m_menu->addAction(QStringLiteral("По умолчанию"), this, guarded(&TGroupTreePane::DefNodeItemClick));
    if (OnMenuBuilt)
        OnMenuBuilt(m_menu);
}

bool TGroupTreePane::GroupsEditable() const
{
    const TTreeInfoItem* tree = m_info ? m_info->GetCurrentTree() : nullptr;
    // OnRenamed has to be assigned before Setup, since the menu is built there and gets its edit
    // item only when this method agrees.
    if (!OnRenamed || !tree || m_treeReadOnly)
        return false;
    if (tree->Mode != 1)
        return tree->AllowAddEdit;
    // The name field of the table must itself be writable.
    TXTable* data = TreeDataSet();
    const int nameNo = m_tree->Tree.TextFieldNo;
    // The number may be the fallback 2 in a data set with fewer fields, so it is compared with the
    // field count before the field is read.
    return data && nameNo < data->FieldCount() && !data->Fields(nameNo)->ReadOnly;
}

void TGroupTreePane::EditGroupClick()
{
    const TGroupNode* node = m_tree->Tree.Selected();
    // Places 0 and 1 are the two top nodes, which are no groups and have no name to edit.
    if (!node || !m_editItem || NodePlace(m_tree->Tree, node) <= 1)
        return;
    m_tree->edit(m_tree->IndexOf(node));
}

void TGroupTreePane::SelectNode(const TGroupNode* node)
{
    if (!node)
        return;
    if (node->Parent)
        m_tree->expand(m_tree->IndexOf(node->Parent));
    m_tree->setCurrentIndex(m_tree->IndexOf(node));
}

bool TGroupTreePane::LeaveEditing()
{
    if (!m_dataSet)
        return true;
    try {
        m_dataSet->CheckBrowseMode();
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
        return false;
    }
    // The state is looked at again after the check: a data set still editing or inserting refuses
    // the move just as a shown error does.
    return m_dataSet->State() != dsEdit && m_dataSet->State() != dsInsert;
}

void TGroupTreePane::NodeChanged(bool user)
{
    if (!m_dataSet || !m_info || !m_info->GetCurrentTree())
        return;
    TTreeInfoItem& tree = *m_info->GetCurrentTree();
    try {
        m_dataSet->CheckBrowseMode();
        // A call from code takes the tree's selection away: the node is then null, so the filter
        // gets no selection, and the restriction learns it from `user`.
        const TGroupNode* node = user ? m_tree->Tree.Selected() : nullptr;
        // NodeSelection asks for through selection, the opposite of the flag kept here; only then
        // does it gather the subgroups.
        const TTreeNodeSelection selection = NodeSelection(m_tree->Tree, node, !StrictSelection, tree.TopGroupCode);
        if (tree.GroupingMode) {
            if (!m_groupField.isEmpty())
                ApplyTreeRestriction(*m_dataSet, m_groupField, &selection, user);
        } else {
            ApplyTreeFilter(*m_dataSet, tree, m_fields, m_filterState, node ? &selection : nullptr);
        }
        if (m_editItem)
            m_editItem->setEnabled(!m_treeReadOnly && NodePlace(m_tree->Tree, m_tree->Tree.Selected()) > 1);
        m_status->setText(SelectionModeText(StrictSelection));
        if (OnSelected)
            OnSelected();
    } catch (const std::exception& e) {
        ShowUnlessOfTable(this, e);
    }
}

void TGroupTreePane::ToggleSelectionMode()
{
    StrictSelection = !StrictSelection;
    // The tree needs the mode as well: the service that reports the selection reads it there,
    // while NodeChanged goes by StrictSelection.
    m_tree->Tree.SelectionMode = StrictSelection ? smStrict : smTotal;
    NodeChanged(true);
}

void TGroupTreePane::RefreshTree()
{
    // The key is kept rather than the node, since a pointer would not outlast a rebuild that makes
    // new nodes.
    const QString kept = m_tree->Tree.GetSelectedKey();
    m_quiet = true;
    try {
        m_tree->BuildTree();
        m_tree->collapseAll();
        const auto& top = m_tree->Tree.TopNodes();
        TGroupNode* node = kept.isEmpty() ? nullptr : m_tree->Tree.FindNode(kept);
        // A group found again needs only SelectNode. Otherwise the top group node is opened, and a
        // key that has vanished, say "12" after its group was deleted, leads to the first top
        // node. An empty key keeps the node selected after the build, if there is one.
        if (!node || NodePlace(m_tree->Tree, node) < 2) {
            if (top.size() > 1)
                m_tree->expand(m_tree->IndexOf(top[1]));
            if (!node && !top.empty())
                node = kept.isEmpty() && m_tree->Tree.Selected() ? m_tree->Tree.Selected() : top[0];
        }
        SelectNode(node);
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
    m_quiet = false;
    // Runs after an error as well, so the records follow whatever node the tree now stands on.
    NodeChanged(true);
}

void TGroupTreePane::DefNodeItemClick()
{
    const QString caption = QStringLiteral("Элемент по умолчанию");
    const TGroupNode* node = m_tree->Tree.Selected();
    // Only a real group can become the default; on either top node, or with nothing selected, the
    // command cancels the default instead.
    if (node && NodePlace(m_tree->Tree, node) == 2) {
        const TCodes* record = m_tree->Tree.NodeRecord(node);
        if (!record) {
            ShowMessageBox(QStringLiteral("Не удалось найти текущий элемент"), caption, MB_ICONINFORMATION);
            return;
        }
        if (ShowMessageBox(QStringLiteral("Установить текущий элемент в качестве умолчания?"), caption,
                           MB_YESNO | MB_ICONQUESTION) == IDYES)
            m_info->SetDefaultGroup(record->Key);
        return;
    }
    if (m_info->GetDefaultGroup().isEmpty()) {
        ShowMessageBox(QStringLiteral("При таком положении в дереве умолчание отменяется.\nНо оно не было "
                                      "установлено или уже было отменено"),
                       caption, MB_ICONINFORMATION);
        return;
    }
    if (ShowMessageBox(QStringLiteral("При таком положении в дереве умолчание отменяется"), caption,
                       MB_OKCANCEL | MB_ICONINFORMATION) == IDOK)
        m_info->SetDefaultGroup(QString());
}

bool TGroupTreePane::SwitchTree(int index)
{
    TTreeInfoItem* old = m_info->GetCurrentTree();
    TTreeInfoItem* chosen = m_info->Trees.GetItem(m_trees->itemData(index).toInt());
    // The box already shows the new entry when the signal arrives, so a refusal sets it back to
    // the old tree.
    auto refuse = [&] {
        for (int i = 0; i < m_trees->count(); ++i)
            if (m_info->Trees.GetItem(m_trees->itemData(i).toInt()) == old)
                m_trees->setCurrentIndex(i);
        return false;
    };
    if (!chosen || chosen == old)
        return false;
    try {
        m_dataSet->CheckBrowseMode();
        if (m_dataSet->State() != dsBrowse)
            return refuse();
        // PrepareTreeDataSet gets the settings object and no tree, so the chosen tree is made
        // current just for that call. The old one is put back because NodeChanged(false) below has
        // to undo the old tree's selection.
        m_info->SetCurrentTree(chosen);
        std::unique_ptr<TXTable> groups = TTfMan::PrepareTreeDataSet(true, *m_info, *m_dataSet, true);
        m_info->SetCurrentTree(old);
        // A tree of mode 2 reads its groups from a separate table and cannot be shown without it;
        // the old tree is still untouched here.
        if (chosen->Mode == 2 && !groups)
            return refuse();
        // The old tree's selection leaves the data set first.
        NodeChanged(false);
        Release();
        m_info->SetCurrentTree(chosen);
        m_ownGroups = std::move(groups);
        // The kept filter is passed on, but no restriction value: that one belonged to the opening
        // of the form.
        Setup(m_dataSet, m_info, m_ownGroups.get(), m_keptFilter, QString());
        if (OnTreeSwitched)
            OnTreeSwitched();
        return true;
    } catch (const std::exception& e) {
        m_info->SetCurrentTree(old);
        ShowExceptionMessage(this, &e);
        return refuse();
    }
}

void TGroupTreePane::Release()
{
    // Without a data set, that is before Setup, there is nothing to take away.
    if (m_dataSet)
        RemoveTreeFilter(*m_dataSet, m_filterState);
}
