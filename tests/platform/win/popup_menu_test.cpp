// Popup menus tracked on the thread: what the person at the screen picks (through the test
// driver), the answer of TrackPopupMenu, and the messages the owner receives in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/window_driver.h"
#include "uithread.h"

using orvtest::WindowDriver;

namespace {

constexpr UINT kOpenId = 101, kSaveId = 102, kGrayId = 103, kDeepId = 201;

// A popup: "&Open", "&Save", separator, "&Gray" (grayed), "&More" > ("&Deep").
struct PopupMenuSample {
    HMENU menu = CreatePopupMenu();
    HMENU sub = CreatePopupMenu();
    PopupMenuSample() {
        AppendMenuW(sub, MF_STRING, kDeepId, L"&Deep");
        AppendMenuW(menu, MF_STRING, kOpenId, L"&Open");
        AppendMenuW(menu, MF_STRING, kSaveId, L"&Save");
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(menu, MF_STRING | MF_GRAYED, kGrayId, L"&Gray");
        AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), L"&More");
    }
    ~PopupMenuSample() { DestroyMenu(menu); }
};

// The owner of the popups: records the menu messages and the commands it receives.
struct PopupMenuOwner {
    struct Received {
        UINT msg;
        WPARAM wParam;
        LPARAM lParam;
    };
    std::vector<Received> received;
    wintest::Handler handler = [this](HWND h, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
        switch (msg) {
        case WM_ENTERMENULOOP: case WM_EXITMENULOOP: case WM_INITMENU: case WM_INITMENUPOPUP:
        case WM_UNINITMENUPOPUP: case WM_MENUSELECT: case WM_COMMAND:
            received.push_back({msg, wp, lp});
            return 0;
        default:
            return DefWindowProcW(h, msg, wp, lp);
        }
    };
    HWND hwnd = wintest::CreateHandlerWindow(&handler, nullptr, WS_OVERLAPPEDWINDOW, 0, L"Owner");
    PopupMenuOwner() { wintest::Drain(); }
    ~PopupMenuOwner() { DestroyWindow(hwnd); }
    std::vector<UINT> Commands() const {
        std::vector<UINT> ids;
        for (const Received& r : received)
            if (r.msg == WM_COMMAND) ids.push_back(LOWORD(r.wParam));
        return ids;
    }
    std::vector<UINT> Messages() const {
        std::vector<UINT> ids;
        for (const Received& r : received) ids.push_back(r.msg);
        return ids;
    }
};

struct TrackCase {
    const char* name;
    std::vector<std::wstring> path;  // what the person picks; empty: presses Escape
    bool answered;                   // false: nobody at the screen
    UINT flags;
    BOOL result;
    std::vector<UINT> commands;      // WM_COMMAND ids the owner receives after the call
};

void PrintTo(const TrackCase& c, std::ostream* os) { *os << c.name; }

class PopupMenuTracking : public testing::TestWithParam<TrackCase> {};

