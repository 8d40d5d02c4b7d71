#include "framework/controls/dateedit.h"

#include "framework/core/datemask.h"
#include "framework/core/datetime.h"
#include "win/window.h"

IMPLEMENT_DYNAMIC(CDateEdit, CEdit)

CDateEdit::CDateEdit() {
    SetFormat(nullptr);
    m_lower = g_minDate;
    m_upper = g_maxDate;
}

BOOL CDateEdit::UseDatePickerAsContextMenu() { return IsReadOnly() ? FALSE : TRUE; }

BOOL CDateEdit::ShowDatePicker(BOOL show) {
    if (!show) {
        if (m_hWnd) SetFocus();
        return TRUE;
    }
    CDate date;
    if (!GetDate(date)) date = GetTodayDate();
    return OpenDatePicker(date);
}

void CDateEdit::SetFormat(LPCTSTR format) {
    const CString text = format ? format : L"";
    if (text.IsEmpty() || text == L"WINI") {
        m_systemFormat = TRUE;
        ApplyFormat(GetShortDateMask());
    } else {
        m_systemFormat = FALSE;
        ApplyFormat(text);
    }
}

void CDateEdit::ApplyFormat(const CString& format) {
    CDate shown;
    const BOOL hadDate = m_hWnd && GetDate(shown);
    CString normal = format;
    normal.MakeUpper();
    if (normal.Find(L"DD") < 0) normal.Replace(L"D", L"DD");
    if (normal.Find(L"MM") < 0) normal.Replace(L"M", L"MM");
    if (normal.Find(L"YYYY") < 0) normal.Replace(L"YY", L"YYYY");
    m_format = normal;
    if (m_hWnd) SetMask(GetFormatMask());
    if (hadDate) SetDate(shown);
}

CString CDateEdit::GetFormat() { return m_format; }

CString CDateEdit::GetFormatMask() const { return BuildFieldMask(m_format, {L"DD", L"MM", L"YYYY"}, FALSE); }

void CDateEdit::ApplyFormatAgain() {
    if (m_systemFormat)
        SetFormat(nullptr);
    else
        ApplyFormat(CString(m_format));
}

void CDateEdit::OnSystemSettingChange() {
    if (m_systemFormat) SetFormat(nullptr);
}

BOOL CDateEdit::ReadDate(CDate& date, const CDate& lower, const CDate& upper) {
    CString typed;
    if (!GetTextWithLiterals(typed)) return FALSE;
    const CString value = NormalizeDateText(typed, m_format, &lower, &upper);
    if (value.IsEmpty()) return FALSE;
    CDate read;
    read.SetValueString(value);
    if (read.IsNull()) return FALSE;
    date = read;
    return TRUE;
}

BOOL CDateEdit::GetDate(CDate& date) {
    if (!m_hWnd || IsEmpty() || !IsValid()) return FALSE;
    return ReadDate(date, m_lower, m_upper);
}

BOOL CDateEdit::GetDateText(CString& text) {
    text.Empty();
    CDate date;
    if (!GetDate(date)) return FALSE;
    text = date.GetValueString();
    return TRUE;
}

BOOL CDateEdit::SetDate(const CDate& date) {
    if (date.IsNull()) return SetEmpty();
    CString text = date.FormatWithMask(m_format);
    if (const TCHAR separator = GetMaskSeparator(m_format)) text.Remove(separator);
    return SetTextAt(text, 0, FALSE, TRUE);
}

BOOL CDateEdit::SetDateText(LPCTSTR text) {
    CDate date;
    if (text) date.SetValueString(text);
    return SetDate(date);
}

BOOL CDateEdit::SetEmpty() {
    ResetText();
    return TRUE;
}

BOOL CDateEdit::SetToday() { return SetDate(GetTodayDate()); }

BOOL CDateEdit::GetFieldAtCaret(int& number, TCHAR& letter) { return FieldAtCaret(m_format, number, letter); }

void CDateEdit::SetRange(const CDate& lower, const CDate& upper) {
    m_lower = lower;
    m_upper = upper;
}

void CDateEdit::GetRange(CDate& lower, CDate& upper) {
    lower = m_lower;
    upper = m_upper;
}

void CDateEdit::ClearText() { SetEmpty(); }

BOOL CDateEdit::GetValueText(CString& text) { return GetDateText(text); }

BOOL CDateEdit::SetValueText(LPCTSTR text) { return SetDateText(text); }

BOOL CDateEdit::IsValid() {
    if (IsEmpty()) return TRUE;
    CString typed;
    if (!GetTextWithLiterals(typed)) return TRUE;  // no window: nothing typed
    return ValidateDateText(typed, m_format, &m_lower, &m_upper);
}

BOOL CDateEdit::OnF3() { return SetToday(); }

BOOL CDateEdit::Spin(BOOL down) {
    if (!m_hWnd || IsReadOnly()) return FALSE;
    const int caret = GetFieldCaret();
    CDate date;
    if (!GetDate(date)) {
        // Nothing to step from: today, held within the range.
        CDate today = GetTodayDate();
        if (today < m_lower) today = m_lower;
        if (m_upper < today) today = m_upper;
        SetDate(today);
        PutCaret(caret);
        return TRUE;
    }
    int number = 0;
    TCHAR letter = 0;
    if (!GetFieldAtCaret(number, letter)) return FALSE;
    const int step = down ? -1 : 1;
    int year = date.GetYear();
    int month = date.GetMonth();
    int day = date.GetDay();
    switch (letter) {
    case L'D':
        day += step;
        break;
    case L'M':
        month += step;
        break;
    case L'Y':
        year += step;
        if (year > m_upper.GetYear())
            year = m_lower.GetYear();
        else if (year < m_lower.GetYear())
            year = m_upper.GetYear();
        break;
    default:
        break;
    }
    CDate stepped = DateWithCarriedMonth(year, month, day);
    if (!FitSteppedValue(stepped, m_lower, m_upper, GetWrap(), FALSE)) {
        Beep();
        return TRUE;
    }
    SetDate(stepped);
    PutCaret(caret);
    return TRUE;
}

void CDateEdit::OnLinkedTextChanged(CWnd* linked) {
    auto* other = dynamic_cast<CDateEdit*>(linked);
    if (!other || other == this) return;
    CDate date;
    const BOOL hasDate = GetDate(date);
    BoundLinkedEdit<CDate>(
        GetLinkKind(), hasDate ? &date : nullptr, g_minDate, g_maxDate,
        [other](CDate& current) { return other->ReadDate(current, g_minDate, g_maxDate); },
        [other](const CDate& value) { other->SetDate(value); },
        [other](const CDate& lower, const CDate& upper) { other->SetRange(lower, upper); });
}

BOOL CDateEdit::ShowPrompt() {
    return ShowRangePrompt(m_lower.FormatWithMask(m_format), m_upper.FormatWithMask(m_format), m_format);
}

void CDateEdit::OnChar(TCHAR ch) {
    const TCHAR separator = GetMaskSeparator(m_format);
    if (!IsForMaskEdit(ch) && separator != 0 && ch == separator && JumpPastSeparator(ch)) return;
    CDateMaskEdit::OnChar(ch);
}

void CDateEdit::OnFocusLost() {
    CDate date;
    if (GetDate(date)) SetDate(date);
}

BOOL CDateEdit::OnPickedDay(const SYSTEMTIME& day) {
    const CDate date = DateOfPickedDay(day);
    if (date.IsNull()) return FALSE;
    return SetDate(date);
}
