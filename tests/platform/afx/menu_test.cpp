// Menus: handles, items, menus loaded from the module's menus.txt and the CMenu object.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "afx/afxwin.h"
#include "base/winerror.h"

namespace {

CString MenuText(HMENU menu, UINT item, UINT flags) {
    wchar_t buffer[64];
    int n = ::GetMenuStringW(menu, item, buffer, 64, flags);
    return CString(buffer, n);
}

TEST(Menu, HandlesKeepTheirItemsAndDieWithTheirParent) {
    HMENU bar = ::CreateMenu();
    HMENU file = ::CreatePopupMenu();
    ASSERT_TRUE(::AppendMenuW(file, MF_STRING, 10, L"&Open"));
    ASSERT_TRUE(::AppendMenuW(file, MF_SEPARATOR, 0, nullptr));
    ASSERT_TRUE(::AppendMenuW(file, MF_STRING | MF_GRAYED, 11, L"&Close"));
    ASSERT_TRUE(::AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), L"&File"));
    EXPECT_FALSE(::AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(bar), L"self"));
    EXPECT_FALSE(::AppendMenuW(nullptr, MF_STRING, 1, L"x"));

    EXPECT_EQ(::GetMenuItemCount(bar), 1);
    EXPECT_EQ(::GetMenuItemCount(file), 3);
    EXPECT_EQ(::GetSubMenu(bar, 0), file);
    EXPECT_EQ(::GetSubMenu(file, 0), nullptr);
    EXPECT_EQ(::GetMenuItemID(bar, 0), static_cast<UINT>(-1));
    EXPECT_EQ(::GetMenuItemID(file, 0), 10u);
    EXPECT_EQ(::GetMenuItemID(file, 1), 0u);
    EXPECT_EQ(::GetMenuItemID(file, 9), static_cast<UINT>(-1));
    EXPECT_EQ(::GetMenuState(bar, 11, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
    EXPECT_EQ(::GetMenuState(bar, 99, MF_BYCOMMAND), static_cast<UINT>(-1));
    EXPECT_EQ(MenuText(bar, 11, MF_BYCOMMAND), CString(L"&Close"));  // found in the sub-menu
    EXPECT_EQ(MenuText(bar, 0, MF_BYPOSITION), CString(L"&File"));
    wchar_t small[4];
    EXPECT_EQ(::GetMenuStringW(file, 10, small, 4, MF_BYCOMMAND), 3);
    EXPECT_STREQ(small, L"&Op");
    EXPECT_EQ(::GetMenuStringW(file, 10, nullptr, 0, MF_BYCOMMAND), 5);

    EXPECT_TRUE(::DestroyMenu(bar));
    EXPECT_FALSE(::IsMenu(bar));
    EXPECT_FALSE(::IsMenu(file));
    EXPECT_FALSE(::DestroyMenu(bar));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_INVALID_MENU_HANDLE));
    EXPECT_EQ(::GetMenuItemCount(bar), -1);
}

