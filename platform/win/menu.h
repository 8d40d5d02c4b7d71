// Menus: headless menu handles and menus as module resources.
//
// A menu is a list of items; an item is a command (an id and a text), a separator or a
// pop-up (a text and a sub-menu). Nothing is drawn. Handles are never reused; a destroyed
// handle is invalid (IsMenu FALSE). Menus are process-wide and thread-safe.
//
// - CreateMenu / CreatePopupMenu make an empty menu. DestroyMenu destroys a menu and its
//   sub-menus (ERROR_INVALID_MENU_HANDLE for an invalid handle).
// - AppendMenuW(menu, flags, id or sub-menu, text): MF_STRING (with the id), MF_SEPARATOR,
//   MF_POPUP (the sub-menu's handle in place of the id; the menu then owns it); MF_GRAYED,
//   MF_DISABLED and MF_CHECKED are kept as the item's state.
// - GetMenuItemCount: the number of items, -1 for an invalid handle. GetMenuItemID(menu,
//   position): the command id; 0 for a separator; (UINT)-1 for a pop-up or no such item.
//   GetSubMenu(menu, position): the sub-menu of a pop-up item, else null. GetMenuState(menu,
//   item, MF_BYCOMMAND or MF_BYPOSITION): the item's flags, (UINT)-1 when not found.
// - GetMenuStringW(menu, item, buffer, size, MF_BYCOMMAND or MF_BYPOSITION): copies at
//   most size-1 characters and a terminator and answers the number copied; with a null
//   buffer it answers the text's length; 0 when the item is not found. By command the
//   sub-menus are searched too.
// - LoadMenuW(module, id): a new menu made from the module's menus.txt (MAKEINTRESOURCE id);
//   null with ERROR_RESOURCE_NAME_NOT_FOUND when the file has no such menu or a name is
//   given. The caller owns the menu (DestroyMenu).
//
// menus.txt in the module's resource folder (base/resources.h), UTF-8:
//
//   # comment
//   menu 200
//     popup "&File"
//       item 57600 "&New"
//       separator
//       item 57665 "E&xit"
//     end
//     item 57664 "&About"
//   end
//
// - `menu <id>` opens a menu (ids 0..65535); `item <id> "<text>"`, `separator` and
//   `popup "<text>"` ... `end` are its items, pop-ups nest; `end` closes the pop-up or
//   the menu. Texts are quoted with the escapes \" \\ \n \t.
// - A malformed file (unknown statement, bad id, unterminated text or block, a duplicate
//   menu id, an item outside a menu, pop-ups nested more than kMaxMenuDepth deep) is rejected whole: the module has no menus, and one
//   message naming the file and the line goes to standard error. Files are read once.
//
// Popup menus (the menu is tracked on the calling thread; only the painter's pictures show it):
// - TrackPopupMenu(Ex)(menu, flags, x, y, [reserved,] owner, ...): FALSE / 0 with
//   ERROR_INVALID_MENU_HANDLE for a menu that is not one, ERROR_INVALID_WINDOW_HANDLE for an
//   owner that is not a window, ERROR_POPUP_ALREADY_ACTIVE while the thread tracks a menu.
//   Unless TPM_NONOTIFY the owner gets, in this order: WM_ENTERMENULOOP (TRUE), WM_INITMENU
//   (the menu), WM_INITMENUPOPUP (the menu, MAKELONG(0, FALSE)); then WM_MENUSELECT for each
//   item highlighted (MAKELONG(id, or the position of a pop-up item, item flags | MF_HILITE),
//   lParam the menu that holds it) and WM_INITMENUPOPUP (sub-menu, MAKELONG(position,
//   FALSE)) before a sub-menu opens; on closing WM_UNINITMENUPOPUP for each open menu (the
//   deepest first), WM_MENUSELECT (MAKELONG(0, 0xFFFF), 0) and WM_EXITMENULOOP (TRUE).
// - While it is open the menu takes the thread's keyboard input (any window's): Down / Up
//   (wrapping, separators skipped), Home / End, Right or Enter on a pop-up item opens it
//   (its first item highlighted), Left or Escape closes a sub-menu, Escape on the first
//   menu cancels, Enter chooses the highlighted command (a grayed or disabled one is not
//   chosen), a character chooses (or opens) the first item of the open menu with "&" before
//   it, ignoring case. Other messages are dispatched as usual. EndMenu cancels the thread's
//   menu; a WM_QUIT taken meanwhile cancels it and is posted again.
// - Nobody at the screen: when the thread has no input left for an open menu, the popup
//   handler of the thread (SetPopupMenuHandler) is called with the deepest open menu and the
//   owner, as a person would look at it; it answers by posting input (keys). A handler that
//   posts nothing, or no handler at all (an unattended process), cancels the menu: nothing is
//   chosen.
// - The answer: with TPM_RETURNCMD the chosen command id (0: nothing chosen) and no
//   WM_COMMAND. Without it, WM_COMMAND (MAKELONG(id, 0), 0) is posted to the owner, as the
//   platform's menus do, unless TPM_NONOTIFY, and the answer is TRUE when a command was chosen,
//   FALSE when nothing was (last error 0).
// - MF_HILITE in GetMenuState marks the highlighted item of an open menu.
// - SetMenuDefaultItem(menu, item, byPosition): the one default item (MF_DEFAULT in its
//   state); (UINT)-1 removes it; FALSE for a menu or item that does not exist.
//   GetMenuDefaultItem(menu, byPosition, flags): its id or position, (UINT)-1 when there is
//   none (GMDI_USEDISABLED: also a grayed or disabled one, which is skipped otherwise).
// - EnableMenuItem(menu, item, MF_BYCOMMAND / MF_BYPOSITION | MF_ENABLED / MF_GRAYED /
//   MF_DISABLED) and CheckMenuItem(..., MF_CHECKED / MF_UNCHECKED) answer the old state bits
//   ((UINT)-1 when there is no such item). ModifyMenuW replaces an item (flags, id or
//   sub-menu, text) in place, InsertMenuW inserts before an item (at the end for a position
//   past it), DeleteMenu removes an item and destroys its sub-menu, RemoveMenu removes it and
//   keeps the sub-menu.
//
// Menus of windows (the menu bar of a top-level window; nothing is drawn):
// - CreateWindowExW of a window without WS_CHILD takes its hMenu argument as the window's menu.
//   GetMenu answers the window's menu (null: none); SetMenu(window, menu or null) replaces it
//   and leaves the old one alive (FALSE with ERROR_CHILD_WINDOW_MENU for a child window,
//   ERROR_INVALID_MENU_HANDLE for a menu that is not one). DrawMenuBar answers TRUE for a
//   top-level window. DestroyWindow destroys the menu the window has then.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/wintypes.h"
#include "win/window.h"

