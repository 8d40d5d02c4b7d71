// Binary resources of a module: files in its resource folder by type and name, and the icons and
// bitmaps read from them.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/binres.h"
#include "base/winerror.h"
#include "win/gdi.h"
#include "win/image.h"
#include "win/winuser.h"

namespace binres_test {

std::string Bytes(HRSRC resource) {
    HGLOBAL data = LoadResource(nullptr, resource);
    const char* first = static_cast<const char*>(LockResource(data));
    return first ? std::string(first, SizeofResource(nullptr, resource)) : std::string("<none>");
}

orv::LoadedImage ImageOf(HANDLE handle) {
    orv::LoadedImage image;
    EXPECT_TRUE(orv::GetLoadedImage(handle, image));
    return image;
}

// A built type of the tests: id 1 is "abc", id 2 does not exist, id 3 cannot be built.
constexpr WORD kBuiltType = 32000;
int g_builds = 0;
bool BuildTestResource(HMODULE, UINT id, std::string& bytes, std::string& fault) {
    ++g_builds;
    if (id == 1) bytes = "abc";
    if (id == 3) fault = "the builder failed";
    return id == 1;
}

constexpr std::uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu;

}  // namespace binres_test

using namespace binres_test;

TEST(BinaryResources, FileNamesFollowTypeAndName) {
    const struct {
        LPCWSTR name;
        LPCWSTR type;
        const char* stem;
    } cases[] = {
        {MAKEINTRESOURCEW(202), RT_GROUP_ICON, "ICON_202"},
        {MAKEINTRESOURCEW(202), RT_ICON, "ICON_202"},
        {MAKEINTRESOURCEW(31000), RT_BITMAP, "BITMAP_31000"},
        {MAKEINTRESOURCEW(252), L"XML", "XML_252"},
        {L"#252", L"png", "PNG_252"},
        {L"Logo", RT_RCDATA, "RCDATA_LOGO"},
        {MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(240), "#240_1"},
        {L"../strings", RT_RCDATA, ""},  // no way out of the folder
        {L"", RT_RCDATA, ""},
        {nullptr, RT_RCDATA, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(orv::BinaryResourceStem(c.name, c.type), c.stem) << c.stem;
}

TEST(BinaryResources, FoundByIdOrNumberTextAndReadWhole) {
    HRSRC xml = FindResourceW(nullptr, MAKEINTRESOURCEW(252), L"XML");
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(Bytes(xml), "<customUI/>\n");
    EXPECT_EQ(FindResourceW(nullptr, L"#252", L"xml"), xml);  // read once, the same resource
    EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(100), RT_ICON), FindResourceW(nullptr, MAKEINTRESOURCEW(100), RT_GROUP_ICON));
    EXPECT_EQ(Bytes(FindResourceW(nullptr, MAKEINTRESOURCEW(100), RT_BITMAP)).substr(0, 2), "BM");
    EXPECT_EQ(LoadResource(nullptr, reinterpret_cast<HRSRC>(&xml)), nullptr);  // not a resource handle
    EXPECT_EQ(SizeofResource(nullptr, nullptr), 0u);
}

TEST(BinaryResources, MissingOrAmbiguousGivesNullAndOneMessageNamingTheFile) {
    testing::internal::CaptureStderr();
    SetLastError(0);
    EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(4711), RT_RCDATA), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(4711), RT_RCDATA), nullptr);
    EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(7), RT_RCDATA), nullptr);  // RCDATA_7.bin and .dat
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("platform_module_tests.res/RCDATA_4711.*: not found"), std::string::npos) << err;
    EXPECT_EQ(err.find("RCDATA_4711"), err.rfind("RCDATA_4711")) << "said twice: " << err;
    EXPECT_NE(err.find("RCDATA_7.*: more than one file"), std::string::npos) << err;
}

TEST(BinaryResources, BuiltTypeIsBuiltOnceAndServedLikeAFile) {
    orv::RegisterBuiltResourceType(kBuiltType, BuildTestResource);
    const LPCWSTR type = MAKEINTRESOURCEW(kBuiltType);
    HRSRC built = FindResourceW(nullptr, MAKEINTRESOURCEW(1), type);
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(Bytes(built), "abc");
    EXPECT_EQ(FindResourceW(nullptr, L"#1", L"#32000"), built);
    EXPECT_EQ(g_builds, 1);
    const char* first = static_cast<const char*>(LockResource(LoadResource(nullptr, built)));
    EXPECT_EQ(orv::ResourceBytesFrom(first + 1), "bc");
    EXPECT_EQ(orv::ResourceBytesFrom(first + 3), "");
    const char outside[4] = "abc";
    EXPECT_EQ(orv::ResourceBytesFrom(outside), "");
    testing::internal::CaptureStderr();
    SetLastError(0);
    EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(2), type), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_EQ(FindResourceW(nullptr, L"Named", type), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(3), type), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_DATA_NOT_FOUND));
    EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(3), type), nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("#32000_2"), std::string::npos) << "a missing one is no fault: " << err;
    EXPECT_NE(err.find("platform_module_tests.res/#32000_3: the builder failed"), std::string::npos) << err;
    EXPECT_EQ(err.find("#32000_3"), err.rfind("#32000_3")) << "said twice: " << err;
}

