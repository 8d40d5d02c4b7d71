// Window geometry: the frame around the client area, screen and client coordinates, system
// metrics, placement, positions changed together, updating, scrolling and the caret.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "base/winerror.h"
#include "uithread.h"
#include "win/gdi.h"
#include "win/geometry.h"
#include "win/winuser.h"

namespace geometry_test {

// A window of a plain class at (x, y, width, height) (a child when `parent` is given).
HWND MakeWindow(DWORD style, DWORD exStyle, int x, int y, int width, int height, HWND parent = nullptr,
                const wchar_t* cls = L"Static") {
    return CreateWindowExW(exStyle, cls, L"", style, x, y, width, height, parent, nullptr, nullptr, nullptr);
}

RECT WindowRectOf(HWND h) {
    RECT r{};
    GetWindowRect(h, &r);
    return r;
}

RECT ClientRectOf(HWND h) {
    RECT r{};
    GetClientRect(h, &r);
    return r;
}

POINT ClientOriginOnScreen(HWND h) {
    POINT p{0, 0};
    ClientToScreen(h, &p);
    return p;
}

// A rectangle of a child in its parent's client coordinates.
RECT PlaceInParent(HWND child) {
    RECT r = WindowRectOf(child);
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<LPPOINT>(&r), 2);
    return r;
}

std::string Show(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// ---------------------------------------------------------------------------------------
// The frame.

struct FrameCase {
    const char* name;
    const wchar_t* cls;
    DWORD style;
    DWORD exStyle;
    int clientWidth, clientHeight;  // of a 300 x 200 window at (100, 50)
    int originX, originY;           // the client origin on the screen
    bool scrollBars;                // the frame has scroll bars, which AdjustWindowRectEx leaves out
};

TEST(WindowFrame, TheStylesFrameTheClientAreaAndAdjustWindowRectExGivesTheWindowBack) {
    const FrameCase cases[] = {
        {"plain popup", L"Static", WS_POPUP, 0, 300, 200, 100, 50, false},
        {"thin border", L"Static", WS_POPUP | WS_BORDER, 0, 298, 198, 101, 51, false},
        {"caption", L"Static", WS_POPUP | WS_CAPTION, 0, 294, 172, 103, 75, false},
        {"overlapped window", L"Static", WS_OVERLAPPEDWINDOW, 0, 292, 170, 104, 76, false},
        {"modal frame", L"Static", WS_POPUP, WS_EX_DLGMODALFRAME, 294, 194, 103, 53, false},
        {"client edge in a border", L"Static", WS_POPUP | WS_BORDER, WS_EX_CLIENTEDGE, 294, 194, 103, 53, false},
        {"window edge alone", L"Static", WS_POPUP, WS_EX_WINDOWEDGE, 300, 200, 100, 50, false},
        {"both scroll bars", L"Static", WS_POPUP | WS_VSCROLL | WS_HSCROLL, 0, 283, 183, 100, 50, true},
        {"caption, edge, scroll bar", L"Static", WS_POPUP | WS_CAPTION | WS_VSCROLL, WS_EX_CLIENTEDGE, 273, 168, 105, 77,
         true},
        {"dialog with a modal frame", L"#32770", WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 294, 172, 103, 75, false},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.name);
        HWND h = MakeWindow(c.style, c.exStyle, 100, 50, 300, 200, nullptr, c.cls);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(Show(WindowRectOf(h)), "100,50,400,250");
        EXPECT_EQ(Show(ClientRectOf(h)), Show(RECT{0, 0, c.clientWidth, c.clientHeight}));
        POINT origin = ClientOriginOnScreen(h);
        EXPECT_EQ(origin.x, c.originX);
        EXPECT_EQ(origin.y, c.originY);
        // The client rectangle in screen coordinates, grown by the frame of the same styles.
        RECT r{c.originX, c.originY, c.originX + c.clientWidth, c.originY + c.clientHeight};
        const DWORD exStyle = static_cast<DWORD>(GetWindowLongPtrW(h, GWL_EXSTYLE));
        ASSERT_TRUE(AdjustWindowRectEx(&r, c.style, FALSE, exStyle));
        const int bars = c.scrollBars ? GetSystemMetrics(SM_CXVSCROLL) : 0;
        EXPECT_EQ(Show(r), Show(RECT{100, 50, 400 - bars, 250 - ((c.style & WS_HSCROLL) ? bars : 0)}));
        DestroyWindow(h);
    }
}

