// The tree, detail and memo variants of the reference-book window, and the
// lender that the table-form catalogue runs them through.
#include "tableformswin/LookupForm.h"
#include "tableformswin/GroupTreePane.h"
#include "tableformswin/TfCtl.h"

#include "commonwin/Help.h"
#include "documents/DocType.h"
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
#include "tableforms/TfWindowLogic.h"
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

}  // namespace

// ---------------------------------------------------------------- TFTreeLookup

TFTreeLookup::TFTreeLookup(QWidget* owner) : TLookupForm(owner)
{
    setObjectName(QStringLiteral("FTreeLookup"));
    m_pane = new TGroupTreePane(m_split);
    m_pane->LookupMenu = true;
    // The pane was created with the splitter as its parent, which already put it last; inserting
    // it at index 0 moves it to the left of the grid part.
    m_split->insertWidget(0, m_pane);
    // Starting widths only: the first Setup replaces them when the form's settings hold a tree
    // width of zero or more.
    m_split->setSizes({200, 440});
    m_expand->show();
    m_edit->setText(QStringLiteral(" Правка    "));
    m_help->setText(QStringLiteral("Справка  "));
    // A newly selected group shows another set of rows, so the marks are dropped and the sort
    // caption, the sort button and the search panels are brought in line with the data set's
    // present order.
    m_pane->OnSelected = [this] {
        m_grid->SelectedRows().Clear();
        ShowSortCaption();
        m_sortBtn->setEnabled(SortStateOf(m_dataSet->Orders).SortEnabled);
        BindSearchPanels();
    };
    m_pane->OnTreeSwitched = [this] {
        if (m_component && m_component->OnTreeSelect)
            m_component->OnTreeSelect(this);
    };
    // TreeActive has to be set before the call, because OkTreeClick uses it to tell a chosen group
    // from a chosen grid row.
    connect(Tree(), &QTreeView::doubleClicked, this, [this] {
        TreeActive = true;
        OkTreeClick();
    });
    // This handler sets the flag and nothing more; it does not choose the row itself.
    connect(m_grid, &QTableView::doubleClicked, this, [this] { TreeActive = false; });
    connect(m_expand, &QPushButton::clicked, this, [this] { ExpandClick(); });
    // Drops every connection from this button to the window made so far, so that a click runs
    // OkTreeClick alone. That method calls OkBtnClick itself when the grid is the active side.
    disconnect(m_ok, nullptr, this, nullptr);
    connect(m_ok, &QPushButton::clicked, this, [this] { OkTreeClick(); });
    // Remembers which side was used last. Focus that goes to a button, or leaves the application
    // (a null widget), changes nothing, so pressing OK still acts on the tree or the grid the user
    // came from.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && now == Tree())
            TreeActive = true;
        else if (now && now == m_grid)
            TreeActive = false;
    });
}

TFTreeLookup::~TFTreeLookup() = default;

TDBTreeView* TFTreeLookup::Tree() const
{
    return m_pane->Tree();
}

QComboBox* TFTreeLookup::TreeChooser() const
{
    return m_pane->Chooser();
}

// Has to come before Setup, which skips its tree part when the flag is off. The same flag keeps
// OkTreeClick, DoRecordEvent and FormClose away from the tree later.
void TFTreeLookup::HideTree()
{
    m_treeShown = false;
    m_pane->hide();
    m_expand->hide();
}

