#include <gtest/gtest.h>

#include <chrono>

#include "core_test_util.h"

#include "framework/core/date.h"
#include "framework/core/datetime.h"

namespace {

// Julian day number of a civil date, computed independently through the standard library
// (day 0 of the system clock, 1 January 1970, is Julian day 2440588).
long long ChronoDayNumber(int y, int m, int d) {
    using namespace std::chrono;
    const sys_days days{year{y} / month{static_cast<unsigned>(m)} / day{static_cast<unsigned>(d)}};
    return days.time_since_epoch().count() + 2440588LL;
}

}  // namespace

TEST(CDateDayNumber, MatchesTheCivilCalendarAcrossTheWholeRange) {
    using namespace std::chrono;
    const DWORD first = CDate(100, 1, 1).GetDayNumber();
    const DWORD last = CDate(9999, 12, 31).GetDayNumber();
    ASSERT_EQ(first, ChronoDayNumber(100, 1, 1));
    ASSERT_EQ(last, ChronoDayNumber(9999, 12, 31));
    int failures = 0;
    for (DWORD j = first; j <= last && failures < 5; ++j) {
        int y = 0, m = 0, d = 0;
        CDate::PartsFromDayNumber(j, y, m, d);
        const year_month_day ymd{sys_days{days{static_cast<long long>(j) - 2440588LL}}};
        if (y != static_cast<int>(ymd.year()) || m != static_cast<int>(static_cast<unsigned>(ymd.month())) ||
            d != static_cast<int>(static_cast<unsigned>(ymd.day())) || CDate(y, m, d).GetDayNumber() != j) {
            ADD_FAILURE() << "day number " << j << " gives " << y << "-" << m << "-" << d;
            ++failures;
        }
    }
}

TEST(CDateDayNumber, PinnedValues) {
    EXPECT_EQ(CDate(2000, 1, 1).GetDayNumber(), 2451545u);
    EXPECT_EQ(g_minDate.GetDayNumber(), 2396759u);
    EXPECT_EQ(g_maxDate.GetDayNumber(), 2488069u);
    EXPECT_EQ(g_minDate, CDate(1850, 1, 1));
    EXPECT_EQ(g_maxDate, CDate(2099, 12, 31));
    EXPECT_FALSE(g_minDate.IsNull());
    // The null date by the inverse formulas.
    int y = 0, m = 0, d = 0;
    CDate::PartsFromDayNumber(CDate::NullDayNumber, y, m, d);
    EXPECT_EQ(y, -4713);
    EXPECT_EQ(m, 11);
    EXPECT_EQ(d, 23);
}

TEST(CDateDayNumber, PartsAreNotCheckedButRollOver) {
    EXPECT_EQ(CDate(2024, 2, 31), CDate(2024, 3, 2));
    EXPECT_EQ(CDate(2024, 13, 1), CDate(2025, 1, 1));
    EXPECT_EQ(CDate(2024, 4, 31), CDate(2024, 5, 1));
    EXPECT_EQ(CDate(2024, 3, 1).GetDayBefore(), CDate(2024, 2, 29));
}

TEST(CDateDayNumber, TwoDigitYearRule) {
    struct Case { int in; int year; };
    const Case cases[] = {{0, 2000}, {1, 2001}, {24, 2024}, {25, 2025}, {26, 1926}, {49, 1949},
                          {99, 1999}, {100, 100}, {1850, 1850}, {2099, 2099}};
    for (const auto& c : cases) {
        EXPECT_EQ(CDate(c.in, 1, 1).GetYear(), c.year) << c.in;
        EXPECT_EQ(CDate(c.in, 1, 1), CDate(c.year, 1, 1)) << c.in;
    }
}

TEST(CDate, DefaultIsNullAndOrdersAfterEveryDate) {
    CDate d;
    EXPECT_TRUE(d.IsNull());
    EXPECT_EQ(d.GetDayNumber(), 0xFFFFFFFFu);
    EXPECT_GT(d, g_maxDate);
    EXPECT_GT(d, CDate(9999, 12, 31));
    EXPECT_LT(g_minDate, g_maxDate);
    EXPECT_EQ(d.GetValueString(), L"");
}

TEST(CDate, DaysInMonthFollowsTheLeapRule) {
    struct Case { int y, m, days; };
    const Case cases[] = {{2000, 2, 29}, {1900, 2, 28}, {2024, 2, 29}, {2023, 2, 28}, {2100, 2, 28},
                          {1600, 2, 29}, {2024, 1, 31}, {2024, 4, 30}, {2024, 12, 31}, {1850, 6, 30}};
    for (const auto& c : cases) EXPECT_EQ(CDate(c.y, c.m, 10).GetDaysInMonth(), c.days) << c.y << "-" << c.m;
}

