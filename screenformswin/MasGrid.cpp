/*
 * Connects a table grid to a place of a screen form. Logic handles the master link, restrictions
 * and place messages, while this class gives it the data set, the form and the widgets. Open()
 * leads to DoOpen(), which needs its order: search strip, data, columns, then the strip's table.
 * Changes go out to the form through NotifyForm and come back through PlaceMessage. The place
 * points back at the grid through Control, a link to be undone when the grid moves or dies.
 */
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

// The base class is built first, so its data set can be handed to Logic by reference. Logic is
// declared before m_place and m_masOb, so its constructor must not call back into Place(),
// Places() or Form().
TMasGrid::TMasGrid(TMesto* place, TMasOb* masOb, QWidget* parent)
    : TTfCtl(parent), Logic(*this, *this, place, masOb, *DataSet()), m_place(place), m_masOb(masOb)
{
    layout()->setSpacing(2);
    Grid()->installEventFilter(this);
    // The grid's Ctrl+N and F9 procedures run with the form's places.
    TTfCtl::Places = masOb;
    if (place)
        place->Control = this;
}

void TMasGrid::SetPlace(TMesto* place)
{
    // The old place is released only while it still points here, since another control may have
    // taken it over. Logic.Place has to follow m_place.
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
    // The strip goes before the data set it searches; the control takes
    // the grid.
    delete m_search;
}

void TMasGrid::SetTfInfo(std::unique_ptr<TTfInfo> info)
{
    // Read before the move, which leaves info null.
    const bool given = info != nullptr;
    TakeInfo(std::move(info));
    ::SetTfInfo(*DataSet(), given ? Info() : nullptr);
    // Points into the table form, or into the data set without one. It has to be set again with
    // each new form, or it would refer to the one just replaced.
    Logic.FormRestrict = given ? &Info()->Restrict : &DataSet()->Restriction;
}

bool TMasGrid::Active() const
{
    return DataSet()->Active();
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
    DoOpen();
}

void TMasGrid::DoOpen()
{
    // Made once and kept for later openings; index 0 puts it above the grid.
    if (!m_search) {
        m_search = CreateSearchPanel();
        if (m_search)
            static_cast<QVBoxLayout*>(layout())->insertWidget(0, m_search);
    }
    Logic.Open();
    Grid()->SetupFromDescription(Info(), DataSet(), true, false);
    if (auto* panel = dynamic_cast<TPrefixSearchPanelMG*>(m_search)) {
        panel->GridActive = true;
        // Cleared so that opening again does not add to the fields of the previous master link.
        panel->MasterFields.clear();
        if (TMasterDetailServFilter* filter = FindMasterDetailFilter(*DataSet()))
            filter->ListDetailFields(panel->MasterFields, static_cast<const TTblInfo*>(DataSet()->GetTblInfo()));
    }
    if (m_search)
        m_search->SetTable(DataSet(), true);
}

void TMasGrid::AddConfiguredCommands()
{
    if (Info())
        AddConfiguredButtons(*PopupMenu(), Info()->Alias, Info()->ToolBar, DataSet(), m_masOb,
                             DataSet()->ReadOnly);
}

void TMasGrid::Refresh()
{
    if (DataSet()->Active())
        DataSet()->Requery();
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
    // A cast across to QObject, which gives null when there is no form. The result is then false
    // and nothing has been put off.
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
    if (watched == Grid() && event->type() == QEvent::FocusOut) {
        // Qt has already moved the focus when this event arrives, so this is the next widget. A
        // move to a child, such as the search strip, is not leaving; null, as when the application
        // loses focus, is.
        QWidget* next = QApplication::focusWidget();
        if (!next || !isAncestorOf(next))
            DoExit();
    }
    return TTfCtl::eventFilter(watched, event);
}

void TMasGrid::DoExit()
{
    if (!Logic.PostOnExit || !DataSet()->Active())
        return;
    // Called from an event filter, and exceptions must not pass through Qt's event loop.
    try {
        if (DataSet()->State() == dsEdit || DataSet()->State() == dsInsert)
            DataSet()->Post();
    } catch (const std::exception& e) {
        ShowError(e);
    }
}
