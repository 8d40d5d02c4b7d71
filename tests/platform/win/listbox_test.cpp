// The list box: entries, sorted insertion, searches, single and multiple selection, what a
// person's clicks and keys select and the notifications the parent receives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control_parent.h"
#include "win/keystate.h"

using wintest::ControlParent;

namespace {

LRESULT ListAdd(HWND list, const wchar_t* text) { return SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)); }

std::vector<std::wstring> ListEntries(HWND list) {
    std::vector<std::wstring> out;
    for (int i = 0; i < SendMessageW(list, LB_GETCOUNT, 0, 0); ++i) {
        auto n = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
        std::wstring text(static_cast<std::size_t>(n) + 1, L'\0');
        SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
        text.resize(static_cast<std::size_t>(n));
        out.push_back(text);
    }
    return out;
}

// A click on the row of `index` (rows of kListItemHeight pixels from the top entry).
void ClickRow(HWND list, int index, UINT msg = WM_LBUTTONDOWN) {
    LPARAM at = MAKELPARAM(5, index * orv::kListItemHeight + 2);
    SendMessageW(list, msg, MK_LBUTTON, at);
    if (msg == WM_LBUTTONDOWN) SendMessageW(list, WM_LBUTTONUP, 0, at);
}

std::vector<int> Selected(HWND list) {
    std::vector<int> out(16);
    auto n = SendMessageW(list, LB_GETSELITEMS, out.size(), reinterpret_cast<LPARAM>(out.data()));
    out.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
    return out;
}

TEST(ListBoxControl, SortedInsertAndFindByPrefixOrWholeTextIgnoringCase) {
    ControlParent parent;
    HWND list = parent.Make(L"ListBox", LBS_SORT | LBS_NOTIFY, 5);
    EXPECT_EQ(ListAdd(list, L"pear"), 0);
    EXPECT_EQ(ListAdd(list, L"Apple"), 0);
    EXPECT_EQ(ListAdd(list, L"apricot"), 1);
    EXPECT_EQ(ListAdd(list, L"Zucchini"), 3);
    EXPECT_EQ(ListAdd(list, nullptr), LB_ERR);
    // Inserting at a position ignores the sort.
    EXPECT_EQ(SendMessageW(list, LB_INSERTSTRING, 1, reinterpret_cast<LPARAM>(L"zz")), 1);
    EXPECT_EQ(SendMessageW(list, LB_INSERTSTRING, 9, reinterpret_cast<LPARAM>(L"x")), LB_ERR);
    EXPECT_EQ(ListEntries(list), (std::vector<std::wstring>{L"Apple", L"zz", L"apricot", L"pear", L"Zucchini"}));

    struct FindCase {
        UINT msg;
        int start;
        const wchar_t* key;
        LRESULT found;
    };
    for (const auto& c : std::vector<FindCase>{{LB_FINDSTRING, -1, L"AP", 0},
                                               {LB_FINDSTRING, 0, L"ap", 2},
                                               {LB_FINDSTRING, 2, L"ap", 0},  // wraps round
                                               {LB_FINDSTRING, -1, L"Z", 1},
                                               {LB_FINDSTRING, -1, L"q", LB_ERR},
                                               {LB_FINDSTRINGEXACT, -1, L"ZUCCHINI", 4},
                                               {LB_FINDSTRINGEXACT, -1, L"zucc", LB_ERR},
                                               {LB_FINDSTRING, -1, nullptr, LB_ERR}})
        EXPECT_EQ(SendMessageW(list, c.msg, static_cast<WPARAM>(c.start), reinterpret_cast<LPARAM>(c.key)), c.found)
            << (c.key ? "" : "null");

    EXPECT_EQ(SendMessageW(list, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(L"pe")), 3);
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 3);
    EXPECT_EQ(SendMessageW(list, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(L"q")), LB_ERR);
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 3);
    // Deleting an entry before the selection moves it along.
    EXPECT_EQ(SendMessageW(list, LB_DELETESTRING, 0, 0), 4);
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 2);
    EXPECT_TRUE(parent.commands.empty());  // messages never notify
}

