#include "win/menu.h"

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "base/restext.h"
#include "base/winerror.h"
#include "win/keystate.h"
#include "win/message.h"

namespace {

struct MenuItem {
    UINT flags = MF_STRING;
    UINT_PTR id = 0;
    std::wstring text;
    HMENU sub = nullptr;
};

struct Menu {
    std::vector<MenuItem> items;
};

std::mutex g_menuLock;
UINT_PTR g_nextMenu = 0x10000;

std::unordered_map<HMENU, Menu>& Menus() {
    static auto* menus = new std::unordered_map<HMENU, Menu>();
    return *menus;
}

Menu* FindLocked(HMENU h) {
    auto it = Menus().find(h);
    return it == Menus().end() ? nullptr : &it->second;
}

HMENU NewMenuLocked() {
    HMENU h = reinterpret_cast<HMENU>(g_nextMenu);
    g_nextMenu += 0x10;
    Menus().emplace(h, Menu{});
    return h;
}

// A menu and its sub-menus, however deep they nest (a worklist, not recursion).
void DestroyLocked(HMENU h) {
    std::vector<HMENU> pending{h};
    while (!pending.empty()) {
        auto it = Menus().find(pending.back());
        pending.pop_back();
        if (it == Menus().end()) continue;  // already destroyed (a menu reached twice)
        for (const MenuItem& item : it->second.items)
            if (item.sub) pending.push_back(item.sub);
        Menus().erase(it);
    }
}

// The item by position, or by command (searching the sub-menus too, depth first in item
// order; each menu once, so a menu that is its own descendant ends the search).
const MenuItem* FindItemLocked(HMENU h, UINT item, UINT flags) {
    const Menu* menu = FindLocked(h);
    if (!menu) return nullptr;
    if (flags & MF_BYPOSITION) return item < menu->items.size() ? &menu->items[item] : nullptr;
    struct Level {
        const Menu* menu;
        std::size_t next;
    };
    std::vector<Level> path{{menu, 0}};
    std::unordered_set<const Menu*> seen{menu};
    while (!path.empty()) {
        Level& level = path.back();
        if (level.next >= level.menu->items.size()) {
            path.pop_back();
            continue;
        }
        const MenuItem& entry = level.menu->items[level.next++];
        if (entry.sub) {
            const Menu* sub = FindLocked(entry.sub);
            if (sub && seen.insert(sub).second) path.push_back({sub, 0});
        } else if (!(entry.flags & MF_SEPARATOR) && entry.id == item) {
            return &entry;
        }
    }
    return nullptr;
}

// Builds a menu resource's items into h (the reader bounds the nesting: kMaxMenuDepth).
void BuildLocked(HMENU h, const std::vector<orv::MenuTemplateItem>& items) {
    for (const orv::MenuTemplateItem& source : items) {
        MenuItem item;
        item.flags = source.flags;
        item.id = source.id;
        item.text = source.text;
        if (source.flags & MF_POPUP) {
            item.sub = NewMenuLocked();
            BuildLocked(item.sub, source.items);
        }
        FindLocked(h)->items.push_back(std::move(item));
    }
}

MenuItem* FindMutableItemLocked(HMENU h, UINT item, UINT flags) {
    return const_cast<MenuItem*>(FindItemLocked(h, item, flags));
}

// The menu that holds an item found by command, and its position there.
bool LocateItemLocked(HMENU h, UINT item, UINT flags, HMENU& holder, std::size_t& position) {
    const MenuItem* found = FindItemLocked(h, item, flags);
    if (!found) return false;
    for (auto& [handle, menu] : Menus()) {
        if (menu.items.empty() || found < menu.items.data() || found >= menu.items.data() + menu.items.size()) continue;
        holder = handle;
        position = static_cast<std::size_t>(found - menu.items.data());
        return true;
    }
    return false;
}

constexpr UINT kItemKindFlags = MF_POPUP | MF_SEPARATOR;
constexpr UINT kItemStateFlags = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_DEFAULT;

// An item made from the arguments of AppendMenu / InsertMenu / ModifyMenu; false when a
// pop-up's sub-menu is not a menu or is the menu itself.
bool MakeItemLocked(HMENU menu, UINT flags, UINT_PTR idOrSubMenu, LPCWSTR text, MenuItem& item) {
    HMENU sub = (flags & MF_POPUP) ? reinterpret_cast<HMENU>(idOrSubMenu) : nullptr;
    if ((flags & MF_POPUP) && (!FindLocked(sub) || sub == menu)) return false;
    item.flags = flags & (kItemKindFlags | kItemStateFlags);
    item.id = (flags & kItemKindFlags) ? 0 : idOrSubMenu;
    item.sub = sub;
    item.text = text && !(flags & MF_SEPARATOR) ? text : L"";
    return true;
}

}  // namespace

