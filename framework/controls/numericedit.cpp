#include "framework/controls/numericedit.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cwchar>
#include <string>
#include <utility>

#include "framework/core/regional.h"
#include "framework/core/regmessages.h"
#include "framework/core/strhelpers.h"
#include "framework/core/superapp.h"
#include "ui/beep.h"
#include "win/clipboard.h"
#include "win/edit.h"
#include "win/keystate.h"
#include "win/message.h"

IMPLEMENT_DYNAMIC(CNumberEdit, CEdit)
IMPLEMENT_DYNAMIC(CLongEdit, CNumberEdit)
IMPLEMENT_DYNAMIC(CFloatEdit, CNumberEdit)

namespace {

bool IsDigitChar(TCHAR ch) { return ch >= L'0' && ch <= L'9'; }

bool HasDigit(const CString& text) { return text.FindOneOf(L"0123456789") >= 0; }

bool IsKeyHeld(int virtualKey) { return ::GetKeyState(virtualKey) < 0; }

// The C library's reading of a number text ("." as the point); 0 for an empty text.
double NumberOfText(const CString& text) { return text.IsEmpty() ? 0.0 : std::wcstod(text, nullptr); }

TCHAR FirstCharOf(const CString& text) { return text.IsEmpty() ? L',' : text[0]; }

// The part of "%lf" before the point: "-2147483648" for the lowest int.
CString IntegerPartText(double value) {
    CString text;
    text.Format(L"%lf", value);
    const int point = text.Find(L'.');
    return point < 0 ? text : text.Left(point);
}

// The framework's text of a string id, or its own wording when the module has none.
CString FrameworkText(UINT id, LPCTSTR ownWording) {
    CString text;
    CSuperApp* app = GetSuperApp();
    if (!app || !app->LoadMessageText(text, id) || text.IsEmpty()) text = ownWording;
    return text;
}

}  // namespace

CNumberEdit::CNumberEdit() : m_decimalSeparator(FirstCharOf(ReadDecimalSeparator())) {}

CFloatEdit::CFloatEdit() {
    m_useSpinButton = FALSE;
    m_integerOnly = FALSE;
    m_minimum = -DBL_MAX;
    m_maximum = DBL_MAX;
}

void CNumberEdit::SetFollowSystemSeparator(BOOL follow) { m_followSystemSeparator = follow; }

BOOL CNumberEdit::GetFollowSystemSeparator() { return m_followSystemSeparator; }

void CNumberEdit::SetDecimals(int decimals) { m_decimals = decimals; }

void CNumberEdit::SetDecimalSeparator(TCHAR separator) {
    m_followSystemSeparator = FALSE;
    if (separator == m_decimalSeparator) return;
    double value = 0;
    const BOOL hadNumber = GetNumber(&value);
    m_decimalSeparator = separator;
    if (!m_integerOnly && hadNumber) SetValue(value);
}

void CNumberEdit::SetIntegerOnly(BOOL integerOnly) { m_integerOnly = integerOnly; }

BOOL CNumberEdit::GetIntegerOnly() { return m_integerOnly; }

void CNumberEdit::SetRange(double minimum, double maximum) {
    m_minimum = minimum;
    m_maximum = maximum;
}

void CNumberEdit::GetRange(double* minimum, double* maximum) {
    if (minimum) *minimum = m_minimum;
    if (maximum) *maximum = m_maximum;
}

BOOL CNumberEdit::AllowsNegative() { return m_minimum < 0 ? TRUE : FALSE; }

CString CNumberEdit::GetWorkingText() {
    CString text;
    if (m_hWnd) GetWindowText(text);
    if (!m_integerOnly && m_decimalSeparator != L'.') text.Replace(m_decimalSeparator, L'.');
    return text;
}

BOOL CNumberEdit::IsEmpty() {
    if (!m_hWnd) return TRUE;
    CString text;
    GetWindowText(text);
    return HasDigit(text) ? FALSE : TRUE;
}

BOOL CNumberEdit::GetNumber(double* value) {
    if (IsEmpty()) return FALSE;
    if (value) *value = NumberOfText(GetWorkingText());
    return TRUE;
}

BOOL CNumberEdit::IsValid() {
    if (IsEmpty()) return !m_hWnd || GetWindowTextLength() == 0;
    double value = 0;
    return GetNumber(&value) && m_minimum <= value && value <= m_maximum;
}

