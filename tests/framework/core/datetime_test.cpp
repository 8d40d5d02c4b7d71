#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>

#include "framework/core/datetime.h"
#include "framework/core/strhelpers.h"
#include "core_test_util.h"

namespace {

using orvtest::RaisedBy;
constexpr HRESULT kFail = orvtest::kEFail;

class TimeZoneScope {
public:
    explicit TimeZoneScope(const char* tz) {
        const char* old = std::getenv("TZ");
        m_had = old != nullptr;
        if (old) m_old = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~TimeZoneScope() {
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool m_had = false;
    std::string m_old;
};

}  // namespace

TEST(SplitTimeText, Table) {
    struct Case { const wchar_t* text; int h, m, s; };
    const Case cases[] = {
        {L"7", 7, -1, -1},
        {L"07:5x", 7, 5, -1},
        {L"a7:30", -1, 30, -1},
        {L"12:30:45", 12, 30, 45},
        {L"12:30 PM", 12, 30, -1},
        {L"12:30:4x", 12, 30, 4},
        {L"12:x0", 12, -1, -1},
        {L":30", -1, 30, -1},
        {L"", -1, -1, -1},
        {L"2 PM", -1, -1, -1},   // the first two characters "2 " end in a blank
        {L"02 PM", 2, -1, -1},
        {L"123", 12, -1, -1},    // without a colon only one or two characters
        {L"1 2:00", 1, 0, -1},   // hour part "1 2": first and last are digits
        {L"7a:00", -1, 0, -1},
        {L"10:20:30:40", 10, 20, 30},
    };
    for (const auto& c : cases) {
        int h = 99, m = 99, s = 99;
        SplitTimeText(c.text, h, m, s);
        EXPECT_EQ(h, c.h) << CStringA(c.text).GetString();
        EXPECT_EQ(m, c.m) << CStringA(c.text).GetString();
        EXPECT_EQ(s, c.s) << CStringA(c.text).GetString();
    }
}

TEST(ParseTimeValue, AcceptsRefusesAndRaises) {
    TimeZoneScope tz("UTC");
    CTime t(1980, 1, 1, 9, 9, 9);
    const CTime before = t;
    EXPECT_FALSE(ParseTimeValue(L"24:00", t));
    EXPECT_FALSE(ParseTimeValue(L"x", t));
    EXPECT_FALSE(ParseTimeValue(L"", t));
    EXPECT_EQ(t, before);
    EXPECT_TRUE(ParseTimeValue(L"23:59:59", t));
    EXPECT_EQ(t, CTime(1980, 1, 1, 23, 59, 59));
    EXPECT_TRUE(ParseTimeValue(L"7", t));
    EXPECT_EQ(t, CTime(1980, 1, 1, 7, 0, 0));
    EXPECT_EQ(RaisedBy([&] { ParseTimeValue(L"12:60", t); }), kFail);
    EXPECT_EQ(RaisedBy([&] { ParseTimeValue(L"12:00:61", t); }), kFail);
}

TEST(CDateTime, NullValueAndValueText) {
    TimeZoneScope tz("Europe/Berlin");
    CDateTime dt;
    EXPECT_TRUE(dt.IsNull());
    EXPECT_EQ(dt.GetValueString(), L"");
    EXPECT_EQ(dt.GetHour(), 0);
    EXPECT_EQ(dt.GetTimeOfDay(), CTime(1980, 1, 1, 0, 0, 0));

    dt.SetValueString(L"20240305 14:30:15");
    EXPECT_EQ(dt.GetValueString(), L"20240305 14:30:15");
    EXPECT_EQ(dt.GetDay(), 5);
    EXPECT_EQ(dt.GetMinute(), 30);

    // An unreadable time keeps the previous time of day; the date is still set.
    dt.SetValueString(L"20240306 25:00");
    EXPECT_EQ(dt.GetValueString(), L"20240306 14:30:15");
    // Without a blank the time becomes 00:00:00.
    dt.SetValueString(L"20240307");
    EXPECT_EQ(dt.GetValueString(), L"20240307 00:00:00");
    dt.SetValueString(L"20240307 7:5");
    EXPECT_EQ(dt.GetValueString(), L"20240307 07:05:00");
    dt.SetValueString(nullptr);
    EXPECT_TRUE(dt.IsNull());
    EXPECT_EQ(dt.GetTimeOfDay(), CTime(1980, 1, 1, 0, 0, 0));
    dt.SetValueString(L"2024 12:00");  // date part too short
    EXPECT_TRUE(dt.IsNull());
}

TEST(CDateTime, ValueTextsRoundTripOverYearsAndTimes) {
    TimeZoneScope tz("America/New_York");
    for (int year : {1850, 1899, 1900, 1970, 1999, 2000, 2024, 2038, 2039, 2099}) {
        for (const wchar_t* time : {L"00:00:00", L"02:30:00", L"12:00:01", L"23:59:59"}) {
            CString text;
            text.Format(L"%04d0229 %s", year, time);
            CDateTime dt;
            dt.SetValueString(text);
            CDateTime back;
            back.SetValueString(dt.GetValueString());
            EXPECT_EQ(back, dt) << CStringA(text).GetString();
            EXPECT_EQ(back.GetValueString().Mid(9), CString(time));
        }
    }
}

TEST(CDateTime, SettersRebuildAndRollOver) {
    TimeZoneScope tz("UTC");
    CDateTime dt;
    dt.SetValueString(L"20240131 10:20:30");
    dt.SetMonth(2);  // 31 February 2024 is 2 March 2024
    EXPECT_EQ(dt.GetValueString(), L"20240302 10:20:30");
    dt.SetDay(0);  // day 0 is the last day of the month before
    EXPECT_EQ(dt.GetValueString(), L"20240229 10:20:30");
    dt.SetYear(25);
    EXPECT_EQ(dt.GetValueString(), L"20250301 10:20:30");
    dt.SetHour(23);
    dt.SetMinute(0);
    dt.SetSecond(59);
    EXPECT_EQ(dt.GetValueString(), L"20250301 23:00:59");
    EXPECT_EQ(RaisedBy([&] { dt.SetHour(24); }), kFail);
    EXPECT_EQ(RaisedBy([&] { dt.SetMinute(60); }), kFail);
    EXPECT_EQ(RaisedBy([&] { dt.SetSecond(-1); }), kFail);
    EXPECT_EQ(dt.GetValueString(), L"20250301 23:00:59");
}

TEST(CDateTime, ComparesByDateThenTime) {
    TimeZoneScope tz("UTC");
    CDateTime a, b, null;
    a.SetValueString(L"20240305 23:00:00");
    b.SetValueString(L"20240306 01:00:00");
    EXPECT_LT(a, b);
    b.SetValueString(L"20240305 22:59:59");
    EXPECT_GT(a, b);
    EXPECT_GT(null, a);  // the null date orders after every date
}

TEST(CDateTime, FromCTimeTakesLocalParts) {
    TimeZoneScope tz("Asia/Tokyo");
    const CTime t(static_cast<__time64_t>(1709647200));  // 2024-03-05 14:00:00 UTC
    CDateTime dt(t);
    EXPECT_EQ(dt.GetValueString(), L"20240305 23:00:00");
    EXPECT_EQ(CDate(t), CDate(2024, 3, 5));
    EXPECT_EQ(GetTimePart(t), CTime(1980, 1, 1, 23, 0, 0));
}

TEST(CurrentTime, TextsMatchTheClock) {
    const CTime now = GetCurrentLocalTime();
    wchar_t buffer[9] = {};
    const CString date = GetCurrentDateText(buffer, TRUE);
    CString expected;
    expected.Format(L"%d%.2d%.2d", now.GetYear(), now.GetMonth(), now.GetDay());
    if (date != expected) GTEST_SKIP() << "midnight passed during the test";
    EXPECT_EQ(GetTodayDate().GetValueString(), date);
    EXPECT_EQ(CString(buffer).GetLength(), 5);
    EXPECT_EQ(buffer[2], L':');
    const CString withSeconds = GetCurrentTimeText(FALSE);
    EXPECT_EQ(withSeconds.GetLength(), 8);
    EXPECT_EQ(withSeconds[5], L':');
    CString formatted;
    FormatCTime(CTime(2024, 3, 5, 14, 30, 0), formatted, "%Y-%m-%d %H:%M");
    EXPECT_EQ(formatted, L"2024-03-05 14:30");
}
