#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>

#include "automation_test_support.h"
#include "com/oledate.h"
#include "support/systime_builder.h"

namespace {

using orvtest::St;

struct DateCase {
    SYSTEMTIME st;
    double date;
    int dayOfWeek;  // 0 = Sunday
};

TEST(VariantTime, KnownDatesBothWays) {
    const DateCase cases[] = {
        {St(1899, 12, 30), 0.0, 6},
        {St(1899, 12, 30, 12), 0.5, 6},
        {St(1899, 12, 31, 6), 1.25, 0},
        {St(1899, 12, 29, 6), -1.25, 5},  // negative day, positive time of day
        {St(1899, 12, 29, 18), -1.75, 5},
        {St(1899, 12, 28), -2.0, 4},
        {St(1900, 1, 1), 2.0, 1},
        {St(1900, 3, 1), 61.0, 4},  // 1900 is not a leap year
        {St(2000, 2, 29, 23, 59, 59), 36585.0 + 86399.0 / 86400.0, 2},
        {St(2024, 3, 5, 14, 30), 45356.0 + 14.5 / 24.0, 2},
        {St(4501, 1, 1), 949998.0, 6},  // the no-date value
        {St(100, 1, 1), -657434.0, 5},
        {St(9999, 12, 31, 23, 59, 59), 2958465.0 + 86399.0 / 86400.0, 5},
        {St(1850, 1, 1, 8, 15), -18260.0 - (8.25 / 24.0), 2},
    };
    for (const DateCase& c : cases) {
        double d = 0;
        ASSERT_TRUE(SystemTimeToVariantTime(&c.st, &d)) << c.date;
        EXPECT_NEAR(d, c.date, 1e-9) << c.date;
        SYSTEMTIME back{};
        ASSERT_TRUE(VariantTimeToSystemTime(c.date, &back)) << c.date;
        EXPECT_EQ(back.wYear, c.st.wYear) << c.date;
        EXPECT_EQ(back.wMonth, c.st.wMonth) << c.date;
        EXPECT_EQ(back.wDay, c.st.wDay) << c.date;
        EXPECT_EQ(back.wHour, c.st.wHour) << c.date;
        EXPECT_EQ(back.wMinute, c.st.wMinute) << c.date;
        EXPECT_EQ(back.wSecond, c.st.wSecond) << c.date;
        EXPECT_EQ(back.wDayOfWeek, c.dayOfWeek) << c.date;
    }
}

TEST(VariantTime, RoundTripsEverySecondOfSampleDays) {
    for (int year : {1601, 1899, 1900, 1969, 1970, 2038, 2100}) {
        for (int sec = 0; sec < 86400; sec += 997) {
            SYSTEMTIME st = St(year, year == 1899 ? 12 : 7, year == 1899 ? 29 : 15, sec / 3600, sec / 60 % 60, sec % 60);
            double d = 0;
            ASSERT_TRUE(SystemTimeToVariantTime(&st, &d));
            SYSTEMTIME back{};
            ASSERT_TRUE(VariantTimeToSystemTime(d, &back));
            ASSERT_EQ(back.wHour * 3600 + back.wMinute * 60 + back.wSecond, sec) << year;
            ASSERT_EQ(back.wDay, st.wDay);
        }
    }
}

TEST(VariantTime, RoundsToTheNearestSecondAndRefusesBadValues) {
    SYSTEMTIME st{};
    // 0.4 s after 14:30:00 and 0.6 s after
    ASSERT_TRUE(VariantTimeToSystemTime(45356.0 + (14.5 * 3600 + 0.4) / 86400, &st));
    EXPECT_EQ(st.wSecond, 0);
    ASSERT_TRUE(VariantTimeToSystemTime(45356.0 + (14.5 * 3600 + 0.6) / 86400, &st));
    EXPECT_EQ(st.wSecond, 1);
    // half a second before midnight rounds into the next day, also before day 0
    ASSERT_TRUE(VariantTimeToSystemTime(45356.0 + (86400 - 0.4) / 86400, &st));
    EXPECT_EQ(st.wDay, 6);
    EXPECT_EQ(st.wHour, 0);
    ASSERT_TRUE(VariantTimeToSystemTime(-1.0 - (86400 - 0.4) / 86400, &st));
    EXPECT_EQ(st.wDay, 30);
    EXPECT_EQ(st.wMonth, 12);
    EXPECT_EQ(st.wYear, 1899);

    EXPECT_FALSE(VariantTimeToSystemTime(2958466.0, &st));
    EXPECT_FALSE(VariantTimeToSystemTime(-657435.0, &st));
    EXPECT_FALSE(VariantTimeToSystemTime(std::nan(""), &st));

    double d = 0;
    SYSTEMTIME bad[] = {St(2023, 2, 29), St(2024, 13, 1), St(2024, 1, 0), St(99, 12, 31), St(2024, 1, 1, 24),
                        St(2024, 1, 1, 0, 60), St(2024, 1, 1, 0, 0, 60)};
    for (const SYSTEMTIME& b : bad) EXPECT_FALSE(SystemTimeToVariantTime(&b, &d)) << b.wYear << "-" << b.wMonth;
    SYSTEMTIME withMs = St(2024, 3, 5, 1, 2, 3, 999);
    ASSERT_TRUE(SystemTimeToVariantTime(&withMs, &d));
    EXPECT_EQ(autotest::DescribeDate(d), L"DATE:2024-03-05 01:02:03") << "milliseconds are ignored";
}

TEST(VarDate, FlagsKeepOnlyOnePart) {
    DATE d = 1;
    ASSERT_EQ(VarDateFromStr(L"3/5/2024 14:30", LOCALE_USER_DEFAULT, VAR_TIMEVALUEONLY, &d), S_OK);
    EXPECT_EQ(autotest::DescribeDate(d), L"DATE:1899-12-30 14:30:00");
    ASSERT_EQ(VarDateFromStr(L"3/5/2024 14:30", LOCALE_USER_DEFAULT, VAR_DATEVALUEONLY, &d), S_OK);
    EXPECT_EQ(d, 45356.0);
    // the digit forms that callers build after a bare number was refused
    EXPECT_EQ(VarDateFromStr(L"1430", LOCALE_USER_DEFAULT, VAR_TIMEVALUEONLY, &d), DISP_E_TYPEMISMATCH);
    ASSERT_EQ(VarDateFromStr(L"14:30:15", LOCALE_USER_DEFAULT, VAR_TIMEVALUEONLY, &d), S_OK);
    EXPECT_EQ(autotest::DescribeDate(d), L"DATE:1899-12-30 14:30:15");
    EXPECT_EQ(VarDateFromStr(L"20240305143000", LOCALE_USER_DEFAULT, 0, &d), DISP_E_TYPEMISMATCH);
    ASSERT_EQ(VarDateFromStr(L"2024-03-05 14:30:00", LOCALE_USER_DEFAULT, 0, &d), S_OK);
    EXPECT_EQ(autotest::DescribeDate(d), L"DATE:2024-03-05 14:30:00");
    // before day 0 the time is added as a positive time of day
    ASSERT_EQ(VarDateFromStr(L"12/29/1899 6:00 AM", LOCALE_USER_DEFAULT, 0, &d), S_OK);
    EXPECT_EQ(d, -1.25);
    ASSERT_EQ(VarDateFromStr(L"Tuesday, 5 Mar 2024 2 PM", LOCALE_USER_DEFAULT, 0, &d), S_OK);
    EXPECT_EQ(autotest::DescribeDate(d), L"DATE:2024-03-05 14:00:00");

    EXPECT_EQ(VarDateFromStr(L"", LOCALE_USER_DEFAULT, 0, &d), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(VarDateFromStr(L"1/1/10000", LOCALE_USER_DEFAULT, 0, &d), DISP_E_OVERFLOW);
    EXPECT_EQ(VarDateFromStr(L"1//2/2000", LOCALE_USER_DEFAULT, 0, &d), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(VarDateFromStr(L"/2/2000", LOCALE_USER_DEFAULT, 0, &d), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(VarDateFromStr(L"1/2/", LOCALE_USER_DEFAULT, 0, &d), DISP_E_TYPEMISMATCH);
    ASSERT_EQ(VarDateFromStr(L" 1/2/2000 10:20:30.5 ", LOCALE_USER_DEFAULT, 0, &d), S_OK);
    EXPECT_NEAR(d, 36527.0 + (10 * 3600 + 20 * 60 + 30.5) / 86400.0, 1e-9);
    EXPECT_EQ(VarDateFromStr(L"1/2/2000 13:00 PM", LOCALE_USER_DEFAULT, 0, &d), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(VarDateFromStr(nullptr, LOCALE_USER_DEFAULT, 0, &d), E_INVALIDARG);
}

TEST(OleDateTime, PartsAndStatus) {
    COleDateTime dt(2024, 3, 5, 14, 30, 15);
    ASSERT_EQ(dt.GetStatus(), COleDateTime::valid);
    EXPECT_EQ(dt.GetYear(), 2024);
    EXPECT_EQ(dt.GetMonth(), 3);
    EXPECT_EQ(dt.GetDay(), 5);
    EXPECT_EQ(dt.GetHour(), 14);
    EXPECT_EQ(dt.GetMinute(), 30);
    EXPECT_EQ(dt.GetSecond(), 15);
    EXPECT_EQ(dt.GetDayOfWeek(), 3);  // Tuesday, 1 = Sunday
    EXPECT_EQ(dt.GetDayOfYear(), 31 + 29 + 5);

    COleDateTime bad(2023, 2, 29, 0, 0, 0);
    EXPECT_EQ(bad.GetStatus(), COleDateTime::invalid);
    EXPECT_EQ(bad.GetYear(), -1);
    EXPECT_EQ(bad.SetDateTime(2023, 2, 28, 0, 0, 0), 0);
    EXPECT_EQ(bad.GetStatus(), COleDateTime::valid);

    EXPECT_EQ(COleDateTime(3e6).GetStatus(), COleDateTime::invalid);
    EXPECT_EQ(COleDateTime(-1.25).GetHour(), 6);

    SYSTEMTIME st = St(1850, 1, 1, 8, 15);
    COleDateTime fromSt(st);
    SYSTEMTIME back{};
    ASSERT_TRUE(fromSt.GetAsSystemTime(back));
    EXPECT_EQ(back.wYear, 1850);
    EXPECT_EQ(back.wMinute, 15);

    // 1970-01-01 00:00:01.5 UTC as a FILETIME: parts taken as they are, the half second dropped
    FILETIME ft = orv::U64ToFileTime(orv::kFileTimeUnixEpoch + 15000000ULL);
    COleDateTime fromFt(ft);
    EXPECT_EQ(fromFt.Format(L"%Y-%m-%d %H:%M:%S"), CString(L"1970-01-01 00:00:01"));

    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(L"2024-03-05");
    COleDateTime fromVar(v);
    EXPECT_EQ(fromVar.m_dt, 45356.0);
    VariantClear(&v);
}

TEST(OleDateTime, FromTimeTIsLocalTime) {
    const char* old = std::getenv("TZ");
    std::string saved = old ? old : "";
    setenv("TZ", "CET-1", 1);
    tzset();
    COleDateTime dt(static_cast<std::time_t>(0));
    EXPECT_EQ(dt.Format(L"%Y-%m-%d %H:%M:%S"), CString(L"1970-01-01 01:00:00"));
    if (old) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
    tzset();
}

TEST(OleDateTime, Formats) {
    COleDateTime dt(2024, 3, 5, 9, 5, 7);
    EXPECT_EQ(dt.Format(L"%d.%m.%Y %H:%M:%S"), CString(L"05.03.2024 09:05:07"));
    EXPECT_EQ(dt.Format(L"%#d.%#m.%Y"), CString(L"5.3.2024"));
    EXPECT_EQ(dt.Format(L"%Y%m%d 100%%"), CString(L"20240305 100%"));
    EXPECT_EQ(dt.Format(), CString(L"3/5/2024 9:05:07 AM"));
    EXPECT_EQ(COleDateTime(1899, 12, 29, 6, 0, 0).Format(L"%Y-%m-%d %H:%M"), CString(L"1899-12-29 06:00"));

    COleDateTime invalid;
    invalid.SetStatus(COleDateTime::invalid);
    EXPECT_EQ(invalid.Format(L"%Y"), CString(L"Invalid DateTime"));
    EXPECT_EQ(invalid.Format(), CString(L"Invalid DateTime"));
    COleDateTime null;
    null.SetStatus(COleDateTime::null);
    EXPECT_EQ(null.Format(L"%Y"), CString(L""));
    EXPECT_EQ(null.Format(), CString(L""));
    EXPECT_EQ(COleDateTime(1e9).Format(L"%Y"), CString(L"Invalid DateTime"));
    // a result longer than 256 characters is refused
    std::wstring longFormat(300, L'x');
    EXPECT_EQ(dt.Format(longFormat.c_str()), CString(L""));
}

TEST(OleDateTime, ParseDateTimeSetsStatusAndValue) {
    COleDateTime dt;
    EXPECT_TRUE(dt.ParseDateTime(L"3/5/2024 2:30 PM"));
    EXPECT_EQ(dt.GetStatus(), COleDateTime::valid);
    EXPECT_EQ(dt.GetHour(), 14);
    EXPECT_FALSE(dt.ParseDateTime(L"not a date"));
    EXPECT_EQ(dt.GetStatus(), COleDateTime::invalid);
    EXPECT_EQ(dt.m_dt, 0.0) << "type mismatch leaves 0";
    EXPECT_FALSE(dt.ParseDateTime(L"1/1/12000"));
    EXPECT_EQ(dt.m_dt, -1.0) << "any other error leaves -1";
    EXPECT_FALSE(dt.ParseDateTime(L"Invalid DateTime")) << "the invalid text never reads back as a date";
    EXPECT_TRUE(dt.ParseDateTime(L"14:30", VAR_TIMEVALUEONLY));
    EXPECT_EQ(dt.GetYear(), 1899);
}

TEST(OleDateTime, ArithmeticCrossesDayZero) {
    COleDateTime a(1899, 12, 29, 18, 0, 0);  // -1.75
    COleDateTime b(1899, 12, 30, 6, 0, 0);   // 0.25
    COleDateTimeSpan span = b - a;
    EXPECT_NEAR(span.GetTotalHours(), 12.0, 1e-9);
    EXPECT_EQ(span.GetHours(), 12);
    COleDateTime c = a + COleDateTimeSpan(0, 12, 0, 0);
    EXPECT_EQ(c.GetDay(), 30);
    EXPECT_EQ(c.GetHour(), 6);
    COleDateTime d = b - COleDateTimeSpan(1, 0, 0, 0);
    EXPECT_EQ(d.m_dt, -1.25);
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(COleDateTime(-1.25) < COleDateTime(-1.75)) << "06:00 comes before 18:00 on 1899-12-29";
    EXPECT_EQ(COleDateTimeSpan(1, 2, 3, 4).GetSeconds(), 4);
    EXPECT_EQ(COleDateTimeSpan(1, 2, 3, 4).GetDays(), 1);
}

}  // namespace
