// The tab control: tabs and the selection, a person's picks that the parent may refuse, the
// scroll arrows of a single line and the rows of a multi-line control.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "notify_parent.h"
#include "win/commctrl.h"

namespace {

using wintest::NotifyParent;

int TabAdd(HWND tab, int at, const wchar_t* text) {
    TCITEMW item{};
    item.mask = TCIF_TEXT | TCIF_PARAM;
    item.pszText = const_cast<wchar_t*>(text);
    item.lParam = at * 10;
    return static_cast<int>(SendMessageW(tab, TCM_INSERTITEMW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&item)));
}

RECT TabRect(HWND tab, int index) {
    RECT r{};
    SendMessageW(tab, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    return r;
}

void TabClick(HWND tab, int index) {
    RECT r = TabRect(tab, index);
    LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    SendMessageW(tab, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(tab, WM_LBUTTONUP, 0, at);
}

TEST(TabControl, TabsAndSelectionAnswerAsDocumentedWithoutNotifying) {
    NotifyParent parent;
    HWND tab = parent.Make(WC_TABCONTROLW, 0, 12320, 400, 200);
    struct Case {
        const char* what;
        UINT msg;
        WPARAM wParam;
        LRESULT answer;
        int selectedAfter;
        int countAfter;
    };
    EXPECT_EQ(TabAdd(tab, 0, L"General"), 0);
    EXPECT_EQ(TabAdd(tab, 5, L"Options"), 1);  // past the end: appended
    EXPECT_EQ(TabAdd(tab, 1, L"Advanced"), 1);
    EXPECT_EQ(TabAdd(tab, -1, L"Bad"), -1);
    const std::vector<Case> cases = {
        {"nothing selected at first", TCM_GETCURSEL, 0, -1, -1, 3},
        {"select", TCM_SETCURSEL, 2, -1, 2, 3},
        {"select again answers the old one", TCM_SETCURSEL, 1, 2, 1, 3},
        {"out of range keeps the selection", TCM_SETCURSEL, 7, -1, 1, 3},
        {"delete before the selection", TCM_DELETEITEM, 0, TRUE, 0, 2},
        {"delete out of range", TCM_DELETEITEM, 9, FALSE, 0, 2},
        {"delete the selection", TCM_DELETEITEM, 0, TRUE, -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SendMessageW(tab, c.msg, c.wParam, 0), c.answer);
        EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), c.selectedAfter);
        EXPECT_EQ(SendMessageW(tab, TCM_GETITEMCOUNT, 0, 0), c.countAfter);
    }
    wchar_t text[16] = {};
    TCITEMW item{};
    item.mask = TCIF_TEXT | TCIF_PARAM;
    item.pszText = text;
    item.cchTextMax = 16;
    EXPECT_TRUE(SendMessageW(tab, TCM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    EXPECT_EQ(std::wstring(text), L"Options");
    EXPECT_EQ(item.lParam, 50);
    EXPECT_FALSE(SendMessageW(tab, TCM_GETITEMW, 3, reinterpret_cast<LPARAM>(&item)));
    EXPECT_FALSE(SendMessageW(tab, TCM_GETITEMRECT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&item)));
    EXPECT_TRUE(parent.Take().empty());
}

TEST(TabControl, PersonsPickAsksTheParentWhichMayRefuse) {
    NotifyParent parent;
    HWND tab = parent.Make(WC_TABCONTROLW, 0, 12320, 400, 200);
    for (int i = 0; i < 3; ++i) TabAdd(tab, i, (L"Page " + std::to_wstring(i)).c_str());
    SendMessageW(tab, TCM_SETCURSEL, 0, 0);
    parent.answers[TCN_SELCHANGING] = 1;
    TabClick(tab, 2);
    EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(parent.Take(), (std::vector<UINT>{TCN_SELCHANGING, NM_CLICK}));
    parent.answers.clear();
    TabClick(tab, 2);
    EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(parent.Take(), (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGE, NM_CLICK}));
    TabClick(tab, 2);  // the selected tab: only the click
    EXPECT_EQ(parent.Take(), (std::vector<UINT>{NM_CLICK}));
    SendMessageW(tab, WM_KEYDOWN, VK_LEFT, 0);
    EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(parent.Take(), (std::vector<UINT>{TCN_KEYDOWN, TCN_SELCHANGING, TCN_SELCHANGE}));
}

TEST(TabControl, SingleLineGetsScrollArrowsWhenTabsDoNotFitAndMultiLineWraps) {
    NotifyParent parent;
    // Each tab "Tab n" is 5 characters: 5 * 6 + 2 * 6 = 42 pixels; eight of them make 336.
    HWND tab = parent.Make(WC_TABCONTROLW, 0, 12320, 200, 100);
    for (int i = 0; i < 8; ++i) TabAdd(tab, i, (L"Tab " + std::to_wstring(i)).c_str());
    HWND arrows = GetDlgItem(tab, 1);
    ASSERT_NE(arrows, nullptr);
    wchar_t cls[32] = {};
    GetClassNameW(arrows, cls, 32);
    EXPECT_EQ(std::wstring(cls), UPDOWN_CLASSW);
    EXPECT_TRUE(IsWindowVisible(arrows));
    EXPECT_EQ(SendMessageW(tab, TCM_GETROWCOUNT, 0, 0), 1);
    EXPECT_EQ(TabRect(tab, 1).left, 42);
    // A step of the arrows shows the tabs from the next one on.
    SendMessageW(arrows, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(orv::kTabArrowsWidth - 2, 5));
    EXPECT_EQ(TabRect(tab, 1).left, 0);
    EXPECT_EQ(TabRect(tab, 0).right, 0);
    // Wide enough for every tab: the arrows go and the first tab shows again.
    MoveWindow(tab, 0, 0, 400, 100, FALSE);
    EXPECT_EQ(TabRect(tab, 0).left, 0);
    EXPECT_FALSE(IsWindowVisible(arrows));

    HWND multi = parent.Make(WC_TABCONTROLW, TCS_MULTILINE, 12321, 100, 100);
    for (int i = 0; i < 5; ++i) TabAdd(multi, i, (L"Tab " + std::to_wstring(i)).c_str());
    EXPECT_EQ(SendMessageW(multi, TCM_GETROWCOUNT, 0, 0), 3);  // two tabs of 42 to a row of 100
    EXPECT_EQ(GetDlgItem(multi, 1), nullptr);
    EXPECT_EQ(TabRect(multi, 2).top, orv::kTabHeight);
    RECT area{0, 0, 100, 100};
    SendMessageW(multi, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    EXPECT_EQ(area.top, 3 * orv::kTabHeight + orv::kTabBorder);
    SendMessageW(multi, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&area));
    EXPECT_EQ(area.top, 0);
    EXPECT_EQ(area.right, 100);
    TCHITTESTINFO hit{{20, 2 * orv::kTabHeight + 3}, 0};
    EXPECT_EQ(SendMessageW(multi, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 4);
    EXPECT_EQ(hit.flags, static_cast<UINT>(TCHT_ONITEM));
    hit.pt = POINT{50, 2 * orv::kTabHeight + 3};
    EXPECT_EQ(SendMessageW(multi, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), -1);
    EXPECT_EQ(hit.flags, static_cast<UINT>(TCHT_NOWHERE));
}

}  // namespace
