// The standard scroll bars of ordinary windows (SB_HORZ, SB_VERT): their state, when they are
// shown and enabled, and what a person's use of them sends the window.
#include <gtest/gtest.h>

#include <vector>

#include "control_parent.h"
#include "support/window_driver.h"

using orvtest::WindowDriver;

namespace {

// A window that records its WM_HSCROLL / WM_VSCROLL (message, code, thumb, lParam) and the
// track position GetScrollInfo answers while the message is handled.
struct ScrolledWindow {
    struct Scrolled {
        UINT msg;
        WORD code;
        WORD thumb;
        LPARAM from;
        int trackPos;
    };
    std::vector<Scrolled> scrolled;
    wintest::Handler handler = [this](HWND h, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
        if (msg == WM_HSCROLL || msg == WM_VSCROLL) {
            SCROLLINFO si{sizeof(si), SIF_TRACKPOS, 0, 0, 0, 0, 0};
            GetScrollInfo(lp ? reinterpret_cast<HWND>(lp) : h, lp ? SB_CTL : (msg == WM_VSCROLL ? SB_VERT : SB_HORZ), &si);
            scrolled.push_back({msg, LOWORD(wp), HIWORD(wp), lp, si.nTrackPos});
            return 0;
        }
        return DefWindowProcW(h, msg, wp, lp);
    };
    HWND hwnd;
    explicit ScrolledWindow(DWORD style)
        : hwnd(wintest::CreateHandlerWindow(&handler, nullptr, WS_OVERLAPPEDWINDOW | style, 0, L"Scrolled")) {}
    ~ScrolledWindow() { DestroyWindow(hwnd); }
    bool Has(LONG_PTR bit) const { return (GetWindowLongPtrW(hwnd, GWL_STYLE) & bit) != 0; }
};

TEST(WindowScrollBars, KeepRangePageAndPositionPerBar) {
    ScrolledWindow w(WS_VSCROLL);
    SCROLLINFO si{sizeof(si), SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(w.hwnd, SB_VERT, &si));
    EXPECT_EQ(si.nMin, 0);
    EXPECT_EQ(si.nMax, 100);
    EXPECT_EQ(si.nPos, 0);
    SCROLLINFO set{sizeof(set), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 49, 10, 45, 0};
    EXPECT_EQ(SetScrollInfo(w.hwnd, SB_VERT, &set, TRUE), 40);  // kept within max - (page - 1)
    EXPECT_EQ(SetScrollPos(w.hwnd, SB_VERT, 5, TRUE), 40);
    EXPECT_EQ(GetScrollPos(w.hwnd, SB_VERT), 5);
    // The horizontal bar is a bar of its own.
    ASSERT_TRUE(SetScrollRange(w.hwnd, SB_HORZ, 10, 20, FALSE));
    int lo = 0, hi = 0;
    ASSERT_TRUE(GetScrollRange(w.hwnd, SB_HORZ, &lo, &hi));
    EXPECT_EQ(std::make_pair(lo, hi), std::make_pair(10, 20));
    EXPECT_EQ(GetScrollPos(w.hwnd, SB_HORZ), 10);
    ASSERT_TRUE(GetScrollRange(w.hwnd, SB_VERT, &lo, &hi));
    EXPECT_EQ(std::make_pair(lo, hi), std::make_pair(0, 49));
}

TEST(WindowScrollBars, ShownWhileTheRangeExceedsThePage) {
    ScrolledWindow w(0);
    struct Case {
        int min, max;
        UINT page;
        UINT mask;
        bool shown;
        bool disabled;
    };
    const std::vector<Case> cases{
        {0, 99, 10, SIF_RANGE | SIF_PAGE, true, false},
        {0, 9, 10, SIF_RANGE | SIF_PAGE, false, false},   // everything fits
        {0, 9, 10, SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL, true, true},
        {0, 50, 0, SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL, true, false},
        {5, 5, 0, SIF_RANGE | SIF_PAGE, false, false},    // an empty range
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCROLLINFO si{sizeof(si), c.mask, c.min, c.max, c.page, 0, 0};
        SetScrollInfo(w.hwnd, SB_HORZ, &si, TRUE);
        EXPECT_EQ(w.Has(WS_HSCROLL), c.shown) << i;
        EXPECT_EQ(WindowDriver::Scroll(w.hwnd, SB_HORZ, SB_LINEDOWN), c.shown && !c.disabled) << i;
    }
    EXPECT_FALSE(w.Has(WS_VSCROLL));
    ASSERT_TRUE(ShowScrollBar(w.hwnd, SB_BOTH, TRUE));
    EXPECT_TRUE(w.Has(WS_HSCROLL) && w.Has(WS_VSCROLL));
    ASSERT_TRUE(ShowScrollBar(w.hwnd, SB_VERT, FALSE));
    EXPECT_FALSE(w.Has(WS_VSCROLL));
    EXPECT_TRUE(w.Has(WS_HSCROLL));
}

TEST(WindowScrollBars, APersonsUseSendsTheCodeThenTheEnd) {
    ScrolledWindow w(WS_VSCROLL | WS_HSCROLL);
    SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 200, 20, 30, 0};
    SetScrollInfo(w.hwnd, SB_VERT, &si, TRUE);
    struct Case {
        int bar;
        WORD code;
        int thumb;
        UINT msg;
        WORD high;
        int trackPos;  // as GetScrollInfo answers while the window handles the code
    };
    const std::vector<Case> cases{
        {SB_VERT, SB_LINEDOWN, 0, WM_VSCROLL, 0, 30},
        {SB_VERT, SB_PAGEUP, 0, WM_VSCROLL, 0, 30},
        {SB_VERT, SB_THUMBTRACK, 120, WM_VSCROLL, 120, 120},
        {SB_VERT, SB_THUMBPOSITION, 999, WM_VSCROLL, 200, 200},  // the thumb stops at the end
        {SB_HORZ, SB_BOTTOM, 0, WM_HSCROLL, 0, 0},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        w.scrolled.clear();
        ASSERT_TRUE(WindowDriver::Scroll(w.hwnd, c.bar, c.code, c.thumb)) << i;
        ASSERT_EQ(w.scrolled.size(), 2u) << i;
        EXPECT_EQ(w.scrolled[0].msg, c.msg) << i;
        EXPECT_EQ(w.scrolled[0].code, c.code) << i;
        EXPECT_EQ(w.scrolled[0].thumb, c.high) << i;
        EXPECT_EQ(w.scrolled[0].from, 0) << i;
        EXPECT_EQ(w.scrolled[0].trackPos, c.trackPos) << i;
        EXPECT_EQ(w.scrolled[1].code, SB_ENDSCROLL) << i;
    }
    // The window moves the bar itself; the bar does not move on its own.
    EXPECT_EQ(GetScrollPos(w.hwnd, SB_VERT), 30);
}