BOOL CNumberEdit::GetValue(double* value) { return IsValid() ? GetNumber(value) : FALSE; }

BOOL CNumberEdit::GetNumberText(CString& text) {
    if (IsEmpty() || !IsValid()) return FALSE;
    text = GetWorkingText();
    return TRUE;
}

BOOL CNumberEdit::GetValueText(CString& text) { return GetNumberText(text); }

BOOL CNumberEdit::SetValueText(LPCTSTR text) { return SetNumberText(text); }

BOOL CNumberEdit::SetNumberText(LPCTSTR text) {
    CString number = text ? text : L"";
    if (number.IsEmpty()) {
        ClearText();
        return TRUE;
    }
    number.Replace(m_decimalSeparator, L'.');
    return SetValue(NumberOfText(number));
}

BOOL CNumberEdit::SetValue(double value) {
    if (!m_hWnd || !std::isfinite(value)) return FALSE;  // no number text for infinity or NaN
    CString number;
    DoubleToString(number, value, static_cast<short>(m_decimals));
    int point = number.Find(L'.');
    if (point < 0) point = number.GetLength();
    CString text = number.Left(point);
    if (!m_integerOnly) {
        // A value that rounds to nothing comes as "0" alone: the fraction is filled with zeros.
        CString fraction = number.Mid(point + 1, m_decimals);
        while (fraction.GetLength() < m_decimals) fraction += L'0';
        text += m_decimalSeparator;
        text += fraction;
    }
    WriteText(text);
    return TRUE;
}

void CNumberEdit::ClearText() {
    if (m_hWnd) WriteText(CString());
}

void CNumberEdit::WriteText(const CString& text) {
    if (!m_userChange) {
        SetWindowText(text);
        return;
    }
    // Only the changed middle is replaced, as one step the edit can undo.
    CString old;
    GetWindowText(old);
    if (old == text) return;
    int prefix = 0;
    while (prefix < old.GetLength() && prefix < text.GetLength() && old[prefix] == text[prefix]) ++prefix;
    int suffix = 0;
    while (suffix < old.GetLength() - prefix && suffix < text.GetLength() - prefix &&
           old[old.GetLength() - 1 - suffix] == text[text.GetLength() - 1 - suffix])
        ++suffix;
    SetSel(prefix, old.GetLength() - suffix, TRUE);
    const CString middle = text.Mid(prefix, text.GetLength() - prefix - suffix);
    SendMessage(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(middle)));
    if (m_linkedControlId != 0) OnLinkedTextChanged(GetLinkedControl());
}

void CNumberEdit::SetCaret(int caret) {
    SetSel(caret, caret);
    SendMessage(EM_SCROLLCARET);
}

void CNumberEdit::ShowValueAt(const CString& text, int caret) {
    SetValue(NumberOfText(text));
    SetCaret(caret);
}

int CNumberEdit::GetIntegerDigitsOfMaximum() const { return IntegerPartText(m_maximum).GetLength(); }

BOOL CNumberEdit::InsertDigitInteger(TCHAR ch, int* caret, CString& text) {
    if (!IsDigitChar(ch)) return FALSE;
    if (text.IsEmpty()) {
        text = CString(ch);
        ++*caret;
        return TRUE;
    }
    int limit = GetIntegerDigitsOfMaximum();
    if (AllowsNegative() && text.Find(L'-') >= 0) ++limit;
    if (text.GetLength() >= limit) return FALSE;
    text.Insert(*caret < text.GetLength() ? *caret : text.GetLength(), ch);
    ++*caret;
    return TRUE;
}