TEST(WindowFrame, AComboBoxLeavesItsScrollStylesToItsList) {
    HWND parent = MakeWindow(WS_POPUP, 0, 0, 0, 300, 200);
    HWND combo = MakeWindow(WS_CHILD | WS_VSCROLL | WS_HSCROLL | CBS_DROPDOWNLIST, 0, 10, 10, 120, 100, parent,
                            L"ComboBox");
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(Show(ClientRectOf(combo)), "0,0,120,100");
    DestroyWindow(parent);
}

TEST(WindowFrame, AdjustWindowRectAddsTheMenuBarAndRefusesNoRectangle) {
    RECT r{0, 0, 100, 100};
    ASSERT_TRUE(AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, TRUE));
    const int frame = GetSystemMetrics(SM_CXFRAME);
    EXPECT_EQ(Show(r), Show(RECT{-frame, -frame - GetSystemMetrics(SM_CYCAPTION) - GetSystemMetrics(SM_CYMENU),
                                 100 + frame, 100 + frame}));
    SetLastError(0);
    EXPECT_FALSE(AdjustWindowRectEx(nullptr, WS_CAPTION, FALSE, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// The frame follows the style: a scroll bar shown or a caption taken away changes the client
// area at once, and a window that answers WM_NCCALCSIZE itself keeps its own frame.
LRESULT WideFrameProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCALCSIZE) {
        auto* r = reinterpret_cast<RECT*>(lParam);
        *r = RECT{r->left + 10, r->top + 10, r->right - 10, r->bottom - 10};
        return 0;
    }
    return DefWindowProcW(h, msg, wParam, lParam);
}

TEST(WindowFrame, TheClientAreaFollowsStyleChangesAndAWindowsOwnNcCalcSize) {
    HWND h = MakeWindow(WS_POPUP | WS_CAPTION, 0, 0, 0, 300, 200);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(ClientRectOf(h).right, 294);
    ShowScrollBar(h, SB_VERT, TRUE);
    EXPECT_EQ(ClientRectOf(h).right, 294 - GetSystemMetrics(SM_CXVSCROLL));
    ShowScrollBar(h, SB_VERT, FALSE);
    SetWindowLongPtrW(h, GWL_STYLE, WS_POPUP);
    EXPECT_EQ(Show(ClientRectOf(h)), "0,0,300,200");
    MoveWindow(h, 0, 0, 10, 10, FALSE);
    SetWindowLongPtrW(h, GWL_STYLE, WS_POPUP | WS_CAPTION);
    EXPECT_EQ(Show(ClientRectOf(h)), "0,0,4,0");  // never negative
    DestroyWindow(h);

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = WideFrameProc;
    wc.lpszClassName = L"OrvGeometryWideFrame";
    RegisterClassExW(&wc);
    HWND own = MakeWindow(WS_POPUP | WS_CAPTION, 0, 0, 0, 300, 200, nullptr, L"OrvGeometryWideFrame");
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(Show(ClientRectOf(own)), "0,0,280,180");
    MoveWindow(own, 0, 0, 100, 50, FALSE);
    EXPECT_EQ(Show(ClientRectOf(own)), "0,0,80,30");
    DestroyWindow(own);
}

// ---------------------------------------------------------------------------------------
// Coordinates.

