/*
 * Ties the settings and event handlers of one component to the table form it serves. Loaded
 * registers a primary component with the global catalogue and the destructor takes it out again.
 * BindDataSetEvents hands the events and the restriction to a data set, while requests to the
 * window go through BoundWindow and do nothing when it gives null. Window is a QPointer and clears
 * itself when the window is destroyed; Table is a plain pointer, owned by the component only if it
 * came through TakeDataSet.
 */
#include "tableforms/TfCom.h"

#include "common/MessageBox.h"
#include "common/WindowOpeners.h"
#include "tableforms/TfMan.h"
#include "tables/XTable.h"

#include <QMetaObject>
#include <QVariant>

#include <utility>

TTfCom::TTfCom(QObject* owner) : QObject(owner) {}

TTfCom::~TTfCom()
{
    // The catalogue lets go first, so that a handler run below no longer finds the dying component
    // there.
    if (m_registered && m_catalogue)
        m_catalogue->UnregisterTfCom(this);
    // Out of the member first: the handler may clear it while it runs.
    if (const auto release = std::exchange(SlaveDestroy, nullptr))
        release(this);
    if (OnDestroy)
        OnDestroy(this);
    // Only if the table still names this component, as OwnerForm may point to another by now.
    // Cleared before the table is freed, so that nothing run by its destruction reaches back here.
    if (m_ownTable && m_ownTable->OwnerForm == this)
        m_ownTable->OwnerForm = nullptr;
    m_ownTable.reset();
}

TTfCom* TTfCom::CreateCopy(const TTfCom& source)
{
    // The copy is made member by member: a new setting or event reaches copies only when it is
    // added here. Window, Table, TfInfo and Grid start empty. The source's parent becomes the
    // copy's and deletes it; without a parent the caller has to.
    auto* copy = new TTfCom(source.parent());
    copy->MadeAsCopy = true;
    copy->TfAlias = source.TfAlias;
    copy->TblType = source.TblType;
    copy->m_caption = source.m_caption;
    copy->RestrictInfo.Assign(source.RestrictInfo);
    copy->PopupMenu = source.PopupMenu;
    copy->EmptyFieldValid = source.EmptyFieldValid;
    copy->WindowOptions = source.WindowOptions;
    copy->EditInOwnDataSet = source.EditInOwnDataSet;
    copy->OwnScreenForms = source.OwnScreenForms;
    copy->ShowTreeChoice = source.ShowTreeChoice;
    copy->FormCloseBeforeTable = source.FormCloseBeforeTable;

    copy->OnInit = source.OnInit;
    copy->OnDestroy = source.OnDestroy;
    copy->OnFormCreate = source.OnFormCreate;
    copy->OnFormClose = source.OnFormClose;
    copy->OnFormCloseQuery = source.OnFormCloseQuery;
    copy->BeforeEdit = source.BeforeEdit;
    copy->BeforePost = source.BeforePost;
    copy->AfterPost = source.AfterPost;
    copy->BeforeDelete = source.BeforeDelete;
    copy->AfterDelete = source.AfterDelete;
    copy->OnNewRecord = source.OnNewRecord;
    copy->OnCalcFields = source.OnCalcFields;
    copy->OnEditError = source.OnEditError;
    copy->OnPostError = source.OnPostError;
    copy->OnDeleteError = source.OnDeleteError;
    copy->OnFilterRecord = source.OnFilterRecord;
    copy->OnFieldValidate = source.OnFieldValidate;
    copy->OnFieldChange = source.OnFieldChange;
    copy->OnCallLookup = source.OnCallLookup;
    copy->OnCalcCallLookup = source.OnCalcCallLookup;
    copy->OnDopCallLookup = source.OnDopCallLookup;
    copy->OnColEnter = source.OnColEnter;
    copy->BeforeEditCell = source.BeforeEditCell;
    copy->AfterEditCell = source.AfterEditCell;
    copy->OnRowChanged = source.OnRowChanged;
    copy->OnPrintClick = source.OnPrintClick;
    copy->OnInsRecord = source.OnInsRecord;
    copy->OnPlusRecord = source.OnPlusRecord;
    copy->OnTreeSelect = source.OnTreeSelect;
    copy->OnMemoFormShow = source.OnMemoFormShow;
    copy->OnKeyDown = source.OnKeyDown;
    copy->OnCustButtonClick = source.OnCustButtonClick;
    copy->OnMinusRecord = source.OnMinusRecord;
    // Written to the member, not through the setter, as a new copy has no window whose command
    // could be switched.
    copy->m_onCallScrForm = source.m_onCallScrForm;
    return copy;
}

void TTfCom::Loaded()
{
    if (IsPrimary() && !m_registered)
        GlobalTfMan().RegisterTfCom(this);
}

