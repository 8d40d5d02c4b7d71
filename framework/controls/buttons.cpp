#include "framework/controls/buttons.h"

#include "win/button.h"

CButtonCtrl::CButtonCtrl() { m_toolTipSwitch = TRUE; }

BOOL CPushButton::Create(LPCTSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CButton::Create(caption, style, rect, parent, id);
}

BOOL CCheckBox::Create(LPCTSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CButton::Create(caption, style | BS_AUTOCHECKBOX, rect, parent, id);
}

BOOL CRadioButton::Create(LPCTSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CButton::Create(caption, style | BS_AUTORADIOBUTTON, rect, parent, id);
}

HICON CAppButton::SetIcon(HICON icon) { return GetSafeHwnd() ? CButton::SetIcon(icon) : nullptr; }

HICON CAppButton::GetIcon() { return GetSafeHwnd() ? CButton::GetIcon() : nullptr; }

BOOL SubclassAppButton(UINT id, CWnd* parent, HICON icon) {
    auto* button = new CAppButton;
    if (!button->SubclassDlgItem(id, parent)) {
        delete button;
        return FALSE;
    }
    button->SetDeleteOnDestroy(TRUE);
    if (icon) {
        button->SetWindowText(L"");
        button->ModifyStyle(0, BS_ICON);
        button->SetIcon(icon);
    }
    return TRUE;
}

CArrowMenuButton::CArrowMenuButton() {
    // The empty drop-down menu makes the platform's button take clicks and keys as requests
    // for the drop-down.
    if (m_dropDownMenu.CreatePopupMenu()) m_hMenu = m_dropDownMenu.GetSafeHmenu();
}

CArrowMenuButton::~CArrowMenuButton() = default;

void CArrowMenuButton::OnShowMenu() {
    if (m_defaultDropDown) {
        CMFCMenuButton::OnShowMenu();
        return;
    }
    if (m_dropDownShowing || !GetSafeHwnd()) return;
    RECT rect{};
    GetWindowRect(&rect);
    const POINT at = m_bRightArrow ? POINT{rect.right, rect.top} : POINT{rect.left, rect.bottom};
    HWND self = GetSafeHwnd();
    if (m_bStayPressed) CButton::SetState(TRUE);
    m_dropDownShowing = TRUE;
    Invalidate();
    ShowContextMenu(this, at);
    // The button may have gone with its dialog while the menu was open.
    if (!::IsWindow(self) || CWnd::FromHandlePermanent(self) != this) return;
    CButton::SetState(FALSE);
    m_dropDownShowing = FALSE;
    Invalidate();
    UpdateWindow();
    if (::GetCapture() == self) ::ReleaseCapture();
}