TEST(ModuleImages, IconFrameOfTheSizeAskedScaledWhenNoneFits) {
    const struct {
        int side;
        std::uint32_t colour;
    } cases[] = {{16, kRed}, {32, kGreen}, {0, kGreen}, {20, kRed}, {48, kGreen}};
    for (const auto& c : cases) {
        HANDLE icon = LoadImageW(nullptr, MAKEINTRESOURCEW(100), IMAGE_ICON, c.side, c.side, 0);
        ASSERT_NE(icon, nullptr) << c.side;
        const orv::LoadedImage image = ImageOf(icon);
        const int side = c.side ? c.side : orv::kDefaultIconSide;
        EXPECT_EQ(image.kind, static_cast<UINT>(IMAGE_ICON));
        EXPECT_EQ(image.width, side);
        EXPECT_EQ(image.height, side);
        EXPECT_EQ(image.pixels[0], 0u) << "the clear corner (AND mask)";
        EXPECT_EQ(image.pixels.back(), c.colour) << c.side;
        EXPECT_TRUE(DestroyIcon(icon));
        EXPECT_FALSE(orv::GetLoadedImage(icon, *std::make_unique<orv::LoadedImage>()));
    }
}

TEST(ModuleImages, SharedIconIsOneHandleThatStays) {
    HICON icon = LoadIconW(nullptr, MAKEINTRESOURCEW(100));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(LoadIconW(nullptr, MAKEINTRESOURCEW(100)), icon);
    EXPECT_EQ(LoadImageW(nullptr, MAKEINTRESOURCEW(100), IMAGE_ICON, 16, 16, LR_SHARED),
              LoadImageW(nullptr, MAKEINTRESOURCEW(100), IMAGE_ICON, 16, 16, LR_SHARED));
    EXPECT_NE(LoadImageW(nullptr, MAKEINTRESOURCEW(100), IMAGE_ICON, 16, 16, LR_SHARED), icon);
    EXPECT_TRUE(DestroyIcon(icon));
    EXPECT_EQ(ImageOf(icon).width, 32);  // still there
    EXPECT_FALSE(DeleteObject(icon));    // not a bitmap
}

TEST(ModuleImages, BitmapRowsFromTheTop) {
    HBITMAP bitmap = LoadBitmapW(nullptr, MAKEINTRESOURCEW(100));
    ASSERT_NE(bitmap, nullptr);
    const orv::LoadedImage image = ImageOf(bitmap);
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.bitsPerPixel, 24);
    const std::vector<std::uint32_t> expected{kRed, kGreen, kBlue, 0xFF000000u, 0xFFFFFFFFu, 0xFF808080u};
    EXPECT_EQ(image.pixels, expected);
    EXPECT_FALSE(DestroyIcon(bitmap));
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_FALSE(DeleteObject(bitmap));
}

