/*
 * Offers the component's view-mode switch as a service and, after each switch, puts the read-only
 * flags of the description back on the grid columns.
 */
#include "tableformswin/ViewModes.h"

#include "controls/GridColumns.h"
#include "tableforms/TfCom.h"
#include "tableforms/TfInfo.h"
#include "tableforms/TfViewMode.h"
#include "tableforms/TfWindowServices.h"

void FollowReadOnlyColumns(TTfInfo& info)
{
    for (int i = 0; i < info.Columns.Count(); ++i) {
        const TTfColumn* column = info.Columns.GetItem(i);
        // The flag is only ever set here, never cleared; a described column without a grid column
        // is skipped.
        if (column->ReadOnly && column->GridColumn)
            column->GridColumn->SetReadOnly(true);
    }
}

namespace {
class TTfViewModeLender : public ITfViewMode {
public:
    void Call(TTfCom& component, int flags, const QString& reason) override
    {
        SetTfComViewMode(component, flags, reason);
        if (component.TfInfo)
            FollowReadOnlyColumns(*component.TfInfo);
    }
};
TTfViewModeLender g_viewMode;
} // namespace

void RegisterViewModes()
{
    TService<ITfViewMode>::Register(&g_viewMode);
}

void ReleaseViewModes()
{
    TService<ITfViewMode>::Unregister(&g_viewMode);
}
