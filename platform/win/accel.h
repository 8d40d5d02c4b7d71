// Accelerator tables: keys that stand for commands.
//
// - CreateAcceleratorTableW(entries, count) copies the entries into a new table (null with
//   ERROR_INVALID_PARAMETER for no entries or a count below 1); DestroyAcceleratorTable frees
//   it (FALSE for a handle that is no live table); CopyAcceleratorTableW copies up to `count`
//   entries out and answers how many it copied (with a null target: how many the table has).
// - TranslateAcceleratorW(window, table, message) turns a key that matches an entry into
//   WM_COMMAND to the window (wParam: the entry's command in the low word, 1 in the high word;
//   lParam 0), sent before it answers 1; the message is then not to be dispatched. It answers 0
//   for a message it does not turn (no table, no window, no match). An entry with FVIRTKEY
//   matches WM_KEYDOWN/WM_SYSKEYDOWN of its virtual key when Shift (FSHIFT), Ctrl (FCONTROL)
//   and Alt (FALT) are down exactly as the entry says (Alt: VK_MENU is down or the message's
//   context bit, 29, is set); an entry without it matches WM_CHAR/WM_SYSCHAR of its character,
//   Alt as above. The first matching entry wins. A disabled window takes no command (0).
// - TranslateMDISysAccel(frame, message) gives the multiple-document keys to the frame's
//   active child (asked with WM_MDIGETACTIVE): for WM_KEYDOWN/WM_SYSKEYDOWN with Ctrl down and
//   Alt up, Ctrl+F4 sends it WM_SYSCOMMAND SC_CLOSE, Ctrl+F6 SC_NEXTWINDOW and Ctrl+Shift+F6
//   SC_PREVWINDOW; TRUE when it sent one. Without an active child, or an active child that is
//   disabled, FALSE.
#pragma once

#include "base/wintypes.h"
#include "win/message.h"

typedef void* HACCEL;

#define FVIRTKEY 0x01
#define FNOINVERT 0x02
#define FSHIFT 0x04
#define FCONTROL 0x08
#define FALT 0x10

#define WM_MDIGETACTIVE 0x0229
#define SC_CLOSE 0xF060
#define SC_NEXTWINDOW 0xF040
#define SC_PREVWINDOW 0xF050

struct ACCEL {
    BYTE fVirt;
    WORD key;
    WORD cmd;
};
typedef ACCEL* LPACCEL;

ORV_PLATFORM_API HACCEL CreateAcceleratorTableW(const ACCEL* entries, int count);
ORV_PLATFORM_API BOOL DestroyAcceleratorTable(HACCEL table);
ORV_PLATFORM_API int CopyAcceleratorTableW(HACCEL table, ACCEL* entries, int count);
ORV_PLATFORM_API int TranslateAcceleratorW(HWND hWnd, HACCEL table, MSG* msg);
ORV_PLATFORM_API BOOL TranslateMDISysAccel(HWND hWndClient, MSG* msg);
inline HACCEL CreateAcceleratorTable(const ACCEL* entries, int count) { return CreateAcceleratorTableW(entries, count); }
inline int TranslateAccelerator(HWND hWnd, HACCEL table, MSG* msg) { return TranslateAcceleratorW(hWnd, table, msg); }
