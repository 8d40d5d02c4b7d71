// SYSTEMTIME for the automation date functions, until the time family's own declaration
// is available (same name, layout and meaning: calendar parts, wDayOfWeek 0 = Sunday).
#pragma once

#include "base/wintypes.h"

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
typedef SYSTEMTIME* PSYSTEMTIME;
typedef SYSTEMTIME* LPSYSTEMTIME;
