#include "framework/core/dbdatetime.h"

#include <cerrno>
#include <cwchar>
#include <string>

#include "base/winerror.h"
#include "framework/core/date.h"
#include "framework/core/datemask.h"
#include "framework/core/regional.h"
#include "framework/core/strhelpers.h"
#include "framework/core/timetext.h"
#include "time/localseconds.h"
#include "time/timevalue.h"

namespace {

const wchar_t kTimeToLocal[] = L"%TIME_TO_LOCAL";
const wchar_t kTime[] = L"%TIME";

enum class SecondsMarker { None, Time, TimeToLocal };

SecondsMarker MarkerOf(const CString& format) {
    if (format.Find(kTimeToLocal) >= 0) return SecondsMarker::TimeToLocal;
    if (format.Find(kTime) >= 0) return SecondsMarker::Time;
    return SecondsMarker::None;
}

// Sunday-based weekday (0 = Sunday) of a Gregorian date.
int WeekdayOf(int year, int month, int day) {
    return static_cast<int>((static_cast<unsigned long long>(CDate(year, month, day).GetDayNumber()) + 1) % 7);
}

// -1, 0 or 1 as the local time lies before, on or after a transition date of the zone.
int CompareWithTransition(const SYSTEMTIME& local, const SYSTEMTIME& transition) {
    if (local.wMonth < transition.wMonth) return -1;
    if (local.wMonth > transition.wMonth) return 1;
    int day = transition.wDay;
    if (transition.wDayOfWeek <= 6) {
        // The n-th given weekday of the month; week 5 (or a 4th that passes the end) is the
        // last one.
        const int weekdayOfFirst = ((WeekdayOf(local.wYear, local.wMonth, local.wDay) - (local.wDay - 1)) % 7 + 7) % 7;
        day = 1 + (transition.wDayOfWeek - weekdayOfFirst + 7) % 7 + 7 * (transition.wDay - 1);
        const int daysInMonth = CDate(local.wYear, local.wMonth, 1).GetDaysInMonth();
        while (day > daysInMonth) day -= 7;
    }
    const long long a = ((static_cast<long long>(local.wDay) * 24 + local.wHour) * 60 + local.wMinute) * 60 + local.wSecond;
    const long long b = ((static_cast<long long>(day) * 24 + transition.wHour) * 60 + transition.wMinute) * 60;
    return a < b ? -1 : (a > b ? 1 : 0);
}

bool WeekNumberValid(const SYSTEMTIME& transition) {
    return transition.wDayOfWeek > 6 || (transition.wDay >= 1 && transition.wDay <= 5);
}

// YYYYMMDD[HH[MM[SS...]]] in the form the locale's conversion reads.
CString DigitsAsDateTime(const CString& digits) {
    CString s = digits.Left(4) + L"-" + digits.Mid(4, 2) + L"-" + digits.Mid(6, 2);
    const CString rest = digits.Mid(8);
    if (!rest.IsEmpty()) {
        s += L" " + rest.Left(2);
        const CString afterHours = rest.Mid(2);
        if (afterHours.GetLength() > 2) {
            s += L":" + afterHours.Left(2);
            const CString afterMinutes = afterHours.Mid(2);
            if (!afterMinutes.IsEmpty()) s += L":" + afterMinutes;
        } else {
            s += afterHours;
        }
    }
    return s;
}

}  // namespace

BOOL CDBDateTime::FormatValue(CString& text, LPCTSTR format) const {
    text.Empty();
    const CString fmt(format);
    const SecondsMarker marker = MarkerOf(fmt);
    if (marker != SecondsMarker::None) {
        if (m_value.GetStatus() == COleDateTime::null) return TRUE;
        CDBDateTime copy(*this);
        if (marker == SecondsMarker::TimeToLocal && !copy.ConvertLocalToUtc(nullptr)) return FALSE;
        SYSTEMTIME parts{};
        if (copy.m_value.GetStatus() != COleDateTime::valid || !copy.m_value.GetAsSystemTime(parts)) return FALSE;
        // Dates before 1970 count back from it (negative seconds).
        __time64_t seconds = 0;
        if (!LocalPartsToSeconds(parts.wYear, parts.wMonth, parts.wDay, parts.wHour, parts.wMinute, parts.wSecond,
                                 seconds))
            return FALSE;
        text.Format(L"%lld", static_cast<long long>(seconds));
        return TRUE;
    }
    if (m_value.GetStatus() == COleDateTime::null) return TRUE;
    SYSTEMTIME parts{};
    if (m_value.GetStatus() != COleDateTime::valid || !m_value.GetAsSystemTime(parts)) return FALSE;
    text = m_value.Format(fmt);
    return TRUE;
}

