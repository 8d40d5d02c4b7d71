#include "framework/controls/maskedit.h"

#include <algorithm>
#include <string>

#include "ui/beep.h"
#include "win/clipboard.h"
#include "win/gdi.h"
#include "win/keystate.h"
#include "win/message.h"
#include "win/window.h"

namespace {

constexpr LPCTSTR kPredefinedMasks[] = {
    L"(999) 999-9999", L"(999) 999-9999 [9999]", L"(999) 999-9999 [99999]", L"999-99-9999",
    L"99999",          L"99999-9999",            L"99999-999999",
};

bool IsAsciiDigit(TCHAR ch) { return ch >= L'0' && ch <= L'9'; }
bool IsAsciiLetter(TCHAR ch) { return (ch >= L'A' && ch <= L'Z') || (ch >= L'a' && ch <= L'z'); }

}  // namespace

LPCTSTR CMaskEdit::GetPredefinedMask(int kind) {
    if (kind < kFirstPredefinedMask || kind > kLastPredefinedMask) return nullptr;
    return kPredefinedMasks[kind - kFirstPredefinedMask];
}

TCHAR CMaskEdit::CompiledCode(TCHAR maskChar) {
    const auto low = static_cast<unsigned char>((static_cast<unsigned>(maskChar) + 0x80u) & 0xFFu);
    return static_cast<TCHAR>(static_cast<WORD>(static_cast<short>(static_cast<signed char>(low))));
}

bool CMaskEdit::IsEditCode(TCHAR code) {
    for (TCHAR maskChar : {L'9', L'A', L'L', L'N', L'U', L'X'})
        if (code == CompiledCode(maskChar)) return true;
    return false;
}

// ---- attaching

BOOL CMaskEdit::SubclassWindow(HWND window) {
    if (!CWnd::SubclassWindow(window)) return FALSE;
    m_attached = TRUE;
    return TRUE;
}

BOOL CMaskEdit::SubclassDlgItem(UINT id, CWnd* parent) {
    if (id == 0 || !parent) return FALSE;
    if (!CSpinEdit::SubclassDlgItem(id, parent)) return FALSE;
    m_attached = TRUE;
    return TRUE;
}

// ---- the mask

BOOL CMaskEdit::SetPredefinedMask(int kind) {
    LPCTSTR mask = GetPredefinedMask(kind);
    return mask ? SetMask(mask) : FALSE;
}

BOOL CMaskEdit::SetMask(LPCTSTR mask) {
    m_compiledMask = mask ? mask : L"";
    CompileMask(m_compiledMask);
    BuildDisplay(m_compiledMask, m_displayText);
    // The undo text of another mask would not fit this one.
    m_undoText.Empty();
    m_lastKey = 0;
    m_lastKeyIsChar = FALSE;
    if (m_hWnd) {
        UpdateWindowText();
        SendMessage(EM_SETMODIFY, FALSE);
        MoveCaret(-1, 1, 0);
    }
    return TRUE;
}

void CMaskEdit::CompileMask(CString& mask) {
    std::wstring compiled;
    compiled.reserve(static_cast<std::size_t>(mask.GetLength()));
    bool escaped = false;
    for (TCHAR ch : mask.str()) {
        if (escaped) {
            compiled += ch;
            escaped = false;
        } else if (m_maskChars.Find(ch) >= 0) {
            compiled += CompiledCode(ch);
        } else if (ch == m_escapeChar) {
            escaped = true;
        } else {
            compiled += ch;
        }
    }
    mask = compiled;
}

void CMaskEdit::BuildDisplay(const CString& compiledMask, CString& display) {
    std::wstring text = compiledMask.str();
    for (TCHAR& ch : text)
        if (IsEditCode(ch)) ch = m_placeholder;
    display = text;
}

BOOL CMaskEdit::IsLiteral(const CString& code) { return !code.IsEmpty() && !IsEditCode(code[0]) ? TRUE : FALSE; }

