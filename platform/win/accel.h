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
// - LoadAcceleratorsW(module, MAKEINTRESOURCE(id)) makes a new table of the entries of that
//   id in the module's accelerators.txt (each call a table of its own; the caller may destroy
//   it). Null with ERROR_RESOURCE_NAME_NOT_FOUND when the file has no such table or a name is
//   given.
//
// accelerators.txt in the module's resource folder (base/resources.h), UTF-8:
//
//   # comment
//   accelerators 128
//     key VK_F5 32771
//     key "N" 57600 ctrl virtkey
//     key VK_DELETE 57632 shift
//     key "?" 32772
//     key 0x41 32773 alt virtkey
//   end
//
// - `accelerators <id>` opens a table (ids 0..65535); `key <key> <command> [flags]` is one
//   entry; `end` closes the table. The command is an id 0..65535. The flags are any of
//   `ctrl`, `shift`, `alt`, `virtkey` and `noinvert` (FCONTROL, FSHIFT, FALT, FVIRTKEY,
//   FNOINVERT), each at most once.
// - The key: a `VK_` name (VK_F1..VK_F24, VK_RETURN, VK_ESCAPE, VK_DELETE, VK_INSERT, the
//   arrows...; a virtual key, virtkey implied), a quoted single character, or a number
//   (0x or decimal). Without virtkey the key is the character typed (WM_CHAR); with it a
//   virtual key: a quoted letter (taken in upper case) or digit, or a number up to 0xFF.
//   ctrl and shift need a virtual key.
// - A malformed file (unknown statement or flag, bad id or key, a key outside a table, a
//   table given twice, without keys or without `end`) is rejected whole: the module has no
//   accelerators, and one message naming the file and the line goes to standard error.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/wintypes.h"
#include "win/message.h"

typedef void* HACCEL;

#define FVIRTKEY 0x01
#define FNOINVERT 0x02
#define FSHIFT 0x04
#define FCONTROL 0x08
#define FALT 0x10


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
ORV_PLATFORM_API HACCEL LoadAcceleratorsW(HINSTANCE module, LPCWSTR name);
inline HACCEL LoadAccelerators(HINSTANCE module, LPCWSTR name) { return LoadAcceleratorsW(module, name); }
inline HACCEL CreateAcceleratorTable(const ACCEL* entries, int count) { return CreateAcceleratorTableW(entries, count); }
inline int TranslateAccelerator(HWND hWnd, HACCEL table, MSG* msg) { return TranslateAcceleratorW(hWnd, table, msg); }

namespace orv {

// Parses accelerators.txt text. On success fills `tables` (id -> entries) and returns true;
// otherwise returns false, leaves `tables` empty and puts "line N: fault" into `error`.
ORV_PLATFORM_API bool ParseAcceleratorTables(std::string_view text, std::map<UINT, std::vector<ACCEL>>& tables,
                                             std::string& error);

}  // namespace orv
