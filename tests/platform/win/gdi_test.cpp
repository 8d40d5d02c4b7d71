#include <gtest/gtest.h>

#include <cwchar>
#include <vector>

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

// DT_CALCRECT: how many lines of the fixed model a text takes in a rectangle, and how wide
// the widest is.
TEST(DrawTextLines, CalcRectGivesTheHeightOfTheLinesAndTheWidestLine) {
    HDC dc = GetDC(nullptr);
    ASSERT_NE(dc, nullptr);
    struct Case {
        const wchar_t* text;
        UINT format;
        LONG width;  // of the rectangle given, in characters
        LONG lines;
        LONG widest;  // in characters
    };
    const std::vector<Case> cases = {
        {L"Save", DT_SINGLELINE, 20, 1, 4},
        {L"Save", DT_SINGLELINE | DT_VCENTER, 20, 1, 4},
        {L"one\ntwo", DT_SINGLELINE | DT_VCENTER, 20, 1, 7},         // a break shows as a space
        {L"one\r\ntwo\nthree", 0, 20, 3, 5},                         // paragraphs
        {L"one two three", DT_WORDBREAK, 20, 1, 13},                  // fits
        {L"one two three", DT_WORDBREAK, 7, 2, 7},                    // "one two" fits exactly
        {L"one two three", DT_WORDBREAK, 6, 3, 5},
        {L"one   two", DT_WORDBREAK, 4, 2, 3},                        // the spaces at a break go
        {L"one two   ", DT_WORDBREAK, 8, 1, 7},                       // ... also at the end
        {L"one two   ", DT_WORDBREAK, 5, 2, 3},
        {L"abcdefghij kl", DT_WORDBREAK, 5, 2, 10},                   // a long word stays whole
        {L"abcdefghij kl", DT_WORDBREAK | DT_EDITCONTROL, 5, 3, 5},   // ... or is cut
        {L"Save all\nand go", DT_WORDBREAK, 4, 4, 4},
        {L"&&Save", DT_SINGLELINE, 20, 1, 5},                         // one '&' shown
        {L"&Save", DT_SINGLELINE | DT_NOPREFIX, 20, 1, 5},
        {L"abcdefghij", DT_SINGLELINE | DT_END_ELLIPSIS, 6, 1, 6},    // "abc..."
        {L"C:\\dir\\sub\\file.txt", DT_SINGLELINE | DT_PATH_ELLIPSIS, 14, 1, 14},  // "C:...\file.txt"
        {L"C:\\dir\\sub\\file.txt", DT_SINGLELINE | DT_PATH_ELLIPSIS, 30, 1, 19},
        {L"a\tb", DT_SINGLELINE | DT_EXPANDTABS, 20, 1, 9},           // a stop every 8 characters
        {L"a\tb", DT_SINGLELINE, 20, 1, 3},
    };
    const LONG w = orv::kTextCharWidth, h = orv::kTextCharHeight;
    for (const Case& c : cases) {
        RECT r{5, 7, 5 + c.width * w, 7};
        EXPECT_EQ(DrawTextW(dc, c.text, -1, &r, c.format | DT_CALCRECT), c.lines * h) << testing::PrintToString(c.text);
        EXPECT_EQ(r.bottom, 7 + c.lines * h) << testing::PrintToString(c.text);
        EXPECT_EQ(r.right, 5 + c.widest * w) << testing::PrintToString(c.text);
        EXPECT_EQ(r.left, 5);
    }
    // Drawn, a single line placed lower answers where its bottom is.
    RECT box{0, 0, 100, 41};
    EXPECT_EQ(DrawTextW(dc, L"Save", -1, &box, DT_SINGLELINE | DT_VCENTER), (41 - h) / 2 + h);
    EXPECT_EQ(DrawTextW(dc, L"Save", -1, &box, DT_SINGLELINE | DT_BOTTOM), 41);
    EXPECT_EQ(DrawTextW(dc, L"Save\nnow", -1, &box, 0), 2 * h);
    ReleaseDC(nullptr, dc);
}

// Tabbed text: tabs jump to the stops given, counted from the tab origin.
TEST(DrawTextLines, TabbedTextJumpsToTheStopsFromTheOrigin) {
    HDC dc = GetDC(nullptr);
    ASSERT_NE(dc, nullptr);
    struct Case {
        const wchar_t* text;
        std::vector<int> stops;
        int x, origin;
        LONG width;
    };
    const LONG w = orv::kTextCharWidth;
    const std::vector<Case> cases = {
        {L"ab", {}, 0, 0, 2 * w},
        {L"a\tb", {}, 0, 0, 8 * w + w},           // every 8 average characters
        {L"a\t\tb", {30, 100}, 0, 0, 100 + w},
        {L"abcdef\tb", {20}, 0, 0, 40 + w},       // one stop: every 20 pixels
        {L"a\tb", {-30}, 0, 0, 30 + w},           // a right-aligned stop counts as its distance
        {L"a\tb", {}, 10, 0, 8 * w + w - 10},     // the text starts 10 pixels after the origin
        {L"a\tb", {}, 10, 10, 8 * w + w},
    };
    for (const Case& c : cases) {
        const int count = static_cast<int>(std::wcslen(c.text));
        const int* stops = c.stops.empty() ? nullptr : c.stops.data();
        if (c.x == c.origin) {
            DWORD extent = GetTabbedTextExtentW(dc, c.text, count, static_cast<int>(c.stops.size()), stops);
            EXPECT_EQ(LOWORD(extent), c.width) << testing::PrintToString(c.text);
            EXPECT_EQ(HIWORD(extent), orv::kTextCharHeight);
        }
        LONG drawn = TabbedTextOutW(dc, c.x, 0, c.text, count, static_cast<int>(c.stops.size()), stops, c.origin);
        EXPECT_EQ(LOWORD(drawn), c.width) << testing::PrintToString(c.text) << " at " << c.x;
    }
    EXPECT_EQ(GetTabbedTextExtentW(nullptr, L"a", 1, 0, nullptr), 0u);
    EXPECT_EQ(TabbedTextOutW(nullptr, 0, 0, L"a", 1, 0, nullptr, 0), 0);
    ReleaseDC(nullptr, dc);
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