bool CMaskEdit::IsEditPos(int position) const {
    return position >= 0 && position < MaskLength() && IsEditCode(m_compiledMask[position]);
}

bool CMaskEdit::IsTyped(int position) const { return IsEditPos(position) && m_displayText[position] != m_placeholder; }

void CMaskEdit::SetPlaceholder(TCHAR placeholder) {
    if (placeholder == 0) return;
    for (int i = 0; i < MaskLength(); ++i)
        if (IsEditPos(i) && m_displayText[i] == m_placeholder) m_displayText.SetAt(i, placeholder);
    m_placeholder = placeholder;
    UpdateWindowText();
}

TCHAR CMaskEdit::GetPlaceholder() { return m_placeholder; }

BOOL CMaskEdit::IsValidChar(int position, TCHAR& ch, const CString& compiledMask) {
    if (ch == 0 || position < 0 || position >= compiledMask.GetLength()) return FALSE;
    const TCHAR code = compiledMask[position];
    if (code == CompiledCode(L'9')) return IsAsciiDigit(ch) ? TRUE : FALSE;
    if (code == CompiledCode(L'A')) return IsAsciiLetter(ch) ? TRUE : FALSE;
    if (code == CompiledCode(L'N')) return IsAsciiLetter(ch) || IsAsciiDigit(ch) ? TRUE : FALSE;
    if (code == CompiledCode(L'X')) return TRUE;
    const bool lower = code == CompiledCode(L'L');
    if (!lower && code != CompiledCode(L'U')) return FALSE;  // a literal
    if (!IsAsciiLetter(ch)) return FALSE;
    if (lower && ch <= L'Z') ch = static_cast<TCHAR>(ch - L'A' + L'a');
    if (!lower && ch >= L'a') ch = static_cast<TCHAR>(ch - L'a' + L'A');
    return TRUE;
}

// ---- text and values

BOOL CMaskEdit::SetTextAt(LPCTSTR text, int start, BOOL insert, BOOL ignorePlaceholders) {
    return PlaceText(text, start, insert, ignorePlaceholders, nullptr);
}

BOOL CMaskEdit::SetTextAt(const CString& text, int start, BOOL insert, BOOL ignorePlaceholders) {
    return PlaceText(text.GetString(), start, insert, ignorePlaceholders, nullptr);
}

BOOL CMaskEdit::PlaceText(LPCTSTR text, int start, BOOL insert, BOOL ignorePlaceholders, int* placed) {
    if (placed) *placed = 0;
    if (!text || m_compiledMask.IsEmpty() || start < 0 || start >= MaskLength()) return FALSE;
    if (start == 0) BuildDisplay(m_compiledMask, m_displayText);
    int position = IsEditPos(start) ? start : NextEditPos(start);
    if (position < 0) return FALSE;
    for (const TCHAR* p = text; *p && IsEditPos(position); ++p) {
        TCHAR ch = *p;
        if (IsValidChar(position, ch, m_compiledMask)) {
            if (!insert)
                m_displayText.SetAt(position, ch);
            else if (!InsertCharAt(position, ch, FALSE))
                break;  // full: nothing more goes in
            if (placed) ++*placed;
            position = NextEditPos(position);
        } else if (!ignorePlaceholders && ch == m_placeholder) {
            if (!insert) m_displayText.SetAt(position, m_placeholder);
            position = NextEditPos(position);
        }
    }
    UpdateWindowText();
    return TRUE;
}

void CMaskEdit::GetValue(CString& value, BOOL trim) {
    std::wstring text;
    for (int i = 0; i < MaskLength(); ++i)
        if (IsEditPos(i)) text += m_displayText[i] == m_placeholder ? L' ' : m_displayText[i];
    if (trim) text.erase(text.find_last_not_of(L' ') + 1);
    value = text;
}

