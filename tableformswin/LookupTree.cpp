// The tree, detail and memo variants of the reference-book window, and the
// lender that the table-form catalogue runs them through.
#include "tableformswin/LookupForm.h"

#include "commonwin/Help.h"
#include "common/MessageBox.h"
#include "common/Service.h"
#include "controls/DBTreeView.h"
#include "controls/XDBGrid.h"
#include "evaluator/EvIdsDB.h"
#include "evaluator/Evaluate.h"
#include "platform/Exception.h"
#include "tableforms/BranchFilter.h"
#include "tableforms/GroupTree.h"
#include "tableforms/InsList.h"
#include "tableforms/LookupLogic.h"
#include "tableforms/SavePosition.h"
#include "tableforms/TfDataSet.h"
#include "tableforms/TfInfo.h"
#include "tableforms/TfMan.h"
#include "tableforms/TfOpen.h"
#include "tableforms/TfWindowServices.h"
#include "tableforms/TreeGroups.h"
#include "tables/DataSetTools.h"
#include "tables/TblInfo.h"
#include "tables/XTable.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// Filter errors about a table the filter does not know stay quiet.
void ShowUnlessOfTable(QWidget* owner, const std::exception& e)
{
    if (!QString::fromUtf8(e.what()).contains(QStringLiteral(" of table")))
        ShowExceptionMessage(owner, &e);
}

int FieldIndex(const TXTable& dataSet, const TTblInfo& table, const QString& alias)
{
    const TTblField* f = alias.trimmed().isEmpty() ? nullptr : table.FindField(alias.trimmed());
    const TField* field = f ? dataSet.FindField(f->FieldName) : nullptr;
    return field ? field->Index() : -1;
}

}  // namespace

// ---------------------------------------------------------------- TFTreeLookup

TFTreeLookup::TFTreeLookup(QWidget* owner) : TLookupForm(owner)
{
    setObjectName(QStringLiteral("FTreeLookup"));
    m_treePanel = new QWidget(m_split);
    m_treePanel->setObjectName(QStringLiteral("TreePanel"));
    auto* layout = new QVBoxLayout(m_treePanel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    auto* pTrees = new QWidget(m_treePanel);
    pTrees->setObjectName(QStringLiteral("pTrees"));
    auto* pl = new QHBoxLayout(pTrees);
    pl->setContentsMargins(0, 0, 0, 0);
    m_trees = new QComboBox(pTrees);
    m_trees->setObjectName(QStringLiteral("cbTrees"));
    pl->addWidget(m_trees);
    layout->addWidget(pTrees);
    m_tree = new TDBTreeView(m_treePanel);
    m_tree->setObjectName(QStringLiteral("DBTV1"));
    m_tree->setHeaderHidden(true);
    m_tree->Tree.AutoFilter = false;
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(m_tree, 1);
    m_treeStatus = new QLabel(m_treePanel);
    m_treeStatus->setObjectName(QStringLiteral("DBStatusBar"));
    m_treeStatus->hide();
    layout->addWidget(m_treeStatus);
    m_split->insertWidget(0, m_treePanel);
    m_split->setSizes({200, 440});
    m_expand->show();
    m_edit->setText(QStringLiteral(" Правка    "));
    m_help->setText(QStringLiteral("Справка  "));

    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        if (!m_switching)
            NodeChanged(true);
    });
    connect(m_tree, &QTreeView::doubleClicked, this, [this] {
        TreeActive = true;
        OkTreeClick();
    });
    connect(m_grid, &QTableView::doubleClicked, this, [this] { TreeActive = false; });
    connect(m_expand, &QPushButton::clicked, this, [this] { ExpandClick(); });
    connect(m_trees, &QComboBox::activated, this, [this](int index) { SwitchTree(index); });
    connect(m_tree, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (m_treeMenu)
            m_treeMenu->popup(m_tree->viewport()->mapToGlobal(at));
    });
    disconnect(m_ok, nullptr, this, nullptr);
    connect(m_ok, &QPushButton::clicked, this, [this] { OkTreeClick(); });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now == m_tree)
            TreeActive = true;
        else if (now == m_grid)
            TreeActive = false;
    });
}

