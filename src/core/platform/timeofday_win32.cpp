/*
 * Gives the local time of day in milliseconds since midnight.
 */
#include "core/runclock.h"

#include <windows.h>

std::int32_t TimeOfDayMs()
{
    SYSTEMTIME local {};
    GetLocalTime(&local);
    return local.wHour * 3600000 + local.wMinute * 60000 + local.wSecond * 1000
        + local.wMilliseconds;
}