TEST(ListBoxControl, OutOfRangeIndexesAnswerLbErr) {
    ControlParent parent;
    HWND list = parent.Make(L"ListBox", 0, 5);
    ListAdd(list, L"one");
    wchar_t buffer[8];
    RECT r{};
    for (WPARAM bad : {WPARAM(1), WPARAM(-1), WPARAM(1000)}) {
        EXPECT_EQ(SendMessageW(list, LB_GETTEXT, bad, reinterpret_cast<LPARAM>(buffer)), LB_ERR);
        EXPECT_EQ(SendMessageW(list, LB_GETTEXTLEN, bad, 0), LB_ERR);
        EXPECT_EQ(SendMessageW(list, LB_GETITEMDATA, bad, 0), LB_ERR);
        EXPECT_EQ(SendMessageW(list, LB_SETITEMDATA, bad, 1), LB_ERR);
        EXPECT_EQ(SendMessageW(list, LB_DELETESTRING, bad, 0), LB_ERR);
        EXPECT_EQ(SendMessageW(list, LB_GETSEL, bad, 0), LB_ERR);
        EXPECT_EQ(SendMessageW(list, LB_GETITEMRECT, bad, reinterpret_cast<LPARAM>(&r)), LB_ERR);
        EXPECT_EQ(SendMessageW(list, LB_SETTOPINDEX, bad, 0), LB_ERR);
    }
    EXPECT_EQ(SendMessageW(list, LB_SETCURSEL, 0, 0), 0);
    EXPECT_EQ(SendMessageW(list, LB_SETCURSEL, 5, 0), LB_ERR);
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), LB_ERR);
    EXPECT_EQ(SendMessageW(list, LB_GETTEXT, 0, 0), LB_ERR);  // no buffer
    // Single selection has no selection count; a multiple one has no current selection to set.
    EXPECT_EQ(SendMessageW(list, LB_GETSELCOUNT, 0, 0), LB_ERR);
    EXPECT_EQ(SendMessageW(list, LB_SETSEL, TRUE, 0), LB_ERR);
    DestroyWindow(list);
    EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 0);
}

TEST(ListBoxControl, ItemDataTopIndexExtentAndRects) {
    ControlParent parent;
    HWND list = parent.Make(L"ListBox", 0, 5, L"", 100, 3 * orv::kListItemHeight);
    for (const wchar_t* t : {L"a", L"b", L"c", L"d", L"e"}) ListAdd(list, t);
    EXPECT_EQ(SendMessageW(list, LB_SETITEMDATA, 2, 77), TRUE);
    EXPECT_EQ(SendMessageW(list, LB_GETITEMDATA, 2, 0), 77);
    EXPECT_EQ(SendMessageW(list, LB_SETTOPINDEX, 2, 0), LB_OKAY);
    EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), 2);
    RECT r{};
    SendMessageW(list, LB_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(r.top, orv::kListItemHeight);
    EXPECT_EQ(r.right, 100);
    EXPECT_EQ(SendMessageW(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(1, 1)), MAKELONG(2, 0));
    SendMessageW(list, LB_SETHORIZONTALEXTENT, 321, 0);
    EXPECT_EQ(SendMessageW(list, LB_GETHORIZONTALEXTENT, 0, 0), 321);
    int stops[] = {10, 40};
    EXPECT_EQ(SendMessageW(list, LB_SETTABSTOPS, 2, reinterpret_cast<LPARAM>(stops)), TRUE);
    EXPECT_EQ(SendMessageW(list, LB_INITSTORAGE, 10, 100), 15);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), 0);
}

TEST(ListBoxControl, ClickSelectsOnPressAndNotifiesOnRelease) {
    ControlParent parent;
    HWND list = parent.Make(L"ListBox", LBS_NOTIFY, 5);
    for (const wchar_t* t : {L"alpha", L"beta", L"gamma", L"gimel"}) ListAdd(list, t);
    ClickRow(list, 1);
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 1);
    ClickRow(list, 2, WM_LBUTTONDBLCLK);
    SendMessageW(list, WM_KEYDOWN, VK_DOWN, 0);
    SendMessageW(list, WM_KEYDOWN, VK_END, 0);
    SendMessageW(list, WM_KEYDOWN, VK_END, 0);  // already there: nothing changes
    SendMessageW(list, WM_CHAR, 'G', 0);        // the next entry beginning with g, wrapping
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(parent.TakeCodes(), (std::vector<WORD>{LBN_SETFOCUS, LBN_SELCHANGE, LBN_DBLCLK, LBN_SELCHANGE,
                                                     LBN_SELCHANGE, LBN_SELCHANGE}));
    // Without LBS_NOTIFY only the focus is told.
    HWND quiet = parent.Make(L"ListBox", 0, 6);
    ListAdd(quiet, L"x");
    ClickRow(quiet, 0);
    EXPECT_EQ(parent.commands, (std::vector<ControlParent::Command>{{5, LBN_KILLFOCUS}, {6, LBN_SETFOCUS}}));
    EXPECT_EQ(SendMessageW(quiet, LB_GETCURSEL, 0, 0), 0);
}

