#include "framework/controls/datetimeedit.h"

#include <algorithm>
#include <cwctype>

#include "base/exceptions.h"
#include "framework/core/datemask.h"
#include "framework/core/strhelpers.h"
#include "framework/core/timetext.h"
#include "win/window.h"

IMPLEMENT_DYNAMIC(CDateTimeEdit, CEdit)

namespace {

// No format given: the part follows Windows.
bool FollowsWindows(LPCTSTR format) { return !format || !*format || CString(format) == L"WINI"; }

bool IsDigitChar(TCHAR ch) { return ch >= L'0' && ch <= L'9'; }

bool IsLetterOrDigit(TCHAR ch) { return std::iswalnum(static_cast<wint_t>(ch)) != 0; }

}  // namespace

CDateTime CDateTimeEdit::MakeDateTime(const CDate& date, int hour, int minute, int second) {
    CDateTime value;
    value.SetDate(date);
    value.SetTimeOfDay(CTime(1980, 1, 1, hour, minute, second));
    return value;
}

CDateTimeEdit::CDateTimeEdit() {
    SetFormat(nullptr, nullptr, L' ');
    SetDateRange(g_minDate, g_maxDate);
}

BOOL CDateTimeEdit::UseDatePickerAsContextMenu() { return IsReadOnly() ? FALSE : TRUE; }

BOOL CDateTimeEdit::ShowDatePicker(BOOL show) {
    if (!show) {
        if (m_hWnd) SetFocus();
        return TRUE;
    }
    CDateTime value;
    return OpenDatePicker(GetDateTime(value) ? value.GetDate() : GetTodayDate());
}

// ---- formats

void CDateTimeEdit::SetFormat(LPCTSTR dateFormat, LPCTSTR timeFormat, TCHAR separator) {
    // Copies first: the arguments may be this edit's own formats.
    const CString date = dateFormat ? dateFormat : L"";
    const CString time = timeFormat ? timeFormat : L"";
    CDateTime shown;
    const BOOL hadValue = m_hWnd && GetDateTime(shown);
    m_dateSystemFormat = FollowsWindows(date) ? TRUE : FALSE;
    m_dateFormat = m_dateSystemFormat ? GetShortDateMask() : date;
    m_timeSystemFormat = FollowsWindows(time) ? TRUE : FALSE;
    m_timeFormat = m_timeSystemFormat ? GetTimeMask(m_withoutSeconds) : time;
    m_separator = separator;
    CString joinedTime = NormalizeTimeFormat(m_timeFormat);
    joinedTime.Replace(L"MM", L"NN");
    CString joined = m_dateFormat;
    if (separator != 0) joined += separator;
    ApplyFormat(joined + joinedTime);
    if (hadValue) SetDateTime(shown);
}

void CDateTimeEdit::SetFullFormat(LPCTSTR format) {
    const CString text = format ? format : L"";
    CDateTime shown;
    const BOOL hadValue = m_hWnd && GetDateTime(shown);
    m_dateFormat.Empty();
    m_timeFormat.Empty();
    m_dateSystemFormat = FALSE;
    m_timeSystemFormat = FALSE;
    if (format) ApplyFormat(text);
    if (hadValue) SetDateTime(shown);
}

BOOL CDateTimeEdit::ApplyFormat(const CString& format) {
    CString normal = format;
    if (!NormalizeDateTimeMask(normal, m_withoutSeconds)) return FALSE;
    m_format = normal;
    if (m_hWnd) SetMask(GetFormatMask());
    return TRUE;
}

void CDateTimeEdit::ApplyFormatAgain() {
    if (m_dateSystemFormat || m_timeSystemFormat)
        SetFormat(m_dateSystemFormat ? nullptr : m_dateFormat.GetString(),
                  m_timeSystemFormat ? nullptr : m_timeFormat.GetString(), m_separator);
    else
        SetFullFormat(CString(m_format));
}

void CDateTimeEdit::OnSystemSettingChange() { ApplyFormatAgain(); }

