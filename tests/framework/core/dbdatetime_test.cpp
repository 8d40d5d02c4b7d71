#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "base/winerror.h"
#include "core_test_util.h"
#include "framework/core/dbdatetime.h"
#include "regional_fixture.h"

namespace {

using orvtest::TimeZoneScope;


CDBDateTime At(int y, int mo, int d, int h, int mi, int s, LPCTSTR format) {
    return CDBDateTime(COleDateTime(y, mo, d, h, mi, s), format);
}

CString Formatted(const CDBDateTime& v, LPCTSTR format, BOOL expected = TRUE) {
    CString text = L"stale";
    EXPECT_EQ(v.FormatValue(text, format), expected);
    return text;
}

::testing::AssertionResult HasValue(const CDBDateTime& v, int y, int mo, int d, int h, int mi, int s) {
    const COleDateTime& t = v.m_value;
    if (t.GetStatus() == COleDateTime::valid && t.GetYear() == y && t.GetMonth() == mo && t.GetDay() == d &&
        t.GetHour() == h && t.GetMinute() == mi && t.GetSecond() == s)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "value is " << CStringA(t.Format(L"%Y-%m-%d %H:%M:%S")).GetString()
                                         << " status " << t.GetStatus();
}

}  // namespace

TEST(DBDateTimeSeconds, TimeMarkerAtTheEpochOneHourEast) {
    TimeZoneScope tz("CET-1");  // one hour east of UTC, no daylight saving
    EXPECT_EQ(Formatted(At(1970, 1, 1, 1, 0, 0, L""), L"%TIME"), L"0");
    EXPECT_EQ(Formatted(At(2024, 3, 5, 15, 30, 0, L""), L"%TIME"), L"1709649000");
    EXPECT_EQ(Formatted(At(2024, 3, 5, 15, 30, 0, L""), L"prefix %TIME suffix"), L"1709649000");
}

TEST(DBDateTimeSeconds, FormatsAndParsesAfter2038) {
    TimeZoneScope tz("UTC");
    struct Case { int y, mo, d, h, mi, s; const wchar_t* seconds; };
    const Case cases[] = {
        {2038, 1, 19, 3, 14, 7, L"2147483647"},
        {2038, 1, 19, 3, 14, 8, L"2147483648"},  // the first second a 32-bit count cannot hold
        {2040, 1, 1, 0, 0, 0, L"2208988800"},
        {2106, 2, 7, 6, 28, 16, L"4294967296"},
        {2999, 12, 31, 23, 59, 59, L"32503679999"},
    };
    for (const wchar_t* format : {L"%TIME", L"%TIME_TO_LOCAL"}) {
        for (const auto& c : cases) {
            EXPECT_EQ(Formatted(At(c.y, c.mo, c.d, c.h, c.mi, c.s, L""), format), c.seconds);
            CDBDateTime read(COleDateTime(), format);
            EXPECT_TRUE(read.ParseValue(c.seconds));
            EXPECT_TRUE(HasValue(read, c.y, c.mo, c.d, c.h, c.mi, c.s)) << CStringA(c.seconds).GetString();
        }
    }
}

