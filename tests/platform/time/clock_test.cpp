#include <gtest/gtest.h>

#include "com/oledate.h"
#include "support/scoped_clock.h"
#include "time/systime.h"
#include "time/timevalue.h"

namespace {

// Every reader of the current time follows the time a test sets, and the real clock is back
// after the reset.
TEST(SettableClock, EveryTimeFunctionReadsTheSetTime) {
    const DWORD ticksBefore = GetTickCount();
    {
        orvtest::ScopedClock clock(2031, 3, 4, 5, 6, 7);
        SYSTEMTIME local{};
        GetLocalTime(&local);
        EXPECT_EQ(local.wYear, 2031);
        EXPECT_EQ(local.wMonth, 3);
        EXPECT_EQ(local.wDay, 4);
        EXPECT_EQ(local.wHour, 5);
        EXPECT_EQ(local.wMinute, 6);
        EXPECT_LE(local.wSecond, 8);

        const CTime now = CTime::GetCurrentTime();
        EXPECT_EQ(now.GetYear(), 2031);
        EXPECT_EQ(now.GetDay(), 4);
        EXPECT_EQ(now.GetHour(), 5);

        SYSTEMTIME utc{};
        GetSystemTime(&utc);
        FILETIME utcFile{}, localFile{}, converted{};
        SystemTimeToFileTime(&utc, &utcFile);
        SystemTimeToFileTime(&local, &localFile);
        LocalFileTimeToFileTime(&localFile, &converted);
        const auto diff = static_cast<long long>(orv::FileTimeToU64(converted) - orv::FileTimeToU64(utcFile));
        EXPECT_LT(diff > 0 ? diff : -diff, 20000000LL);  // within two seconds

        EXPECT_EQ(COleDateTime::GetCurrentTime().GetYear(), 2031);

        // A day later, the tick count has moved on by a day as well.
        const DWORD ticksSet = GetTickCount();
        orvtest::ScopedClock::Set(2031, 3, 5, 5, 6, 7);
        const DWORD moved = GetTickCount() - ticksSet;
        EXPECT_GE(moved, 86400000u - 2000u);
        EXPECT_LE(moved, 86400000u + 2000u);
    }
    SYSTEMTIME back{};
    GetLocalTime(&back);
    EXPECT_NE(back.wYear, 2031);
    EXPECT_LT(GetTickCount() - ticksBefore, 60000u);
}

// The set clock moves on at the real pace: a wait bounded by the tick count still ends.
TEST(SettableClock, MovesOnFromTheSetTime) {
    orvtest::ScopedClock clock(2030, 12, 31, 23, 59, 59);
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < 1100) Sleep(20);
    SYSTEMTIME local{};
    GetLocalTime(&local);
    EXPECT_EQ(local.wYear, 2031);
    EXPECT_EQ(local.wMonth, 1);
    EXPECT_EQ(local.wDay, 1);
}

}  // namespace
