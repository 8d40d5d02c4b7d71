// The application loads the module's menus into menu objects.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "afx/menu.h"
#include "framework/core/ovapp.h"
#include "module/module.h"

namespace {

// This test program has no resource folder of its own in the build; the test writes the
// menu file there before the first menu is loaded (the module reads it once).
void WriteMenusOfThisProgram() {
    std::filesystem::path dir = orv::ModuleResourceDir(orv::ThisModuleHandle());
    ASSERT_FALSE(dir.empty());
    std::filesystem::create_directories(dir);
    std::filesystem::path temp = dir / ("menus.txt." + std::to_string(::getpid()));
    {
        std::ofstream out(temp, std::ios::binary);
        out << "menu 300\n  popup \"&Records\"\n    item 32800 \"&Save\"\n  end\nend\n";
    }
    std::filesystem::rename(temp, dir / "menus.txt");
}

TEST(MenuResource, LoadsTheModulesMenuIntoTheMenuObject) {
    WriteMenusOfThisProgram();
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
