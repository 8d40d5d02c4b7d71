#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "base/winerror.h"
#include "com/comtypes.h"
#include "time/systime.h"
#include "base/exceptions.h"
#include "time/timevalue.h"
#include "support/systime_builder.h"

namespace {

using orvtest::St;

std::string Text(const SYSTEMTIME& st) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", st.wYear, st.wMonth, st.wDay, st.wHour,
                  st.wMinute, st.wSecond, st.wMilliseconds);
    return buf;
}

// Runs a test under a fixed TZ and restores the previous one afterwards.
class ZoneTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (m_had) setenv("TZ", m_old.c_str(), 1); else unsetenv("TZ");
        tzset();
    }
    void Zone(const char* tz) {
        if (!m_saved) {
            const char* old = std::getenv("TZ");
            m_had = old != nullptr;
            if (old) m_old = old;
            m_saved = true;
        }
        setenv("TZ", tz, 1);
        tzset();
    }

private:
    bool m_saved = false, m_had = false;
    std::string m_old;
};

TEST(SystemTimeTest, RoundTripsThroughFileTime) {
    struct Case {
        SYSTEMTIME st;
        ULONGLONG ticks;  // 0 = not checked
        int dayOfWeek;
    } cases[] = {
        {St(1601, 1, 1), 0ULL, 1},
        {St(1601, 1, 1, 0, 0, 0, 1), 10000ULL, 1},
        {St(1970, 1, 1), orv::kFileTimeUnixEpoch, 4},
        {St(1900, 3, 1), 0, 4},
        {St(2000, 1, 1), 125911584000000000ULL, 6},
        {St(2000, 2, 29, 12, 30, 15, 250), 0, 2},
        {St(2024, 2, 29, 23, 59, 59, 999), 0, 4},
        {St(2038, 1, 19, 3, 14, 8), 0, 2},
        {St(2100, 3, 1), 0, 1},
        {St(2400, 2, 29), 0, 2},
        {St(30827, 12, 31, 23, 59, 59, 999), 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Text(c.st));
        FILETIME ft{};
        ASSERT_TRUE(SystemTimeToFileTime(&c.st, &ft));
        if (c.ticks || c.st.wYear == 1601) {
            EXPECT_EQ(orv::FileTimeToU64(ft), c.ticks);
        }
        SYSTEMTIME back{};
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
        EXPECT_EQ(Text(back), Text(c.st));
        if (c.dayOfWeek >= 0) {
            EXPECT_EQ(back.wDayOfWeek, c.dayOfWeek);
        }
    }
    // Consecutive days differ by exactly one day of ticks across leap days.
    FILETIME a, b;
    SYSTEMTIME feb28 = St(2024, 2, 28), mar1 = St(2024, 3, 1);
    ASSERT_TRUE(SystemTimeToFileTime(&feb28, &a));
    ASSERT_TRUE(SystemTimeToFileTime(&mar1, &b));
    EXPECT_EQ(orv::FileTimeToU64(b) - orv::FileTimeToU64(a), 2ULL * 86400 * 10000000);
    EXPECT_EQ(CompareFileTime(&a, &b), -1);
    EXPECT_EQ(CompareFileTime(&b, &a), 1);
    EXPECT_EQ(CompareFileTime(&a, &a), 0);
}

