// The fixed font model: text extents with and without tab stops, dialog units to pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "uithread.h"
#include "win/textmetrics.h"

namespace {

struct TabbedExtentCase {
    const wchar_t* text;
    std::vector<int> stops;
    LONG width;
};

TEST(TextMetrics, ExtentsFollowTheFixedFont) {
    EXPECT_EQ(orv::TextExtent(L"").cx, 0);
    EXPECT_EQ(orv::TextExtent(L"").cy, orv::kTextCharHeight);
    EXPECT_EQ(orv::TextExtent(L"abcd").cx, 4 * orv::kTextCharWidth);
    for (const auto& c : std::vector<TabbedExtentCase>{
             {L"ab", {}, 12},
             {L"a\tb", {}, 48 + 6},           // default stops every 8 characters
             {L"a\tb", {30, 100}, 30 + 6},
             {L"a\t\tb", {30, 100}, 100 + 6},
             {L"a\t\t\tb", {30, 100}, 170 + 6},  // past the last stop: its distance again
             {L"abcdef\tb", {20}, 40 + 6}}) {   // one stop: a stop every 20
        EXPECT_EQ(orv::TabbedTextExtent(c.text, c.stops).cx, c.width) << std::wstring(c.text).size();
    }
}

TEST(TextMetrics, DialogUnitsToPixels) {
    EXPECT_EQ(GetDialogBaseUnits(), MAKELONG(orv::kTextCharWidth, orv::kTextCharHeight));
    wintest::Handler h = [](HWND hw, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(hw, m, w, l); };
    HWND dlg = wintest::CreateHandlerWindow(&h, nullptr, WS_POPUP);
    RECT r{4, 8, 352, 228};
    ASSERT_TRUE(MapDialogRect(dlg, &r));
    EXPECT_EQ(r.left, 6);
    EXPECT_EQ(r.top, 13);
    EXPECT_EQ(r.right, 528);
    EXPECT_EQ(r.bottom, 370);
    DestroyWindow(dlg);
    EXPECT_FALSE(MapDialogRect(dlg, &r));
}

}  // namespace