void CMaskEdit::GetValue(LPTSTR buffer, int size, BOOL trim) {
    if (!buffer || size < 1) return;
    CString value;
    GetValue(value, trim);
    const int count = std::min(value.GetLength(), size - 1);
    std::copy_n(value.GetString(), count, buffer);
    buffer[count] = 0;
}

void CMaskEdit::ResetText() {
    if (!m_attached) return;
    BuildDisplay(m_compiledMask, m_displayText);
    UpdateWindowText();
}

const CString& CMaskEdit::GetDisplayText() { return m_displayText; }

BOOL CMaskEdit::GetTextWithLiterals(CString& text) {
    if (!m_hWnd) return FALSE;
    std::wstring result;
    for (int i = 0; i < MaskLength(); ++i)
        if (!IsEditPos(i) || m_displayText[i] != m_placeholder) result += m_displayText[i];
    text = result;
    return TRUE;
}

void CMaskEdit::ClearText() {
    BuildDisplay(m_compiledMask, m_displayText);
    UpdateWindowText();
}

BOOL CMaskEdit::IsEmpty() {
    CString value;
    GetValue(value, TRUE);
    return value.IsEmpty() ? TRUE : FALSE;
}

BOOL CMaskEdit::GetValueText(CString& text) {
    if (!m_hWnd) return FALSE;
    GetValue(text, TRUE);
    return TRUE;
}

BOOL CMaskEdit::SetValueText(LPCTSTR text) { return SetTextAt(text ? text : L"", 0, FALSE, TRUE); }

void CMaskEdit::UpdateWindowText() {
    if (!m_hWnd) return;
    SetWindowText(m_displayText);
    if (!IsReadOnly()) SendMessage(EM_SETMODIFY, TRUE);
}

// ---- settings

void CMaskEdit::SetSelectAllOnFocus(BOOL selectAll) { m_selectAllOnFocus = selectAll; }
void CMaskEdit::SetInsertToggle(BOOL allowed) { m_insertToggleAllowed = allowed; }
void CMaskEdit::SetInsertMode(BOOL insert) { m_insertMode = insert; }
BOOL CMaskEdit::GetInsertMode() { return m_insertMode; }
void CMaskEdit::SetFixedPositions(BOOL fixed) { m_fixedPositions = fixed; }
BOOL CMaskEdit::GetFixedPositions() { return m_fixedPositions; }

// ---- caret

void CMaskEdit::GetSelection(int& start, int& end) const {
    start = end = 0;
    if (!m_hWnd) return;
    DWORD first = 0, last = 0;
    ::SendMessageW(m_hWnd, EM_GETSEL, reinterpret_cast<WPARAM>(&first), reinterpret_cast<LPARAM>(&last));
    start = static_cast<int>(first);
    end = static_cast<int>(last);
}

void CMaskEdit::Select(int start, int end) {
    if (!m_hWnd) return;
    SendMessage(EM_SETSEL, static_cast<WPARAM>(start), end);
    SendMessage(EM_SCROLLCARET);
}

int CMaskEdit::NextEditPos(int position) {
    if (m_compiledMask.IsEmpty() || position >= MaskLength()) return position;
    for (int i = std::max(position + 1, 0); i < MaskLength(); ++i)
        if (IsEditPos(i)) return i;
    return -1;
}

int CMaskEdit::PrevEditPos(int position) {
    if (m_compiledMask.IsEmpty()) return position;
    for (int i = std::min(position, MaskLength()) - 1; i >= 0; --i)
        if (IsEditPos(i)) return i;
    return -1;
}

int CMaskEdit::MoveCaret(int position, int direction, int selectionLength) {
    if (m_compiledMask.IsEmpty()) return position;
    if (direction == -1) {
        const int target = PrevEditPos(position);
        if (target < 0) return -1;
        Select(target, target + selectionLength);
        return target;
    }
    if (direction == 1) {
        const int target = NextEditPos(position);
        if (target == -1) {
            const int caret = position == -1 ? 0 : IsEditPos(position) ? position + 1 : position;
            Select(caret, caret + selectionLength);
            return -1;
        }
        Select(target, target + selectionLength);
        return target;
    }
    return position >= 0 && position < MaskLength() ? position : -1;
}

