#include "framework/controls/buttonedit.h"

#include "afx/dc.h"
#include "afx/winapp.h"
#include "framework/controls/weblink.h"
#include "framework/core/superapp.h"
#include "win/gdi.h"
#include "win/image.h"
#include "win/message.h"

LRESULT CEditBoxButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_GETDLGCODE) return DLGC_WANTALLKEYS;
    return CButton::WindowProc(message, wParam, lParam);
}

CButtonEditBox::CButtonEditBox() : m_caption(L"...") {}

CButtonEditBox::CButtonEditBox(UINT iconId) {
    m_icon = static_cast<HICON>(
        ::LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(iconId), IMAGE_ICON, 16, 16, LR_SHARED));
}

void CButtonEditBox::UpdateButtonState() {
    if (m_button.m_hWnd && m_followReadOnly) m_button.EnableWindow(!IsReadOnly());
}

int CButtonEditBox::MeasureButton() {
    if (m_icon) {
        int width = 16;
        ICONINFO info{};
        if (::GetIconInfo(m_icon, &info)) {
            BITMAP mask{};
            if (info.hbmMask && ::GetObjectW(info.hbmMask, sizeof(mask), &mask)) width = mask.bmWidth;
            if (info.hbmMask) ::DeleteObject(info.hbmMask);
            if (info.hbmColor) ::DeleteObject(info.hbmColor);
        }
        return width;
    }
    CClientDC dc(this);
    return dc.GetTextExtent(m_caption).cx;
}

RECT CButtonEditBox::ButtonRect(int width) {
    RECT rect{};
    GetClientRect(&rect);
    rect.left = rect.right - width - 4;
    return rect;
}

void CButtonEditBox::SetButtonMargins(int width) {
    const DWORD margins = static_cast<DWORD>(SendMessage(EM_GETMARGINS));
    SendMessage(EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELONG(LOWORD(margins), width + 1));
}

BOOL CButtonEditBox::CreateButton() {
    if (!m_hWnd || m_button.m_hWnd) return FALSE;
    ModifyStyle(0, WS_CLIPCHILDREN);
    const int width = MeasureButton();
    const DWORD style = WS_CHILD | WS_VISIBLE | (HasFlatButton() ? BS_FLAT : 0) | (m_icon ? BS_ICON : 0);
    if (!m_button.Create(m_caption, style, ButtonRect(width), this, kButtonId)) return FALSE;
    if (m_icon) {
        m_button.SetIcon(m_icon);
    } else if (CWnd* parent = GetParent()) {
        m_button.SendMessage(WM_SETFONT, static_cast<WPARAM>(parent->SendMessage(WM_GETFONT)), TRUE);
    }
    SetButtonMargins(width);
    UpdateButtonState();
    return TRUE;
}

void CButtonEditBox::PreSubclassWindow() {
    CSingleLineEdit::PreSubclassWindow();
    if (HasFlatButton()) CreateButton();
}

void CButtonEditBox::OnClick() {
    CWaitCursor wait;
    if (!OnButtonClicked()) return;
    SetSel(0, -1);
    SendMessage(EM_SCROLLCARET);
    if (m_refocusAfterPick) SetFocus();
}

LRESULT CButtonEditBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case EM_SETREADONLY: {
        const LRESULT result = CSingleLineEdit::WindowProc(message, wParam, lParam);
        UpdateButtonState();
        return result;
    }
    case WM_SIZE: {
        const LRESULT result = CSingleLineEdit::WindowProc(message, wParam, lParam);
        if (m_button.m_hWnd) {
            const int width = MeasureButton();
            const RECT rect = ButtonRect(width);
            m_button.MoveWindow(&rect);
            SetButtonMargins(width);
        }
        return result;
    }
    case WM_CREATE: {
        const LRESULT result = CSingleLineEdit::WindowProc(message, wParam, lParam);
        if (result != -1) CreateButton();
        return result;
    }
    case WM_INITIALUPDATE:
        m_contextMenuExtender.OnEditMessage(m_hWnd, message, wParam, lParam);
        CreateButton();
        return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == kButtonId && HIWORD(wParam) == BN_CLICKED) {
            m_contextMenuExtender.OnEditMessage(m_hWnd, message, wParam, lParam);
            OnClick();
            return 0;
        }
        break;
    default:
        break;
    }
    return CSingleLineEdit::WindowProc(message, wParam, lParam);
}

BOOL CEMailEditBox::SendMailTo(LPCTSTR subject, LPCTSTR text) {
    CString address;
    GetValueText(address);
    CStringArray recipients;
    if (!address.IsEmpty()) recipients.Add(CString(L"SMTP:") + address);
    CSuperApp* app = GetSuperApp();
    return app ? app->SendMail(subject, text, nullptr, nullptr, 0, &recipients, nullptr) : FALSE;
}

BOOL CEMailEditBox::OnButtonClicked() { return SendMailTo(L"?", nullptr); }

BOOL CAboutEMailEditBox::OnButtonClicked() { return SendMailTo(m_subject, m_text); }

BOOL CWWWEditBox::OnButtonClicked() { return OpenAddress(); }

BOOL CWWWEditBox::OpenAddress() {
    CString text;
    GetValueText(text);
    return OpenWebAddress(text);
}
