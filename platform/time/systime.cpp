#include "time/systime.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "base/textconv.h"
#include "base/winerror.h"
#include "time/clock.h"

namespace {

using namespace std::chrono;

constexpr LONGLONG kTicksPerSecond = 10000000;
constexpr LONGLONG kTicksPerMs = 10000;

int DaysInMonth(int year, int month) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2) {
        bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        return leap ? 29 : 28;
    }
    return kDays[month - 1];
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
LONGLONG DaysFromCivil(int year, int month, int day) {
    return sys_days(std::chrono::year(year) / std::chrono::month(static_cast<unsigned>(month)) /
                    std::chrono::day(static_cast<unsigned>(day)))
        .time_since_epoch()
        .count();
}

int WeekdayOf(int year, int month, int day) {
    LONGLONG days = DaysFromCivil(year, month, day);
    // 1970-01-01 was a Thursday (4).
    return static_cast<int>(((days % 7) + 7 + 4) % 7);
}

bool ValidSystemTime(const SYSTEMTIME& st) {
    return st.wYear >= 1601 && st.wYear <= 30827 && st.wMonth >= 1 && st.wMonth <= 12 && st.wDay >= 1 &&
           st.wDay <= DaysInMonth(st.wYear, st.wMonth) && st.wHour < 24 && st.wMinute < 60 &&
           st.wSecond < 60 && st.wMilliseconds < 1000;
}

// Seconds since 1970 of the calendar parts taken as they stand (no zone).
LONGLONG PartsToSeconds(const SYSTEMTIME& st) {
    return DaysFromCivil(st.wYear, st.wMonth, st.wDay) * 86400 + st.wHour * 3600 + st.wMinute * 60 +
           st.wSecond;
}

SYSTEMTIME SecondsToParts(LONGLONG seconds, WORD ms) {
    LONGLONG days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    LONGLONG rest = seconds - days * 86400;
    year_month_day ymd{sys_days{std::chrono::days{days}}};
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(static_cast<int>(ymd.year()));
    st.wMonth = static_cast<WORD>(static_cast<unsigned>(ymd.month()));
    st.wDay = static_cast<WORD>(static_cast<unsigned>(ymd.day()));
    st.wDayOfWeek = static_cast<WORD>(((days % 7) + 7 + 4) % 7);
    st.wHour = static_cast<WORD>(rest / 3600);
    st.wMinute = static_cast<WORD>((rest / 60) % 60);
    st.wSecond = static_cast<WORD>(rest % 60);
    st.wMilliseconds = ms;
    return st;
}

// FILETIME ticks of the parts; the parts must be valid.
ULONGLONG PartsToTicks(const SYSTEMTIME& st) {
    LONGLONG seconds = PartsToSeconds(st);
    return static_cast<ULONGLONG>((seconds * kTicksPerSecond) + static_cast<LONGLONG>(orv::kFileTimeUnixEpoch)) +
           static_cast<ULONGLONG>(st.wMilliseconds) * kTicksPerMs;
}

// Unix seconds (floor) and milliseconds of a FILETIME value.
void TicksToUnix(ULONGLONG ticks, LONGLONG& seconds, WORD& ms) {
    LONGLONG rel = static_cast<LONGLONG>(ticks) - static_cast<LONGLONG>(orv::kFileTimeUnixEpoch);
    seconds = rel >= 0 ? rel / kTicksPerSecond : -((-rel + kTicksPerSecond - 1) / kTicksPerSecond);
    LONGLONG frac = rel - seconds * kTicksPerSecond;
    ms = static_cast<WORD>(frac / kTicksPerMs);
}

void TmToParts(const std::tm& tm, WORD ms, SYSTEMTIME& st) {
    st.wYear = static_cast<WORD>(tm.tm_year + 1900);
    st.wMonth = static_cast<WORD>(tm.tm_mon + 1);
    st.wDay = static_cast<WORD>(tm.tm_mday);
    st.wDayOfWeek = static_cast<WORD>(tm.tm_wday);
    st.wHour = static_cast<WORD>(tm.tm_hour);
    st.wMinute = static_cast<WORD>(tm.tm_min);
    st.wSecond = static_cast<WORD>(tm.tm_sec);
    st.wMilliseconds = ms;
}