BOOL CNumberEdit::InsertDigitDecimal(TCHAR ch, int* caret, CString& text) {
    if (!IsDigitChar(ch)) return FALSE;
    if (text.IsEmpty() || (text.GetLength() == 1 && !IsDigitChar(text[0]))) {
        text += ch;
        ++*caret;
        return TRUE;
    }
    const int point = text.Find(L'.');
    if (point < 0) return FALSE;
    const int length = text.GetLength();
    int limit = GetIntegerDigitsOfMaximum() + 1 + m_decimals;
    if (AllowsNegative() && text.Find(L'-') >= 0) ++limit;
    int& at = *caret;
    if (length < limit) {
        if (at <= point) {
            text.Insert(at, ch);
        } else if (at < length) {
            text.SetAt(at, ch);
        } else if (length - point - 1 < m_decimals) {
            text += ch;
        } else {
            return FALSE;
        }
    } else if (at > point && at < length) {
        text.SetAt(at, ch);
    } else if (at == point) {
        if (point + 1 >= length) return FALSE;
        at = point + 1;
        text.SetAt(at, ch);
    } else if (at < point && GetIntegerDigitsOfMaximum() == 1) {
        text.SetAt(at, ch);
    } else {
        return FALSE;
    }
    ++at;
    return TRUE;
}

BOOL CNumberEdit::DeleteDigits(UINT virtualKey, int* start, int* end, CString& text) {
    if (virtualKey != VK_BACK && virtualKey != VK_DELETE) return FALSE;
    const int length = text.GetLength();
    if (*start != *end) {
        const int first = std::min(*start, *end);
        const int last = std::min(std::max(*start, *end), length);
        for (int i = last - 1; i >= first; --i)
            if (IsDigitChar(text[i])) text.Delete(i);
        *start = *end = first;
        return TRUE;
    }
    int at = -1;
    if (virtualKey == VK_BACK && *start > 0) {
        if (*start - 1 < length && IsDigitChar(text[*start - 1]))
            at = *start - 1;
        else if (*start >= 2 && *start - 2 < length && IsDigitChar(text[*start - 2]))
            at = *start - 2;
    } else if (virtualKey == VK_DELETE && *start < length) {
        if (IsDigitChar(text[*start]))
            at = *start;
        else if (*start + 1 < length && IsDigitChar(text[*start + 1]))
            at = *start + 1;
    }
    if (at >= 0) {
        text.Delete(at);
        *start = *end = at;
    }
    return TRUE;
}

void CNumberEdit::OnKeyDownMessage(UINT virtualKey) {
    const BOOL readOnly = IsReadOnly();
    m_characterAllowed = readOnly ? FALSE : TRUE;
    if (virtualKey == VK_RETURN) {
        CSpinEdit::WindowProc(WM_KEYDOWN, virtualKey, 0);
        return;
    }
    if (readOnly) return;
    if (SpinKeyDown(virtualKey)) {
        m_characterAllowed = FALSE;
        return;
    }
    int start = 0;
    int end = 0;
    GetSel(start, end);
    CString text = GetWorkingText();
    const bool ctrl = IsKeyHeld(VK_CONTROL);
    const bool shift = IsKeyHeld(VK_SHIFT);
    switch (virtualKey) {
    case VK_BACK:
    case VK_DELETE: {
        const CString before = text;
        if (DeleteDigits(virtualKey, &start, &end, text) && text != before) {
            if (!HasDigit(text))
                ClearText();
            else
                SetValue(NumberOfText(text));
        }
        SetCaret(start);
        break;
    }
    case VK_TAB:
        if (!ctrl) CSpinEdit::WindowProc(WM_KEYDOWN, virtualKey, 0);
        break;
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_RIGHT:
        if (shift) {
            CSpinEdit::WindowProc(WM_KEYDOWN, virtualKey, 0);
        } else if (virtualKey == VK_END) {
            SetCaret(text.GetLength());
        } else if (virtualKey == VK_HOME) {
            SetCaret(0);
        } else if (virtualKey == VK_LEFT) {
            if (start > 0) SetCaret(start - 1);
        } else if (start < text.GetLength()) {
            SetCaret(start + 1);
        }
        break;
    default:
        if (ctrl) {
            switch (virtualKey) {
            case 'A': case 'Z': case 0x61: case 0x7A: SendMessage(EM_UNDO); break;
            case 'C': case 0x63: SendMessage(WM_COPY); break;
            case 'V': case 0x76: SendMessage(WM_PASTE); break;
            case 'X': case 0x78: SendMessage(WM_CUT); break;
            default: break;
            }
        } else if (shift && virtualKey == VK_INSERT) {
            SendMessage(WM_PASTE);
        } else {
            return;  // no branch took it: the character that follows stays allowed
        }
        break;
    }
    m_characterAllowed = FALSE;
}