// A captioned, sizable window at (100, 50); a bordered child at (10, 20) in its client area; a
// child of that child at (5, 6).
class NestedWindows : public ::testing::Test {
protected:
    void SetUp() override {
        top = MakeWindow(WS_OVERLAPPEDWINDOW, 0, 100, 50, 400, 300);
        middle = MakeWindow(WS_CHILD | WS_BORDER, 0, 10, 20, 200, 100, top);
        inner = MakeWindow(WS_CHILD, 0, 5, 6, 50, 40, middle);
        ASSERT_NE(inner, nullptr);
    }
    void TearDown() override { DestroyWindow(top); }
    HWND top = nullptr, middle = nullptr, inner = nullptr;
};

TEST_F(NestedWindows, ScreenRectanglesAndClientOriginsAddUpThroughTheFrames) {
    const int frame = GetSystemMetrics(SM_CXFRAME), caption = GetSystemMetrics(SM_CYCAPTION);
    const int topX = 100 + frame, topY = 50 + frame + caption;  // top's client origin
    struct Case {
        HWND* window;
        RECT screen;
        POINT origin;
    } cases[] = {
        {&top, {100, 50, 500, 350}, {topX, topY}},
        {&middle, {topX + 10, topY + 20, topX + 210, topY + 120}, {topX + 11, topY + 21}},
        {&inner, {topX + 16, topY + 27, topX + 66, topY + 67}, {topX + 16, topY + 27}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Show(WindowRectOf(*c.window)), Show(c.screen));
        POINT o = ClientOriginOnScreen(*c.window);
        EXPECT_EQ(o.x, c.origin.x);
        EXPECT_EQ(o.y, c.origin.y);
        POINT back = o;
        ASSERT_TRUE(ScreenToClient(*c.window, &back));
        EXPECT_EQ(back.x, 0);
        EXPECT_EQ(back.y, 0);
    }
    // Children follow their parent on the screen; their places in it stay.
    MoveWindow(top, 0, 0, 400, 300, FALSE);
    EXPECT_EQ(WindowRectOf(inner).left, frame + 16);
    EXPECT_EQ(Show(PlaceInParent(inner)), "5,6,55,46");
}

TEST_F(NestedWindows, MapWindowPointsMovesPointsAndRectanglesAndPacksTheOffsets) {
    struct Case {
        const char* name;
        HWND* from;
        HWND* to;  // null: the screen
        int dx, dy;
    } cases[] = {
        {"inner to top", &inner, &top, 16, 27},
        {"top to inner", &top, &inner, -16, -27},
        {"middle to itself", &middle, &middle, 0, 0},
        {"inner to the screen", &inner, nullptr, 0, 0},  // dx, dy from the origin below
    };
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        HWND to = c.to ? *c.to : nullptr;
        if (!to) {
            POINT o = ClientOriginOnScreen(inner);
            c.dx = o.x;
            c.dy = o.y;
        }
        POINT points[3] = {{0, 0}, {1, 2}, {-3, 40}};
        int packed = MapWindowPoints(*c.from, to, points, 3);
        EXPECT_EQ(static_cast<short>(LOWORD(packed)), c.dx);
        EXPECT_EQ(static_cast<short>(HIWORD(packed)), c.dy);
        EXPECT_EQ(points[2].x, -3 + c.dx);
        EXPECT_EQ(points[2].y, 40 + c.dy);
        RECT r{1, 2, 30, 40};
        MapWindowPoints(*c.from, to, reinterpret_cast<LPPOINT>(&r), 2);
        EXPECT_EQ(Show(r), Show(RECT{1 + c.dx, 2 + c.dy, 30 + c.dx, 40 + c.dy}));
    }
    // The desktop is the screen too.
    POINT p{0, 0};
    MapWindowPoints(inner, GetDesktopWindow(), &p, 1);
    EXPECT_EQ(p.x, ClientOriginOnScreen(inner).x);
    // A bad window moves nothing.
    POINT q{7, 7};
    SetLastError(0);
    EXPECT_EQ(MapWindowPoints(reinterpret_cast<HWND>(0x1234), top, &q, 1), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_EQ(q.x, 7);
    EXPECT_FALSE(ClientToScreen(reinterpret_cast<HWND>(0x1234), &q));
    EXPECT_FALSE(ScreenToClient(top, nullptr));
}

