#include "common/ConfigAccess.h"

bool ReadConfigInteger(const QString& designation, int& value)
{
    return TService<IConfigParams>::Get().GetInteger(designation, value);
}

bool ReadConfigString(const QString& designation, QString& value)
{
    return TService<IConfigParams>::Get().GetString(designation, value);
}
