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
    return window ? dynamic_cast<ITfComWindow*>(window) : nullptr;
}

}  // namespace

TInsList* GetMarkedRowList(TDataSet* dataSet)
{
    ITfComWindow* window = WindowOf(dataSet);
    return window ? window->MarkedRowList() : nullptr;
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
        WindowOf(dataSet)->RepaintGrid();
    }
}

void MarkAllRows(TDataSet* dataSet)
{
    if (TInsList* list = GetMarkedRowList(dataSet)) {
        list->MarkAll();
        WindowOf(dataSet)->RepaintGrid();
    }
}

void ToggleCurrentRowMark(TDataSet* dataSet)
{
    if (TInsList* list = GetMarkedRowList(dataSet)) {
        if (list->KeyField())
            list->ToggleKey(list->KeyField()->AsString());
        WindowOf(dataSet)->RepaintGrid();
    }
}