TEST_F(NestedWindows, ARightClickAsksForTheContextMenuAtItsScreenPoint) {
    static LPARAM asked = 0;
    asked = 0;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = [](HWND h, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        if (msg == WM_CONTEXTMENU) {
            asked = l;
            return 0;
        }
        return DefWindowProcW(h, msg, w, l);
    };
    wc.lpszClassName = L"OrvGeometryMenuAsker";
    RegisterClassExW(&wc);
    HWND asker = MakeWindow(WS_CHILD | WS_BORDER, 0, 3, 4, 40, 40, middle, L"OrvGeometryMenuAsker");
    ASSERT_NE(asker, nullptr);
    SendMessageW(asker, WM_RBUTTONUP, 0, MAKELPARAM(7, 8));
    POINT at{7, 8};
    ClientToScreen(asker, &at);
    EXPECT_EQ(GET_X_LPARAM(asked), at.x);
    EXPECT_EQ(GET_Y_LPARAM(asked), at.y);
}

// ---------------------------------------------------------------------------------------
// System metrics: the one documented screen.

TEST(SystemMetrics, TheScreenIsTheSameEverywhere) {
    const struct {
        int index;
        int value;
    } metrics[] = {
        {SM_CXSCREEN, 1920},  {SM_CYSCREEN, 1080},  {SM_CXVSCROLL, 17},  {SM_CYHSCROLL, 17},   {SM_CXHSCROLL, 17},
        {SM_CYVSCROLL, 17},   {SM_CXICON, 32},      {SM_CYICON, 32},     {SM_CXSMICON, 16},    {SM_CYSMICON, 16},
        {SM_CYCAPTION, 22},   {SM_CXBORDER, 1},     {SM_CYBORDER, 1},    {SM_CXFRAME, 4},      {SM_CXSIZEFRAME, 4},
        {SM_CXDLGFRAME, 3},   {SM_CXFIXEDFRAME, 3}, {SM_CXEDGE, 2},      {SM_CYMENU, 20},      {SM_CXMIN, 136},
        {SM_CYMIN, 39},       {SM_CMONITORS, 1},    {SM_CXFULLSCREEN, 1920}, {SM_REMOTESESSION, 0}, {-1, 0},
    };
    for (const auto& m : metrics) EXPECT_EQ(GetSystemMetrics(m.index), m.value) << "index " << m.index;
    // Dialog base units are those of the default font.
    EXPECT_EQ(GetDialogBaseUnits(), MAKELONG(orv::kTextCharWidth, orv::kTextCharHeight));
}

// ---------------------------------------------------------------------------------------
// Placement.

