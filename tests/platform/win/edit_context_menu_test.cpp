// The edit's own context menu, opened by a right click: which entries it enables for the
// edit's state, what choosing one does, and entries that the owner's code adds while it is open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control_parent.h"
#include "support/scoped_home.h"
#include "support/window_driver.h"

using orvtest::WindowDriver;
using wintest::ControlParent;
using wintest::WindowText;

namespace {

struct EditMenuStateCase {
    const char* name;
    DWORD style;
    const wchar_t* text;
    std::pair<int, int> selection;
    bool typed;           // "x" typed at the end first (an undo step)
    const wchar_t* clip;  // clipboard text, null: empty
    // Enabled: Undo, Cut, Copy, Paste, Delete, Select All.
    std::vector<bool> enabled;
};

void PrintTo(const EditMenuStateCase& c, std::ostream* os) { *os << c.name; }

class EditContextMenuStates : public testing::TestWithParam<EditMenuStateCase> {
protected:
    orvtest::ScopedHome m_home{"editmenu"};
};

TEST_P(EditContextMenuStates, EnablesWhatTheEditCanDo) {
    const EditMenuStateCase& c = GetParam();
    ControlParent parent;
    HWND edit = parent.Make(L"Edit", c.style, 10, c.text);
    if (c.clip) {
        ASSERT_TRUE(orv::SetClipboardText(nullptr, c.clip));
    }
    if (c.typed) {
        SendMessageW(edit, EM_SETSEL, 0xFFFF, 0xFFFF);
        SendMessageW(edit, WM_CHAR, 'x', 1);
    }
    SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(c.selection.first), c.selection.second);
    WindowDriver::MenuAnswer answer({});
    WindowDriver::RightClick(edit);
    ASSERT_EQ(answer.Seen().size(), 1u);
    const std::vector<std::wstring> names{L"Undo", L"Cut", L"Copy", L"Paste", L"Delete", L"Select All"};
    const std::vector<UINT> ids{WM_UNDO, WM_CUT, WM_COPY, WM_PASTE, WM_CLEAR, EM_SETSEL};
    std::vector<bool> enabled;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto* entry = answer.Find(names[i]);
        ASSERT_NE(entry, nullptr) << i;
        EXPECT_EQ(entry->id, ids[i]);
        enabled.push_back(!(entry->state & MF_GRAYED));
    }
    EXPECT_EQ(enabled, c.enabled);
    EXPECT_EQ(answer.Seen()[0].size(), 8u);  // with its two separators
    EXPECT_EQ(GetFocus(), edit);
    EXPECT_EQ(WindowText(edit), std::wstring(c.text) + (c.typed ? L"x" : L""));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EditContextMenuStates,
    testing::Values(
        EditMenuStateCase{"EmptyEditOffersNothing", 0, L"", {0, 0}, false, nullptr,
                          {false, false, false, false, false, false}},
        EditMenuStateCase{"TextWithoutSelection", 0, L"abc", {1, 1}, false, nullptr,
                          {false, false, false, false, false, true}},
        EditMenuStateCase{"SelectionAndClipboardText", 0, L"abc", {0, 2}, false, L"clip",
                          {false, true, true, true, true, true}},
        EditMenuStateCase{"AllSelectedAfterTyping", 0, L"abc", {0, -1}, true, nullptr,
                          {true, true, true, false, true, false}},
        EditMenuStateCase{"ReadOnlyOnlyCopiesAndSelects", ES_READONLY, L"abc", {0, 1}, false, L"clip",
                          {false, false, true, false, false, true}},
        EditMenuStateCase{"PasswordNeverCopiesOrCuts", ES_PASSWORD, L"abc", {0, 1}, false, L"clip",
                          {false, false, false, true, true, true}}),
    [](const testing::TestParamInfo<EditMenuStateCase>& info) { return std::string(info.param.name); });

class EditContextMenu : public testing::Test {
protected:
    orvtest::ScopedHome m_home{"editmenu"};
};