#define MF_STRING 0x0000u
#define MF_GRAYED 0x0001u
#define MF_DISABLED 0x0002u
#define MF_CHECKED 0x0008u
#define MF_POPUP 0x0010u
#define MF_SEPARATOR 0x0800u
#define MF_BYCOMMAND 0x0000u
#define MF_BYPOSITION 0x0400u
#define MF_ENABLED 0x0000u
#define MF_UNCHECKED 0x0000u
#define MF_HILITE 0x0080u
#define MF_DEFAULT 0x1000u

#define TPM_LEFTBUTTON 0x0000u
#define TPM_RIGHTBUTTON 0x0002u
#define TPM_LEFTALIGN 0x0000u
#define TPM_CENTERALIGN 0x0004u
#define TPM_RIGHTALIGN 0x0008u
#define TPM_TOPALIGN 0x0000u
#define TPM_VCENTERALIGN 0x0010u
#define TPM_BOTTOMALIGN 0x0020u
#define TPM_NONOTIFY 0x0080u
#define TPM_RETURNCMD 0x0100u

#define GMDI_USEDISABLED 0x0001u
#define GMDI_GOINTOPOPUPS 0x0002u

#ifndef WM_CANCELMODE
#define WM_CANCELMODE 0x001F
#endif
#ifndef WM_UNINITMENUPOPUP
#define WM_UNINITMENUPOPUP 0x0125
#endif
#ifndef WM_ENTERMENULOOP
#define WM_ENTERMENULOOP 0x0211
#endif
#ifndef WM_EXITMENULOOP
#define WM_EXITMENULOOP 0x0212
#endif
#ifndef ERROR_INVALID_WINDOW_HANDLE
#define ERROR_INVALID_WINDOW_HANDLE 1400L
#endif
#ifndef ERROR_MENU_ITEM_NOT_FOUND
#define ERROR_MENU_ITEM_NOT_FOUND 1456L
#endif
#ifndef ERROR_CHILD_WINDOW_MENU
#define ERROR_CHILD_WINDOW_MENU 1436L
#endif
#ifndef ERROR_POPUP_ALREADY_ACTIVE
#define ERROR_POPUP_ALREADY_ACTIVE 1446L
#endif

struct TPMPARAMS {
    UINT cbSize;
    RECT rcExclude;
};
typedef TPMPARAMS* LPTPMPARAMS;

