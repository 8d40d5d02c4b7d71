// The notification area (the shell's tray), headless: Shell_NotifyIconW keeps the icons of the
// process by window and id with their tip, balloon and hidden state; nothing is drawn. The
// platform answers as Windows 6.1: balloons, the hidden state and NOTIFYICON_VERSION_4 are
// supported.
//
// - NIM_ADD adds an icon for (hWnd, uID); FALSE when hWnd is not a window or the icon exists.
//   NIM_MODIFY changes the members that uFlags names; NIM_DELETE removes the icon; NIM_SETVERSION
//   sets the version of its callback messages (0, NOTIFYICON_VERSION or NOTIFYICON_VERSION_4);
//   NIM_SETFOCUS is accepted. Each answers FALSE for an icon that does not exist (an icon whose
//   window is gone does not exist: it is removed then).
// - Members by flag: NIF_MESSAGE uCallbackMessage, NIF_ICON hIcon, NIF_TIP szTip (at most 127
//   characters are kept), NIF_STATE the dwState bits of dwStateMask (NIS_HIDDEN), NIF_INFO a
//   balloon: szInfo (at most 255 characters), szInfoTitle (at most 63), dwInfoFlags and uTimeout;
//   a non-empty szInfo shows the balloon (it replaces the one shown, and is added to the icon's
//   balloon history), an empty one takes the balloon shown away. A hidden icon shows no balloon.
//   Texts are read up to their terminator within their array.
// - Explorer's restart: orv::RestartNotificationArea removes every icon and posts the
//   registered message "TaskbarCreated" to every top-level window, as a restarted shell does.
//
// Test access: orv::GetNotifyIcons lists the icons in the order they were added, with every
// member; orv::SendNotifyIconMouse sends an icon's callback message for a mouse message (before
// version 4: wParam the icon id, lParam the mouse message; with version 4: wParam the point,
// lParam MAKELPARAM(mouse message, id)) to its window and answers FALSE when the icon does not
// exist or has no callback message.
#pragma once

#include <string>
#include <vector>

#include "base/wintypes.h"
#include "com/guid.h"
#include "win/window.h"

#define NIM_ADD 0x00000000u
#define NIM_MODIFY 0x00000001u
#define NIM_DELETE 0x00000002u
#define NIM_SETFOCUS 0x00000003u
#define NIM_SETVERSION 0x00000004u

#define NIF_MESSAGE 0x00000001u
#define NIF_ICON 0x00000002u
#define NIF_TIP 0x00000004u
#define NIF_STATE 0x00000008u
#define NIF_INFO 0x00000010u
#define NIF_GUID 0x00000020u
#define NIF_REALTIME 0x00000040u
#define NIF_SHOWTIP 0x00000080u

#define NIS_HIDDEN 0x00000001u
#define NIS_SHAREDICON 0x00000002u

#define NIIF_NONE 0x00000000u
#define NIIF_INFO 0x00000001u
#define NIIF_WARNING 0x00000002u
#define NIIF_ERROR 0x00000003u
#define NIIF_USER 0x00000004u
#define NIIF_ICON_MASK 0x0000000Fu
#define NIIF_NOSOUND 0x00000010u
#define NIIF_LARGE_ICON 0x00000020u
#define NIIF_RESPECT_QUIET_TIME 0x00000080u

#define NOTIFYICON_VERSION 3
#define NOTIFYICON_VERSION_4 4

#define NIN_SELECT 0x0400u
#define NIN_KEYSELECT 0x0401u
#define NIN_BALLOONSHOW 0x0402u
#define NIN_BALLOONHIDE 0x0403u
#define NIN_BALLOONTIMEOUT 0x0404u
#define NIN_BALLOONUSERCLICK 0x0405u

struct NOTIFYICONDATAW {
    DWORD cbSize;
    HWND hWnd;
    UINT uID;
    UINT uFlags;
    UINT uCallbackMessage;
    HICON hIcon;
    WCHAR szTip[128];
    DWORD dwState;
    DWORD dwStateMask;
    WCHAR szInfo[256];
    union {
        UINT uTimeout;
        UINT uVersion;
    };
    WCHAR szInfoTitle[64];
    DWORD dwInfoFlags;
    GUID guidItem;
    HICON hBalloonIcon;
};
typedef NOTIFYICONDATAW* PNOTIFYICONDATAW;
typedef NOTIFYICONDATAW NOTIFYICONDATA;

ORV_PLATFORM_API BOOL Shell_NotifyIconW(DWORD message, PNOTIFYICONDATAW data);
inline BOOL Shell_NotifyIcon(DWORD message, PNOTIFYICONDATAW data) { return Shell_NotifyIconW(message, data); }

namespace orv {

struct NotifyBalloon {
    std::wstring title;
    std::wstring text;
    DWORD flags = 0;  // NIIF_...
    UINT timeout = 0;
};

struct NotifyIconState {
    HWND hwnd = nullptr;
    UINT id = 0;
    UINT callbackMessage = 0;
    HICON icon = nullptr;
    std::wstring tip;
    bool hidden = false;
    UINT version = 0;
    bool balloonShown = false;             // `balloon` is up
    NotifyBalloon balloon;                 // the last balloon shown
    std::vector<NotifyBalloon> balloons;   // every balloon shown, in order
};

ORV_PLATFORM_API std::vector<NotifyIconState> GetNotifyIcons();
ORV_PLATFORM_API BOOL SendNotifyIconMouse(HWND hwnd, UINT id, UINT mouseMessage);
ORV_PLATFORM_API void RestartNotificationArea();

}  // namespace orv
