#include <gtest/gtest.h>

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