TEST_P(PopupMenuTracking, AnswersThePickedCommand) {
    const TrackCase& c = GetParam();
    PopupMenuSample sample;
    PopupMenuOwner owner;
    BOOL result = 0;
    if (c.answered) {
        WindowDriver::MenuAnswer answer(c.path);
        result = TrackPopupMenu(sample.menu, c.flags, 10, 10, 0, owner.hwnd, nullptr);
    } else {
        result = TrackPopupMenu(sample.menu, c.flags, 10, 10, 0, owner.hwnd, nullptr);
    }
    EXPECT_EQ(result, c.result);
    owner.received.clear();
    WindowDriver::Pump();
    EXPECT_EQ(owner.Commands(), c.commands);
    // The highlight does not outlive the menu's loop.
    for (int i = 0; i < GetMenuItemCount(sample.menu); ++i)
        EXPECT_FALSE(GetMenuState(sample.menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_HILITE);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PopupMenuTracking,
    testing::Values(
        TrackCase{"ReturnCommandGivesTheIdAndSendsNothing", {L"Save"}, true, TPM_RETURNCMD, kSaveId, {}},
        TrackCase{"WithoutReturnCommandTheOwnerGetsTheCommand", {L"Open"}, true, TPM_RIGHTBUTTON, TRUE, {kOpenId}},
        TrackCase{"NoNotifyChoosesWithoutTellingTheOwner", {L"Open"}, true, TPM_NONOTIFY, TRUE, {}},
        TrackCase{"ASubMenuOpensAndItsEntryIsPicked", {L"More", L"Deep"}, true, TPM_RETURNCMD, kDeepId, {}},
        TrackCase{"EscapeCancels", {}, true, TPM_RETURNCMD, 0, {}},
        TrackCase{"CancelledWithoutReturnCommandAnswersFalse", {}, true, 0, FALSE, {}},
        TrackCase{"AGrayedEntryIsNotChosen", {L"Gray"}, true, TPM_RETURNCMD, 0, {}},
        TrackCase{"AnEntryTheMenuLacksCancels", {L"Print"}, true, TPM_RETURNCMD, 0, {}},
        TrackCase{"NobodyAtTheScreenChoosesNothing", {}, false, TPM_RETURNCMD, 0, {}},
        TrackCase{"NobodyAtTheScreenSendsNoCommand", {}, false, 0, FALSE, {}}),
    [](const testing::TestParamInfo<TrackCase>& info) { return std::string(info.param.name); });

TEST(PopupMenu, TheOwnerHearsTheMenuOpenHighlightAndCloseInOrder) {
    PopupMenuSample sample;
    PopupMenuOwner owner;
    WindowDriver::MenuAnswer answer({L"More", L"Deep"});
    ASSERT_EQ(TrackPopupMenu(sample.menu, TPM_RETURNCMD, 0, 0, 0, owner.hwnd, nullptr), static_cast<BOOL>(kDeepId));
    const std::vector<UINT> expected{WM_ENTERMENULOOP, WM_INITMENU,        WM_INITMENUPOPUP,   WM_MENUSELECT,
                                     WM_MENUSELECT,    WM_MENUSELECT,      WM_MENUSELECT,      WM_INITMENUPOPUP,
                                     WM_MENUSELECT,    WM_UNINITMENUPOPUP, WM_UNINITMENUPOPUP, WM_MENUSELECT,
                                     WM_EXITMENULOOP};
    ASSERT_EQ(owner.Messages(), expected);
    const auto& r = owner.received;
    EXPECT_EQ(r[1].wParam, reinterpret_cast<WPARAM>(sample.menu));
    EXPECT_EQ(r[2].wParam, reinterpret_cast<WPARAM>(sample.menu));
    EXPECT_EQ(r[2].lParam, MAKELONG(0, FALSE));
    // Down from nothing: Open, Save, Gray (the separator skipped), then More (by position).
    EXPECT_EQ(r[3].wParam, MAKELONG(kOpenId, MF_HILITE));
    EXPECT_EQ(r[3].lParam, reinterpret_cast<LPARAM>(sample.menu));
    EXPECT_EQ(r[5].wParam, MAKELONG(kGrayId, MF_HILITE | MF_GRAYED));
    EXPECT_EQ(r[6].wParam, MAKELONG(4, MF_HILITE | MF_POPUP));
    EXPECT_EQ(r[7].wParam, reinterpret_cast<WPARAM>(sample.sub));
    EXPECT_EQ(r[7].lParam, MAKELONG(4, FALSE));
    EXPECT_EQ(r[8].wParam, MAKELONG(kDeepId, MF_HILITE));
    EXPECT_EQ(r[8].lParam, reinterpret_cast<LPARAM>(sample.sub));
    EXPECT_EQ(r[9].wParam, reinterpret_cast<WPARAM>(sample.sub));
    EXPECT_EQ(r[10].wParam, reinterpret_cast<WPARAM>(sample.menu));
    EXPECT_EQ(r[11].wParam, MAKELONG(0, 0xFFFF));
    EXPECT_EQ(r[11].lParam, 0);
}

TEST(PopupMenu, KeysMoveChooseByMnemonicAndCloseASubMenu) {
    PopupMenuSample sample;
    PopupMenuOwner owner;
    struct KeyCase {
        std::vector<std::pair<UINT, WPARAM>> keys;
        BOOL result;
    };
    const std::vector<KeyCase> cases{
        {{{WM_CHAR, 's'}}, kSaveId},                                              // mnemonic, any case
        {{{WM_CHAR, 'M'}, {WM_CHAR, 'd'}}, kDeepId},                              // opens, then picks inside
        {{{WM_KEYDOWN, VK_END}, {WM_KEYDOWN, VK_RIGHT}, {WM_KEYDOWN, VK_RETURN}}, kDeepId},
        {{{WM_KEYDOWN, VK_UP}, {WM_KEYDOWN, VK_UP}, {WM_KEYDOWN, VK_RETURN}}, 0},  // wraps to More, then Gray
        {{{WM_CHAR, 'm'}, {WM_KEYDOWN, VK_ESCAPE}, {WM_KEYDOWN, VK_HOME}, {WM_KEYDOWN, VK_RETURN}}, kOpenId},
        {{{WM_CHAR, 'm'}, {WM_KEYDOWN, VK_LEFT}, {WM_KEYDOWN, VK_UP}, {WM_KEYDOWN, VK_RETURN}}, 0},
        {{{WM_CHAR, 'z'}}, 0},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        bool once = false;
        orv::SetPopupMenuHandler([&](HMENU, HWND to) {
            if (std::exchange(once, true)) return;  // the person gives up after the first look
            for (auto [msg, key] : cases[i].keys) PostMessageW(to, msg, key, 1);
        });
        EXPECT_EQ(TrackPopupMenu(sample.menu, TPM_RETURNCMD, 0, 0, 0, owner.hwnd, nullptr), cases[i].result) << i;
    }
    orv::SetPopupMenuHandler(nullptr);
}

TEST(PopupMenu, OtherMessagesAreDispatchedAndEndMenuCancels) {
    PopupMenuSample sample;
    PopupMenuOwner owner;
    int looks = 0;
    orv::SetPopupMenuHandler([&](HMENU open, HWND to) {
        if (++looks == 1) {
            EXPECT_EQ(open, sample.menu);
            EXPECT_EQ(orv::GetOpenPopupMenu(), sample.menu);
            POINT at{};
            EXPECT_TRUE(orv::GetOpenPopupMenuPoint(&at));
            EXPECT_EQ(at.x, 12);
            EXPECT_EQ(at.y, -34);
            EXPECT_EQ(TrackPopupMenu(sample.menu, TPM_RETURNCMD, 0, 0, 0, to, nullptr), FALSE);
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_POPUP_ALREADY_ACTIVE));
            PostMessageW(to, WM_COMMAND, 77, 0);  // not input: dispatched while the menu is open
            return;
        }
        EXPECT_EQ(owner.Commands(), std::vector<UINT>{77});
        EXPECT_TRUE(EndMenu());
    });
    EXPECT_EQ(TrackPopupMenu(sample.menu, TPM_RETURNCMD, 12, -34, 0, owner.hwnd, nullptr), 0);
    orv::SetPopupMenuHandler(nullptr);
    EXPECT_EQ(looks, 2);
    EXPECT_EQ(orv::GetOpenPopupMenu(), nullptr);
    POINT none{};
    EXPECT_FALSE(orv::GetOpenPopupMenuPoint(&none));
    EXPECT_FALSE(EndMenu());
}

