// Messages and the per-thread message queue.
//
// Contract:
// - Every thread that uses windows or messages has one queue of its own, created on first
//   use (any function below, or creating a window). The queue goes away with its thread;
//   messages still being sent to it then are answered with 0.
// - PostMessageW puts a message in the queue of the window's thread (hWnd NULL: the calling
//   thread's queue); PostThreadMessageW in a thread's queue (FALSE with
//   ERROR_INVALID_THREAD_ID when that thread has no queue). Posted messages keep their order.
// - SendMessageW calls the window procedure directly on the window's own thread. From
//   another thread the message is queued for the window's thread and the sender waits for
//   the answer; while it waits, it handles messages sent to its own windows (so two threads
//   that send to each other do not deadlock). The receiving thread handles sent messages
//   inside GetMessageW, PeekMessageW, WaitMessage and its own SendMessageW waits.
//   SendMessageTimeoutW gives up after the time-out (result FALSE, ERROR_TIMEOUT); a message
//   not yet taken by the receiver is then withdrawn.
// - PeekMessageW/GetMessageW: first every pending sent message is handled, then the first
//   posted message that passes the filters is returned, then WM_QUIT (after PostQuitMessage),
//   then WM_TIMER for a timer that is due (synthesised only when asked for, never queued:
//   at most one per timer and the next period counts from its retrieval).
//   Window filter: NULL = any window of the thread and thread messages; (HWND)-1 = thread
//   messages only; a window = that window and its descendants. Range filter: both 0 = all.
//   GetMessageW returns 0 for WM_QUIT, -1 for an invalid window filter.
// - DispatchMessageW calls the window procedure of msg->hwnd (WM_TIMER with a callback in
//   lParam calls the callback, which must be a live timer of this thread).
// - A mouse button going down (WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN) is announced
//   first: DispatchMessageW sends the window WM_MOUSEACTIVATE (wParam its top-level window,
//   lParam MAKELPARAM(HTCLIENT, the button message)) and drops the click when the answer is
//   MA_ACTIVATEANDEAT or MA_NOACTIVATEANDEAT (or the window is gone). DefWindowProcW passes
//   WM_MOUSEACTIVATE of a child to its parent first and answers the parent's answer when it is
//   not 0, else MA_ACTIVATE. The active window does not change (headless).
// - RegisterWindowMessageW: one process-wide table (the platform library is loaded once,
//   so every module sees it); names compare case-insensitively; ids from 0xC000 to 0xFFFF;
//   0 on failure (empty name, name longer than 255 characters, table full). Window classes
//   share this atom table, as on Windows.
// - MsgWaitForMultipleObjects(Ex) waits for the handles or for queue input of the wake mask
//   (without MWMO_INPUTAVAILABLE only input that arrived since the queue was last read);
//   WAIT_OBJECT_0 + n for handle n, WAIT_OBJECT_0 + count for input, WAIT_TIMEOUT,
//   WAIT_FAILED for a bad handle. MWMO_ALERTABLE is accepted (no APCs are queued here).
#pragma once

#include "base/wintypes.h"
#include "sync/kernelobj.h"  // WAIT_* results

typedef WORD ATOM;

struct POINT {
    LONG x;
    LONG y;
};
typedef POINT* LPPOINT;

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
typedef RECT* LPRECT;
typedef const RECT* LPCRECT;

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
typedef MSG* LPMSG;
typedef MSG* PMSG;

typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void (*SENDASYNCPROC)(HWND, UINT, ULONG_PTR, LRESULT);

