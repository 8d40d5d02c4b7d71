// Popup menus through the framework: the owner's command-update handlers set the entries'
// states and texts before the menu shows them, and the picked command reaches its handler.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afx/afxwin.h"
#include "support/window_driver.h"

using orvtest::WindowDriver;

namespace {

constexpr UINT kCmdChecked = 40001, kCmdDisabled = 40002, kCmdRenamed = 40003, kCmdPlain = 40004,
               kCmdUnhandled = 40005, kCmdDeep = 40006, kCmdRemovesItself = 40007;

// An owner with update handlers for some commands and command handlers for others.
template <typename Base>
class MenuCommandOwner : public Base {
public:
    std::vector<UINT> commands;
    std::vector<UINT> updates;

    void OnChecked() { commands.push_back(kCmdChecked); }
    void OnPlain() { commands.push_back(kCmdPlain); }
    void OnDeep() { commands.push_back(kCmdDeep); }
    void OnUpdateChecked(CCmdUI* ui) {
        updates.push_back(ui->m_nID);
        ui->SetCheck(1);
    }
    void OnUpdateDisabled(CCmdUI* ui) {
        updates.push_back(ui->m_nID);
        ui->Enable(FALSE);
    }
    void OnUpdateRenamed(CCmdUI* ui) {
        updates.push_back(ui->m_nID);
        ui->SetText(L"&Renamed");
    }
    void OnUpdateRemovesItself(CCmdUI* ui) {
        updates.push_back(ui->m_nID);
        ui->m_pMenu->DeleteMenu(ui->m_nIndex, MF_BYPOSITION);
    }
};

class MenuOwnerWnd : public MenuCommandOwner<CWnd> {
    DECLARE_MESSAGE_MAP()
};

class MenuOwnerFrame : public MenuCommandOwner<CFrameWnd> {
    DECLARE_MESSAGE_MAP()
};

#define ORV_MENU_OWNER_ENTRIES                                      \
    ON_COMMAND(kCmdChecked, OnChecked)                              \
    ON_COMMAND(kCmdPlain, OnPlain)                                  \
    ON_COMMAND(kCmdDeep, OnDeep)                                    \
    ON_UPDATE_COMMAND_UI(kCmdChecked, OnUpdateChecked)              \
    ON_UPDATE_COMMAND_UI(kCmdDisabled, OnUpdateDisabled)            \
    ON_UPDATE_COMMAND_UI(kCmdRenamed, OnUpdateRenamed)              \
    ON_UPDATE_COMMAND_UI(kCmdRemovesItself, OnUpdateRemovesItself)

BEGIN_MESSAGE_MAP(MenuOwnerWnd, CWnd)
ORV_MENU_OWNER_ENTRIES
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(MenuOwnerFrame, CFrameWnd)
ORV_MENU_OWNER_ENTRIES
END_MESSAGE_MAP()

// "&Checked", "&Disabled", "Re&name me", "&Removes itself", "&Plain", "&Unhandled",
// "&Sub" > ("D&eep").
void FillCommandMenu(CMenu& menu, CMenu& sub) {
    ASSERT_TRUE(menu.CreatePopupMenu());
    ASSERT_TRUE(sub.CreatePopupMenu());
    sub.AppendMenu(MF_STRING, kCmdDeep, L"D&eep");
    menu.AppendMenu(MF_STRING, kCmdChecked, L"&Checked");
    menu.AppendMenu(MF_STRING, kCmdDisabled, L"&Disabled");
    menu.AppendMenu(MF_STRING, kCmdRenamed, L"Re&name me");
    menu.AppendMenu(MF_STRING, kCmdRemovesItself, L"&Removes itself");
    menu.AppendMenu(MF_STRING, kCmdPlain, L"&Plain");
    menu.AppendMenu(MF_STRING, kCmdUnhandled, L"&Unhandled");
    menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(sub.Detach()), L"&Sub");
}

