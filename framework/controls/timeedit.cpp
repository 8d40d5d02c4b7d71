#include "framework/controls/timeedit.h"

#include "base/exceptions.h"
#include "framework/core/datemask.h"
#include "framework/core/datetime.h"
#include "framework/core/timetext.h"
#include "win/window.h"

IMPLEMENT_DYNAMIC(CTimeEdit, CEdit)

CTime CTimeEdit::FirstTimeOfDay() { return CTime(1980, 1, 1, 0, 0, 0); }

CTime CTimeEdit::LastTimeOfDay() { return CTime(1980, 1, 1, 23, 59, 59); }

CTimeEdit::CTimeEdit() : m_lower(FirstTimeOfDay()), m_upper(LastTimeOfDay()) { SetFormat(nullptr); }

void CTimeEdit::SetFormat(LPCTSTR format) {
    const CString text = format ? format : L"";
    if (text.IsEmpty() || text == L"WINI") {
        m_systemFormat = TRUE;
        ApplyFormat(GetTimeMask(m_withoutSeconds));
    } else {
        m_systemFormat = FALSE;
        ApplyFormat(text);
    }
}

void CTimeEdit::ApplyFormat(const CString& format) {
    CTime shown;
    const BOOL hadTime = m_hWnd && GetTime(shown);
    m_format = NormalizeTimeFormat(format);
    if (m_hWnd) SetMask(GetFormatMask());
    if (hadTime) SetTime(shown);
}

void CTimeEdit::ApplyFormatAgain() {
    if (m_systemFormat)
        SetFormat(nullptr);
    else
        ApplyFormat(CString(m_format));
}

void CTimeEdit::OnSystemSettingChange() {
    if (m_systemFormat) SetFormat(nullptr);
}

void CTimeEdit::SetWithoutSeconds(BOOL withoutSeconds) {
    m_withoutSeconds = withoutSeconds;
    ApplyFormatAgain();
}

BOOL CTimeEdit::GetWithoutSeconds() { return m_withoutSeconds; }

CString CTimeEdit::GetFormat() { return m_format; }

CString CTimeEdit::GetFormatMask() const { return BuildFieldMask(m_format, {L"HH", L"MM", L"SS"}, TRUE); }

BOOL CTimeEdit::ReadTime(CTime& time, const CTime& lower, const CTime& upper) {
    CString typed;
    if (!GetTextWithLiterals(typed)) return FALSE;
    CString text;
    CTime read;
    NormalizeTimeText(text, typed, m_format, &lower, &upper, &read);
    if (text.IsEmpty()) return FALSE;
    time = read;
    return TRUE;
}

BOOL CTimeEdit::GetTime(CTime& time) {
    if (!m_hWnd || IsEmpty() || !IsValid()) return FALSE;
    return ReadTime(time, m_lower, m_upper);
}

BOOL CTimeEdit::GetTimeText(CString& text) {
    text.Empty();
    CString typed;
    if (!GetTextWithLiterals(typed)) return FALSE;
    NormalizeTimeText(text, typed, m_format, &m_lower, &m_upper, nullptr);
    return text.IsEmpty() ? FALSE : TRUE;
}

BOOL CTimeEdit::SetTime(const CTime& time) {
    CString text;
    FormatTimeValue(text, time.Format(L"%H:%M:%S"), m_format);
    if (text.IsEmpty()) return SetEmpty();
    if (const TCHAR separator = GetMaskSeparator(m_format)) text.Remove(separator);
    return SetTextAt(text, 0, FALSE, TRUE);
}

BOOL CTimeEdit::SetTimeText(LPCTSTR text) {
    if (!text || !*text) return SetEmpty();
    CTime time;
    try {
        if (!ParseTimeValue(text, time)) return FALSE;
    } catch (const CAtlException&) {
        return FALSE;  // minutes or seconds past 59: no time of day
    }
    return SetTime(time);
}

BOOL CTimeEdit::SetEmpty() {
    ResetText();
    return TRUE;
}

BOOL CTimeEdit::SetNow() { return SetTime(GetTimePart(GetCurrentLocalTime())); }

BOOL CTimeEdit::GetFieldAtCaret(int& number, TCHAR& letter) { return FieldAtCaret(m_format, number, letter); }