HMENU CreateMenu() {
    std::lock_guard<std::mutex> lk(g_menuLock);
    return NewMenuLocked();
}

HMENU CreatePopupMenu() { return CreateMenu(); }

BOOL DestroyMenu(HMENU menu) {
    std::lock_guard<std::mutex> lk(g_menuLock);
    if (!FindLocked(menu)) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    DestroyLocked(menu);
    return TRUE;
}

BOOL IsMenu(HMENU menu) {
    std::lock_guard<std::mutex> lk(g_menuLock);
    return FindLocked(menu) != nullptr;
}

BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR idOrSubMenu, LPCWSTR text) {
    std::lock_guard<std::mutex> lk(g_menuLock);
    Menu* m = FindLocked(menu);
    MenuItem item;
    if (!m || !MakeItemLocked(menu, flags, idOrSubMenu, text, item)) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    m->items.push_back(std::move(item));
    return TRUE;
}

BOOL InsertMenuW(HMENU menu, UINT item, UINT flags, UINT_PTR idOrSubMenu, LPCWSTR text) {
    std::lock_guard<std::mutex> lk(g_menuLock);
    HMENU holder = menu;
    std::size_t position = item;
    Menu* m = FindLocked(menu);
    MenuItem made;
    if (!m || !MakeItemLocked(menu, flags & ~MF_BYPOSITION, idOrSubMenu, text, made)) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    if (flags & MF_BYPOSITION) {
        position = std::min<std::size_t>(position, m->items.size());
    } else if (!LocateItemLocked(menu, item, MF_BYCOMMAND, holder, position)) {
        SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
        return FALSE;
    }
    auto& items = FindLocked(holder)->items;
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(position), std::move(made));
    return TRUE;
}

