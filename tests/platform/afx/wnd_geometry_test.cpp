// CWnd's geometry members: coordinates, placement, the frame of its styles, centring,
// redrawing switched off, and a message sent to every descendant.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afx/afxwin.h"

namespace wnd_geometry_test {

const UINT kAsk = RegisterWindowMessageW(L"WM_AFX_GEOMETRY_TEST_ASK");

// Records, in a list shared by a tree of windows, each window's id when it hears kAsk.
class CListeningWnd : public CWnd {
public:
    explicit CListeningWnd(std::vector<int>* heard) : m_heard(heard) {}
    BOOL Make(CWnd* parent, int id, int x, int y, DWORD style = WS_CHILD | WS_VISIBLE) {
        RECT r{x, y, x + 100, y + 60};
        return Create(nullptr, L"", style, r, parent, static_cast<UINT>(id));
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == kAsk) {
            m_heard->push_back(GetDlgCtrlID());
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }

private:
    std::vector<int>* m_heard;
};

// A top-level window with two children; the first has a child, which has a child, and one
// plain window (no CWnd) hangs under the second.
class DescendantTree : public ::testing::Test {
protected:
    void SetUp() override {
        RECT r{100, 50, 500, 350};
        ASSERT_TRUE(top.CreateEx(0, nullptr, L"Top", WS_OVERLAPPEDWINDOW, r, nullptr, 0));
        ASSERT_TRUE(first.Make(&top, 1, 0, 0));
        ASSERT_TRUE(second.Make(&top, 2, 0, 100));
        ASSERT_TRUE(firstChild.Make(&first, 11, 5, 5));
        ASSERT_TRUE(firstGrandChild.Make(&firstChild, 111, 5, 5));
        plain = ::CreateWindowExW(0, L"Static", L"", WS_CHILD, 0, 0, 10, 10, second.GetSafeHwnd(),
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(21)), nullptr, nullptr);
        ASSERT_NE(plain, nullptr);
    }
    void TearDown() override { top.DestroyWindow(); }
    std::vector<int> heard;
    CListeningWnd top{&heard}, first{&heard}, second{&heard}, firstChild{&heard}, firstGrandChild{&heard};
    HWND plain = nullptr;
};

TEST_F(DescendantTree, SendMessageToDescendantsReachesEveryDescendantOrOnlyTheChildren) {
    const struct {
        BOOL deep;
        BOOL onlyPerm;
        std::vector<int> expected;
    } cases[] = {
        {TRUE, FALSE, {1, 11, 111, 2}},  // each window before its own children; the plain one heard it too
        {FALSE, FALSE, {1, 2}},
        {TRUE, TRUE, {1, 11, 111, 2}},
    };
    // The plain window hears through its class procedure: count it apart.
    static int plainHeard = 0;
    static WNDPROC plainProc = nullptr;
    plainHeard = 0;
    plainProc = reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(
        plain, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
            if (m == kAsk) ++plainHeard;
            return ::CallWindowProcW(plainProc, h, m, w, l);
        })));
    const int plainExpected[] = {1, 0, 0};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        heard.clear();
        plainHeard = 0;
        top.SendMessageToDescendants(kAsk, 0, 0, cases[i].deep, cases[i].onlyPerm);
        EXPECT_EQ(heard, cases[i].expected) << "case " << i;
        EXPECT_EQ(plainHeard, plainExpected[i]) << "case " << i;
    }
    ::SetWindowLongPtrW(plain, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(plainProc));
}

TEST_F(DescendantTree, PointsAndRectanglesMoveBetweenWindowsAndTheScreen) {
    POINT origin{0, 0};
    firstGrandChild.ClientToScreen(&origin);
    // The top's client origin (sizing frame and caption), then 0, 0 + 5, 5 + 5, 5.
    const int x = 100 + GetSystemMetrics(SM_CXFRAME) + 10;
    const int y = 50 + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) + 10;
    EXPECT_EQ(origin.x, x);
    EXPECT_EQ(origin.y, y);
    RECT r{0, 0, 10, 10};
    firstGrandChild.ClientToScreen(&r);
    EXPECT_EQ(r.left, x);
    EXPECT_EQ(r.bottom, y + 10);
    top.ScreenToClient(&r);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 10);
    RECT s{1, 2, 3, 4};
    firstGrandChild.MapWindowPoints(&first, &s);
    EXPECT_EQ(s.left, 11);
    EXPECT_EQ(s.top, 12);
    POINT p[2] = {{0, 0}, {1, 1}};
    second.MapWindowPoints(nullptr, p, 2);  // to the screen
    EXPECT_EQ(p[1].y, 50 + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) + 100 + 1);
}