BOOL CDBDateTime::ParseValue(LPCTSTR text) {
    const CString value(text);
    const SecondsMarker marker = MarkerOf(m_format);
    if (marker != SecondsMarker::None) {
        COleDateTime read;
        if (!ReadSecondsSince1970(value, read)) return FALSE;
        if (marker == SecondsMarker::TimeToLocal) {
            CDBDateTime shifted(read, L"");
            if (shifted.UtcToLocal()) read = shifted.m_value;
        }
        m_value.SetDateTime(read.GetYear(), read.GetMonth(), read.GetDay(), read.GetHour(), read.GetMinute(),
                            read.GetSecond());
        return m_value.GetStatus() == COleDateTime::valid ? TRUE : FALSE;
    }

    // The column's own format settles the order of day and month.
    BOOL haveDate = FALSE;
    CDate date;
    if (!m_format.IsEmpty()) {
        CString mask = m_format;
        mask.Remove(L'%');
        haveDate = ParseDateText(date, value.Left(10), mask);
    }
    DATE read = 0;
    const HRESULT hr = VarDateFromStr(value, LOCALE_USER_DEFAULT, 0, &read);
    if (SUCCEEDED(hr)) {
        m_value = COleDateTime(read);
        if (haveDate)
            m_value.SetDateTime(date.GetYear(), date.GetMonth(), date.GetDay(), m_value.GetHour(), m_value.GetMinute(),
                                m_value.GetSecond());
        return TRUE;
    }
    m_value.m_dt = hr == DISP_E_TYPEMISMATCH ? 0.0 : -1.0;
    m_value.SetStatus(COleDateTime::invalid);

    CString digits = value;
    digits.Remove(L' ');
    if (digits.GetLength() > 7 && IsAllDigits(digits)) {
        if (SUCCEEDED(VarDateFromStr(DigitsAsDateTime(digits), LOCALE_USER_DEFAULT, 0, &read))) {
            m_value = COleDateTime(read);
            return TRUE;
        }
    }

    CDateTime typed;
    if (!ParseDateTimeText(typed, value, GetDateTimeMaskSetting(), TRUE)) return FALSE;
    m_value.SetDateTime(typed.GetYear(), typed.GetMonth(), typed.GetDay(), typed.GetHour(), typed.GetMinute(),
                        typed.GetSecond());
    return m_value.GetStatus() == COleDateTime::valid ? TRUE : FALSE;
}

BOOL ReadSecondsSince1970(const CString& text, COleDateTime& local) {
    // Digits, after one "-" for a time before 1970.
    const CString digits = text.Left(1) == L"-" ? text.Mid(1) : text;
    if (!IsAllDigits(digits)) return FALSE;
    errno = 0;
    const long long seconds = std::wcstoll(text, nullptr, 10);
    if (errno == ERANGE) return FALSE;
    struct tm parts {};
    if (!CTime(static_cast<__time64_t>(seconds)).GetLocalTm(&parts)) return FALSE;
    local = COleDateTime(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min,
                         parts.tm_sec);
    return TRUE;
}

BOOL CDBDateTime::UtcToLocal() {
    SYSTEMTIME utc{}, local{};
    if (m_value.GetStatus() != COleDateTime::valid || !VariantTimeToSystemTime(m_value.m_dt, &utc) ||
        !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
        return FALSE;
    m_value = COleDateTime(local);
    m_format.Empty();
    return TRUE;
}

BOOL CDBDateTime::ConvertLocalToUtc(SYSTEMTIME* utc) {
    SYSTEMTIME local{};
    if (m_value.GetStatus() != COleDateTime::valid || !m_value.GetAsSystemTime(local)) return FALSE;
    TIME_ZONE_INFORMATION zone{};
    if (GetTimeZoneInformation(&zone) == TIME_ZONE_ID_INVALID) return FALSE;
    FILETIME fileTime{};
    if (!SystemTimeToFileTime(&local, &fileTime)) return FALSE;

    LONG bias = zone.Bias;
    if (zone.DaylightDate.wMonth != 0) {
        if (zone.StandardDate.wMonth == 0 || !WeekNumberValid(zone.StandardDate) || !WeekNumberValid(zone.DaylightDate)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        const bool beforeStandard = CompareWithTransition(local, zone.StandardDate) < 0;
        const bool fromDaylight = CompareWithTransition(local, zone.DaylightDate) >= 0;
        const bool daylight = zone.DaylightDate.wMonth >= zone.StandardDate.wMonth ? (beforeStandard || fromDaylight)
                                                                                   : (beforeStandard && fromDaylight);
        bias += daylight ? zone.DaylightBias : zone.StandardBias;
    }
    const long long shifted = static_cast<long long>(orv::FileTimeToU64(fileTime)) + static_cast<long long>(bias) * 600000000LL;
    const FILETIME moved = orv::U64ToFileTime(static_cast<ULONGLONG>(shifted));
    SYSTEMTIME converted{};
    if (shifted >= 0 && FileTimeToSystemTime(&moved, &converted)) {
        if (utc) *utc = converted;
        m_value = COleDateTime(converted);
    } else {
        m_value.SetStatus(COleDateTime::invalid);
    }
    m_format.Empty();
    return TRUE;
}
