// The menus of windows (GetMenu, SetMenu, DrawMenuBar; win/menu.h) and the default handling
// of system commands and icon messages (DefWindowProcW hands them here).
#include <mutex>
#include <unordered_map>

#include "base/winerror.h"
#include "win/menu.h"
#include "win/winimpl.h"

namespace {

std::mutex g_barLock;
std::unordered_map<HWND, HMENU>& Bars() {
    static auto* bars = new std::unordered_map<HWND, HMENU>();
    return *bars;
}

// A window that can have a menu bar; else false with the last error set.
bool TopLevelOrFail(HWND hWnd) {
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    if (GetWindowLongPtrW(hWnd, GWL_STYLE) & WS_CHILD) {
        SetLastError(ERROR_CHILD_WINDOW_MENU);
        return false;
    }
    return true;
}

}  // namespace

HMENU GetMenu(HWND hWnd) {
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    std::lock_guard<std::mutex> lk(g_barLock);
    auto it = Bars().find(hWnd);
    return it == Bars().end() ? nullptr : it->second;
}

BOOL SetMenu(HWND hWnd, HMENU menu) {
    if (!TopLevelOrFail(hWnd)) return FALSE;
    if (menu && !IsMenu(menu)) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> lk(g_barLock);
    if (menu) Bars()[hWnd] = menu;
    else Bars().erase(hWnd);
    return TRUE;
}

// Nothing is drawn; a child window has no menu bar to draw.
BOOL DrawMenuBar(HWND hWnd) { return TopLevelOrFail(hWnd) ? TRUE : FALSE; }

namespace orv::winimpl {

void AttachWindowMenu(HWND hWnd, HMENU menu) {
    if (!IsMenu(menu)) return;
    std::lock_guard<std::mutex> lk(g_barLock);
    Bars()[hWnd] = menu;
}

void DropWindowMenu(HWND hWnd) {
    HMENU menu = nullptr;
    {
        std::lock_guard<std::mutex> lk(g_barLock);
        auto it = Bars().find(hWnd);
        if (it == Bars().end()) return;
        menu = it->second;
        Bars().erase(it);
    }
    if (IsMenu(menu)) DestroyMenu(menu);
}

LRESULT DefSystemProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_SYSCOMMAND:
        switch (wParam & 0xFFF0) {
        case SC_CLOSE: SendMessageW(hWnd, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(hWnd, SW_MINIMIZE); break;
        case SC_MAXIMIZE: ShowWindow(hWnd, SW_MAXIMIZE); break;
        case SC_RESTORE: ShowWindow(hWnd, SW_RESTORE); break;
        default: break;
        }
        return 0;
    case WM_QUERYDRAGICON: {
        // The icon of the window's class (none: 0).
        wchar_t name[256] = {};
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(hWnd, GWLP_HINSTANCE));
        if (GetClassNameW(hWnd, name, 256) <= 0 || !GetClassInfoExW(instance, name, &wc)) return 0;
        return reinterpret_cast<LRESULT>(wc.hIcon);
    }
    default: return 0;
    }
}

}  // namespace orv::winimpl