TEST(WindowPlacement, ARoundTripGivesTheSameShowStateAndNormalPlace) {
    HWND h = MakeWindow(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 100, 50, 400, 300);
    ASSERT_NE(h, nullptr);
    WINDOWPLACEMENT wp{};
    SetLastError(0);
    EXPECT_FALSE(GetWindowPlacement(h, &wp));  // no length
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    wp.length = sizeof(wp);
    ASSERT_TRUE(GetWindowPlacement(h, &wp));
    EXPECT_EQ(wp.showCmd, static_cast<UINT>(SW_SHOWNORMAL));
    EXPECT_EQ(Show(wp.rcNormalPosition), "100,50,500,350");

    const struct {
        UINT showCmd;
        RECT place;
        UINT readBack;
    } cases[] = {
        {SW_SHOWMAXIMIZED, {10, 20, 210, 220}, SW_SHOWMAXIMIZED},
        {SW_SHOWMINIMIZED, {30, 40, 330, 240}, SW_SHOWMINIMIZED},
        {SW_SHOWNORMAL, {0, 0, 640, 480}, SW_SHOWNORMAL},
        {SW_HIDE, {5, 5, 105, 105}, SW_HIDE},
    };
    for (const auto& c : cases) {
        WINDOWPLACEMENT set{};
        set.length = sizeof(set);
        set.showCmd = c.showCmd;
        set.rcNormalPosition = c.place;
        ASSERT_TRUE(SetWindowPlacement(h, &set));
        WINDOWPLACEMENT got{};
        got.length = sizeof(got);
        ASSERT_TRUE(GetWindowPlacement(h, &got));
        EXPECT_EQ(got.showCmd, c.readBack);
        EXPECT_EQ(Show(got.rcNormalPosition), Show(c.place));
        EXPECT_EQ(Show(WindowRectOf(h)), Show(c.place));
    }
    WINDOWPLACEMENT bad{};
    bad.length = sizeof(bad) + 1;
    EXPECT_FALSE(SetWindowPlacement(h, &bad));
    // A child's normal place is in its parent's client coordinates.
    HWND child = MakeWindow(WS_CHILD | WS_VISIBLE, 0, 7, 8, 20, 30, h);
    WINDOWPLACEMENT cp{};
    cp.length = sizeof(cp);
    ASSERT_TRUE(GetWindowPlacement(child, &cp));
    EXPECT_EQ(Show(cp.rcNormalPosition), "7,8,27,38");
    DestroyWindow(h);
}

// ---------------------------------------------------------------------------------------
// Positions changed together.

class ThreeChildren : public ::testing::Test {
protected:
    void SetUp() override {
        parent = MakeWindow(WS_POPUP | WS_CAPTION, 0, 0, 0, 400, 300);
        for (int i = 0; i < 3; ++i) children.push_back(MakeWindow(WS_CHILD | WS_VISIBLE, 0, 0, i * 50, 40, 20, parent));
    }
    void TearDown() override { DestroyWindow(parent); }
    HWND parent = nullptr;
    std::vector<HWND> children;
};

