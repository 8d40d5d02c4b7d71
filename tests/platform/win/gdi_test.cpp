#include <gtest/gtest.h>

#include "uithread.h"
#include "win/gdi.h"
#include "win/winuser.h"

namespace gdi_test {

TEST(DeviceContext, CallsOnAnUnknownContextFailWithoutACrash) {
    for (HDC bad : {static_cast<HDC>(nullptr), reinterpret_cast<HDC>(0x4321)}) {
        RECT r{0, 0, 10, 10};
        SIZE size{};
        TEXTMETRICW tm{};
        EXPECT_EQ(DrawTextW(bad, L"x", -1, &r, 0), 0);
        EXPECT_EQ(FillRect(bad, &r, GetSysColorBrush(COLOR_WINDOW)), 0);
        EXPECT_FALSE(DrawFocusRect(bad, &r));
        EXPECT_FALSE(GetTextExtentPoint32W(bad, L"x", 1, &size));
        EXPECT_FALSE(GetTextMetricsW(bad, &tm));
        EXPECT_EQ(SetTextColor(bad, 0), CLR_INVALID);
        EXPECT_EQ(SetBkColor(bad, 0), CLR_INVALID);
        EXPECT_EQ(SelectObject(bad, GetStockObject(DEFAULT_GUI_FONT)), nullptr);
        EXPECT_EQ(SaveDC(bad), 0);
        EXPECT_EQ(ReleaseDC(nullptr, bad), 0);
        EXPECT_FALSE(orv::DeviceContextDraws(bad));
    }
}

TEST(DeviceContext, MeasuresWithTheTextModelAndKeepsItsStateAcrossSaveAndRestore) {
    HDC dc = GetDC(nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_FALSE(orv::DeviceContextDraws(dc));  // no picture outside the painter
    SIZE size{};
    EXPECT_TRUE(GetTextExtentPoint32W(dc, L"abcd", 3, &size));
    EXPECT_EQ(size.cx, 3 * orv::kTextCharWidth);
    EXPECT_EQ(size.cy, orv::kTextCharHeight);

    struct Case {
        const wchar_t* text;
        UINT format;
        LONG width;  // of the rectangle given
        LONG right, bottom;
    };
    const LONG w = orv::kTextCharWidth, h = orv::kTextCharHeight;
    for (const Case& c : {Case{L"&Save", DT_SINGLELINE, 100, 4 * w, h}, Case{L"&Save", DT_SINGLELINE | DT_NOPREFIX, 100, 5 * w, h},
                          Case{L"one\ntwo", 0, 100, 3 * w, 2 * h}, Case{L"one\ntwo", DT_SINGLELINE, 100, 7 * w, h},
                          Case{L"aaa bbb ccc", DT_WORDBREAK, 7 * w, 7 * w, 2 * h}}) {
        RECT r{0, 0, c.width, 0};
        EXPECT_EQ(DrawTextW(dc, c.text, -1, &r, c.format | DT_CALCRECT), c.bottom) << c.text;
        EXPECT_EQ(r.right, c.right) << c.text;
        EXPECT_EQ(r.bottom, c.bottom) << c.text;
    }

    HFONT font = CreateFontW(-MulDiv(9, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, L"Sans");
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    int saved = SaveDC(dc);
    EXPECT_NE(SelectObject(dc, font), nullptr);
    EXPECT_NE(SelectObject(dc, brush), nullptr);
    SetTextColor(dc, RGB(9, 9, 9));
    EXPECT_FALSE(DeleteObject(font));  // still selected
    EXPECT_TRUE(RestoreDC(dc, saved));
    EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
    EXPECT_FALSE(RestoreDC(dc, saved));  // taken already
    EXPECT_TRUE(DeleteObject(font));
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_FALSE(DeleteObject(brush));
    EXPECT_FALSE(DeleteObject(GetStockObject(WHITE_BRUSH)));
    EXPECT_FALSE(DeleteObject(GetSysColorBrush(COLOR_WINDOW)));
    EXPECT_EQ(ReleaseDC(nullptr, dc), 1);
    EXPECT_EQ(ReleaseDC(nullptr, dc), 0);
}

TEST(DeviceContext, BeginPaintOutsideThePainterGivesAMeasuringContextThatEndPaintFrees) {
    wintest::Handler handler = [](HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); };
    HWND wnd = wintest::CreateHandlerWindow(&handler, nullptr, WS_POPUP, 0, L"w");
    MoveWindow(wnd, 0, 0, 40, 30, FALSE);
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(wnd, &ps);
    ASSERT_NE(dc, nullptr);
    EXPECT_FALSE(orv::DeviceContextDraws(dc));
    EXPECT_EQ(ps.rcPaint.right, 40);
    EXPECT_EQ(ps.rcPaint.bottom, 30);
    EXPECT_TRUE(EndPaint(wnd, &ps));
    EXPECT_EQ(SaveDC(dc), 0);  // freed
    EXPECT_EQ(BeginPaint(reinterpret_cast<HWND>(0x777), &ps), nullptr);
    DestroyWindow(wnd);
    EXPECT_EQ(MulDiv(9, 96, 72), 12);
    EXPECT_EQ(MulDiv(-7, 1, 2), -4);
    EXPECT_EQ(MulDiv(1, 1, 0), -1);
}

}  // namespace gdi_test
