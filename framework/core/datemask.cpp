#include "framework/core/datemask.h"

#include "framework/core/datetime.h"
#include "framework/core/regional.h"
#include "framework/core/strhelpers.h"

namespace {

bool IsMaskLetter(wchar_t c) {
    switch (c) {
        case L'D': case L'd': case L'H': case L'h': case L'M': case L'm':
        case L'S': case L's': case L'Y': case L'y':
            return true;
        default:
            return false;
    }
}

// Replaces a run of exactly `count` letters `letter` (the first such run) by `replacement`.
void ReplaceRunOfLength(CString& mask, wchar_t letter, int count, LPCTSTR replacement) {
    for (int i = 0; i < mask.GetLength();) {
        if (mask[i] != letter) {
            ++i;
            continue;
        }
        int j = i;
        while (j < mask.GetLength() && mask[j] == letter) ++j;
        if (j - i == count) {
            mask.Delete(i, count);
            mask.Insert(i, replacement);
            return;
        }
        i = j;
    }
}

int CountOf(const CString& text, wchar_t c) {
    int n = 0;
    for (int i = 0; i < text.GetLength(); ++i)
        if (text[i] == c) ++n;
    return n;
}

CString MaskOrShortDate(const orv::TextOrId& mask) {
    CString m = mask.Resolve();
    return m.IsEmpty() ? GetShortDateMask(nullptr) : m;
}

}  // namespace

CString GetShortDateMask(TCHAR* separator) {
    CString mask = ReadRegionalText(L"sShortDate", L"DD/MM/YYYY", 16);
    mask.MakeUpper();
    mask.Remove(L' ');
    if (const int d = CountOf(mask, L'D'); d > 2) ReplaceRunOfLength(mask, L'D', d, L"DD");
    if (const int m = CountOf(mask, L'M'); m > 2) ReplaceRunOfLength(mask, L'M', m, L"MM");
    if (const int y = CountOf(mask, L'Y'); y != 4 && y > 0) ReplaceRunOfLength(mask, L'Y', y, L"YYYY");
    TCHAR sep = GetMaskSeparator(mask);
    if (sep == 0) {
        mask = L"DD/MM/YYYY";
        sep = L'/';
    }
    if (separator) *separator = sep;
    return mask;
}

CString GetTimeMask(BOOL withoutSeconds) {
    CString mask = withoutSeconds ? L"HH:MM" : L"HH:MM:SS";
    const CString timeSeparator = ReadRegionalText(L"sTime", L":", 4);
    if (!timeSeparator.IsEmpty()) mask.Replace(L':', timeSeparator[0]);
    if (ReadRegionalInt(L"iTime", 1) != 1) mask += L" AM";
    return mask;
}

CString GetDateTimeMask() {
    CString time = GetTimeMask(FALSE);
    time.Replace(L"MM", L"NN");
    return GetShortDateMask(nullptr) + L" " + time;
}

TCHAR GetMaskSeparator(const orv::TextOrId& mask) {
    const CString m = mask.Resolve();
    for (int i = 0; i < m.GetLength(); ++i)
        if (!IsMaskLetter(m[i])) return m[i];
    return 0;
}

void GetDateMaskOrder(int& dayPosition, int& monthPosition, int& yearPosition, const orv::TextOrId& mask) {
    const CString m = MaskOrShortDate(mask);
    bool day = false, month = false, year = false;
    int next = 0;
    for (int i = 0; i < m.GetLength(); ++i) {
        switch (m[i]) {
            case L'D': case L'd':
                if (!day) { day = true; dayPosition = next++; }
                break;
            case L'M': case L'm':
                if (!month) { month = true; monthPosition = next++; }
                break;
            case L'Y': case L'y': case L'J': case L'j':
                if (!year) { year = true; yearPosition = next++; }
                break;
            default:
                break;
        }
    }
}

