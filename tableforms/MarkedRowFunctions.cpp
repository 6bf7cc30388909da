/*
 * Lets a procedure holding just a data set reach the marked rows shown for it. The owning form's
 * window is tried first, then the service for embedded controls; where neither gives a list, the
 * count is 0, the test is false and changes do nothing. After a change the grid is repainted by
 * the same route.
 */
#include "tableforms/MarkedRowFunctions.h"

#include "tableforms/InsList.h"
#include "tableforms/TfCom.h"
#include "tables/XTable.h"

namespace {

ITfComWindow* WindowOf(TDataSet* dataSet)
{
    auto* table = dynamic_cast<TXTable*>(dataSet);
    TTfCom* component = table ? table->OwnerForm : nullptr;
    QObject* window = component ? component->Window.data() : nullptr;
    // A data set of another class, a missing owner form or window, and a window of another kind
    // end alike in null.
    return window ? dynamic_cast<ITfComWindow*>(window) : nullptr;
}

// A table-form window's list; else an embedded control's.
TInsList* ListOf(TDataSet* dataSet)
{
    if (!dataSet)
        return nullptr;
    if (ITfComWindow* window = WindowOf(dataSet))
        return window->MarkedRowList();
    IControlMarkedRows* controls = TService<IControlMarkedRows>::Find();
    return controls ? controls->MarkedRows(dataSet) : nullptr;
}

void RepaintGridOf(TDataSet* dataSet)
{
    if (ITfComWindow* window = WindowOf(dataSet))
        window->RepaintGrid();
    else if (IControlMarkedRows* controls = TService<IControlMarkedRows>::Find())
        controls->RepaintGrid(dataSet);
}

}  // namespace

TInsList* GetMarkedRowList(TDataSet* dataSet)
{
    return ListOf(dataSet);
}

bool IsCurrentRowMarked(TDataSet* dataSet)
{
    TInsList* list = GetMarkedRowList(dataSet);
    return list && list->IsCurrentMarked();
}

int GetMarkedRowCount(TDataSet* dataSet)
{
    TInsList* list = GetMarkedRowList(dataSet);
    return list ? list->Count() : 0;
}

void ClearMarkedRows(TDataSet* dataSet)
{
    if (TInsList* list = GetMarkedRowList(dataSet)) {
        list->Clear();
        RepaintGridOf(dataSet);
    }
}

void MarkAllRows(TDataSet* dataSet)
{
    if (TInsList* list = GetMarkedRowList(dataSet)) {
        list->MarkAll();
        RepaintGridOf(dataSet);
    }
}

void ToggleCurrentRowMark(TDataSet* dataSet)
{
    if (TInsList* list = GetMarkedRowList(dataSet)) {
        // The field is read before ToggleKey can check it, hence this test. During an insert
        // ToggleKey changes nothing, yet the grid is still repainted.
        if (list->KeyField())
            list->ToggleKey(list->KeyField()->AsString());
        RepaintGridOf(dataSet);
    }
}
