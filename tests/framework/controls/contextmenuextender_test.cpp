// The context menu extender on an edit, driven as a person would: a right click or the menu
// key opens the edit's own menu, the extender appends a menu resource's items while it is
// open, and choosing one posts the resource's command to the target window (or the edit).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "afx/afxwin.h"
#include "afx/menu.h"
#include "framework/controls/contextmenuextender.h"
#include "framework/core/ovapp.h"
#include "support/window_driver.h"

namespace menuextendertest {

using orvtest::WindowDriver;
using Entry = WindowDriver::MenuAnswer::Entry;

constexpr UINT kItemsMenu = 400;      // "Today" 4001, separator, "Later" {4002, 4003}, "Nothing" 0
constexpr UINT kNoPopupMenu = 401;    // a command item at the top, no popup
constexpr UINT kOtherMenu = 402;      // "Today" 4001
constexpr UINT kMissingMenu = 499;
constexpr std::size_t kSystemItems = 8;  // Undo, Cut, Copy, Paste, Delete, Select All, 2 separators

UINT Registered(const wchar_t* name) { return RegisterWindowMessageW(name); }

std::wstring Plain(const std::wstring& text) {
    std::wstring out;
    for (wchar_t c : text)
        if (c != L'&') out.push_back(c);
    return out;
}

// The texts of a menu as the person saw it from position `from` on ("-" for a separator).
std::vector<std::wstring> TextsFrom(const std::vector<Entry>& entries, std::size_t from) {
    std::vector<std::wstring> texts;
    for (std::size_t i = from; i < entries.size(); ++i)
        texts.push_back((entries[i].state & MF_SEPARATOR) ? L"-" : Plain(entries[i].text));
    return texts;
}

// What a test window received: the menu commands (WM_COMMAND with lParam 0; the edits'
// notifications carry their window) and the "WM_EXTENDINGMENU" questions.
struct Log {
    std::vector<std::pair<HWND, WPARAM>> commands;
    std::vector<std::pair<HWND, int>> asked;  // with the item count of the menu it was asked about
};

// Answers "WM_EXTENDINGMENU" for a window: first `adds` (appended to the open menu), then
// `answer`.
struct Extending {
    std::vector<std::pair<UINT, std::wstring>> adds;  // id, text
    LRESULT answer = 0;
};

bool Record(Log& log, const Extending& extending, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
            LRESULT& result) {
    if (message == WM_COMMAND && lParam == 0) log.commands.emplace_back(window, wParam);
    if (message != Registered(L"WM_EXTENDINGMENU")) return false;
    log.asked.emplace_back(window, GetMenuItemCount(reinterpret_cast<HMENU>(lParam)));
    for (const auto& [id, text] : extending.adds)
        AppendMenuW(reinterpret_cast<HMENU>(lParam), MF_STRING, id, text.c_str());
    result = extending.answer;
    return true;
}

// The parent of the edits, and their target window when set.
class CTargetWnd : public CWnd {
public:
    explicit CTargetWnd(Log& log) : m_log(log) {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        LRESULT result = 0;
        if (Record(m_log, extending, m_hWnd, message, wParam, lParam, result)) return result;
        return CWnd::WindowProc(message, wParam, lParam);
    }
    Extending extending;

private:
    Log& m_log;
};

// An edit window whose procedure hands every message to its extender before its normal
// processing, as the framework's edits do.
class CExtendedEdit : public CWnd {
public:
    explicit CExtendedEdit(Log& log) : m_log(log) {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        extender.OnEditMessage(m_hWnd, message, wParam, lParam);
        LRESULT result = 0;
        if (Record(m_log, extending, m_hWnd, message, wParam, lParam, result)) return result;
        return CWnd::WindowProc(message, wParam, lParam);
    }
    CContextMenuExtender extender;
    Extending extending;

private:
    Log& m_log;
};

enum class Open { RightClick, MenuKey };

class ContextMenuExtenderTest : public testing::Test {
protected:
    void SetUp() override {
        m_app = std::make_unique<COVApp>(L"MenuExtenderTest");
        ASSERT_TRUE(m_target.CreateEx(0, nullptr, L"Target", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300,
                                      nullptr, nullptr));
    }
    void TearDown() override {
        for (auto& edit : m_edits) edit->DestroyWindow();
        m_target.DestroyWindow();
    }
    CExtendedEdit& MakeEdit(UINT menuId, BOOL extensionSwitch = FALSE, bool toTarget = false) {
        HWND h = CreateWindowExW(0, L"EDIT", L"some text", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10,
                                 10 + 30 * static_cast<int>(m_edits.size()), 200, 24, m_target.GetSafeHwnd(),
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(100 + m_edits.size())), nullptr, nullptr);
        m_edits.push_back(std::make_unique<CExtendedEdit>(m_log));
        CExtendedEdit& edit = *m_edits.back();
        EXPECT_TRUE(edit.SubclassWindow(h));
        edit.extender.SetMenuId(menuId);
        edit.extender.SetExtensionSwitch(extensionSwitch);
        if (toTarget) edit.extender.SetTargetWindow(m_target.GetSafeHwnd());
        return edit;
    }
    // Opens the edit's menu; the person picks along `path` (empty: closes it unchosen).
    std::unique_ptr<WindowDriver::MenuAnswer> OpenMenu(CExtendedEdit& edit, std::vector<std::wstring> path,
                                                       Open how = Open::RightClick) {
        auto answer = std::make_unique<WindowDriver::MenuAnswer>(std::move(path));
        if (how == Open::RightClick) {
            WindowDriver::RightClick(edit.GetSafeHwnd());
        } else {
            edit.SetFocus();
            WindowDriver::Press(VK_APPS);
        }
        WindowDriver::Pump();
        return answer;
    }

