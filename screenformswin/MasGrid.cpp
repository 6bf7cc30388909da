#include "screenformswin/MasGrid.h"

#include "common/MessageBox.h"
#include "controls/XDBGrid.h"
#include "tableforms/FormLocks.h"
#include "tableforms/TfDataSet.h"
#include "tableforms/TfInfo.h"
#include "tableformswin/SearchPanels.h"
#include "screenformswin/ConfiguredButtons.h"
#include "tables/MasterDetailFilter.h"
#include "tables/XTable.h"

#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QPointer>
#include <QVBoxLayout>

TMasGrid::TMasGrid(TMesto* place, TMasOb* masOb, QWidget* parent)
    : QFrame(parent),
      m_table(std::make_unique<TXTable>()),
      Logic(*this, *this, place, masOb, *m_table),
      m_place(place),
      m_masOb(masOb),
      m_grid(new TXDBGrid(this)),
      m_menu(new QMenu(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_grid);
    m_grid->installEventFilter(this);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_menu->popup(m_grid->viewport()->mapToGlobal(at)); });
    if (place)
        place->Control = this;
}

void TMasGrid::SetPlace(TMesto* place)
{
    if (m_place && m_place->Control == this)
        m_place->Control = nullptr;
    m_place = place;
    Logic.Place = place;
    if (place)
        place->Control = this;
}

TMasGrid::~TMasGrid()
{
    if (m_place && m_place->Control == this)
        m_place->Control = nullptr;
    // The grid and the strip go before the data set and the form they show.
    delete m_grid;
    delete m_search;
}

void TMasGrid::SetTfInfo(std::unique_ptr<TTfInfo> info)
{
    m_info = std::move(info);
    ::SetTfInfo(*m_table, m_info.get());
    Logic.FormRestrict = m_info ? &m_info->Restrict : &m_table->Restriction;
}

bool TMasGrid::Active() const
{
    return m_table->Active();
}

IPlaceForm* TMasGrid::Form() const
{
    return PlaceFormOf(const_cast<TMasGrid*>(this), m_masOb);
}

TPrefixSearchPanel* TMasGrid::CreateSearchPanel()
{
    auto* panel = new TPrefixSearchPanelMG(this);
    panel->OwnerIsGrid = true;
    return panel;
}

void TMasGrid::Open()
{
    if (!m_search) {
        m_search = CreateSearchPanel();
        if (m_search)
            static_cast<QVBoxLayout*>(layout())->insertWidget(0, m_search);
    }
    DoOpen();
}

void TMasGrid::DoOpen()
{
    Logic.Open();
    m_grid->SetupFromDescription(m_info.get(), m_table.get(), true, false);
    if (auto* panel = dynamic_cast<TPrefixSearchPanelMG*>(m_search)) {
        panel->GridActive = true;
        panel->MasterFields.clear();
        if (TMasterDetailServFilter* filter = FindMasterDetailFilter(*m_table))
            filter->ListDetailFields(panel->MasterFields, static_cast<const TTblInfo*>(m_table->GetTblInfo()));
    }
    if (m_search)
        m_search->SetTable(m_table.get(), true);
}

void TMasGrid::AddConfiguredCommands()
{
    if (m_info)
        AddConfiguredButtons(*m_menu, m_info->Alias, m_info->ToolBar, m_table.get(), m_masOb,
                             m_table->ReadOnly);
}

void TMasGrid::Refresh()
{
    if (m_table->Active())
        m_table->Requery();
}

void TMasGrid::NotifyForm(const QString& name)
{
    if (IPlaceForm* form = Form())
        form->PerformMessage(PlaceChangedMessage, 1, name);
}

void TMasGrid::ShowError(const std::exception& error)
{
    ShowExceptionMessage(this, &error);
}

bool TMasGrid::DeferWhileLocked(const std::function<void()>& work)
{
    auto* window = dynamic_cast<QObject*>(Form());
    // The grid may be gone by the time the form is released.
    QPointer<TMasGrid> self(this);
    return window && DeferIfFormLocked(window, this, false, [self, work](void*) {
        if (self)
            work();
    });
}

void TMasGrid::OpenDeferredGrid(IMasGridControl& grid)
{
    if (IPlaceForm* form = Form())
        form->OpenDeferredGrid(grid);
}

bool TMasGrid::PlaceMessage(quint32 message, qintptr wParam, const QString& name, qintptr& result)
{
    (void)result;
    if (message == PlaceChangedMessage && wParam != 0 && !name.isEmpty())
        Logic.PlaceMessage(name);
    return false;
}

bool TMasGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_grid && event->type() == QEvent::FocusOut) {
        QWidget* next = QApplication::focusWidget();
        if (!next || !isAncestorOf(next))
            DoExit();
    }
    return QFrame::eventFilter(watched, event);
}

void TMasGrid::DoExit()
{
    if (!Logic.PostOnExit || !m_table->Active())
        return;
    try {
        if (m_table->State() == dsEdit || m_table->State() == dsInsert)
            m_table->Post();
    } catch (const std::exception& e) {
        ShowError(e);
    }
}
