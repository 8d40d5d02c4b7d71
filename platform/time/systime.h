// System time: SYSTEMTIME, FILETIME, time-zone information and the clock functions.
//
// - FILETIME counts 100-nanosecond intervals since 1 January 1601 UTC (a 64-bit value
//   split into two DWORDs). SYSTEMTIME holds calendar parts; wDayOfWeek is 0 = Sunday.
// - SystemTimeToFileTime accepts years 1601..30827 and checks every part (the day
//   against the month's length, Gregorian leap rule); wDayOfWeek is ignored. A bad part
//   gives FALSE with ERROR_INVALID_PARAMETER. FileTimeToSystemTime accepts values below
//   0x8000000000000000 and fills in wDayOfWeek.
// - Local time follows the machine's time-zone rules as the C library knows them: the
//   TZ environment variable when set, else the system zone. Every function here calls
//   tzset() first, so a TZ change made by a test applies at once.
// - GetTimeZoneInformation describes the zone for the current year: Bias is
//   UTC - local standard time in minutes, StandardBias 0, DaylightBias the extra bias in
//   daylight time (usually -60). StandardDate/DaylightDate are the transitions in the
//   week-n/day form (wYear 0, wMonth, wDayOfWeek, wDay = week 1..5 with 5 = last), each
//   given as the local wall-clock time in force just before the change. A zone without
//   daylight saving has both wMonth 0 and gives TIME_ZONE_ID_UNKNOWN; otherwise the
//   result says whether daylight time is in force now.
// - FileTimeToLocalFileTime/LocalFileTimeToFileTime shift by the bias in force NOW (the
//   Win32 contract: the two are exact inverses, the daylight state of the converted
//   instant does not matter). SystemTimeToTzSpecificLocalTime and
//   TzSpecificLocalTimeToSystemTime with a NULL zone use the machine's rules for that
//   instant; with a zone they apply its bias and transition rules for that year.
// - GetTickCount/GetTickCount64 read a monotonic clock in milliseconds.
#pragma once

#include "base/wintypes.h"

struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};
typedef FILETIME* LPFILETIME;
typedef FILETIME* PFILETIME;

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
typedef SYSTEMTIME* LPSYSTEMTIME;
typedef SYSTEMTIME* PSYSTEMTIME;

struct TIME_ZONE_INFORMATION {
    LONG Bias;
    WCHAR StandardName[32];
    SYSTEMTIME StandardDate;
    LONG StandardBias;
    WCHAR DaylightName[32];
    SYSTEMTIME DaylightDate;
    LONG DaylightBias;
};
typedef TIME_ZONE_INFORMATION* LPTIME_ZONE_INFORMATION;
typedef TIME_ZONE_INFORMATION* PTIME_ZONE_INFORMATION;

#define TIME_ZONE_ID_INVALID 0xFFFFFFFFu
#define TIME_ZONE_ID_UNKNOWN 0u
#define TIME_ZONE_ID_STANDARD 1u
#define TIME_ZONE_ID_DAYLIGHT 2u

ORV_PLATFORM_API void GetSystemTime(LPSYSTEMTIME systemTime);
ORV_PLATFORM_API void GetLocalTime(LPSYSTEMTIME systemTime);
ORV_PLATFORM_API void GetSystemTimeAsFileTime(LPFILETIME fileTime);
ORV_PLATFORM_API BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, LPFILETIME fileTime);
ORV_PLATFORM_API BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime);
ORV_PLATFORM_API BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime);
ORV_PLATFORM_API BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, LPFILETIME fileTime);
ORV_PLATFORM_API BOOL SystemTimeToTzSpecificLocalTime(const TIME_ZONE_INFORMATION* timeZone,
                                                      const SYSTEMTIME* universalTime,
                                                      LPSYSTEMTIME localTime);
ORV_PLATFORM_API BOOL TzSpecificLocalTimeToSystemTime(const TIME_ZONE_INFORMATION* timeZone,
                                                      const SYSTEMTIME* localTime,
                                                      LPSYSTEMTIME universalTime);
ORV_PLATFORM_API DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION timeZone);
// -1 when the first is earlier, 0 when equal, 1 when later.
ORV_PLATFORM_API LONG CompareFileTime(const FILETIME* fileTime1, const FILETIME* fileTime2);
ORV_PLATFORM_API DWORD GetTickCount();
ORV_PLATFORM_API ULONGLONG GetTickCount64();
// Suspends the calling thread; Sleep(0) yields, Sleep(INFINITE) never returns.
ORV_PLATFORM_API void Sleep(DWORD milliseconds);

namespace orv {
// The 64-bit value of a FILETIME and back.
inline ULONGLONG FileTimeToU64(const FILETIME& ft) {
    return (static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}
inline FILETIME U64ToFileTime(ULONGLONG v) {
    return FILETIME{static_cast<DWORD>(v & 0xFFFFFFFFu), static_cast<DWORD>(v >> 32)};
}
// 100-ns intervals between 1601-01-01 and 1970-01-01 (UTC).
constexpr ULONGLONG kFileTimeUnixEpoch = 116444736000000000ULL;
}  // namespace orv
