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
#pragma once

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

inline BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR idOrSubMenu, LPCWSTR text) {
    return AppendMenuW(menu, flags, idOrSubMenu, text);
}
inline int GetMenuString(HMENU menu, UINT item, LPWSTR buffer, int size, UINT flags) {
    return GetMenuStringW(menu, item, buffer, size, flags);
}
inline HMENU LoadMenu(HINSTANCE module, LPCWSTR name) { return LoadMenuW(module, name); }

namespace orv {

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