TEST(DBDateTimeSeconds, DatesBefore1970AreNegativeSecondsBothWays) {
    TimeZoneScope tz("UTC");
    struct Case { int y, mo, d, h, mi, s; const wchar_t* seconds; };
    const Case cases[] = {
        {1969, 12, 31, 23, 0, 0, L"-3600"},
        {1969, 12, 31, 23, 59, 59, L"-1"},  // the C library's failure value, a valid time here
        {1900, 1, 1, 0, 0, 0, L"-2208988800"},
        {1850, 6, 1, 0, 0, 0, L"-3773779200"},
        {100, 1, 1, 0, 0, 0, L"-59011459200"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CStringA(c.seconds).GetString());
        CString text;
        ASSERT_NO_THROW(EXPECT_TRUE(At(c.y, c.mo, c.d, c.h, c.mi, c.s, L"").FormatValue(text, L"%TIME")));
        EXPECT_EQ(text, c.seconds);
        CDBDateTime read(COleDateTime(), L"%TIME");
        EXPECT_TRUE(read.ParseValue(c.seconds));
        EXPECT_TRUE(HasValue(read, c.y, c.mo, c.d, c.h, c.mi, c.s));
    }
    // Under "%TIME_TO_LOCAL" a date before 1601 cannot be moved to UTC: a failed conversion.
    TimeZoneScope east("CET-1");
    CString text = L"stale";
    EXPECT_FALSE(At(1500, 1, 1, 0, 0, 0, L"").FormatValue(text, L"%TIME_TO_LOCAL"));
    EXPECT_EQ(text, L"");
}

TEST(DBDateTimeSeconds, NonDigitTextIsRefused) {
    TimeZoneScope tz("UTC");
    CDBDateTime v = At(2024, 3, 5, 14, 30, 0, L"%TIME");
    for (const wchar_t* text : {L"", L"12a", L"-", L"--5", L"+5", L"- 5", L" 12", L"1.5", L"99999999999999999999999",
                                L"-99999999999999999999999"}) {
        EXPECT_FALSE(v.ParseValue(text)) << CStringA(text).GetString();
        EXPECT_TRUE(HasValue(v, 2024, 3, 5, 14, 30, 0));
    }
    EXPECT_TRUE(v.ParseValue(L"0"));
    EXPECT_TRUE(HasValue(v, 1970, 1, 1, 0, 0, 0));
}

TEST(DBDateTimeSeconds, TimeToLocalRoundTripsAwayFromTheChanges) {
    for (const char* zone : {"Europe/Berlin", "America/New_York", "Australia/Sydney", "Asia/Tokyo"}) {
        TimeZoneScope tz(zone);
        struct Case { int y, mo, d, h, mi, s; };
        const Case cases[] = {{2024, 1, 15, 12, 0, 0}, {2024, 7, 1, 14, 0, 0},  {2024, 3, 30, 23, 59, 59},
                              {2024, 11, 3, 5, 0, 0},  {1999, 12, 31, 23, 0, 0}, {2045, 7, 1, 8, 30, 15}};
        for (const auto& c : cases) {
            const CDBDateTime local = At(c.y, c.mo, c.d, c.h, c.mi, c.s, L"");
            const CString text = Formatted(local, L"%TIME_TO_LOCAL");
            CDBDateTime back(COleDateTime(), L"%TIME_TO_LOCAL");
            EXPECT_TRUE(back.ParseValue(text));
            EXPECT_TRUE(HasValue(back, c.y, c.mo, c.d, c.h, c.mi, c.s)) << zone << " " << CStringA(text).GetString();
        }
    }
    // The stored count is the UTC wall time read as local time.
    TimeZoneScope tz("Europe/Berlin");
    EXPECT_EQ(Formatted(At(2024, 7, 1, 14, 0, 0, L""), L"%TIME_TO_LOCAL"), L"1719828000");
    EXPECT_EQ(Formatted(At(2024, 7, 1, 14, 0, 0, L""), L"%TIME"), L"1719835200");
}

