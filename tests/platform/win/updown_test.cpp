// The up-down control with its buddy, the trackbar and the scroll bar: their positions and
// what a person's clicks and keys send to the parent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "uithread.h"
#include "win/commctrl.h"
#include "win/winuser.h"

namespace {

// A parent that records WM_NOTIFY UDN_DELTAPOS (and refuses it when told) and scroll messages.
class SpinParent {
public:
    SpinParent() { m_hwnd = wintest::CreateHandlerWindow(&m_handler, nullptr, WS_OVERLAPPEDWINDOW, 0, L"Spin"); }
    ~SpinParent() { DestroyWindow(m_hwnd); }
    HWND Make(const wchar_t* cls, DWORD style, int id, int x, int width, const wchar_t* text = L"") {
        return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, 10, width, 20, m_hwnd,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    }
    HWND m_hwnd = nullptr;
    bool refuse = false;
    std::vector<std::string> log;

private:
    wintest::Handler m_handler = [this](HWND hw, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
        if (msg == WM_NOTIFY) {
            auto* nm = reinterpret_cast<NMUPDOWN*>(lp);
            if (nm->hdr.code == UDN_DELTAPOS) {
                log.push_back("delta " + std::to_string(nm->iPos) + " " + std::to_string(nm->iDelta));
                return refuse ? 1 : 0;
            }
        }
        if (msg == WM_VSCROLL || msg == WM_HSCROLL)
            log.push_back(std::string(msg == WM_VSCROLL ? "v " : "h ") + std::to_string(LOWORD(wp)) + " " +
                          std::to_string(static_cast<SHORT>(HIWORD(wp))));
        return DefWindowProcW(hw, msg, wp, lp);
    };
};

std::wstring SpinText(HWND h) {
    wchar_t buffer[64] = {};
    GetWindowTextW(h, buffer, 64);
    return buffer;
}

void ClickUpper(HWND spin) { SendMessageW(spin, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 1)); }
void ClickLower(HWND spin) { SendMessageW(spin, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 18)); }

TEST(UpDownControl, RefusedDeltaLeavesTheBuddysValueAcceptedOneMovesIt) {
    SpinParent parent;
    HWND edit = parent.Make(L"Edit", 0, 355, 0, 100, L"998");
    HWND spin = parent.Make(UPDOWN_CLASSW, UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS, 356, 0, 16);
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(spin, UDM_GETBUDDY, 0, 0)), edit);
    // Placed inside the buddy's right edge, the buddy narrowed.
    RECT e{}, s{};
    GetWindowRect(edit, &e);
    GetWindowRect(spin, &s);
    MapWindowPoints(nullptr, GetParent(spin), reinterpret_cast<LPPOINT>(&e), 2);
    MapWindowPoints(nullptr, GetParent(spin), reinterpret_cast<LPPOINT>(&s), 2);
    EXPECT_EQ(e.right - e.left, 84);
    EXPECT_EQ(s.left, 84);
    EXPECT_EQ(s.right, 100);
    EXPECT_EQ(SendMessageW(spin, UDM_GETRANGE, 0, 0), MAKELONG(0, 100));  // 100..0 at creation
    SendMessageW(spin, UDM_SETRANGE32, 0, 5000);
    parent.refuse = true;
    ClickUpper(spin);
    EXPECT_EQ(SpinText(edit), L"998");
    parent.refuse = false;
    ClickUpper(spin);
    SendMessageW(edit, WM_KEYDOWN, VK_UP, 0);  // the buddy's arrow keys step the control
    EXPECT_EQ(SpinText(edit), L"1,000");
    BOOL bad = TRUE;
    EXPECT_EQ(SendMessageW(spin, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&bad)), 1000);
    EXPECT_FALSE(bad);
    EXPECT_EQ(parent.log, (std::vector<std::string>{"delta 998 1", "delta 998 1", "v 4 999", "delta 999 1", "v 4 1000"}));
    SetWindowTextW(edit, L"abc");
    EXPECT_EQ(HIWORD(SendMessageW(spin, UDM_GETPOS, 0, 0)), 1);  // not a number
}

