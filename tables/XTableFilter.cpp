// The client-side record filter of the table data set: the lookup
// resolver's test, the "Фильтр" conditions, the user's handler and the
// code filters, installed on the platform data set's record filter.
#include "tables/XTable.h"

#include "common/LongPass.h"
#include "common/MessageBox.h"
#include "common/WaitBox.h"
#include "filters/CondMatch.h"
#include "filters/FilterText.h"
#include "tables/DataSetTools.h"
#include "tables/SavePos.h"

#include <QCoreApplication>

namespace {

// The platform reports a filter set on a table it cannot filter with these
// words; such a failure leaves the filter as it was and is not an error.
bool IsTableFilterRefusal(const std::exception& e)
{
    const auto* own = dynamic_cast<const Exception*>(&e);
    const QString message = own ? own->Message() : QString::fromUtf8(e.what());
    return message.contains(QStringLiteral(" of table"));
}

}  // namespace

bool TXTable::FilterRecord()
{
    if (UpdateRunning)
        return true;
    if (OnLookupFilter && !OnLookupFilter(this))
        return false;
    if (FilterActive && FilterOnClient && !MatchRecord(FilterGroup, false))
        return false;
    if (ClientFiltering && OnFilterRecord && !OnFilterRecord(this))
        return false;
    if (ClientFiltering && !CodeFilters.AcceptRecord(this))
        return false;
    return true;
}

void TXTable::InstallFilterHandler(TFilterHandler handler)
{
    switch (handler) {
    case fhOwn: SetFilterHandler([this](TDataSet*) { return FilterRecord(); }); break;
    case fhUser: SetFilterHandler([this](TDataSet*) { return !OnFilterRecord || OnFilterRecord(this); }); break;
    default: SetFilterHandler(nullptr); break;
    }
    m_filterHandler = handler;
}

void TXTable::ApplyClientFilter(bool refilter)
{
    TFilterHandler handler = fhNone;
    bool filtered = ClientFiltering;
    if (FilterActive || OnLookupFilter) {
        handler = fhOwn;
        filtered = true;
    } else if (CodeFilters.HasActive()) {
        handler = fhOwn;
    } else if (OnFilterRecord) {
        handler = fhUser;
    }
    if (!Filtered() && !filtered)
        refilter = false;
    if (refilter && handler == m_filterHandler && filtered == Filtered()) {
        if (Active()) {
            CheckBrowseMode();
            Refilter();
        }
        return;
    }
    try {
        InstallFilterHandler(handler);
    } catch (const std::exception& e) {
        if (!IsTableFilterRefusal(e))
            throw;
    }
    try {
        SetFiltered(filtered);
    } catch (const std::exception& e) {
        if (!IsTableFilterRefusal(e))
            throw;
    }
}

void TXTable::SetClientFilter(bool on)
{
    if (on == ClientFiltering && (!on || m_filterHandler == fhOwn || !CodeFilters.HasActive()))
        return;
    ClientFiltering = on;
    TLocal_DisableControls held(this);
    TWaitCursor wait;
    TLocal_SavePos position(this);
    ApplyClientFilter(true);
}

void TXTable::SetFilterText(const QString& text, std::shared_ptr<TRecordTest> test)
{
    CheckFilterTextOnServer(text);
    // A column left out of loading is null in every row but the current.
    bool reread = false;
    if (Active() && !LoadAllFields)
        for (const QString& name : FilterTextFieldNames(text))
            reread = reread || DeferredFields.contains(name, Qt::CaseInsensitive);
    if (!reread) {
        TKQuery::SetFilterText(text, std::move(test));
        return;
    }
    const QString textBefore = FilterText();
    std::shared_ptr<TRecordTest> testBefore = FilterTest();
    StoreFilterText(text, std::move(test));
    // The fields are built again without it, and the rows read and tested.
    try {
        Requery();
    } catch (const EAbort&) {
        // Stopped at its wait box, closed: read again as it was, without one.
        StoreFilterText(textBefore, std::move(testBefore));
        TLongPass back(true, TLongPass::Quiet);
        Open();
        throw;
    }
}

void TXTable::SetOnFilterRecord(std::function<bool(TXTable*)> handler)
{
    TLocal_DisableControls held(this);
    TWaitCursor wait;
    TLocal_SavePos position(this);
    OnFilterRecord = std::move(handler);
    ApplyClientFilter(true);
}

void TXTable::SetRecordFilterCallback(std::function<bool(TXTable*)> handler)
{
    OnLookupFilter = std::move(handler);
    try {
        ApplyClientFilter(false);
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
    }
}

void TXTable::SetConditionFilter(bool on)
{
    const bool activeBefore = FilterActive;
    const bool onClientBefore = FilterOnClient;
    try {
        if (on) {
            FilterActive = FilterGroup.HasConditions();
            FilterOnClient = true;
        } else {
            FilterActive = false;
        }
        QCoreApplication::processEvents();
        if (FilterActive && FieldCount() > 0)
            FilterGroup.BindFields(this);
        TLocal_SavePos position(this);
        try {
            TLongPass pass;
            ApplyClientFilter(true);
            position.SetPending(false);
        } catch (const std::exception&) {
            // A stopped or failed pass moved no row: the conditions go back
            // to those the rows were filtered by, for the totals and the
            // search as for the grid.
            FilterActive = activeBefore;
            FilterOnClient = onClientBefore;
            FilterGroup.AssignWithName(m_appliedFilterGroup);
            if (FieldCount() > 0)
                FilterGroup.BindFields(this);
            TLongPass back(true, TLongPass::Quiet);
            ApplyClientFilter(true);
            position.Restore();
            throw;
        }
        m_appliedFilterGroup.AssignWithName(FilterGroup);
        if (on && !LoadAllFields && Active())
            for (int i = 0; i < FieldCount(); ++i)
                if (UsesFieldInFilter(Fields(i)->FieldName())) {
                    // A deferred field the filter tests is loaded by the SELECT.
                    Requery();
                    break;
                }
    } catch (const std::exception& e) {
        ShowExceptionMessage(&e);
    }
}

void TXTable::ApplyFilterGroup()
{
    if (!FilterGroup.HasConditions())
        return;
    if (FieldCount() > 0) {
        FilterGroup.BindFields(this);
        FilterGroup.PrepareItems(false, false);
    }
    SetConditionFilter(true);
}