TEST(SystemTimeTest, RefusesInvalidParts) {
    SYSTEMTIME bad[] = {St(1600, 12, 31), St(1900, 2, 29), St(2023, 2, 29), St(2024, 13, 1), St(2024, 0, 1),
                        St(2024, 4, 31),  St(2024, 1, 0),  St(2024, 1, 1, 24), St(2024, 1, 1, 0, 60),
                        St(2024, 1, 1, 0, 0, 60), St(2024, 1, 1, 0, 0, 0, 1000), St(30828, 1, 1)};
    for (const SYSTEMTIME& st : bad) {
        SCOPED_TRACE(Text(st));
        FILETIME ft{};
        SetLastError(0);
        EXPECT_FALSE(SystemTimeToFileTime(&st, &ft));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    FILETIME tooBig = orv::U64ToFileTime(0x8000000000000000ULL);
    SYSTEMTIME st;
    EXPECT_FALSE(FileTimeToSystemTime(&tooBig, &st));
    EXPECT_FALSE(SystemTimeToFileTime(nullptr, &tooBig));
}

TEST(SystemTimeTest, ClocksAgree) {
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    SYSTEMTIME st;
    GetSystemTime(&st);
    FILETIME ft2;
    ASSERT_TRUE(SystemTimeToFileTime(&st, &ft2));
    LONGLONG diff = static_cast<LONGLONG>(orv::FileTimeToU64(ft2)) - static_cast<LONGLONG>(orv::FileTimeToU64(ft));
    EXPECT_LT(diff < 0 ? -diff : diff, 10LL * 10000000);
    // the same clock as the C library's (a second may pass between the two readings)
    const auto seconds = static_cast<long long>((orv::FileTimeToU64(ft) - orv::kFileTimeUnixEpoch) / 10000000);
    EXPECT_LE(std::llabs(seconds - static_cast<long long>(std::time(nullptr))), 2);

    ULONGLONG t0 = GetTickCount64();
    Sleep(20);
    ULONGLONG t1 = GetTickCount64();
    EXPECT_GE(t1 - t0, 20u);
    EXPECT_LT(t1 - t0, 5000u);
    // the 32-bit count is the low half of the 64-bit one; it is read second, so it may be a little ahead
    const DWORD low = static_cast<DWORD>(GetTickCount64());
    const DWORD later = GetTickCount();
    EXPECT_LE(static_cast<DWORD>(later - low), 1000u);
}

struct ZoneCase {
    const char* tz;
    LONG bias, daylightBias;
    SYSTEMTIME daylightDate, standardDate;  // week-n/day rules; wMonth 0 = none
};

TEST_F(ZoneTest, TimeZoneInformationDescribesTheRules) {
    auto rule = [](int month, int week, int dow, int hour) {
        SYSTEMTIME r{};
        r.wMonth = static_cast<WORD>(month);
        r.wDay = static_cast<WORD>(week);
        r.wDayOfWeek = static_cast<WORD>(dow);
        r.wHour = static_cast<WORD>(hour);
        return r;
    };
    ZoneCase cases[] = {
        {"Europe/Amsterdam", -60, -60, rule(3, 5, 0, 2), rule(10, 5, 0, 3)},
        {"America/New_York", 300, -60, rule(3, 2, 0, 2), rule(11, 1, 0, 2)},
        {"Australia/Sydney", -600, -60, rule(10, 1, 0, 2), rule(4, 1, 0, 3)},
        {"UTC", 0, 0, SYSTEMTIME{}, SYSTEMTIME{}},
        {"Asia/Kolkata", -330, 0, SYSTEMTIME{}, SYSTEMTIME{}},
    };
    for (const ZoneCase& c : cases) {
        SCOPED_TRACE(c.tz);
        Zone(c.tz);
        TIME_ZONE_INFORMATION tzi;
        DWORD id = GetTimeZoneInformation(&tzi);
        EXPECT_EQ(tzi.Bias, c.bias);
        EXPECT_EQ(tzi.StandardBias, 0);
        EXPECT_EQ(tzi.DaylightBias, c.daylightBias);
        for (auto [got, want] : {std::pair{tzi.DaylightDate, c.daylightDate}, std::pair{tzi.StandardDate, c.standardDate}}) {
            EXPECT_EQ(got.wYear, 0);
            EXPECT_EQ(got.wMonth, want.wMonth);
            EXPECT_EQ(got.wDay, want.wDay);
            EXPECT_EQ(got.wDayOfWeek, want.wDayOfWeek);
            EXPECT_EQ(got.wHour, want.wHour);
            EXPECT_EQ(got.wMinute, 0);
        }
        if (c.daylightDate.wMonth == 0) {
            EXPECT_EQ(id, TIME_ZONE_ID_UNKNOWN);
        } else {
            std::time_t now = std::time(nullptr);
            std::tm tm{};
            localtime_r(&now, &tm);
            EXPECT_EQ(id, tm.tm_isdst > 0 ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD);
        }
    }
    Zone("Europe/Amsterdam");
    TIME_ZONE_INFORMATION tzi;
    GetTimeZoneInformation(&tzi);
    EXPECT_EQ(std::wstring(tzi.StandardName), L"CET");
    EXPECT_EQ(std::wstring(tzi.DaylightName), L"CEST");
}

// UTC -> local and back on both sides of the daylight-saving changes, through the
// machine's rules (NULL zone) and through the rules GetTimeZoneInformation describes.
TEST_F(ZoneTest, ConvertsAcrossDaylightSavingChanges) {
    struct Case {
        const char* tz;
        SYSTEMTIME utc, local;
    } cases[] = {
        {"Europe/Amsterdam", St(2024, 3, 31, 0, 59, 59), St(2024, 3, 31, 1, 59, 59)},
        {"Europe/Amsterdam", St(2024, 3, 31, 1, 0, 0), St(2024, 3, 31, 3, 0, 0)},
        {"Europe/Amsterdam", St(2024, 10, 27, 0, 59, 59), St(2024, 10, 27, 2, 59, 59)},
        {"Europe/Amsterdam", St(2024, 10, 27, 1, 0, 0), St(2024, 10, 27, 2, 0, 0)},
        {"Europe/Amsterdam", St(2024, 1, 15, 12, 0, 0, 125), St(2024, 1, 15, 13, 0, 0, 125)},
        {"Europe/Amsterdam", St(2100, 7, 1, 12, 0, 0), St(2100, 7, 1, 14, 0, 0)},
        {"America/New_York", St(2024, 3, 10, 6, 59, 0), St(2024, 3, 10, 1, 59, 0)},
        {"America/New_York", St(2024, 3, 10, 7, 0, 0), St(2024, 3, 10, 3, 0, 0)},
        {"America/New_York", St(2024, 11, 3, 5, 59, 0), St(2024, 11, 3, 1, 59, 0)},
        {"America/New_York", St(2024, 11, 3, 6, 0, 0), St(2024, 11, 3, 1, 0, 0)},
        {"America/New_York", St(2045, 1, 1, 5, 0, 0), St(2045, 1, 1, 0, 0, 0)},
        {"UTC", St(2024, 3, 31, 1, 0, 0), St(2024, 3, 31, 1, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tz) + " " + Text(c.utc));
        Zone(c.tz);
        TIME_ZONE_INFORMATION tzi;
        GetTimeZoneInformation(&tzi);
        for (const TIME_ZONE_INFORMATION* zone : {static_cast<const TIME_ZONE_INFORMATION*>(nullptr),
                                                 static_cast<const TIME_ZONE_INFORMATION*>(&tzi)}) {
            SYSTEMTIME local{}, utc{};
            ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(zone, &c.utc, &local));
            EXPECT_EQ(Text(local), Text(c.local));
            // The repeated hour after the autumn change reads back as daylight time.
            bool repeated = c.local.wMonth >= 10 && c.local.wHour == 1 && std::string(c.tz) == "America/New_York" &&
                            c.utc.wHour == 6;
            bool repeatedAms = std::string(c.tz) == "Europe/Amsterdam" && c.utc.wMonth == 10 && c.utc.wHour == 1;
            if (repeated || repeatedAms) continue;
            ASSERT_TRUE(TzSpecificLocalTimeToSystemTime(zone, &c.local, &utc));
            EXPECT_EQ(Text(utc), Text(c.utc));
        }
    }
}