int CMaskEdit::SnapCaretPos(int position) {
    if (m_compiledMask.IsEmpty()) return 0;
    int at = std::max(position, 0);
    if (at >= MaskLength()) {
        at = MaskLength() - 1;
        if (IsTyped(at)) return position;
    }
    const int here = IsEditPos(at) ? at : NextEditPos(at);
    if (here >= 0 && IsTyped(here)) return at;
    for (int i = IsEditPos(at) ? at : PrevEditPos(at); i >= 0; i = PrevEditPos(i))
        if (IsTyped(i)) return i + 1;
    // Nothing typed before: the first edit position (0 for a mask without one).
    return std::max(NextEditPos(-1), 0);
}

// ---- changing the text

int CMaskEdit::ClearRange(int start, int end) {
    if (start < 0 || end < 0 || end > MaskLength() || end < start) return -1;
    if (m_insertMode) {
        DeleteRange(end, start, TRUE);
    } else {
        for (int i = start; i < end; ++i)
            if (IsEditPos(i)) m_displayText.SetAt(i, m_placeholder);
    }
    return start;
}

BOOL CMaskEdit::InsertCharAt(int position, TCHAR ch, BOOL update) {
    if (!IsEditPos(position)) return FALSE;
    const int last = PrevEditPos(MaskLength());
    if (last < 0 || IsTyped(last)) return FALSE;  // full
    int lastTyped = last;
    while (lastTyped >= 0 && !IsTyped(lastTyped)) lastTyped = PrevEditPos(lastTyped);
    for (int i = lastTyped; i >= position; i = PrevEditPos(i)) m_displayText.SetAt(NextEditPos(i), m_displayText[i]);
    m_displayText.SetAt(position, ch);
    if (update) {
        UpdateWindowText();
        const int next = NextEditPos(position);
        const int caret = next < 0 ? position + 1 : next;
        Select(caret, caret);
    }
    return TRUE;
}

void CMaskEdit::DeleteRange(int end, int start, BOOL saveUndo) {
    if (end < 0 || end > MaskLength() || start < 0 || start >= MaskLength()) return;
    if (!IsEditPos(start)) {
        start = NextEditPos(start);
        if (start < 0 || start > end) return;
    }
    int from = end == MaskLength() ? -1 : IsEditPos(end) ? end : NextEditPos(end);
    if (from >= 0 && from < start) return;  // the range runs backwards
    if (saveUndo) m_undoText = m_displayText;
    for (int to = start; to >= 0; to = NextEditPos(to)) {
        if (from >= 0) {
            m_displayText.SetAt(to, m_displayText[from]);
            from = NextEditPos(from);
        } else {
            m_displayText.SetAt(to, m_placeholder);
        }
    }
}

void CMaskEdit::ClearDigits(int start, int end) {
    for (int i = std::max(start, 0); i < std::min(end, MaskLength()); ++i)
        if (IsEditPos(i) && IsAsciiDigit(m_displayText[i])) m_displayText.SetAt(i, m_placeholder);
}

BOOL CMaskEdit::ClearBeforeCaret() {
    int start = 0, end = 0;
    GetSelection(start, end);
    int caret = start;
    if (start != end) {
        ClearDigits(start, end);  // the caret stays at the start of what was selected
    } else if (start > 0 && start <= MaskLength()) {
        const TCHAR before = m_displayText[start - 1];
        if (IsEditPos(start - 1) && IsAsciiDigit(before)) {
            m_displayText.SetAt(start - 1, m_placeholder);
        } else if (before != m_placeholder && start >= 2) {
            // A separator: the digit before it goes.
            ClearDigits(start - 2, start - 1);
            --start;
        }
        caret = std::max(start - 1, 0);
    }
    m_keyHandled = TRUE;
    UpdateWindowText();
    Select(caret, caret);
    return TRUE;
}

