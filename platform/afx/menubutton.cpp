#include "afx/menubutton.h"

#include "win/gdi.h"
#include "win/keystate.h"

ORV_IMPLEMENT_PLATFORM_DYNCREATE(CMFCMenuButton, CButton)

BEGIN_MESSAGE_MAP(CMFCMenuButton, CButton)
ON_MESSAGE(WM_LBUTTONDOWN, OnLButtonDownMessage)
ON_MESSAGE(WM_LBUTTONDBLCLK, OnLButtonDownMessage)
ON_MESSAGE(WM_LBUTTONUP, OnLButtonUpMessage)
ON_MESSAGE(WM_KEYDOWN, OnKeyDownMessage)
ON_MESSAGE(WM_GETDLGCODE, OnGetDlgCodeMessage)
ON_MESSAGE(WM_PAINT, OnPaintMessage)
END_MESSAGE_MAP()

CMFCMenuButton::CMFCMenuButton() = default;
CMFCMenuButton::~CMFCMenuButton() = default;

namespace {

bool OpensTheMenu(WPARAM key) { return key == VK_SPACE || key == VK_RETURN || key == VK_DOWN; }

}  // namespace

LRESULT CMFCMenuButton::OnKeyDownMessage(WPARAM wParam, LPARAM) {
    if (!OpensTheMenu(wParam) || !m_hMenu) return Default();
    OnShowMenu();
    return 0;
}

LRESULT CMFCMenuButton::OnGetDlgCodeMessage(WPARAM wParam, LPARAM lParam) {
    LRESULT code = Default();
    const auto* msg = reinterpret_cast<const MSG*>(lParam);
    if (!m_hMenu || !msg || msg->message != WM_KEYDOWN) return code;
    if (wParam == VK_RETURN) code |= DLGC_WANTMESSAGE;
    if (wParam == VK_DOWN) code |= DLGC_WANTARROWS;
    return code;
}

LRESULT CMFCMenuButton::OnPaintMessage(WPARAM, LPARAM) {
    PAINTSTRUCT ps{};
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    if (!dc) return 0;
    RECT rc{};
    GetClientRect(&rc);
    const COLORREF ink = ::GetSysColor(IsWindowEnabled() ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    HPEN pen = ::CreatePen(PS_SOLID, 1, ink);
    HGDIOBJ old = ::SelectObject(dc, pen);
    // A solid triangle of 4 lines, 7 pixels at its base, in the middle of the arrow part.
    const int cx = rc.right - kArrowWidth / 2;
    const int cy = (rc.top + rc.bottom) / 2;
    for (int i = 0; i < 4; ++i) {
        if (m_bRightArrow) {
            ::MoveToEx(dc, cx - 2 + i, cy - 3 + i, nullptr);
            ::LineTo(dc, cx - 2 + i, cy + 4 - i);
        } else {
            ::MoveToEx(dc, cx - 3 + i, cy - 2 + i, nullptr);
            ::LineTo(dc, cx + 4 - i, cy - 2 + i);
        }
    }
    ::SelectObject(dc, old);
    ::DeleteObject(pen);
    ::EndPaint(m_hWnd, &ps);
    return 0;
}

LRESULT CMFCMenuButton::OnLButtonDownMessage(WPARAM wParam, LPARAM lParam) {
    m_plainClick = false;
    if (!IsWindowEnabled()) return 0;
    RECT rc{};
    GetClientRect(&rc);
    if (!m_hMenu || (m_bDefaultClick && GET_X_LPARAM(lParam) < rc.right - kArrowWidth)) {
        m_plainClick = true;
        return Default();
    }
    SetFocus();
    (void)wParam;
    OnShowMenu();
    return 0;
}

LRESULT CMFCMenuButton::OnLButtonUpMessage(WPARAM, LPARAM) {
    // The press that showed the menu has been answered; only a plain click goes on.
    if (!m_plainClick) return 0;
    m_plainClick = false;
    m_nMenuResult = 0;
    return Default();
}

void CMFCMenuButton::OnShowMenu() {
    if (m_menuShown || !m_hMenu || !::IsMenu(m_hMenu) || !IsWindowEnabled()) return;
    m_nMenuResult = 0;
    RECT rc{};
    GetWindowRect(&rc);
    const int x = m_bRightArrow ? rc.right : rc.left;
    const int y = m_bRightArrow ? rc.top : rc.bottom;
    HWND self = m_hWnd;
    m_menuShown = true;
    if (m_bStayPressed) SendMessage(BM_SETSTATE, TRUE);
    const auto chosen = static_cast<UINT>(
        ::TrackPopupMenu(m_hMenu, TPM_LEFTALIGN | TPM_LEFTBUTTON | TPM_RETURNCMD, x, y, 0, self, nullptr));
    // The button may have gone with its dialog while the menu was open.
    if (!::IsWindow(self) || FromHandlePermanent(self) != this) return;
    m_menuShown = false;
    if (m_bStayPressed) SendMessage(BM_SETSTATE, FALSE);
    m_nMenuResult = static_cast<int>(chosen);
    if (chosen == 0) return;
    if (HWND parent = ::GetParent(self))
        ::SendMessageW(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID()), BN_CLICKED),
                       reinterpret_cast<LPARAM>(self));
}

SIZE CMFCMenuButton::SizeToContent(BOOL bCalcOnly) {
    CString text;
    GetWindowText(text);
    SIZE extent{0, 0};
    if (HDC dc = ::GetDC(m_hWnd)) {
        HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessage(WM_GETFONT)));
        ::GetTextExtentPoint32W(dc, text.GetString(), text.GetLength(), &extent);
        ::SelectObject(dc, old);
        ::ReleaseDC(m_hWnd, dc);
    }
    SIZE size{extent.cx + 2 * kMarginX + kArrowWidth, extent.cy + 2 * kMarginY};
    if (!bCalcOnly && m_hWnd)
        SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return size;
}