TEST_F(ZoneTest, RefusesMalformedZoneRules) {
    TIME_ZONE_INFORMATION tzi{};
    tzi.Bias = -60;
    tzi.DaylightBias = -60;
    tzi.DaylightDate.wMonth = 3;
    tzi.DaylightDate.wDay = 6;  // week 6 does not exist
    tzi.StandardDate.wMonth = 10;
    tzi.StandardDate.wDay = 5;
    SYSTEMTIME utc = St(2024, 6, 1), local;
    SetLastError(0);
    EXPECT_FALSE(SystemTimeToTzSpecificLocalTime(&tzi, &utc, &local));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    tzi.DaylightDate.wDay = 5;
    tzi.StandardDate.wMonth = 0;  // a daylight rule without a standard rule
    EXPECT_FALSE(SystemTimeToTzSpecificLocalTime(&tzi, &utc, &local));
    tzi.StandardDate.wMonth = 10;
    ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(&tzi, &utc, &local));
    EXPECT_EQ(Text(local), "2024-06-01 02:00:00.000");
}

TEST_F(ZoneTest, LocalFileTimeUsesTheCurrentBias) {
    Zone("Etc/GMT-3");  // three hours east of UTC, no daylight saving
    SYSTEMTIME st = St(2030, 5, 6, 22, 30, 0, 5);
    FILETIME utc, local, back;
    ASSERT_TRUE(SystemTimeToFileTime(&st, &utc));
    ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
    EXPECT_EQ(orv::FileTimeToU64(local) - orv::FileTimeToU64(utc), 3ULL * 3600 * 10000000);
    ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
    EXPECT_EQ(orv::FileTimeToU64(back), orv::FileTimeToU64(utc));
    FILETIME zero{0, 0};
    Zone("Etc/GMT+3");
    EXPECT_FALSE(FileTimeToLocalFileTime(&zero, &local));

    SYSTEMTIME now{};
    GetLocalTime(&now);
    Zone("UTC");
    SYSTEMTIME nowUtc{};
    GetSystemTime(&nowUtc);
    FILETIME a, b;
    ASSERT_TRUE(SystemTimeToFileTime(&now, &a));
    ASSERT_TRUE(SystemTimeToFileTime(&nowUtc, &b));
    LONGLONG diff = static_cast<LONGLONG>(orv::FileTimeToU64(a)) - static_cast<LONGLONG>(orv::FileTimeToU64(b));
    EXPECT_NEAR(static_cast<double>(diff) / 1e7, -3 * 3600.0, 5.0);
}

