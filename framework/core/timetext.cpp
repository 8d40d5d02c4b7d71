#include "framework/core/timetext.h"

#include <cwctype>

#include "framework/core/datemask.h"
#include "framework/core/regional.h"

namespace {

CString Upper(LPCTSTR text) {
    CString s(text);
    s.MakeUpper();
    return s;
}

// The mask given, or `fallback` when it is empty.
CString MaskOr(const orv::TextOrId& mask, CString (*fallback)()) {
    CString m = mask.Resolve();
    return m.IsEmpty() ? fallback() : m;
}

CString TimeMaskWithSeconds() { return GetTimeMask(FALSE); }

CString TimeMaskOrDefault(const orv::TextOrId& mask) { return MaskOr(mask, TimeMaskWithSeconds); }

bool HasDigit(LPCTSTR text) {
    for (; text && *text; ++text)
        if (*text >= L'0' && *text <= L'9') return true;
    return false;
}

}  // namespace

CString NormalizeTimeText(CString& text, LPCTSTR typed, const orv::TextOrId& mask, const CTime* lowerBound,
                          const CTime* upperBound, CTime* time) {
    text = typed;
    if (text.IsEmpty()) return text;
    const CString m = TimeMaskOrDefault(mask);
    const CString upperMask = Upper(m);
    const TCHAR separator = GetMaskSeparator(m);
    CString value(typed);
    if (separator != 0 && separator != L':') value.Replace(separator, L':');

    int hour = -1, minute = -1, second = -1;
    SplitTimeText(value, hour, minute, second);
    text.Empty();
    // A text without an hour is no time (the 12-hour marks below must not turn -1 into 11).
    if (hour < 0) return text;
    if (value.Find(L'M') >= 0) {
        if (value.Find(L'P') >= 0 && hour < 12)
            hour += 12;
        else if (value.Find(L'A') >= 0 && hour > 11)
            hour -= 12;
    }
    if (hour > 23) return text;
    if (minute < 0) minute = 0;
    if (minute > 59) return text;
    if (upperMask.Find(L"SS") >= 0) {
        if (second < 0) second = 0;
        if (second > 59) return text;
    } else {
        second = 0;
    }
    CString result;
    if (upperMask.Find(L'S') >= 0)
        result.Format(L"%.2d:%.2d:%.2d", hour, minute, second);
    else
        result.Format(L"%.2d:%.2d", hour, minute);

    const CTime value1980(1980, 1, 1, hour, minute, second);
    if (time) *time = value1980;
    if (lowerBound && value1980 < *lowerBound) return text;
    if (upperBound && value1980 > *upperBound) return text;
    text = result;
    return text;
}

BOOL ParseTimeText(CTime& time, LPCTSTR typed, const orv::TextOrId& mask, BOOL withoutSeconds) {
    CString m = MaskOr(mask, GetTimeMaskSetting);
    if (withoutSeconds) m.Replace(L"SS", L"");
    CString text;
    NormalizeTimeText(text, typed, m, nullptr, nullptr, &time);
    return text.IsEmpty() ? FALSE : TRUE;
}

BOOL ValidateTimeText(LPCTSTR typed, const orv::TextOrId& mask, const CTime* lowerBound, const CTime* upperBound) {
    CString text;
    NormalizeTimeText(text, typed, mask, lowerBound, upperBound, nullptr);
    if (!text.IsEmpty()) return TRUE;
    return HasDigit(typed) ? FALSE : TRUE;
}

CString FormatTimeValue(CString& text, LPCTSTR value, const orv::TextOrId& mask) {
    text.Empty();
    int hour = -1, minute = -1, second = -1;
    SplitTimeText(value, hour, minute, second);
    if (hour < 0) return text;
    const CString m = TimeMaskOrDefault(mask);
    const CString upperMask = Upper(m);
    TCHAR separator = GetMaskSeparator(m);
    if (separator == 0) separator = L':';
    const wchar_t* suffix = L"";
    if (upperMask.Find(L'A') >= 0) {
        suffix = hour < 12 ? L"AM" : L"PM";
        if (hour > 12) hour -= 12;
    }
    if (minute < 0) minute = 0;  // a value without minutes shows 00
    if (second < 0) second = 0;
    if (upperMask.Find(L"SS") >= 0)
        text.Format(L"%.2d%c%.2d%c%.2d", hour, separator, minute, separator, second);
    else
        text.Format(L"%.2d%c%.2d", hour, separator, minute);
    text += suffix;
    return text;
}

CString FormatTimeWithMask(const CTime& time, CString& text, const orv::TextOrId& mask, BOOL withoutSeconds) {
    CString m = mask.Resolve();
    if (m.IsEmpty()) m = GetTimeMask(withoutSeconds);
    if (withoutSeconds) m.Replace(L"SS", L"");
    return FormatTimeValue(text, time.Format(L"%H:%M:%S"), m);
}