    std::unique_ptr<COVApp> m_app;
    Log m_log;
    CTargetWnd m_target{m_log};
    std::vector<std::unique_ptr<CExtendedEdit>> m_edits;
};

// Menus the extender leaves as the system shows them. Only an armed extender selects the
// first item (its posted down-arrow key) and asks "WM_EXTENDINGMENU".
TEST_F(ContextMenuExtenderTest, MenusItLeavesAsTheSystemShowsThem) {
    struct StayCase {
        const char* name;
        UINT menuId;
        BOOL extensionSwitch;
        bool armed;
    };
    const StayCase cases[] = {
        {"neither menu id nor switch", 0, FALSE, false},
        {"switch without a menu id", 0, TRUE, true},
        {"menu that cannot be loaded", kMissingMenu, FALSE, true},
        {"menu without a popup", kNoPopupMenu, FALSE, true},
    };
    for (const StayCase& c : cases) {
        m_log = Log{};
        CExtendedEdit& edit = MakeEdit(c.menuId, c.extensionSwitch);
        auto answer = OpenMenu(edit, {});
        ASSERT_EQ(answer->Seen().size(), 1u) << c.name;
        const std::vector<Entry>& shown = answer->Seen()[0];
        EXPECT_EQ(TextsFrom(shown, 0), (std::vector<std::wstring>{L"Undo", L"-", L"Cut", L"Copy", L"Paste", L"Delete",
                                                                  L"-", L"Select All"}))
            << c.name;
        EXPECT_EQ((shown[0].state & MF_HILITE) != 0, c.armed) << c.name;
        EXPECT_EQ(m_log.asked.size(), c.armed ? 1u : 0u) << c.name;
        EXPECT_TRUE(m_log.commands.empty()) << c.name;
        EXPECT_FALSE(edit.extender.IsPending()) << c.name;
    }
}

// Choosing an added item posts its resource command once to the target, or to the edit
// when there is none; the same message again afterwards does nothing.
TEST_F(ContextMenuExtenderTest, ChoosingAnAddedItemPostsItsCommandOnce) {
    struct ChoiceCase {
        const char* name;
        Open how;
        bool toTarget;
        std::vector<std::wstring> path;
        UINT command;  // 0: none posted
    };
    const ChoiceCase cases[] = {
        {"right click, to the edit", Open::RightClick, false, {L"Today"}, 4001},
        {"menu key, to the target", Open::MenuKey, true, {L"Today"}, 4001},
        {"nested popup, to the target", Open::RightClick, true, {L"Later", L"Next month"}, 4003},
        {"nested popup, to the edit", Open::MenuKey, false, {L"Later", L"Next week"}, 4002},
        {"an item of id 0", Open::RightClick, true, {L"Nothing"}, 0},
    };
    for (const ChoiceCase& c : cases) {
        m_log = Log{};
        CExtendedEdit& edit = MakeEdit(kItemsMenu, FALSE, c.toTarget);
        auto answer = OpenMenu(edit, c.path, c.how);
        EXPECT_FALSE(answer->Missed()) << c.name;
        ASSERT_GE(answer->Seen().size(), 1u) << c.name;
        const std::vector<Entry>& shown = answer->Seen()[0];
        EXPECT_EQ(TextsFrom(shown, kSystemItems),
                  (std::vector<std::wstring>{L"Today", L"-", L"Later", L"Nothing"}))
            << c.name;
        HWND receiver = c.toTarget ? m_target.GetSafeHwnd() : edit.GetSafeHwnd();
        std::vector<std::pair<HWND, WPARAM>> expected;
        if (c.command) expected.emplace_back(receiver, MAKEWPARAM(c.command, 0));
        EXPECT_EQ(m_log.commands, expected) << c.name;
        if (!c.command) continue;
        edit.SendMessage(Registered((L"WM_" + std::to_wstring(c.command)).c_str()));
        WindowDriver::Pump();
        EXPECT_EQ(m_log.commands, expected) << c.name << ": the same message again";
    }
}

