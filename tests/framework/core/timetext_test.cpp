#include <gtest/gtest.h>

#include "core_test_util.h"

#include <cstdlib>
#include <ctime>

#include "framework/core/datemask.h"
#include "framework/core/timetext.h"
#include "regional_fixture.h"

using orvtest::ApplyRegionalSettings;
using orvtest::RegionalSettings;

namespace {

CTime At(int h, int m, int s) { return CTime(1980, 1, 1, h, m, s); }

}  // namespace

TEST(NormalizeTimeText, Table) {
    struct Case { const wchar_t* typed; const wchar_t* mask; const wchar_t* expected; };
    const Case cases[] = {
        {L"2:30 PM", L"HH:MM", L"14:30"},
        {L"2:30 pm", L"HH:MM", L"02:30"},      // lower-case marks are not recognised
        {L"12:15 AM", L"HH:MM", L"00:15"},
        {L"0:15 PM", L"HH:MM", L"12:15"},
        {L"12:00 PM", L"HH:MM", L"12:00"},
        {L"11:59 PM", L"HH:MM", L"23:59"},
        {L"7.5", L"HH.MM.SS", L"07:05:00"},
        {L"02 PM", L"HH:MM", L"14:00"},
        {L"24:00", L"HH:MM", L""},
        {L"23:60", L"HH:MM", L""},
        {L"23:59:60", L"HH:MM:SS", L""},
        {L"23:59:60", L"HH:MM", L"23:59"},
        {L"23:59:59", L"HH:MM:SS", L"23:59:59"},
        {L"7", L"HH:MM:SS", L"07:00:00"},
        {L"7", L"HH:MM", L"07:00"},
        {L"7:30", L"HH:MM:S", L"07:30:00"},   // one S: seconds written, not read
        {L"7:30:15", L"HH:MM:S", L"07:30:00"},
        {L"2 PM", L"HH:MM", L""},              // no hour: not 11:00
        {L":30 PM", L"HH:MM", L""},
        {L":30", L"HH:MM", L""},
        {L"ab", L"HH:MM", L""},
        {L"", L"HH:MM", L""},
        {L"13:00 AM", L"HH:MM", L"01:00"},
        {L"7:5x", L"HH:MM", L"07:05"},
    };
    for (const auto& c : cases) {
        CString out = L"stale";
        const CString result = NormalizeTimeText(out, c.typed, c.mask, nullptr, nullptr, nullptr);
        EXPECT_EQ(result, c.expected) << CStringA(c.typed).GetString() << " / " << CStringA(c.mask).GetString();
        EXPECT_EQ(out, result);
    }
}

TEST(NormalizeTimeText, BoundsAndTimeOutput) {
    const CTime low = At(8, 0, 0), high = At(17, 0, 0);
    CString out;
    CTime time;
    EXPECT_EQ(NormalizeTimeText(out, L"9:15", L"HH:MM", &low, &high, &time), L"09:15");
    EXPECT_EQ(time, At(9, 15, 0));
    // The time is written also when a bound then refuses it.
    EXPECT_EQ(NormalizeTimeText(out, L"7:59", L"HH:MM", &low, &high, &time), L"");
    EXPECT_EQ(time, At(7, 59, 0));
    EXPECT_EQ(NormalizeTimeText(out, L"17:00", L"HH:MM", &low, &high, &time), L"17:00");
    EXPECT_EQ(NormalizeTimeText(out, L"17:01", L"HH:MM", &low, &high, nullptr), L"");
}