// The base part runs on the first call only; a repeated call goes through the tree part again.
// With a hidden tree the method ends right after the base part.
void TFTreeLookup::Setup(TXTable* dataSet, TTfInfo* info, TTfCom* component)
{
    const bool first = !m_setupDone;
    if (first) {
        TLookupForm::Setup(dataSet, info, component);
        m_setupDone = true;
    }
    if (!m_treeShown)
        return;
    const auto* table = static_cast<const TTblInfo*>(dataSet->GetTblInfo());
    for (int i = 0; table && i < info->Trees.Count(); ++i) {
        const TTreeInfoItem* tree = info->Trees.GetItem(i);
        // Trees that are switched off, have a mode other than 1 or name a code field the table
        // lacks give null here and are passed over.
        const TTblField* code = !tree->Off && tree->Mode == 1 ? table->FindField(tree->CodeField) : nullptr;
        if (!code)
            continue;
        // BeforeRecordEdit locks the fields gathered here while an existing record is edited.
        m_treeCodeFields << code->FieldName;
        // New records are refused when the tree also keeps a full path and its code field is of
        // subtype 15 or is the table's auto-increment field. The comparison with the
        // auto-increment name ignores case.
        if (!tree->FullPathField.trimmed().isEmpty()
            && (code->SubType == 15
                || dataSet->GetAutoIncField().compare(code->FieldName, Qt::CaseInsensitive) == 0))
            NewRecordRefusal = QStringLiteral("Добавлять записи в этой форме не допускается");
    }
    // A tree chosen earlier stays current; the default one is taken when there is none.
    if (!info->GetCurrentTree())
        info->SetCurrentTree(info->Trees.GetDefaultLookupTree());
    // Done on the first setup only, so a later one does not undo the user's splitter. For example,
    // a stored width of 300 in a window 900 wide asks for 300 and 600, and a stored width of 10 is
    // raised to 20 beside 890. A negative width leaves the sizes of the constructor.
    if (first && info->TreePanelWidth >= 0)
        m_split->setSizes({std::max(20, int(info->TreePanelWidth)), std::max(100, width() - info->TreePanelWidth)});
    // Enabled only while no tree above has set a refusal; for a read-only data set the item stays
    // as it was.
    if (!dataSet->ReadOnly)
        m_newRecordItem->setEnabled(NewRecordRefusal.isEmpty());
    const TRestrictInfo& r = info->Restrict;
    // Takes the first value that has no key field of its own. With 2 key fields and 3 values it is
    // KeyVals[2]; with 2 and 2 there is none and the string stays empty. The comparison with
    // MaxKeys bounds the index.
    const QString value = r.NumKeyVals > r.NumKeyFields && r.NumKeyFields < TRestrictInfo::MaxKeys
                              ? r.KeyVals[size_t(r.NumKeyFields)]
                              : QString();
    // A tree that cannot be built is reported, and the window goes on opening with its grid.
    try {
        m_pane->Setup(dataSet, info, m_groupDataSet, QString(), value);
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
    // The chooser's parent is hidden rather than the box alone, so whatever else stands on that
    // panel goes with it.
    if (component && !component->ShowTreeChoice)
        m_pane->Chooser()->parentWidget()->hide();
}

// The button's caption doubles as the state: it names the action the next click will do. Moving
// the focus to the grid at the end also turns TreeActive off through the focus handler.
void TFTreeLookup::ExpandClick()
{
    if (m_expand->text() == QStringLiteral("Раскрыть")) {
        // The tree's data set keeps its controls quiet until the end of this branch, while the
        // nodes open.
        TLocal_DisableControls off(m_pane->TreeDataSet());
        Tree()->expandAll();
        m_expand->setText(QStringLiteral("Свернуть"));
    } else {
        Tree()->collapseAll();
        m_expand->setText(QStringLiteral("Раскрыть"));
    }
    m_pane->NodeChanged(true);
    m_grid->setFocus();
}

// Finds the row of the selected group itself, so that a group can be returned like any other
// record. It returns false when no node is selected, the tree's code field is not in the table or
// the row is not found; OkTreeClick then leaves the window open.
bool TFTreeLookup::ChooseGroupRecord()
{
    TGroupNode* node = Tree()->Tree.Selected();
    if (!node)
        return false;
    // A node that has no record behind it is looked up by the code "0".
    const TCodes* record = Tree()->Tree.NodeRecord(node);
    const QString code = record ? record->Key : QStringLiteral("0");
    const TTreeInfoItem* tree = m_info->GetCurrentTree();
    const auto* table = static_cast<const TTblInfo*>(m_dataSet->GetTblInfo());
    const TTblField* codeField = tree && table ? table->FindField(tree->CodeField) : nullptr;
    if (!codeField)
        return false;
    TLocal_DisableControls off(m_dataSet);
    // The group's own row is sought under its parent, so the parent is selected first. When the
    // row is found the selection stays there, with the data set on that row for accept().
    m_pane->SelectNode(node->Parent);
    if (m_dataSet->Locate(codeField->FieldName, {code}, loCaseInsensitive))
        return true;
    // Not found: the selection goes back to the user's node, and a beep tells that nothing was
    // chosen.
    m_pane->SelectNode(node);
    QApplication::beep();
    return false;
}

// Handles both the OK button and a double click in the tree. A filter still waiting is applied
// first, so that the choice is made from the rows it leaves.
void TFTreeLookup::OkTreeClick()
{
    ApplyPendingFilter();
    if (TreeActive && m_treeShown) {
        const TGroupNode* node = Tree()->Tree.Selected();
        // A node whose place is below 2 cannot be chosen; the window stays open without a beep.
        if (NodePlace(Tree()->Tree, node) < 2)
            return;
        const TTreeInfoItem* tree = m_info->GetCurrentTree();
        // Groups of a mode 2 tree cannot be returned as the choice, so the user hears a beep and
        // the window stays open.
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

// Puts the record into the group selected in the tree, then lets the other trees' fields be set,
// and runs the base handler last, so that it sees the group already filled in.
void TFTreeLookup::DoRecordEvent(TXTable& dataSet)
{
    const TTreeInfoItem* current = m_info->GetCurrentTree();
    const QString groupField = m_pane->GroupField();
    const TGroupTree& model = Tree()->Tree;
    if (current && m_treeShown && !groupField.isEmpty()) {
        const TGroupNode* node = model.Selected();
        const int place = NodePlace(model, node);
        // When there is a separate group data set, only a node at place 2 gives its code; without
        // one the place does not matter.
        if (place == 2 || !m_groupDataSet) {
            // A group field that is a key of the restriction is left alone, since the restriction
            // governs its value.
            if (!dataSet.Restriction.IsKeyField(groupField))
                if (TField* field = dataSet.FindField(groupField)) {
                    const TCodes* record = model.NodeRecord(node);
                    // A node with no record writes the model's TopGroupText in place of a code.
                    SetFieldFromText(dataSet, *field, record ? record->Key : model.TopGroupText);
                }
        }
    }
    SetOtherTreesTopGroups(dataSet, m_info->Trees, current);
    TLookupForm::DoRecordEvent(dataSet);
}

// Brings the full-path fields in line with the record's code. The base handler goes first, so the
// paths are built from the field values it leaves behind.
void TFTreeLookup::DoRecordEvent2(TXTable& dataSet)
{
    TLookupForm::DoRecordEvent2(dataSet);
    const auto* table = static_cast<const TTblInfo*>(dataSet.GetTblInfo());
    for (int i = 0; table && i < m_info->Trees.Count(); ++i) {
        const TTreeInfoItem* tree = m_info->Trees.GetItem(i);
        // Only trees that are switched on, have mode 1 and name a path field take part; below, a
        // tree is also passed over when either of its two fields is absent.
        if (tree->Off || tree->Mode != 1 || tree->FullPathField.trimmed().isEmpty())
            continue;
        const TTblField* codeField = table->FindField(tree->CodeField);
        const TTblField* pathField = table->FindField(tree->FullPathField);
        TField* code = codeField ? dataSet.FindField(codeField->FieldName) : nullptr;
        TField* path = pathField ? dataSet.FindField(pathField->FieldName) : nullptr;
        if (!code || !path)
            continue;
        const TGroupTree& model = Tree()->Tree;
        // The separator of the tree on screen serves every tree in this loop, with "/" standing in
        // when it is empty.
        const QString separator = model.Separator.isEmpty() ? QStringLiteral("/") : model.Separator;
        QString text;
        // The model holds nodes of the current tree only, so a path can be built from group and
        // code for that tree and this window's own data set. In the other cases the path already
        // in the record is reworked with the code.
        if (tree == m_info->GetCurrentTree() && &dataSet == m_dataSet && m_treeShown) {
            const TField* group = dataSet.FindField(m_pane->GroupField());
            text = RecordPath(model, group ? group->AsString() : QString(), code->AsString(), separator);
        } else {
            text = ReplacePathTail(path->AsString(), code->AsString(), separator);
        }
        path->SetAsString(text);
    }
}

void TFTreeLookup::BeforeRecordEdit(TXTable& dataSet, TTfCom* component)
{
    // A group code changed from here would leave the tree's records behind;
    // a new record still takes its code. The record form learns of the
    // insertion by "S".
    const bool inserting = dataSet.State() == dsInsert;
    // The reason is written in both cases: for an insertion it is empty, which lifts a lock that
    // an earlier edit left in the field's description.
    const QString reason = inserting ? QString()
                                     : QStringLiteral("Изменять это поле не допускается, если\n"
                                                      "экранная форма вызвана из формы выбора");
    for (const QString& name : m_treeCodeFields)
        if (TField* field = dataSet.FindField(name))
            if (TTblField* described = dataSet.GetTblField(field))
                described->ReadOnlyReason = reason;
    // The check keeps the letter from being added again when the same component is used for
    // another insertion.
    if (inserting && component && !component->WindowOptions.contains(u'S'))
        component->WindowOptions += u'S';
}

void TFTreeLookup::FormClose()
{
    // The pane lets go before the pointer to the group data set is cleared and before the base
    // closes. The data set is not deleted here, as the catalogue keeps it.
    m_pane->Release();
    // The width is remembered only from a visible tree in a window that is not minimized, so a
    // meaningless width does not replace the user's.
    if (m_info && m_treeShown && !isMinimized())
        m_info->TreePanelWidth = m_pane->width();
    m_groupDataSet = nullptr;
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
    // Handed back through the reference, so the caller's member points at the label as soon as the
    // function returns.
    header = new QLabel(headerPanel);
    hl->addWidget(header, 1);
    layout->addWidget(headerPanel);
    // The pane leaves with its header line only; the caller adds its own control to the same
    // layout, below the header.
    split->addWidget(pane);
    split->setSizes({320, height});
    return pane;
}

// The grid part keeps room for the right panel's buttons and the bottom
// line; the pane below gives way, however far its splitter is dragged.
void ShowDetailPane(QWidget* window, QSplitter* split, QWidget* gridPart, const QWidget* status, int stored)
{
    // Sums up what the grid part must always show. With panels 30, 40 and 25 high and the status
    // line hidden, the least height is 4 + 95 = 99.
    int least = 4;  // the bottom panel's bevels
    for (const char* name : {"FindPanel", "ControlPanel2", "BottomPanel"})
        if (const auto* panel = window->findChild<QWidget*>(QLatin1String(name)))
            least += panel->height();
    if (status && !status->isHidden())
        least += status->height();
    gridPart->setMinimumHeight(least);
    // A splitter may collapse a child to nothing despite its minimum height, so this has to be
    // switched off for the grid part as well.
    split->setCollapsible(0, false);
    // In a splitter 500 high with a least height of 99, a stored 150 gives 350 and 150. A stored
    // 450 would leave 50 for the grid, so 99 is asked for instead. A negative value means nothing
    // is stored, and the sizes stay.
    if (stored >= 0)
        split->setSizes({std::max(least, split->height() - stored), stored});
}

// Tree variants without a tree: the tree and its button go.
bool KeepsTree(const TTfInfo& info, bool groupData)
{
    // Asked by the memo window, which keeps its tree in mode 1 even without group data; the detail
    // window decides by the group data set alone.
    return groupData || info.GetTreeMode() == 1;
}

}  // namespace

TDetailLookup::TDetailLookup(QWidget* owner) : TFTreeLookup(owner)
{
    setObjectName(QStringLiteral("DetailLookup"));
    m_detailPanel = MakeDetailPane(m_vsplit, m_header, 120);
    m_header->setObjectName(QStringLiteral("DetailHeader"));
    m_detailCtl = new TTfCtl(m_detailPanel);
    m_detailCtl->setObjectName(QStringLiteral("Detail"));
    m_detailCtl->SetBorderStyle(TTfCtl::bsSingle);
    m_detailCtl->SetSizeGrip(true);
    m_detailPanel->layout()->addWidget(m_detailCtl);
}

TDetailLookup::~TDetailLookup() = default;

// Null until the detail control is active, so callers have to check the result.
TXTable* TDetailLookup::Detail() const
{
    return m_detailCtl->Active() ? m_detailCtl->DataSet() : nullptr;
}

TXDBGrid* TDetailLookup::DetailGrid() const
{
    return m_detailCtl->Grid();
}

// Besides the base setup, ties the detail table to the current row of the grid. The tree has to be
// hidden before the base call, which otherwise starts to build it.
void TDetailLookup::Setup(TXTable* dataSet, TTfInfo* info, TTfCom* component)
{
    if (!m_groupDataSet)
        HideTree();
    TFTreeLookup::Setup(dataSet, info, component);
    // Hidden after the base setup; ShowDetailPane then leaves its height out of the grid part's
    // minimum.
    m_status->hide();
    // The order matters: the alias gives the control its Info, whose table alias loads the detail
    // table, whose description is then needed to fill the restriction.
    m_detailCtl->SetTfAlias(info->DetailForm.trimmed());
    TXTable& detail = *m_detailCtl->DataSet();
    detail.LoadTableAlias(m_detailCtl->Info()->TblAlias);
    const auto* detailTable = static_cast<const TTblInfo*>(detail.GetTblInfo());
    const std::vector<TDetailKeyPair> pairs = DetailKeyPairs(info->DetailMasterFields, info->DetailKeyFields);
    FillDetailRestriction(m_detailCtl->RestrictInfo, pairs, *detailTable, *dataSet);
    // Kept for RowChanged, which needs the same field pairs for each new master row.
    m_pairs.clear();
    for (const TDetailKeyPair& p : pairs)
        m_pairs.emplace_back(p.MasterAlias, p.DetailAlias);
    SetTfCtlReadOnly(m_detailCtl, 7, QString());
    m_detailCtl->SetShowStatusPanel(false);
    m_formula = info->DetailCaption;
    UpdateHeader();
    // The handler already in place is kept and called first, so what the base does on a row change
    // still happens.
    auto previous = m_grid->OnRowChanged;
    m_grid->OnRowChanged = [this, previous](QObject* sender) {
        if (previous)
            previous(sender);
        RowChanged();
    };
}

// Copies the key values of the current master row into the detail restriction and applies it.
// Before the detail control is active there is nothing to restrict. An error is shown, and the
// header is still updated.
void TDetailLookup::RowChanged()
{
    if (!m_detailCtl->Active())
        return;
    try {
        std::vector<TDetailKeyPair> pairs;
        for (const auto& [master, detail] : m_pairs)
            pairs.push_back({master, detail});
        UpdateDetailValues(m_detailCtl->RestrictInfo, pairs, *m_dataSet);
        m_detailCtl->ApplyRestriction();
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
    UpdateHeader();
}

// The header is a formula worked out on the master row, or failing that the detail form's own
// caption.
void TDetailLookup::UpdateHeader()
{
    if (!m_formula.trimmed().isEmpty()) {
        try {
            TEvaluate evaluate(m_formula, 0, true);
            evaluate.AddIds(new TEvIdsDB(m_dataSet, m_dataSet->GetTblInfo()->TableName, false), true, true);
            // A result counts only if it evaluates with code 0 and is a text that is not empty; a
            // formula that yields a number falls back to the caption, as does one that throws.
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
    m_header->setText(m_detailCtl->Info() ? m_detailCtl->Info()->Caption : QString());
}

QString TDetailLookup::HeaderText() const
{
    return m_header->text();
}

void TDetailLookup::ShowEvent()
{
    TLookupForm::ShowEvent();
    // Sized on showing, when the heights of the panels and the splitter can be measured. Without
    // settings, -1 leaves the splitter as it is.
    ShowDetailPane(this, m_vsplit, m_gridPanel, m_status, m_info ? m_info->DetailPanelHeight : -1);
}

void TDetailLookup::FormClose()
{
    // Taken before the base closes the form; ShowEvent reads it back at the next opening.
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
    // "A;B" gives two fields; an empty setting gives a list with one empty name, which
    // MemoLookupText receives as it is.
    m_memoFields = info->MemoField.split(u';');
    auto previous = m_grid->OnRowChanged;
    // Wraps the earlier handler, which runs first, and then refreshes the text below the grid.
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
    ShowDetailPane(this, m_vsplit, m_gridPanel, m_status, m_info ? m_info->DetailPanelHeight : -1);
    m_header->setText(m_info ? m_info->MemoCaption : QString());
    // Fills the memo for the row the window opens on, without waiting for the first row change.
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

// Builds the window that suits the requested kind, hands it the marked rows, the group data and
// the starting position, and runs it. The result of the run goes back to the caller unchanged.
class TLookupWindows : public ITfLookupWindow {
public:
    bool Call(const TTfLookupRun& run) override
    {
        // A caller that is null or not a widget gives a window without a parent.
        auto* owner = qobject_cast<QWidget*>(run.Caller);
        TLookupForm* window = nullptr;
        TFTreeLookup* tree = nullptr;
        switch (run.Kind) {
        case 2:
            // Both pointers refer to one object; the second remains null for the plain window,
            // which takes no group data.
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
        window->InsList = run.MarkedRows;
        // The catalogue keeps the group data set; the window reads it.
        if (tree)
            tree->SetGroupDataSet(run.GroupDataSet);
        // Declared in the method's scope so that it outlives the run of the window. A position
        // data set takes precedence over a key field with its value; with neither, the pointer
        // stays null.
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

// The document types are chosen in the reference book of their table form.
class TDocTypeLookup : public IDocTypeLookup {
public:
    // Turns the outcome of the restricted lookup into 1 for a choice and 0 for none.
    int LookupDocType(TXTable& dataSet, const TPositionParams& position, const TRestrictParam* restriction) override
    {
        return GlobalTfMan().LookupRestricted(dataSet, nullptr, &position, nullptr, restriction,
                                              QStringLiteral("SPR_DOK"))
                   ? 1
                   : 0;
    }
};
TDocTypeLookup g_docTypes;

}  // namespace

// The services get the addresses of the file's static objects, so nothing is allocated here.
// ReleaseLookupWindows has to take both back before those objects are destroyed.
void RegisterLookupWindows()
{
    TService<ITfLookupWindow>::Register(&g_lookupWindows);
    TService<IDocTypeLookup>::Register(&g_docTypes);
}

void ReleaseLookupWindows()
{
    TService<ITfLookupWindow>::Unregister(&g_lookupWindows);
    TService<IDocTypeLookup>::Unregister(&g_docTypes);
}