// UTC offset (seconds east) in force now.
long CurrentOffset() {
    tzset();
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return tm.tm_gmtoff;
}

BOOL Fail() {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

// The transition of a zone rule in a year, as local seconds since 1970 (parts taken as
// they stand). Returns false when the rule is malformed.
bool TransitionInYear(const SYSTEMTIME& rule, int year, LONGLONG& localSeconds) {
    if (rule.wMonth < 1 || rule.wMonth > 12 || rule.wHour > 23 || rule.wMinute > 59) return false;
    int dim = DaysInMonth(year, rule.wMonth);
    int day;
    if (rule.wYear == 0) {
        if (rule.wDay < 1 || rule.wDay > 5 || rule.wDayOfWeek > 6) return false;
        int first = WeekdayOf(year, rule.wMonth, 1);
        day = 1 + (rule.wDayOfWeek - first + 7) % 7 + (rule.wDay - 1) * 7;
        while (day > dim) day -= 7;
    } else {
        if (rule.wDay < 1 || rule.wDay > dim) return false;
        day = rule.wDay;
    }
    localSeconds = DaysFromCivil(year, rule.wMonth, day) * 86400 + rule.wHour * 3600 + rule.wMinute * 60 +
                   rule.wSecond;
    return true;
}

// Bias (minutes, UTC = local + bias) of a zone for an instant given either in UTC or as
// local wall-clock seconds.
bool ZoneBias(const TIME_ZONE_INFORMATION& tz, LONGLONG seconds, bool isUtc, LONG& bias) {
    LONG standard = tz.Bias + tz.StandardBias;
    LONG daylight = tz.Bias + tz.DaylightBias;
    if (tz.DaylightDate.wMonth == 0) {
        bias = standard;
        return true;
    }
    if (tz.StandardDate.wMonth == 0) return false;
    LONGLONG localStd = isUtc ? seconds - standard * 60LL : seconds;
    int year = SecondsToParts(localStd, 0).wYear;
    LONGLONG toDaylight = 0, toStandard = 0;
    if (!TransitionInYear(tz.DaylightDate, year, toDaylight) || !TransitionInYear(tz.StandardDate, year, toStandard))
        return false;
    if (isUtc) {
        toDaylight += standard * 60LL;  // wall clock in standard time before the change
        toStandard += daylight * 60LL;  // wall clock in daylight time before the change
    }
    bool inDaylight = toDaylight < toStandard ? (seconds >= toDaylight && seconds < toStandard)
                                              : (seconds >= toDaylight || seconds < toStandard);
    bias = inDaylight ? daylight : standard;
    return true;
}

void CopyName(WCHAR* out, const char* name) {
    std::wstring wide = orv::Utf8ToWide(name ? name : "");
    if (wide.size() > 31) wide.resize(31);
    std::memcpy(out, wide.c_str(), (wide.size() + 1) * sizeof(WCHAR));
}

struct ZoneState {
    long offset;
    std::string name;
};

ZoneState StateAt(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    return ZoneState{tm.tm_gmtoff, tm.tm_zone ? tm.tm_zone : ""};
}

// The rule form (week-n/day) of a local wall-clock time.
SYSTEMTIME RuleOf(LONGLONG wallSeconds) {
    SYSTEMTIME at = SecondsToParts(wallSeconds, 0);
    SYSTEMTIME rule{};
    rule.wMonth = at.wMonth;
    rule.wDayOfWeek = at.wDayOfWeek;
    rule.wDay = static_cast<WORD>(at.wDay + 7 > DaysInMonth(at.wYear, at.wMonth) ? 5 : (at.wDay - 1) / 7 + 1);
    rule.wHour = at.wHour;
    rule.wMinute = at.wMinute;
    rule.wSecond = at.wSecond;
    return rule;
}

}  // namespace

void GetSystemTime(LPSYSTEMTIME systemTime) {
    if (!systemTime) return;
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    FileTimeToSystemTime(&ft, systemTime);
}

