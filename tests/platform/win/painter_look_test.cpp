// What the painter's pictures show, read back pixel by pixel: radio buttons round with their
// dot, check boxes square, disabled marks grey, a tree's dotted lines between parents and
// children, static texts wrapped inside their rectangle with their mnemonics.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "support/test_env.h"
#include "tree_items.h"
#include "uithread.h"
#include "win/commctrl.h"
#include "win/gdi.h"
#include "win/painter.h"
#include "win/pngimage.h"
#include "win/winuser.h"

namespace painter_look_test {

// A picture of a window read back, addressed in the window's client coordinates.
class Picture {
public:
    // Paints `window` into a PNG and reads it back; `ok()` is false when either failed.
    explicit Picture(HWND window) {
        orvtest::TempDir dir("look");
        std::filesystem::path file = dir.path() / "picture.png";
        if (!orv::PaintWindowToPng(window, file)) return;
        std::ifstream in(file, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string why;
        if (!orv::DecodePngFile(bytes, image_, why)) return;
        // The client area sits inside the window's frame: as wide on the left as on the right,
        // and as high below as on either side; a caption (if any) above.
        RECT client{};
        GetClientRect(window, &client);
        GetWindowRect(window, &window_);
        originX_ = (static_cast<int>(window_.right - window_.left) + 2 - static_cast<int>(client.right)) / 2;
        originY_ = static_cast<int>(window_.bottom - window_.top) + 2 - static_cast<int>(client.bottom) - originX_;
        ok_ = originX_ >= 0 && originY_ >= 0;
    }
    int width() const { return image_.width; }
    int height() const { return image_.height; }
    // The colour at a point of the screen (the window's top-left corner is one pixel in).
    COLORREF AtScreen(int x, int y) const {
        std::uint32_t p = image_.pixels[static_cast<size_t>((1 + y - window_.top) * image_.width + 1 + x - window_.left)];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    bool ok() const { return ok_; }
    // The colour at client point (x, y) of the window.
    COLORREF At(int x, int y) const {
        std::uint32_t p = image_.pixels[static_cast<size_t>((originY_ + y) * image_.width + originX_ + x)];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    // The colour at point (x, y) of child `control`.
    COLORREF At(HWND control, int x, int y) const {
        RECT r{};
        GetWindowRect(control, &r);
        return At(static_cast<int>(r.left) + x, static_cast<int>(r.top) + y);
    }
    // How many pixels of the rectangle (client coordinates) are dark (text, marks).
    int DarkIn(RECT r) const {
        int dark = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (IsDark(At(x, y))) ++dark;
        return dark;
    }
    static bool IsDark(COLORREF c) { return GetRValue(c) < 128 && GetGValue(c) < 128 && GetBValue(c) < 128; }

private:
    orv::LoadedImage image_;
    RECT window_{};
    int originX_ = 0, originY_ = 0;
    bool ok_ = false;
};

// A window of a size of its own, without a caption, whose children are placed by the test.
class PainterLookTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = wintest::CreateHandlerWindow(&handler, nullptr, WS_POPUP | WS_VISIBLE, 0, L"");
        ASSERT_NE(window, nullptr);
        MoveWindow(window, 0, 0, 300, 200, FALSE);
    }
    void TearDown() override {
        if (IsWindow(window)) DestroyWindow(window);
    }
    HWND Child(const wchar_t* cls, DWORD style, RECT r, const wchar_t* text = L"") {
        static int id = 100;
        return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                               r.bottom - r.top, window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(++id)), nullptr,
                               nullptr);
    }

    HWND window = nullptr;
    wintest::Handler handler = [](HWND h, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProcW(h, msg, wp, lp); };
};

