#include "tableformswin/TfTreeForm.h"

#include "common/MessageBox.h"
#include "commonwin/AskChoice.h"
#include "controls/DBTreeView.h"
#include "platform/Exception.h"
#include "tableforms/FormLocks.h"
#include "tableforms/GroupTree.h"
#include "tableforms/TfInfo.h"
#include "tableforms/TfRefresh.h"
#include "tableformswin/GroupTreePane.h"
#include "tables/DataSetTools.h"
#include "tables/TblInfo.h"
#include "tables/XTable.h"

#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kGroupCaption = QStringLiteral("Создание группы");

QString PhysicalName(const TXTable& dataSet, const QString& alias)
{
    const auto* table = static_cast<const TTblInfo*>(dataSet.GetTblInfo());
    const TTblField* field = table && !alias.trimmed().isEmpty() ? table->FindField(alias.trimmed()) : nullptr;
    return field && dataSet.FindField(field->FieldName) ? field->FieldName : QString();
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
    if (QToolButton* parent = FindToolButton(QStringLiteral("PARENT")))
        parent->setEnabled(!data.ReadOnly && !m_codeField.isEmpty() && !m_flagField.isEmpty());
    if (QToolButton* update = FindToolButton(QStringLiteral("UPDATE")))
        update->setEnabled(!data.ReadOnly && !m_pathField.isEmpty());
    BindRecordHooks();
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
                UpdatePaths();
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
