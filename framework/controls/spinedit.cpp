#include "framework/controls/spinedit.h"

#include "framework/core/regmessages.h"
#include "win/commctrl.h"
#include "win/geometry.h"
#include "win/message.h"
#include "win/window.h"

namespace {

// Set while a spin edit narrows itself for its button; shared by every spin edit.
bool g_spinEditResizing = false;

constexpr DWORD kSpinButtonStyle = WS_CHILD | UDS_ALIGNRIGHT | UDS_ARROWKEYS;

RECT ClientRectOfChild(HWND window) {
    RECT rect{};
    ::GetWindowRect(window, &rect);
    if (const HWND parent = ::GetParent(window))
        ::MapWindowPoints(nullptr, parent, reinterpret_cast<LPPOINT>(&rect), 2);
    return rect;
}

}  // namespace

// --- CSpinButton ---------------------------------------------------------------------------

BOOL CSpinButton::Create(CWnd* edit, int gap) {
    const HWND buddy = orv::afx::SafeHwnd(edit);
    if (!buddy) return FALSE;
    DWORD style = kSpinButtonStyle;
    if (!::IsWindowEnabled(buddy) || (::GetWindowLongW(buddy, GWL_STYLE) & ES_READONLY)) style |= WS_DISABLED;
    if (::IsWindowVisible(buddy)) style |= WS_VISIBLE;
    SetGap(gap);
    RECT rect{};
    CalcRect(&rect, edit);
    if (!CSpinButtonCtrl::Create(style, rect, CWnd::FromHandle(::GetParent(buddy)), static_cast<UINT>(-1)))
        return FALSE;
    SendMessage(UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy));
    return TRUE;
}

RECT* CSpinButton::CalcRect(RECT* out, CWnd* buddy) {
    RECT rect{};
    HWND buddyWindow = orv::afx::SafeHwnd(buddy);
    if (!buddyWindow && m_hWnd) buddyWindow = reinterpret_cast<HWND>(SendMessage(UDM_GETBUDDY));
    if (!buddyWindow) {
        if (m_hWnd) rect = ClientRectOfChild(m_hWnd);
    } else {
        WINDOWPLACEMENT placement{};
        placement.length = sizeof(placement);
        ::GetWindowPlacement(buddyWindow, &placement);
        const RECT& normal = placement.rcNormalPosition;
        rect.left = m_gap > 0 ? normal.right + m_gap : normal.right - 1;
        int width = (normal.bottom - normal.top) / 2;
        const int narrowest = ::GetSystemMetrics(SM_CXVSCROLL) - 4;
        if (width < narrowest) width = narrowest;
        rect.right = rect.left + width + (m_hWnd ? 4 : 0);
        rect.top = normal.top;
        rect.bottom = normal.bottom;
    }
    if (out) *out = rect;
    return out;
}

BOOL CSpinButton::SetGap(int gap) {
    m_gap = gap;
    if (!m_hWnd) return FALSE;
    RECT rect{};
    CalcRect(&rect, nullptr);
    return ::MoveWindow(m_hWnd, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
}

void CSpinButton::MoveToPlace() {
    if (!m_hWnd) return;
    RECT rect{};
    CalcRect(&rect, nullptr);
    ::MoveWindow(m_hWnd, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
}

BOOL CSpinButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (message != WM_NOTIFY || !header || header->code != UDN_DELTAPOS)
        return CWndControl::OnChildNotify(message, wParam, lParam, pResult);
    const auto* step = reinterpret_cast<const NMUPDOWN*>(lParam);
    if (const HWND buddy = reinterpret_cast<HWND>(SendMessage(UDM_GETBUDDY)))
        ::SendMessageW(buddy, step->iDelta < 1 ? WM_SPINUP : WM_SPINDOWN, 0, 0);
    if (pResult) *pResult = 1;  // the control's own position never moves
    return TRUE;
}

LRESULT CSpinButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SETTINGCHANGE) return 0;
    if (message == WM_LBUTTONUP) {
        const HWND buddy = m_hWnd ? reinterpret_cast<HWND>(SendMessage(UDM_GETBUDDY)) : nullptr;
        if (!buddy) return CWndControl::WindowProc(message, wParam, lParam);
        int start = -1;
        int end = -1;
        ::SendMessageW(buddy, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        const LRESULT result = CWndControl::WindowProc(message, wParam, lParam);
        if (!(start == -1 && end == -1) && ::IsWindow(buddy)) {
            ::SendMessageW(buddy, EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(end));
            ::SendMessageW(buddy, EM_SCROLLCARET, 0, 0);
        }
        return result;
    }
    return CWndControl::WindowProc(message, wParam, lParam);
}

// --- CSpinEdit -----------------------------------------------------------------------------

BOOL CSpinEdit::ShowSpinButton(BOOL show) {
    m_showSpinButton = show;
    if (!HasSpinButton()) return FALSE;
    m_spinButton.ShowWindow(show ? SW_SHOW : SW_HIDE);
    return TRUE;
}

BOOL CSpinEdit::CreateSpinButton() {
    if (HasSpinButton()) return FALSE;
    m_creatingSpinButton = TRUE;
    const BOOL created = m_spinButton.Create(this, GetSpinGap());
    m_creatingSpinButton = FALSE;
    if (created && !m_showSpinButton) ShowSpinButton(FALSE);
    return created;
}

