/*
 * Connects the table-form windows to the program in one call and disconnects them in another.
 * Small adapters for the sort-order list, the quick totals and the form locks are registered here
 * by address; the other windows are handled by their own register and release functions. The
 * adapters keep no data and pass their calls straight on.
 */
#include "tableformswin/TableFormWindows.h"

#include "tableformswin/TfPopupMenus.h"
#include "tableformswin/LookupForm.h"

#include "controls/KGetForm.h"
#include "dataset/Orders.h"
#include "tableforms/FormLocks.h"
#include "tableformswin/ComProtDlg.h"
#include "tableformswin/GroupTreeLink.h"
#include "tableformswin/ManageSortsForm.h"
#include "tableformswin/MemoEditForm.h"
#include "tableformswin/OrdersWindow.h"
#include "tableformswin/RecordToolWindows.h"
#include "tableformswin/TableChoosers.h"
#include "tableformswin/TTypeListForm.h"
#include "tableformswin/TfEditForm.h"
#include "tableformswin/TfListForm.h"
#include "tableformswin/TfWndForm.h"
#include "tableformswin/UsedObjectForms.h"
#include "tableformswin/ViewModes.h"
#include "commonwin/ValListForm.h"
#include "tableformswin/XTotCalc.h"
#include "tables/XTable.h"

#include <QWidget>

namespace {

class TOrderListWindow : public IOrderListWindow {
public:
    void Call(TOrders& orders, QObject* owner) override
    {
        // The window is modal and local, so it works on the caller's orders only until exec
        // returns.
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

// The dialogs ask the table-form locks whether a procedure runs for them.
class TFormLockQuery : public IFormLockQuery {
public:
    bool IsFormLocked(QWidget* form) override { return FormLocks().IsLocked(form); }
    // The leading :: is needed: inside the class the bare name means this method, which would then
    // call itself without end.
    bool IsOperationClosed(QWidget* form, const QString& text) override { return ::IsOperationClosed(form, text); }
};
TFormLockQuery g_formLockQuery;

}  // namespace

void RegisterTableFormWindows()
{
    TService<IOrderListWindow>::Register(&g_orderList);
    TService<IQuickTotalsWindow>::Register(&g_quickTotals);
    TService<IFormLockQuery>::Register(&g_formLockQuery);
    RegisterTableChoosers();
    RegisterTfPopupMenus();
    RegisterValListWindow();
    RegisterTTypeWindows();
    RegisterComparisonProtocolWindow();
    RegisterGroupTreeLink();
    RegisterTfWindows();
    RegisterTfEditWindow();
    RegisterTfListWindow();
    RegisterRecordToolWindows();
    RegisterMemoWindows();
    RegisterLookupWindows();
    RegisterManageSortsWindow();
    RegisterViewModes();
    RegisterUsedObjectForms();
}

// Pop-up menus and used-object forms are released before the locks are cleared, and the remaining
// windows after that. A window added to RegisterTableFormWindows needs its release here too.
void ReleaseTableFormWindows()
{
    TService<IOrderListWindow>::Unregister(&g_orderList);
    TService<IQuickTotalsWindow>::Unregister(&g_quickTotals);
    TService<IFormLockQuery>::Unregister(&g_formLockQuery);
    ReleaseTfPopupMenus();
    ReleaseUsedObjectForms();
    // Windows still locked get their close handling back; their filed work
    // is dropped.
    FormLocks().Clear();
    ReleaseTableChoosers();
    ReleaseValListWindow();
    ReleaseTTypeWindows();
    ReleaseComparisonProtocolWindow();
    ReleaseGroupTreeLink();
    ReleaseTfWindows();
    ReleaseTfEditWindow();
    ReleaseTfListWindow();
    ReleaseRecordToolWindows();
    ReleaseMemoWindows();
    ReleaseLookupWindows();
    ReleaseManageSortsWindow();
    ReleaseViewModes();
}
