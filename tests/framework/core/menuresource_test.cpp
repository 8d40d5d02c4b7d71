// The application loads the module's menus into menu objects.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "afx/menu.h"
#include "framework/core/ovapp.h"

namespace {

TEST(MenuResource, LoadsTheModulesMenuIntoTheMenuObject) {
    COVApp app(L"MenuTest");
    CMenu menu;
    EXPECT_FALSE(app.LoadMenuResource(nullptr, 300));
    EXPECT_FALSE(app.LoadMenuResource(&menu, 301));
    EXPECT_EQ(menu.m_hMenu, nullptr);
    ASSERT_TRUE(app.LoadMenuResource(&menu, 300));
    ASSERT_EQ(menu.GetMenuItemCount(), 1);
    CString text;
    menu.GetMenuString(32800, text, MF_BYCOMMAND);
    EXPECT_EQ(text, CString(L"&Save"));

    // A menu object that holds a menu already refuses the second and keeps its own.
    HMENU first = menu.m_hMenu;
    EXPECT_FALSE(app.LoadMenuResource(&menu, 300));
    EXPECT_EQ(menu.m_hMenu, first);
    app.ExitInstance();
}

}  // namespace
