#include "admin/AdminServices.h"

#include "admin/EventLog.h"
#include "admin/RoundSwitch.h"
#include "common/NumUtils.h"

void RegisterAdminServices()
{
    SetUseRoundNSource(&UseRoundNSwitch);
    RegisterEventLogServices();
}