TEST_F(PainterLookTest, RadioButtonsAreRoundWithADotWhenCheckedAndCheckBoxesSquare) {
    struct Case {
        const char* name;
        DWORD style;
        WPARAM check;
        bool enabled;
        bool cornerIsBackground;  // round: the mark's corner is outside it
        COLORREF centre;          // the middle of the mark
    };
    const COLORREF dot = GetSysColor(COLOR_WINDOWTEXT), grey = GetSysColor(COLOR_GRAYTEXT);
    const COLORREF field = GetSysColor(COLOR_WINDOW), face = GetSysColor(COLOR_BTNFACE);
    const std::vector<Case> cases = {
        {"checked radio", BS_AUTORADIOBUTTON, BST_CHECKED, true, true, dot},
        {"unchecked radio", BS_AUTORADIOBUTTON, BST_UNCHECKED, true, true, field},
        {"disabled checked radio", BS_RADIOBUTTON, BST_CHECKED, false, true, grey},
        {"disabled unchecked radio", BS_RADIOBUTTON, BST_UNCHECKED, false, true, face},
        {"unchecked check box", BS_AUTOCHECKBOX, BST_UNCHECKED, true, false, field},
        {"disabled unchecked check box", BS_CHECKBOX, BST_UNCHECKED, false, false, face},
    };
    std::vector<HWND> buttons;
    int top = 10;
    for (const Case& c : cases) {
        HWND b = Child(L"Button", c.style, RECT{10, top, 150, top + 20}, L"Choice");
        SendMessageW(b, BM_SETCHECK, c.check, 0);
        EnableWindow(b, c.enabled ? TRUE : FALSE);
        buttons.push_back(b);
        top += 25;
    }
    Picture picture(window);
    ASSERT_TRUE(picture.ok());
    const COLORREF background = picture.At(290, 190);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        // The mark: 13 pixels square at the left, centred in the control's height.
        const int markTop = (20 - 13) / 2;
        COLORREF corner = picture.At(buttons[i], 0, markTop);
        if (cases[i].cornerIsBackground) EXPECT_EQ(corner, background);
        else EXPECT_EQ(corner, GetSysColor(COLOR_BTNSHADOW));
        EXPECT_EQ(picture.At(buttons[i], 6, markTop + 6), cases[i].centre);
    }
}

TEST_F(PainterLookTest, ATreeJoinsChildrenToTheirParentWithDottedLines) {
    HWND tree = Child(WC_TREEVIEWW, TVS_HASLINES | TVS_LINESATROOT | TVS_HASBUTTONS, RECT{20, 20, 220, 180});
    HTREEITEM root = wintest::TreeAdd(tree, L"Folders");
    wintest::TreeAdd(tree, L"Contacts", root);
    wintest::TreeAdd(tree, L"Calendar", root);
    SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root));
    Picture picture(window);
    ASSERT_TRUE(picture.ok());

    // Rows of 16 pixels; the children (level 1) have their column in the middle of their
    // button's place, 19 pixels in, and their labels 38 pixels in.
    const int indent = static_cast<int>(SendMessageW(tree, TVM_GETINDENT, 0, 0));
    const int rowHeight = static_cast<int>(SendMessageW(tree, TVM_GETITEMHEIGHT, 0, 0));
    const int column = indent + indent / 2;
    const COLORREF line = GetSysColor(COLOR_GRAYTEXT), paper = GetSysColor(COLOR_WINDOW);
    auto dotted = [&](int x, int y, bool down) {  // one of two neighbouring pixels is the line's
        return picture.At(tree, x, y) == line || picture.At(tree, down ? x : x + 1, down ? y + 1 : y) == line;
    };
    // From the top of the first child's row down to the middle of the last child's row.
    for (int y = rowHeight; y < 2 * rowHeight + rowHeight / 2; ++y) EXPECT_TRUE(dotted(column, y, true)) << "y " << y;
    // Across to the first child's label.
    for (int x = column; x < 2 * indent - 2; ++x) EXPECT_TRUE(dotted(x, rowHeight + rowHeight / 2, false)) << "x " << x;
    // Nothing below the last child.
    for (int y = 2 * rowHeight + rowHeight / 2 + 2; y < 3 * rowHeight; ++y) EXPECT_EQ(picture.At(tree, column, y), paper);
    // The parent's box at its own column, with a minus: its branch is open.
    const int boxX = indent / 2, mid = rowHeight / 2;
    EXPECT_EQ(picture.At(tree, boxX - 4, mid), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_TRUE(Picture::IsDark(picture.At(tree, boxX, mid)));
    EXPECT_FALSE(Picture::IsDark(picture.At(tree, boxX, mid - 2)));
}

TEST_F(PainterLookTest, ALongStaticTextWrapsIntoLinesInsideItsRectangle) {
    const RECT place{10, 10, 130, 90};
    Child(L"Static", SS_LEFT, place,
          L"Orvantis needs to know where to store information about the records of your database tables.");
    Picture picture(window);
    ASSERT_TRUE(picture.ok());
    const int line = orv::kTextCharHeight;
    for (int n = 0; n < 3; ++n)
        EXPECT_GT(picture.DarkIn(RECT{place.left, place.top + n * line, place.right, place.top + (n + 1) * line}), 20)
            << "line " << n + 1;
    EXPECT_EQ(picture.DarkIn(RECT{place.right, place.top, 300, place.bottom}), 0);  // nothing past the right edge
}

