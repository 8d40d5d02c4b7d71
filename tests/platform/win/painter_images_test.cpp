// The painter shows the images controls carry: a tree's images with their overlays, a list's
// images (a selected row's blended), a header's sort images beside the text, and the icons of
// statics and buttons. Read back from the picture, pixel by pixel.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "image_helpers.h"
#include "support/test_env.h"
#include "uithread.h"
#include "win/commctrl.h"
#include "win/gdi.h"
#include "win/header.h"
#include "win/image.h"
#include "win/imagelist.h"
#include "win/painter.h"
#include "win/pngimage.h"
#include "win/winuser.h"

namespace painter_images_test {

constexpr COLORREF kRed = RGB(200, 0, 0);
constexpr COLORREF kGreen = RGB(0, 160, 0);
constexpr COLORREF kBlue = RGB(0, 0, 220);
constexpr COLORREF kMagenta = RGB(255, 0, 255);

using imagetest::Argb;
using imagetest::DrawnBitmap;

// The picture of a window, its pixels readable at the window's client coordinates.
struct Picture {
    orv::LoadedImage image;
    std::uint32_t At(HWND child, int x, int y) const {  // a point of a child's client area
        RECT r{};
        GetWindowRect(child, &r);
        const int px = 1 + r.left + x, py = 1 + r.top + y;  // a one-pixel frame, no caption
        if (px < 0 || py < 0 || px >= image.width || py >= image.height) return 0;
        return image.pixels[static_cast<std::size_t>(py) * image.width + px] | 0xFF000000u;
    }
    int Count(HWND child, RECT area, std::uint32_t colour) const {
        int n = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x) n += At(child, x, y) == colour;
        return n;
    }
};

class PainterImages : public ::testing::Test {
protected:
    void SetUp() override {
        window = wintest::CreateHandlerWindow(&handler, nullptr, WS_POPUP | WS_VISIBLE, 0, L"Images");
        MoveWindow(window, 0, 0, 320, 260, FALSE);
        // 16 x 16: image 0 red, image 1 an overlay (green lower-left 6 x 6 on magenta).
        images = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 0);
        HBITMAP strip = DrawnBitmap(32, 16, [](int x, int y) { return x < 16 ? kRed : (x < 22 && y >= 10 ? kGreen : kMagenta); });
        ImageList_AddMasked(images, strip, kMagenta);
        DeleteObject(strip);
        ImageList_SetOverlayImage(images, 1, 1);
        // 8 x 8 sort marks: image 0 a blue block on magenta.
        marks = ImageList_Create(8, 8, ILC_COLOR32 | ILC_MASK, 1, 1);
        HBITMAP mark = DrawnBitmap(8, 8, [](int x, int y) { return x > 0 && x < 7 && y > 1 && y < 7 ? kBlue : kMagenta; });
        ImageList_AddMasked(marks, mark, kMagenta);
        DeleteObject(mark);
    }
    void TearDown() override {
        DestroyWindow(window);
        ImageList_Destroy(images);
        ImageList_Destroy(marks);
    }
    HWND Child(const wchar_t* cls, DWORD style, RECT r, const wchar_t* text = L"") {
        return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                               r.bottom - r.top, window, nullptr, nullptr, nullptr);
    }
    Picture Paint(const char* name) {
        Picture picture;
        const auto file = dir.path() / name;
        EXPECT_TRUE(orv::PaintWindowToPng(window, file));
        std::ifstream in(file, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string why;
        EXPECT_TRUE(orv::DecodePngFile(bytes, picture.image, why)) << why;
        return picture;
    }

    wintest::Handler handler = [](HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); };
    orvtest::TempDir dir{"image-pictures"};
    HWND window = nullptr;
    HIMAGELIST images = nullptr;
    HIMAGELIST marks = nullptr;
};

TEST_F(PainterImages, TreeItemsShowTheirImageWithTheOverlayOfTheirState) {
    HWND tree = Child(WC_TREEVIEWW, 0, RECT{0, 0, 200, 80});
    SendMessageW(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images));
    HTREEITEM items[2] = {};
    for (int i = 0; i < 2; ++i) {
        TVINSERTSTRUCTW ins{};
        ins.hParent = TVI_ROOT;
        ins.hInsertAfter = TVI_LAST;
        ins.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE;
        ins.item.pszText = const_cast<LPWSTR>(i == 0 ? L"Linked" : L"Plain");
        ins.item.state = i == 0 ? INDEXTOOVERLAYMASK(1) : 0;
        ins.item.stateMask = TVIS_OVERLAYMASK;
        items[i] = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
        ASSERT_NE(items[i], nullptr);
    }
    Picture picture = Paint("tree.png");
    for (int i = 0; i < 2; ++i) {
        RECT text{};
        std::memcpy(&text, &items[i], sizeof items[i]);
        ASSERT_TRUE(SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&text)));
        const int left = text.left - 16, top = text.top;
        EXPECT_EQ(picture.At(tree, left + 12, top + 4), Argb(kRed)) << i;                // the image
        EXPECT_EQ(picture.At(tree, left + 2, top + 13), Argb(i == 0 ? kGreen : kRed)) << i;  // the overlay's corner
    }
}

