// The configuration pages' images load from Ledgerlane's resource folder with real pixels: the
// grid header's sort marks, the folder tree's images with their overlays, and the icons of the
// sheets and buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "afx/dc.h"
#include "afx/imagelist.h"
#include "module/module.h"
#include "win/gdi.h"
#include "win/image.h"
#include "win/imagelist.h"

namespace configuration_images_test {

// The pixels of a memory context's bitmap after `draw`.
template <class F>
std::vector<COLORREF> DrawnPixels(int width, int height, F draw) {
    CDC dc;
    EXPECT_TRUE(dc.CreateCompatibleDC(nullptr));
    CBitmap bitmap;
    EXPECT_TRUE(bitmap.CreateBitmap(width, height, 1, 32, nullptr));
    CBitmap* old = dc.SelectObject(&bitmap);
    RECT all{0, 0, width, height};
    dc.FillSolidRect(&all, RGB(255, 255, 255));
    draw(dc);
    std::vector<COLORREF> out;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) out.push_back(dc.GetPixel(x, y));
    dc.SelectObject(old);
    return out;
}

}  // namespace configuration_images_test

TEST(ConfigurationImages, SortMarksMakeTheGridHeadersListOfFourDistinctImages) {
    CImageList marks;
    ASSERT_TRUE(marks.Create(8, 8, ILC_COLOR32 | ILC_MASK, 4, 1));
    for (UINT id = 30800; id <= 30803; ++id) {
        HICON icon = static_cast<HICON>(LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(id), IMAGE_ICON, 8, 8, LR_SHARED));
        ASSERT_NE(icon, nullptr) << id;
        EXPECT_EQ(marks.Add(icon), static_cast<int>(id - 30800));
    }
    std::set<std::vector<COLORREF>> looks;
    for (int i = 0; i < 4; ++i) {
        auto pixels = configuration_images_test::DrawnPixels(8, 8, [&](CDC& dc) { marks.Draw(&dc, i, POINT{0, 0}, ILD_TRANSPARENT); });
        EXPECT_TRUE(std::count(pixels.begin(), pixels.end(), RGB(255, 255, 255)) > 8) << i << ": the mark is transparent around";
        EXPECT_TRUE(std::count(pixels.begin(), pixels.end(), RGB(255, 255, 255)) < 60) << i << ": the mark shows";
        looks.insert(pixels);
    }
    EXPECT_EQ(looks.size(), 4u);
    // Ascending points up: its top row is narrower than its bottom row.
    auto up = configuration_images_test::DrawnPixels(8, 8, [&](CDC& dc) { marks.Draw(&dc, 0, POINT{0, 0}, ILD_TRANSPARENT); });
    auto inked = [&](int row) { return std::count_if(up.begin() + row * 8, up.begin() + row * 8 + 8, [](COLORREF c) { return c != RGB(255, 255, 255); }); };
    EXPECT_LT(inked(2), inked(5));
}