TEST(TimeText, ParseAndValidate) {
    CTime t = At(1, 2, 3);
    EXPECT_TRUE(ParseTimeText(t, L"14:30:15", L"HH:MM:SS", FALSE));
    EXPECT_EQ(t, At(14, 30, 15));
    EXPECT_TRUE(ParseTimeText(t, L"14:30:15", L"HH:MM:SS", TRUE));  // seconds not wanted
    EXPECT_EQ(t, At(14, 30, 0));
    EXPECT_FALSE(ParseTimeText(t, L"25:00", L"HH:MM", FALSE));
    EXPECT_FALSE(ParseTimeText(t, L"", L"HH:MM", FALSE));
    EXPECT_EQ(t, At(14, 30, 0));

    struct Case { const wchar_t* typed; BOOL valid; };
    const Case cases[] = {{L"", TRUE}, {L"abc", TRUE}, {L": PM", TRUE}, {L"25:00", FALSE},
                          {L"12:34", TRUE}, {L"2 PM", FALSE}, {L"12:61", FALSE}};
    for (const auto& c : cases)
        EXPECT_EQ(ValidateTimeText(c.typed, L"HH:MM", nullptr, nullptr), c.valid) << CStringA(c.typed).GetString();
    const CTime low = At(8, 0, 0);
    EXPECT_FALSE(ValidateTimeText(L"7:00", L"HH:MM", &low, nullptr));
}

TEST(TimeText, FormatTimeValueTable) {
    struct Case { const wchar_t* value; const wchar_t* mask; const wchar_t* text; };
    const Case cases[] = {
        {L"13:05:09", L"HH:MM:SS AM", L"01:05:09PM"},
        {L"00:30", L"HH:MM AM", L"00:30AM"},
        {L"12:00", L"HH:MM AM", L"12:00PM"},
        {L"11:59", L"HH:MM AM", L"11:59AM"},
        {L"13:05:09", L"HH:MM:SS", L"13:05:09"},
        {L"13:05:09", L"HH:MM", L"13:05"},
        {L"13:05", L"HH.MM.SS", L"13.05.00"},
        {L"13", L"HH:MM", L"13:00"},           // no minutes: shown as 00
        {L"13", L"HH:MM:SS AM", L"01:00:00PM"},
        {L"x", L"HH:MM", L""},
        {L"", L"HH:MM", L""},
        {L"0905", L"HHMM", L"09:00"},          // no separator in the mask: ":"
    };
    for (const auto& c : cases) {
        CString out = L"stale";
        EXPECT_EQ(FormatTimeValue(out, c.value, c.mask), c.text) << CStringA(c.value).GetString();
        EXPECT_EQ(out, c.text);
    }
    CString out;
    EXPECT_EQ(FormatTimeWithMask(At(13, 5, 9), out, L"HH:MM:SS", TRUE), L"13:05");
    EXPECT_EQ(FormatTimeWithMask(At(13, 5, 9), out, L"HH:MM:SS AM", FALSE), L"01:05:09PM");
}

TEST(DateTimeText, ParseDateTimeTextTable) {
    struct Case { const wchar_t* typed; const wchar_t* mask; BOOL ok; const wchar_t* value; };
    const Case cases[] = {
        {L"05/03/2024 14:30", L"DD/MM/YYYY HH:NN", TRUE, L"20240305 14:30:00"},
        {L"5/3/2024 14:30", L"DD/MM/YYYY HH:NN", TRUE, L"20240305 14:30:00"},
        {L"5/3/2024", L"DD/MM/YYYY HH:NN", FALSE, nullptr},
        {L"5/3/2024 2:30 PM", L"DD/MM/YYYY HH:NN AM", TRUE, L"20240305 14:30:00"},
        {L"05/03/2024 14:30:15", L"DD/MM/YYYY HH:NN:SS", TRUE, L"20240305 14:30:15"},
        {L"3/5/24 1:02:03", L"MM/DD/YYYY HH:NN:SS", TRUE, L"20240305 01:02:03"},
        {L"5/3/2024 25:00", L"DD/MM/YYYY HH:NN", FALSE, nullptr},
        {L"32/3/2024 10:00", L"DD/MM/YYYY HH:NN", FALSE, nullptr},
        {L"05032024-14:30", L"DDMMYYYY-HH:NN", TRUE, L"20240305 14:30:00"},
        {L"05032024-1430", L"DDMMYYYY-HH:NN", TRUE, L"20240305 14:00:00"},  // "1430" reads as hour 14
        {L"5/3/2024 14:30", L"HH:NN DD/MM/YYYY", FALSE, nullptr},  // "HH" at the start: no split
        {L"5/3/2024 14:30", L"DD/MM/YYYY", FALSE, nullptr},        // no "HH" at all
    };
    for (const auto& c : cases) {
        CDateTime dt;
        dt.SetValueString(L"19990101 01:01:01");
        EXPECT_EQ(ParseDateTimeText(dt, c.typed, c.mask, FALSE), c.ok)
            << CStringA(c.typed).GetString() << " / " << CStringA(c.mask).GetString();
        EXPECT_EQ(dt.GetValueString(), c.value ? CString(c.value) : CString(L"19990101 01:01:01"));
    }
    CDateTime dt;
    EXPECT_TRUE(ParseDateTimeText(dt, L"05/03/2024 14:30:15", L"DD/MM/YYYY HH:NN:SS", TRUE));
    EXPECT_EQ(dt.GetValueString(), L"20240305 14:30:00");
}