TEST(PopupMenu, BadMenuOrOwnerFailsWithTheirErrors) {
    PopupMenuSample sample;
    PopupMenuOwner owner;
    HMENU gone = CreatePopupMenu();
    DestroyMenu(gone);
    SetLastError(0);
    EXPECT_FALSE(TrackPopupMenu(gone, TPM_RETURNCMD, 0, 0, 0, owner.hwnd, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MENU_HANDLE));
    EXPECT_FALSE(TrackPopupMenuEx(nullptr, 0, 0, 0, owner.hwnd, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MENU_HANDLE));
    HWND dead = wintest::CreateHandlerWindow(&owner.handler);
    DestroyWindow(dead);
    EXPECT_FALSE(TrackPopupMenu(sample.menu, 0, 0, 0, 0, dead, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_TRUE(owner.received.empty());
}

TEST(PopupMenu, TheMenuDestroyedWhileOpenEndsTheLoop) {
    PopupMenuSample sample;
    PopupMenuOwner owner;
    HMENU doomed = CreatePopupMenu();
    AppendMenuW(doomed, MF_STRING, 5, L"Five");
    orv::SetPopupMenuHandler([&](HMENU open, HWND to) {
        DestroyMenu(open);
        PostMessageW(to, WM_KEYDOWN, VK_RETURN, 1);
    });
    EXPECT_EQ(TrackPopupMenu(doomed, TPM_RETURNCMD, 0, 0, 0, owner.hwnd, nullptr), 0);
    orv::SetPopupMenuHandler(nullptr);
    EXPECT_FALSE(IsMenu(doomed));
}

TEST(MenuItems, DefaultItemByCommandOrPosition) {
    PopupMenuSample sample;
    EXPECT_EQ(GetMenuDefaultItem(sample.menu, FALSE, 0), static_cast<UINT>(-1));
    ASSERT_TRUE(SetMenuDefaultItem(sample.menu, kSaveId, FALSE));
    EXPECT_EQ(GetMenuDefaultItem(sample.menu, FALSE, 0), kSaveId);
    EXPECT_EQ(GetMenuDefaultItem(sample.menu, TRUE, 0), 1u);
    EXPECT_TRUE(GetMenuState(sample.menu, kSaveId, MF_BYCOMMAND) & MF_DEFAULT);
    ASSERT_TRUE(SetMenuDefaultItem(sample.menu, 0, TRUE));  // one default at a time
    EXPECT_EQ(GetMenuDefaultItem(sample.menu, FALSE, 0), kOpenId);
    EXPECT_FALSE(GetMenuState(sample.menu, kSaveId, MF_BYCOMMAND) & MF_DEFAULT);
    // A grayed default counts only when asked for.
    ASSERT_TRUE(SetMenuDefaultItem(sample.menu, kGrayId, FALSE));
    EXPECT_EQ(GetMenuDefaultItem(sample.menu, FALSE, 0), static_cast<UINT>(-1));
    EXPECT_EQ(GetMenuDefaultItem(sample.menu, FALSE, GMDI_USEDISABLED), kGrayId);
    ASSERT_TRUE(SetMenuDefaultItem(sample.menu, static_cast<UINT>(-1), FALSE));
    EXPECT_EQ(GetMenuDefaultItem(sample.menu, TRUE, GMDI_USEDISABLED), static_cast<UINT>(-1));
    // Items and menus that do not exist.
    EXPECT_FALSE(SetMenuDefaultItem(sample.menu, 999, FALSE));
    EXPECT_FALSE(SetMenuDefaultItem(sample.menu, 99, TRUE));
    EXPECT_FALSE(SetMenuDefaultItem(nullptr, 0, TRUE));
    EXPECT_EQ(GetMenuDefaultItem(nullptr, TRUE, 0), static_cast<UINT>(-1));
}

TEST(MenuItems, EnableCheckModifyInsertAndDelete) {
    PopupMenuSample sample;
    EXPECT_EQ(EnableMenuItem(sample.menu, kGrayId, MF_BYCOMMAND | MF_ENABLED), MF_GRAYED);
    EXPECT_EQ(EnableMenuItem(sample.menu, 0, MF_BYPOSITION | MF_GRAYED), MF_ENABLED);
    EXPECT_EQ(GetMenuState(sample.menu, kOpenId, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
    EXPECT_EQ(EnableMenuItem(sample.menu, kDeepId, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);  // in the sub-menu
    EXPECT_EQ(CheckMenuItem(sample.menu, kSaveId, MF_BYCOMMAND | MF_CHECKED), MF_UNCHECKED);
    EXPECT_EQ(CheckMenuItem(sample.menu, kSaveId, MF_BYCOMMAND | MF_UNCHECKED), MF_CHECKED);
    EXPECT_EQ(EnableMenuItem(sample.menu, 999, MF_BYCOMMAND), static_cast<UINT>(-1));
    EXPECT_EQ(CheckMenuItem(sample.menu, 99, MF_BYPOSITION), static_cast<DWORD>(-1));

    ASSERT_TRUE(ModifyMenuW(sample.menu, kSaveId, MF_BYCOMMAND | MF_STRING | MF_CHECKED, 110, L"Save &As"));
    wchar_t text[32] = {};
    GetMenuStringW(sample.menu, 1, text, 32, MF_BYPOSITION);
    EXPECT_STREQ(text, L"Save &As");
    EXPECT_EQ(GetMenuItemID(sample.menu, 1), 110u);
    EXPECT_TRUE(GetMenuState(sample.menu, 110, MF_BYCOMMAND) & MF_CHECKED);
    ASSERT_TRUE(InsertMenuW(sample.menu, 110, MF_BYCOMMAND | MF_STRING, 109, L"New"));
    ASSERT_TRUE(InsertMenuW(sample.menu, 99, MF_BYPOSITION | MF_STRING, 120, L"Last"));
    EXPECT_EQ(GetMenuItemID(sample.menu, 1), 109u);
    EXPECT_EQ(GetMenuItemID(sample.menu, GetMenuItemCount(sample.menu) - 1), 120u);
    ASSERT_TRUE(InsertMenuW(sample.menu, kDeepId, MF_BYCOMMAND | MF_STRING, 200, L"Before deep"));
    EXPECT_EQ(GetMenuItemID(sample.sub, 0), 200u);

    // RemoveMenu keeps the sub-menu, DeleteMenu destroys it.
    const int subAt = 5;
    ASSERT_EQ(GetSubMenu(sample.menu, subAt), sample.sub);
    ASSERT_TRUE(RemoveMenu(sample.menu, subAt, MF_BYPOSITION));
    EXPECT_TRUE(IsMenu(sample.sub));
    ASSERT_TRUE(AppendMenuW(sample.menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sample.sub), L"More"));
    ASSERT_TRUE(DeleteMenu(sample.menu, GetMenuItemCount(sample.menu) - 1, MF_BYPOSITION));
    EXPECT_FALSE(IsMenu(sample.sub));
    ASSERT_TRUE(DeleteMenu(sample.menu, 120, MF_BYCOMMAND));
    EXPECT_EQ(GetMenuState(sample.menu, 120, MF_BYCOMMAND), static_cast<UINT>(-1));

    SetLastError(0);
    EXPECT_FALSE(DeleteMenu(sample.menu, 999, MF_BYCOMMAND));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MENU_ITEM_NOT_FOUND));
    EXPECT_FALSE(ModifyMenuW(nullptr, 0, MF_BYPOSITION, 1, L"x"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MENU_HANDLE));
    EXPECT_FALSE(InsertMenuW(sample.menu, 0, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(sample.menu), L"x"));
}

}  // namespace
