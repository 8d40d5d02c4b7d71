#include "framework/core/datetime.h"

#include <ctime>
#include <cwchar>

#include "framework/core/strhelpers.h"
#include "module/module.h"

namespace {

CTime TimeOfDay(int hour, int minute, int second) { return CTime(1980, 1, 1, hour, minute, second); }

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

}  // namespace

CDate::CDate(const CTime& time) {
    struct tm parts {};
    int year = 0, month = 0, day = 0;
    if (time.GetLocalTm(&parts)) {
        year = parts.tm_year + 1900;
        month = parts.tm_mon + 1;
        day = parts.tm_mday;
    }
    m_dayNumber = DayNumberFromParts(year, month, day);
}

CDateTime::CDateTime() : m_time(TimeOfDay(0, 0, 0)) {}

CDateTime::CDateTime(const CTime& time) : m_date(time), m_time(GetTimePart(time)) {}

void CDateTime::Rebuild(int year, int month, int day, int hour, int minute, int second) {
    // Build the time first, so that a part out of range leaves the value as it was.
    const CTime time = TimeOfDay(hour, minute, second);
    m_date = CDate(year, month, day);
    m_time = time;
}

void CDateTime::SetYear(int year) { Rebuild(year, GetMonth(), GetDay(), GetHour(), GetMinute(), GetSecond()); }
void CDateTime::SetMonth(int month) { Rebuild(GetYear(), month, GetDay(), GetHour(), GetMinute(), GetSecond()); }
void CDateTime::SetDay(int day) { Rebuild(GetYear(), GetMonth(), day, GetHour(), GetMinute(), GetSecond()); }
void CDateTime::SetHour(int hour) { Rebuild(GetYear(), GetMonth(), GetDay(), hour, GetMinute(), GetSecond()); }
void CDateTime::SetMinute(int minute) { Rebuild(GetYear(), GetMonth(), GetDay(), GetHour(), minute, GetSecond()); }
void CDateTime::SetSecond(int second) { Rebuild(GetYear(), GetMonth(), GetDay(), GetHour(), GetMinute(), second); }

CString CDateTime::GetValueString() const {
    if (m_date.IsNull()) return CString();
    return m_date.GetValueString() + L" " + m_time.Format(L"%H:%M:%S");
}

void CDateTime::SetValueString(LPCTSTR text) {
    if (!text) {
        m_date.SetNull();
        m_time = TimeOfDay(0, 0, 0);
        return;
    }
    const CString value(text);
    const int blank = value.Find(L' ');
    if (blank >= 0) {
        ParseTimeValue(value.Mid(blank + 1), m_time);
        m_date.SetValueString(value.Left(blank));
    } else {
        m_time = TimeOfDay(0, 0, 0);
        m_date.SetValueString(value);
    }
}

void SplitTimeText(LPCTSTR text, int& hour, int& minute, int& second) {
    hour = minute = second = -1;
    const CString value(text);
    auto hourOf = [](const CString& part) {
        if (part.IsEmpty() || !IsDigit(part[0]) || !IsDigit(part[part.GetLength() - 1])) return -1;
        return LeadingNumber(part);
    };
    auto partOf = [](const CString& part) { return (!part.IsEmpty() && IsDigit(part[0])) ? LeadingNumber(part) : -1; };
    const int colon = value.Find(L':');
    if (colon < 0) {
        hour = hourOf(value.Left(2));
        return;
    }
    hour = hourOf(value.Left(colon));
    const CString rest = value.Mid(colon + 1);
    const int second_colon = rest.Find(L':');
    if (second_colon < 0) {
        minute = partOf(rest);
    } else {
        minute = partOf(rest.Left(second_colon));
        second = partOf(rest.Mid(second_colon + 1));
    }
}

BOOL ParseTimeValue(LPCTSTR text, CTime& time) {
    int hour = -1, minute = -1, second = -1;
    SplitTimeText(text, hour, minute, second);
    if (hour < 0 || hour > 23) return FALSE;
    if (minute < 0) minute = 0;
    if (second < 0) second = 0;
    time = TimeOfDay(hour, minute, second);  // minutes or seconds above 59 raise E_FAIL
    return TRUE;
}

CTime GetTimePart(const CTime& time) { return TimeOfDay(time.GetHour(), time.GetMinute(), time.GetSecond()); }

CTime GetCurrentLocalTime() {
    const CTime now = CTime::GetCurrentTime();
    if (now.GetYear() < 1900) return CTime(static_cast<__time64_t>(0));
    return now;
}

CDate GetTodayDate() { return CDate(GetCurrentLocalTime()); }

CString GetCurrentDateText(LPTSTR timeBuffer, BOOL withoutSeconds) {
    const CTime now = GetCurrentLocalTime();
    CString date;
    date.Format(L"%d%.2d%.2d", now.GetYear(), now.GetMonth(), now.GetDay());
    if (timeBuffer) {
        if (withoutSeconds)
            std::swprintf(timeBuffer, 9, L"%.2d:%.2d", now.GetHour(), now.GetMinute());
        else
            std::swprintf(timeBuffer, 9, L"%.2d:%.2d:%.2d", now.GetHour(), now.GetMinute(), now.GetSecond());
    }
    return date;
}

CString GetCurrentTimeText(BOOL withoutSeconds) {
    wchar_t buffer[16] = {};
    GetCurrentDateText(buffer, withoutSeconds);
    return CString(buffer);
}

void FormatCTime(const CTime& time, CString& text, LPCSTR format) {
    text.Empty();
    struct tm parts {};
    if (!format || !time.GetLocalTm(&parts)) return;
    char buffer[512];
    const std::size_t n = std::strftime(buffer, sizeof buffer, format, &parts);
    text = CString(CStringA(buffer, static_cast<int>(n)));
}

void FormatCTime(const CTime& time, CString& text, UINT formatId) {
    CString format;
    format.LoadString(formatId);
    FormatCTime(time, text, CStringA(format).GetString());
}