CString CDateTimeEdit::GetFormat() { return m_format; }

CString CDateTimeEdit::GetFormatMask() const {
    return BuildFieldMask(m_format, {L"DD", L"MM", L"YY", L"HH", L"NN", L"SS"}, TRUE);
}

void CDateTimeEdit::SetDateFormat(LPCTSTR format) {
    SetFormat(format, m_timeSystemFormat ? nullptr : m_timeFormat.GetString(), m_separator);
}

CString CDateTimeEdit::GetDateFormat() { return m_dateFormat; }

void CDateTimeEdit::SetTimeFormat(LPCTSTR format) {
    SetFormat(m_dateSystemFormat ? nullptr : m_dateFormat.GetString(), format, m_separator);
}

CString CDateTimeEdit::GetTimeFormat() { return m_timeFormat; }

void CDateTimeEdit::SetSeparator(TCHAR separator) {
    SetFormat(m_dateSystemFormat ? nullptr : m_dateFormat.GetString(),
              m_timeSystemFormat ? nullptr : m_timeFormat.GetString(), separator);
}

TCHAR CDateTimeEdit::GetSeparator() { return m_separator; }

void CDateTimeEdit::SetWithoutSeconds(BOOL withoutSeconds) {
    m_withoutSeconds = withoutSeconds;
    if (m_dateSystemFormat || m_timeSystemFormat) {
        ApplyFormatAgain();
        return;
    }
    const int seconds = m_format.Find(L"SS");
    if (seconds >= 0 && withoutSeconds) {
        CString format = m_format;
        const int from = seconds > 0 && !std::iswalpha(static_cast<wint_t>(format[seconds - 1])) ? seconds - 1 : seconds;
        format.Delete(from, seconds + 2 - from);
        SetFullFormat(format);
    } else if (seconds < 0 && !withoutSeconds) {
        m_withoutSeconds = TRUE;  // a format of its own without seconds stays without them
    }
}

BOOL CDateTimeEdit::GetWithoutSeconds() { return m_withoutSeconds; }

// ---- range

void CDateTimeEdit::SetRange(const CDateTime& lower, const CDateTime& upper) {
    m_lower = lower;
    m_upper = upper;
}

void CDateTimeEdit::SetDateRange(const CDate& lower, const CDate& upper) {
    SetRange(MakeDateTime(lower, 0, 0, 0), MakeDateTime(upper, 23, 59, 59));
}

void CDateTimeEdit::GetRange(CDateTime& lower, CDateTime& upper) {
    lower = m_lower;
    upper = m_upper;
}

// ---- values

BOOL CDateTimeEdit::SetDateTimeText(LPCTSTR text) {
    if (!text || !*text) return SetEmpty();
    const CString valueText(text);
    CDateTime value;
    try {
        // A time part that does not read would leave the time of day at midnight.
        const int blank = valueText.Find(L' ');
        CTime time;
        if (blank >= 0 && !ParseTimeValue(valueText.Mid(blank + 1), time)) return FALSE;
        value.SetValueString(valueText);
    } catch (const CAtlException&) {
        return FALSE;  // minutes or seconds past 59: no time of day
    }
    return SetDateTime(value);
}

BOOL CDateTimeEdit::SetDateTime(const CDateTime& value) {
    if (value.IsNull()) return FALSE;
    CString text;
    if (!value.FormatWithMask(text, m_format, DropsSeconds())) return FALSE;
    RemoveNonAlphanumeric(text);
    text.Remove(L'M');  // the "M" of "AM" and "PM" is a literal of the mask
    return SetTextAt(text, 0, FALSE, TRUE);
}

BOOL CDateTimeEdit::GetDateTimeText(CString& text) {
    text.Empty();
    CDateTime value;
    if (!GetDateTime(value)) return FALSE;
    text = value.GetValueString();
    return TRUE;
}

BOOL CDateTimeEdit::ReadDateTime(CDateTime& value) {
    CString normal;
    GetNormalizedText(normal);
    if (normal.IsEmpty()) return FALSE;
    return ParseDateTimeText(value, normal, m_format, DropsSeconds());
}