TEST(DBDateTimeUtc, AroundDaylightSavingChanges) {
    struct Case {
        const char* zone;
        int y, mo, d, h, mi, s;        // local
        int uy, umo, ud, uh, umi, us;  // UTC
    };
    const Case cases[] = {
        // Europe/Berlin: daylight time from the last Sunday of March 02:00, to the last Sunday
        // of October 03:00.
        {"Europe/Berlin", 2024, 3, 31, 1, 59, 59, 2024, 3, 31, 0, 59, 59},
        {"Europe/Berlin", 2024, 3, 31, 3, 0, 0, 2024, 3, 31, 1, 0, 0},
        {"Europe/Berlin", 2024, 10, 27, 2, 30, 0, 2024, 10, 27, 0, 30, 0},
        {"Europe/Berlin", 2024, 10, 27, 3, 0, 0, 2024, 10, 27, 2, 0, 0},
        {"Europe/Berlin", 2024, 12, 31, 23, 30, 0, 2024, 12, 31, 22, 30, 0},
        {"Europe/Berlin", 2041, 7, 1, 0, 30, 0, 2041, 6, 30, 22, 30, 0},
        // America/New_York: second Sunday of March 02:00 to first Sunday of November 02:00.
        {"America/New_York", 2024, 3, 10, 1, 59, 0, 2024, 3, 10, 6, 59, 0},
        {"America/New_York", 2024, 3, 10, 3, 0, 0, 2024, 3, 10, 7, 0, 0},
        {"America/New_York", 2024, 11, 3, 0, 59, 0, 2024, 11, 3, 4, 59, 0},
        {"America/New_York", 2024, 11, 3, 2, 0, 0, 2024, 11, 3, 7, 0, 0},
        // Australia/Sydney (southern order): daylight time from the first Sunday of October.
        {"Australia/Sydney", 2024, 1, 15, 12, 0, 0, 2024, 1, 15, 1, 0, 0},
        {"Australia/Sydney", 2024, 7, 15, 12, 0, 0, 2024, 7, 15, 2, 0, 0},
        {"Australia/Sydney", 2024, 10, 6, 3, 0, 0, 2024, 10, 5, 16, 0, 0},
        {"Australia/Sydney", 2024, 10, 6, 1, 59, 0, 2024, 10, 5, 15, 59, 0},
        // No daylight saving.
        {"Asia/Tokyo", 2024, 7, 1, 9, 0, 0, 2024, 7, 1, 0, 0, 0},
        {"UTC", 2024, 7, 1, 9, 0, 0, 2024, 7, 1, 9, 0, 0},
    };
    for (const auto& c : cases) {
        TimeZoneScope tz(c.zone);
        CDBDateTime v = At(c.y, c.mo, c.d, c.h, c.mi, c.s, L"%Y");
        SYSTEMTIME utc{};
        ASSERT_TRUE(v.ConvertLocalToUtc(&utc)) << c.zone;
        EXPECT_TRUE(HasValue(v, c.uy, c.umo, c.ud, c.uh, c.umi, c.us))
            << c.zone << " " << c.y << "-" << c.mo << "-" << c.d << " " << c.h << ":" << c.mi;
        EXPECT_EQ(utc.wYear, c.uy);
        EXPECT_EQ(utc.wDay, c.ud);
        EXPECT_EQ(utc.wHour, c.uh);
        EXPECT_EQ(v.m_format, L"");  // the converted record has no format
    }
    TimeZoneScope tz("Europe/Berlin");
    CDBDateTime invalid = At(2024, 2, 30, 0, 0, 0, L"%Y");
    EXPECT_FALSE(invalid.ConvertLocalToUtc(nullptr));
    EXPECT_EQ(invalid.m_format, L"%Y");
}

TEST(DBDateTimeText, FormatsWithLibraryFormats) {
    struct Case { const wchar_t* format; const wchar_t* text; };
    const Case cases[] = {
        {L"%Y-%m-%d %H:%M:%S", L"2024-03-05 14:30:09"},
        {L"%d.%m.%Y", L"05.03.2024"},
        {L"%Y%m%d", L"20240305"},
        {L"%H:%M", L"14:30"},
        {L"", L""},
    };
    const CDBDateTime v = At(2024, 3, 5, 14, 30, 9, L"");
    for (const auto& c : cases) EXPECT_EQ(Formatted(v, c.format), c.text) << CStringA(c.format).GetString();

    CDBDateTime null;
    null.m_value.SetStatus(COleDateTime::null);
    EXPECT_EQ(Formatted(null, L"%Y-%m-%d"), L"");
    EXPECT_EQ(Formatted(null, L"%TIME"), L"");
    // An invalid value is a failed conversion, not the text "Invalid DateTime".
    CDBDateTime invalid = At(2024, 2, 30, 0, 0, 0, L"");
    ASSERT_EQ(invalid.m_value.GetStatus(), COleDateTime::invalid);
    EXPECT_EQ(Formatted(invalid, L"%Y-%m-%d", FALSE), L"");
    EXPECT_EQ(Formatted(invalid, L"%TIME", FALSE), L"");
    EXPECT_EQ(Formatted(invalid, L"%TIME_TO_LOCAL", FALSE), L"");
}

