// The images and the menu of the run windows load from Ledgerlane's resource folder by id.
#include <gtest/gtest.h>

#include <string>

#include "module/module.h"
#include "win/image.h"
#include "win/menu.h"

namespace run_images_test {

orv::LoadedImage LoadedIcon(UINT id) {
    orv::LoadedImage image;
    HANDLE icon = LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(id), IMAGE_ICON, 16, 16, LR_SHARED);
    EXPECT_NE(icon, nullptr) << id;
    EXPECT_TRUE(orv::GetLoadedImage(icon, image)) << id;
    return image;
}

}  // namespace run_images_test

TEST(RunImages, EveryIconOfTheStatusAndTheSettingsLoadsAt16) {
    std::vector<UINT> ids{202, 222};
    for (UINT id = 30805; id <= 30814; ++id) ids.push_back(id);
    for (UINT id : ids) {
        const orv::LoadedImage image = run_images_test::LoadedIcon(id);
        EXPECT_EQ(image.width, 16) << id;
        EXPECT_EQ(image.height, 16) << id;
    }
    // the animation's frames differ from one another
    EXPECT_NE(run_images_test::LoadedIcon(30805).pixels, run_images_test::LoadedIcon(30806).pixels);
}

TEST(RunImages, StatusMenuHoldsCancel) {
    HMENU menu = LoadMenuW(AfxGetResourceHandle(), MAKEINTRESOURCEW(30139));
    ASSERT_NE(menu, nullptr);
    HMENU popup = GetSubMenu(menu, 0);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(GetMenuItemCount(popup), 1);
    EXPECT_EQ(GetMenuItemID(popup, 0), 32786u);
    wchar_t text[32] = {};
    GetMenuStringW(popup, 0, text, 32, MF_BYPOSITION);
    EXPECT_STREQ(text, L"Cancel...");
    DestroyMenu(menu);
}

TEST(RunImages, MessageImageStripIsFiveImagesOnMagenta) {
    HBITMAP strip = LoadBitmapW(AfxGetResourceHandle(), MAKEINTRESOURCEW(31000));
    ASSERT_NE(strip, nullptr);
    orv::LoadedImage image;
    ASSERT_TRUE(orv::GetLoadedImage(strip, image));
    EXPECT_EQ(image.width, 5 * 16);
    EXPECT_EQ(image.height, 16);
    EXPECT_EQ(image.pixels[0], 0xFFFF00FFu);  // image 0 is empty: all magenta
    EXPECT_EQ(image.pixels[8 * 80 + 64 + 8], 0xFFFFFFFFu);  // the information sign's white bar
    EXPECT_TRUE(DeleteObject(strip));
}

TEST(RunImages, MissingIconGivesNullAndNamesItsFile) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(30815), IMAGE_ICON, 16, 16, LR_SHARED), nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(".res/ICON_30815.*: not found"), std::string::npos) << err;
}
