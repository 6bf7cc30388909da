#include "common/ConfigAccess.h"

namespace {
std::shared_ptr<IConfigParams>& Registered()
{
    static std::shared_ptr<IConfigParams> params;
    return params;
}
}  // namespace

void SetConfigParams(std::shared_ptr<IConfigParams> params)
{
    Registered() = std::move(params);
}

IConfigParams* ConfigParams()
{
    return Registered().get();
}

bool ReadConfigInteger(const QString& designation, int& value)
{
    IConfigParams* p = ConfigParams();
    return p && p->GetInteger(designation, value);
}

bool ReadConfigString(const QString& designation, QString& value)
{
    IConfigParams* p = ConfigParams();
    return p && p->GetString(designation, value);
}
