// Seconds since 1970 of a local date and time, for callers that must not throw.
#pragma once

#include "time/timevalue.h"

// Seconds since 1970-01-01 00:00 UTC of a local date and time (the C library decides whether
// daylight time applies), negative before 1970; unlike the CTime constructor it never throws.
// false when a part is out of range (month 1..12, day 1..31, hour 0..23, minute and second
// 0..59, year 1..9999) or the C library cannot build the time.
ORV_PLATFORM_API bool LocalPartsToSeconds(int year, int month, int day, int hour, int minute, int second,
                                          __time64_t& seconds) noexcept;