BOOL CDateTimeEdit::GetDateTime(CDateTime& value) {
    if (!IsValid() || IsTextEmpty()) return FALSE;
    return ReadDateTime(value);
}

CString CDateTimeEdit::GetNormalizedText(CString& text) {
    text.Empty();
    const int split = m_format.Find(L"HH");
    if (!m_hWnd || split <= 0) return text;
    const CString shown = m_displayText;
    CString dateText = shown.Left(split);
    CString dateFormat = m_format.Left(split);
    const CString timeText = shown.Mid(split);
    CString timeFormat = m_format.Mid(split);
    if (!dateText.IsEmpty() && !IsDigitChar(dateText[dateText.GetLength() - 1]))
        dateText.Truncate(dateText.GetLength() - 1);
    // The character between the parts (the separator the format was joined with).
    const TCHAR between = m_format[split - 1];
    const bool hasBetween = !IsLetterOrDigit(between);
    if (hasBetween) {
        if (dateFormat[dateFormat.GetLength() - 1] == between) dateFormat.Truncate(dateFormat.GetLength() - 1);
        if (!timeFormat.IsEmpty() && timeFormat[timeFormat.GetLength() - 1] == between)
            timeFormat.Truncate(timeFormat.GetLength() - 1);
    }
    timeFormat.Replace(L"NN", L"MM");
    CDate date;
    if (!ParseDateText(date, dateText, dateFormat)) return text;
    CString bare = timeText;
    bare.Remove(m_placeholder);
    CTime time;
    BOOL timeRead = ParseTimeText(time, bare, timeFormat, DropsSeconds());
    if (!timeRead) {
        // An empty first digit of a field reads as 0.
        CString filled;
        for (int i = 0; i < timeText.GetLength(); ++i) {
            if (timeText[i] != m_placeholder)
                filled += timeText[i];
            else if (i == 0 || !IsDigitChar(timeText[i - 1]))
                filled += L'0';
        }
        timeRead = ParseTimeText(time, filled, timeFormat, DropsSeconds());
    }
    if (!timeRead) return text;
    CString timeShown;
    FormatTimeWithMask(time, timeShown, timeFormat, DropsSeconds());
    text = date.FormatWithMask(dateFormat);
    if (hasBetween) text += between;
    text += timeShown;
    return text;
}

BOOL CDateTimeEdit::SetEmpty() {
    ResetText();
    return TRUE;
}

BOOL CDateTimeEdit::SetNow() { return SetDateTime(CDateTime(GetCurrentLocalTime())); }

BOOL CDateTimeEdit::IsTextEmpty() { return HasDigits() ? FALSE : TRUE; }

void CDateTimeEdit::ClearText() { SetEmpty(); }

BOOL CDateTimeEdit::GetValueText(CString& text) { return GetDateTimeText(text); }

BOOL CDateTimeEdit::SetValueText(LPCTSTR text) { return SetDateTimeText(text); }

BOOL CDateTimeEdit::IsValid() {
    if (!m_hWnd) return FALSE;
    if (IsTextEmpty()) return TRUE;
    CString normal;
    GetNormalizedText(normal);
    return ValidateDateTimeText(normal, m_format, DropsSeconds(), &m_lower, &m_upper);
}

BOOL CDateTimeEdit::OnF3() { return SetNow(); }

// ---- steps

