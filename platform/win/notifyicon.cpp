#include "win/notifyicon.h"

#include <algorithm>
#include <mutex>

#include "base/winerror.h"
#include "win/message.h"

namespace orv {

namespace {

std::mutex g_trayMutex;
auto* g_icons = new std::vector<NotifyIconState>();  // never freed: windows may outlive statics

// A member text up to its terminator within its array, at most `keep` characters.
std::wstring MemberText(const WCHAR* text, std::size_t arraySize, std::size_t keep) {
    const WCHAR* end = std::find(text, text + arraySize, L'\0');
    return std::wstring(text, std::min<std::size_t>(end - text, keep));
}

// Icons whose window is gone are gone too (called with the lock held).
void DropDeadIcons() {
    g_icons->erase(std::remove_if(g_icons->begin(), g_icons->end(), [](const NotifyIconState& s) { return !IsWindow(s.hwnd); }),
                   g_icons->end());
}

void Apply(NotifyIconState& icon, const NOTIFYICONDATAW& data) {
    if (data.uFlags & NIF_MESSAGE) icon.callbackMessage = data.uCallbackMessage;
    if (data.uFlags & NIF_ICON) icon.icon = data.hIcon;
    if (data.uFlags & NIF_TIP) icon.tip = MemberText(data.szTip, 128, 127);
    if (data.uFlags & NIF_STATE) {
        if (data.dwStateMask & NIS_HIDDEN) icon.hidden = (data.dwState & NIS_HIDDEN) != 0;
        if (icon.hidden) icon.balloonShown = false;
    }
    if (data.uFlags & NIF_INFO) {
        NotifyBalloon balloon{MemberText(data.szInfoTitle, 64, 63), MemberText(data.szInfo, 256, 255), data.dwInfoFlags,
                              data.uTimeout};
        if (balloon.text.empty()) {
            icon.balloonShown = false;
        } else if (!icon.hidden) {
            icon.balloonShown = true;
            icon.balloon = balloon;
            icon.balloons.push_back(std::move(balloon));
        }
    }
}

}  // namespace

std::vector<NotifyIconState> GetNotifyIcons() {
    std::lock_guard<std::mutex> lock(g_trayMutex);
    DropDeadIcons();
    return *g_icons;
}

BOOL SendNotifyIconMouse(HWND hwnd, UINT id, UINT mouseMessage) {
    UINT callback = 0;
    UINT version = 0;
    {
        std::lock_guard<std::mutex> lock(g_trayMutex);
        DropDeadIcons();
        auto it = std::find_if(g_icons->begin(), g_icons->end(),
                               [&](const NotifyIconState& s) { return s.hwnd == hwnd && s.id == id; });
        if (it == g_icons->end() || !it->callbackMessage) return FALSE;
        callback = it->callbackMessage;
        version = it->version;
    }
    if (version >= NOTIFYICON_VERSION_4)
        SendMessageW(hwnd, callback, 0, MAKELONG(mouseMessage, id));
    else
        SendMessageW(hwnd, callback, id, mouseMessage);
    return TRUE;
}

void RestartNotificationArea() {
    {
        std::lock_guard<std::mutex> lock(g_trayMutex);
        g_icons->clear();
    }
    static const UINT taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
    PostMessageW(HWND_BROADCAST, taskbarCreated, 0, 0);
}

}  // namespace orv

BOOL Shell_NotifyIconW(DWORD message, PNOTIFYICONDATAW data) {
    using namespace orv;
    if (!data || message > NIM_SETVERSION) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(g_trayMutex);
    DropDeadIcons();
    auto it = std::find_if(g_icons->begin(), g_icons->end(),
                           [&](const NotifyIconState& s) { return s.hwnd == data->hWnd && s.id == data->uID; });
    if (message == NIM_ADD) {
        if (it != g_icons->end() || !IsWindow(data->hWnd)) return FALSE;
        NotifyIconState icon;
        icon.hwnd = data->hWnd;
        icon.id = data->uID;
        Apply(icon, *data);
        g_icons->push_back(std::move(icon));
        return TRUE;
    }
    if (it == g_icons->end()) return FALSE;
    switch (message) {
    case NIM_MODIFY: Apply(*it, *data); return TRUE;
    case NIM_DELETE: g_icons->erase(it); return TRUE;
    case NIM_SETVERSION:
        if (data->uVersion != 0 && data->uVersion != NOTIFYICON_VERSION && data->uVersion != NOTIFYICON_VERSION_4) return FALSE;
        it->version = data->uVersion;
        return TRUE;
    default: return TRUE;  // NIM_SETFOCUS
    }
}