TEST(WindowScrollBars, DisabledArrowsTakeNothing) {
    ScrolledWindow w(WS_VSCROLL);
    EXPECT_TRUE(EnableScrollBar(w.hwnd, SB_VERT, ESB_DISABLE_UP));
    EXPECT_FALSE(EnableScrollBar(w.hwnd, SB_VERT, ESB_DISABLE_UP));  // already so
    EXPECT_FALSE(WindowDriver::Scroll(w.hwnd, SB_VERT, SB_LINEUP));
    EXPECT_FALSE(WindowDriver::Scroll(w.hwnd, SB_VERT, SB_TOP));
    EXPECT_TRUE(WindowDriver::Scroll(w.hwnd, SB_VERT, SB_LINEDOWN));
    EXPECT_TRUE(WindowDriver::Scroll(w.hwnd, SB_VERT, SB_THUMBTRACK, 3));
    EXPECT_TRUE(EnableScrollBar(w.hwnd, SB_BOTH, ESB_DISABLE_BOTH));
    EXPECT_FALSE(WindowDriver::Scroll(w.hwnd, SB_VERT, SB_THUMBTRACK, 3));
    EXPECT_TRUE(EnableScrollBar(w.hwnd, SB_VERT, ESB_ENABLE_BOTH));
    EXPECT_EQ(w.scrolled.size(), 4u);
}

TEST(WindowScrollBars, ScrollBarControlThroughTheSameActions) {
    wintest::ControlParent parent;
    HWND bar = parent.Make(L"ScrollBar", SBS_VERT, 31);
    EXPECT_TRUE(WindowDriver::Scroll(bar, SB_CTL, SB_PAGEDOWN));
    EnableWindow(bar, FALSE);
    EXPECT_FALSE(WindowDriver::Scroll(bar, SB_CTL, SB_PAGEDOWN));
    ASSERT_TRUE(ShowScrollBar(bar, SB_CTL, FALSE));
    EXPECT_FALSE(IsWindowVisible(bar));
}

TEST(WindowScrollBars, BadWindowsAndBarsGiveErrors) {
    ScrolledWindow w(0);
    HWND gone = wintest::CreateHandlerWindow(&w.handler);
    DestroyWindow(gone);
    SCROLLINFO si{sizeof(si), SIF_ALL, 0, 10, 0, 0, 0};
    SetLastError(0);
    EXPECT_EQ(SetScrollInfo(gone, SB_VERT, &si, TRUE), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_FALSE(GetScrollInfo(w.hwnd, SB_VERT, &si));  // never had one
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_SCROLLBARS));
    EXPECT_EQ(GetScrollPos(w.hwnd, SB_HORZ), 0);
    EXPECT_FALSE(GetScrollInfo(w.hwnd, 7, &si));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(GetScrollInfo(w.hwnd, SB_CTL, &si));  // not a scroll bar control
    EXPECT_FALSE(ShowScrollBar(gone, SB_VERT, TRUE));
    EXPECT_FALSE(ShowScrollBar(w.hwnd, 9, TRUE));
    EXPECT_FALSE(EnableScrollBar(gone, SB_VERT, ESB_DISABLE_BOTH));
    EXPECT_FALSE(SetScrollInfo(w.hwnd, SB_VERT, nullptr, TRUE));
    EXPECT_FALSE(WindowDriver::Scroll(gone, SB_VERT, SB_LINEUP));
    EXPECT_FALSE(WindowDriver::Scroll(w.hwnd, SB_VERT, SB_LINEUP));
}

}  // namespace
