#include "win/menu.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "base/restext.h"
#include "base/winerror.h"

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
    HMENU sub = (flags & MF_POPUP) ? reinterpret_cast<HMENU>(idOrSubMenu) : nullptr;
    if (!m || ((flags & MF_POPUP) && (!FindLocked(sub) || sub == menu))) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    MenuItem item;
    item.flags = flags & (MF_POPUP | MF_SEPARATOR | MF_GRAYED | MF_DISABLED | MF_CHECKED);
    item.id = (flags & (MF_POPUP | MF_SEPARATOR)) ? 0 : idOrSubMenu;
    item.sub = sub;
    if (text && !(flags & MF_SEPARATOR)) item.text = text;
    m->items.push_back(std::move(item));
    return TRUE;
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