HRESULT ThrownBy(int y, int mo, int d, int h, int mi, int s) {
    try {
        CTime t(y, mo, d, h, mi, s);
        return S_OK;
    } catch (const CAtlException& e) {
        return e.m_hr;
    }
}

TEST_F(ZoneTest, CTimeBuildsLocalTimesThroughTheCLibrary) {
    Zone("Europe/Amsterdam");
    EXPECT_EQ(CTime(1970, 1, 1, 1, 0, 0).GetTime(), 0);
    // 02:00-03:00 does not exist on 2024-03-31; the hour before and after is one hour apart.
    CTime before(2024, 3, 31, 1, 30, 0), after(2024, 3, 31, 3, 30, 0);
    EXPECT_EQ((after - before).GetTotalSeconds(), 3600);
    CTime winter(2024, 10, 27, 12, 0, 0), summer(2024, 10, 26, 12, 0, 0);
    EXPECT_EQ((winter - summer).GetTotalHours(), 25);
    EXPECT_EQ(CTime(2024, 7, 1, 12, 0, 0, 1).GetTime(), 1719828000);
    EXPECT_EQ(CTime(2024, 1, 1, 12, 0, 0, 0).GetTime(), 1704106800);

    // After 2038 everything still holds.
    CTime far(2045, 8, 17, 23, 4, 5);
    EXPECT_EQ(far.GetYear(), 2045);
    EXPECT_EQ(far.GetMonth(), 8);
    EXPECT_EQ(far.GetDay(), 17);
    EXPECT_EQ(far.GetHour(), 23);
    EXPECT_EQ(far.GetMinute(), 4);
    EXPECT_EQ(far.GetSecond(), 5);
    EXPECT_EQ(far.GetDayOfWeek(), 5);  // Thursday
    EXPECT_EQ(std::wstring(far.Format(L"%Y-%m-%d %H:%M:%S")), L"2045-08-17 23:04:05");
    EXPECT_EQ(std::wstring(far.FormatGmt(L"%Y-%m-%d %H:%M")), L"2045-08-17 21:04");
    EXPECT_GT(far.GetTime(), 0x7FFFFFFFLL);
    SYSTEMTIME st{};
    ASSERT_TRUE(far.GetAsSystemTime(st));
    EXPECT_EQ(Text(st), "2045-08-17 23:04:05.000");
    EXPECT_EQ(CTime(st).GetTime(), far.GetTime());
    std::tm gmt{};
    ASSERT_NE(far.GetGmtTm(&gmt), nullptr);
    EXPECT_EQ(gmt.tm_hour, 21);

    // FILETIME is UTC and becomes local time through the current bias.
    Zone("UTC");
    SYSTEMTIME utc = St(2040, 2, 29, 10, 11, 12);
    FILETIME ft;
    ASSERT_TRUE(SystemTimeToFileTime(&utc, &ft));
    CTime fromFt(ft);
    EXPECT_EQ(std::wstring(fromFt.FormatGmt(L"%Y%m%d %H%M%S")), L"20400229 101112");

    SYSTEMTIME old = St(1899, 12, 31);
    EXPECT_EQ(CTime(old).GetTime(), 0);
}

