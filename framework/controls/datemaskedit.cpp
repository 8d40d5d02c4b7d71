#include "framework/controls/datemaskedit.h"

#include <algorithm>
#include <cwchar>
#include <string>

#include "framework/controls/datepicker.h"
#include "framework/core/regmessages.h"
#include "framework/core/strhelpers.h"
#include "framework/core/superapp.h"
#include "win/message.h"
#include "win/monthcal.h"
#include "win/window.h"

CDateMaskEdit::CDateMaskEdit() {
    m_useSpinButton = TRUE;
    m_fixedPositions = TRUE;
    m_wrap = TRUE;
}

BOOL CDateMaskEdit::UseDatePickerAsContextMenu() { return FALSE; }

BOOL CDateMaskEdit::ShowDatePicker(BOOL) { return FALSE; }

BOOL CDateMaskEdit::OnPickedDay(const SYSTEMTIME&) { return FALSE; }

BOOL CDateMaskEdit::SubclassWindow(HWND window) {
    if (!CMaskEdit::SubclassWindow(window)) return FALSE;
    ApplyFormatAgain();
    return TRUE;
}

BOOL CDateMaskEdit::SubclassDlgItem(UINT id, CWnd* parent) {
    if (!CMaskEdit::SubclassDlgItem(id, parent)) return FALSE;
    ApplyFormatAgain();
    return TRUE;
}

CString CDateMaskEdit::BuildFieldMask(const CString& format, std::initializer_list<LPCTSTR> fields,
                                      BOOL marker) const {
    std::wstring mask;
    const int markerAt = marker ? MarkerPosition(format) : -1;
    for (int i = 0; i < format.GetLength();) {
        bool isField = false;
        for (LPCTSTR field : fields) {
            const int length = static_cast<int>(std::wcslen(field));
            if (format.Mid(i, length) == field) {
                mask.append(static_cast<std::size_t>(length), L'9');
                i += length;
                isField = true;
                break;
            }
        }
        if (isField) continue;
        const TCHAR ch = format[i];
        if (i == markerAt) {
            mask += L'U';  // the marker's letter; its "M" follows as a literal
        } else {
            if (ch == m_escapeChar || m_maskChars.Find(ch) >= 0) mask += m_escapeChar;
            mask += ch;
        }
        ++i;
    }
    return CString(mask);
}

CString CDateMaskEdit::NormalizeTimeFormat(const CString& format) {
    CString text = format;
    text.MakeUpper();
    // The fields on either side of the marker are widened; the marker stays as it is.
    const int marker = MarkerPosition(text);
    CString before = marker >= 0 ? text.Left(marker) : text;
    CString after = marker >= 0 ? text.Mid(marker + 2) : CString();
    const CString fields = before + after;
    if (fields.Find(L"HH") < 0) {
        before.Replace(L"H", L"HH");
        after.Replace(L"H", L"HH");
    }
    if (fields.Find(L"MM") < 0) {
        before.Replace(L"M", L"MM");
        after.Replace(L"M", L"MM");
    }
    return marker >= 0 ? before + L"AM" + after : before;
}

CDate CDateMaskEdit::DateWithCarriedMonth(int year, int month, int day) {
    const int months = year * 12 + (month - 1);
    const int carriedYear = months >= 0 ? months / 12 : (months - 11) / 12;
    return CDate(carriedYear, months - carriedYear * 12 + 1, day);
}

int CDateMaskEdit::SecondsOfDay(const CTime& time) {
    return time.GetHour() * 3600 + time.GetMinute() * 60 + time.GetSecond();
}

CTime CDateMaskEdit::TimeOfDayAt(int seconds) {
    seconds = ((seconds % kSecondsPerDay) + kSecondsPerDay) % kSecondsPerDay;
    return CTime(1980, 1, 1, seconds / 3600, seconds / 60 % 60, seconds % 60);
}

CDate CDateMaskEdit::DateOfPickedDay(const SYSTEMTIME& day) {
    if (day.wMonth < 1 || day.wMonth > 12 || day.wDay < 1 || day.wDay > 31) return CDate();
    return CDate(day.wYear, day.wMonth, day.wDay);
}

int CDateMaskEdit::GetFieldCaret() const {
    if (m_savedCaret != -1) return m_savedCaret;
    int start = 0, end = 0;
    GetSelection(start, end);
    return start;
}

