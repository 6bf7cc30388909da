/*
 * Names the system's zone in TZ unless TZ is already set, even to nothing.
 */
#include "platform/LocalTime.h"

#include <QtGlobal>

#include <ctime>

void PinLocalTimeZone()
{
    if (qEnvironmentVariableIsSet("TZ"))
        return;
    qputenv("TZ", ":/etc/localtime");
    tzset();
}
