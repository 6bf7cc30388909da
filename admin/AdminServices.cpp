#include "admin/AdminServices.h"

#include "admin/EventLog.h"
#include "admin/RoundSwitch.h"
#include "common/NumUtils.h"

namespace {
class TRoundingSwitch : public IRoundingSwitch {
public:
    bool UseRoundN() override { return UseRoundNSwitch(); }
};
TRoundingSwitch g_rounding;
} // namespace

void RegisterAdminServices()
{
    TService<IRoundingSwitch>::Register(&g_rounding);
    RegisterEventLogServices();
}

void ReleaseAdminServices()
{
    TService<IRoundingSwitch>::Unregister(&g_rounding);
    ReleaseEventLogServices();
}