TEST_F(EditContextMenu, ChosenEntriesActOnTheEditAndNotifyItsParent) {
    ControlParent parent;
    HWND edit = parent.Make(L"Edit", 0, 10, L"hello");
    struct Step {
        std::wstring pick;
        const wchar_t* text;
        std::pair<DWORD, DWORD> selection;
        std::vector<WORD> codes;
    };
    const std::vector<Step> steps{
        {L"Select All", L"hello", {0, 5}, {EN_SETFOCUS}},
        {L"Cut", L"", {0, 0}, {EN_UPDATE, EN_CHANGE}},
        {L"Undo", L"hello", {0, 5}, {EN_UPDATE, EN_CHANGE}},
        {L"Delete", L"", {0, 0}, {EN_UPDATE, EN_CHANGE}},
        {L"Paste", L"hello", {5, 5}, {EN_UPDATE, EN_CHANGE}},
        {L"Copy", L"hello", {5, 5}, {}},  // grayed without a selection: nothing happens
    };
    parent.commands.clear();
    for (const Step& step : steps) {
        WindowDriver::MenuAnswer answer({step.pick});
        WindowDriver::RightClick(edit);
        EXPECT_FALSE(answer.Missed()) << std::string(step.pick.begin(), step.pick.end());
        EXPECT_EQ(WindowText(edit), step.text);
        DWORD first = 0, last = 0;
        SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&first), reinterpret_cast<LPARAM>(&last));
        EXPECT_EQ(std::make_pair(first, last), step.selection);
        EXPECT_EQ(parent.TakeCodes(), step.codes);
    }
    std::wstring clip;
    ASSERT_TRUE(orv::GetClipboardText(nullptr, clip));
    EXPECT_EQ(clip, L"hello");
    EXPECT_TRUE(SendMessageW(edit, EM_GETMODIFY, 0, 0));
}

// The owner's code adds an entry of its own while the edit's menu is open (on the first
// WM_MENUSELECT the menu sends the edit); choosing it reaches the edit as a message of its id.
TEST_F(EditContextMenu, AnEntryAddedWhileOpenIsSentToTheEdit) {
    ControlParent parent;
    HWND edit = parent.Make(L"Edit", 0, 10, L"text");
    static const UINT kExtra = RegisterWindowMessageW(L"OrvEditMenuExtraEntry");
    static WNDPROC s_editProc = nullptr;
    static std::vector<UINT> s_seen;
    s_seen.clear();
    s_editProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
        edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
            if (msg == WM_CONTEXTMENU) PostMessageW(h, WM_KEYDOWN, VK_DOWN, 0);
            if (msg == WM_MENUSELECT && lp && GetMenuItemCount(reinterpret_cast<HMENU>(lp)) == 8)
                AppendMenuW(reinterpret_cast<HMENU>(lp), MF_STRING, kExtra, L"&Pick a date");
            if (msg == kExtra || msg == WM_MENUSELECT) s_seen.push_back(msg);
            return CallWindowProcW(s_editProc, h, msg, wp, lp);
        })));
    WindowDriver::MenuAnswer answer({L"Pick a date"});
    WindowDriver::RightClick(edit);
    EXPECT_FALSE(answer.Missed());
    ASSERT_FALSE(s_seen.empty());
    EXPECT_EQ(s_seen.front(), static_cast<UINT>(WM_MENUSELECT));
    EXPECT_EQ(s_seen.back(), kExtra);
    EXPECT_EQ(WindowText(edit), L"text");
    SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(s_editProc));
}

// From the keyboard: the menu key opens the menu when it is released, Shift+F10 (a system
// key) when it is pressed; F10 alone opens nothing.
TEST_F(EditContextMenu, TheMenuKeyAndShiftF10OpenIt) {
    struct KeyCase {
        const char* name;
        UINT vk;
        bool shift;
        bool system;  // sent as WM_SYSKEYDOWN / WM_SYSKEYUP
        bool opens;
    };
    const KeyCase cases[] = {
        {"menu key", VK_APPS, false, false, true},
        {"Shift+F10", VK_F10, true, true, true},
        {"F10 alone", VK_F10, false, true, false},
    };
    for (const KeyCase& c : cases) {
        ControlParent parent;
        HWND edit = parent.Make(L"Edit", 0, 10, L"hello");
        SetFocus(edit);
        WindowDriver::MenuAnswer answer({L"Select All"});
        if (c.shift) orv::SetKeyStateForTest(VK_SHIFT, true);
        PostMessageW(edit, c.system ? WM_SYSKEYDOWN : WM_KEYDOWN, c.vk, 1);
        PostMessageW(edit, c.system ? WM_SYSKEYUP : WM_KEYUP, c.vk, 1);
        WindowDriver::Pump();
        if (c.shift) orv::SetKeyStateForTest(VK_SHIFT, false);
        EXPECT_EQ(answer.Seen().size(), c.opens ? 1u : 0u) << c.name;
        DWORD first = 0, last = 0;
        SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&first), reinterpret_cast<LPARAM>(&last));
        EXPECT_EQ(first, 0u) << c.name;
        EXPECT_EQ(last, c.opens ? 5u : 0u) << c.name;  // Select All was chosen
    }
}

TEST_F(EditContextMenu, UnattendedTheMenuClosesWithNothingChosen) {
    ControlParent parent;
    HWND edit = parent.Make(L"Edit", 0, 10, L"keep");
    SendMessageW(edit, EM_SETSEL, 0, -1);
    SendMessageW(edit, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(edit), MAKELPARAM(-1, -1));
    EXPECT_EQ(WindowText(edit), L"keep");
    EXPECT_EQ(orv::GetOpenPopupMenu(), nullptr);
}

}  // namespace
