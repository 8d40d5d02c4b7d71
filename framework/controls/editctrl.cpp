#include "framework/controls/editctrl.h"

#include "ui/beep.h"
#include "win/message.h"
#include "win/window.h"

BOOL CBaseEdit::IsReadOnly() {
    const HWND window = orv::afx::SafeHwnd(GetWnd());
    return window && (::GetWindowLongW(window, GWL_STYLE) & ES_READONLY) ? TRUE : FALSE;
}

UINT GetValidValueMessage() {
    static const UINT message = ::RegisterWindowMessageW(kValidValueMessageName);
    return message;
}

BOOL CEditCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    BOOL created = FALSE;
    if ((style & WS_BORDER) && parent) {
        // A sunken edge instead of the flat border.
        created = CreateEx(WS_EX_CLIENTEDGE | WS_EX_NOPARENTNOTIFY, L"EDIT", L"", (style & ~WS_BORDER) | WS_CHILD, rect,
                           parent, id);
    } else {
        created = CEdit::Create(style, rect, parent, id);
    }
    if (created && GetDlgCtrlID() != static_cast<int>(id)) SetDlgCtrlID(static_cast<int>(id));
    return created;
}

void CEditCtrl::ClearText() {
    if (m_hWnd) SetWindowText(L"");
}

BOOL CEditCtrl::IsValidationNeeded(CWnd* newFocus) {
    const HWND focus = orv::afx::SafeHwnd(newFocus);
    const HWND parent = m_hWnd ? ::GetParent(m_hWnd) : nullptr;
    if (!focus || !parent || !::IsChild(parent, focus)) return FALSE;
    if (::GetDlgCtrlID(focus) == static_cast<int>(kCancelId)) return FALSE;
    HWND owner = ::GetWindow(focus, GW_OWNER);
    if (!owner) owner = ::GetParent(focus);
    return owner != m_hWnd;
}

BOOL CEditCtrl::IsEmpty() { return !m_hWnd || GetWindowTextLength() == 0; }

BOOL CEditCtrl::GetValueText(CString& text) {
    if (!m_hWnd) return FALSE;
    GetWindowText(text);
    return TRUE;
}

BOOL CEditCtrl::SetValueText(LPCTSTR text) {
    if (!m_hWnd) return FALSE;
    SetWindowText(text ? text : L"");
    return TRUE;
}

void CEditCtrl::RestoreFocus(CWnd*) {
    if (const HWND parent = m_hWnd ? ::GetParent(m_hWnd) : nullptr)
        ::PostMessageW(parent, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(m_hWnd), TRUE);
}

void CEditCtrl::OnFocusLeaving(CWnd* newFocus) {
    const BOOL needed = IsValidationNeeded(newFocus);
    if (IsValid()) return;
    if (needed && IsWindowVisible()) {
        ::MessageBeep(MB_ICONHAND);
        int invalidId = 0;
        ::SendMessageW(newFocus->m_hWnd, GetValidValueMessage(), 0, reinterpret_cast<LPARAM>(&invalidId));
        if (invalidId != 0)
            ClearText();  // the focus goes to another invalid edit: this one gives way
        else
            RestoreFocus(newFocus);
    } else if (!needed && newFocus && newFocus->m_hWnd && newFocus->GetDlgCtrlID() == static_cast<int>(kCancelId)) {
        ClearText();
    }
}

LRESULT CEditCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    m_contextMenuExtender.OnEditMessage(m_hWnd, message, wParam, lParam);
    switch (message) {
    case WM_SETFOCUS: {
        const LRESULT result = CWndControl::WindowProc(message, wParam, lParam);
        ShowPrompt();
        return result;
    }
    case WM_KILLFOCUS:
        OnFocusLeaving(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)));
        HidePrompt();
        return CWndControl::WindowProc(message, wParam, lParam);
    default:
        break;
    }
    if (message == GetValidValueMessage()) {
        if (IsValid()) return 1;
        if (int* invalidId = reinterpret_cast<int*>(lParam)) *invalidId = GetDlgCtrlID();
        return 0;
    }
    return CWndControl::WindowProc(message, wParam, lParam);
}

void CSingleLineEdit::OnLinkedTextChanged(CWnd*) {}

CWnd* CSingleLineEdit::GetLinkedControl() {
    if (m_linkedControlId == 0 || !m_hWnd) return nullptr;
    CWnd* parent = GetParent();
    return parent ? parent->GetDlgItem(static_cast<int>(m_linkedControlId)) : nullptr;
}

LRESULT CSingleLineEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_GETDLGCODE) {
        CEditCtrl::WindowProc(message, wParam, lParam);  // the extender sees it too
        return kDialogCode;
    }
    if (message == WM_SETTEXT) {
        const LRESULT result = CEditCtrl::WindowProc(message, wParam, lParam);
        if (m_linkedControlId != 0) OnLinkedTextChanged(GetLinkedControl());
        return result;
    }
    return CEditCtrl::WindowProc(message, wParam, lParam);
}