TEST(CDateValueText, RoundTripsFromYear100To9999) {
    const DWORD first = CDate(100, 1, 1).GetDayNumber();
    const DWORD last = CDate(9999, 12, 31).GetDayNumber();
    int failures = 0;
    // Every day of the default range and of the leap-rule years, a stride elsewhere.
    for (DWORD j = first; j <= last && failures < 5;) {
        const CDate d = CDate::FromDayNumber(j);
        CDate back;
        back.SetValueString(d.GetValueString());
        if (back != d) {
            ADD_FAILURE() << "day number " << j << " text " << CStringA(d.GetValueString()).GetString();
            ++failures;
        }
        const bool dense = (j >= CDate(1800, 1, 1).GetDayNumber() && j <= CDate(2101, 1, 1).GetDayNumber());
        j += dense ? 1 : 13;
    }
    EXPECT_EQ(CDate(2024, 3, 5).GetValueString(), L"20240305");
    EXPECT_EQ(CDate(100, 1, 2).GetValueString(), L"01000102");
}

TEST(CDateValueText, DatesPastYear9999AreTheLatestValueTextNeverNull) {
    // Written: 31 December 9999, which reads back as itself.
    const CDate late[] = {CDate(10000, 1, 1), CDate(9999, 12, 32), CDate(12345, 6, 7)};
    for (const CDate& d : late) {
        EXPECT_EQ(d.GetValueString(), L"99991231") << d.GetYear();
        CDate back;
        back.SetValueString(d.GetValueString());
        EXPECT_EQ(back, CDate(9999, 12, 31));
    }
    // Read: parts that roll over past the year 9999.
    for (const wchar_t* text : {L"99999999", L"99991232", L"99991301"}) {
        CDate d;
        d.SetValueString(text);
        EXPECT_EQ(d, CDate(9999, 12, 31)) << CStringA(text).GetString();
    }
    CDateTime dt;
    dt.SetValueString(L"99999999 12:00:00");
    EXPECT_EQ(dt.GetValueString(), L"99991231 12:00:00");
}

TEST(CDateValueText, SetValueStringCases) {
    struct Case { const wchar_t* text; DWORD expected; };
    const Case cases[] = {
        {L"20240305", CDate(2024, 3, 5).GetDayNumber()},
        {L"20240305 14:30:00", CDate(2024, 3, 5).GetDayNumber()},  // extra characters are ignored
        {L"20240000", CDate::NullDayNumber},                         // day part 0
        {L"20240005", CDate::NullDayNumber},                         // month part 0
        {L"00000305", CDate::NullDayNumber},                         // year part 0
        {L"2024011", CDate::NullDayNumber},                          // seven characters
        {L"", CDate::NullDayNumber},
        {L"00250101", CDate(2025, 1, 1).GetDayNumber()},  // year 25 by the two-digit rule
        {L"00260101", CDate(1926, 1, 1).GetDayNumber()},
        {L"20240231", CDate(2024, 3, 2).GetDayNumber()},  // rolls over
        {L"2024a305", CDate::NullDayNumber},               // month part "a3" has no leading number
        {L"20243a05", CDate(2024, 3, 5).GetDayNumber()},   // month part "3a" reads 3
    };
    for (const auto& c : cases) {
        CDate d(2000, 1, 1);
        d.SetValueString(c.text);
        EXPECT_EQ(d.GetDayNumber(), c.expected) << CStringA(c.text).GetString();
    }
    CDate d(2000, 1, 1);
    d.SetValueString(nullptr);
    EXPECT_TRUE(d.IsNull());
}

TEST(CDateFormat, PatternTable) {
    const CDate march5(2024, 3, 5);
    struct Case { const wchar_t* pattern; const wchar_t* expected; };
    const Case cases[] = {
        {L"%y", L"24"},
        {L"%B %d", L"March 5"},
        {L"%D.%M.%Y", L"05.03.2024"},
        {L"%b", L"Mar"},
        {L"%d/%m", L"5/3"},
        {L"%Y%M%D", L"20240305"},
        {L"100%%", L"100%"},
        {L"%q", L"q"},
        {L"x%", L"x%"},
        {L"plain", L"plain"},
        {L"", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(march5.Format(c.pattern), c.expected) << CStringA(c.pattern).GetString();
    EXPECT_EQ(CDate(12, 12, 31).Format(L"%B %Y"), L"December 2012");
    EXPECT_EQ(CDate(999, 1, 1).Format(L"%Y %y"), L"0999 99");
}