void CTimeEdit::SetRange(const CTime& lower, const CTime& upper) {
    m_lower = lower;
    m_upper = upper;
}

void CTimeEdit::GetRange(CTime& lower, CTime& upper) {
    lower = m_lower;
    upper = m_upper;
}

void CTimeEdit::ClearText() { SetEmpty(); }

BOOL CTimeEdit::IsEmpty() { return HasDigits() ? FALSE : TRUE; }

BOOL CTimeEdit::GetValueText(CString& text) { return GetTimeText(text); }

BOOL CTimeEdit::SetValueText(LPCTSTR text) { return SetTimeText(text); }

BOOL CTimeEdit::IsValid() {
    if (IsEmpty()) return TRUE;
    CString typed;
    if (!GetTextWithLiterals(typed)) return TRUE;
    return ValidateTimeText(typed, m_format, &m_lower, &m_upper);
}

BOOL CTimeEdit::OnF3() { return SetNow(); }

BOOL CTimeEdit::Spin(BOOL down) {
    if (!m_hWnd || IsReadOnly()) return FALSE;
    int start = 0, end = 0;
    GetSelection(start, end);
    const int caret = GetFieldCaret();
    CTime time;
    if (!GetTime(time)) {
        // Nothing to step from: the time now, held within the range.
        CTime now = GetTimePart(GetCurrentLocalTime());
        if (now < m_lower) now = m_lower;
        if (m_upper < now) now = m_upper;
        SetTime(now);
        Select(start, end);
        return TRUE;
    }
    int number = 0;
    TCHAR letter = 0;
    if (!GetFieldAtCaret(number, letter)) return FALSE;
    if (letter == L'A') letter = m_format.Find(L"SS") >= 0 ? L'S' : L'M';  // the field in front of the marker
    const int unit = letter == L'H' ? 3600 : letter == L'M' ? 60 : letter == L'S' ? 1 : 0;
    CTime stepped = TimeOfDayAt(SecondsOfDay(time) + (down ? -unit : unit));
    if (!FitSteppedValue(stepped, m_lower, m_upper, GetWrap(), FALSE)) {
        Beep();
        return TRUE;
    }
    SetTime(stepped);
    PutCaret(caret);
    return TRUE;
}

void CTimeEdit::OnLinkedTextChanged(CWnd* linked) {
    auto* other = dynamic_cast<CTimeEdit*>(linked);
    if (!other || other == this) return;
    CTime time;
    const BOOL hasTime = GetTime(time);
    BoundLinkedEdit<CTime>(
        GetLinkKind(), hasTime ? &time : nullptr, FirstTimeOfDay(), LastTimeOfDay(),
        [other](CTime& current) { return other->ReadTime(current, FirstTimeOfDay(), LastTimeOfDay()); },
        [other](const CTime& value) { other->SetTime(value); },
        [other](const CTime& lower, const CTime& upper) { other->SetRange(lower, upper); });
}

BOOL CTimeEdit::ShowPrompt() {
    CString lower, upper;
    FormatTimeWithMask(m_lower, lower, m_format, m_withoutSeconds);
    FormatTimeWithMask(m_upper, upper, m_format, m_withoutSeconds);
    return ShowRangePrompt(lower, upper, m_format);
}

void CTimeEdit::OnChar(TCHAR ch) {
    if (IsForMaskEdit(ch)) return CDateMaskEdit::OnChar(ch);
    const int marker = MarkerPosition(m_format);
    if ((ch == L'A' || ch == L'a' || ch == L'P' || ch == L'p') && marker >= 0 && m_displayText.GetLength() >= 2) {
        SetMarkerLetter(ch, marker);
        return;
    }
    const TCHAR separator = GetMaskSeparator(m_format);
    if (separator != 0 && ch == separator) {
        JumpPastSeparator(ch);
        return;
    }
    if (ch >= L'0' && ch <= L'9') CDateMaskEdit::OnChar(ch);
}

void CTimeEdit::OnFocusLost() {
    if (IsEmpty()) {
        SetEmpty();
        return;
    }
    CTime time;
    if (GetTime(time)) SetTime(time);
}
