// CTime and CTimeSpan: a point in time as 64-bit seconds since 1970-01-01 UTC, and a
// signed span of seconds.
//
// Contract (as the window framework defines these classes):
// - CTime(year, month, day, hour, minute, second, nDST = -1) takes local time and goes
//   through mktime (nDST -1: the C library decides whether daylight time applies; 0:
//   standard; >0: daylight). A part out of range (year below 1970 - the framework's
//   64-bit time range starts at 1970 - month 1..12, day 1..31, hour 0..23, minute and
//   second 0..59) throws E_FAIL; a time the C library cannot build (or one before
//   1970-01-01 00:00 UTC, or after 3000-12-31 23:59:59 UTC) throws E_INVALIDARG. Throws go
//   through AtlThrow (CAtlException).
// - CTime(SYSTEMTIME) gives 0 for a year before 1900, else the parts constructor.
//   CTime(FILETIME) converts with FileTimeToLocalFileTime first (E_INVALIDARG on failure).
// - GetYear..GetSecond, GetDayOfWeek (1 = Sunday), Format, GetAsSystemTime and
//   GetLocalTm read local time; FormatGmt and GetGmtTm read UTC. Format/FormatGmt take a
//   strftime-style wide format and give at most 255 characters (empty on failure).
// - Arithmetic: CTime - CTime = CTimeSpan; CTime +/- CTimeSpan = CTime.
#pragma once

#include <ctime>

#include "base/cstring.h"
#include "base/wintypes.h"
#include "time/systime.h"

// The framework's 64-bit time type (time_t is 64 bits on this platform).
typedef time_t __time64_t;
static_assert(sizeof(__time64_t) == 8, "64-bit time_t expected");

class ORV_PLATFORM_API CTimeSpan {
public:
    CTimeSpan() noexcept : m_timeSpan(0) {}
    CTimeSpan(__time64_t seconds) noexcept : m_timeSpan(seconds) {}
    CTimeSpan(LONG days, int hours, int minutes, int seconds) noexcept
        : m_timeSpan(seconds + 60 * (minutes + 60 * (hours + static_cast<__time64_t>(24) * days))) {}

    LONGLONG GetDays() const noexcept { return m_timeSpan / (24 * 3600); }
    LONGLONG GetTotalHours() const noexcept { return m_timeSpan / 3600; }
    LONG GetHours() const noexcept { return static_cast<LONG>(GetTotalHours() - GetDays() * 24); }
    LONGLONG GetTotalMinutes() const noexcept { return m_timeSpan / 60; }
    LONG GetMinutes() const noexcept { return static_cast<LONG>(GetTotalMinutes() - GetTotalHours() * 60); }
    LONGLONG GetTotalSeconds() const noexcept { return m_timeSpan; }
    LONG GetSeconds() const noexcept { return static_cast<LONG>(GetTotalSeconds() - GetTotalMinutes() * 60); }
    __time64_t GetTimeSpan() const noexcept { return m_timeSpan; }

    // %D days, %H hours, %M minutes, %S seconds (two digits for H, M, S), %% a percent.
    CString Format(LPCTSTR format) const;

    CTimeSpan operator+(CTimeSpan span) const noexcept { return CTimeSpan(m_timeSpan + span.m_timeSpan); }
    CTimeSpan operator-(CTimeSpan span) const noexcept { return CTimeSpan(m_timeSpan - span.m_timeSpan); }
    CTimeSpan& operator+=(CTimeSpan span) noexcept { m_timeSpan += span.m_timeSpan; return *this; }
    CTimeSpan& operator-=(CTimeSpan span) noexcept { m_timeSpan -= span.m_timeSpan; return *this; }
    bool operator==(CTimeSpan span) const noexcept { return m_timeSpan == span.m_timeSpan; }
    bool operator!=(CTimeSpan span) const noexcept { return m_timeSpan != span.m_timeSpan; }
    bool operator<(CTimeSpan span) const noexcept { return m_timeSpan < span.m_timeSpan; }
    bool operator>(CTimeSpan span) const noexcept { return m_timeSpan > span.m_timeSpan; }
    bool operator<=(CTimeSpan span) const noexcept { return m_timeSpan <= span.m_timeSpan; }
    bool operator>=(CTimeSpan span) const noexcept { return m_timeSpan >= span.m_timeSpan; }

private:
    __time64_t m_timeSpan;
};

class ORV_PLATFORM_API CTime {
public:
    static CTime GetCurrentTime() noexcept;
    static bool IsValidFILETIME(const FILETIME& fileTime) noexcept;

    CTime() noexcept : m_time(0) {}
    CTime(__time64_t time) noexcept : m_time(time) {}
    CTime(int year, int month, int day, int hour, int minute, int second, int nDST = -1);
    CTime(const SYSTEMTIME& systemTime, int nDST = -1);
    CTime(const FILETIME& fileTime, int nDST = -1);

    CTime& operator=(__time64_t time) noexcept { m_time = time; return *this; }

    __time64_t GetTime() const noexcept { return m_time; }
    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetDayOfWeek() const;

    // The broken-down local (GetLocalTm) or UTC (GetGmtTm) time, written to *tm and
    // returned; with tm NULL a per-thread buffer is used. NULL when it cannot be split.
    struct tm* GetLocalTm(struct tm* tm = nullptr) const;
    struct tm* GetGmtTm(struct tm* tm = nullptr) const;
    bool GetAsSystemTime(SYSTEMTIME& systemTime) const;

    CString Format(LPCTSTR format) const;
    CString FormatGmt(LPCTSTR format) const;

    CTimeSpan operator-(CTime time) const noexcept { return CTimeSpan(m_time - time.m_time); }
    CTime operator-(CTimeSpan span) const noexcept { return CTime(m_time - span.GetTimeSpan()); }
    CTime operator+(CTimeSpan span) const noexcept { return CTime(m_time + span.GetTimeSpan()); }
    CTime& operator+=(CTimeSpan span) noexcept { m_time += span.GetTimeSpan(); return *this; }
    CTime& operator-=(CTimeSpan span) noexcept { m_time -= span.GetTimeSpan(); return *this; }
    bool operator==(CTime time) const noexcept { return m_time == time.m_time; }
    bool operator!=(CTime time) const noexcept { return m_time != time.m_time; }
    bool operator<(CTime time) const noexcept { return m_time < time.m_time; }
    bool operator>(CTime time) const noexcept { return m_time > time.m_time; }
    bool operator<=(CTime time) const noexcept { return m_time <= time.m_time; }
    bool operator>=(CTime time) const noexcept { return m_time >= time.m_time; }

private:
    __time64_t m_time;
};