BOOL CDateTimeEdit::Spin(BOOL down) {
    if (!m_hWnd || IsReadOnly()) return FALSE;
    const int caret = GetFieldCaret();
    CDateTime value;
    if (!GetDateTime(value)) {
        // Nothing to step from: now, held within the range, is shown and read again.
        CDateTime now(GetCurrentLocalTime());
        if (now < m_lower) now = m_lower;
        if (m_upper < now) now = m_upper;
        SetDateTime(now);
        if (!GetDateTime(value)) {
            PutCaret(caret);
            return TRUE;
        }
    }
    CString normal;
    GetNormalizedText(normal);
    int at = std::min(caret, normal.GetLength() - 1);
    while (at >= 0 && !IsDigitChar(normal[at])) --at;
    if (at < 0) at = 0;
    if (at >= m_format.GetLength()) return FALSE;
    const int step = down ? -1 : 1;
    CDate date = value.GetDate();
    int seconds = SecondsOfDay(value.GetTimeOfDay());
    switch (m_format[at]) {
    case L'D':
        date = CDate::FromDayNumber(date.GetDayNumber() + step);
        break;
    case L'M':
        date = DateWithCarriedMonth(date.GetYear(), date.GetMonth() + step, date.GetDay());
        break;
    case L'Y':
        date = CDate(date.GetYear() + step, date.GetMonth(), date.GetDay());
        break;
    case L'H':
        seconds += step * 3600;
        break;
    case L'N':
        seconds += step * 60;
        break;
    case L'S':
        seconds += step;
        break;
    default:
        return FALSE;
    }
    // Hours, minutes and seconds carry into the neighbouring day.
    if (seconds < 0)
        date = date.GetDayBefore();
    else if (seconds >= kSecondsPerDay)
        date = CDate::FromDayNumber(date.GetDayNumber() + 1);
    CDateTime stepped;
    stepped.SetDate(date);
    stepped.SetTimeOfDay(TimeOfDayAt(seconds));
    if (!FitSteppedValue(stepped, m_lower, m_upper, GetWrap(), TRUE)) {
        Beep();
        return TRUE;
    }
    SetDateTime(stepped);
    PutCaret(caret);
    return TRUE;
}

// ---- the rest

void CDateTimeEdit::OnLinkedTextChanged(CWnd* linked) {
    auto* other = dynamic_cast<CDateTimeEdit*>(linked);
    if (!other || other == this) return;
    CDateTime value;
    const BOOL hasValue = GetDateTime(value);
    BoundLinkedEdit<CDateTime>(
        GetLinkKind(), hasValue ? &value : nullptr, MakeDateTime(g_minDate, 0, 0, 0),
        MakeDateTime(g_maxDate, 23, 59, 59), [other](CDateTime& current) { return other->ReadDateTime(current); },
        [other](const CDateTime& bound) { other->SetDateTime(bound); },
        [other](const CDateTime& lower, const CDateTime& upper) { other->SetRange(lower, upper); });
}

BOOL CDateTimeEdit::ShowPrompt() {
    CString lower, upper;
    m_lower.FormatWithMask(lower, m_format, DropsSeconds());
    m_upper.FormatWithMask(upper, m_format, DropsSeconds());
    CString format = m_format;
    format.Replace(L'N', L'M');
    return ShowRangePrompt(lower, upper, format);
}

void CDateTimeEdit::OnChar(TCHAR ch) {
    if (IsForMaskEdit(ch) || IsReadOnly()) return CDateMaskEdit::OnChar(ch);
    if (!IsLetterOrDigit(ch) && m_format.Find(ch) >= 0) {
        if (!JumpPastSeparator(ch)) CDateMaskEdit::OnChar(ch);
        return;
    }
    const int marker = MarkerPosition(m_format);
    if (marker >= 0 && std::iswalpha(static_cast<wint_t>(ch))) {
        if (ch == L'A' || ch == L'a' || ch == L'P' || ch == L'p')
            SetMarkerLetter(ch, marker);
        else
            Beep();
        return;
    }
    CDateMaskEdit::OnChar(ch);
}

void CDateTimeEdit::OnFocusLost() {
    if (IsTextEmpty()) {
        SetEmpty();
        return;
    }
    CDateTime value;
    if (GetDateTime(value)) SetDateTime(value);
}

BOOL CDateTimeEdit::OnPickedDay(const SYSTEMTIME& day) {
    const CDate date = DateOfPickedDay(day);
    if (date.IsNull()) return FALSE;
    CDateTime value;
    if (!GetDateTime(value)) value = CDateTime();  // an empty edit: midnight
    value.SetDate(date);
    return SetDateTime(value);
}
