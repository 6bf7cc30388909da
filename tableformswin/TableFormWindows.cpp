#include "tableformswin/TableFormWindows.h"

#include "dataset/Orders.h"
#include "tableformswin/GroupTreeLink.h"
#include "tableformswin/OrdersWindow.h"
#include "tableformswin/TableChoosers.h"
#include "tableformswin/TfWndForm.h"
#include "tableformswin/XTotCalc.h"
#include "tables/XTable.h"

#include <QWidget>

namespace {

class TOrderListWindow : public IOrderListWindow {
public:
    void Call(TOrders& orders, QObject* owner) override
    {
        TfrmOrders window(qobject_cast<QWidget*>(owner));
        window.SetOrders(&orders);
        window.exec();
    }
};
TOrderListWindow g_orderList;

class TQuickTotalsWindow : public IQuickTotalsWindow {
public:
    void Call(TXTable& dataSet, bool showStatus, bool liveRedraw) override
    {
        ShowQuickTotalsWindow(&dataSet, showStatus, liveRedraw);
    }
};
TQuickTotalsWindow g_quickTotals;

}  // namespace

void RegisterTableFormWindows()
{
    TService<IOrderListWindow>::Register(&g_orderList);
    TService<IQuickTotalsWindow>::Register(&g_quickTotals);
    RegisterTableChoosers();
    RegisterGroupTreeLink();
    RegisterTfWindows();
}

void ReleaseTableFormWindows()
{
    TService<IOrderListWindow>::Unregister(&g_orderList);
    TService<IQuickTotalsWindow>::Unregister(&g_quickTotals);
    ReleaseTableChoosers();
    ReleaseGroupTreeLink();
    ReleaseTfWindows();
}
