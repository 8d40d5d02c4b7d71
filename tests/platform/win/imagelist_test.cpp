// Image lists and bitmaps with pixels: what an image list, an icon or a raster copy leaves on a
// memory context's bitmap, read back point by point.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/winerror.h"
#include "image_helpers.h"
#include "win/commctrl.h"
#include "win/gdi.h"
#include "win/image.h"
#include "win/imagelist.h"

namespace imagelist_test {

constexpr COLORREF kMagenta = RGB(255, 0, 255);
constexpr COLORREF kRed = RGB(200, 0, 0);
constexpr COLORREF kGreen = RGB(0, 160, 0);
constexpr COLORREF kBlue = RGB(0, 0, 220);
constexpr COLORREF kYellow = RGB(250, 200, 0);
constexpr COLORREF kPaper = RGB(255, 255, 255);

using imagetest::DrawnBitmap;

// A memory context on a white bitmap of its own.
class Surface {
public:
    Surface(int width, int height) : dc_(CreateCompatibleDC(nullptr)), bitmap_(CreateBitmap(width, height, 1, 32, nullptr)) {
        old_ = SelectObject(dc_, bitmap_);
        RECT all{0, 0, width, height};
        HBRUSH white = CreateSolidBrush(kPaper);
        FillRect(dc_, &all, white);
        DeleteObject(white);
    }
    ~Surface() {
        SelectObject(dc_, old_);
        DeleteDC(dc_);
        DeleteObject(bitmap_);
    }
    HDC dc() const { return dc_; }
    HBITMAP bitmap() const { return bitmap_; }
    COLORREF At(int x, int y) const { return GetPixel(dc_, x, y); }

private:
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ old_;
};

// The list of the tests: 8 x 8, masked. Image 0 red with a magenta (transparent) top-left
// 2 x 2 corner; 1 and 2 overlays on magenta (green lower-left 3 x 3, blue upper-right 2 x 2);
// 3 an icon, yellow with a transparent left half.
class ImageListPixels : public ::testing::Test {
protected:
    void SetUp() override {
        list = ImageList_Create(8, 8, ILC_COLOR32 | ILC_MASK, 1, 0);
        ASSERT_NE(list, nullptr);
        HBITMAP strip = DrawnBitmap(24, 8, [](int x, int y) {
            const int image = x / 8, ix = x % 8;
            if (image == 0) return ix < 2 && y < 2 ? kMagenta : kRed;
            if (image == 1) return ix < 3 && y >= 5 ? kGreen : kMagenta;
            return ix >= 6 && y < 2 ? kBlue : kMagenta;
        });
        EXPECT_EQ(ImageList_AddMasked(list, strip, kMagenta), 0);
        EXPECT_TRUE(DeleteObject(strip));
        HBITMAP colour = DrawnBitmap(8, 8, [](int, int) { return kYellow; });
        HBITMAP mask = CreateBitmap(8, 8, 1, 1, std::vector<std::uint8_t>(16, 0xF0).data());  // left half white
        ICONINFO info{TRUE, 4, 4, mask, colour};
        icon = CreateIconIndirect(&info);
        ASSERT_NE(icon, nullptr);
        DeleteObject(colour);
        DeleteObject(mask);
        EXPECT_EQ(ImageList_AddIcon(list, icon), 3);
        EXPECT_TRUE(ImageList_SetOverlayImage(list, 1, 1));
        EXPECT_TRUE(ImageList_SetOverlayImage(list, 2, 2));
    }
    void TearDown() override {
        ImageList_Destroy(list);
        DestroyIcon(icon);
    }
    HIMAGELIST list = nullptr;
    HICON icon = nullptr;
};

TEST_F(ImageListPixels, MaskColourIconAndOverlaysLandWhereExpected) {
    EXPECT_EQ(ImageList_GetImageCount(list), 4);
    Surface surface(40, 10);
    ASSERT_TRUE(ImageList_Draw(list, 0, surface.dc(), 0, 0, ILD_TRANSPARENT));
    ASSERT_TRUE(ImageList_Draw(list, 0, surface.dc(), 10, 0, ILD_NORMAL | INDEXTOOVERLAYMASK(1)));
    ASSERT_TRUE(ImageList_Draw(list, 0, surface.dc(), 20, 0, ILD_NORMAL | INDEXTOOVERLAYMASK(2)));
    ASSERT_TRUE(ImageList_Draw(list, 3, surface.dc(), 30, 0, ILD_TRANSPARENT));
    struct Point {
        const char* what;
        int x, y;
        COLORREF expected;
    } const points[] = {
        {"the image's own colour", 4, 4, kRed},
        {"its magenta corner is transparent", 0, 0, kPaper},
        {"nothing is drawn past the image", 8, 4, kPaper},
        {"without an overlay, the lower left is the image's", 1, 6, kRed},
        {"overlay 1 over the lower left", 11, 6, kGreen},
        {"overlay 1 leaves the rest", 15, 1, kRed},
        {"overlay 1's magenta does not cover the corner's transparency", 10, 0, kPaper},
        {"overlay 2 over the upper right", 26, 0, kBlue},
        {"overlay 1 leaves the upper right", 17, 0, kRed},
        {"overlay 2 leaves the lower left", 21, 6, kRed},
        {"the icon's transparent half", 31, 4, kPaper},
        {"the icon's opaque half", 36, 4, kYellow},
    };
    for (const auto& p : points) EXPECT_EQ(surface.At(p.x, p.y), p.expected) << p.what;
}

TEST_F(ImageListPixels, BlendsMixTheForegroundIntoOpaquePixelsOnly) {
    Surface surface(40, 10);
    ImageList_Draw(list, 0, surface.dc(), 0, 0, ILD_NORMAL);
    ImageList_Draw(list, 0, surface.dc(), 10, 0, ILD_BLEND50);
    ImageList_DrawEx(list, 0, surface.dc(), 20, 0, 0, 0, CLR_NONE, kBlue, ILD_BLEND50);
    ImageList_DrawEx(list, 0, surface.dc(), 30, 0, 0, 0, CLR_NONE, kBlue, ILD_FOCUS);
    const COLORREF plain = surface.At(4, 4);
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    auto mix = [](COLORREF a, COLORREF b, int share) {
        auto ch = [&](int x, int y) { return static_cast<BYTE>((x * (4 - share) + y * share + 2) / 4); };
        return RGB(ch(GetRValue(a), GetRValue(b)), ch(GetGValue(a), GetGValue(b)), ch(GetBValue(a), GetBValue(b)));
    };
    EXPECT_EQ(plain, kRed);
    EXPECT_NE(surface.At(14, 4), plain);
    EXPECT_EQ(surface.At(14, 4), mix(kRed, highlight, 2));
    EXPECT_EQ(surface.At(24, 4), mix(kRed, kBlue, 2));
    EXPECT_EQ(surface.At(34, 4), mix(kRed, kBlue, 1));
    EXPECT_EQ(surface.At(10, 0), kPaper);  // the transparent corner stays so when blended
}

TEST_F(ImageListPixels, BackgroundMaskAndPartsFollowTheStyle) {
    EXPECT_EQ(ImageList_SetBkColor(list, kGreen), CLR_NONE);
    Surface surface(50, 10);
    ImageList_Draw(list, 0, surface.dc(), 0, 0, ILD_NORMAL);       // the list's background fills the corner
    ImageList_Draw(list, 0, surface.dc(), 10, 0, ILD_TRANSPARENT);  // not with ILD_TRANSPARENT
    ImageList_DrawEx(list, 0, surface.dc(), 20, 0, 0, 0, kBlue, CLR_NONE, ILD_NORMAL);
    ImageList_Draw(list, 0, surface.dc(), 30, 0, ILD_MASK);
    ImageList_DrawEx(list, 0, surface.dc(), 40, 0, 3, 3, CLR_NONE, CLR_NONE, ILD_IMAGE);
    EXPECT_EQ(surface.At(0, 0), kGreen);
    EXPECT_EQ(surface.At(10, 0), kPaper);
    EXPECT_EQ(surface.At(20, 0), kBlue);
    EXPECT_EQ(surface.At(30, 0), RGB(255, 255, 255));  // mask: white where transparent
    EXPECT_EQ(surface.At(34, 4), RGB(0, 0, 0));        // black where opaque
    EXPECT_EQ(surface.At(40, 0), RGB(0, 0, 0));        // the colours alone: masked pixels are black...
    EXPECT_EQ(surface.At(42, 2), kRed);
    EXPECT_EQ(surface.At(44, 4), kPaper);  // ...and only the 3 x 3 part asked is drawn
}

TEST_F(ImageListPixels, IconTakenBackKeepsItsTransparency) {
    HICON back = ImageList_GetIcon(list, 3, ILD_NORMAL);
    ASSERT_NE(back, nullptr);
    Surface surface(8, 8);
    ASSERT_TRUE(DrawIconEx(surface.dc(), 0, 0, back, 0, 0, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(surface.At(1, 1), kPaper);
    EXPECT_EQ(surface.At(6, 1), kYellow);
    EXPECT_TRUE(DestroyIcon(back));
    EXPECT_EQ(ImageList_GetIcon(list, 9, ILD_NORMAL), nullptr);
}

TEST(ImageListRules, AddingCuttingRemovingAndSizes) {
    HIMAGELIST list = ImageList_Create(4, 4, ILC_COLOR24, 0, 0);
    ASSERT_NE(list, nullptr);
    HBITMAP wide = DrawnBitmap(10, 4, [](int x, int) { return x < 4 ? kRed : x < 8 ? kGreen : kBlue; });
    HBITMAP narrow = DrawnBitmap(3, 4, [](int, int) { return kRed; });
    EXPECT_EQ(ImageList_Add(list, wide, nullptr), 0);  // two whole images; the last 2 columns are left
    EXPECT_EQ(ImageList_GetImageCount(list), 2);
    EXPECT_EQ(ImageList_Add(list, narrow, nullptr), -1);
    EXPECT_EQ(ImageList_AddMasked(list, wide, kRed), 2);  // without ILC_MASK nothing becomes transparent
    Surface surface(4, 4);
    ImageList_Draw(list, 2, surface.dc(), 0, 0, ILD_TRANSPARENT);
    EXPECT_EQ(surface.At(1, 1), kRed);
    EXPECT_TRUE(ImageList_Remove(list, 0));
    EXPECT_EQ(ImageList_GetImageCount(list), 3);
    EXPECT_FALSE(ImageList_Remove(list, 3));
    EXPECT_FALSE(ImageList_Replace(list, 0, narrow, nullptr));  // too narrow
    int cx = 0, cy = 0;
    EXPECT_TRUE(ImageList_GetIconSize(list, &cx, &cy));
    EXPECT_EQ(cx, 4);
    EXPECT_TRUE(ImageList_SetIconSize(list, 16, 16));
    EXPECT_EQ(ImageList_GetImageCount(list), 0);
    EXPECT_FALSE(ImageList_SetOverlayImage(list, 0, 1));   // no image 0 any more
    EXPECT_TRUE(ImageList_Remove(list, -1));
    EXPECT_EQ(orv::ImageListFlags(list), ILC_COLOR24);
    EXPECT_TRUE(ImageList_Destroy(list));
    DeleteObject(wide);
    DeleteObject(narrow);
    EXPECT_EQ(ImageList_Create(0, 16, ILC_MASK, 1, 1), nullptr);
    EXPECT_EQ(ImageList_Create(16, 16, ILC_MASK, -1, 1), nullptr);
}

TEST(ImageListRules, HandlesThatAreNoListFailWithoutACrash) {
    HIMAGELIST bogus = reinterpret_cast<HIMAGELIST>(static_cast<std::uintptr_t>(0x1234));
    HIMAGELIST destroyed = ImageList_Create(8, 8, ILC_MASK, 1, 1);
    ASSERT_TRUE(ImageList_Destroy(destroyed));
    HBITMAP bitmap = DrawnBitmap(8, 8, [](int, int) { return kRed; });
    Surface surface(8, 8);
    for (HIMAGELIST h : {static_cast<HIMAGELIST>(nullptr), bogus, destroyed}) {
        int cx = 0, cy = 0;
        EXPECT_EQ(ImageList_Add(h, bitmap, nullptr), -1);
        EXPECT_EQ(ImageList_AddMasked(h, bitmap, kRed), -1);
        EXPECT_EQ(ImageList_GetImageCount(h), 0);
        EXPECT_FALSE(ImageList_GetIconSize(h, &cx, &cy));
        EXPECT_FALSE(ImageList_Draw(h, 0, surface.dc(), 0, 0, ILD_NORMAL));
        EXPECT_FALSE(ImageList_SetOverlayImage(h, 0, 1));
        EXPECT_EQ(ImageList_GetIcon(h, 0, 0), nullptr);
        EXPECT_FALSE(ImageList_Destroy(h));
    }
    EXPECT_EQ(surface.At(4, 4), kPaper);
    // Images that are no bitmaps or icons.
    HIMAGELIST list = ImageList_Create(8, 8, ILC_MASK, 1, 1);
    EXPECT_EQ(ImageList_Add(list, reinterpret_cast<HBITMAP>(bogus), nullptr), -1);
    EXPECT_EQ(ImageList_AddIcon(list, reinterpret_cast<HICON>(bitmap)), -1);
    EXPECT_EQ(ImageList_Add(list, bitmap, reinterpret_cast<HBITMAP>(bogus)), -1);
    EXPECT_FALSE(ImageList_Draw(list, 0, surface.dc(), 0, 0, ILD_NORMAL));  // no image 0
    ImageList_Destroy(list);
    DeleteObject(bitmap);
}

// ---- bitmaps, memory contexts, raster copies and icons ----------------------------------------

TEST(BitmapPixels, SizeReadBackAndSelectionRules) {
    HBITMAP mask = CreateBitmap(13, 5, 1, 1, nullptr);
    HDC screen = GetDC(nullptr);
    HBITMAP compatible = CreateCompatibleBitmap(screen, 20, 7);
    struct Case {
        HBITMAP bitmap;
        LONG width, height, widthBytes;
        WORD bits;
    } const cases[] = {{mask, 13, 5, 2, 1}, {compatible, 20, 7, 80, 32}};
    for (const auto& c : cases) {
        BITMAP bm{};
        EXPECT_EQ(GetObjectW(c.bitmap, sizeof bm, &bm), static_cast<int>(sizeof bm));
        EXPECT_EQ(bm.bmWidth, c.width);
        EXPECT_EQ(bm.bmHeight, c.height);
        EXPECT_EQ(bm.bmWidthBytes, c.widthBytes);
        EXPECT_EQ(bm.bmBitsPixel, c.bits);
        EXPECT_EQ(bm.bmPlanes, 1);
    }
    BITMAP small{};
    EXPECT_EQ(GetObjectW(mask, 4, &small), 0);
    EXPECT_EQ(GetObjectW(mask, 0, nullptr), static_cast<int>(sizeof(BITMAP)));
    EXPECT_EQ(GetObjectW(reinterpret_cast<HGDIOBJ>(0x77), sizeof small, &small), 0);
    // A bitmap lives in one memory context at a time and is not deleted while it does.
    HDC a = CreateCompatibleDC(screen);
    HDC b = CreateCompatibleDC(nullptr);
    HGDIOBJ first = SelectObject(a, compatible);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(SelectObject(b, compatible), nullptr);
    EXPECT_FALSE(DeleteObject(compatible));
    EXPECT_EQ(SelectObject(screen, mask), nullptr);  // not a memory context
    EXPECT_EQ(SelectObject(a, first), compatible);
    EXPECT_FALSE(DeleteDC(screen));
    EXPECT_EQ(ReleaseDC(nullptr, b), 0);  // a memory context ends with DeleteDC
    EXPECT_TRUE(DeleteDC(a));
    EXPECT_TRUE(DeleteDC(b));
    EXPECT_TRUE(DeleteObject(compatible));
    EXPECT_TRUE(DeleteObject(mask));
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(CreateBitmap(0, 4, 1, 32, nullptr), nullptr);
    EXPECT_EQ(CreateBitmap(4, 4, 1, 8, nullptr), nullptr);
}

TEST(BitmapPixels, RasterCopiesCombineSourceAndDestination) {
    HBITMAP pattern = DrawnBitmap(4, 1, [](int x, int) {
        const COLORREF c[] = {RGB(0xF0, 0x0F, 0x00), RGB(0, 0, 0), RGB(255, 255, 255), RGB(0x12, 0x34, 0x56)};
        return c[x];
    });
    HDC source = CreateCompatibleDC(nullptr);
    HGDIOBJ oldSource = SelectObject(source, pattern);
    const COLORREF below = RGB(0x3C, 0xFF, 0x0F);
    struct Case {
        DWORD rop;
        COLORREF atZero, atThree;
    } const cases[] = {
        {SRCCOPY, RGB(0xF0, 0x0F, 0x00), RGB(0x12, 0x34, 0x56)},
        {SRCAND, RGB(0x30, 0x0F, 0x00), RGB(0x10, 0x34, 0x06)},
        {SRCPAINT, RGB(0xFC, 0xFF, 0x0F), RGB(0x3E, 0xFF, 0x5F)},
        {SRCINVERT, RGB(0xCC, 0xF0, 0x0F), RGB(0x2E, 0xCB, 0x59)},
        {NOTSRCCOPY, RGB(0x0F, 0xF0, 0xFF), RGB(0xED, 0xCB, 0xA9)},
        {BLACKNESS, RGB(0, 0, 0), RGB(0, 0, 0)},
        {WHITENESS, RGB(255, 255, 255), RGB(255, 255, 255)},
    };
    for (const auto& c : cases) {
        Surface target(6, 2);
        for (int x = 0; x < 6; ++x) SetPixel(target.dc(), x, 0, below);
        ASSERT_TRUE(BitBlt(target.dc(), 1, 0, 4, 1, source, 0, 0, c.rop)) << c.rop;
        EXPECT_EQ(target.At(1, 0), c.atZero) << std::hex << c.rop;
        EXPECT_EQ(target.At(4, 0), c.atThree) << std::hex << c.rop;
        EXPECT_EQ(target.At(0, 0), below) << "left of the copy";
        EXPECT_EQ(target.At(5, 0), below) << "right of the copy";
    }
    Surface target(2, 2);
    EXPECT_FALSE(BitBlt(target.dc(), 0, 0, 2, 2, source, 0, 0, 0x00AA0029));  // a raster operation not kept
    EXPECT_FALSE(BitBlt(target.dc(), 0, 0, 2, 2, reinterpret_cast<HDC>(0x55), 0, 0, SRCCOPY));
    // What is drawn is the bitmap's, while a context holds it and after.
    SetPixel(target.dc(), 1, 1, kBlue);
    orv::LoadedImage read;
    ASSERT_TRUE(orv::GetLoadedImage(target.bitmap(), read));
    EXPECT_EQ(read.pixels[3], 0xFF0000DCu);
    SelectObject(source, oldSource);
    ASSERT_TRUE(orv::GetLoadedImage(pattern, read));
    EXPECT_EQ(read.pixels[3], 0xFF123456u);
    DeleteDC(source);
    DeleteObject(pattern);
}

TEST(IconPixels, IconInfoGivesMaskAndColourBitmapsOfItsSize) {
    HBITMAP colour = DrawnBitmap(16, 16, [](int, int) { return kGreen; });
    std::vector<std::uint8_t> maskBits(32, 0);
    maskBits[0] = 0x80;  // the top-left pixel is transparent
    HBITMAP mask = CreateBitmap(16, 16, 1, 1, maskBits.data());
    ICONINFO made{TRUE, 0, 0, mask, colour};
    HICON icon = CreateIconIndirect(&made);
    ASSERT_NE(icon, nullptr);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    EXPECT_TRUE(info.fIcon);
    EXPECT_EQ(info.xHotspot, 8u);
    for (HBITMAP part : {info.hbmMask, info.hbmColor}) {
        BITMAP bm{};
        ASSERT_EQ(GetObjectW(part, sizeof bm, &bm), static_cast<int>(sizeof bm));
        EXPECT_EQ(bm.bmWidth, 16);
        EXPECT_EQ(bm.bmHeight, 16);
    }
    orv::LoadedImage maskRead;
    ASSERT_TRUE(orv::GetLoadedImage(info.hbmMask, maskRead));
    EXPECT_EQ(maskRead.pixels[0], 0xFFFFFFFFu);  // white: transparent
    EXPECT_EQ(maskRead.pixels[1], 0xFF000000u);
    EXPECT_TRUE(DeleteObject(info.hbmMask));
    EXPECT_TRUE(DeleteObject(info.hbmColor));
    EXPECT_FALSE(GetIconInfo(reinterpret_cast<HICON>(colour), &info));  // a bitmap is no icon
    // Drawn with each flag: transparency, colours alone, the mask alone.
    struct Case {
        UINT flags;
        COLORREF corner, inside;
    } const cases[] = {
        {DI_NORMAL, kPaper, kGreen},
        {DI_IMAGE, RGB(0, 0, 0), kGreen},
        {DI_MASK, kPaper, RGB(0, 0, 0)},
    };
    for (const auto& c : cases) {
        Surface surface(20, 20);
        ASSERT_TRUE(DrawIconEx(surface.dc(), 2, 2, icon, 0, 0, 0, nullptr, c.flags));
        EXPECT_EQ(surface.At(2, 2), c.corner) << c.flags;
        EXPECT_EQ(surface.At(9, 9), c.inside) << c.flags;
        EXPECT_EQ(surface.At(18, 18), kPaper) << c.flags;
    }
    Surface scaled(40, 40);
    ASSERT_TRUE(DrawIcon(scaled.dc(), 0, 0, icon));  // 32 x 32
    EXPECT_EQ(scaled.At(31, 31), kGreen);
    EXPECT_EQ(scaled.At(1, 1), kPaper);  // the corner scaled to 2 x 2
    EXPECT_EQ(scaled.At(33, 33), kPaper);
    EXPECT_FALSE(DrawIconEx(scaled.dc(), 0, 0, icon, 0, 0, 0, nullptr, 0));
    EXPECT_TRUE(DestroyIcon(icon));
    DeleteObject(colour);
    DeleteObject(mask);
}

}  // namespace imagelist_test
