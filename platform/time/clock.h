// The machine's clock as every time function of the platform reads it: GetSystemTime,
// GetLocalTime, GetSystemTimeAsFileTime, CTime::GetCurrentTime, COleDateTime::GetCurrentTime
// and GetTickCount. A test sets it to a time of its choice; from then on the clock moves on
// from that time at the real clock's pace (so waits bounded by GetTickCount still end), until
// the test sets another time or resets it. GetTickCount moves by the same amount as the wall
// clock when a time is set; GetTickCount64 stays the machine's monotonic clock (the platform's
// own waits use it).
#pragma once

#include <ctime>

#include "base/wintypes.h"

namespace orv {

// From now on the clock reads `unixSeconds` (seconds since 1970-01-01 00:00 UTC), the
// milliseconds at 0, and moves on from there.
ORV_PLATFORM_API void SetClockTime(long long unixSeconds);
// The clock reads the machine's real time again.
ORV_PLATFORM_API void ResetClock();
// The clock's current reading (CLOCK_REALTIME shifted by the set time).
ORV_PLATFORM_API timespec ClockNow();
// The shift of GetTickCount in milliseconds (0 while no time is set).
ORV_PLATFORM_API long long ClockTickShiftMs();

}  // namespace orv
