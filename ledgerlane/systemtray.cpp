#include "ledgerlane/systemtray.h"

#include <algorithm>

#include "afx/winapp.h"
#include "framework/core/regmessages.h"
#include "module/module.h"
#include "win/menu.h"
#include "win/message.h"

#ifndef SPI_SETWORKAREA
#define SPI_SETWORKAREA 0x002F
#endif

namespace {

// Copies a text into a member array, cut to the array's size less its terminator.
template <std::size_t N>
void PutText(WCHAR (&member)[N], const CString& text) {
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(text.GetLength()), N - 1);
    std::copy_n(text.GetString(), n, member);
    member[n] = L'\0';
}

}  // namespace

CSystemTray::CSystemTray() { InitIconState(); }

CSystemTray::~CSystemTray() {
    DeleteIcon();
    if (GetSafeHwnd()) DestroyWindow();
}

void CSystemTray::InitIconState() {
    m_nid = NOTIFYICONDATAW{};
    m_nid.cbSize = sizeof(m_nid);
    m_bEnabled = FALSE;
    m_bHidden = TRUE;
    m_bRemoved = TRUE;
    m_nDefaultItem = 0;
    m_bDefaultByPosition = TRUE;
    m_nSavedFlags = 0;
    m_frames.clear();
    m_nCurrentFrame = 0;
    m_hTarget = nullptr;
    // The platform answers as Windows 6.1: balloons and quiet time are there.
    m_bQuietTime = TRUE;
    m_bBalloons = TRUE;
}

BOOL CSystemTray::Notify(DWORD message, UINT flags) {
    m_nid.uFlags = flags;
    return Shell_NotifyIconW(message, &m_nid);
}

BOOL CSystemTray::CreateIcon(HICON icon, const CString& balloon) {
    m_bEnabled = TRUE;  // a notification area is there (Windows 4 and later)
    if (!GetSafeHwnd() && !CreateEx(0, nullptr, L"OrvantisTray", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr)) return FALSE;
    m_nid.hWnd = GetSafeHwnd();
    m_nid.uID = kTrayIconId;
    m_nid.hIcon = icon;
    m_nid.uCallbackMessage = kTrayCallbackMessage;
    PutText(m_nid.szTip, kTrayTitle);
    UINT flags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    if (m_bBalloons && !balloon.IsEmpty()) {
        flags |= NIF_INFO;
        PutText(m_nid.szInfo, balloon);
        PutText(m_nid.szInfoTitle, kTrayTitle);
        m_nid.uTimeout = kTrayBalloonTimeoutFirst;
        m_nid.dwInfoFlags = NIIF_INFO | (m_bQuietTime ? NIIF_RESPECT_QUIET_TIME : 0u);
    }
    m_nSavedFlags = flags;
    const BOOL added = Notify(NIM_ADD, flags);
    m_bRemoved = m_bHidden = m_bShowPending = !added;
    m_nid.szInfo[0] = L'\0';
    return added;
}

BOOL CSystemTray::ReAddIcon() {
    if (!m_bRemoved) DeleteIcon();
    if (m_bEnabled) {
        if (Notify(NIM_ADD, NIF_MESSAGE | NIF_ICON | NIF_TIP)) {
            m_bHidden = m_bRemoved = FALSE;
        } else {
            m_bShowPending = TRUE;
        }
    }
    return !m_bRemoved;
}

BOOL CSystemTray::DeleteIcon() {
    m_bShowPending = FALSE;
    if (m_bEnabled && !m_bRemoved && Notify(NIM_DELETE, 0)) m_bHidden = m_bRemoved = TRUE;
    return m_bRemoved;
}

BOOL CSystemTray::HideIcon() {
    if (!m_bEnabled || m_bRemoved || m_bHidden) return m_bHidden;
    if (!m_bBalloons) return DeleteIcon();
    m_nid.dwState = NIS_HIDDEN;
    m_nid.dwStateMask = NIS_HIDDEN;
    m_bHidden = Notify(NIM_MODIFY, NIF_STATE);
    return m_bHidden;
}

