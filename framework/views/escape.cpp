#include "framework/views/escape.h"

#include "win/keystate.h"
#include "win/message.h"
#include "win/window.h"

namespace {
thread_local HWND t_lastFocus = nullptr;
}

BOOL CheckEscapeAbort() {
    HWND focus = ::GetFocus();
    if (focus && ::IsWindow(focus) && (::GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0) return TRUE;
    if (!t_lastFocus) {
        MSG msg;
        if (::PeekMessageW(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) ::DispatchMessageW(&msg);
    }
    t_lastFocus = focus;
    return FALSE;
}