TEST(DateTimeText, ValidateDateTimeTextBounds) {
    CDateTime low, high;
    low.SetValueString(L"20240305 08:00:00");
    high.SetValueString(L"20240305 17:00:00");
    const wchar_t* mask = L"DD/MM/YYYY HH:NN";
    EXPECT_TRUE(ValidateDateTimeText(L"5/3/2024 12:00", mask, TRUE, &low, &high));
    EXPECT_FALSE(ValidateDateTimeText(L"5/3/2024 07:59", mask, TRUE, &low, &high));
    EXPECT_FALSE(ValidateDateTimeText(L"5/3/2024 17:01", mask, TRUE, &low, &high));
    EXPECT_FALSE(ValidateDateTimeText(L"4/3/2024 23:00", mask, TRUE, &low, &high));  // date first
    EXPECT_TRUE(ValidateDateTimeText(L"6/3/2024 01:00", mask, TRUE, &low, nullptr));
    EXPECT_FALSE(ValidateDateTimeText(L"6/3/2024", mask, TRUE, nullptr, nullptr));
}

TEST(DateTimeText, FormatWithMaskTable) {
    CDateTime dt;
    dt.SetValueString(L"20240305 12:30:00");
    struct Case { const wchar_t* mask; BOOL withoutSeconds; const wchar_t* text; };
    const Case cases[] = {
        {L"DD/MM/YYYY HH:NN AM", FALSE, L"05/03/2024 00:30 PM"},
        {L"D/M/YY H:NN", FALSE, L"5/3/24 12:30"},
        {L"DD/MM/YYYY HH:NN:SS", TRUE, L"05/03/2024 12:30"},
        {L"DD/MM/YYYY HH:NN:SS", FALSE, L"05/03/2024 12:30:00"},
        {L"dd.mm.yyyy hh.nn.ss am", FALSE, L"05.03.2024 00.30.00 PM"},
        {L"YYYYMMDDHHNNSS", FALSE, L"20240305123000"},
        {L"YYY-M-D", FALSE, L"2024-3-5"},
        {L"DD/MM/YYYY HH:NN XX", FALSE, L"05/03/2024 12:30 XX"},
        {L"SS", TRUE, L""},
    };
    for (const auto& c : cases) {
        CString out = L"stale";
        EXPECT_TRUE(dt.FormatWithMask(out, c.mask, c.withoutSeconds));
        EXPECT_EQ(out, c.text) << CStringA(c.mask).GetString();
    }
    dt.SetValueString(L"20240305 09:05:07");
    CString out;
    dt.FormatWithMask(out, L"DD/MM/YYYY H:NN AM", FALSE);
    EXPECT_EQ(out, L"05/03/2024 9:05 AM");
    CDateTime null;
    out = L"kept";
    EXPECT_FALSE(null.FormatWithMask(out, L"DD/MM/YYYY", FALSE));
    EXPECT_EQ(out, L"kept");
}