BOOL CSystemTray::ShowIcon() {
    if (!m_bRemoved && !m_bHidden) return TRUE;
    if (!m_bRemoved && m_bBalloons) {
        m_nid.dwState = 0;
        m_nid.dwStateMask = NIS_HIDDEN;
        // A shell restarted while the icon was hidden no longer has it: added again then.
        if (Notify(NIM_MODIFY, NIF_STATE)) {
            m_bHidden = FALSE;
            return TRUE;
        }
        m_bRemoved = TRUE;
    }
    return ReAddIcon();
}

void CSystemTray::NextFrame() {
    if (m_frames.empty()) return;
    m_nCurrentFrame = (m_nCurrentFrame + 1) % m_frames.size();
    m_nid.hIcon = m_frames[m_nCurrentFrame];
    if (m_bEnabled && !m_bHidden) Notify(NIM_MODIFY, NIF_ICON);
}

void CSystemTray::SetTipText(const CString& text) {
    if (!m_bEnabled) return;
    PutText(m_nid.szTip, text);
    if (!m_bHidden) Notify(NIM_MODIFY, NIF_TIP);
}

void CSystemTray::ShowBalloonText(const CString& text, DWORD kind) {
    if (!m_bBalloons) return;
    PutText(m_nid.szInfo, text);
    PutText(m_nid.szInfoTitle, kTrayTitle);
    m_nid.dwInfoFlags = kind;
    m_nid.uTimeout = kTrayBalloonTimeout;
    Notify(NIM_MODIFY, NIF_INFO);
    m_nid.szInfo[0] = L'\0';
}

void CSystemTray::AddAgain() {
    if (m_bHidden) return;
    const BOOL added = Notify(NIM_ADD, m_nSavedFlags);
    m_bHidden = m_bShowPending = !added;
    if (added) m_bRemoved = FALSE;
}

void CSystemTray::OnTaskbarCreated() {
    m_bShowPending = TRUE;
    AddAgain();
}

void CSystemTray::OnSettingChange(UINT action) {
    if (action != SPI_SETWORKAREA) return;
    m_bShowPending = !m_bHidden;
    AddAgain();
}

void CSystemTray::HandleTrayMessage(UINT id, UINT mouseMessage) {
    if (id != kTrayIconId) return;
    HWND target = m_hTarget;
    if (!target) {
        CWnd* main = AfxGetMainWnd();
        target = main ? main->GetSafeHwnd() : nullptr;
    }
    if (!target || !::IsWindow(target)) return;
    if (mouseMessage == WM_RBUTTONUP) {
        HMENU menu = ::LoadMenuW(AfxGetResourceHandle(), MAKEINTRESOURCEW(kTrayIconId));
        if (!menu) return;
        if (HMENU popup = ::GetSubMenu(menu, 0)) {
            ::SetMenuDefaultItem(popup, m_nDefaultItem, m_bDefaultByPosition);
            ::SetForegroundWindow(target);
            ::TrackPopupMenu(popup, TPM_BOTTOMALIGN | TPM_RIGHTBUTTON, 0, 0, 0, target, nullptr);
            ::PostMessageW(target, WM_NULL, 0, 0);  // so that the menu closes properly
        }
        ::DestroyMenu(menu);
    } else if (mouseMessage == WM_LBUTTONDBLCLK) {
        ::SetForegroundWindow(target);
        UINT command = m_nDefaultItem;
        if (m_bDefaultByPosition) {
            command = 0;
            if (HMENU menu = ::LoadMenuW(AfxGetResourceHandle(), MAKEINTRESOURCEW(kTrayIconId))) {
                if (HMENU popup = ::GetSubMenu(menu, 0)) command = ::GetMenuItemID(popup, static_cast<int>(m_nDefaultItem));
                ::DestroyMenu(menu);
            }
        }
        ::PostMessageW(target, WM_COMMAND, command, 0);
    }
}

LRESULT CSystemTray::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kTrayCallbackMessage) {
        HandleTrayMessage(static_cast<UINT>(wParam), static_cast<UINT>(lParam));
        return 0;
    }
    if (message == TaskbarCreated) {
        OnTaskbarCreated();
        return 0;
    }
    if (message == WM_SETTINGCHANGE) {
        const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
        OnSettingChange(static_cast<UINT>(wParam));
        return result;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