TEST_F(ZoneTest, CTimeRefusesPartsOutOfRange) {
    Zone("Europe/Amsterdam");
    struct Case {
        int y, mo, d, h, mi, s;
        HRESULT hr;
    } cases[] = {
        {2024, 13, 1, 0, 0, 0, E_FAIL}, {2024, 0, 1, 0, 0, 0, E_FAIL},  {2024, 1, 32, 0, 0, 0, E_FAIL},
        {2024, 1, 0, 0, 0, 0, E_FAIL},  {2024, 1, 1, 24, 0, 0, E_FAIL}, {2024, 1, 1, 0, 60, 0, E_FAIL},
        {2024, 1, 1, 0, 0, 60, E_FAIL}, {1969, 12, 31, 0, 0, 0, E_FAIL}, {1900, 1, 1, 0, 0, 0, E_FAIL},
        // Before 1970-01-01 00:00 UTC in this zone, and beyond the year 3000.
        {1970, 1, 1, 0, 30, 0, E_INVALIDARG}, {3001, 1, 1, 12, 0, 0, E_INVALIDARG},
        {2024, 2, 31, 0, 0, 0, S_OK},  // normalised by the C library to 2 March
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << "-" << c.mo << "-" << c.d << " " << c.h << ":" << c.mi << ":" << c.s);
        EXPECT_EQ(ThrownBy(c.y, c.mo, c.d, c.h, c.mi, c.s), c.hr);
    }
    EXPECT_EQ(CTime(2024, 2, 31, 0, 0, 0).GetDay(), 2);
}

TEST(TimeSpanTest, ArithmeticAndFormat) {
    CTimeSpan span(2, 3, 4, 5);
    EXPECT_EQ(span.GetTotalSeconds(), 2 * 86400 + 3 * 3600 + 4 * 60 + 5);
    EXPECT_EQ(span.GetDays(), 2);
    EXPECT_EQ(span.GetHours(), 3);
    EXPECT_EQ(span.GetMinutes(), 4);
    EXPECT_EQ(span.GetSeconds(), 5);
    EXPECT_EQ(span.GetTotalHours(), 51);
    EXPECT_EQ(std::wstring(span.Format(L"%D days %H:%M:%S %%")), L"2 days 03:04:05 %");
    CTime t(1000000000);
    EXPECT_EQ((t + span) - t, span);
    EXPECT_EQ((t + span) - span, t);
    CTime u = t;
    u += span;
    EXPECT_GT(u, t);
    u -= span;
    EXPECT_EQ(u, t);
    EXPECT_LT(CTimeSpan(-1), CTimeSpan(0));
    EXPECT_NEAR(static_cast<double>(CTime::GetCurrentTime().GetTime()), static_cast<double>(std::time(nullptr)), 2.0);
}

}  // namespace