BOOL CMaskEdit::ClearAtCaret() {
    int start = 0, end = 0;
    GetSelection(start, end);
    if (start != end) {
        ClearDigits(start, end);
    } else {
        for (int i = start; i < MaskLength(); ++i) {
            if (IsEditPos(i) && IsAsciiDigit(m_displayText[i])) {
                m_displayText.SetAt(i, m_placeholder);
                break;
            }
        }
    }
    m_keyHandled = TRUE;
    UpdateWindowText();
    Select(start, start);
    return TRUE;
}

int CMaskEdit::GetTextExtent(int count) {
    if (!m_hWnd) return -1;
    HDC dc = ::GetDC(m_hWnd);
    if (!dc) return -1;
    HGDIOBJ old = nullptr;
    if (auto font = reinterpret_cast<HGDIOBJ>(SendMessage(WM_GETFONT))) old = ::SelectObject(dc, font);
    SIZE size{0, 0};
    const int length = std::clamp(count, 0, m_displayText.GetLength());
    ::GetTextExtentPoint32W(dc, m_displayText.GetString(), length, &size);
    if (old) ::SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
    return size.cx;
}

// ---- clipboard and undo

BOOL CMaskEdit::Copy() {
    int start = 0, end = 0;
    GetSelection(start, end);
    std::wstring text;
    for (int i = std::max(start, 0); i < std::min(end, MaskLength()); ++i)
        if (IsEditPos(i)) text += m_displayText[i] == m_placeholder ? L' ' : m_displayText[i];
    return orv::SetClipboardText(m_hWnd, text) ? TRUE : FALSE;
}

LRESULT CMaskEdit::Cut() {
    int start = 0, end = 0;
    GetSelection(start, end);
    // What could not be copied is not removed either.
    if (!Copy() || IsReadOnly()) return 0;
    if (start != end) {
        const CString before = m_displayText;
        DeleteRange(end, start, TRUE);
        if (m_displayText != before) UpdateWindowText();
    }
    Select(start, start);
    return 0;
}

BOOL CMaskEdit::Paste() {
    int start = 0, end = 0;
    GetSelection(start, end);
    if (IsReadOnly() || !::IsClipboardFormatAvailable(CF_UNICODETEXT) || start < 0 || start >= MaskLength())
        return FALSE;
    std::wstring text;
    if (!orv::GetClipboardText(m_hWnd, text)) return FALSE;
    const CString before = m_displayText, undoBefore = m_undoText;
    if (start != end) DeleteRange(end, start, TRUE);
    m_undoText = m_displayText;
    int placed = 0;
    PlaceText(text.c_str(), start, TRUE, TRUE, &placed);
    if (placed == 0) {
        // Nothing of the text fits: the text stays as it was.
        m_displayText = before;
        m_undoText = undoBefore;
        UpdateWindowText();
        Select(start, end);
        Beep();
        return FALSE;
    }
    m_lastKey = 0;
    m_lastKeyIsChar = FALSE;
    UpdateWindowText();
    const int caret = IsEditPos(start) ? start : NextEditPos(start);
    Select(caret < 0 ? start : caret, caret < 0 ? start : caret);
    return TRUE;
}

BOOL CMaskEdit::Undo() {
    if (m_undoText.IsEmpty() || IsReadOnly()) return FALSE;
    std::swap(m_displayText, m_undoText);
    m_lastKey = 0;
    m_lastKeyIsChar = FALSE;
    UpdateWindowText();
    Select(0, -1);
    return TRUE;
}

BOOL CMaskEdit::CanUndo() { return !m_undoText.IsEmpty() && !IsReadOnly() ? TRUE : FALSE; }

LRESULT CMaskEdit::EmptyUndoBuffer() {
    m_undoText.Empty();
    return 0;
}

BOOL CMaskEdit::Clear() {
    OnKeyDown(VK_DELETE);
    return TRUE;
}

