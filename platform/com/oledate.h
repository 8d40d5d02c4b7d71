// Automation dates (DATE), their text forms, and COleDateTime / COleDateTimeSpan.
//
// DATE is a double: the whole part counts days from 1899-12-30 (day 0), the fraction is the
// time of day. Before day 0 the whole part is negative and the fraction is still a POSITIVE
// time of day: -1.25 is 1899-12-29 06:00 (not 1899-12-28 18:00), and -0.5 equals 0.5 as a
// date-time (1899-12-30 12:00). Valid dates run from 100-01-01 to 9999-12-31.
//
// - SystemTimeToVariantTime: calendar parts (milliseconds ignored) to DATE; FALSE when a part
//   is out of range. VariantTimeToSystemTime: DATE to parts, rounded to the nearest second
//   (wMilliseconds 0, wDayOfWeek set); FALSE outside the valid range or for NaN.
// - VarBstrFromDate writes the fixed form of this platform's locale: "M/D/YYYY h:mm:ss AM"
//   (e.g. "3/5/2024 2:30:00 PM"); only the date when the time is midnight, only the time
//   when the date is day 0 (0.0 gives "12:00:00 AM"); VAR_DATEVALUEONLY / VAR_TIMEVALUEONLY
//   force one part.
// - VarDateFromStr reads what a user or a data source writes: dates as M/D/Y (month first,
//   the order of this platform's locale; when that is not a valid date, D/M/Y is tried), as
//   Y-M-D when the first number has three or more digits, with "/", "-", "." or blanks
//   between the parts, or with an English month name or its three-letter abbreviation
//   ("March 5, 2024", "5 Mar 2024"); a leading weekday name is ignored; a missing year is the
//   current year, two-digit years are 1930..2029. Times as h:mm, h:mm:ss or h:mm:ss.fff,
//   optionally followed by AM/PM, or an hour with AM/PM ("2 PM"). A text without date gives
//   a time on day 0; a text without time gives midnight. A bare number without separators
//   ("20240305", "1430") is NOT a date. Flags: VAR_TIMEVALUEONLY keeps only the time,
//   VAR_DATEVALUEONLY only the date. Unreadable text or an impossible date or time gives
//   DISP_E_TYPEMISMATCH; a year outside 100..9999 DISP_E_OVERFLOW; NULL arguments
//   E_INVALIDARG. lcid is accepted and ignored (the locale is fixed).
//
// COleDateTime: a DATE with a status valid (0), invalid (1) or null (2).
// - Built from a DATE, parts, a SYSTEMTIME, a FILETIME (its calendar parts, no time-zone
//   shift; below-second parts dropped), a time_t (converted to LOCAL time) or a VARIANT
//   (converted to VT_DATE); impossible parts or out-of-range values make it invalid.
// - GetYear..GetSecond, GetDayOfWeek (1 = Sunday), GetDayOfYear (1 = January 1) give -1
//   unless the value is valid. Parts are rounded to the nearest second, as above.
// - Format(fmt): strftime-style codes (wcsftime; "%#d" style drops leading zeros) into at
//   most 256 characters (a longer result is empty); Format() the VarBstrFromDate form.
//   A null value formats as "" and an invalid one as "Invalid DateTime".
// - ParseDateTime(text, flags): VarDateFromStr; on failure the value is invalid and holds 0
//   for a type mismatch and -1.0 for any other error, and the result is false.
// - Arithmetic with COleDateTimeSpan (days as a double) uses the continuous time line, so
//   it is correct across day 0.
#pragma once

#include <ctime>

#include "base/cstring.h"
#include "com/variant.h"
#include "time/systime.h"

#define VAR_TIMEVALUEONLY ((DWORD)0x00000001)
#define VAR_DATEVALUEONLY ((DWORD)0x00000002)

ORV_PLATFORM_API INT SystemTimeToVariantTime(const SYSTEMTIME* lpSystemTime, DOUBLE* pvtime);
ORV_PLATFORM_API INT VariantTimeToSystemTime(DOUBLE vtime, SYSTEMTIME* lpSystemTime);
ORV_PLATFORM_API HRESULT VarDateFromStr(LPCOLESTR strIn, LCID lcid, ULONG dwFlags, DATE* pdateOut);
ORV_PLATFORM_API HRESULT VarBstrFromDate(DATE dateIn, LCID lcid, ULONG dwFlags, BSTR* pbstrOut);

namespace orv {
// Day number (days from 1899-12-30) of a proleptic Gregorian date; no range check.
ORV_PLATFORM_API long long OleDayFromCivil(int year, int month, int day);
// DATE on the continuous time line (days, may be negative) and back.
ORV_PLATFORM_API double OleDateToLinear(DATE d);
ORV_PLATFORM_API DATE OleDateFromLinear(double x);
// True for the DATE values that denote a date in 100-01-01 .. 9999-12-31.
ORV_PLATFORM_API bool OleDateInRange(DATE d);
}  // namespace orv

class COleDateTimeSpan;