ORV_PLATFORM_API HMENU CreateMenu();
ORV_PLATFORM_API HMENU CreatePopupMenu();
ORV_PLATFORM_API BOOL DestroyMenu(HMENU menu);
ORV_PLATFORM_API BOOL IsMenu(HMENU menu);
ORV_PLATFORM_API BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR idOrSubMenu, LPCWSTR text);
ORV_PLATFORM_API int GetMenuItemCount(HMENU menu);
ORV_PLATFORM_API UINT GetMenuItemID(HMENU menu, int position);
ORV_PLATFORM_API HMENU GetSubMenu(HMENU menu, int position);
ORV_PLATFORM_API UINT GetMenuState(HMENU menu, UINT item, UINT flags);
ORV_PLATFORM_API int GetMenuStringW(HMENU menu, UINT item, LPWSTR buffer, int size, UINT flags);
ORV_PLATFORM_API HMENU LoadMenuW(HINSTANCE module, LPCWSTR name);
ORV_PLATFORM_API BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner,
                                     const RECT* rect);
ORV_PLATFORM_API BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPTPMPARAMS params);
ORV_PLATFORM_API BOOL EndMenu();
ORV_PLATFORM_API HMENU GetMenu(HWND hWnd);
ORV_PLATFORM_API BOOL SetMenu(HWND hWnd, HMENU menu);
ORV_PLATFORM_API BOOL DrawMenuBar(HWND hWnd);
ORV_PLATFORM_API BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition);
ORV_PLATFORM_API UINT GetMenuDefaultItem(HMENU menu, UINT byPosition, UINT flags);
ORV_PLATFORM_API UINT EnableMenuItem(HMENU menu, UINT item, UINT flags);
ORV_PLATFORM_API DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags);
ORV_PLATFORM_API BOOL ModifyMenuW(HMENU menu, UINT item, UINT flags, UINT_PTR idOrSubMenu, LPCWSTR text);
ORV_PLATFORM_API BOOL InsertMenuW(HMENU menu, UINT item, UINT flags, UINT_PTR idOrSubMenu, LPCWSTR text);
ORV_PLATFORM_API BOOL DeleteMenu(HMENU menu, UINT item, UINT flags);
ORV_PLATFORM_API BOOL RemoveMenu(HMENU menu, UINT item, UINT flags);
inline BOOL ModifyMenu(HMENU m, UINT i, UINT f, UINT_PTR id, LPCWSTR t) { return ModifyMenuW(m, i, f, id, t); }
inline BOOL InsertMenu(HMENU m, UINT i, UINT f, UINT_PTR id, LPCWSTR t) { return InsertMenuW(m, i, f, id, t); }

inline BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR idOrSubMenu, LPCWSTR text) {
    return AppendMenuW(menu, flags, idOrSubMenu, text);
}
inline int GetMenuString(HMENU menu, UINT item, LPWSTR buffer, int size, UINT flags) {
    return GetMenuStringW(menu, item, buffer, size, flags);
}
inline HMENU LoadMenu(HINSTANCE module, LPCWSTR name) { return LoadMenuW(module, name); }

namespace orv {

// What stands for the person at the screen while a popup menu of the calling thread is open
// (see TrackPopupMenu above): called with the deepest open menu and the menu's owner whenever
// the menu has no input left. Null: nobody (the menu is cancelled).
using PopupMenuHandler = std::function<void(HMENU openMenu, HWND owner)>;
ORV_PLATFORM_API void SetPopupMenuHandler(PopupMenuHandler handler);
// The deepest open menu of the calling thread's tracked popup, or null.
ORV_PLATFORM_API HMENU GetOpenPopupMenu();
// Where the calling thread's tracked popup was asked to show (TrackPopupMenu's x and y, screen
// coordinates); false when no popup is open.
ORV_PLATFORM_API bool GetOpenPopupMenuPoint(POINT* point);
// The calling thread's tracked popup as a whole: its owner, where it was asked to show and
// every open menu, the first one first (each later one a sub-menu of the one before); no
// menus when none is open.
struct OpenPopupMenus {
    HWND owner = nullptr;
    POINT at{0, 0};
    std::vector<HMENU> menus;
};
ORV_PLATFORM_API OpenPopupMenus GetOpenPopupMenus();

// Deepest nesting of pop-ups in a menu resource.
inline constexpr int kMaxMenuDepth = 64;

// One item of a menu resource.
struct MenuTemplateItem {
    UINT flags = MF_STRING;  // MF_STRING, MF_SEPARATOR or MF_POPUP
    UINT id = 0;
    std::wstring text;
    std::vector<MenuTemplateItem> items;  // of a pop-up
};

// Parses menus.txt text. On success fills `menus` (id -> items) and returns true; otherwise
// returns false, leaves `menus` empty and puts "line N: fault" into `error`.
ORV_PLATFORM_API bool ParseMenuTemplates(std::string_view text, std::map<UINT, std::vector<MenuTemplateItem>>& menus,
                                         std::string& error);

}  // namespace orv