// Window messages.
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SHOWWINDOW 0x0018
#define WM_WININICHANGE 0x001A
#define WM_SETTINGCHANGE WM_WININICHANGE
#define WM_ACTIVATEAPP 0x001C
#define WM_SETCURSOR 0x0020
#define WM_MOUSEACTIVATE 0x0021
#define MA_ACTIVATE 1
#define MA_ACTIVATEANDEAT 2
#define MA_NOACTIVATE 3
#define MA_NOACTIVATEANDEAT 4
#ifndef HTCLIENT
#define HTCLIENT 1
#endif
#define WM_GETMINMAXINFO 0x0024
#define WM_NEXTDLGCTL 0x0028
#define WM_DRAWITEM 0x002B
#define WM_MEASUREITEM 0x002C
#define WM_DELETEITEM 0x002D
#define WM_COMPAREITEM 0x0039
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_WINDOWPOSCHANGING 0x0046
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_NOTIFY 0x004E
#define WM_CONTEXTMENU 0x007B
#define WM_GETICON 0x007F
#define WM_SETICON 0x0080
#define ICON_SMALL 0  // WM_SETICON / WM_GETICON: which icon
#define ICON_BIG 1
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_NCCALCSIZE 0x0083
#define WM_NCHITTEST 0x0084
#define WM_NCPAINT 0x0085
#define WM_NCACTIVATE 0x0086
#define WM_GETDLGCODE 0x0087
#define WM_KEYFIRST 0x0100
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_KEYLAST 0x0109
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_INITMENU 0x0116
#define WM_INITMENUPOPUP 0x0117
#define WM_MENUSELECT 0x011F
#define WM_ENTERIDLE 0x0121
#define WM_CTLCOLORMSGBOX 0x0132
#define WM_CTLCOLOREDIT 0x0133
#define WM_CTLCOLORLISTBOX 0x0134
#define WM_CTLCOLORBTN 0x0135
#define WM_CTLCOLORDLG 0x0136
#define WM_CTLCOLORSCROLLBAR 0x0137
#define WM_CTLCOLORSTATIC 0x0138
#define WM_MOUSEFIRST 0x0200
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
#define WM_MOUSEWHEEL 0x020A
#define WHEEL_DELTA 120
#define GET_WHEEL_DELTA_WPARAM(wParam) ((short)HIWORD(wParam))
#define WM_MOUSELAST 0x020E
#define WM_PARENTNOTIFY 0x0210
#define WM_MDIACTIVATE 0x0222
#define WM_CUT 0x0300
#define WM_COPY 0x0301
#define WM_PASTE 0x0302
#define WM_CLEAR 0x0303
#define WM_UNDO 0x0304
#define WM_COMMANDHELP 0x0365
#define WM_HELPHITTEST 0x0366
#define WM_HELPPROMPTADDR 0x0376
#define WM_USER 0x0400
#define WM_APP 0x8000

// System commands, icons, colours and the multiple-document messages.
#define WM_SYSCOLORCHANGE 0x0015
#define WM_ICONERASEBKGND 0x0027
#define WM_QUERYDRAGICON 0x0037
#define WM_MDICREATE 0x0220
#define WM_MDIDESTROY 0x0221
#define WM_MDIRESTORE 0x0223
#define WM_MDINEXT 0x0224
#define WM_MDIMAXIMIZE 0x0225
#define WM_MDIGETACTIVE 0x0229
#define WM_MDISETMENU 0x0230
#define WM_MDIREFRESHMENU 0x0234
#define WM_INITIALUPDATE 0x0364
#define SC_SIZE 0xF000
#define SC_MOVE 0xF010
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_NEXTWINDOW 0xF040
#define SC_PREVWINDOW 0xF050
#define SC_CLOSE 0xF060
#define SC_KEYMENU 0xF100
#define SC_RESTORE 0xF120

// Dialog manager messages.
#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DC_HASDEFID 0x534B

// PeekMessage options.
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002

// Queue status bits (wake masks).
#define QS_KEY 0x0001
#define QS_MOUSEMOVE 0x0002
#define QS_MOUSEBUTTON 0x0004
#define QS_POSTMESSAGE 0x0008
#define QS_TIMER 0x0010
#define QS_PAINT 0x0020
#define QS_SENDMESSAGE 0x0040
#define QS_HOTKEY 0x0080
#define QS_ALLPOSTMESSAGE 0x0100
#define QS_RAWINPUT 0x0400
#define QS_MOUSE (QS_MOUSEMOVE | QS_MOUSEBUTTON)
#define QS_INPUT (QS_MOUSE | QS_KEY | QS_RAWINPUT)
#define QS_ALLEVENTS (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY)
#define QS_ALLINPUT (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY | QS_SENDMESSAGE)

