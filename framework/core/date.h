// CDate: a calendar date held as its Julian day number.
//
// - The day number is an unsigned 32-bit Julian day number of the Gregorian date
//   (1 January 2000 is 2451545). All bits set (CDate::NullDayNumber) is the null date;
//   a date built without arguments is null. Comparison is by the unsigned day number, so
//   the null date orders after every real date.
// - Building from parts applies the two-digit-year rule (a year below 100 becomes 20yy when
//   below 26, else 19yy) and does not check month or day: 31 February 2024 is 2 March 2024,
//   month 13 of 2024 is January 2025.
// - The value text is eight digits "YYYYMMDD"; the null date has the empty value text.
//   SetValueString reads a text of at least eight characters as year (1-4), month (5-6) and
//   day (7-8) by leading numbers; any part 0, or a shorter text, gives the null date.
//   A value text has four year digits, so its latest date is 31 December 9999: a later date
//   is written as "99991231", and parts that roll over past it read as that date (a date
//   written and read back never turns into another one or into the null date).
// - Format(pattern) replaces %b %B (fixed English month names), %d %D, %m %M, %Y %y; any
//   other character after "%" stands for itself ("%%" is "%"); a lone "%" at the end of the
//   pattern is copied as it is.
// - g_minDate (1 January 1850) and g_maxDate (31 December 2099) are the default bounds of
//   typed dates; they are constant data of each module.
#pragma once

#include "base/cstring.h"
#include "base/textorid.h"
#include "base/wintypes.h"

class CTime;

class CDate {
public:
    static constexpr DWORD NullDayNumber = 0xFFFFFFFFu;

    constexpr CDate() = default;
    constexpr CDate(int year, int month, int day) : m_dayNumber(DayNumberFromParts(year, month, day)) {}
    // The local year, month and day of a time value; a time that cannot be converted to
    // local time gives the parts 0, 0, 0 (so year 2000, month 0, day 0).
    explicit CDate(const CTime& time);
    constexpr virtual ~CDate() = default;

    constexpr CDate(const CDate&) = default;
    constexpr CDate& operator=(const CDate&) = default;

    static constexpr CDate FromDayNumber(DWORD dayNumber) { CDate d; d.m_dayNumber = dayNumber; return d; }

    constexpr DWORD GetDayNumber() const { return m_dayNumber; }
    constexpr void SetDayNumber(DWORD dayNumber) { m_dayNumber = dayNumber; }
    constexpr BOOL IsNull() const { return m_dayNumber == NullDayNumber; }
    constexpr void SetNull() { m_dayNumber = NullDayNumber; }

    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetDaysInMonth() const;
    // The day before: day number one less.
    CDate GetDayBefore() const { return FromDayNumber(m_dayNumber - 1); }

    CString GetValueString() const;
    void SetValueString(LPCTSTR text);
    CString Format(LPCTSTR pattern) const;
    // Display text through a date mask (see datemask.h).
    CString FormatWithMask(const orv::TextOrId& mask) const;

    friend constexpr bool operator==(const CDate& a, const CDate& b) { return a.m_dayNumber == b.m_dayNumber; }
    friend constexpr auto operator<=>(const CDate& a, const CDate& b) { return a.m_dayNumber <=> b.m_dayNumber; }

    // Two-digit-year rule applied to every construction from parts.
    static constexpr int ExpandYear(int year) {
        if (year >= 0 && year < 100) return year < 26 ? 2000 + year : 1900 + year;
        return year;
    }
    // Julian day number of a Gregorian year, month and day (the year already expanded or
    // not; the two-digit rule is applied here). Integer divisions truncate toward zero.
    static constexpr DWORD DayNumberFromParts(int year, int month, int day) {
        const long long y = ExpandYear(year);
        const long long a = (month == 1 || month == 2) ? 1 : 0;
        const long long e = y - a;
        const long long m = month;
        const long long j = (1461 * (e + 4800)) / 4 + (367 * (m - 2 + 12 * a)) / 12 -
                            (3 * ((e + 4900) / 100)) / 4 + day - 32075;
        return static_cast<DWORD>(static_cast<std::uint64_t>(j));
    }
    // Year, month and day of a day number (the null date gives 23 November -4713).
    static constexpr void PartsFromDayNumber(DWORD dayNumber, int& year, int& month, int& day) {
        long long l = static_cast<long long>(static_cast<std::int32_t>(dayNumber)) + 68569;
        const long long n = (4 * l) / 146097;
        l = l - (146097 * n + 3) / 4;
        const long long i = (4000 * (l + 1)) / 1461001;
        l = l - (1461 * i) / 4 + 31;
        const long long k = (80 * l) / 2447;
        day = static_cast<int>(l - (2447 * k) / 80);
        l = k / 11;
        month = static_cast<int>(k + 2 - 12 * l);
        year = static_cast<int>(100 * (n - 49) + i + l);
    }

private:
    DWORD m_dayNumber = NullDayNumber;
};

// Default range of typed dates.
extern const CDate g_minDate;  // 1 January 1850, day number 2396759
extern const CDate g_maxDate;  // 31 December 2099, day number 2488069

// Fixed English month names (index 0 is January).
extern const wchar_t* const g_shortMonthNames[12];
extern const wchar_t* const g_longMonthNames[12];