// Each added command item's id is the registered message "WM_<command id>": the same within
// an edit, across edits and in nested popups; items of id 0 keep 0 and popups their sub-menu.
TEST_F(ContextMenuExtenderTest, CommandsHaveTheirRegisteredMessageAsId) {
    CExtendedEdit& first = MakeEdit(kItemsMenu);
    CExtendedEdit& second = MakeEdit(kOtherMenu);
    const UINT today = Registered(L"WM_4001");
    ASSERT_NE(today, 0u);
    for (CExtendedEdit* edit : {&first, &second, &first}) {
        auto answer = OpenMenu(*edit, {});
        ASSERT_EQ(answer->Seen().size(), 1u);
        ASSERT_GT(answer->Seen()[0].size(), kSystemItems);
        EXPECT_EQ(answer->Seen()[0][kSystemItems].id, today);
    }
    auto answer = OpenMenu(first, {L"Later"});  // opens the popup, then closes everything
    ASSERT_GE(answer->Seen().size(), 2u);
    const std::vector<Entry>& top = answer->Seen()[0];
    ASSERT_EQ(top.size(), kSystemItems + 4);
    EXPECT_TRUE(top[kSystemItems + 1].state & MF_SEPARATOR);
    EXPECT_TRUE(top[kSystemItems + 2].state & MF_POPUP);
    EXPECT_EQ(top[kSystemItems + 3].id, 0u);
    const std::vector<Entry>& later = answer->Seen()[1];
    ASSERT_EQ(later.size(), 2u);
    EXPECT_EQ(later[0].id, Registered(L"WM_4002"));
    EXPECT_EQ(later[1].id, Registered(L"WM_4003"));
}

// The edit, then the target window, may extend the menu themselves: a nonzero answer to
// "WM_EXTENDINGMENU" keeps the resource's items out, an answer of 0 lets them follow.
TEST_F(ContextMenuExtenderTest, WindowsThatExtendTheMenuThemselves) {
    const UINT pick = Registered(L"OrvMenuExtenderTestPick");
    struct ExtendCase {
        const char* name;
        UINT menuId;
        BOOL extensionSwitch;
        bool toTarget;
        Extending edit, target;
        std::vector<std::wstring> added;  // after the system's items
        std::size_t asked;                // windows asked, the edit first
    };
    const std::vector<ExtendCase> cases{
        {"edit answers nonzero", kItemsMenu, FALSE, true, {{{pick, L"Pick a date"}}, 1}, {}, {L"Pick a date"}, 1},
        {"target answers nonzero", kItemsMenu, FALSE, true, {}, {{{pick, L"From target"}}, 1}, {L"From target"}, 2},
        {"edit adds and answers 0", kItemsMenu, FALSE, false, {{{pick, L"Pick a date"}}, 0}, {},
         {L"Pick a date", L"Today", L"-", L"Later", L"Nothing"}, 1},
        {"both answer 0", kOtherMenu, FALSE, true, {}, {}, {L"Today"}, 2},
        {"switch only, edit adds", 0, TRUE, false, {{{pick, L"Pick a date"}}, 0}, {}, {L"Pick a date"}, 1},
    };
    for (const ExtendCase& c : cases) {
        m_log = Log{};
        CExtendedEdit& edit = MakeEdit(c.menuId, c.extensionSwitch, c.toTarget);
        edit.extending = c.edit;
        m_target.extending = c.target;
        auto answer = OpenMenu(edit, {});
        ASSERT_EQ(answer->Seen().size(), 1u) << c.name;
        EXPECT_EQ(TextsFrom(answer->Seen()[0], kSystemItems), c.added) << c.name;
        ASSERT_EQ(m_log.asked.size(), c.asked) << c.name;
        // About the open menu, as the system shows it.
        EXPECT_EQ(m_log.asked[0], std::make_pair(edit.GetSafeHwnd(), static_cast<int>(kSystemItems))) << c.name;
        if (c.asked > 1) {
            EXPECT_EQ(m_log.asked[1].first, m_target.GetSafeHwnd()) << c.name;
        }
    }
}

}  // namespace menuextendertest