#define MWMO_WAITALL 0x0001
#define MWMO_ALERTABLE 0x0002
#define MWMO_INPUTAVAILABLE 0x0004

// SendMessageTimeout options.
#define SMTO_NORMAL 0x0000
#define SMTO_BLOCK 0x0001
#define SMTO_ABORTIFHUNG 0x0002
#define SMTO_NOTIMEOUTIFNOTHUNG 0x0008
#define SMTO_ERRORONEXIT 0x0020

#ifndef ERROR_INVALID_THREAD_ID
#define ERROR_INVALID_THREAD_ID 1444L
#endif
#ifndef ERROR_MESSAGE_SYNC_ONLY
#define ERROR_MESSAGE_SYNC_ONLY 1159L
#endif

#define HWND_BROADCAST (reinterpret_cast<HWND>(static_cast<LONG_PTR>(0xFFFF)))

ORV_PLATFORM_API BOOL PostMessageW(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
ORV_PLATFORM_API BOOL PostThreadMessageW(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam);
ORV_PLATFORM_API LRESULT SendMessageW(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
ORV_PLATFORM_API LRESULT SendMessageTimeoutW(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags,
                                             UINT timeoutMs, DWORD_PTR* result);
ORV_PLATFORM_API BOOL SendNotifyMessageW(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
ORV_PLATFORM_API BOOL PeekMessageW(LPMSG msg, HWND hWnd, UINT filterMin, UINT filterMax, UINT removeMsg);
ORV_PLATFORM_API BOOL GetMessageW(LPMSG msg, HWND hWnd, UINT filterMin, UINT filterMax);
ORV_PLATFORM_API BOOL TranslateMessage(const MSG* msg);
ORV_PLATFORM_API LRESULT DispatchMessageW(const MSG* msg);
ORV_PLATFORM_API void PostQuitMessage(int exitCode);
ORV_PLATFORM_API BOOL WaitMessage();
ORV_PLATFORM_API DWORD GetQueueStatus(UINT flags);
ORV_PLATFORM_API BOOL InSendMessage();
ORV_PLATFORM_API DWORD GetMessageTime();
ORV_PLATFORM_API UINT RegisterWindowMessageW(LPCWSTR name);
ORV_PLATFORM_API DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll,
                                                 DWORD timeoutMs, DWORD wakeMask);
ORV_PLATFORM_API DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD timeoutMs,
                                                   DWORD wakeMask, DWORD flags);

// The generic names as functions (not macros, so that classes may have members of these
// names, as CWnd does).
inline BOOL PostMessage(HWND h, UINT m, WPARAM w, LPARAM l) { return PostMessageW(h, m, w, l); }
inline BOOL PostThreadMessage(DWORD t, UINT m, WPARAM w, LPARAM l) { return PostThreadMessageW(t, m, w, l); }
inline LRESULT SendMessage(HWND h, UINT m, WPARAM w, LPARAM l) { return SendMessageW(h, m, w, l); }
inline LRESULT SendMessageTimeout(HWND h, UINT m, WPARAM w, LPARAM l, UINT f, UINT t, DWORD_PTR* r) {
    return SendMessageTimeoutW(h, m, w, l, f, t, r);
}
inline BOOL SendNotifyMessage(HWND h, UINT m, WPARAM w, LPARAM l) { return SendNotifyMessageW(h, m, w, l); }
inline BOOL PeekMessage(LPMSG msg, HWND h, UINT mn, UINT mx, UINT r) { return PeekMessageW(msg, h, mn, mx, r); }
inline BOOL GetMessage(LPMSG msg, HWND h, UINT mn, UINT mx) { return GetMessageW(msg, h, mn, mx); }
inline LRESULT DispatchMessage(const MSG* msg) { return DispatchMessageW(msg); }
inline UINT RegisterWindowMessage(LPCWSTR name) { return RegisterWindowMessageW(name); }

namespace orv {
// Id of the calling thread as the window layer knows it (the kernel thread id).
ORV_PLATFORM_API DWORD WinCurrentThreadId();
// Makes sure the calling thread has its message queue (as a thread's first PeekMessage does).
ORV_PLATFORM_API void EnsureMessageQueue();
}  // namespace orv