ITfComWindow* TTfCom::BoundWindow() const
{
    // ITfComWindow is no QObject but a second base beside the widget, hence the cast across. An
    // empty pointer or a window without that interface gives null.
    return dynamic_cast<ITfComWindow*>(Window.data());
}

void TTfCom::SetOnCallScrForm(std::function<void(QObject*)> event)
{
    m_onCallScrForm = std::move(event);
    // From here on the member is tested, since the parameter has been moved from.
    ITfComWindow* window = BoundWindow();
    if (window && !window->IsLookupWindow())
        window->EnableScreenFormCommand(bool(m_onCallScrForm));
}

QString TTfCom::Caption() const
{
    // A bound window answers for itself, so a title changed in the window is returned. Once the
    // window is gone, the last text given to SetCaption comes back.
    if (Window)
        return Window->property("windowTitle").toString();
    return m_caption;
}

void TTfCom::SetCaption(const QString& caption)
{
    m_caption = caption;
    if (Window)
        Window->setProperty("windowTitle", caption);
}

void TTfCom::SetMultiForm(bool value)
{
    if (IsPrimary() && !IsBound())
        MultiForm = value;
}

void TTfCom::BindDataSetEvents(TXTable& table)
{
    // The handlers are copied at this moment: one set on the component later reaches the table
    // only through another binding.
    table.BeforeEdit = BeforeEdit;
    table.BeforePost = BeforePost;
    table.AfterPost = AfterPost;
    table.BeforeDelete = BeforeDelete;
    table.AfterDelete = AfterDelete;
    table.OnCalcFields = OnCalcFields;
    table.OnNewRecord = OnNewRecord;
    table.OnEditError = OnEditError;
    table.OnPostError = OnPostError;
    table.OnDeleteError = OnDeleteError;
    table.SetOnFilterRecord(OnFilterRecord);
    table.OnFieldCheck = OnFieldValidate;
    table.EmptyFieldValid = EmptyFieldValid;
    table.OnFieldChange = OnFieldChange;
    table.OnCallLookup = OnCallLookup;
    table.OnCalcCallLookup = OnCalcCallLookup;
    table.OnDopCallLookup = OnDopCallLookup;
    table.Restriction.MergeFrom(&RestrictInfo);
}

void TTfCom::TakeDataSet(std::unique_ptr<TXTable> table)
{
    // Frees a table taken earlier, which is why Table has to be set anew at once.
    m_ownTable = std::move(table);
    Table = m_ownTable.get();
}

void TTfCom::OpenForm(bool modal)
{
    if (TfAlias.isEmpty())
        return;
    const TTfItemPtr item = GlobalTfMan().FindItem(TfAlias);
    if (!item)
        return;
    TOpenRequest request;
    request.Kind = TWindowKind::TableForm;
    request.Name = item->Alias;
    request.Mode = modal ? TOpenMode::Modal : TOpenMode::Window;
    request.Owner = this;
    // Taking the window out of the result lets it outlive this call. The window is also the
    // context of the connection, so one destroyed earlier drops the connection with it and is not
    // deleted twice.
    TOpenResult result = OpenWindow(request);
    // A window left open goes at the latest with its owner, the component.
    if (QObject* window = result.Window.release())
        connect(this, &QObject::destroyed, window, &QObject::deleteLater);
}

void TTfCom::Open()
{
    OpenForm(false);
}

void TTfCom::OpenModal()
{
    OpenForm(true);
}

void TTfCom::Close()
{
    // Called by name because Window is held as a plain QObject, which has no close of its own.
    if (Window)
        QMetaObject::invokeMethod(Window.data(), "close");
}

void TTfCom::ApplyRestriction()
{
    if (!Table)
        return;
    Table->SetRestriction(&RestrictInfo);
    if (ITfComWindow* window = BoundWindow())
        window->UpdateSortState();
}

void TTfCom::ClearRestriction()
{
    if (!Table)
        return;
    // Clears the table's restriction alone: RestrictInfo keeps its content, and ApplyRestriction
    // can lay it again.
    Table->ClearRestriction();
    if (ITfComWindow* window = BoundWindow())
        window->UpdateSortState();
}

QObject* TTfCom::GetToolButton(const QString& name) const
{
    // Without a form description the answer is null even if a window is bound.
    if (!TfInfo)
        return nullptr;
    ITfComWindow* window = BoundWindow();
    return window ? window->ToolButton(name) : nullptr;
}

void TTfCom::PrintGrid()
{
    if (ITfComWindow* window = BoundWindow())
        window->PrintGridReport();
}

void TTfCom::ShowViewModeReason() const
{
    ShowWarningMessage(QStringLiteral("Табличная форма находится в режиме \"просмотр\" по причине:\n\n") +
                       ViewModeReason);
}
