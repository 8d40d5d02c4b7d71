#include "time/timevalue.h"
#include "time/localseconds.h"

#include <cerrno>
#include <cwchar>
#include <string>

#include "com/comtypes.h"
#include "base/exceptions.h"
#include "time/clock.h"

namespace {

// Last second the framework's 64-bit time accepts: 3000-12-31 23:59:59 UTC.
constexpr __time64_t kMaxTime = 32535215999LL;
constexpr std::size_t kMaxFormatted = 256;

CString FormatTm(const std::tm* tm, LPCTSTR format) {
    if (!tm || !format || !*format) return CString();
    wchar_t buffer[kMaxFormatted];
    std::size_t n = std::wcsftime(buffer, kMaxFormatted, format, tm);
    if (n == 0) return CString();
    return CString(buffer, static_cast<int>(n));
}

std::tm LocalOrThrow(__time64_t t) {
    std::tm tm{};
    tzset();
    time_t v = static_cast<time_t>(t);
    if (!localtime_r(&v, &tm)) AtlThrow(E_INVALIDARG);
    return tm;
}

}  // namespace

CString CTimeSpan::Format(LPCTSTR format) const {
    std::wstring out;
    if (!format) return CString();
    wchar_t part[32];
    for (const wchar_t* p = format; *p; ++p) {
        if (*p != L'%' || !p[1]) {
            out += *p;
            continue;
        }
        ++p;
        switch (*p) {
            case L'D': std::swprintf(part, 32, L"%lld", static_cast<long long>(GetDays())); out += part; break;
            case L'H': std::swprintf(part, 32, L"%02ld", static_cast<long>(GetHours())); out += part; break;
            case L'M': std::swprintf(part, 32, L"%02ld", static_cast<long>(GetMinutes())); out += part; break;
            case L'S': std::swprintf(part, 32, L"%02ld", static_cast<long>(GetSeconds())); out += part; break;
            case L'%': out += L'%'; break;
            default: out += L'%'; out += *p; break;
        }
    }
    return CString(out);
}

CTime CTime::GetCurrentTime() noexcept { return CTime(static_cast<__time64_t>(orv::ClockNow().tv_sec)); }

bool CTime::IsValidFILETIME(const FILETIME& fileTime) noexcept {
    FILETIME local;
    SYSTEMTIME st;
    return FileTimeToLocalFileTime(&fileTime, &local) && FileTimeToSystemTime(&local, &st) && st.wYear >= 1900;
}

namespace {
// The parts of a local time within their ranges (the day only up to 31: mktime carries it over).
bool LocalPartsInRange(int year, int month, int day, int hour, int minute, int second) {
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour >= 0 &&
           hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
}
}  // namespace

CTime::CTime(int year, int month, int day, int hour, int minute, int second, int nDST) {
    if (year < 1970 || !LocalPartsInRange(year, month, day, hour, minute, second)) AtlThrow(E_FAIL);
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = nDST;
    tzset();
    errno = 0;
    time_t t = mktime(&tm);
    if ((t == static_cast<time_t>(-1) && errno != 0) || t < 0 || t > kMaxTime) AtlThrow(E_INVALIDARG);
    m_time = t;
}

bool LocalPartsToSeconds(int year, int month, int day, int hour, int minute, int second,
                         __time64_t& seconds) noexcept {
    if (!LocalPartsInRange(year, month, day, hour, minute, second)) return false;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    tzset();
    errno = 0;
    const time_t t = mktime(&tm);
    // -1 is also 1969-12-31 23:59:59 UTC: only a set errno tells a failure.
    if (t == static_cast<time_t>(-1) && errno != 0) return false;
    seconds = static_cast<__time64_t>(t);
    return true;
}

CTime::CTime(const SYSTEMTIME& systemTime, int nDST) : m_time(0) {
    if (systemTime.wYear < 1900) return;
    *this = CTime(systemTime.wYear, systemTime.wMonth, systemTime.wDay, systemTime.wHour, systemTime.wMinute,
                  systemTime.wSecond, nDST);
}

CTime::CTime(const FILETIME& fileTime, int nDST) : m_time(0) {
    FILETIME local;
    SYSTEMTIME st;
    if (!FileTimeToLocalFileTime(&fileTime, &local) || !FileTimeToSystemTime(&local, &st))
        AtlThrow(E_INVALIDARG);
    *this = CTime(st, nDST);
}

int CTime::GetYear() const { return LocalOrThrow(m_time).tm_year + 1900; }
int CTime::GetMonth() const { return LocalOrThrow(m_time).tm_mon + 1; }
int CTime::GetDay() const { return LocalOrThrow(m_time).tm_mday; }
int CTime::GetHour() const { return LocalOrThrow(m_time).tm_hour; }
int CTime::GetMinute() const { return LocalOrThrow(m_time).tm_min; }
int CTime::GetSecond() const { return LocalOrThrow(m_time).tm_sec; }
int CTime::GetDayOfWeek() const { return LocalOrThrow(m_time).tm_wday + 1; }

struct tm* CTime::GetLocalTm(struct tm* tm) const {
    thread_local std::tm buffer;
    if (!tm) tm = &buffer;
    tzset();
    time_t v = static_cast<time_t>(m_time);
    return localtime_r(&v, tm);
}

struct tm* CTime::GetGmtTm(struct tm* tm) const {
    thread_local std::tm buffer;
    if (!tm) tm = &buffer;
    time_t v = static_cast<time_t>(m_time);
    return gmtime_r(&v, tm);
}

bool CTime::GetAsSystemTime(SYSTEMTIME& systemTime) const {
    std::tm tm{};
    if (!GetLocalTm(&tm)) return false;
    systemTime.wYear = static_cast<WORD>(tm.tm_year + 1900);
    systemTime.wMonth = static_cast<WORD>(tm.tm_mon + 1);
    systemTime.wDay = static_cast<WORD>(tm.tm_mday);
    systemTime.wDayOfWeek = static_cast<WORD>(tm.tm_wday);
    systemTime.wHour = static_cast<WORD>(tm.tm_hour);
    systemTime.wMinute = static_cast<WORD>(tm.tm_min);
    systemTime.wSecond = static_cast<WORD>(tm.tm_sec);
    systemTime.wMilliseconds = 0;
    return true;
}

CString CTime::Format(LPCTSTR format) const {
    std::tm tm{};
    return FormatTm(GetLocalTm(&tm), format);
}

CString CTime::FormatGmt(LPCTSTR format) const {
    std::tm tm{};
    return FormatTm(GetGmtTm(&tm), format);
}