void CMaskEdit::Beep() { ::MessageBeep(MB_ICONHAND); }

// ---- keys and characters

void CMaskEdit::DeleteKey(UINT key, int start, int end) {
    const BOOL newStep = m_lastKeyIsChar || m_lastKey != static_cast<int>(key) ? TRUE : FALSE;
    if (start != end) {
        DeleteRange(end, start, newStep);
        UpdateWindowText();
        int caret = NextEditPos(start - 1);
        if (caret == -1) caret = PrevEditPos(MaskLength()) + 1;
        Select(caret, caret);
        return;
    }
    if (key == VK_BACK) {
        const int target = PrevEditPos(start);
        if (target < 0) return;
        DeleteRange(start, target, newStep);
        UpdateWindowText();
        Select(target, target);
        return;
    }
    const int next = NextEditPos(start);
    if (next == -1) {
        DeleteRange(start + 1, start, newStep);
    } else if (start >= 0 && start < MaskLength()) {
        DeleteRange(next, start, newStep);
    } else {
        return;  // at the end of the text
    }
    UpdateWindowText();
    Select(start, start);
}

void CMaskEdit::OnKeyDown(UINT key) {
    int start = 0, end = 0;
    GetSelection(start, end);
    const bool shift = ::GetKeyState(VK_SHIFT) < 0;
    const bool control = ::GetKeyState(VK_CONTROL) < 0;
    m_keyHandled = TRUE;
    switch (key) {
    case VK_BACK:
    case VK_DELETE:
        if (IsReadOnly()) break;
        if (m_fixedPositions) {
            if (key == VK_BACK)
                ClearBeforeCaret();
            else
                ClearAtCaret();
        } else {
            DeleteKey(key, start, end);
        }
        break;
    case VK_HOME:
        if (shift)
            Select(0, start);
        else
            MoveCaret(-1, 1, 0);
        break;
    case VK_END:
        if (shift) {
            Select(start, MaskLength());
        } else {
            const int caret = SnapCaretPos(MaskLength());
            Select(caret, caret);
        }
        break;
    case VK_LEFT:
    case VK_RIGHT:
        if (shift)
            Default();
        else
            MoveCaret(start != end ? end : start, key == VK_LEFT ? -1 : 1, 0);
        break;
    case VK_INSERT:
        if (m_insertToggleAllowed && !IsReadOnly()) m_insertMode = !m_insertMode;
        break;
    default:
        if (control && (key == 'A' || key == 'Z'))
            SendMessage(EM_UNDO);
        else if (control && key == 'C')
            SendMessage(WM_COPY);
        else if (control && key == 'V')
            SendMessage(WM_PASTE);
        else if (control && key == 'X')
            SendMessage(WM_CUT);
        else
            m_keyHandled = FALSE;
        break;
    }
    // Only Backspace and the Ctrl+letter keys are followed by a character message; any other
    // key leaves nothing to swallow, so the next typed character counts.
    if (key != VK_BACK && !(control && key >= 'A' && key <= 'Z')) m_keyHandled = FALSE;
    m_lastKey = static_cast<int>(key);
    m_lastKeyIsChar = FALSE;
}

void CMaskEdit::OnChar(TCHAR ch) {
    if (m_keyHandled) {
        m_keyHandled = FALSE;  // the character of a key already dealt with
        return;
    }
    if (IsReadOnly()) return;
    m_lastKey = static_cast<int>(ch);
    m_lastKeyIsChar = TRUE;
    int start = 0, end = 0;
    GetSelection(start, end);
    if (m_fixedPositions && start != end) {
        // Fixed positions: the selected digits are cleared in place, nothing moves.
        ClearDigits(start, end);
        end = start;
    }
    int target = 0;
    if (start == end) {
        target = MoveCaret(start - 1, 1, 0);
        if (target < 0) return Beep();
    } else {
        target = IsEditPos(start) ? start : NextEditPos(start);
        if (target < 0 || target >= end) return Beep();
    }
    if (!IsValidChar(target, ch, m_compiledMask)) return Beep();
    const bool selection = start != end;
    if (target != end && !m_fixedPositions) DeleteRange(end, target, TRUE);
    if (m_insertMode || selection) {
        // Over a selection the character takes the room the selection left, so nothing that
        // was not selected is lost.
        if (!InsertCharAt(target, ch, TRUE)) Beep();
        return;
    }
    m_displayText.SetAt(target, ch);
    UpdateWindowText();
    MoveCaret(target, 1, 0);
}