TEST_F(PainterLookTest, MnemonicsAreUnderlinedAndDoubleAmpersandsShowOne) {
    struct Pair {
        const wchar_t* text;
        DWORD style;
        const wchar_t* sameAs;  // a text drawn with SS_NOPREFIX
        bool same;
    };
    const std::vector<Pair> pairs = {
        {L"A&&B", SS_LEFT, L"A&B", true},
        {L"&Name", SS_NOPREFIX, L"&Name", true},
        {L"&Name", SS_LEFT, L"Name", false},  // the underline
    };
    std::vector<std::pair<HWND, HWND>> statics;
    int top = 10;
    for (const Pair& p : pairs) {
        statics.emplace_back(Child(L"Static", p.style, RECT{10, top, 110, top + 16}, p.text),
                             Child(L"Static", SS_NOPREFIX, RECT{150, top, 250, top + 16}, p.sameAs));
        top += 20;
    }
    Picture picture(window);
    ASSERT_TRUE(picture.ok());
    for (size_t i = 0; i < pairs.size(); ++i) {
        int differences = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 100; ++x)
                if (picture.At(statics[i].first, x, y) != picture.At(statics[i].second, x, y)) ++differences;
        EXPECT_EQ(differences == 0, pairs[i].same) << i << ": " << differences << " pixels differ";
    }
}

// An open popup menu of the window shows over it, and the picture grows to hold it: the
// highlighted item on the highlight colour, a tick at a checked item, grey text where grayed.
TEST_F(PainterLookTest, AnOpenPopupMenuShowsOverItsOwnerAndThePictureGrowsToHoldIt) {
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING | MF_CHECKED, 11, L"&Checked");
    AppendMenuW(menu, MF_STRING, 12, L"Plain");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING | MF_GRAYED, 13, L"Grayed");
    RECT window{};
    GetWindowRect(this->window, &window);
    const POINT at{window.left + 250, window.top + 150};  // the menu passes the window's edges
    std::unique_ptr<Picture> open, closed;
    int turn = 0;
    orv::SetPopupMenuHandler([&](HMENU, HWND owner) {
        if (turn++ == 0) {
            PostMessageW(owner, WM_KEYDOWN, VK_DOWN, 1);
            PostMessageW(owner, WM_KEYDOWN, VK_DOWN, 1);  // "Plain" highlighted
            return;
        }
        open = std::make_unique<Picture>(this->window);
        PostMessageW(owner, WM_KEYDOWN, VK_ESCAPE, 1);
    });
    TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, this->window, nullptr);
    orv::SetPopupMenuHandler(nullptr);
    closed = std::make_unique<Picture>(this->window);
    DestroyMenu(menu);
    ASSERT_TRUE(open && open->ok() && closed->ok());

    EXPECT_EQ(closed->width(), 302);  // 300 wide and the line around it
    EXPECT_GT(open->width(), 302);
    EXPECT_GT(open->height(), 202);
    EXPECT_EQ(open->AtScreen(at.x, at.y), GetSysColor(COLOR_BTNSHADOW));  // the frame's corner
    EXPECT_EQ(open->AtScreen(at.x + 40, at.y + 2 + 20 + 1), GetSysColor(COLOR_HIGHLIGHT));  // "Plain", right of its text
    EXPECT_EQ(open->AtScreen(at.x + 40, at.y + 2 + 1), GetSysColor(COLOR_WINDOW));
    // Ink left of "Checked" (the tick) and none left of "Grayed"; "Grayed" in grey, never black.
    auto inkIn = [&](int top, int left, int right, int darkest) {
        int n = 0;
        for (int y = at.y + top; y < at.y + top + 20; ++y)
            for (int x = at.x + left; x < at.x + right; ++x) n += GetRValue(open->AtScreen(x, y)) < darkest ? 1 : 0;
        return n;
    };
    EXPECT_GT(inkIn(2, 2, 24, 200), 5);
    EXPECT_EQ(inkIn(50, 2, 24, 200), 0);
    EXPECT_GT(inkIn(50, 26, 70, 200), 5);
    EXPECT_EQ(inkIn(50, 26, 70, 100), 0);
}

}  // namespace painter_look_test
