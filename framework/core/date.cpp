#include "framework/core/date.h"

#include <cstdint>
#include <cwchar>

constinit const CDate g_minDate(1850, 1, 1);
constinit const CDate g_maxDate(2099, 12, 31);
static_assert(CDate::DayNumberFromParts(1850, 1, 1) == 2396759);
static_assert(CDate::DayNumberFromParts(2099, 12, 31) == 2488069);
static_assert(CDate::DayNumberFromParts(2000, 1, 1) == 2451545);

const wchar_t* const g_shortMonthNames[12] = {L"Jan", L"Feb", L"Mar", L"Apr", L"May", L"Jun",
                                               L"Jul", L"Aug", L"Sep", L"Oct", L"Nov", L"Dec"};
const wchar_t* const g_longMonthNames[12] = {L"January", L"February", L"March",     L"April",
                                              L"May",     L"June",     L"July",      L"August",
                                              L"September", L"October", L"November", L"December"};

namespace {
struct Parts {
    int year = 0, month = 0, day = 0;
};
Parts PartsOf(DWORD dayNumber) {
    Parts p;
    CDate::PartsFromDayNumber(dayNumber, p.year, p.month, p.day);
    return p;
}
}  // namespace

int CDate::GetYear() const { return PartsOf(m_dayNumber).year; }
int CDate::GetMonth() const { return PartsOf(m_dayNumber).month; }
int CDate::GetDay() const { return PartsOf(m_dayNumber).day; }

int CDate::GetDaysInMonth() const {
    int y = 0, m = 0, d = 0;
    PartsFromDayNumber(m_dayNumber, y, m, d);
    if (m == 12) {
        m = 1;
        ++y;
    } else {
        ++m;
    }
    // Day of month of the day before the first of the next month.
    return CDate(y, m, 1).GetDayBefore().GetDay();
}

namespace {
// The latest date a value text (four year digits) holds.
constexpr std::int32_t kLastValueDay = 5373484;
static_assert(CDate::DayNumberFromParts(9999, 12, 31) == kLastValueDay);
bool AfterLastValueDay(DWORD dayNumber) { return static_cast<std::int32_t>(dayNumber) > kLastValueDay; }
}  // namespace

CString CDate::GetValueString() const {
    if (IsNull()) return CString();
    if (AfterLastValueDay(m_dayNumber)) return FromDayNumber(kLastValueDay).GetValueString();
    return Format(L"%Y%M%D");
}

void CDate::SetValueString(LPCTSTR text) {
    if (!text || std::wcslen(text) < 8) {
        SetNull();
        return;
    }
    auto leadingNumber = [](const wchar_t* p, int count) {
        int value = 0;
        for (int i = 0; i < count && p[i] >= L'0' && p[i] <= L'9'; ++i) value = value * 10 + (p[i] - L'0');
        return value;
    };
    const int year = leadingNumber(text, 4);
    const int month = leadingNumber(text + 4, 2);
    const int day = leadingNumber(text + 6, 2);
    if (year == 0 || month == 0 || day == 0) {
        SetNull();
        return;
    }
    m_dayNumber = DayNumberFromParts(year, month, day);
    if (AfterLastValueDay(m_dayNumber)) m_dayNumber = kLastValueDay;  // rolled over past 9999
}

CString CDate::Format(LPCTSTR pattern) const {
    CString out;
    if (!pattern) return out;
    int y = 0, m = 0, d = 0;
    PartsFromDayNumber(m_dayNumber, y, m, d);
    // Names are looked up only for a month in range; the null date has month 11.
    auto monthName = [m](const wchar_t* const* names) -> const wchar_t* {
        return (m >= 1 && m <= 12) ? names[m - 1] : L"";
    };
    for (const wchar_t* p = pattern; *p; ++p) {
        if (*p != L'%') {
            out += *p;
            continue;
        }
        if (p[1] == 0) {  // a lone "%" at the end stays as it is
            out += L'%';
            break;
        }
        ++p;
        CString part;
        switch (*p) {
            case L'b': out += monthName(g_shortMonthNames); break;
            case L'B': out += monthName(g_longMonthNames); break;
            case L'd': part.Format(L"%d", d); out += part; break;
            case L'D': part.Format(L"%02d", d); out += part; break;
            case L'm': part.Format(L"%d", m); out += part; break;
            case L'M': part.Format(L"%02d", m); out += part; break;
            case L'Y': part.Format(L"%04d", y); out += part; break;
            case L'y': part.Format(L"%04d", y); out += part.Mid(2); break;
            default: out += *p; break;
        }
    }
    return out;
}