// ---- focus and mouse

void CMaskEdit::OnSetFocus(WPARAM wParam, LPARAM lParam) {
    if (m_selectAllOnFocus)
        Select(0, -1);
    else
        MoveCaret(-1, 1, 0);
    CSpinEdit::WindowProc(WM_SETFOCUS, wParam, lParam);
}

LRESULT CMaskEdit::OnLButtonDown(WPARAM wParam, LPARAM lParam) {
    const LRESULT result = CSpinEdit::WindowProc(WM_LBUTTONDOWN, wParam, lParam);
    int start = 0, end = 0;
    GetSelection(start, end);
    if (start == end) {
        const int snapped = SnapCaretPos(start);
        if (snapped != start) {
            Select(snapped, snapped);
            m_dragSnapped = TRUE;
            m_snappedCaretPoint = CWnd::GetCaretPos();
        }
    }
    return result;
}

LRESULT CMaskEdit::OnMouseMove(WPARAM wParam, LPARAM lParam) {
    // The selection cannot grow into the empty positions right of the snapped caret.
    if (m_dragSnapped && static_cast<short>(LOWORD(lParam)) >= m_snappedCaretPoint.x) return 0;
    return CSpinEdit::WindowProc(WM_MOUSEMOVE, wParam, lParam);
}

LRESULT CMaskEdit::OnLButtonUp(WPARAM wParam, LPARAM lParam) {
    m_dragSnapped = FALSE;
    return CSpinEdit::WindowProc(WM_LBUTTONUP, wParam, lParam);
}

LRESULT CMaskEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        if (CSpinEdit::WindowProc(message, wParam, lParam) == -1) return -1;
        m_attached = TRUE;
        return 0;
    case WM_SETFOCUS:
        OnSetFocus(wParam, lParam);
        return 0;
    case WM_LBUTTONDOWN:
        return OnLButtonDown(wParam, lParam);
    case WM_MOUSEMOVE:
        return OnMouseMove(wParam, lParam);
    case WM_LBUTTONUP:
        return OnLButtonUp(wParam, lParam);
    default:
        break;
    }
    // The messages below never reach the edit window; the menu extender still sees them.
    switch (message) {
    case WM_KEYDOWN:
    case WM_CHAR:
    case WM_COPY:
    case WM_PASTE:
    case WM_CUT:
    case WM_CLEAR:
    case WM_UNDO:
    case EM_UNDO:
    case EM_CANUNDO:
    case EM_EMPTYUNDOBUFFER:
        m_contextMenuExtender.OnEditMessage(m_hWnd, message, wParam, lParam);
        break;
    default:
        return CSpinEdit::WindowProc(message, wParam, lParam);
    }
    switch (message) {
    case WM_KEYDOWN:
        OnKeyDown(static_cast<UINT>(wParam));
        return 0;
    case WM_CHAR:
        OnChar(static_cast<TCHAR>(wParam));
        return 0;
    case WM_COPY:
        return Copy();
    case WM_PASTE:
        return Paste();
    case WM_CUT:
        return Cut();
    case WM_CLEAR:
        return Clear();
    case EM_CANUNDO:
        return CanUndo();
    case EM_EMPTYUNDOBUFFER:
        return EmptyUndoBuffer();
    default:  // WM_UNDO, EM_UNDO: the edit window's own undo would not know the mask
        return Undo();
    }
}