TEST(Menu, LoadedFromTheModulesMenusFile) {
    HMENU menu = ::LoadMenuW(orv::ThisModuleHandle(), MAKEINTRESOURCEW(200));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(::GetMenuItemCount(menu), 2);
    HMENU file = ::GetSubMenu(menu, 0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(::GetMenuItemCount(file), 3);
    EXPECT_EQ(::GetMenuItemID(file, 2), 57665u);
    EXPECT_EQ(::GetMenuState(file, 1, MF_BYPOSITION), MF_SEPARATOR);
    EXPECT_EQ(MenuText(menu, 57664, MF_BYCOMMAND), CString(L"&About \"Tests\""));
    HMENU again = ::LoadMenuW(orv::ThisModuleHandle(), MAKEINTRESOURCEW(200));
    EXPECT_NE(again, menu);  // each load is a menu of its own
    EXPECT_TRUE(::DestroyMenu(again));
    EXPECT_EQ(::GetMenuItemCount(menu), 2);
    EXPECT_TRUE(::DestroyMenu(menu));

    HMENU empty = ::LoadMenuW(orv::ThisModuleHandle(), MAKEINTRESOURCEW(201));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(::GetMenuItemCount(empty), 0);
    ::DestroyMenu(empty);
    EXPECT_EQ(::LoadMenuW(orv::ThisModuleHandle(), MAKEINTRESOURCEW(4711)), nullptr);
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_EQ(::LoadMenuW(orv::ThisModuleHandle(), L"NAMED"), nullptr);
}

TEST(Menu, MalformedFilesAreRejectedWhole) {
    const std::map<std::string, std::string> cases = {
        {"menu 1\n  item 2 \"a\"\n", "line 3: menu 1 has no 'end'"},
        {"item 2 \"a\"\n", "line 1: item outside a menu"},
        {"menu 1\nend\nmenu 1\nend\n", "line 3: menu 1 given twice"},
        {"menu 70000\nend\n", "line 1: expected: menu <id>"},
        {"menu 1\n  item x \"a\"\nend\n", "line 2: expected: item <id> \"<text>\""},
        {"menu 1\n  popup \"a\nend\n", "line 2: text without closing quote"},
        {"menu 1\n  checkbox 2 \"a\"\nend\n", "line 2: unknown statement 'checkbox'"},
        {"end\n", "line 1: 'end' without a menu or popup"},
    };
    for (const auto& [text, expected] : cases) {
        std::map<UINT, std::vector<orv::MenuTemplateItem>> menus{{9, {}}};
        std::string error;
        EXPECT_FALSE(orv::ParseMenuTemplates(text, menus, error)) << text;
        EXPECT_EQ(error, expected) << text;
        EXPECT_TRUE(menus.empty());
    }
    std::map<UINT, std::vector<orv::MenuTemplateItem>> menus;
    std::string error;
    const char* nested = "\xEF\xBB\xBF# c\nmenu 3\r\n popup \"p\"\n  popup \"q\"\n   item 4 \"x\"\n  end\n end\nend\n";
    ASSERT_TRUE(orv::ParseMenuTemplates(nested, menus, error))
        << error;
    ASSERT_EQ(menus.count(3u), 1u);
    ASSERT_EQ(menus[3].size(), 1u);
    ASSERT_EQ(menus[3][0].items.size(), 1u);
    EXPECT_EQ(menus[3][0].items[0].items[0].id, 4u);
}

TEST(Menu, CMenuAttachesLoadsAndDestroys) {
    CMenu menu;
    EXPECT_FALSE(menu.Attach(nullptr));
    ASSERT_TRUE(menu.LoadMenu(200));
    HMENU loaded = menu.m_hMenu;
    EXPECT_FALSE(menu.LoadMenu(200));  // one menu at a time
    EXPECT_EQ(menu.m_hMenu, loaded);
    EXPECT_EQ(menu.GetMenuItemCount(), 2);
    CString text;
    EXPECT_EQ(menu.GetMenuString(57600, text, MF_BYCOMMAND), 4);
    EXPECT_EQ(text, CString(L"&New"));
    HMENU other = ::CreateMenu();
    EXPECT_FALSE(menu.Attach(other));
    ::DestroyMenu(other);
    EXPECT_EQ(menu.Detach(), loaded);
    EXPECT_TRUE(::IsMenu(loaded));
    {
        CMenu owner;
        ASSERT_TRUE(owner.Attach(loaded));
    }
    EXPECT_FALSE(::IsMenu(loaded));  // destroyed with its object
    EXPECT_FALSE(menu.LoadMenu(4711));
    EXPECT_EQ(menu.m_hMenu, nullptr);
}

}  // namespace

TEST(Menu, DeepAndCyclicMenusAreDestroyedAndSearchedWithoutRecursion) {
    // Pop-ups nested far deeper than any stack could recurse.
    HMENU top = ::CreateMenu();
    HMENU parent = top;
    for (int i = 0; i < 300000; ++i) {
        HMENU sub = ::CreatePopupMenu();
        ASSERT_TRUE(::AppendMenuW(parent, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), L"p"));
        parent = sub;
    }
    ASSERT_TRUE(::AppendMenuW(parent, MF_STRING, 77, L"deep"));
    EXPECT_EQ(MenuText(top, 77, MF_BYCOMMAND), CString(L"deep"));
    EXPECT_TRUE(::DestroyMenu(top));
    EXPECT_FALSE(::IsMenu(parent));

    // A menu that is its own descendant: the search by command ends, destroying takes both.
    HMENU a = ::CreateMenu();
    HMENU b = ::CreatePopupMenu();
    ASSERT_TRUE(::AppendMenuW(a, MF_POPUP, reinterpret_cast<UINT_PTR>(b), L"b"));
    ASSERT_TRUE(::AppendMenuW(b, MF_POPUP, reinterpret_cast<UINT_PTR>(a), L"a"));
    EXPECT_EQ(::GetMenuState(a, 5, MF_BYCOMMAND), static_cast<UINT>(-1));
    EXPECT_TRUE(::DestroyMenu(a));
    EXPECT_FALSE(::IsMenu(b));
}

TEST(Menu, PopupNestingOfTheFileIsBounded) {
    auto nested = [](int depth) {
        std::string text = "menu 1\n";
        for (int i = 0; i < depth; ++i) text += "popup \"p\"\n";
        text += "item 2 \"x\"\n";
        for (int i = 0; i < depth; ++i) text += "end\n";
        return text + "end\n";
    };
    std::map<UINT, std::vector<orv::MenuTemplateItem>> menus;
    std::string error;
    EXPECT_TRUE(orv::ParseMenuTemplates(nested(orv::kMaxMenuDepth), menus, error)) << error;
    for (int depth : {orv::kMaxMenuDepth + 1, 300000}) {
        EXPECT_FALSE(orv::ParseMenuTemplates(nested(depth), menus, error)) << depth;
        EXPECT_EQ(error, "line " + std::to_string(orv::kMaxMenuDepth + 2) + ": pop-ups nested more than " +
                             std::to_string(orv::kMaxMenuDepth) + " deep");
        EXPECT_TRUE(menus.empty());
    }
}
