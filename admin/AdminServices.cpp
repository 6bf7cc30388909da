#include "admin/AdminServices.h"

#include "admin/AdmUser.h"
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
    RegisterLogonUsers();
}

void ReleaseAdminServices()
{
    TService<IRoundingSwitch>::Unregister(&g_rounding);
    ReleaseEventLogServices();
    ReleaseLogonUsers();
}