TEST_F(PainterImages, ListRowsShowTheirImageASelectedOneBlended) {
    HWND list = Child(WC_LISTVIEWW, LVS_REPORT | LVS_SHOWSELALWAYS, RECT{0, 0, 240, 120});
    LVCOLUMNW col{};
    col.mask = LVCF_TEXT | LVCF_WIDTH;
    col.pszText = const_cast<LPWSTR>(L"Name");
    col.cx = 150;
    SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&col));
    SendMessageW(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images));
    for (int i = 0; i < 2; ++i) {
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_STATE;
        item.iItem = i;
        item.pszText = const_cast<LPWSTR>(L"row");
        item.iImage = 0;
        item.state = i == 1 ? LVIS_SELECTED : INDEXTOOVERLAYMASK(1);
        item.stateMask = LVIS_SELECTED | LVIS_OVERLAYMASK;
        SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    Picture picture = Paint("list.png");
    RECT icon[2] = {};
    for (int i = 0; i < 2; ++i) {
        icon[i].left = LVIR_ICON;
        ASSERT_TRUE(SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&icon[i])));
    }
    EXPECT_EQ(picture.At(list, icon[0].left + 12, icon[0].top + 4), Argb(kRed));
    EXPECT_EQ(picture.At(list, icon[0].left + 2, icon[0].top + 13), Argb(kGreen));  // its overlay
    const std::uint32_t selected = picture.At(list, icon[1].left + 12, icon[1].top + 4);
    EXPECT_NE(selected, Argb(kRed));
    EXPECT_GT(selected & 0xFFu, 0x20u);  // the highlight's blue mixed in
}

TEST_F(PainterImages, HeaderShowsTheSortImageRightOfItsText) {
    HWND header = Child(WC_HEADERW, 0, RECT{0, 0, 300, 24});
    SendMessageW(header, HDM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(marks));
    struct Column {
        const wchar_t* text;
        int format;
        int image;
    } const columns[] = {
        {L"Sorted", HDF_STRING | HDF_IMAGE | HDF_BITMAP_ON_RIGHT, 0},
        {L"Left", HDF_STRING | HDF_IMAGE, 0},
        {L"Plain", HDF_STRING, 0},
    };
    for (int i = 0; i < 3; ++i) {
        HDITEMW item{};
        item.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT | HDI_IMAGE;
        item.pszText = const_cast<LPWSTR>(columns[i].text);
        item.cxy = 100;
        item.fmt = columns[i].format;
        item.iImage = columns[i].image;
        ASSERT_EQ(SendMessageW(header, HDM_INSERTITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item)), i);
    }
    Picture picture = Paint("header.png");
    const std::uint32_t blue = Argb(kBlue);
    RECT r[3] = {};
    for (int i = 0; i < 3; ++i) SendMessageW(header, HDM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r[i]));
    auto half = [](RECT item, bool right) {
        const LONG mid = (item.left + item.right) / 2;
        return right ? RECT{mid - 30, item.top, item.right, item.bottom} : RECT{item.left, item.top, mid - 30, item.bottom};
    };
    EXPECT_EQ(picture.Count(header, half(r[0], false), blue), 0);
    EXPECT_EQ(picture.Count(header, half(r[0], true), blue), 6 * 5);  // the whole mark, right of "Sorted"
    EXPECT_EQ(picture.Count(header, half(r[1], false), blue), 6 * 5);  // left without HDF_BITMAP_ON_RIGHT
    EXPECT_EQ(picture.Count(header, r[2], blue), 0);
}

TEST_F(PainterImages, HeaderItemWithABitmapShowsIt) {
    HWND header = Child(WC_HEADERW, 0, RECT{0, 0, 200, 24});
    HBITMAP block = DrawnBitmap(6, 6, [](int, int) { return kBlue; });
    for (int i = 0; i < 2; ++i) {
        HDITEMW item{};
        item.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT | HDI_BITMAP;
        item.pszText = const_cast<LPWSTR>(L"Col");
        item.cxy = 100;
        item.fmt = i == 0 ? HDF_STRING | HDF_BITMAP : HDF_STRING;  // the second keeps its bitmap unshown
        item.hbm = block;
        ASSERT_EQ(SendMessageW(header, HDM_INSERTITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item)), i);
    }
    HDITEMW back{};
    back.mask = HDI_BITMAP;
    ASSERT_TRUE(SendMessageW(header, HDM_GETITEMW, 0, reinterpret_cast<LPARAM>(&back)));
    EXPECT_EQ(back.hbm, block);
    Picture picture = Paint("header-bitmap.png");
    EXPECT_EQ(picture.Count(header, RECT{0, 0, 100, 24}, Argb(kBlue)), 36);
    EXPECT_EQ(picture.Count(header, RECT{100, 0, 200, 24}, Argb(kBlue)), 0);
    DestroyWindow(header);
    DeleteObject(block);
}

TEST_F(PainterImages, IconStaticsAndIconButtonsShowTheirIcon) {
    HBITMAP colour = DrawnBitmap(16, 16, [](int, int) { return kGreen; });
    ICONINFO info{TRUE, 0, 0, nullptr, colour};
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(colour);
    ASSERT_NE(icon, nullptr);
    HWND shown = Child(L"Static", SS_ICON, RECT{10, 10, 42, 42});
    HWND empty = Child(L"Static", SS_ICON, RECT{60, 10, 92, 42});
    HWND button = Child(L"Button", BS_PUSHBUTTON | BS_ICON, RECT{110, 10, 170, 40}, L"Up");
    SendMessageW(shown, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
    SendMessageW(button, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
    Picture picture = Paint("icons.png");
    const std::uint32_t green = Argb(kGreen);
    EXPECT_EQ(picture.At(shown, 8, 8), green);
    EXPECT_EQ(picture.Count(empty, RECT{0, 0, 32, 32}, green), 0);
    EXPECT_EQ(picture.Count(button, RECT{0, 0, 60, 30}, green), 16 * 16);  // the icon whole, in the middle
    EXPECT_EQ(picture.At(button, 30, 15), green);
    DestroyIcon(icon);
}

}  // namespace painter_images_test