void CNumberEdit::OnCharMessage(TCHAR ch) {
    if (ch == L'\r') {
        CSpinEdit::WindowProc(WM_CHAR, ch, 0);
        return;
    }
    if (!m_characterAllowed || IsReadOnly()) return;
    int start = 0;
    int end = 0;
    GetSel(start, end);
    CString text;
    GetWindowText(text);
    if (IsDigitChar(ch) && start == 0 && end == 0) {
        CString value;
        if (GetValueText(value) && value.Left(1) == L"0") end = 1;
    }
    if (start != end) {
        DeleteDigits(VK_BACK, &start, &end, text);
        if (!HasDigit(text)) {
            text.Empty();
            start = end = 0;
        }
    }
    if (!m_integerOnly && m_decimalSeparator != L'.') text.Replace(m_decimalSeparator, L'.');
    if (!text.IsEmpty() && !IsDigitChar(text[0]) && text[0] != L'.' && start == 0) start = 1;
    const bool separator = ch == L'.' || ch == m_decimalSeparator;

    if (ch == L'+' || ch == L'-') {
        if (!AllowsNegative()) return;
        if (text.IsEmpty()) {
            if (ch == L'-') WriteText(CString(L"-"));
            SetCaret(1);
            return;
        }
        if (IsDigitChar(text[0]))
            text.Insert(0, ch);
        else
            text.SetAt(0, ch);
        ShowValueAt(text, start != 0 && ch == L'+' ? start - 1 : start + 1);
        return;
    }
    if (!m_integerOnly && separator && !text.IsEmpty()) {
        const int point = text.Find(L'.');
        if (point >= 0) ShowValueAt(text, point + 1);
        return;
    }
    if (m_integerOnly) {
        if (InsertDigitInteger(ch, &start, text)) ShowValueAt(text, start);
        return;
    }
    if (InsertDigitDecimal(ch, &start, text)) {
        ShowValueAt(text, start);
    } else if (text.IsEmpty() && separator) {
        ShowValueAt(CString(L"0.0"), 2);
    }
}

LRESULT CNumberEdit::OnPasteMessage() {
    if (IsReadOnly() || !::IsClipboardFormatAvailable(CF_UNICODETEXT)) return 0;
    CString text = GetWorkingText();
    int start = 0;
    int end = 0;
    GetSel(start, end);
    if (start != end) {
        DeleteDigits(VK_BACK, &start, &end, text);
        if (!HasDigit(text)) {
            text.Empty();
            start = end = 0;
        }
    }
    std::wstring clipboard;
    if (!orv::GetClipboardText(m_hWnd, clipboard)) return 0;
    const CString pasted(clipboard);
    int caret = start;
    bool tookDigit = false;
    for (int i = 0; i < pasted.GetLength(); ++i) {
        const TCHAR ch = pasted[i];
        if (IsDigitChar(ch)) {
            const BOOL taken =
                m_integerOnly ? InsertDigitInteger(ch, &caret, text) : InsertDigitDecimal(ch, &caret, text);
            if (!taken) break;  // the rest does not fit
            tookDigit = true;
            if (!m_integerOnly && text.Find(L'.') < 0) text += L'.';
        } else if (ch == L',' || (ch == L'.' && !m_integerOnly)) {
            if (text.Find(L'.') < 0) text += L'.';
            const int point = text.Find(L'.');
            if (caret <= point) caret = point + 1;
        }
    }
    if (tookDigit) {
        if (pasted.Left(1) == L"-" && IsDigitChar(text[0])) {
            text.Insert(0, L'-');
            ++caret;
        }
        const BOOL wasUserChange = std::exchange(m_userChange, TRUE);
        ShowValueAt(text, caret);
        m_userChange = wasUserChange;
    }
    return 1;
}

void CNumberEdit::OnSettingChangeMessage() {
    if (!m_followSystemSeparator) return;
    // A shown number is kept whether or not it lies in the range.
    double value = 0;
    const BOOL hadNumber = GetNumber(&value);
    m_decimalSeparator = FirstCharOf(ReadDecimalSeparator());
    if (m_integerOnly) return;
    if (hadNumber)
        SetValue(value);
    else
        ClearText();
}

