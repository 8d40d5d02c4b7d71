#include <gtest/gtest.h>

#include <vector>

#include "afx/dc.h"
#include "afx/imagelist.h"

TEST(ImageList, CreatedAddedAndDeleted) {
    CImageList list;
    EXPECT_EQ(list.GetSafeHandle(), nullptr);
    CBitmap dummy;
    ASSERT_TRUE(dummy.CreateBitmap(16, 16, 1, 32, nullptr));
    EXPECT_EQ(list.Add(&dummy, nullptr), -1);  // not created yet
    ASSERT_TRUE(list.Create(16, 16, 0x21, 4, 4));
    EXPECT_NE(list.GetSafeHandle(), nullptr);
    EXPECT_FALSE(list.Create(16, 16, 0, 4, 4));  // already created
    EXPECT_EQ(list.Add(&dummy, nullptr), 0);
    EXPECT_EQ(list.Add(&dummy, nullptr), 1);
    EXPECT_EQ(list.GetImageCount(), 2);
    int cx = 0, cy = 0;
    EXPECT_TRUE(list.GetImageSize(&cx, &cy));
    EXPECT_EQ(cx, 16);
    EXPECT_FALSE(list.Remove(5));
    EXPECT_TRUE(list.Remove(0));
    EXPECT_EQ(list.GetImageCount(), 1);
    EXPECT_TRUE(list.DeleteImageList());
    EXPECT_EQ(list.GetSafeHandle(), nullptr);
    EXPECT_EQ(list.GetImageCount(), 0);
    EXPECT_FALSE(list.DeleteImageList());
    EXPECT_FALSE(list.Create(0, 16, 0, 1, 1));
}

// The object of a list's handle: the one holding it while it does; a wrapper that owns nothing
// after Detach. Controls hand back the same object that was set on them.
TEST(ImageList, HandleFindsItsObjectAndOnlyTheOwnerDestroysIt) {
    CImageList list;
    ASSERT_TRUE(list.Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 0));
    HIMAGELIST handle = list.GetSafeHandle();
    EXPECT_EQ(CImageList::FromHandle(handle), &list);
    EXPECT_EQ(CImageList::FromHandle(nullptr), nullptr);
    EXPECT_EQ(list.Detach(), handle);
    CImageList* wrapper = CImageList::FromHandle(handle);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_NE(wrapper, &list);
    EXPECT_EQ(wrapper->GetSafeHandle(), handle);
    {
        CImageList holder;
        ASSERT_TRUE(holder.Attach(handle));
        EXPECT_EQ(CImageList::FromHandle(handle), &holder);
    }  // the holder destroyed the list
    EXPECT_FALSE(ImageList_Destroy(handle));
}

TEST(ImageList, DrawsThroughAMemoryContextWithOverlayAndBlend) {
    CBitmap strip;
    std::vector<unsigned char> bits(8 * 4 * 4);
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 4; ++y) {
            unsigned char* p = &bits[static_cast<std::size_t>(y * 8 + x) * 4];
            const bool overlayPixel = x == 4;  // image 1: one blue column on magenta
            const bool magenta = x >= 4 && !overlayPixel;
            p[0] = magenta || overlayPixel ? 255 : 0;  // blue
            p[1] = 0;
            p[2] = magenta ? 255 : overlayPixel ? 0 : 200;  // red
        }
    ASSERT_TRUE(strip.CreateBitmap(8, 4, 1, 32, bits.data()));
    CImageList list;
    ASSERT_TRUE(list.Create(4, 4, ILC_COLOR32 | ILC_MASK, 2, 1));
    EXPECT_EQ(list.Add(&strip, RGB(255, 0, 255)), 0);
    EXPECT_EQ(list.GetImageCount(), 2);
    EXPECT_TRUE(list.SetOverlayImage(1, 1));
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CBitmap surface;
    ASSERT_TRUE(surface.CreateCompatibleBitmap(&dc, 12, 4));
    BITMAP bm{};
    ASSERT_EQ(surface.GetBitmap(&bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 12);
    CBitmap* old = dc.SelectObject(&surface);
    ASSERT_NE(old, nullptr);
    RECT all{0, 0, 12, 4};
    dc.FillSolidRect(&all, RGB(255, 255, 255));
    EXPECT_TRUE(list.Draw(&dc, 0, POINT{0, 0}, ILD_TRANSPARENT | INDEXTOOVERLAYMASK(1)));
    EXPECT_TRUE(list.Draw(&dc, 0, POINT{4, 0}, ILD_TRANSPARENT | ILD_BLEND50));
    EXPECT_TRUE(list.Draw(&dc, 1, POINT{8, 0}, ILD_TRANSPARENT));
    EXPECT_EQ(dc.GetPixel(0, 1), RGB(0, 0, 255));  // the overlay's column
    EXPECT_EQ(dc.GetPixel(1, 1), RGB(200, 0, 0));
    EXPECT_NE(dc.GetPixel(5, 1), RGB(200, 0, 0));  // blended
    EXPECT_EQ(dc.GetPixel(9, 1), RGB(255, 255, 255));  // the overlay image's magenta is transparent
    EXPECT_EQ(dc.SelectObject(old)->m_hObject, surface.m_hObject);
    EXPECT_TRUE(dc.DeleteDC());
    EXPECT_FALSE(list.Draw(&dc, 0, POINT{0, 0}, ILD_NORMAL));  // no context any more
}
