/*
 * Reads configuration parameters through the registered reader, and lets callers supply a fallback
 * for undeclared ones.
 */
#include "common/ConfigAccess.h"

bool ReadConfigInteger(const QString& designation, int& value)
{
    return TService<IConfigParams>::Get().GetInteger(designation, value);
}

bool ReadConfigString(const QString& designation, QString& value)
{
    return TService<IConfigParams>::Get().GetString(designation, value);
}

bool ReadConfigIntegerOr(const QString& designation, int& value, int fallback)
{
    try {
        return ReadConfigInteger(designation, value);
    } catch (const EUnknownConfigParam&) {
        // Only an undeclared designation gets here. A declared one without a value returns false
        // above, and the fallback is not used.
        value = fallback;
        return true;
    }
}

bool ReadConfigStringOr(const QString& designation, QString& value, const QString& fallback)
{
    try {
        return ReadConfigString(designation, value);
    } catch (const EUnknownConfigParam&) {
        value = fallback;
        return true;
    }
}