BOOL ModifyMenuW(HMENU menu, UINT item, UINT flags, UINT_PTR idOrSubMenu, LPCWSTR text) {
    std::lock_guard<std::mutex> lk(g_menuLock);
    MenuItem* found = FindMutableItemLocked(menu, item, flags);
    MenuItem made;
    if (!found) {
        SetLastError(FindLocked(menu) ? ERROR_MENU_ITEM_NOT_FOUND : ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    if (!MakeItemLocked(menu, flags & ~MF_BYPOSITION, idOrSubMenu, text, made)) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    // A sub-menu that the item no longer holds goes with the old item.
    if (found->sub && found->sub != made.sub) DestroyLocked(found->sub);
    made.flags |= found->flags & (MF_HILITE | MF_DEFAULT);
    *found = std::move(made);
    return TRUE;
}

namespace {

BOOL TakeMenuItem(HMENU menu, UINT item, UINT flags, bool destroySub) {
    std::lock_guard<std::mutex> lk(g_menuLock);
    HMENU holder = nullptr;
    std::size_t position = 0;
    if (!LocateItemLocked(menu, item, flags, holder, position)) {
        SetLastError(FindLocked(menu) ? ERROR_MENU_ITEM_NOT_FOUND : ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    auto& items = FindLocked(holder)->items;
    HMENU sub = items[position].sub;
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(position));
    if (sub && destroySub) DestroyLocked(sub);
    return TRUE;
}

}  // namespace

BOOL DeleteMenu(HMENU menu, UINT item, UINT flags) { return TakeMenuItem(menu, item, flags, true); }

BOOL RemoveMenu(HMENU menu, UINT item, UINT flags) { return TakeMenuItem(menu, item, flags, false); }

UINT EnableMenuItem(HMENU menu, UINT item, UINT flags) {
    std::lock_guard<std::mutex> lk(g_menuLock);
    MenuItem* found = FindMutableItemLocked(menu, item, flags);
    if (!found) return static_cast<UINT>(-1);
    UINT old = found->flags & (MF_GRAYED | MF_DISABLED);
    found->flags = (found->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    return old;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags) {
    std::lock_guard<std::mutex> lk(g_menuLock);
    MenuItem* found = FindMutableItemLocked(menu, item, flags);
    if (!found) return static_cast<DWORD>(-1);
    DWORD old = found->flags & MF_CHECKED;
    found->flags = (found->flags & ~MF_CHECKED) | (flags & MF_CHECKED);
    return old;
}

BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition) {
    std::lock_guard<std::mutex> lk(g_menuLock);
    Menu* m = FindLocked(menu);
    if (!m) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    MenuItem* found = nullptr;
    if (item != static_cast<UINT>(-1)) {
        found = byPosition ? (item < m->items.size() ? &m->items[item] : nullptr) : nullptr;
        if (!byPosition)
            for (MenuItem& entry : m->items)
                if (!entry.sub && !(entry.flags & MF_SEPARATOR) && entry.id == item) {
                    found = &entry;
                    break;
                }
        if (!found) {
            SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
            return FALSE;
        }
    }
    for (MenuItem& entry : m->items) entry.flags &= ~MF_DEFAULT;
    if (found) found->flags |= MF_DEFAULT;
    return TRUE;
}

UINT GetMenuDefaultItem(HMENU menu, UINT byPosition, UINT flags) {
    std::lock_guard<std::mutex> lk(g_menuLock);
    const Menu* m = FindLocked(menu);
    if (!m) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return static_cast<UINT>(-1);
    }
    for (std::size_t i = 0; i < m->items.size(); ++i) {
        const MenuItem& entry = m->items[i];
        if (!(entry.flags & MF_DEFAULT)) continue;
        if ((entry.flags & (MF_GRAYED | MF_DISABLED)) && !(flags & GMDI_USEDISABLED)) return static_cast<UINT>(-1);
        return byPosition ? static_cast<UINT>(i) : (entry.sub ? static_cast<UINT>(-1) : static_cast<UINT>(entry.id));
    }
    return static_cast<UINT>(-1);
}

int GetMenuItemCount(HMENU menu) {
    std::lock_guard<std::mutex> lk(g_menuLock);
    const Menu* m = FindLocked(menu);
    if (!m) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return -1;
    }
    return static_cast<int>(m->items.size());
}

UINT GetMenuItemID(HMENU menu, int position) {
    std::lock_guard<std::mutex> lk(g_menuLock);
    const MenuItem* item = position < 0 ? nullptr : FindItemLocked(menu, static_cast<UINT>(position), MF_BYPOSITION);
    if (!item || item->sub) return static_cast<UINT>(-1);
    return static_cast<UINT>(item->id);
}

HMENU GetSubMenu(HMENU menu, int position) {
    std::lock_guard<std::mutex> lk(g_menuLock);
    const MenuItem* item = position < 0 ? nullptr : FindItemLocked(menu, static_cast<UINT>(position), MF_BYPOSITION);
    return item ? item->sub : nullptr;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
    std::lock_guard<std::mutex> lk(g_menuLock);
    const MenuItem* found = FindItemLocked(menu, item, flags);
    return found ? found->flags : static_cast<UINT>(-1);
}

int GetMenuStringW(HMENU menu, UINT item, LPWSTR buffer, int size, UINT flags) {
    std::lock_guard<std::mutex> lk(g_menuLock);
    const MenuItem* found = FindItemLocked(menu, item, flags);
    if (!found) return 0;
    const int length = static_cast<int>(found->text.size());
    if (!buffer) return length;
    if (size <= 0) return 0;
    const int copied = std::min(length, size - 1);
    std::memcpy(buffer, found->text.data(), static_cast<std::size_t>(copied) * sizeof(wchar_t));
    buffer[copied] = L'\0';
    return copied;
}

// ---------------------------------------------------------------------------------------
// Tracking a popup menu.

namespace {

// One open menu of a tracked popup: the menu and its highlighted item (-1: none).
struct OpenLevel {
    HMENU menu;
    int highlighted = -1;
};

struct Tracking {
    HWND owner = nullptr;
    POINT at{0, 0};
    bool notify = true;
    std::vector<OpenLevel> open;
    bool done = false;
    UINT chosen = 0;
};

thread_local Tracking* t_tracking = nullptr;
thread_local orv::PopupMenuHandler t_popupHandler;

// How often the person is asked for one menu before it is taken as cancelled.
constexpr int kMaxHandlerTurns = 64;

// A copy of an item of an open menu (null flags: no such item).
struct ItemView {
    bool exists = false;
    UINT flags = 0;
    UINT id = 0;
    HMENU sub = nullptr;
    std::wstring text;
};

ItemView ViewItem(HMENU menu, int position) {
    std::lock_guard<std::mutex> lk(g_menuLock);
    const MenuItem* item = position < 0 ? nullptr : FindItemLocked(menu, static_cast<UINT>(position), MF_BYPOSITION);
    if (!item) return {};
    return {true, item->flags, static_cast<UINT>(item->id), item->sub, item->text};
}

void SetHighlightFlag(HMENU menu, int position, bool on) {
    std::lock_guard<std::mutex> lk(g_menuLock);
    MenuItem* item = position < 0 ? nullptr : FindMutableItemLocked(menu, static_cast<UINT>(position), MF_BYPOSITION);
    if (!item) return;
    if (on) item->flags |= MF_HILITE;
    else item->flags &= ~MF_HILITE;
}

void Notify(Tracking& t, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (t.notify && IsWindow(t.owner)) SendMessageW(t.owner, msg, wParam, lParam);
}

void Highlight(Tracking& t, int position) {
    OpenLevel& level = t.open.back();
    if (level.highlighted == position) return;
    SetHighlightFlag(level.menu, level.highlighted, false);
    level.highlighted = position;
    ItemView item = ViewItem(level.menu, position);
    if (!item.exists) return;
    SetHighlightFlag(level.menu, position, true);
    WORD what = item.sub ? static_cast<WORD>(position) : static_cast<WORD>(item.id);
    Notify(t, WM_MENUSELECT, MAKELONG(what, static_cast<WORD>(item.flags | MF_HILITE)),
           reinterpret_cast<LPARAM>(level.menu));
}

// The next item from `from` in direction `step` that is not a separator (wrapping), or -1.
int NextSelectable(HMENU menu, int from, int step) {
    int count = GetMenuItemCount(menu);
    if (count <= 0) return -1;
    int at = from;
    for (int i = 0; i < count; ++i) {
        at = ((at + step) % count + count) % count;
        if (!(ViewItem(menu, at).flags & MF_SEPARATOR)) return at;
    }
    return -1;
}

void OpenSub(Tracking& t, int position) {
    ItemView item = ViewItem(t.open.back().menu, position);
    if (!item.sub || (item.flags & (MF_GRAYED | MF_DISABLED)) || !IsMenu(item.sub)) return;
    Highlight(t, position);
    Notify(t, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(item.sub), MAKELONG(position, FALSE));
    if (t.done || !IsMenu(item.sub)) return;
    t.open.push_back({item.sub, -1});
    Highlight(t, NextSelectable(item.sub, -1, 1));
}

void CloseSub(Tracking& t) {
    OpenLevel level = t.open.back();
    SetHighlightFlag(level.menu, level.highlighted, false);
    t.open.pop_back();
    Notify(t, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(level.menu), 0);
    // The parent's highlighted item is announced again.
    OpenLevel& parent = t.open.back();
    int highlighted = parent.highlighted;
    parent.highlighted = -1;
    Highlight(t, highlighted);
}

// Chooses or opens an item of the deepest open menu (Enter or its mnemonic).
void Activate(Tracking& t, int position) {
    ItemView item = ViewItem(t.open.back().menu, position);
    if (!item.exists || (item.flags & MF_SEPARATOR)) return;
    if (item.sub) {
        OpenSub(t, position);
        return;
    }
    Highlight(t, position);
    if (item.flags & (MF_GRAYED | MF_DISABLED)) return;
    t.chosen = item.id;
    t.done = true;
}

int MnemonicItem(HMENU menu, WCHAR ch) {
    int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        std::wstring text = ViewItem(menu, i).text;
        for (std::size_t k = 0; k + 1 < text.size(); ++k) {
            if (text[k] != L'&') continue;
            if (text[k + 1] == L'&') {
                ++k;
                continue;
            }
            if (std::towlower(text[k + 1]) == std::towlower(ch)) return i;
            break;
        }
    }
    return -1;
}

void MenuKey(Tracking& t, const MSG& msg) {
    OpenLevel& level = t.open.back();
    if (msg.message == WM_CHAR || msg.message == WM_SYSCHAR) {
        int position = MnemonicItem(level.menu, static_cast<WCHAR>(msg.wParam));
        if (position >= 0) Activate(t, position);
        return;
    }
    switch (msg.wParam) {
    case VK_DOWN: Highlight(t, NextSelectable(level.menu, level.highlighted, 1)); break;
    case VK_UP:
        Highlight(t, NextSelectable(level.menu, level.highlighted < 0 ? 0 : level.highlighted, -1));
        break;
    case VK_HOME: Highlight(t, NextSelectable(level.menu, -1, 1)); break;
    case VK_END: Highlight(t, NextSelectable(level.menu, 0, -1)); break;
    case VK_RIGHT: OpenSub(t, level.highlighted); break;
    case VK_RETURN: Activate(t, level.highlighted); break;
    case VK_LEFT:
        if (t.open.size() > 1) CloseSub(t);
        break;
    case VK_ESCAPE:
        if (t.open.size() > 1) CloseSub(t);
        else t.done = true;
        break;
    default: break;
    }
}

void RunMenuLoop(Tracking& t) {
    int turns = 0;
    while (!t.done) {
        if (!IsMenu(t.open.front().menu)) break;
        while (t.open.size() > 1 && !IsMenu(t.open.back().menu)) t.open.pop_back();
        MSG msg{};
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(msg.wParam));
                break;
            }
            if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN || msg.message == WM_CHAR ||
                msg.message == WM_SYSCHAR)
                MenuKey(t, msg);
            else if (msg.message != WM_KEYUP && msg.message != WM_SYSKEYUP)
                DispatchMessageW(&msg);
            continue;
        }
        // No input left: the person at the screen acts, or nobody does.
        if (!t_popupHandler || ++turns > kMaxHandlerTurns) break;
        orv::PopupMenuHandler handler = t_popupHandler;
        handler(t.open.back().menu, t.owner);
        if (!PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE) && !t.done) break;
    }
}

}  // namespace

BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPTPMPARAMS) {
    if (!IsMenu(menu)) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    if (!IsWindow(owner)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (t_tracking) {
        SetLastError(ERROR_POPUP_ALREADY_ACTIVE);
        return FALSE;
    }
    Tracking t;
    t.owner = owner;
    t.at = POINT{x, y};
    t.notify = !(flags & TPM_NONOTIFY);
    t.open.push_back({menu, -1});
    t_tracking = &t;
    Notify(t, WM_ENTERMENULOOP, TRUE, 0);
    Notify(t, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
    Notify(t, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELONG(0, FALSE));
    RunMenuLoop(t);
    while (!t.open.empty()) {
        OpenLevel level = t.open.back();
        t.open.pop_back();
        SetHighlightFlag(level.menu, level.highlighted, false);
        if (IsMenu(level.menu)) Notify(t, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(level.menu), 0);
    }
    Notify(t, WM_MENUSELECT, MAKELONG(0, 0xFFFF), 0);
    Notify(t, WM_EXITMENULOOP, TRUE, 0);
    t_tracking = nullptr;
    SetLastError(0);
    if (flags & TPM_RETURNCMD) return static_cast<BOOL>(t.chosen);
    if (!t.chosen) return FALSE;
    if (t.notify && IsWindow(owner)) PostMessageW(owner, WM_COMMAND, MAKELONG(t.chosen, 0), 0);
    return TRUE;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
    return TrackPopupMenuEx(menu, flags, x, y, owner, nullptr);
}

BOOL EndMenu() {
    if (!t_tracking) return FALSE;
    t_tracking->done = true;
    t_tracking->chosen = 0;
    return TRUE;
}

namespace orv {

void SetPopupMenuHandler(PopupMenuHandler handler) { t_popupHandler = std::move(handler); }

HMENU GetOpenPopupMenu() { return t_tracking && !t_tracking->open.empty() ? t_tracking->open.back().menu : nullptr; }

bool GetOpenPopupMenuPoint(POINT* point) {
    if (!t_tracking || !point) return false;
    *point = t_tracking->at;
    return true;
}

OpenPopupMenus GetOpenPopupMenus() {
    OpenPopupMenus out;
    if (!t_tracking) return out;
    out.owner = t_tracking->owner;
    out.at = t_tracking->at;
    for (const OpenLevel& level : t_tracking->open) out.menus.push_back(level.menu);
    return out;
}

}  // namespace orv

HMENU LoadMenuW(HINSTANCE module, LPCWSTR name) {
    using Table = std::map<UINT, std::vector<orv::MenuTemplateItem>>;
    const Table* menus = IS_INTRESOURCE(name)
                             ? orv::LoadResourceTable<Table>(module, "menus.txt", "menus", orv::ParseMenuTemplates)
                             : nullptr;
    auto it = menus ? menus->find(static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name))) : Table::const_iterator{};
    if (!menus || it == menus->end()) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    std::lock_guard<std::mutex> lk(g_menuLock);
    HMENU h = NewMenuLocked();
    BuildLocked(h, it->second);
    return h;
}