TEST(ListBoxControl, MultipleAndExtendedSelection) {
    ControlParent parent;
    HWND multi = parent.Make(L"ListBox", LBS_MULTIPLESEL, 5);
    for (const wchar_t* t : {L"a", L"b", L"c", L"d"}) ListAdd(multi, t);
    ClickRow(multi, 1);
    ClickRow(multi, 3);
    ClickRow(multi, 1);  // toggles off
    EXPECT_EQ(Selected(multi), std::vector<int>{3});
    SendMessageW(multi, WM_KEYDOWN, VK_DOWN, 0);  // moves the caret only
    SendMessageW(multi, WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_EQ(Selected(multi), (std::vector<int>{2, 3}));
    EXPECT_EQ(SendMessageW(multi, LB_GETCURSEL, 0, 0), 2);  // the caret
    EXPECT_EQ(SendMessageW(multi, LB_SETSEL, TRUE, -1), LB_OKAY);
    EXPECT_EQ(SendMessageW(multi, LB_GETSELCOUNT, 0, 0), 4);
    EXPECT_EQ(SendMessageW(multi, LB_SETCURSEL, 0, 0), LB_ERR);

    HWND extended = parent.Make(L"ListBox", LBS_EXTENDEDSEL, 6);
    for (const wchar_t* t : {L"a", L"b", L"c", L"d", L"e"}) ListAdd(extended, t);
    ClickRow(extended, 1);
    orv::SetKeyStateForTest(VK_SHIFT, true);
    ClickRow(extended, 3);
    orv::SetKeyStateForTest(VK_SHIFT, false);
    EXPECT_EQ(Selected(extended), (std::vector<int>{1, 2, 3}));
    orv::SetKeyStateForTest(VK_CONTROL, true);
    ClickRow(extended, 2);
    orv::SetKeyStateForTest(VK_CONTROL, false);
    EXPECT_EQ(Selected(extended), (std::vector<int>{1, 3}));
    ClickRow(extended, 4);
    EXPECT_EQ(Selected(extended), std::vector<int>{4});
    orv::ResetKeyStateForTest();
}

TEST(ListBoxControl, OwnerDrawnListAsksTheOwnerForTheHeightAndKeepsDataWithoutStrings) {
    ControlParent parent;
    HWND list = parent.Make(L"ListBox", LBS_OWNERDRAWFIXED, 5);
    EXPECT_EQ(parent.others, std::vector<UINT>{WM_MEASUREITEM});
    EXPECT_EQ(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0), 20);
    EXPECT_EQ(SendMessageW(list, LB_ADDSTRING, 0, 1234), 0);
    EXPECT_EQ(SendMessageW(list, LB_GETITEMDATA, 0, 0), 1234);
    EXPECT_EQ(SendMessageW(list, LB_FINDSTRING, static_cast<WPARAM>(-1), 1234), 0);
    EXPECT_EQ(SendMessageW(list, LB_GETTEXTLEN, 0, 0), LB_ERR);
    HWND strings = parent.Make(L"ListBox", LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, 6);
    ListAdd(strings, L"text");
    EXPECT_EQ(ListEntries(strings), std::vector<std::wstring>{L"text"});
}

// The scroll bar and the wheel move the top index, never past the last full page (the list is
// 80 pixels high: five rows of 16).
TEST(ListBoxControl, ScrollingAndTheWheelMoveTheTopIndex) {
    ControlParent parent;
    HWND list = parent.Make(L"ListBox", WS_VSCROLL, 5);
    for (int i = 0; i < 20; ++i) ListAdd(list, std::to_wstring(i).c_str());
    struct Step {
        const char* name;
        UINT msg;
        WPARAM wParam;
        LRESULT wantTop;
    } steps[] = {
        {"line down", WM_VSCROLL, SB_LINEDOWN, 1},
        {"page down", WM_VSCROLL, SB_PAGEDOWN, 6},
        {"thumb", WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 9), 9},
        {"wheel back", WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 12},
        {"bottom", WM_VSCROLL, SB_BOTTOM, 15},
        {"wheel back at the end", WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-2 * WHEEL_DELTA)), 15},
        {"line up", WM_VSCROLL, SB_LINEUP, 14},
        {"wheel forward", WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 11},
        {"page up", WM_VSCROLL, SB_PAGEUP, 6},
        {"top", WM_VSCROLL, SB_TOP, 0},
    };
    for (const Step& step : steps) {
        SendMessageW(list, step.msg, step.wParam, 0);
        EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), step.wantTop) << step.name;
    }
    // A top set beyond the last page stays until the list scrolls up.
    SendMessageW(list, LB_SETTOPINDEX, 19, 0);
    SendMessageW(list, WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), 19);
}

}  // namespace