TFTreeLookup::~TFTreeLookup() = default;

void TFTreeLookup::SetGroupDataSet(TXTable* groups)
{
    m_ownGroups.reset();
    m_groupDataSet = groups;
}

QString TFTreeLookup::TreeStatus() const
{
    return m_treeStatus->isVisible() || !m_treeStatus->isHidden() ? m_treeStatus->text() : QString();
}

void TFTreeLookup::HideTree()
{
    m_treeShown = false;
    m_treePanel->hide();
    m_expand->hide();
}

void TFTreeLookup::Setup(TXTable* dataSet, TTfInfo* info, TTfCom* component)
{
    const bool first = !m_setupDone;
    if (first) {
        TLookupForm::Setup(dataSet, info, component);
        m_setupDone = true;
    }
    if (!m_treeShown)
        return;
    if (m_trees->count() == 0) {
        const auto* table = static_cast<const TTblInfo*>(dataSet->GetTblInfo());
        for (int i = 0; i < info->Trees.Count(); ++i) {
            TTreeInfoItem* tree = info->Trees.GetItem(i);
            if (tree->Off)
                continue;
            m_trees->addItem(tree->TreeName, i);
            const TTblField* code = tree->Mode == 1 && table ? table->FindField(tree->CodeField) : nullptr;
            if (!code)
                continue;
            m_treeCodeFields << code->FieldName;
            if (!tree->FullPathField.trimmed().isEmpty() && code->SubType == 15)
                NewRecordRefusal = QStringLiteral("Добавлять записи в этой форме не допускается");
        }
        if (!info->GetCurrentTree())
            info->SetCurrentTree(info->Trees.GetDefaultLookupTree());
        if (QWidget* pTrees = m_trees->parentWidget())
            pTrees->setVisible(m_trees->count() > 1 && (!component || component->ShowTreeChoice));
    }
    TTreeInfoItem* tree = info->GetCurrentTree();
    if (!tree)
        return;
    for (int i = 0; i < m_trees->count(); ++i)
        if (info->Trees.GetItem(m_trees->itemData(i).toInt()) == tree)
            m_trees->setCurrentIndex(i);
    if (first && info->TreePanelWidth >= 0)
        m_split->setSizes({std::max(20, int(info->TreePanelWidth)), std::max(100, width() - info->TreePanelWidth)});
    TGroupTree& model = m_tree->Tree;
    if (!tree->AllGroupsCaption.isEmpty())
        model.Caption1 = tree->AllGroupsCaption;
    if (!tree->ByGroupsCaption.isEmpty())
        model.Caption2 = tree->ByGroupsCaption;
    if (!dataSet->ReadOnly)
        m_newRecordItem->setEnabled(NewRecordRefusal.isEmpty());

    TXTable& treeData = m_groupDataSet ? *m_groupDataSet : *dataSet;
    const auto* treeTable = static_cast<const TTblInfo*>(treeData.GetTblInfo());
    if (treeTable) {
        model.KeyFieldNo = uint8_t(std::max(0, FieldIndex(treeData, *treeTable, tree->CodeField)));
        model.GroupFieldNo = uint8_t(std::max(0, FieldIndex(treeData, *treeTable, tree->GroupRefField)));
        model.TextFieldNo = uint8_t(std::max(0, FieldIndex(treeData, *treeTable, tree->NameField)));
    }
    delete m_treeMenu;
    m_treeMenu = new QMenu(m_treePanel);
    m_treeMenu->setObjectName(QStringLiteral("TreeMenu"));
    const auto* table = static_cast<const TTblInfo*>(dataSet->GetTblInfo());
    m_fields = table ? TreeGroupFields(*tree, *table, dataSet) : TTreeGroupFields();
    m_groupField = m_fields.Names.isEmpty() ? QString() : m_fields.Names.back();
    m_treeStatus->hide();
    if (tree->Mode == 2 && !tree->GroupingMode) {
        if (tree->FilterMode & 1)
            StrictSelection = false;
        if (tree->FilterMode & 2) {
            m_treeStatus->show();
            m_treeMenu->addAction(QStringLiteral("Режим отбора"), this, [this] { ToggleSelectionMode(); });
        }
    }
    m_treeMenu->addAction(QStringLiteral("По умолчанию"), this, [this] { DefNodeItemClick(); });
    m_treeMenu->addAction(QStringLiteral("Обновить"), this, [this] { RefreshTree(); });

    try {
        TTreeSqlInput input;
        if (ITableFormBranches* branches = TService<ITableFormBranches>::Find()) {
            input.BranchAccess = branches->Enabled();
            if (input.BranchAccess)
                input.BranchCode = branches->CurrentBranchCode();
        }
        model.DataSet = &treeData;
        model.TopGroupText = tree->TopGroupCode;
        model.SQL = BuildTreeSql(treeData, *tree, input);
        m_switching = true;
        m_tree->BuildTree();
        m_tree->collapseAll();
        if (model.TopNodes().size() > 1)
            m_tree->expand(m_tree->IndexOf(model.TopNodes()[1]));
        const TRestrictInfo& r = info->Restrict;
        const QString value = r.NumKeyVals > r.NumKeyFields && r.NumKeyFields < TRestrictInfo::MaxKeys
                                  ? r.KeyVals[size_t(r.NumKeyFields)]
                                  : QString();
        TGroupNode* start = StartNode(model, *tree, value);
        if (start) {
            if (start->Parent)
                m_tree->expand(m_tree->IndexOf(start->Parent));
            m_tree->setCurrentIndex(m_tree->IndexOf(start));
        }
        m_switching = false;
        NodeChanged(true);
    } catch (const std::exception& e) {
        m_switching = false;
        ShowExceptionMessage(this, &e);
    }
    SaveTreeChoice(*info);
}

