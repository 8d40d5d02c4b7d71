#include <gtest/gtest.h>

#include "core_test_util.h"

#include "framework/core/datemask.h"
#include "framework/core/datetime.h"
#include "framework/core/regional.h"
#include "regional_fixture.h"

using orvtest::ApplyRegionalSettings;
using orvtest::RegionalSettings;

class DateMaskRegional : public ::testing::Test {
protected:
    void TearDown() override { orvtest::ClearRegionalSettings(); }
};

TEST_F(DateMaskRegional, ShortDateMaskFromTheRegionalSetting) {
    struct Case { const wchar_t* setting; const wchar_t* mask; wchar_t separator; };
    const Case cases[] = {
        {nullptr, L"M/D/YYYY", L'/'},  // unset: the platform's default regional settings (M/d/yyyy)
        {L"d.M.yyyy", L"D.M.YYYY", L'.'},
        {L"dd.MM.yy", L"DD.MM.YYYY", L'.'},
        {L"d-MMM-yy", L"D-MM-YYYY", L'-'},
        {L"dddd, MMMM d, yyyy", L"DDDD,MMD,YYYY", L','},  // 15 characters kept; D's split over two runs
        {L"yyyy-MM-dd", L"YYYY-MM-DD", L'-'},
        {L"yyyyMMdd", L"DD/MM/YYYY", L'/'},
        {L"M/d/y", L"M/D/YYYY", L'/'},
        {L"dd MM yyyy", L"DD/MM/YYYY", L'/'},  // blanks removed: no separator left
        {L"dd/MM/yyyy-and-a-long-tail", L"DD/MM/YYYY-AND-", L'/'},  // at most 15 characters
    };
    for (const auto& c : cases) {
        ApplyRegionalSettings({c.setting, nullptr, nullptr, ""});
        wchar_t sep = 0;
        EXPECT_EQ(GetShortDateMask(&sep), c.mask) << CStringA(c.setting ? c.setting : L"(none)").GetString();
        EXPECT_EQ(sep, c.separator);
    }
    ApplyRegionalSettings({L"yyyy-MM-dd", nullptr, nullptr, ""});
    int d = -1, m = -1, y = -1;
    GetDateMaskOrder(d, m, y, L"");
    EXPECT_EQ(y, 0);
    EXPECT_EQ(m, 1);
    EXPECT_EQ(d, 2);
    EXPECT_EQ(CountInDateMask(L"Y"), 4);
    EXPECT_EQ(CountInDateMask(L"YY"), 3);  // overlapping matches count
    EXPECT_EQ(CountInDateMask(L"-"), 2);
}

TEST_F(DateMaskRegional, TimeAndDateTimeMasks) {
    orvtest::ClearRegionalSettings();  // the platform's defaults: ":" and a 12-hour clock
    EXPECT_EQ(GetTimeMask(FALSE), L"HH:MM:SS AM");
    EXPECT_EQ(GetDateTimeMask(), L"M/D/YYYY HH:NN:SS AM");
    ApplyRegionalSettings({L"dd/MM/yyyy", L":", L"1", ""});
    EXPECT_EQ(GetTimeMask(FALSE), L"HH:MM:SS");
    EXPECT_EQ(GetTimeMask(TRUE), L"HH:MM");
    EXPECT_EQ(GetDateTimeMask(), L"DD/MM/YYYY HH:NN:SS");
    ApplyRegionalSettings({L"dd/MM/yyyy", L".", L"0", ""});
    EXPECT_EQ(GetTimeMask(FALSE), L"HH.MM.SS AM");
    EXPECT_EQ(GetTimeMask(TRUE), L"HH.MM AM");
    EXPECT_EQ(GetDateTimeMask(), L"DD/MM/YYYY HH.NN.SS AM");
    EXPECT_EQ(GetTimeMaskSetting(), L"HH.MM.SS AM");
    EXPECT_EQ(GetDateTimeMaskSetting(), L"DD/MM/YYYY HH.NN.SS AM");
}

TEST(DateMask, SeparatorAndOrder) {
    struct Case { const wchar_t* mask; wchar_t sep; int d, m, y; };
    const Case cases[] = {
        {L"HH:MM:SS", L':', -1, 0, -1},
        {L"DD/MM/YYYY", L'/', 0, 1, 2},
        {L"mm-dd-yy", L'-', 1, 0, 2},
        {L"DDMMYYYY", 0, 0, 1, 2},
        {L"NN:HH", L'N', -1, -1, -1},
        {L"JJJJ.MM.DD", L'J', 2, 1, 0},
        {L"AM", L'A', -1, 0, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetMaskSeparator(c.mask), c.sep) << CStringA(c.mask).GetString();
        int d = -1, m = -1, y = -1;
        GetDateMaskOrder(d, m, y, c.mask);
        EXPECT_EQ(d, c.d) << CStringA(c.mask).GetString();
        EXPECT_EQ(m, c.m) << CStringA(c.mask).GetString();
        EXPECT_EQ(y, c.y) << CStringA(c.mask).GetString();
    }
    EXPECT_EQ(GetMaskSeparator(nullptr), 0);
}