void GetLocalTime(LPSYSTEMTIME systemTime) {
    if (!systemTime) return;
    tzset();
    const timespec ts = orv::ClockNow();
    std::time_t t = ts.tv_sec;
    std::tm tm{};
    localtime_r(&t, &tm);
    TmToParts(tm, static_cast<WORD>(ts.tv_nsec / 1000000), *systemTime);
}

void GetSystemTimeAsFileTime(LPFILETIME fileTime) {
    if (!fileTime) return;
    const timespec ts = orv::ClockNow();
    ULONGLONG ticks = static_cast<ULONGLONG>(ts.tv_sec) * kTicksPerSecond + static_cast<ULONGLONG>(ts.tv_nsec / 100) +
                      orv::kFileTimeUnixEpoch;
    *fileTime = orv::U64ToFileTime(ticks);
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, LPFILETIME fileTime) {
    if (!systemTime || !fileTime || !ValidSystemTime(*systemTime)) return Fail();
    *fileTime = orv::U64ToFileTime(PartsToTicks(*systemTime));
    return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime) {
    if (!fileTime || !systemTime) return Fail();
    ULONGLONG ticks = orv::FileTimeToU64(*fileTime);
    if (ticks >= 0x8000000000000000ULL) return Fail();
    LONGLONG seconds;
    WORD ms;
    TicksToUnix(ticks, seconds, ms);
    *systemTime = SecondsToParts(seconds, ms);
    return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime) {
    if (!fileTime || !localFileTime) return Fail();
    LONGLONG local = static_cast<LONGLONG>(orv::FileTimeToU64(*fileTime)) + CurrentOffset() * kTicksPerSecond;
    if (local < 0) return Fail();
    *localFileTime = orv::U64ToFileTime(static_cast<ULONGLONG>(local));
    return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, LPFILETIME fileTime) {
    if (!localFileTime || !fileTime) return Fail();
    LONGLONG utc = static_cast<LONGLONG>(orv::FileTimeToU64(*localFileTime)) - CurrentOffset() * kTicksPerSecond;
    if (utc < 0) return Fail();
    *fileTime = orv::U64ToFileTime(static_cast<ULONGLONG>(utc));
    return TRUE;
}

BOOL SystemTimeToTzSpecificLocalTime(const TIME_ZONE_INFORMATION* timeZone, const SYSTEMTIME* universalTime,
                                     LPSYSTEMTIME localTime) {
    if (!universalTime || !localTime || !ValidSystemTime(*universalTime)) return Fail();
    LONGLONG utc = PartsToSeconds(*universalTime);
    LONGLONG local;
    if (!timeZone) {
        tzset();
        std::time_t t = static_cast<std::time_t>(utc);
        std::tm tm{};
        if (!localtime_r(&t, &tm)) return Fail();
        local = utc + tm.tm_gmtoff;
    } else {
        LONG bias;
        if (!ZoneBias(*timeZone, utc, true, bias)) return Fail();
        local = utc - bias * 60LL;
    }
    SYSTEMTIME out = SecondsToParts(local, universalTime->wMilliseconds);
    if (!ValidSystemTime(out)) return Fail();
    *localTime = out;
    return TRUE;
}

BOOL TzSpecificLocalTimeToSystemTime(const TIME_ZONE_INFORMATION* timeZone, const SYSTEMTIME* localTime,
                                     LPSYSTEMTIME universalTime) {
    if (!localTime || !universalTime || !ValidSystemTime(*localTime)) return Fail();
    LONGLONG local = PartsToSeconds(*localTime);
    LONGLONG utc;
    if (!timeZone) {
        tzset();
        std::tm tm{};
        tm.tm_year = localTime->wYear - 1900;
        tm.tm_mon = localTime->wMonth - 1;
        tm.tm_mday = localTime->wDay;
        tm.tm_hour = localTime->wHour;
        tm.tm_min = localTime->wMinute;
        tm.tm_sec = localTime->wSecond;
        tm.tm_isdst = -1;
        errno = 0;
        std::time_t t = mktime(&tm);
        if (t == static_cast<std::time_t>(-1) && errno != 0) return Fail();
        utc = t;
    } else {
        LONG bias;
        if (!ZoneBias(*timeZone, local, false, bias)) return Fail();
        utc = local + bias * 60LL;
    }
    SYSTEMTIME out = SecondsToParts(utc, localTime->wMilliseconds);
    if (!ValidSystemTime(out)) return Fail();
    *universalTime = out;
    return TRUE;
}

DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION timeZone) {
    if (!timeZone) {
        Fail();
        return TIME_ZONE_ID_INVALID;
    }
    tzset();
    std::time_t now = std::time(nullptr);
    std::tm nowTm{};
    localtime_r(&now, &nowTm);
    int year = nowTm.tm_year + 1900;

    // Find the offset changes of this year: sample each day, then narrow to the second.
    struct Change {
        std::time_t at;  // first second of the new offset
        ZoneState before, after;
    };
    std::vector<Change> changes;
    std::time_t from = static_cast<std::time_t>(DaysFromCivil(year, 1, 1) * 86400 - 86400);
    std::time_t to = static_cast<std::time_t>(DaysFromCivil(year + 1, 1, 1) * 86400 + 86400);
    ZoneState prev = StateAt(from);
    for (std::time_t t = from + 86400; t <= to; t += 86400) {
        ZoneState cur = StateAt(t);
        if (cur.offset != prev.offset) {
            std::time_t lo = t - 86400, hi = t;  // offset at lo is prev, at hi is cur
            while (hi - lo > 1) {
                std::time_t mid = lo + (hi - lo) / 2;
                if (StateAt(mid).offset == prev.offset) lo = mid; else hi = mid;
            }
            LONGLONG wall = static_cast<LONGLONG>(hi) + prev.offset;
            if (SecondsToParts(wall, 0).wYear == year) changes.push_back({hi, prev, cur});
        }
        prev = cur;
    }

    std::memset(timeZone, 0, sizeof *timeZone);
    const Change* toDaylight = nullptr;
    const Change* toStandard = nullptr;
    for (const Change& c : changes) {
        if (c.after.offset > c.before.offset && !toDaylight) toDaylight = &c;
        if (c.after.offset < c.before.offset && !toStandard) toStandard = &c;
    }
    if (!toDaylight || !toStandard || toDaylight->after.offset != toStandard->before.offset ||
        toDaylight->before.offset != toStandard->after.offset) {
        // No daylight saving this year (or no regular pair of changes).
        timeZone->Bias = static_cast<LONG>(-nowTm.tm_gmtoff / 60);
        CopyName(timeZone->StandardName, nowTm.tm_zone);
        CopyName(timeZone->DaylightName, nowTm.tm_zone);
        return TIME_ZONE_ID_UNKNOWN;
    }
    long standardOffset = toStandard->after.offset;
    long daylightOffset = toDaylight->after.offset;
    timeZone->Bias = static_cast<LONG>(-standardOffset / 60);
    timeZone->StandardBias = 0;
    timeZone->DaylightBias = static_cast<LONG>(-(daylightOffset - standardOffset) / 60);
    CopyName(timeZone->StandardName, toStandard->after.name.c_str());
    CopyName(timeZone->DaylightName, toDaylight->after.name.c_str());
    timeZone->DaylightDate = RuleOf(static_cast<LONGLONG>(toDaylight->at) + toDaylight->before.offset);
    timeZone->StandardDate = RuleOf(static_cast<LONGLONG>(toStandard->at) + toStandard->before.offset);
    return nowTm.tm_gmtoff == daylightOffset ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD;
}

LONG CompareFileTime(const FILETIME* fileTime1, const FILETIME* fileTime2) {
    if (!fileTime1 || !fileTime2) return 0;
    ULONGLONG a = orv::FileTimeToU64(*fileTime1), b = orv::FileTimeToU64(*fileTime2);
    return a < b ? -1 : (a > b ? 1 : 0);
}

ULONGLONG GetTickCount64() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<ULONGLONG>(ts.tv_sec) * 1000ULL + static_cast<ULONGLONG>(ts.tv_nsec / 1000000);
}

DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64() + static_cast<ULONGLONG>(orv::ClockTickShiftMs())); }

void Sleep(DWORD milliseconds) {
    if (milliseconds == 0) {
        std::this_thread::yield();
        return;
    }
    if (milliseconds == INFINITE) {
        for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