namespace orv {

bool ParseMenuTemplates(std::string_view text, std::map<UINT, std::vector<MenuTemplateItem>>& menus,
                        std::string& error) {
    menus.clear();
    std::map<UINT, std::vector<MenuTemplateItem>> result;
    // The open blocks: the menu's item list, then the item lists of the open pop-ups.
    std::vector<std::vector<MenuTemplateItem>*> open;
    std::vector<MenuTemplateItem> current;
    UINT currentId = 0;
    auto statement = [&](const std::vector<std::string>& words, std::string& why) {
        const std::string& keyword = words[0];
        if (keyword == "menu") {
            int id = 0;
            if (!open.empty()) return RejectStatement(why, "menu inside a menu (missing 'end')");
            if (words.size() != 2 || !ParseResourceId(words[1], false, id))
                return RejectStatement(why, "expected: menu <id>");
            if (result.count(static_cast<UINT>(id)))
                return RejectStatement(why, "menu " + std::to_string(id) + " given twice");
            currentId = static_cast<UINT>(id);
            current.clear();
            open.push_back(&current);
        } else if (keyword == "item") {
            int id = 0;
            if (open.empty()) return RejectStatement(why, "item outside a menu");
            if (words.size() != 3 || !ParseResourceId(words[1], false, id) || words[2][0] != '"')
                return RejectStatement(why, "expected: item <id> \"<text>\"");
            MenuTemplateItem item;
            item.id = static_cast<UINT>(id);
            item.text = ResourceText(words[2]);
            open.back()->push_back(std::move(item));
        } else if (keyword == "separator") {
            if (open.empty() || words.size() != 1) return RejectStatement(why, "separator outside a menu");
            MenuTemplateItem item;
            item.flags = MF_SEPARATOR;
            open.back()->push_back(std::move(item));
        } else if (keyword == "popup") {
            if (open.empty()) return RejectStatement(why, "popup outside a menu");
            if (words.size() != 2 || words[1][0] != '"') return RejectStatement(why, "expected: popup \"<text>\"");
            if (open.size() > static_cast<std::size_t>(kMaxMenuDepth))
                return RejectStatement(why, "pop-ups nested more than " + std::to_string(kMaxMenuDepth) + " deep");
            MenuTemplateItem item;
            item.flags = MF_POPUP;
            item.text = ResourceText(words[1]);
            open.back()->push_back(std::move(item));
            open.push_back(&open.back()->back().items);
        } else if (keyword == "end") {
            if (open.empty() || words.size() != 1) return RejectStatement(why, "'end' without a menu or popup");
            open.pop_back();
            if (open.empty()) result.emplace(currentId, std::move(current));
        } else {
            return RejectStatement(why, "unknown statement '" + keyword + "'");
        }
        return true;
    };
    auto finish = [&](std::string& why) {
        return open.empty() || RejectStatement(why, "menu " + std::to_string(currentId) + " has no 'end'");
    };
    if (!ForEachResourceStatement(text, error, statement, finish)) return false;
    menus = std::move(result);
    return true;
}

}  // namespace orv
