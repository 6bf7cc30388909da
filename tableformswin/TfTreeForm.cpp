#include "tableformswin/TfTreeForm.h"

#include "common/MessageBox.h"
#include "common/WaitBox.h"
#include "commonwin/AskChoice.h"
#include "controls/DBTreeView.h"
#include "controls/XDBGrid.h"
#include "platform/Exception.h"
#include "tableforms/FormLocks.h"
#include "tableforms/GroupTree.h"
#include "tableforms/TfInfo.h"
#include "tableforms/TfRefresh.h"
#include "tableformswin/GroupTreePane.h"
#include "tables/DataSetTools.h"
#include "tables/TblInfo.h"
#include "tables/XTable.h"

#include <QAction>
#include <QComboBox>
#include <QDrag>
#include <QMimeData>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

namespace {

const QString kGroupCaption = QStringLiteral("Создание группы");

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
    if (!own.Locate(keyField, {key}))
        return false;
    own.Edit();
    try {
        change(own);
        own.Post();
    } catch (...) {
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

void TTfTreeForm::SetupTree()
{
    TXTable& data = *DataSet();
    TTfInfo& info = *Info();
    if (!info.GetCurrentTree())
        info.SetCurrentTree(info.Trees.GetDefaultTree());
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

    const TTreeInfoItem* tree = info.GetCurrentTree();
    if (tree && tree->Mode == 1) {
        m_codeField = PhysicalName(data, tree->CodeField);
        m_flagField = PhysicalName(data, tree->GroupFlagField);
        m_pathField = PhysicalName(data, tree->FullPathField);
    }
    const TRestrictInfo& r = info.Restrict;
    const QString value = r.NumKeyVals > r.NumKeyFields && r.NumKeyFields < TRestrictInfo::MaxKeys
                              ? r.KeyVals[size_t(r.NumKeyFields)]
                              : QString();
    try {
        m_pane->Setup(&data, &info, GroupDataSet(), QString(), value);
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
    // A command that can never apply to this form is not offered at all; with
    // more trees it waits, disabled, for a tree it serves.
    const bool oneTree = m_pane->Chooser()->count() == 1;
    QToolButton* parent = FindToolButton(QStringLiteral("PARENT"));
    QToolButton* update = FindToolButton(QStringLiteral("UPDATE"));
    QToolButton* moveTo = FindToolButton(QStringLiteral("MOVE_TO"));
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
    offer(parent, "PARENT", canParent, data.ReadOnly || (oneTree && !canParent));
    offer(update, "UPDATE", canUpdate, data.ReadOnly || (oneTree && !canUpdate));
    const bool moveToOffered = offer(moveTo, "MOVE_TO", !data.ReadOnly, data.ReadOnly);
    m_dragOff = !data.ReadOnly && TreeDragOff(moveToOffered);
    m_pane->Tree()->setDragEnabled(TreeDragsNodes());

    QStringList treeFields = m_pane->GroupFields().Names;
    treeFields << m_codeField;
    if (tree && tree->Mode == 1)
        treeFields << m_pathField << m_flagField;
    treeFields.removeAll(QString());
    m_newRecordColumn = ::NewRecordColumn(info.Columns, treeFields);

    BindRecordHooks();
}

void TTfTreeForm::showEvent(QShowEvent* event)
{
    TTfWndForm::showEvent(event);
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
    sizes[side == 0 ? 1 : 0] += sizes[side] - wanted;
    sizes[side] = wanted;
    if (total > wanted)
        split->setSizes(sizes);
}

bool TTfTreeForm::TreeDragsNodes() const
{
    const TTreeInfoItem* tree = Info() ? Info()->GetCurrentTree() : nullptr;
    if (!tree || DataSet()->ReadOnly || m_dragOff)
        return false;
    if (tree->Mode == 1) {
        const TField* group = DataSet()->FindField(m_pane->GroupField());
        return group && !group->ReadOnly;
    }
    return tree->AllowMove;
}

TCodeCheck TTfTreeForm::CodeCheck() const
{
    const TTreeInfoItem* tree = Info()->GetCurrentTree();
    TCodeCheck check;
    check.Table = DataSet()->GetPhysicalName();
    check.GroupField = m_pane->GroupField();
    check.CodeField = m_codeField;
    const TField* code = DataSet()->FindField(m_codeField);
    const TTblField* described = code ? DataSet()->GetTblField(code) : nullptr;
    check.NumericCode = described && described->FieldType == 0;
    check.GroupMessage = tree ? tree->GroupMessage : QString();
    check.DupCodeMessage = tree ? tree->DupCodeMessage : QString();
    return check;
}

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
        if (current && (!current->GroupingMode || NodePlace(model, model.Selected()) == 0)) {
            for (const TGroupCodeAssignment& a :
                 NewRecordGroupCodes(model, model.Selected(), m_pane->GroupFields(), current->TopGroupCode))
                if (a.Code)
                    if (TField* f = t.FindField(m_pane->GroupFields().Names.value(a.Field)))
                        SetFieldFromText(t, *f, *a.Code);
        }
        if (!m_pathField.isEmpty())
            if (TField* path = t.FindField(m_pathField))
                path->SetAsString(FullPath());
        if (!Grid()->EditorMode())
            Grid()->SelectIndex(m_newRecordColumn);
        if (m_onNewRecord)
            m_onNewRecord(d);
    };
    data.BeforePost = [this](TDataSet* d) {
        if (m_internalPost)
            return;
        if (m_beforePost)
            m_beforePost(d);
        if (!m_pathField.isEmpty())
            if (TField* path = d->FindField(m_pathField))
                path->SetAsString(FullPath());
    };
    data.AfterPost = [this](TDataSet* d) {
        if (m_internalPost)
            return;
        const TField* flag = m_flagField.isEmpty() ? nullptr : d->FindField(m_flagField);
        if (IsSelfTree() && (!flag || flag->AsString().trimmed() == QStringLiteral("T")))
            m_pane->RefreshTree();
        if (m_afterPost)
            m_afterPost(d);
    };
    if (tree->Mode != 1 || m_codeField.isEmpty())
        return;
    data.BeforeDelete = [this](TDataSet* d) {
        const TField* code = d->FindField(m_codeField);
        const QString error = CheckGroupDelete(*static_cast<TXTable*>(d), CodeCheck(), code ? code->AsString() : QString());
        if (!error.isEmpty())
            throw Exception(error);
        if (m_beforeDelete)
            m_beforeDelete(d);
    };
    data.AfterDelete = [this](TDataSet* d) {
        if (m_afterDelete)
            m_afterDelete(d);
        else
            RefreshTableForms(DataSet()->GetTblInfo()->Alias, d);
        m_pane->RefreshTree();
    };
    if (TField* code = data.FindField(m_codeField)) {
        auto previous = code->OnChange;
        code->OnChange = [this, previous](TField* field) {
            if (previous)
                previous(field);
            if (m_guard)
                return;
            TXTable& t = *DataSet();
            const QString error = CheckCodeChange(t, CodeCheck(), m_remembered, field->AsString(), t.State() == dsInsert);
            if (error.isEmpty()) {
                if (!m_pathField.isEmpty())
                    if (TField* path = t.FindField(m_pathField))
                        path->SetAsString(FullPath());
                return;
            }
            ShowMessageBox(error, QString(), MB_ICONEXCLAMATION);
            m_guard = true;
            try {
                field->SetAsString(m_remembered);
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
        RememberCodes();
    };
}

bool TTfTreeForm::IsSelfTree() const
{
    const TTreeInfoItem* tree = Info()->GetCurrentTree();
    return tree && tree->Mode == 1;
}

void TTfTreeForm::RememberCodes()
{
    const TField* code = m_codeField.isEmpty() ? nullptr : DataSet()->FindField(m_codeField);
    m_remembered = code ? code->AsString() : QString();
}

bool TTfTreeForm::ShowRecordForm()
{
    RememberCodes();
    return TTfWndForm::ShowRecordForm();
}

bool TTfTreeForm::CloseQuery()
{
    const TTreeInfoItem* tree = Info() ? Info()->GetCurrentTree() : nullptr;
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

void TTfTreeForm::MakeGroup()
{
    TXTable& data = *DataSet();
    TField* code = data.FindField(m_codeField);
    TField* flag = data.FindField(m_flagField);
    TField* group = data.FindField(m_pane->GroupField());
    if (!code || !flag || code->AsString().trimmed().isEmpty())
        return;
    data.CheckBrowseMode();
    if (data.State() != dsBrowse)
        return;
    const TTreeInfoItem* tree = Info()->GetCurrentTree();
    const TGroupTree& model = m_pane->Tree()->Tree;
    struct TInternal {
        bool& flag;
        explicit TInternal(bool& f) : flag(f) { flag = true; }
        ~TInternal() { flag = false; }
    };
    if (flag->AsString().trimmed() != QStringLiteral("T")) {
        const TGroupNode* parent = model.Selected();
        const TCodes* record = model.NodeRecord(parent);
        if (group && (!record || record->Key != group->AsString()))
            parent = model.FindNode(group->AsString());
        int choice = -1;
        if (!parent || NodePlace(model, parent) == 0) {
            choice = AskChoice(kGroupCaption, QStringLiteral("Эта строка не отнесена ни к одной группе"),
                               QStringLiteral("Отказаться от формирования группы\nОтнести строку к корневой группе\n"
                                              "Создать группу на нулевом уровне"));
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
    m_pane->RefreshTree();
}

bool TTfTreeForm::UpdatePaths(const std::function<bool()>& cancelled)
{
    TXTable& data = *DataSet();
    if (m_pathField.isEmpty() || !data.FindField(m_pathField))
        return true;
    data.CheckBrowseMode();
    bool stopped = false;
    {
        TLocal_DisableControls off(&data);
        const bool internal = m_internalPost;
        m_internalPost = true;
        try {
            for (data.First(); !data.Eof(); data.Next()) {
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
    return UpdatePaths([&] {
        wait.SetStatus(QStringLiteral("Обработано ") + QString::number(done++));
        return cancel;
    });
}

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
    if ((code && code->AsString().trimmed().isEmpty()) || data.State() != dsBrowse)
        return;
    auto* drag = new QDrag(Grid());
    auto* mime = new QMimeData;
    if (code)
        mime->setText(code->AsString());
    drag->setMimeData(mime);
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
        if (data.State() != dsBrowse)
            data.Cancel();
        return;
    }
    const TCodes* codes = model.NodeRecord(target);
    if (!codes)
        return;
    const QString targetCode = codes->Key;
    const bool clearing = tree->Mode == 2 && NodePlace(model, target) == 1 && tree->TopGroupCode.isEmpty();
    const TTreeGroupFields& fields = m_pane->GroupFields();
    QStringList current;
    for (const QString& name : fields.Names)
        current << (data.FindField(name) ? data.FindField(name)->AsString() : QString());
    int fieldNo = fields.Count() - 1;
    if (!tree->GroupingMode && fields.Count() > 0) {
        fieldNo = DropTargetField(fields, current, targetCode, codes->Text3);
        if (fieldNo == -2 && !clearing)
            return;  // already in that group
        if (fieldNo == -1) {
            ShowMessageBox(QStringLiteral("Выбранная группа не подходит по типу"), QString(), MB_ICONEXCLAMATION);
            return;
        }
        if (clearing && std::all_of(current.begin(), current.end(), [&](const QString& c) { return c == targetCode; }))
            return;
    } else if (current.contains(targetCode)) {
        return;
    }
    if (tree->Mode == 1) {
        const TField* flag = m_flagField.isEmpty() ? nullptr : data.FindField(m_flagField);
        const TField* code = data.FindField(m_codeField);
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
    AfterMove(neighbour);
}

void TTfTreeForm::AfterMove(const QVariant& neighbour)
{
    TXTable& data = *DataSet();
    try {
        m_pane->RefreshTree();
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
    if (!dragged || !target || dragged == target || NodePlace(model, target) == 0 || !dragged->Record)
        return;
    if (TGroupTree::IsAncestor(dragged, target)) {
        ShowMessageBox(QStringLiteral("Заголовок не может войти в состав своей группы"), QString(), MB_ICONEXCLAMATION);
        return;
    }
    const TCodes* targetCodes = model.NodeRecord(target);
    const QString targetCode = targetCodes ? targetCodes->Key : Info()->GetCurrentTree()->TopGroupCode;
    TXTable& data = *DataSet();
    TXTable* treeData = m_pane->TreeDataSet();
    try {
        data.CheckBrowseMode();
        TLocal_DisableControls off(&data);
        if (Info()->GetCurrentTree()->GroupingMode)
            data.ClearRestriction();
        const QString draggedKey = dragged->Record->Key;
        const QString groupField = treeData->Fields(model.GroupFieldNo)->FieldName();
        if (ChangeRecord(*treeData, treeData->Fields(model.KeyFieldNo)->FieldName(), draggedKey,
                         [&](TXTable& own) { SetFieldFromText(own, *own.FieldByName(groupField), targetCode); })) {
            if (treeData != &data) {
                treeData->Requery();
                if (const TTblInfoBase* table = treeData->GetTblInfo())
                    RefreshTableForms(table->Alias, treeData);
            }
            // The nodes are made again: the moved group stays the chosen one.
            m_pane->RefreshTree();
            if (TGroupNode* moved = model.FindNode(draggedKey))
                m_pane->SelectNode(moved);
            UpdateSubtreePaths();
        }
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
    m_pane->NodeChanged(true);
    try {
        if (!data.KeepsOriginalTblInfo())
            data.Requery();
    } catch (const std::exception& e) {
        ShowExceptionMessage(this, &e);
    }
}

void TTfTreeForm::UpdateSubtreePaths()
{
    TXTable& data = *DataSet();
    const TGroupTree& model = m_pane->Tree()->Tree;
    const TGroupNode* top = model.Selected();
    if (!IsSelfTree() || m_pathField.isEmpty() || !data.FindField(m_pathField) || !top)
        return;
    // The node and every node below it, in the tree's order.
    std::vector<const TGroupNode*> nodes{top};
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
            ChangeRecord(data, m_codeField, record->Key, [&](TXTable& own) {
                const TField* group = own.FindField(groupField);
                own.FieldByName(m_pathField)->SetAsString(
                    RecordPath(model, group ? group->AsString() : QString(), record->Key, separator));
            });
            wait.SetStatus(QStringLiteral("Обработано ") + QString::number(++done));
        }
    } catch (const std::exception& e) {
        wait.Hide();
        ShowExceptionMessage(this, &e);
    }
}

void TTfTreeForm::FormClosing()
{
    if (!m_pane)
        return;
    m_pane->Release();
    if (!isMinimized())
        Info()->TreePanelWidth = SidePages()->width();
    // The hooks of this window leave the data set with it.
    TXTable& data = *DataSet();
    data.OnNewRecord = m_onNewRecord;
    data.BeforePost = m_beforePost;
    data.AfterPost = m_afterPost;
    data.BeforeDelete = m_beforeDelete;
    data.AfterDelete = m_afterDelete;
    if (m_editHooked)
        data.BeforeEdit = m_beforeEdit;
}