BOOL CDateMaskEdit::FieldAtCaret(const CString& format, int& number, TCHAR& letter) {
    if (!m_hWnd) return FALSE;
    int start = 0;
    for (int i = std::min(GetFieldCaret(), MaskLength()) - 1; i >= 0; --i) {
        if (!IsEditPos(i)) {
            start = i + 1;
            break;
        }
    }
    if (start >= format.GetLength()) return FALSE;
    CString text;
    GetWindowText(text);
    number = LeadingNumber(text.Mid(start));
    letter = format[start];
    return TRUE;
}

BOOL CDateMaskEdit::JumpPastSeparator(TCHAR ch) {
    const int first = m_displayText.Find(ch);
    if (first < 0) return FALSE;
    int start = 0, end = 0;
    GetSelection(start, end);
    const int at = first < start ? m_displayText.ReverseFind(ch) : first;
    Select(at + 1, at + 1);
    return TRUE;
}

BOOL CDateMaskEdit::SetMarkerLetter(TCHAR letter, int position) {
    if (IsReadOnly()) return TRUE;
    if (position < 0 || position >= MaskLength()) return FALSE;
    int start = 0, end = 0;
    GetSelection(start, end);
    m_displayText.SetAt(position, letter >= L'a' ? static_cast<TCHAR>(letter - L'a' + L'A') : letter);
    UpdateWindowText();
    Select(start, end);
    return TRUE;
}

void CDateMaskEdit::PutCaret(int caret) { Select(caret, caret); }

BOOL CDateMaskEdit::HasDigits() const {
    if (!m_hWnd) return FALSE;
    const int length = ::GetWindowTextLengthW(m_hWnd);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    ::GetWindowTextW(m_hWnd, text.data(), length + 1);
    return text.find_first_of(L"0123456789") != std::wstring::npos ? TRUE : FALSE;
}

BOOL CDateMaskEdit::OpenDatePicker(const CDate& date) {
    if (!m_hWnd) return FALSE;
    auto* picker = new CDatePicker;
    picker->SetAutoDelete(TRUE);
    picker->SetCloseOnFocusLoss(TRUE);
    RECT rect{};
    GetWindowRect(&rect);
    rect.top = rect.bottom;
    if (!picker->Create(rect, this)) return FALSE;  // the picker has deleted itself
    if (picker->m_hWnd) {
        const SYSTEMTIME day = CDatePicker::DateToSystemTime(date);
        picker->SendMessage(MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&day));
    }
    return TRUE;
}

BOOL CDateMaskEdit::ShowRangePrompt(const CString& lower, const CString& upper, const CString& format) {
    BOOL built = FALSE;
    if (!IsReadOnly() && CString(GetPromptText()).IsEmpty() && GetPromptId() != 0) {
        CSuperApp* app = GetSuperApp();
        CString first, sentence;
        if (app && app->LoadMessageText(first, GetPromptId()) && app->LoadMessageText(sentence, IDS_DATE_PROMPT)) {
            sentence.Replace(L"%1", lower);
            sentence.Replace(L"%2", upper);
            sentence.Replace(L"%F", format);
            SetPromptText(first + L" " + sentence);
            built = TRUE;
        }
    }
    const BOOL shown = CMaskEdit::ShowPrompt();
    if (built) SetPromptText(L"");
    return shown;
}

void CDateMaskEdit::OnKeyDown(UINT key) {
    if (SpinKeyDown(key)) return;
    CMaskEdit::OnKeyDown(key);
}

LRESULT CDateMaskEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        if (CMaskEdit::WindowProc(message, wParam, lParam) == -1) return -1;
        ApplyFormatAgain();
        return 0;
    case WM_KILLFOCUS: {
        const LRESULT result = CMaskEdit::WindowProc(message, wParam, lParam);
        OnFocusLost();
        return result;
    }
    case WM_SETTINGCHANGE: {
        const LRESULT result = CMaskEdit::WindowProc(message, wParam, lParam);
        OnSystemSettingChange();
        return result;
    }
    case WM_CONTEXTMENU:
        if (UseDatePickerAsContextMenu() && ShowDatePicker(TRUE)) return 0;
        break;
    default:
        break;
    }
    if (message != 0 && message == WM_SHOWDATEPICKER) return IsReadOnly() ? 0 : ShowDatePicker(TRUE);
    if (message != 0 && message == DPM_CHANGE)
        return lParam ? OnPickedDay(*reinterpret_cast<const SYSTEMTIME*>(lParam)) : FALSE;
    if (message != 0 && message == WM_EXTENDINGMENU) return 0;
    return CMaskEdit::WindowProc(message, wParam, lParam);
}