TEST_F(DescendantTree, PlacementRoundTripsAndCalcWindowRectAddsTheFrame) {
    WINDOWPLACEMENT wp{};
    wp.length = sizeof(wp);
    ASSERT_TRUE(top.GetWindowPlacement(&wp));
    EXPECT_EQ(wp.rcNormalPosition.left, 100);
    wp.rcNormalPosition = RECT{10, 10, 210, 110};
    wp.showCmd = SW_SHOWMAXIMIZED;
    ASSERT_TRUE(top.SetWindowPlacement(&wp));
    WINDOWPLACEMENT back{};
    back.length = sizeof(back);
    ASSERT_TRUE(top.GetWindowPlacement(&back));
    EXPECT_EQ(back.showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
    EXPECT_EQ(back.rcNormalPosition.right, 210);
    EXPECT_TRUE(top.IsZoomed());

    // The client rectangle grown by the frame gives the window rectangle back.
    RECT client{};
    top.GetClientRect(&client);
    top.ClientToScreen(&client);
    top.CalcWindowRect(&client);
    RECT window{};
    top.GetWindowRect(&window);
    EXPECT_EQ(client.left, window.left);
    EXPECT_EQ(client.top, window.top);
    EXPECT_EQ(client.right, window.right);
    EXPECT_EQ(client.bottom, window.bottom);
    // With the scroll bars outside.
    top.ModifyStyle(0, WS_VSCROLL);
    top.GetClientRect(&client);
    top.ClientToScreen(&client);
    top.CalcWindowRect(&client, CWnd::adjustOutside);
    EXPECT_EQ(client.right, window.right);
}

TEST_F(DescendantTree, CenterWindowCentresOverTheParentOrTheScreen) {
    second.CenterWindow();
    RECT me{}, over{};
    second.GetWindowRect(&me);
    top.GetWindowRect(&over);
    EXPECT_EQ((me.left + me.right) / 2, (over.left + over.right) / 2);
    EXPECT_EQ((me.top + me.bottom) / 2, (over.top + over.bottom) / 2);
    top.CenterWindow();
    top.GetWindowRect(&over);
    EXPECT_EQ((over.left + over.right) / 2, GetSystemMetrics(SM_CXSCREEN) / 2);
    EXPECT_EQ((over.top + over.bottom) / 2, GetSystemMetrics(SM_CYSCREEN) / 2);
}

TEST_F(DescendantTree, SetRedrawFalseKeepsTheWindowFromBeingInvalidated) {
    RECT r{};
    first.Invalidate();
    EXPECT_TRUE(first.GetUpdateRect(&r));
    first.SetRedraw(FALSE);
    EXPECT_FALSE(first.GetUpdateRect(&r));
    first.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
    firstChild.Invalidate();
    EXPECT_FALSE(first.GetUpdateRect(&r));
    EXPECT_FALSE(firstChild.GetUpdateRect(&r));
    first.SetRedraw(TRUE);
    first.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
    EXPECT_TRUE(first.GetUpdateRect(&r));
    EXPECT_TRUE(firstGrandChild.GetUpdateRect(&r));
    first.RedrawWindow(nullptr, nullptr, RDW_VALIDATE | RDW_ALLCHILDREN);
    EXPECT_FALSE(firstGrandChild.GetUpdateRect(&r));
}

TEST_F(DescendantTree, ScrollWindowTakesTheChildrenAlong) {
    top.ScrollWindow(0, 30);
    RECT r{};
    second.GetWindowRect(&r);
    top.ScreenToClient(&r);
    EXPECT_EQ(r.top, 130);
    POINT caret = CWnd::GetCaretPos();
    EXPECT_EQ(caret.x, 0);
}

}  // namespace wnd_geometry_test