TEST(UpDownControl, RangeEndsStopOrWrap) {
    SpinParent parent;
    HWND stop = parent.Make(UPDOWN_CLASSW, 0, 1, 0, 16);
    HWND wrap = parent.Make(UPDOWN_CLASSW, UDS_WRAP, 2, 20, 16);
    for (HWND h : {stop, wrap}) {
        SendMessageW(h, UDM_SETRANGE32, 1, 3);
        EXPECT_EQ(SendMessageW(h, UDM_SETPOS32, 0, 9), 1);  // clamped to 3; answers the old (clamped 1)
        ClickUpper(h);
    }
    EXPECT_EQ(SendMessageW(stop, UDM_GETPOS32, 0, 0), 3);
    EXPECT_EQ(SendMessageW(wrap, UDM_GETPOS32, 0, 0), 1);
    ClickLower(wrap);
    EXPECT_EQ(SendMessageW(wrap, UDM_GETPOS32, 0, 0), 3);
    int lower = 0, upper = 0;
    SendMessageW(wrap, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower), reinterpret_cast<LPARAM>(&upper));
    EXPECT_EQ(std::make_pair(lower, upper), std::make_pair(1, 3));
}

TEST(TrackbarControl, KeysMoveByLineAndPageAndTellTheParent) {
    SpinParent parent;
    HWND bar = parent.Make(TRACKBAR_CLASSW, 0, 3, 0, 100);
    SendMessageW(bar, TBM_SETRANGE, TRUE, MAKELONG(0, 50));
    SendMessageW(bar, TBM_SETPOS, TRUE, 70);
    EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 50);
    EXPECT_EQ(SendMessageW(bar, TBM_SETPAGESIZE, 0, 10), 20);
    EXPECT_EQ(SendMessageW(bar, TBM_GETLINESIZE, 0, 0), 1);
    SendMessageW(bar, WM_KEYDOWN, VK_PRIOR, 0);
    SendMessageW(bar, WM_KEYDOWN, VK_LEFT, 0);
    SendMessageW(bar, WM_KEYDOWN, VK_HOME, 0);
    EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 0);
    EXPECT_EQ(parent.log, (std::vector<std::string>{"h 2 0", "h 8 0", "h 0 0", "h 8 0", "h 6 0", "h 8 0"}));
}

TEST(ScrollBarControl, InfoIsClampedAndKeysAskTheParentToScroll) {
    SpinParent parent;
    HWND bar = parent.Make(L"ScrollBar", SBS_VERT, 4, 0, 16);
    SCROLLINFO si{sizeof(si), SIF_ALL, 0, 99, 10, 95, 0};
    EXPECT_EQ(SetScrollInfo(bar, SB_CTL, &si, TRUE), 90);  // the last page starts at 90
    SCROLLINFO got{sizeof(got), SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(bar, SB_CTL, &got));
    EXPECT_EQ(got.nPage, 10u);
    EXPECT_EQ(got.nPos, 90);
    EXPECT_EQ(SetScrollPos(bar, SB_CTL, -5, TRUE), 90);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 0);
    EXPECT_TRUE(SetScrollRange(bar, SB_CTL, 10, 20, TRUE));
    int mn = 0, mx = 0;
    EXPECT_TRUE(GetScrollRange(bar, SB_CTL, &mn, &mx));
    EXPECT_EQ(std::make_pair(mn, mx), std::make_pair(10, 20));
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 10);
    EXPECT_FALSE(GetScrollInfo(parent.m_hwnd, SB_CTL, &got));  // not a scroll bar
    EXPECT_FALSE(GetScrollInfo(bar, SB_VERT, &got));
    SendMessageW(bar, WM_KEYDOWN, VK_NEXT, 0);
    EXPECT_EQ(parent.log, (std::vector<std::string>{"v 3 0", "v 8 0"}));
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 10);  // the parent moves it
}

}  // namespace