template <typename Owner>
struct CommandUiCase {
    static void Run(bool frameDisablesUnhandled) {
        Owner owner;
        RECT rc{0, 0, 300, 200};
        ASSERT_TRUE(owner.CreateEx(0, nullptr, L"Owner", WS_OVERLAPPEDWINDOW, rc, nullptr, 0));
        CMenu menu, sub;
        FillCommandMenu(menu, sub);
        WindowDriver::MenuAnswer answer({L"Sub", L"Deep"});
        ASSERT_TRUE(menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, 5, 5, &owner));
        ASSERT_FALSE(answer.Missed());
        // The menu as the person saw it first.
        const auto& first = answer.Seen().at(0);
        ASSERT_EQ(first.size(), 6u);  // "Removes itself" went before it was shown
        EXPECT_TRUE(first[0].state & MF_CHECKED);
        EXPECT_FALSE(first[0].state & MF_GRAYED);
        EXPECT_TRUE(first[1].state & MF_GRAYED);
        EXPECT_EQ(first[2].text, L"&Renamed");
        EXPECT_FALSE(first[2].state & MF_GRAYED);  // it has an update handler
        EXPECT_FALSE(first[3].state & MF_GRAYED);  // it has a command handler
        EXPECT_EQ(first[3].id, kCmdPlain);
        EXPECT_EQ(static_cast<bool>(first[4].state & MF_GRAYED), frameDisablesUnhandled);
        EXPECT_EQ(first[5].state & MF_POPUP, MF_POPUP);
        const std::vector<UINT> updated{kCmdChecked, kCmdDisabled, kCmdRenamed, kCmdRemovesItself};
        EXPECT_EQ(owner.updates, updated);
        EXPECT_TRUE(owner.commands.empty());  // posted: it comes with the owner's next messages
        WindowDriver::Pump();
        EXPECT_EQ(owner.commands, std::vector<UINT>{kCmdDeep});
        owner.DestroyWindow();
    }
};

TEST(PopupMenuCommandUi, AWindowUpdatesEntriesWithHandlersAndLeavesTheOthers) {
    CommandUiCase<MenuOwnerWnd>::Run(false);
}

TEST(PopupMenuCommandUi, AFrameAlsoDisablesEntriesWithoutAHandler) {
    CommandUiCase<MenuOwnerFrame>::Run(true);
}

TEST(PopupMenuCommandUi, ReturnCommandAndDefaultItemThroughTheMenuObject) {
    MenuOwnerWnd owner;
    RECT rc{0, 0, 300, 200};
    ASSERT_TRUE(owner.CreateEx(0, nullptr, L"Owner", WS_OVERLAPPEDWINDOW, rc, nullptr, 0));
    CMenu menu, sub;
    FillCommandMenu(menu, sub);
    ASSERT_TRUE(menu.SetDefaultItem(kCmdPlain));
    EXPECT_EQ(menu.GetDefaultItem(0), kCmdPlain);
    EXPECT_EQ(menu.GetDefaultItem(0, TRUE), 4u);
    CMenu* subMenu = menu.GetSubMenu(6);
    ASSERT_NE(subMenu, nullptr);
    EXPECT_EQ(subMenu, CMenu::FromHandle(subMenu->m_hMenu));
    EXPECT_EQ(subMenu->GetMenuItemID(0), kCmdDeep);
    EXPECT_EQ(menu.GetSubMenu(0), nullptr);
    {
        WindowDriver::MenuAnswer answer({L"Checked"});
        EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 0, 0, &owner), static_cast<BOOL>(kCmdChecked));
    }
    WindowDriver::Pump();
    EXPECT_TRUE(owner.commands.empty());
    // Unattended: nothing is chosen; no owner window: nothing opens.
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 0, 0, &owner), 0);
    EXPECT_FALSE(menu.TrackPopupMenu(0, 0, 0, nullptr));
    // A temporary object never destroys its menu.
    HMENU kept = subMenu->m_hMenu;
    CMenu::DeleteTempMap();
    EXPECT_TRUE(IsMenu(kept));
    owner.DestroyWindow();
}

TEST(PopupMenuCommandUi, DoUpdateDisablesWithoutHandlersOnlyWhenAsked) {
    MenuOwnerWnd owner;
    CCmdUI ui;
    ui.m_nID = kCmdUnhandled;
    EXPECT_FALSE(ui.DoUpdate(&owner, FALSE));
    EXPECT_TRUE(ui.m_bEnabled);
    EXPECT_FALSE(ui.DoUpdate(&owner, TRUE));
    EXPECT_FALSE(ui.m_bEnabled);
    ui.m_nID = kCmdPlain;  // a command handler and no update handler: enabled
    EXPECT_FALSE(ui.DoUpdate(&owner, TRUE));
    EXPECT_TRUE(ui.m_bEnabled);
    EXPECT_FALSE(ui.DoUpdate(nullptr, TRUE));
}

}  // namespace