TEST(DateTimeText, NormalizeDateTimeMaskTable) {
    struct Case { const wchar_t* mask; BOOL withoutSeconds; const wchar_t* result; };
    const Case cases[] = {
        {L"d/m/yy h:n am", FALSE, L"DD/MM/YYYY HH:NN AM"},
        {L"D/M/YY H:N:S", TRUE, L"DD/MM/YYYY HH:NN:S"},
        {L"D/M/YY H:N:S", FALSE, L"DD/MM/YYYY HH:NN:SS"},
        {L"DD/MM/YYYY HH:NN:SS", FALSE, L"DD/MM/YYYY HH:NN:SS"},
    };
    for (const auto& c : cases) {
        CString m = c.mask;
        EXPECT_TRUE(NormalizeDateTimeMask(m, c.withoutSeconds));
        EXPECT_EQ(m, c.result) << CStringA(c.mask).GetString();
    }
}

// Typed times and date-times with the masks left to the regional settings: a 24-hour
// day-month-year setting and a 12-hour month-day-year setting.
struct RegionalTimeCase {
    RegionalSettings regional;
    const wchar_t* typedTime;
    const wchar_t* timeValue;  // NormalizeTimeText with the default time mask
    const wchar_t* shownTime;  // FormatTimeValue of 13:05:09 with the default mask
    const wchar_t* typedDateTime;
    const wchar_t* dateTimeValue;  // ParseDateTimeText with the application's mask
    const wchar_t* shownDateTime;  // CDateTime::FormatWithMask of 5 March 2024 13:05:09
};

class TimeTextUnderRegional : public ::testing::TestWithParam<RegionalTimeCase> {
protected:
    void SetUp() override { ApplyRegionalSettings(GetParam().regional); }
    void TearDown() override { orvtest::ClearRegionalSettings(); }
};

TEST_P(TimeTextUnderRegional, NormalizeParseFormat) {
    const RegionalTimeCase& c = GetParam();
    CString out;
    EXPECT_EQ(NormalizeTimeText(out, c.typedTime, L"", nullptr, nullptr, nullptr), c.timeValue);
    EXPECT_EQ(FormatTimeValue(out, L"13:05:09", L""), c.shownTime);
    CDateTime dt;
    const BOOL ok = ParseDateTimeText(dt, c.typedDateTime, L"", FALSE);
    EXPECT_EQ(ok, *c.dateTimeValue ? TRUE : FALSE);
    EXPECT_EQ(dt.GetValueString(), c.dateTimeValue);
    dt.SetValueString(L"20240305 13:05:09");
    EXPECT_TRUE(dt.FormatWithMask(out, L"", FALSE));
    EXPECT_EQ(out, c.shownDateTime);
}

namespace {
const RegionalSettings kDmy24{L"dd.MM.yyyy", L":", L"1", "DMY24h"};
const RegionalSettings kMdy12{L"M/d/yyyy", L".", L"0", "MDY12h"};
}  // namespace

INSTANTIATE_TEST_SUITE_P(
    Settings, TimeTextUnderRegional,
    ::testing::Values(
        RegionalTimeCase{kDmy24, L"14:30", L"14:30:00", L"13:05:09", L"05.03.2024 14:30:15", L"20240305 14:30:15",
                         L"05.03.2024 13:05:09"},
        RegionalTimeCase{kDmy24, L"2:30 PM", L"14:30:00", L"13:05:09", L"05.3.2024 9:05", L"20240305 09:05:00",
                         L"05.03.2024 13:05:09"},
        RegionalTimeCase{kDmy24, L"25:00", L"", L"13:05:09", L"3/5/2024 14:30", L"", L"05.03.2024 13:05:09"},
        RegionalTimeCase{kMdy12, L"2.30 PM", L"14:30:00", L"01.05.09PM", L"3/5/2024 2.30.15 PM", L"20240305 14:30:15",
                         L"3/5/2024 01.05.09 PM"},
        RegionalTimeCase{kMdy12, L"12.15 AM", L"00:15:00", L"01.05.09PM", L"3/5/2024 12.15.00 AM", L"20240305 00:15:00",
                         L"3/5/2024 01.05.09 PM"},
        RegionalTimeCase{kMdy12, L"2 PM", L"", L"01.05.09PM", L"13/5/2024 2.30.00 PM", L"", L"3/5/2024 01.05.09 PM"}),
    [](const ::testing::TestParamInfo<RegionalTimeCase>& info) {
        return std::string(info.param.regional.name) + "_" + std::to_string(info.index);
    });