class ORV_PLATFORM_API COleDateTime {
public:
    enum DateTimeStatus { valid = 0, invalid = 1, null = 2, error = -1 };

    COleDateTime() noexcept : m_dt(0), m_status(valid) {}
    COleDateTime(DATE dtSrc) noexcept;
    COleDateTime(const VARIANT& varSrc) noexcept;
    COleDateTime(std::time_t timeSrc) noexcept;
    COleDateTime(const SYSTEMTIME& systimeSrc) noexcept;
    COleDateTime(const FILETIME& filetimeSrc) noexcept;
    COleDateTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec) noexcept;

    COleDateTime& operator=(DATE dtSrc) noexcept;
    COleDateTime& operator=(const VARIANT& varSrc) noexcept;
    COleDateTime& operator=(std::time_t timeSrc) noexcept;
    COleDateTime& operator=(const SYSTEMTIME& systimeSrc) noexcept;
    COleDateTime& operator=(const FILETIME& filetimeSrc) noexcept;

    static COleDateTime GetCurrentTime() noexcept;

    DateTimeStatus GetStatus() const noexcept { return m_status; }
    void SetStatus(DateTimeStatus status) noexcept { m_status = status; }
    operator DATE() const noexcept { return m_dt; }

    // 0 on success, else 1 with the value invalid.
    int SetDateTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec) noexcept;
    int SetDate(int nYear, int nMonth, int nDay) noexcept { return SetDateTime(nYear, nMonth, nDay, 0, 0, 0); }
    int SetTime(int nHour, int nMin, int nSec) noexcept { return SetDateTime(1899, 12, 30, nHour, nMin, nSec); }

    bool GetAsSystemTime(SYSTEMTIME& sysTime) const noexcept;
    int GetYear() const noexcept;
    int GetMonth() const noexcept;
    int GetDay() const noexcept;
    int GetHour() const noexcept;
    int GetMinute() const noexcept;
    int GetSecond() const noexcept;
    int GetDayOfWeek() const noexcept;
    int GetDayOfYear() const noexcept;

    CString Format(LPCTSTR pFormat) const;
    CString Format(DWORD dwFlags = 0, LCID lcid = LOCALE_USER_DEFAULT) const;
    bool ParseDateTime(LPCTSTR lpszDate, DWORD dwFlags = 0, LCID lcid = LOCALE_USER_DEFAULT) noexcept;

    bool operator==(const COleDateTime& o) const noexcept { return m_status == o.m_status && m_dt == o.m_dt; }
    bool operator!=(const COleDateTime& o) const noexcept { return !(*this == o); }
    bool operator<(const COleDateTime& o) const noexcept;
    bool operator>(const COleDateTime& o) const noexcept { return o < *this; }
    bool operator<=(const COleDateTime& o) const noexcept { return !(o < *this); }
    bool operator>=(const COleDateTime& o) const noexcept { return !(*this < o); }

    COleDateTime operator+(const COleDateTimeSpan& span) const noexcept;
    COleDateTime operator-(const COleDateTimeSpan& span) const noexcept;
    COleDateTime& operator+=(const COleDateTimeSpan& span) noexcept { return *this = *this + span; }
    COleDateTime& operator-=(const COleDateTimeSpan& span) noexcept { return *this = *this - span; }
    COleDateTimeSpan operator-(const COleDateTime& date) const noexcept;

    DATE m_dt;
    DateTimeStatus m_status;
};

class ORV_PLATFORM_API COleDateTimeSpan {
public:
    enum DateTimeSpanStatus { valid = 0, invalid = 1, null = 2 };

    COleDateTimeSpan() noexcept : m_span(0), m_status(valid) {}
    COleDateTimeSpan(double dblSpanSrc) noexcept : m_span(dblSpanSrc), m_status(valid) {}
    COleDateTimeSpan(long lDays, int nHours, int nMins, int nSecs) noexcept { SetDateTimeSpan(lDays, nHours, nMins, nSecs); }

    void SetDateTimeSpan(long lDays, int nHours, int nMins, int nSecs) noexcept {
        m_span = static_cast<double>(lDays) + (nHours * 3600.0 + nMins * 60.0 + nSecs) / 86400.0;
        m_status = valid;
    }
    DateTimeSpanStatus GetStatus() const noexcept { return m_status; }
    void SetStatus(DateTimeSpanStatus s) noexcept { m_status = s; }

    double GetTotalDays() const noexcept { return m_span; }
    double GetTotalHours() const noexcept { return m_span * 24.0; }
    double GetTotalMinutes() const noexcept { return m_span * 1440.0; }
    double GetTotalSeconds() const noexcept { return m_span * 86400.0; }
    // Whole parts of the span rounded to the nearest second (negative spans give negative parts).
    long GetDays() const noexcept;
    long GetHours() const noexcept;
    long GetMinutes() const noexcept;
    long GetSeconds() const noexcept;

    operator double() const noexcept { return m_span; }
    COleDateTimeSpan operator-() const noexcept { return COleDateTimeSpan(-m_span); }

    double m_span;
    DateTimeSpanStatus m_status;
};