TEST(ModuleImages, MalformedFileGivesNullAndOneMessageNamingIt) {
    testing::internal::CaptureStderr();
    SetLastError(0);
    EXPECT_EQ(LoadIconW(nullptr, MAKEINTRESOURCEW(900)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
    EXPECT_EQ(LoadImageW(nullptr, MAKEINTRESOURCEW(900), IMAGE_ICON, 16, 16, 0), nullptr);
    EXPECT_EQ(LoadBitmapW(nullptr, MAKEINTRESOURCEW(900)), nullptr);
    EXPECT_EQ(LoadBitmapW(nullptr, MAKEINTRESOURCEW(901)), nullptr);  // no such file
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("icon resource "), std::string::npos) << err;
    EXPECT_NE(err.find("platform_module_tests.res/ICON_900.ico: malformed"), std::string::npos) << err;
    EXPECT_EQ(err.find("ICON_900"), err.rfind("ICON_900")) << "said twice: " << err;
    EXPECT_NE(err.find("platform_module_tests.res/BITMAP_900.bmp: malformed"), std::string::npos) << err;
    EXPECT_NE(err.find("BITMAP_901.*: not found"), std::string::npos) << err;
}

TEST(ModuleImages, ReadersRefuseWhatDoesNotAddUp) {
    // A 1 x 1 bitmap of 24 bits; then its faults one by one.
    std::string good("BM\0\0\0\0\0\0\0\0\x36\0\0\0", 14);
    good += std::string("\x28\0\0\0\x01\0\0\0\x01\0\0\0\x01\0\x18\0", 16) + std::string(24, '\0') + std::string("\x10\x20\x30\0", 4);
    orv::LoadedImage image;
    std::string why;
    ASSERT_TRUE(orv::DecodeBitmapFile(good, image, why)) << why;
    EXPECT_EQ(image.pixels.front(), 0xFF302010u);
    const struct {
        std::size_t at;
        char value;
        const char* why;
    } faults[] = {
        {0, 'X', "not a bitmap file"},       {10, '\x70', "outside the file"},   {14, '\x10', "header has a bad size"},
        {26, '\x02', "more than one plane"}, {28, '\x10', "16 bits a pixel"},    {30, '\x01', "compressed"},
        {18, '\x02', "cut short"},           {21, '\x7f', "size is out of range"},
    };
    for (const auto& f : faults) {
        std::string bad = good;
        bad[f.at] = f.value;
        EXPECT_FALSE(orv::DecodeBitmapFile(bad, image, why)) << f.why;
        EXPECT_NE(why.find(f.why), std::string::npos) << why;
    }
    EXPECT_FALSE(orv::DecodeIconFile(std::string("\0\0\1\0\0\0", 6), 16, 16, image, why));
    EXPECT_NE(why.find("no frames"), std::string::npos) << why;
}

TEST(ModuleImages, IconThatIsAPngFileLoadsWithItsPixelsAndADamagedOneIsSaid) {
    HICON icon = static_cast<HICON>(LoadImageW(nullptr, MAKEINTRESOURCEW(101), IMAGE_ICON, 16, 16, 0));
    ASSERT_NE(icon, nullptr);
    orv::LoadedImage image;
    ASSERT_TRUE(orv::GetLoadedImage(icon, image));
    EXPECT_EQ(image.kind, static_cast<UINT>(IMAGE_ICON));
    EXPECT_EQ(image.width, 16);
    EXPECT_EQ(image.pixels[0] >> 24, 0u);  // the clear corner
    EXPECT_EQ(image.pixels[17], 0xFF0000FFu);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP mask{};
    EXPECT_EQ(GetObjectW(info.hbmMask, sizeof mask, &mask), static_cast<int>(sizeof mask));
    EXPECT_EQ(mask.bmWidth, 16);
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);
    EXPECT_TRUE(DestroyIcon(icon));

    testing::internal::CaptureStderr();
    SetLastError(0);
    EXPECT_EQ(LoadImageW(nullptr, MAKEINTRESOURCEW(902), IMAGE_ICON, 16, 16, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("platform_module_tests.res/ICON_902.png: malformed (the PNG frame is malformed"), std::string::npos)
        << err;
}

TEST(ModuleImages, IconAndBitmapStaticsShowTheImageTheirTextNames) {
    struct Case {
        const wchar_t* text;
        DWORD type;
        UINT kind;
        int width;  // 0: no image
    } const cases[] = {
        {L"#100", SS_ICON, IMAGE_ICON, orv::kDefaultIconSide},
        {L"#100", SS_BITMAP, IMAGE_BITMAP, 3},
        {L"#903", SS_ICON, IMAGE_ICON, 0},  // no such icon
        {L"#100", SS_LEFT, IMAGE_ICON, 0},  // a text static shows its text
    };
    testing::internal::CaptureStderr();
    for (const auto& c : cases) {
        HWND s = CreateWindowExW(0, L"Static", c.text, WS_CHILD | c.type, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_NE(s, nullptr);
        HANDLE image = reinterpret_cast<HANDLE>(SendMessageW(s, STM_GETIMAGE, c.kind, 0));
        orv::LoadedImage loaded;
        EXPECT_EQ(image && orv::GetLoadedImage(image, loaded) ? loaded.width : 0, c.width) << c.type;
        DestroyWindow(s);
        if (c.kind == IMAGE_BITMAP && image) {
            EXPECT_FALSE(DeleteObject(image)) << "freed with the static";
        }
    }
    testing::internal::GetCapturedStderr();
}