BOOL ParseDateTimeText(CDateTime& dateTime, LPCTSTR typed, const orv::TextOrId& mask, BOOL withoutSeconds) {
    const CString m = MaskOr(mask, GetDateTimeMaskSetting);
    const CString text(typed);
    CString dateMask, timeMask, datePart, timePart;
    const int pos = m.Find(L"HH");
    if (pos > 0) {
        dateMask = m.Left(pos);
        timeMask = m.Mid(pos);
        const TCHAR split = m[pos - 1];
        datePart = text;
        if (text.GetLength() > pos) {
            int cut = -1;
            if (text[pos - 1] == split)
                cut = pos;
            else if (const int first = text.Find(split); first >= 0)
                cut = first;
            if (cut >= 0) {
                datePart = text.Left(cut);
                timePart = text.Mid(cut);
            }
        }
        if (!dateMask.IsEmpty() && dateMask[dateMask.GetLength() - 1] == split) dateMask.Truncate(dateMask.GetLength() - 1);
        if (!timeMask.IsEmpty() && timeMask[timeMask.GetLength() - 1] == split) timeMask.Truncate(timeMask.GetLength() - 1);
        timeMask.Replace(L"NN", L"MM");
        datePart.Remove(split);
        timePart.Remove(split);
    }
    CDate date;
    CTime time;
    // Without a split both parts are empty, and an empty date part never reads.
    if (!ParseDateText(date, datePart, dateMask)) return FALSE;
    if (!ParseTimeText(time, timePart, timeMask, withoutSeconds)) return FALSE;
    dateTime.SetDate(date);
    dateTime.SetTimeOfDay(time);
    return TRUE;
}

BOOL ValidateDateTimeText(LPCTSTR typed, const orv::TextOrId& mask, BOOL withoutSeconds, const CDateTime* lowerBound,
                          const CDateTime* upperBound) {
    CDateTime value;
    if (!ParseDateTimeText(value, typed, mask, withoutSeconds)) return FALSE;
    if (lowerBound && value < *lowerBound) return FALSE;
    if (upperBound && value > *upperBound) return FALSE;
    return TRUE;
}

BOOL CDateTime::FormatWithMask(CString& text, const orv::TextOrId& mask, BOOL withoutSeconds) const {
    if (IsNull()) return FALSE;
    CString m = MaskOr(mask, GetDateTimeMask);
    m.MakeUpper();
    if (withoutSeconds) {
        const int s = m.Find(L'S');
        if (s > 0 && !std::iswalpha(static_cast<wint_t>(m[s - 1]))) m.Delete(s - 1);
        m.Remove(L'S');
    }
    text.Empty();
    const bool amMarker = m.Find(L"AM") >= 0;
    bool afternoon = false;
    int year = 0, month = 0, day = 0;
    CDate::PartsFromDayNumber(m_date.GetDayNumber(), year, month, day);
    CString part;
    for (int i = 0; i < m.GetLength();) {
        const wchar_t c = m[i];
        if (!std::iswalpha(static_cast<wint_t>(c))) {
            text += c;
            ++i;
            continue;
        }
        int j = i;
        while (j < m.GetLength() && m[j] == c) ++j;
        const int run = j - i;
        switch (c) {
            case L'D': part.Format(run == 2 ? L"%02d" : L"%d", day); break;
            case L'M': part.Format(run == 2 ? L"%02d" : L"%d", month); break;
            case L'Y':
                if (run == 2)
                    part.Format(L"%02d", ((year % 100) + 100) % 100);
                else
                    part.Format(L"%d", year);
                break;
            case L'H': {
                int hour = GetHour();
                if (amMarker && hour > 11) {
                    hour -= 12;
                    afternoon = true;
                }
                part.Format(run == 2 ? L"%02d" : L"%d", hour);
                break;
            }
            case L'N': part.Format(L"%02d", GetMinute()); break;
            case L'S': part.Format(L"%02d", GetSecond()); break;
            case L'A':
                part = afternoon ? L"PM" : L"AM";
                if (j < m.GetLength()) ++j;  // the M of AM
                break;
            default: part = m.Mid(i, run); break;
        }
        text += part;
        i = j;
    }
    return TRUE;
}

BOOL NormalizeDateTimeMask(CString& mask, BOOL withoutSeconds) {
    mask.MakeUpper();
    const int am = mask.Find(L"AM");
    if (am >= 0) mask.Delete(am, 2);
    const int before = mask.GetLength();
    if (mask.Find(L"DD") < 0) mask.Replace(L"D", L"DD");
    if (mask.Find(L"MM") < 0) mask.Replace(L"M", L"MM");
    if (mask.Find(L"YYYY") < 0) mask.Replace(L"YY", L"YYYY");
    if (mask.Find(L"HH") < 0) mask.Replace(L"H", L"HH");
    if (mask.Find(L"NN") < 0) mask.Replace(L"N", L"NN");
    if (!withoutSeconds && mask.Find(L"SS") < 0) mask.Replace(L"S", L"SS");
    if (am >= 0) mask.Insert(am + (mask.GetLength() - before), L"AM");
    return TRUE;
}