class DBDateTimeParse : public ::testing::Test {
protected:
    void SetUp() override { orvtest::ClearRegionalSettings(); }
    void TearDown() override { orvtest::ClearRegionalSettings(); }
};

TEST_F(DBDateTimeParse, ColumnFormatSettlesDayAndMonth) {
    // The locale's own conversion reads month first; the column format says day first.
    CDBDateTime v(COleDateTime(), L"%d.%m.%Y");
    EXPECT_TRUE(v.ParseValue(L"05.03.2024"));
    EXPECT_TRUE(HasValue(v, 2024, 3, 5, 0, 0, 0));
    EXPECT_TRUE(v.ParseValue(L"05.03.2024 14:30:15"));
    EXPECT_TRUE(HasValue(v, 2024, 3, 5, 14, 30, 15));
    CDBDateTime iso(COleDateTime(), L"%Y-%m-%d %H:%M:%S");
    EXPECT_TRUE(iso.ParseValue(L"2024-03-05 14:30:09"));
    EXPECT_TRUE(HasValue(iso, 2024, 3, 5, 14, 30, 9));
    CDBDateTime monthFirst(COleDateTime(), L"");
    EXPECT_TRUE(monthFirst.ParseValue(L"3/5/2024 2:30:00 PM"));
    EXPECT_TRUE(HasValue(monthFirst, 2024, 3, 5, 14, 30, 0));
}

TEST_F(DBDateTimeParse, DigitRuleWhenTheLocaleCannotRead) {
    struct Case { const wchar_t* text; int y, mo, d, h, mi, s; };
    const Case cases[] = {
        {L"20240305143000", 2024, 3, 5, 14, 30, 0},
        {L"20240305", 2024, 3, 5, 0, 0, 0},
        {L"2024 0305 143015", 2024, 3, 5, 14, 30, 15},  // blanks are left out
    };
    for (const auto& c : cases) {
        CDBDateTime v(COleDateTime(), L"");
        EXPECT_TRUE(v.ParseValue(c.text)) << CStringA(c.text).GetString();
        EXPECT_TRUE(HasValue(v, c.y, c.mo, c.d, c.h, c.mi, c.s)) << CStringA(c.text).GetString();
    }
}

TEST_F(DBDateTimeParse, UnreadableTextLeavesAnInvalidValue) {
    for (const wchar_t* text : {L"not a date", L"1234567", L"2024131599"}) {
        CDBDateTime v = At(2024, 3, 5, 0, 0, 0, L"");
        EXPECT_FALSE(v.ParseValue(text)) << CStringA(text).GetString();
        EXPECT_EQ(v.m_value.GetStatus(), COleDateTime::invalid) << CStringA(text).GetString();
    }
}

TEST_F(DBDateTimeParse, TypedDateTimeWithTheApplicationMask) {
    orvtest::ApplyRegionalSettings({L"dd.MM.yyyy", L".", L"1", ""});
    CDBDateTime v(COleDateTime(), L"");
    EXPECT_TRUE(v.ParseValue(L"5.3.2024 14.30"));
    EXPECT_TRUE(HasValue(v, 2024, 3, 5, 14, 30, 0));
}
