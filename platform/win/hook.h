// Keyboard hooks of a thread, and mouse capture.
//
// Contract:
// - SetWindowsHookExW(WH_KEYBOARD, proc, module, threadId) installs a hook for the keyboard
//   messages (WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP) that thread takes from its
//   queue; threadId 0 (every thread) and other hook kinds are refused (null,
//   ERROR_INVALID_PARAMETER), as is a thread without a queue. The newest hook is called
//   first: proc(HC_ACTION, virtual key, keystroke flags) when GetMessage or PeekMessage with
//   PM_REMOVE takes the message, HC_NOREMOVE when PeekMessage only looks at it. A hook
//   passes the message on with CallNextHookEx; a hook that answers non-zero for HC_ACTION
//   eats the key: the message is dropped and the next one is taken. The keystroke flags
//   have bit 31 set for a key going up.
// - GetKeyState and GetAsyncKeyState (win/keystate.h) follow the key messages taken from the
//   queue and not eaten: a WM_KEYDOWN/WM_SYSKEYDOWN puts its key down, a WM_KEYUP/
//   WM_SYSKEYUP up.
// - UnhookWindowsHookEx removes a hook (FALSE for an unknown one); a thread's hooks go
//   when the thread ends.
// - SetCapture/GetCapture/ReleaseCapture: the window of the calling thread that takes the
//   mouse; SetCapture answers the previous one.
#pragma once

#include "base/wintypes.h"
#include "win/message.h"

typedef struct OrvHook* HHOOK;
typedef LRESULT (*HOOKPROC)(int code, WPARAM wParam, LPARAM lParam);

#define WH_KEYBOARD 2
#define HC_ACTION 0
#define HC_NOREMOVE 3

ORV_PLATFORM_API HHOOK SetWindowsHookExW(int idHook, HOOKPROC lpfn, HINSTANCE hmod, DWORD dwThreadId);
ORV_PLATFORM_API BOOL UnhookWindowsHookEx(HHOOK hhk);
ORV_PLATFORM_API LRESULT CallNextHookEx(HHOOK hhk, int nCode, WPARAM wParam, LPARAM lParam);
inline HHOOK SetWindowsHookEx(int id, HOOKPROC proc, HINSTANCE mod, DWORD thread) {
    return SetWindowsHookExW(id, proc, mod, thread);
}

ORV_PLATFORM_API HWND SetCapture(HWND hWnd);
ORV_PLATFORM_API HWND GetCapture();
ORV_PLATFORM_API BOOL ReleaseCapture();