BOOL CNumberEdit::Spin(BOOL down) {
    const BOOL empty = IsEmpty();
    double value = 0;
    if (!empty && !GetNumber(&value)) return FALSE;
    int start = 0;
    int end = 0;
    GetSel(start, end);
    const int point = GetWorkingText().Find(L'.');
    if (!m_integerOnly && !empty && point >= 0 && start > point) {
        const double step = m_decimals < 2 ? 0.1 : std::pow(10.0, -m_decimals);
        value += down ? -step : step;
    } else {
        value += down ? -1 : 1;
        if (!down && empty && value < m_minimum) value = m_minimum + 1;
    }
    if (value < m_minimum || value > m_maximum) {
        if (!m_wrap) {
            ::MessageBeep(MB_ICONHAND);
            return FALSE;
        }
        value = value < m_minimum ? m_maximum : m_minimum;
    }
    if (!SetValue(value)) return FALSE;
    SetSel(start, end);
    SendMessage(EM_SCROLLCARET);
    return TRUE;
}

BOOL CNumberEdit::ShowPrompt() {
    if (!IsReadOnly() && CString(GetPromptText()).IsEmpty() && GetPromptId() != 0) {
        const CString first = GetEffectivePromptText();
        CString minimum;
        CString maximum;
        CString sentence;
        if (m_integerOnly) {
            minimum = IntegerPartText(m_minimum);
            maximum = IntegerPartText(m_maximum);
            sentence = FrameworkText(kIntegerRangeTextId, L"Enter an integer between %1 and %2.");
        } else {
            DoubleToString(minimum, m_minimum, static_cast<short>(m_decimals));
            DoubleToString(maximum, m_maximum, static_cast<short>(m_decimals));
            minimum.Replace(L'.', m_decimalSeparator);
            maximum.Replace(L'.', m_decimalSeparator);
            sentence = FrameworkText(kNumberRangeTextId, L"Enter a number between %1 and %2.");
        }
        sentence.Replace(L"%1", minimum);
        sentence.Replace(L"%2", maximum);
        SetPromptText(first.IsEmpty() ? sentence : first + L" " + sentence);
    }
    return CSpinEdit::ShowPrompt();
}

void CNumberEdit::OnLinkedTextChanged(CWnd* linked) {
    auto* other = dynamic_cast<CNumberEdit*>(linked);
    const int kind = GetLinkKind();
    if (!other || (kind != 2 && kind != 3)) return;
    double otherMinimum = 0;
    double otherMaximum = 0;
    other->GetRange(&otherMinimum, &otherMaximum);
    double bound = 0;
    const BOOL hasBound = GetValue(&bound);
    if (kind == 2) {
        other->SetRange(hasBound ? bound : m_minimum, otherMaximum);
    } else {
        other->SetRange(otherMinimum, hasBound ? bound : m_maximum);
    }
    double otherValue = 0;
    if (hasBound && other->GetNumber(&otherValue) && (kind == 2 ? otherValue < bound : otherValue > bound))
        other->SetValue(bound);
}

LRESULT CNumberEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_KEYDOWN:
    case WM_CHAR:
    case WM_CUT:
    case WM_CLEAR: {
        const BOOL wasUserChange = std::exchange(m_userChange, TRUE);
        LRESULT result = 0;
        if (message == WM_KEYDOWN) {
            OnKeyDownMessage(static_cast<UINT>(wParam));
        } else if (message == WM_CHAR) {
            OnCharMessage(static_cast<TCHAR>(wParam));
        } else {
            int start = 0;
            int end = 0;
            GetSel(start, end);
            if (start != end) {
                if (message == WM_CUT) SendMessage(WM_COPY);
                OnKeyDownMessage(VK_BACK);
                result = message == WM_CUT ? 1 : 0;
            }
        }
        m_userChange = wasUserChange;
        return result;
    }
    case WM_PASTE:
        return OnPasteMessage();
    case WM_SETTINGCHANGE: {
        const LRESULT result = CSpinEdit::WindowProc(message, wParam, lParam);
        OnSettingChangeMessage();
        return result;
    }
    default:
        break;
    }
    if ((message == WM_SPINUP || message == WM_SPINDOWN) && message != 0) {
        const BOOL wasUserChange = std::exchange(m_userChange, TRUE);
        const LRESULT result = CSpinEdit::WindowProc(message, wParam, lParam);
        m_userChange = wasUserChange;
        return result;
    }
    return CSpinEdit::WindowProc(message, wParam, lParam);
}