BOOL CSpinEdit::SetSpinGap(int gap) { return m_spinButton.SetGap(gap); }

int CSpinEdit::GetSpinGap() { return m_spinButton.GetGap(); }

void CSpinEdit::SetUseSpinButton(BOOL use) { m_useSpinButton = use; }

BOOL CSpinEdit::GetUseSpinButton() { return m_useSpinButton; }

BOOL CSpinEdit::Spin(BOOL) { return FALSE; }

BOOL CSpinEdit::OnF3() { return FALSE; }

BOOL CSpinEdit::SpinKeyDown(UINT virtualKey) {
    if (IsReadOnly()) return FALSE;
    switch (virtualKey) {
    case VK_UP:
    case VK_DOWN:
        if (!HasSpinButton()) return FALSE;
        Spin(virtualKey == VK_DOWN);
        return TRUE;
    case VK_F2:
        ClearText();
        return TRUE;
    case VK_F3:
        return OnF3();
    default:
        return FALSE;
    }
}

BOOL CSpinEdit::IsValidationNeeded(CWnd* newFocus) {
    if (IsSpinButton(orv::afx::SafeHwnd(newFocus))) return FALSE;
    return CSingleLineEdit::IsValidationNeeded(newFocus);
}

BOOL CSpinEdit::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message == WM_COMMAND && HasSpinButton()) {
        const WORD code = HIWORD(wParam);
        if (code == EN_SETFOCUS && m_savedCaret != -1) return TRUE;
        if (code == EN_KILLFOCUS && IsSpinButton(::GetFocus())) return TRUE;
    }
    return CSingleLineEdit::OnChildNotify(message, wParam, lParam, pResult);
}

void CSpinEdit::UpdateSpinButtonState() {
    if (HasSpinButton()) m_spinButton.EnableWindow(IsWindowEnabled() && !IsReadOnly());
}

void CSpinEdit::OnSizeChanged() {
    if (m_creatingSpinButton) return;
    if (HasSpinButton() && m_showSpinButton && !g_spinEditResizing) {
        g_spinEditResizing = true;
        RECT button{};
        m_spinButton.CalcRect(&button, nullptr);
        RECT edit{};
        GetWindowRect(&edit);
        const int width = (edit.right - edit.left) - (button.right - button.left) - GetSpinGap();
        SetWindowPos(nullptr, 0, 0, width, edit.bottom - edit.top, SWP_NOMOVE | SWP_NOZORDER);
        if (CWnd* parent = GetParent()) {
            const RECT area = ClientRectOfChild(m_hWnd);
            parent->InvalidateRect(&area, TRUE);
        }
        g_spinEditResizing = false;
    }
    m_spinButton.MoveToPlace();
}

LRESULT CSpinEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE: {
        if (CSingleLineEdit::WindowProc(message, wParam, lParam) == -1) return -1;
        if (m_useSpinButton) CreateSpinButton();
        return 0;
    }
    case WM_INITIALUPDATE: {
        const LRESULT result = CSingleLineEdit::WindowProc(message, wParam, lParam);
        if (m_useSpinButton) CreateSpinButton();
        return result;
    }
    case WM_MOVE: {
        const LRESULT result = CSingleLineEdit::WindowProc(message, wParam, lParam);
        if (m_hWnd) m_spinButton.MoveToPlace();
        return result;
    }
    case WM_SIZE: {
        const LRESULT result = CSingleLineEdit::WindowProc(message, wParam, lParam);
        OnSizeChanged();
        return result;
    }
    case WM_SHOWWINDOW: {
        const LRESULT result = CSingleLineEdit::WindowProc(message, wParam, lParam);
        if (!m_showSpinButton) {
            ShowSpinButton(FALSE);
        } else {
            ShowSpinButton(wParam ? TRUE : FALSE);
            m_showSpinButton = TRUE;
        }
        return result;
    }
    case WM_ENABLE:
    case EM_SETREADONLY: {
        const LRESULT result = CSingleLineEdit::WindowProc(message, wParam, lParam);
        UpdateSpinButtonState();
        return result;
    }
    case WM_SETFOCUS: {
        const LRESULT result = CSingleLineEdit::WindowProc(message, wParam, lParam);
        if (m_savedCaret != -1) {
            SendMessage(EM_SETSEL, static_cast<WPARAM>(m_savedCaret), m_savedCaret);
            SendMessage(EM_SCROLLCARET);
            m_savedCaret = -1;
        }
        return result;
    }
    case WM_KILLFOCUS:
        if (IsSpinButton(reinterpret_cast<HWND>(wParam))) {
            int start = 0;
            SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
            m_savedCaret = start;
        } else {
            m_savedCaret = -1;
        }
        return CSingleLineEdit::WindowProc(message, wParam, lParam);
    default:
        break;
    }
    // A read-only edit takes no step, also not from the button's arrow keys.
    if (message == WM_SPINUP && WM_SPINUP != 0) return IsReadOnly() ? FALSE : Spin(FALSE);
    if (message == WM_SPINDOWN && WM_SPINDOWN != 0) return IsReadOnly() ? FALSE : Spin(TRUE);
    return CSingleLineEdit::WindowProc(message, wParam, lParam);
}