int CountInDateMask(LPCTSTR text) {
    if (!text || !*text) return 0;
    const CString mask = GetShortDateMask(nullptr);
    int count = 0;
    for (int pos = mask.Find(text); pos >= 0; pos = mask.Find(text, pos + 1)) ++count;
    return count;
}

CString NormalizeDateText(LPCTSTR text, const orv::TextOrId& mask, const CDate* lowerBound, const CDate* upperBound) {
    if (!text || !*text) return CString(text);
    CString m = MaskOrShortDate(mask);
    const TCHAR separator = GetMaskSeparator(m);
    int dayPos = -1, monthPos = -1, yearPos = -1;
    GetDateMaskOrder(dayPos, monthPos, yearPos, m);
    if (dayPos < 0 || monthPos < 0 || yearPos < 0) return CString();

    const CString typed(text);
    CStringArray parts;
    if (separator != 0) {
        const TCHAR sep[2] = {separator, 0};
        SplitString(typed, parts, sep);
    } else if (typed.GetLength() == m.GetLength()) {
        m.MakeUpper();
        for (int i = 0; i < m.GetLength();) {
            int j = i;
            while (j < m.GetLength() && m[j] == m[i]) ++j;
            parts.Add(typed.Mid(i, j - i));
            i = j;
        }
    }
    if (parts.GetSize() < 3) return CString();
    for (int i = 0; i < 3; ++i) KeepLeadingDigits(parts[i]);

    const int day = LeadingNumber(parts[dayPos]);
    const int month = LeadingNumber(parts[monthPos]);
    if (day < 1 || day > 31 || month < 1 || month > 12) return CString();
    int year = 0;
    if (parts[yearPos].IsEmpty())
        year = GetTodayDate().GetYear();
    else
        year = LeadingNumber(parts[yearPos]);  // 0 and 00 become 2000 by the two-digit rule

    const CDate date(year, month, day);
    const CDate& lower = (lowerBound && !lowerBound->IsNull()) ? *lowerBound : g_minDate;
    const CDate& upper = (upperBound && !upperBound->IsNull()) ? *upperBound : g_maxDate;
    if (date < lower || date > upper) return CString();
    return date.GetValueString();
}

BOOL ParseDateText(CDate& date, LPCTSTR text, const orv::TextOrId& mask) {
    CString m = mask.Resolve();
    if (m.IsEmpty()) m = GetDateMaskSetting();
    const CString value = NormalizeDateText(text, m, nullptr, nullptr);
    if (value.IsEmpty()) return FALSE;
    date.SetValueString(value);
    return TRUE;
}

BOOL ValidateDateText(LPCTSTR text, const orv::TextOrId& mask, const CDate* lowerBound, const CDate* upperBound) {
    if (!text || !*text) return TRUE;
    const TCHAR separator = GetMaskSeparator(MaskOrShortDate(mask));
    for (LPCTSTR p = text; *p; ++p)
        if (!(*p >= L'0' && *p <= L'9') && *p != separator) return FALSE;
    const CString value = NormalizeDateText(text, mask, lowerBound, upperBound);
    if (value.IsEmpty()) return FALSE;
    CDate date;
    date.SetValueString(value);
    const int year = date.GetYear();
    return year >= 1800 && year <= 2099;
}

CString CDate::FormatWithMask(const orv::TextOrId& mask) const {
    CString pattern = MaskOrShortDate(mask);
    pattern.MakeUpper();
    pattern.Replace(L"YYYY", L"%Y");
    pattern.Replace(L"YY", L"%y");
    if (pattern.Find(L"MM") >= 0)
        pattern.Replace(L"MM", L"%M");
    else
        pattern.Replace(L"M", L"%m");
    if (pattern.Find(L"DD") >= 0)
        pattern.Replace(L"DD", L"%D");
    else
        pattern.Replace(L"D", L"%d");
    return Format(pattern);
}

CString FormatDateValue(LPCTSTR value, const orv::TextOrId& mask) {
    if (!value || !*value) return CString();
    CDate date;
    date.SetValueString(value);
    return date.FormatWithMask(mask);
}