TEST_F(ThreeChildren, DeferredPositionsAreAppliedTogetherWhenEnded) {
    HDWP info = BeginDeferWindowPos(2);
    ASSERT_NE(info, nullptr);
    info = DeferWindowPos(info, children[0], nullptr, 100, 10, 50, 25, SWP_NOZORDER);
    info = DeferWindowPos(info, children[2], nullptr, 5, 200, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(Show(PlaceInParent(children[0])), "0,0,40,20");  // nothing moved yet
    ASSERT_TRUE(EndDeferWindowPos(info));
    EXPECT_EQ(Show(PlaceInParent(children[0])), "100,10,150,35");
    EXPECT_EQ(Show(PlaceInParent(children[1])), "0,50,40,70");
    EXPECT_EQ(Show(PlaceInParent(children[2])), "5,200,45,220");
    EXPECT_FALSE(EndDeferWindowPos(info));  // gone once ended
}

TEST_F(ThreeChildren, ABadWindowSpoilsTheWholeCollection) {
    HDWP info = BeginDeferWindowPos(3);
    info = DeferWindowPos(info, children[0], nullptr, 100, 10, 50, 25, SWP_NOZORDER);
    HDWP kept = info;
    SetLastError(0);
    EXPECT_EQ(DeferWindowPos(info, reinterpret_cast<HWND>(0x1234), nullptr, 1, 1, 1, 1, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_FALSE(EndDeferWindowPos(kept));
    EXPECT_EQ(Show(PlaceInParent(children[0])), "0,0,40,20");
    EXPECT_EQ(DeferWindowPos(nullptr, children[0], nullptr, 1, 1, 1, 1, 0), nullptr);
    EXPECT_EQ(BeginDeferWindowPos(-1), nullptr);
    // A reservation that is ended without positions is fine.
    EXPECT_TRUE(EndDeferWindowPos(BeginDeferWindowPos(10)));
}

// ---------------------------------------------------------------------------------------
// Scrolling the contents.

TEST_F(ThreeChildren, ScrollingMovesTheChildrenOnlyWhenAskedAndInvalidatesTheUncoveredStrip) {
    const RECT client = ClientRectOf(parent);
    const RECT band{0, 40, 400, 100};  // meets the second child only
    struct Case {
        const char* name;
        int dx, dy;
        const RECT* scroll;
        UINT flags;
        int firstTop, secondTop;  // of the first two children afterwards
        RECT uncovered;
        int result;
    } cases[] = {
        {"up, children along", 0, -20, nullptr, SW_SCROLLCHILDREN | SW_INVALIDATE, -20, 30,
         {0, client.bottom - 20, client.right, client.bottom}, SIMPLEREGION},
        {"right, children stay", 15, 0, nullptr, SW_INVALIDATE, 0, 50, {0, 0, 15, client.bottom}, SIMPLEREGION},
        {"a band, its child along", 0, 10, &band, SW_SCROLLCHILDREN, 0, 60, {0, 40, client.right, 50}, SIMPLEREGION},
        {"nowhere", 0, 0, nullptr, SW_SCROLLCHILDREN | SW_INVALIDATE, 0, 50, {0, 0, 0, 0}, NULLREGION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < 3; ++i) MoveWindow(children[i], 0, i * 50, 40, 20, FALSE);
        ValidateRect(parent, nullptr);
        RECT uncovered{-1, -1, -1, -1};
        EXPECT_EQ(ScrollWindowEx(parent, c.dx, c.dy, c.scroll, nullptr, nullptr, &uncovered, c.flags), c.result);
        EXPECT_EQ(PlaceInParent(children[0]).top, c.firstTop);
        EXPECT_EQ(PlaceInParent(children[1]).top, c.secondTop);
        EXPECT_EQ(Show(uncovered), Show(c.uncovered));
        RECT waiting{};
        const bool invalidated = (c.flags & SW_INVALIDATE) && c.result == SIMPLEREGION;
        EXPECT_EQ(GetUpdateRect(parent, &waiting, FALSE) != FALSE, invalidated);
        if (invalidated) {
            EXPECT_EQ(Show(waiting), Show(c.uncovered));
        }
    }
    // ScrollWindow without a rectangle takes the children along; with one it leaves them.
    for (int i = 0; i < 3; ++i) MoveWindow(children[i], 0, i * 50, 40, 20, FALSE);
    ASSERT_TRUE(ScrollWindow(parent, 0, 5, nullptr, nullptr));
    EXPECT_EQ(PlaceInParent(children[0]).top, 5);
    ASSERT_TRUE(ScrollWindow(parent, 0, 5, &client, nullptr));
    EXPECT_EQ(PlaceInParent(children[0]).top, 5);
    EXPECT_EQ(ScrollWindowEx(reinterpret_cast<HWND>(0x1234), 0, 1, nullptr, nullptr, nullptr, nullptr, 0), RGN_ERROR);
}

// ---------------------------------------------------------------------------------------
// Updating, redrawing and WM_SETREDRAW.

// A window that counts what it is asked to paint; it validates like BeginPaint unless told not to.
struct PaintCounter {
    void Reset() {
        paints = erases = 0;
        validates = true;
    }
    int paints = 0;
    int erases = 0;
    bool validates = true;
    wintest::Handler handler = [this](HWND h, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        if (msg == WM_PAINT) {
            ++paints;
            if (validates) {
                PAINTSTRUCT ps{};
                BeginPaint(h, &ps);
                EndPaint(h, &ps);
            }
            return 0;
        }
        if (msg == WM_ERASEBKGND) {
            ++erases;
            return 1;
        }
        return DefWindowProcW(h, msg, w, l);
    };
};

class PaintedWindows : public ::testing::Test {
protected:
    void SetUp() override {
        top = wintest::CreateHandlerWindow(&topPaint.handler, nullptr, WS_POPUP | WS_VISIBLE);
        MoveWindow(top, 0, 0, 200, 100, FALSE);
        child = wintest::CreateHandlerWindow(&childPaint.handler, top, WS_CHILD | WS_VISIBLE, 1);
        MoveWindow(child, 10, 10, 50, 50, FALSE);
        ASSERT_NE(child, nullptr);
    }
    void TearDown() override { DestroyWindow(top); }
    PaintCounter topPaint, childPaint;
    HWND top = nullptr, child = nullptr;
};

TEST_F(PaintedWindows, InvalidatedPartsGatherInTheClientAreaUntilPainted) {
    RECT r{};
    EXPECT_FALSE(GetUpdateRect(top, &r, FALSE));
    EXPECT_TRUE(UpdateWindow(top));
    EXPECT_EQ(topPaint.paints, 0);  // nothing waited
    RECT a{10, 10, 20, 20}, b{150, 50, 400, 400};
    InvalidateRect(top, &a, FALSE);
    InvalidateRect(top, &b, FALSE);
    ASSERT_TRUE(GetUpdateRect(top, &r, FALSE));
    EXPECT_EQ(Show(r), "10,10,200,100");  // the bounding box, cut to the client area
    RECT outside{300, 300, 310, 310};
    InvalidateRect(child, &outside, FALSE);
    EXPECT_FALSE(GetUpdateRect(child, &r, FALSE));
    EXPECT_TRUE(UpdateWindow(top));
    EXPECT_EQ(topPaint.paints, 1);
    EXPECT_FALSE(GetUpdateRect(top, &r, FALSE));  // BeginPaint took it
    EXPECT_TRUE(UpdateWindow(top));
    EXPECT_EQ(topPaint.paints, 1);
    // A window that does not validate gets one WM_PAINT per update.
    topPaint.validates = false;
    InvalidateRect(top, nullptr, FALSE);
    UpdateWindow(top);
    UpdateWindow(top);
    EXPECT_EQ(topPaint.paints, 3);
    EXPECT_TRUE(ValidateRect(top, nullptr));
    EXPECT_FALSE(GetUpdateRect(top, &r, FALSE));
    EXPECT_FALSE(UpdateWindow(reinterpret_cast<HWND>(0x1234)));
}

TEST_F(PaintedWindows, RedrawWindowReachesChildrenOnlyWithAllChildren) {
    const struct {
        const char* name;
        UINT flags;
        int topPaints, childPaints, childErases;
    } cases[] = {
        {"the window alone", RDW_INVALIDATE | RDW_UPDATENOW, 1, 0, 0},
        {"with every child", RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW, 1, 1, 0},
        {"no children wins", RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_NOCHILDREN | RDW_UPDATENOW, 1, 0, 0},
        {"erased now, painted later", RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_ERASENOW, 0, 0, 1},
        {"invalidated only", RDW_INVALIDATE | RDW_ALLCHILDREN, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ValidateRect(top, nullptr);
        ValidateRect(child, nullptr);
        topPaint.Reset();
        childPaint.Reset();
        ASSERT_TRUE(RedrawWindow(top, nullptr, nullptr, c.flags));
        EXPECT_EQ(topPaint.paints, c.topPaints);
        EXPECT_EQ(childPaint.paints, c.childPaints);
        EXPECT_EQ(childPaint.erases, c.childErases);
    }
    // What RDW_VALIDATE takes away is not painted.
    RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
    RedrawWindow(top, nullptr, nullptr, RDW_VALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    EXPECT_EQ(childPaint.paints, 0);
}

TEST_F(PaintedWindows, AWindowWithRedrawOffIsNeitherInvalidatedNorPaintedUntilItIsOnAgain) {
    RECT r{};
    InvalidateRect(child, nullptr, TRUE);
    SendMessageW(top, WM_SETREDRAW, FALSE, 0);
    SendMessageW(child, WM_SETREDRAW, FALSE, 0);
    EXPECT_FALSE(GetUpdateRect(child, &r, FALSE));  // what waited is dropped
    InvalidateRect(top, nullptr, TRUE);
    RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_ERASENOW);
    EXPECT_FALSE(GetUpdateRect(top, &r, FALSE));
    EXPECT_EQ(topPaint.paints, 0);
    EXPECT_EQ(childPaint.paints + childPaint.erases, 0);
    // The child's own redraw comes back on, but its parent still draws nothing.
    SendMessageW(child, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(child, nullptr, FALSE);
    EXPECT_FALSE(GetUpdateRect(child, &r, FALSE));
    SendMessageW(top, WM_SETREDRAW, TRUE, 0);
    EXPECT_FALSE(GetUpdateRect(top, &r, FALSE));  // switching it on paints nothing by itself
    RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    EXPECT_EQ(topPaint.paints, 1);
    EXPECT_EQ(childPaint.paints, 1);
}

// ---------------------------------------------------------------------------------------
// The caret.

TEST(Caret, PositionIsKeptPerThreadUntilDestroyedOrItsWindowGoes) {
    POINT p{9, 9};
    EXPECT_FALSE(GetCaretPos(&p));
    EXPECT_EQ(p.x, 0);
    EXPECT_FALSE(SetCaretPos(1, 1));
    HWND h = MakeWindow(WS_POPUP, 0, 0, 0, 100, 100);
    ASSERT_TRUE(CreateCaret(h, nullptr, 1, 13));
    ASSERT_TRUE(GetCaretPos(&p));
    EXPECT_EQ(p.x, 0);
    ASSERT_TRUE(SetCaretPos(25, 7));
    ASSERT_TRUE(GetCaretPos(&p));
    EXPECT_EQ(p.x, 25);
    EXPECT_EQ(p.y, 7);
    EXPECT_TRUE(ShowCaret(h));
    EXPECT_FALSE(ShowCaret(h));  // already shown
    EXPECT_TRUE(HideCaret(h));
    // Another thread has a caret of its own (none).
    std::thread([] {
        POINT q{};
        EXPECT_FALSE(GetCaretPos(&q));
    }).join();
    EXPECT_TRUE(DestroyCaret());
    EXPECT_FALSE(GetCaretPos(&p));
    EXPECT_FALSE(DestroyCaret());
    ASSERT_TRUE(CreateCaret(h, nullptr, 1, 13));
    SetCaretPos(3, 3);
    DestroyWindow(h);
    EXPECT_FALSE(GetCaretPos(&p));
    EXPECT_FALSE(CreateCaret(reinterpret_cast<HWND>(0x1234), nullptr, 1, 1));
}

TEST(Caret, AFocusedEditKeepsItsCaretBeforeTheMovingEndOfTheSelection) {
    HWND parent = MakeWindow(WS_POPUP, 0, 0, 0, 300, 200);
    HWND edit = CreateWindowExW(0, L"Edit", L"", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 0, 0, 200, 100, parent, nullptr,
                                nullptr, nullptr);
    ASSERT_NE(edit, nullptr);
    SetWindowTextW(edit, L"abc\r\ndefg");
    SetFocus(edit);
    const struct {
        int start, end;
        LONG x, y;
    } cases[] = {{0, 0, 0, 0}, {2, 2, 2 * orv::kTextCharWidth, 0}, {7, 7, 2 * orv::kTextCharWidth, orv::kTextCharHeight},
                 {9, 1, orv::kTextCharWidth, 0}};
    for (const auto& c : cases) {
        SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(c.start), c.end);
        POINT p{};
        ASSERT_TRUE(GetCaretPos(&p));
        EXPECT_EQ(p.x, c.x) << c.start << ".." << c.end;
        EXPECT_EQ(p.y, c.y) << c.start << ".." << c.end;
    }
    SendMessageW(edit, WM_CHAR, L'x', 1);  // typed at 1: the caret moves on
    POINT p{};
    ASSERT_TRUE(GetCaretPos(&p));
    EXPECT_EQ(p.x, 2 * orv::kTextCharWidth);
    SetFocus(nullptr);
    EXPECT_FALSE(GetCaretPos(&p));
    DestroyWindow(parent);
}

}  // namespace geometry_test
