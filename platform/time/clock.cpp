#include "time/clock.h"

#include <atomic>
#include <time.h>

namespace {

// Nanoseconds added to the real clock; the tick shift follows it.
std::atomic<long long> g_shiftNs{0};

long long RealNs() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

}  // namespace

namespace orv {

void SetClockTime(long long unixSeconds) { g_shiftNs.store(unixSeconds * 1000000000LL - RealNs()); }

void ResetClock() { g_shiftNs.store(0); }

timespec ClockNow() {
    const long long ns = RealNs() + g_shiftNs.load();
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(ns >= 0 ? ns / 1000000000LL : -((-ns + 999999999LL) / 1000000000LL));
    ts.tv_nsec = static_cast<long>(ns - static_cast<long long>(ts.tv_sec) * 1000000000LL);
    return ts;
}

long long ClockTickShiftMs() { return g_shiftNs.load() / 1000000LL; }

}  // namespace orv