TEST(ConfigurationImages, FolderTreeBitmapHoldsEighteenImagesAndFourOverlays) {
    CBitmap strip;
    ASSERT_TRUE(strip.LoadBitmap(206));
    BITMAP bm{};
    ASSERT_EQ(strip.GetBitmap(&bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 18 * 16);
    EXPECT_EQ(bm.bmHeight, 16);
    CImageList images;
    ASSERT_TRUE(images.Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 0));
    EXPECT_EQ(images.Add(&strip, RGB(255, 0, 255)), 0);
    EXPECT_EQ(images.GetImageCount(), 18);
    for (int overlay = 1; overlay <= 4; ++overlay) EXPECT_TRUE(images.SetOverlayImage(13 + overlay, overlay));
    const COLORREF white = RGB(255, 255, 255);
    // A folder (image 5) is opaque in its middle; overlay 1 covers only its lower left corner.
    auto folder = configuration_images_test::DrawnPixels(16, 16, [&](CDC& dc) { images.Draw(&dc, 5, POINT{0, 0}, ILD_TRANSPARENT); });
    auto linked = configuration_images_test::DrawnPixels(16, 16, [&](CDC& dc) {
        images.Draw(&dc, 5, POINT{0, 0}, ILD_TRANSPARENT | INDEXTOOVERLAYMASK(1));
    });
    auto disabled = configuration_images_test::DrawnPixels(16, 16, [&](CDC& dc) {
        images.Draw(&dc, 5, POINT{0, 0}, ILD_TRANSPARENT | INDEXTOOVERLAYMASK(2));
    });
    EXPECT_NE(folder[8 * 16 + 8], white);
    EXPECT_EQ(folder[0], white);  // the magenta around is transparent
    EXPECT_EQ(linked[8 * 16 + 12], folder[8 * 16 + 12]);
    EXPECT_NE(linked[12 * 16 + 3], folder[12 * 16 + 3]);
    EXPECT_NE(linked[12 * 16 + 3], disabled[12 * 16 + 3]);  // linked and disabled differ
    // Every image shows something and no two of the fourteen folder kinds look alike.
    std::set<std::vector<COLORREF>> kinds;
    for (int i = 0; i < 14; ++i)
        kinds.insert(configuration_images_test::DrawnPixels(16, 16, [&](CDC& dc) { images.Draw(&dc, i, POINT{0, 0}, ILD_TRANSPARENT); }));
    EXPECT_EQ(kinds.size(), 14u);
}

TEST(ConfigurationImages, SheetAndButtonIconsLoadAt16WithAMaskOfTheirWidth) {
    for (UINT id : {207u, 222u, 259u, 34038u, 34216u}) {
        HICON icon = static_cast<HICON>(LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(id), IMAGE_ICON, 16, 16, LR_SHARED));
        ASSERT_NE(icon, nullptr) << id;
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(icon, &info)) << id;
        EXPECT_TRUE(info.fIcon);
        BITMAP mask{};
        ASSERT_EQ(GetObjectW(info.hbmMask, sizeof mask, &mask), static_cast<int>(sizeof mask)) << id;
        EXPECT_EQ(mask.bmWidth, 16) << id;
        EXPECT_EQ(mask.bmBitsPixel, 1) << id;
        orv::LoadedImage colour;
        ASSERT_TRUE(orv::GetLoadedImage(info.hbmColor, colour));
        EXPECT_TRUE(std::any_of(colour.pixels.begin(), colour.pixels.end(), [](std::uint32_t p) { return (p >> 24) != 0; }))
            << id << " shows nothing";
        DeleteObject(info.hbmMask);
        DeleteObject(info.hbmColor);
    }
    // "Up" and "Down" are mirror images of one another.
    orv::LoadedImage up, down;
    ASSERT_TRUE(orv::GetLoadedImage(LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(34038), IMAGE_ICON, 16, 16, LR_SHARED), up));
    ASSERT_TRUE(orv::GetLoadedImage(LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(34216), IMAGE_ICON, 16, 16, LR_SHARED), down));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ((up.pixels[static_cast<std::size_t>(y) * 16 + x] >> 24) != 0,
                      (down.pixels[static_cast<std::size_t>(15 - y) * 16 + x] >> 24) != 0)
                << x << "," << y;
}

TEST(ConfigurationImages, MessageStripHoldsFiveDifferentImages) {
    CBitmap strip;
    ASSERT_TRUE(strip.LoadBitmap(31000));
    CImageList images;
    ASSERT_TRUE(images.Create(16, 16, ILC_COLOR32 | ILC_MASK, 5, 0));
    EXPECT_EQ(images.Add(&strip, RGB(255, 0, 255)), 0);
    ASSERT_EQ(images.GetImageCount(), 5);
    std::set<std::vector<COLORREF>> looks;
    for (int i = 0; i < 5; ++i)
        looks.insert(configuration_images_test::DrawnPixels(16, 16, [&](CDC& dc) { images.Draw(&dc, i, POINT{0, 0}, ILD_TRANSPARENT); }));
    EXPECT_EQ(looks.size(), 5u);
    const std::vector<COLORREF> blank(256, RGB(255, 255, 255));
    EXPECT_EQ(looks.count(blank), 1u);  // image 0 is empty
}