TEST(DateMask, NormalizeDateTextTable) {
    CString thisYear;
    thisYear.Format(L"%04d0305", GetTodayDate().GetYear());
    const CDate low(2024, 1, 1), high(2024, 12, 31), null;
    struct Case { const wchar_t* typed; const wchar_t* mask; const CDate* low; const CDate* high; CString expected; };
    const Case cases[] = {
        {L"5/3/24", L"DD/MM/YYYY", nullptr, nullptr, L"20240305"},
        {L"5/3", L"DD/MM/YYYY", nullptr, nullptr, L""},
        {L"5/3/", L"DD/MM/YYYY", nullptr, nullptr, thisYear},
        {L"5/3/0", L"DD/MM/YYYY", nullptr, nullptr, L"20000305"},
        {L"5/3/00", L"DD/MM/YYYY", nullptr, nullptr, L"20000305"},
        {L"31/4/2024", L"DD/MM/YYYY", nullptr, nullptr, L"20240501"},
        {L"1/1/1849", L"DD/MM/YYYY", nullptr, nullptr, L""},
        {L"1/1/1850", L"DD/MM/YYYY", nullptr, nullptr, L"18500101"},
        {L"31/12/2099", L"DD/MM/YYYY", nullptr, nullptr, L"20991231"},
        {L"1/1/2100", L"DD/MM/YYYY", nullptr, nullptr, L""},
        {L"5/3/25", L"DD/MM/YYYY", nullptr, nullptr, L"20250305"},
        {L"5/3/26", L"DD/MM/YYYY", nullptr, nullptr, L"19260305"},
        {L"32/1/2024", L"DD/MM/YYYY", nullptr, nullptr, L""},
        {L"0/1/2024", L"DD/MM/YYYY", nullptr, nullptr, L""},
        {L"1/13/2024", L"DD/MM/YYYY", nullptr, nullptr, L""},
        {L"5x/3y/2024z", L"DD/MM/YYYY", nullptr, nullptr, L"20240305"},
        {L"x5/3/2024", L"DD/MM/YYYY", nullptr, nullptr, L""},
        {L"5/3/2024/7", L"DD/MM/YYYY", nullptr, nullptr, L"20240305"},
        {L"3/5/24", L"MM/DD/YYYY", nullptr, nullptr, L"20240305"},
        {L"2024-03-05", L"YYYY-MM-DD", nullptr, nullptr, L"20240305"},
        {L"05032024", L"DDMMYYYY", nullptr, nullptr, L"20240305"},
        {L"0503202", L"DDMMYYYY", nullptr, nullptr, L""},
        {L"050324", L"DDMMYY", nullptr, nullptr, L"20240305"},
        {L"5.3.2024", L"DD/MM/YYYY", nullptr, nullptr, L""},  // wrong separator: one part
        {L"5/3/2023", L"DD/MM/YYYY", &low, &high, L""},
        {L"5/3/2024", L"DD/MM/YYYY", &low, &high, L"20240305"},
        {L"1/1/1849", L"DD/MM/YYYY", &null, &null, L""},  // null bounds mean the defaults
        {L"5/3/2024", L"HH:MM", nullptr, nullptr, L""},   // no day, month and year in the mask
        {L"", L"DD/MM/YYYY", nullptr, nullptr, L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NormalizeDateText(c.typed, c.mask, c.low, c.high), c.expected)
            << CStringA(c.typed).GetString() << " / " << CStringA(c.mask).GetString();
    EXPECT_EQ(NormalizeDateText(nullptr, L"DD/MM/YYYY", nullptr, nullptr), L"");
}

TEST(DateMask, ValidateDateTextTable) {
    struct Case { const wchar_t* typed; const wchar_t* mask; BOOL valid; };
    const Case cases[] = {
        {L"", L"DD/MM/YYYY", TRUE},
        {L"5-3-2024", L"DD/MM/YYYY", FALSE},
        {L"31/4/2024", L"DD/MM/YYYY", TRUE},
        {L"5/3/24", L"DD/MM/YYYY", TRUE},
        {L"5/3", L"DD/MM/YYYY", FALSE},
        {L"5/3/2024 ", L"DD/MM/YYYY", FALSE},
        {L"1/1/1849", L"DD/MM/YYYY", FALSE},
        {L"05032024", L"DDMMYYYY", TRUE},
        {L"5.3.2024", L"D.M.YYYY", TRUE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ValidateDateText(c.typed, c.mask, nullptr, nullptr), c.valid) << CStringA(c.typed).GetString();
    const CDate low(1700, 1, 1);
    EXPECT_FALSE(ValidateDateText(L"1/1/1750", L"DD/MM/YYYY", &low, nullptr));  // before 1800
    EXPECT_TRUE(ValidateDateText(L"1/1/1800", L"DD/MM/YYYY", &low, nullptr));
}

TEST(DateMask, FormatWithMaskTable) {
    const CDate d(2024, 3, 5);
    struct Case { const wchar_t* mask; const wchar_t* text; };
    const Case cases[] = {
        {L"D/M/YY", L"5/3/24"},
        {L"DD.MM.YYYY", L"05.03.2024"},
        {L"dd-mm-yyyy", L"05-03-2024"},
        {L"MM/DD/YYYY", L"03/05/2024"},
        {L"YYYY-MM-DD", L"2024-03-05"},
        {L"DDMMYYYY", L"05032024"},
        {L"D.M.YYYY X", L"5.3.2024 X"},
    };
    for (const auto& c : cases) EXPECT_EQ(d.FormatWithMask(c.mask), c.text) << CStringA(c.mask).GetString();
    EXPECT_EQ(FormatDateValue(L"20240305", L"DD.MM.YYYY"), L"05.03.2024");
    EXPECT_EQ(FormatDateValue(L"", L"DD.MM.YYYY"), L"");
    EXPECT_EQ(FormatDateValue(nullptr, L"DD.MM.YYYY"), L"");
    // The null date is not treated apart: it shows the parts of its day number.
    EXPECT_EQ(FormatDateValue(L"2024", L"DD.MM.YYYY"), L"23.11.-4713");
}

// The same typed texts under a day-month-year and a month-day-year regional setting, with
// the mask left to the regional settings.
struct RegionalCase {
    RegionalSettings regional;
    const wchar_t* typed;
    const wchar_t* normalized;
    const wchar_t* shown;  // 5 March 2024 formatted with the regional mask
};

class DateMaskUnderRegional : public ::testing::TestWithParam<RegionalCase> {
protected:
    void SetUp() override { ApplyRegionalSettings(GetParam().regional); }
    void TearDown() override { orvtest::ClearRegionalSettings(); }
};

TEST_P(DateMaskUnderRegional, NormalizeParseValidateFormat) {
    const RegionalCase& c = GetParam();
    EXPECT_EQ(NormalizeDateText(c.typed, L"", nullptr, nullptr), c.normalized);
    CDate date(1999, 1, 1);
    const BOOL parsed = ParseDateText(date, c.typed, nullptr);
    EXPECT_EQ(parsed, *c.normalized ? TRUE : FALSE);
    EXPECT_EQ(date.GetValueString(), *c.normalized ? CString(c.normalized) : CString(L"19990101"));
    EXPECT_EQ(CDate(2024, 3, 5).FormatWithMask(L""), c.shown);
    EXPECT_EQ(CDate(2024, 3, 5).FormatWithMask(nullptr), c.shown);
    EXPECT_EQ(ValidateDateText(c.typed, L"", nullptr, nullptr), *c.normalized ? TRUE : FALSE);
}

namespace {
const RegionalSettings kDayMonthYear{L"dd.MM.yyyy", L":", L"1", "DMY"};
const RegionalSettings kMonthDayYear{L"M/d/yyyy", L":", L"0", "MDY12h"};
}  // namespace

INSTANTIATE_TEST_SUITE_P(
    Settings, DateMaskUnderRegional,
    ::testing::Values(RegionalCase{kDayMonthYear, L"5.3.24", L"20240305", L"05.03.2024"},
                      RegionalCase{kDayMonthYear, L"05.03.2024", L"20240305", L"05.03.2024"},
                      RegionalCase{kDayMonthYear, L"31.4.2024", L"20240501", L"05.03.2024"},
                      RegionalCase{kDayMonthYear, L"13.1.2024", L"20240113", L"05.03.2024"},
                      RegionalCase{kDayMonthYear, L"3/5/24", L"", L"05.03.2024"},
                      RegionalCase{kMonthDayYear, L"3/5/24", L"20240305", L"3/5/2024"},
                      RegionalCase{kMonthDayYear, L"03/05/2024", L"20240305", L"3/5/2024"},
                      RegionalCase{kMonthDayYear, L"13/1/2024", L"", L"3/5/2024"},
                      RegionalCase{kMonthDayYear, L"5.3.24", L"", L"3/5/2024"}),
    [](const ::testing::TestParamInfo<RegionalCase>& info) {
        return std::string(info.param.regional.name) + "_" + std::to_string(info.index);
    });
