// Sets the platform's clock for the life of the object and puts the real clock back after.
#pragma once

#include "time/clock.h"
#include "time/localseconds.h"

namespace orvtest {

class ScopedClock {
public:
    // The clock reads this local date and time (seconds at the given value, milliseconds 0).
    ScopedClock(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
        Set(year, month, day, hour, minute, second);
    }
    ~ScopedClock() { orv::ResetClock(); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

    static void Set(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
        __time64_t seconds = 0;
        LocalPartsToSeconds(year, month, day, hour, minute, second, seconds);
        orv::SetClockTime(seconds);
    }
};

}  // namespace orvtest
