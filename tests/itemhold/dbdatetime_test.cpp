// The item module's date-time values: value kinds, seconds markers, digit fallbacks and the
// regional masks, in two time zones and under two regional settings.
#include <gtest/gtest.h>

#include <string>

#include "framework/core/core_test_util.h"
#include "framework/core/regional_fixture.h"
#include "itemhold/dbdatetime.h"

namespace {

using itemhold::kDateAndTime;
using itemhold::kDateOnly;
using itemhold::kTimeOnly;
using orvtest::RegionalSettings;

struct Zone {
    const char* tz;
    int winterHours;  // offset from UTC in January
    int summerHours;  // offset from UTC in July
    const char* name;
};

const Zone kCentralEurope{"CET-1CEST,M3.5.0,M10.5.0/3", 1, 2, "CET"};
const Zone kUsEastern{"EST5EDT,M3.2.0,M11.1.0", -5, -4, "EST"};
const RegionalSettings kDayMonthYear{L"dd.MM.yyyy", L".", L"1", "DMY"};
const RegionalSettings kMonthDayYear12h{L"M/d/yyyy", L":", L"0", "MDY12h"};

struct DateTimeSetting {
    Zone zone;
    RegionalSettings regional;
};

::testing::AssertionResult Holds(const ::CDBDateTime& v, int y, int mo, int d, int h, int mi, int s) {
    const COleDateTime& t = v.m_value;
    if (t.GetStatus() == COleDateTime::valid && t.GetYear() == y && t.GetMonth() == mo && t.GetDay() == d &&
        t.GetHour() == h && t.GetMinute() == mi && t.GetSecond() == s)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "value is " << CStringA(t.Format(L"%Y-%m-%d %H:%M:%S")).GetString()
                                         << " status " << t.GetStatus();
}

class ItemDateTime : public ::testing::TestWithParam<DateTimeSetting> {
protected:
    void SetUp() override { orvtest::ApplyRegionalSettings(GetParam().regional); }
    void TearDown() override { orvtest::ClearRegionalSettings(); }
    bool DayMonthYear() const { return std::string(GetParam().regional.name) == "DMY"; }
    orvtest::TimeZoneScope m_zone{GetParam().zone.tz};
};

itemhold::CDBDateTime Parsed(LPCTSTR text, int kind, LPCTSTR format, BOOL expected) {
    itemhold::CDBDateTime v(COleDateTime(2001, 2, 3, 4, 5, 6), format);
    EXPECT_EQ(v.ParseValue(text, kind), expected) << CStringA(text).GetString() << " kind " << kind;
    return v;
}

TEST_P(ItemDateTime, DigitTextsAfterTheConversionRefusesThem) {
    struct Case { const wchar_t* text; int kind; int y, mo, d, h, mi, s; };
    const Case cases[] = {
        {L"1430", kTimeOnly, 1899, 12, 30, 14, 30, 0},
        {L"143015", kTimeOnly, 1899, 12, 30, 14, 30, 15},
        {L"14 30", kTimeOnly, 1899, 12, 30, 14, 30, 0},  // blanks go before the digits are read
        {L"20240305", kDateOnly, 2024, 3, 5, 0, 0, 0},
        {L"2024030514", kDateOnly, 2024, 3, 5, 0, 0, 0},  // cut to the date
        {L"2024 03 05", kDateOnly, 2024, 3, 5, 0, 0, 0},
        {L"20240305", kDateAndTime, 2024, 3, 5, 0, 0, 0},
        {L"202403051430", kDateAndTime, 2024, 3, 5, 14, 30, 0},
        {L"20240305143015", kDateAndTime, 2024, 3, 5, 14, 30, 15},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(Holds(Parsed(c.text, c.kind, L"", TRUE), c.y, c.mo, c.d, c.h, c.mi, c.s))
            << CStringA(c.text).GetString() << " kind " << c.kind;
    // Ten digits shape to "YYYY-MM-DD HH", an hour without minutes, which no reader takes.
    EXPECT_EQ(Parsed(L"2024030514", kDateAndTime, L"", FALSE).m_value.GetStatus(), COleDateTime::invalid);
}

TEST_P(ItemDateTime, KindsKeepOnlyTheirPartOfAConvertedText) {
    EXPECT_TRUE(Holds(Parsed(L"2024-03-05 14:30:15", kDateAndTime, L"", TRUE), 2024, 3, 5, 14, 30, 15));
    EXPECT_TRUE(Holds(Parsed(L"2024-03-05 14:30:15", kDateOnly, L"", TRUE), 2024, 3, 5, 0, 0, 0));
    EXPECT_TRUE(Holds(Parsed(L"2024-03-05 14:30:15", kTimeOnly, L"", TRUE), 1899, 12, 30, 14, 30, 15));
    EXPECT_TRUE(Holds(Parsed(L"2:30 PM", kTimeOnly, L"", TRUE), 1899, 12, 30, 14, 30, 0));
}

TEST_P(ItemDateTime, TheFormatsDateMaskWinsOverTheConvertedDate) {
    // The conversion reads 05.03.2024 month first (3 May); the column's mask says 5 March.
    EXPECT_TRUE(Holds(Parsed(L"05.03.2024 10:30", kDateAndTime, L"%d.%m.%Y", TRUE), 2024, 3, 5, 10, 30, 0));
    EXPECT_TRUE(Holds(Parsed(L"05.03.2024 10:30", kDateOnly, L"%d.%m.%Y", TRUE), 2024, 3, 5, 0, 0, 0));
    // A time-only value does not look at the date mask.
    EXPECT_TRUE(Holds(Parsed(L"05.03.2024 10:30", kTimeOnly, L"%d.%m.%Y", TRUE), 1899, 12, 30, 10, 30, 0));
}

TEST_P(ItemDateTime, TypedTextsFollowTheRegionalMasks) {
    // Texts the conversion refuses, read by the application's masks.
    if (DayMonthYear()) {
        EXPECT_TRUE(Holds(Parsed(L"14.30", kTimeOnly, L"", TRUE), 1899, 12, 30, 14, 30, 0));
        EXPECT_TRUE(Holds(Parsed(L"5.3.24 14.30", kDateAndTime, L"", TRUE), 2024, 3, 5, 14, 30, 0));
    } else {
        // Under a ":" time separator the minutes after "." are not read.
        EXPECT_TRUE(Holds(Parsed(L"14.30", kTimeOnly, L"", TRUE), 1899, 12, 30, 14, 0, 0));
        const itemhold::CDBDateTime v = Parsed(L"5.3.24 14.30", kDateAndTime, L"", FALSE);
        EXPECT_EQ(v.m_value.GetStatus(), COleDateTime::invalid);
    }
}

TEST_P(ItemDateTime, UnreadableTextsLeaveAnInvalidValue) {
    itemhold::CDBDateTime mismatch = Parsed(L"no date", kDateAndTime, L"", FALSE);
    EXPECT_EQ(mismatch.m_value.GetStatus(), COleDateTime::invalid);
    EXPECT_EQ(mismatch.m_value.m_dt, 0.0);
    itemhold::CDBDateTime overflow = Parsed(L"1/1/10000", kDateOnly, L"", FALSE);
    EXPECT_EQ(overflow.m_value.GetStatus(), COleDateTime::invalid);
    EXPECT_EQ(overflow.m_value.m_dt, -1.0);
    for (int kind : {kDateAndTime, kTimeOnly, kDateOnly})
        EXPECT_EQ(Parsed(L"", kind, L"", FALSE).m_value.GetStatus(), COleDateTime::invalid) << kind;
}

TEST_P(ItemDateTime, SecondsMarkersByKind) {
    const Zone& zone = GetParam().zone;
    // 2024-03-05 23:00:00 UTC: the next day one hour east of UTC, the same day in the west.
    const wchar_t* seconds = L"1709679600";
    const int localHour = (23 + zone.winterHours + 24) % 24;
    const int localDay = 23 + zone.winterHours >= 24 ? 6 : 5;
    EXPECT_TRUE(Holds(Parsed(seconds, kDateAndTime, L"%TIME", TRUE), 2024, 3, localDay, localHour, 0, 0));
    EXPECT_TRUE(Holds(Parsed(seconds, kDateOnly, L"%TIME", TRUE), 2024, 3, localDay, 0, 0, 0));
    EXPECT_TRUE(Holds(Parsed(seconds, kTimeOnly, L"%TIME", TRUE), 1899, 12, 30, localHour, 0, 0));

    // Before 1970 the count is negative: 1969-12-31 23:00:00 UTC.
    const int hourBefore = (23 + zone.winterHours + 24) % 24;
    const int dayBefore = 23 + zone.winterHours >= 24 ? 1 : 31;
    EXPECT_TRUE(Holds(Parsed(L"-3600", kDateAndTime, L"%TIME", TRUE), dayBefore == 1 ? 1970 : 1969,
                      dayBefore == 1 ? 1 : 12, dayBefore, hourBefore, 0, 0));

    // Only digits after one "-": anything else is refused before a conversion, the value unchanged.
    for (const wchar_t* text : {L"", L"-", L"--5", L"+5", L"12a", L" 12", L"1.5", L"99999999999999999999"}) {
        for (const wchar_t* format : {L"%TIME", L"x %TIME_TO_LOCAL"}) {
            const itemhold::CDBDateTime v = Parsed(text, kDateAndTime, format, FALSE);
            EXPECT_TRUE(Holds(v, 2001, 2, 3, 4, 5, 6)) << CStringA(text).GetString();
        }
    }
    // A count of seconds beyond the dates a value holds (after the year 9999) is no value.
    for (int kind : {kDateAndTime, kTimeOnly, kDateOnly}) {
        const itemhold::CDBDateTime v = Parsed(L"202488888880305", kind, L"%TIME", FALSE);
        EXPECT_EQ(v.m_value.GetStatus(), COleDateTime::invalid) << kind;
    }
}

TEST_P(ItemDateTime, TimeToLocalRoundTripsWithTheFormatter) {
    // A summer and a winter value, written as seconds and read back by kind.
    struct Case { int mo, d, h; };
    for (const Case& c : {Case{7, 1, 12}, Case{1, 15, 23}}) {
        const ::CDBDateTime written(COleDateTime(2024, c.mo, c.d, c.h, 45, 10), L"");
        CString text;
        ASSERT_TRUE(written.FormatValue(text, L"%TIME_TO_LOCAL"));
        EXPECT_TRUE(Holds(Parsed(text, kDateAndTime, L"%TIME_TO_LOCAL", TRUE), 2024, c.mo, c.d, c.h, 45, 10));
        EXPECT_TRUE(Holds(Parsed(text, kDateOnly, L"%TIME_TO_LOCAL", TRUE), 2024, c.mo, c.d, 0, 0, 0));
        EXPECT_TRUE(Holds(Parsed(text, kTimeOnly, L"%TIME_TO_LOCAL", TRUE), 1899, 12, 30, c.h, 45, 10));
    }
}

TEST_P(ItemDateTime, UtcToLocalByTheZonesRules) {
    const Zone& zone = GetParam().zone;
    ::CDBDateTime summer(COleDateTime(2024, 7, 1, 12, 0, 0), L"%Y");
    ASSERT_TRUE(summer.UtcToLocal());
    EXPECT_TRUE(Holds(summer, 2024, 7, 1, 12 + zone.summerHours, 0, 0));
    EXPECT_TRUE(summer.m_format.IsEmpty());
    ::CDBDateTime winter(COleDateTime(2024, 1, 15, 12, 0, 0), L"");
    ASSERT_TRUE(winter.UtcToLocal());
    EXPECT_TRUE(Holds(winter, 2024, 1, 15, 12 + zone.winterHours, 0, 0));

    ::CDBDateTime invalid(COleDateTime(2024, 1, 15, 12, 0, 0), L"%Y");
    invalid.m_value.SetStatus(COleDateTime::invalid);
    const double before = invalid.m_value.m_dt;
    EXPECT_FALSE(invalid.UtcToLocal());
    EXPECT_EQ(invalid.m_value.m_dt, before);
    EXPECT_EQ(invalid.m_format, L"%Y");
}

INSTANTIATE_TEST_SUITE_P(ZonesAndRegions, ItemDateTime,
                         ::testing::Values(DateTimeSetting{kCentralEurope, kDayMonthYear},
                                           DateTimeSetting{kCentralEurope, kMonthDayYear12h},
                                           DateTimeSetting{kUsEastern, kDayMonthYear}, DateTimeSetting{kUsEastern, kMonthDayYear12h}),
                         [](const ::testing::TestParamInfo<DateTimeSetting>& info) {
                             return std::string(info.param.zone.name) + "_" + info.param.regional.name;
                         });

}  // namespace