void TFTreeLookup::NodeChanged(bool user)
{
    if (!m_dataSet || !m_info || !m_info->GetCurrentTree())
        return;
    TTreeInfoItem& tree = *m_info->GetCurrentTree();
    m_grid->SelectedRows().Clear();
    try {
        m_dataSet->CheckBrowseMode();
        const TGroupNode* node = user ? m_tree->Tree.Selected() : nullptr;
        const TTreeNodeSelection selection =
            NodeSelection(m_tree->Tree, node, !StrictSelection, tree.TopGroupCode);
        if (tree.GroupingMode) {
            if (!m_groupField.isEmpty())
                ApplyTreeRestriction(*m_dataSet, m_groupField, &selection, user);
        } else {
            ApplyTreeFilter(*m_dataSet, tree, m_fields, m_filterState, node ? &selection : nullptr);
        }
        m_treeStatus->setText(SelectionModeText(StrictSelection));
        ShowSortCaption();
        BindSearchPanels();
    } catch (const std::exception& e) {
        ShowUnlessOfTable(this, e);
    }
}

void TFTreeLookup::ToggleSelectionMode()
{
    StrictSelection = !StrictSelection;
    m_tree->Tree.SelectionMode = StrictSelection ? smStrict : smTotal;
    NodeChanged(true);
}

