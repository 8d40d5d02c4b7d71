// CSystemTray: an invisible window that owns one icon of the notification area (icon id 30139,
// callback message 0x800A, tip "Orvantis Progress..."), with its tooltip, balloons, animation
// frames and context menu (menu 30139).
//
// - The icon is removed (not added) and hidden at first. CreateIcon(icon, balloon) makes the
//   window and adds the icon (with the balloon as an information balloon, time-out 20000 ms,
//   quiet time respected); FALSE when the add fails. ReAddIcon deletes and adds it again,
//   DeleteIcon removes it. A failed add leaves "show pending": the next "TaskbarCreated", a
//   changed work area or ShowIcon tries again.
// - HideIcon / ShowIcon hide and show an added icon through the shell's hidden state; ShowIcon
//   adds a removed icon again (and one the shell no longer has, after a restart while hidden).
// - NextFrame shows the next animation frame (wrapping); SetTipText cuts the tip to 127
//   characters; ShowBalloonText shows a balloon (text cut to 255 characters, title
//   "Orvantis Progress...", the kind NIIF_NONE/INFO/WARNING/ERROR, time-out 10000 ms).
// - "TaskbarCreated" (a restarted shell) adds the icon again unless it is hidden.
// - The callback: a right button-up shows the first popup of menu 30139 with the default item
//   bold, owned by the notification target (the application's main window when none is set),
//   which gets its WM_COMMAND; a left double click posts the default item's WM_COMMAND to the
//   target. Other ids and mouse messages do nothing.
// The platform answers as Windows 6.1: icons, balloons and quiet time are supported.
#pragma once

#include <vector>

#include "afx/wnd.h"
#include "base/cstring.h"
#include "win/notifyicon.h"

inline constexpr UINT kTrayIconId = 30139;         // the icon's id and its menu's
inline constexpr UINT kTrayCallbackMessage = 0x800A;
inline constexpr UINT kTrayBalloonTimeoutFirst = 20000;
inline constexpr UINT kTrayBalloonTimeout = 10000;
inline constexpr const wchar_t* kTrayTitle = L"Orvantis Progress...";

class CSystemTray : public CWnd {
public:
    CSystemTray();
    ~CSystemTray() override;

    BOOL CreateIcon(HICON icon, const CString& balloon);
    BOOL ReAddIcon();
    BOOL DeleteIcon();
    BOOL HideIcon();
    BOOL ShowIcon();
    void NextFrame();
    void SetTipText(const CString& text);
    void ShowBalloonText(const CString& text, DWORD kind);

    void SetAnimationFrames(std::vector<HICON> frames) { m_frames = std::move(frames); }
    void SetNotificationTarget(HWND target) { m_hTarget = target; }
    void SetDefaultMenuItem(UINT item, BOOL byPosition) {
        m_nDefaultItem = item;
        m_bDefaultByPosition = byPosition;
    }
    BOOL IsAdded() const { return !m_bRemoved; }
    BOOL IsHidden() const { return m_bHidden; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    virtual void HandleTrayMessage(UINT id, UINT mouseMessage);
    void OnTaskbarCreated();
    void OnSettingChange(UINT action);

private:
    void InitIconState();
    BOOL Notify(DWORD message, UINT flags);
    // Adds the icon again with the flags it was created with (hidden and show pending: failed).
    void AddAgain();

    NOTIFYICONDATAW m_nid{};
    BOOL m_bEnabled = FALSE;
    BOOL m_bHidden = TRUE;
    BOOL m_bRemoved = TRUE;
    BOOL m_bShowPending = FALSE;
    BOOL m_bBalloons = FALSE;
    BOOL m_bQuietTime = FALSE;
    HWND m_hTarget = nullptr;
    UINT m_nDefaultItem = 0;
    BOOL m_bDefaultByPosition = TRUE;
    UINT m_nSavedFlags = 0;
    std::vector<HICON> m_frames;
    std::size_t m_nCurrentFrame = 0;
};