void TFTreeLookup::RefreshTree()
{
    const QString kept = m_tree->Tree.GetSelectedKey();
    m_switching = true;
    try {
        m_tree->BuildTree();
        m_tree->collapseAll();
        const auto& top = m_tree->Tree.TopNodes();
        TGroupNode* node = kept.isEmpty() ? nullptr : m_tree->Tree.FindNode(kept);
        if (!node || NodePlace(m_tree->Tree, node) < 2) {
            if (top.size() > 1)
                m_tree->expand(m_tree->IndexOf(top[1]));
            if (!node)
                node = top.empty() ? nullptr : top[0];
        }
        if (node) {
            if (node->Parent)
                m_tree->expand(m_tree->IndexOf(node->Parent));
            m_tree->setCurrentIndex(m_tree->IndexOf(node));
        }
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
    m_switching = false;
    NodeChanged(true);
}

void TFTreeLookup::ExpandClick()
{
    if (m_expand->text() == QStringLiteral("Раскрыть")) {
        TLocal_DisableControls off(m_tree->Tree.DataSet);
        m_tree->expandAll();
        m_expand->setText(QStringLiteral("Свернуть"));
    } else {
        m_tree->collapseAll();
        m_expand->setText(QStringLiteral("Раскрыть"));
    }
    NodeChanged(true);
    m_grid->setFocus();
}

void TFTreeLookup::DefNodeItemClick()
{
    const QString caption = QStringLiteral("Элемент по умолчанию");
    const TGroupNode* node = m_tree->Tree.Selected();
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

bool TFTreeLookup::ChooseGroupRecord()
{
    TGroupNode* node = m_tree->Tree.Selected();
    if (!node)
        return false;
    const TCodes* record = m_tree->Tree.NodeRecord(node);
    const QString code = record ? record->Key : QStringLiteral("0");
    const TTreeInfoItem* tree = m_info->GetCurrentTree();
    const auto* table = static_cast<const TTblInfo*>(m_dataSet->GetTblInfo());
    const TTblField* codeField = tree && table ? table->FindField(tree->CodeField) : nullptr;
    if (!codeField)
        return false;
    TLocal_DisableControls off(m_dataSet);
    if (node->Parent)
        m_tree->setCurrentIndex(m_tree->IndexOf(node->Parent));
    if (m_dataSet->Locate(codeField->FieldName, {code}, loCaseInsensitive))
        return true;
    m_tree->setCurrentIndex(m_tree->IndexOf(node));
    QApplication::beep();
    return false;
}

void TFTreeLookup::OkTreeClick()
{
    ApplyPendingFilter();
    if (TreeActive && m_treeShown) {
        const TGroupNode* node = m_tree->Tree.Selected();
        const int place = NodePlace(m_tree->Tree, node);
        if (place < 2)
            return;
        const TTreeInfoItem* tree = m_info->GetCurrentTree();
        if (tree && tree->Mode == 2) {
            QApplication::beep();
            return;
        }
        if (ChooseGroupRecord())
            accept();
        return;
    }
    OkBtnClick();
}

bool TFTreeLookup::SwitchTree(int index)
{
    TTreeInfoItem* old = m_info->GetCurrentTree();
    TTreeInfoItem* chosen = m_info->Trees.GetItem(m_trees->itemData(index).toInt());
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
        m_info->SetCurrentTree(chosen);
        std::unique_ptr<TXTable> groups = TTfMan::PrepareTreeDataSet(true, *m_info, *m_dataSet, true);
        if (chosen->Mode == 2 && !groups) {
            m_info->SetCurrentTree(old);
            return refuse();
        }
        m_info->SetCurrentTree(old);
        NodeChanged(false);
        RemoveTreeFilter(*m_dataSet, m_filterState);
        m_info->SetCurrentTree(chosen);
        m_ownGroups = std::move(groups);
        m_groupDataSet = m_ownGroups.get();
        m_groupField.clear();
        Setup(m_dataSet, m_info, m_component);
        if (m_component && m_component->OnTreeSelect)
            m_component->OnTreeSelect(this);
        return true;
    } catch (const std::exception& e) {
        m_info->SetCurrentTree(old);
        ShowExceptionMessage(this, &e);
        return refuse();
    }
}

void TFTreeLookup::DoRecordEvent(TXTable& dataSet)
{
    const TTreeInfoItem* current = m_info->GetCurrentTree();
    if (current && !m_groupField.isEmpty()) {
        const TGroupNode* node = m_tree->Tree.Selected();
        const int place = NodePlace(m_tree->Tree, node);
        if (place == 2 || !m_groupDataSet) {
            if (!dataSet.Restriction.IsKeyField(m_groupField))
                if (TField* field = dataSet.FindField(m_groupField)) {
                    const TCodes* record = m_tree->Tree.NodeRecord(node);
                    SetFieldFromText(dataSet, *field, record ? record->Key : m_tree->Tree.TopGroupText);
                }
        }
    }
    const auto* table = static_cast<const TTblInfo*>(dataSet.GetTblInfo());
    for (int i = 0; table && i < m_info->Trees.Count(); ++i) {
        const TTreeInfoItem* tree = m_info->Trees.GetItem(i);
        if (tree == current || tree->Off || tree->Mode == 0)
            continue;
        const TTblField* f = table->FindField(tree->Mode == 1 ? tree->GroupRefField : tree->GroupCodeFields);
        TField* field = f ? dataSet.FindField(f->FieldName) : nullptr;
        if (!field)
            continue;
        QString code = tree->TopGroupCode;
        if (f->FieldType != 0 && f->Length > 0 && code.size() > f->Length)
            code = QStringLiteral(" ");
        SetFieldFromText(dataSet, *field, code);
    }
    TLookupForm::DoRecordEvent(dataSet);
}

void TFTreeLookup::DoRecordEvent2(TXTable& dataSet)
{
    TLookupForm::DoRecordEvent2(dataSet);
    const auto* table = static_cast<const TTblInfo*>(dataSet.GetTblInfo());
    for (int i = 0; table && i < m_info->Trees.Count(); ++i) {
        const TTreeInfoItem* tree = m_info->Trees.GetItem(i);
        if (tree->Off || tree->Mode != 1 || tree->FullPathField.trimmed().isEmpty())
            continue;
        const TTblField* codeField = table->FindField(tree->CodeField);
        const TTblField* pathField = table->FindField(tree->FullPathField);
        TField* code = codeField ? dataSet.FindField(codeField->FieldName) : nullptr;
        TField* path = pathField ? dataSet.FindField(pathField->FieldName) : nullptr;
        if (!code || !path)
            continue;
        QString text;
        if (tree == m_info->GetCurrentTree() && &dataSet == m_dataSet) {
            const TGroupNode* group = m_tree->Tree.FindNode(dataSet.FindField(m_groupField)
                                                                ? dataSet.FindField(m_groupField)->AsString()
                                                                : QString());
            QStringList chain{code->AsString().trimmed()};
            for (; group && group->Record; group = group->Parent)
                chain.prepend(group->Record->Key.trimmed());
            text = chain.join(m_tree->Tree.Separator.isEmpty() ? QStringLiteral("/") : m_tree->Tree.Separator);
        } else {
            text = ReplacePathTail(path->AsString(), code->AsString(),
                                   m_tree->Tree.Separator.isEmpty() ? QStringLiteral("/") : m_tree->Tree.Separator);
        }
        path->SetAsString(text);
    }
}

void TFTreeLookup::BeforeRecordEdit(TXTable& dataSet, TTfCom* component)
{
    // The code fields' read-only reason waits for the screen forms to read
    // one; the record form learns of the insertion by "S".
    const bool inserting = dataSet.State() == dsInsert;
    if (inserting && component && !component->WindowOptions.contains(u'S'))
        component->WindowOptions += u'S';
}

void TFTreeLookup::FormClose()
{
    if (m_dataSet)
        RemoveTreeFilter(*m_dataSet, m_filterState);
    if (m_info && m_treeShown && !isMinimized())
        m_info->TreePanelWidth = m_treePanel->width();
    m_groupDataSet = nullptr;
    m_ownGroups.reset();
    TLookupForm::FormClose();
}

// ---------------------------------------------------------------- TDetailLookup

namespace {

// The pane below the grid with its header line.
QWidget* MakeDetailPane(QSplitter* split, QLabel*& header, int height)
{
    auto* pane = new QWidget(split);
    pane->setObjectName(QStringLiteral("DetailPanel"));
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* headerPanel = new QWidget(pane);
    headerPanel->setObjectName(QStringLiteral("DetailHeaderPanel"));
    headerPanel->setFixedHeight(20);
    auto* hl = new QHBoxLayout(headerPanel);
    hl->setContentsMargins(2, 2, 2, 0);
    header = new QLabel(headerPanel);
    hl->addWidget(header, 1);
    layout->addWidget(headerPanel);
    split->addWidget(pane);
    split->setSizes({320, height});
    return pane;
}

// Tree variants without a tree: the tree and its button go.
bool KeepsTree(const TTfInfo& info, bool groupData)
{
    return groupData || info.GetTreeMode() == 1;
}

}  // namespace

TDetailLookup::TDetailLookup(QWidget* owner) : TFTreeLookup(owner)
{
    setObjectName(QStringLiteral("DetailLookup"));
    m_detailPanel = MakeDetailPane(m_vsplit, m_header, 120);
    m_header->setObjectName(QStringLiteral("DetailHeader"));
    m_detailGrid = new TXDBGrid(m_detailPanel);
    m_detailGrid->setObjectName(QStringLiteral("Detail"));
    m_detailGrid->ReadOnly = true;
    m_detailPanel->layout()->addWidget(m_detailGrid);
}

TDetailLookup::~TDetailLookup()
{
    // The grid reads the detail description and data set, which go first.
    delete m_detailGrid;
}

void TDetailLookup::Setup(TXTable* dataSet, TTfInfo* info, TTfCom* component)
{
    if (!m_groupDataSet)
        HideTree();
    TFTreeLookup::Setup(dataSet, info, component);
    m_status->hide();
    m_detailInfo = std::make_unique<TTfInfo>();
    GlobalTfMan().LoadTfInfo(info->DetailForm.trimmed(), *m_detailInfo, false, true, true);
    m_detail = std::make_unique<TXTable>();
    m_detail->LoadTableAlias(m_detailInfo->TblAlias);
    const auto* detailTable = static_cast<const TTblInfo*>(m_detail->GetTblInfo());
    const std::vector<TDetailKeyPair> pairs = DetailKeyPairs(info->DetailMasterFields, info->DetailKeyFields);
    FillDetailRestriction(m_detailInfo->Restrict, pairs, *detailTable, *dataSet);
    m_pairs.clear();
    for (const TDetailKeyPair& p : pairs)
        m_pairs.emplace_back(p.MasterAlias, p.DetailAlias);
    SetTfInfo(*m_detail, m_detailInfo.get(), nullptr);
    m_detail->ReadOnly = true;
    m_detail->Open();
    m_detailGrid->SetupFromDescription(m_detailInfo.get(), m_detail.get(), true, false);
    m_formula = info->DetailCaption;
    UpdateHeader();
    auto previous = m_grid->OnRowChanged;
    m_grid->OnRowChanged = [this, previous](QObject* sender) {
        if (previous)
            previous(sender);
        RowChanged();
    };
}

void TDetailLookup::RowChanged()
{
    if (!m_detail)
        return;
    try {
        std::vector<TDetailKeyPair> pairs;
        for (const auto& [master, detail] : m_pairs)
            pairs.push_back({master, detail});
        TRestrictInfo r;
        r.Assign(m_detail->Restriction);
        UpdateDetailValues(r, pairs, *m_dataSet);
        m_detail->SetRestriction(&r);
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
    UpdateHeader();
}

void TDetailLookup::UpdateHeader()
{
    if (!m_formula.trimmed().isEmpty()) {
        try {
            TEvaluate evaluate(m_formula, 0, true);
            evaluate.AddIds(new TEvIdsDB(m_dataSet, m_dataSet->GetTblInfo()->TableName, false), true, true);
            if (evaluate.EvaluateSelf().Code == 0 && evaluate.GetResult().GetType() == evText
                && !evaluate.GetResult().AsString().isEmpty()) {
                m_header->setText(evaluate.GetResult().AsString());
                return;
            }
        } catch (const std::exception&) {
        }
        // A formula that gives no text is not tried again for this window.
        m_formula.clear();
    }
    m_header->setText(m_detailInfo ? m_detailInfo->Caption : QString());
}

QString TDetailLookup::HeaderText() const
{
    return m_header->text();
}

void TDetailLookup::ShowEvent()
{
    TLookupForm::ShowEvent();
    if (m_info && m_info->DetailPanelHeight >= 0)
        m_vsplit->setSizes({std::max(100, m_vsplit->height() - m_info->DetailPanelHeight), m_info->DetailPanelHeight});
}

void TDetailLookup::FormClose()
{
    if (m_info)
        m_info->DetailPanelHeight = m_detailPanel->height();
    TFTreeLookup::FormClose();
}

// ---------------------------------------------------------------- TMemoLookup

TMemoLookup::TMemoLookup(QWidget* owner) : TFTreeLookup(owner)
{
    setObjectName(QStringLiteral("MemoLookup"));
    m_detailPanel = MakeDetailPane(m_vsplit, m_header, 120);
    m_header->setObjectName(QStringLiteral("MemoHeader"));
    m_memo = new QPlainTextEdit(m_detailPanel);
    m_memo->setObjectName(QStringLiteral("Memo1"));
    m_memo->setReadOnly(true);
    QPalette p = m_memo->palette();
    p.setColor(QPalette::Text, QColor(0, 0, 128));
    m_memo->setPalette(p);
    m_detailPanel->layout()->addWidget(m_memo);
}

void TMemoLookup::Setup(TXTable* dataSet, TTfInfo* info, TTfCom* component)
{
    if (!KeepsTree(*info, m_groupDataSet != nullptr))
        HideTree();
    TFTreeLookup::Setup(dataSet, info, component);
    m_status->hide();
    m_memoFields = info->MemoField.split(u';');
    auto previous = m_grid->OnRowChanged;
    m_grid->OnRowChanged = [this, previous](QObject* sender) {
        if (previous)
            previous(sender);
        RowChanged();
    };
}

void TMemoLookup::RowChanged()
{
    if (m_dataSet)
        m_memo->setPlainText(MemoLookupText(*m_dataSet, m_memoFields));
}

QString TMemoLookup::HeaderText() const
{
    return m_header->text();
}

void TMemoLookup::ShowEvent()
{
    TLookupForm::ShowEvent();
    if (m_info && m_info->DetailPanelHeight >= 0)
        m_vsplit->setSizes({std::max(100, m_vsplit->height() - m_info->DetailPanelHeight), m_info->DetailPanelHeight});
    m_header->setText(m_info ? m_info->MemoCaption : QString());
    RowChanged();
}

void TMemoLookup::FormClose()
{
    if (m_info)
        m_info->DetailPanelHeight = m_detailPanel->height();
    TFTreeLookup::FormClose();
}

// ---------------------------------------------------------------- the lender

namespace {

class TLookupWindows : public ITfLookupWindow {
public:
    bool Call(const TTfLookupRun& run) override
    {
        auto* owner = qobject_cast<QWidget*>(run.Caller);
        TLookupForm* window = nullptr;
        TFTreeLookup* tree = nullptr;
        switch (run.Kind) {
        case 2:
            window = tree = new TDetailLookup(owner);
            break;
        case 3:
            window = tree = new TMemoLookup(owner);
            break;
        case 1:
            window = tree = new TFTreeLookup(owner);
            break;
        default:
            window = new TLookupForm(owner);
        }
        // The catalogue keeps the group data set; the window reads it.
        if (tree)
            tree->SetGroupDataSet(run.GroupDataSet);
        std::unique_ptr<TSavePosition> position;
        if (run.PositionDataSet) {
            position = std::make_unique<TSavePosition>(run.DataSet, window, *run.PositionDataSet);
        } else if (!run.KeyField.isEmpty()) {
            position = std::make_unique<TSavePosition>(run.DataSet, window);
            position->KeyFieldNames = run.KeyField;
            position->KeyValue = run.KeyValue;
        }
        return RunLookupForm(window, run.DataSet, run.Info, nullptr, run.Component);
    }
};

TLookupWindows g_lookupWindows;

}  // namespace

void RegisterLookupWindows()
{
    TService<ITfLookupWindow>::Register(&g_lookupWindows);
}

void ReleaseLookupWindows()
{
    TService<ITfLookupWindow>::Unregister(&g_lookupWindows);
}
