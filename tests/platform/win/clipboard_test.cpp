// The clipboard: text in global memory, one clipboard per home shared by its processes, one
// opener at a time, and a damaged store read as empty.
#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <map>
#include <string>
#include <thread>

#include "base/winerror.h"
#include "support/child_process.h"
#include "support/scoped_home.h"
#include "win/clipboard.h"
#include "win/pngimage.h"

namespace {

int ClipboardHelper(const std::string& verb, const std::string& text) {
    orvtest::ChildProcess child("orv_win_clipboard_helper", {verb, text});
    return child.Wait();
}

TEST(Clipboard, TextIsSharedByTheProcessesOfOneHomeOnly) {
    orvtest::ScopedHome first("clipa");
    ASSERT_TRUE(orv::SetClipboardText(nullptr, L"from the test"));
    EXPECT_EQ(ClipboardHelper("expect", "from the test"), 0);
    EXPECT_EQ(ClipboardHelper("set", "from the helper \xc3\xa9"), 0);
    std::wstring text;
    ASSERT_TRUE(orv::GetClipboardText(nullptr, text));
    EXPECT_EQ(text, L"from the helper \u00e9");
    {
        orvtest::ScopedHome second("clipb");
        EXPECT_EQ(ClipboardHelper("expect", "from the helper \xc3\xa9"), 2);  // another home: empty
        EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    }
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
}

TEST(Clipboard, BitmapIsSharedByTheProcessesOfOneHomeOnlyAndBelongsToTheClipboard) {
    orvtest::ScopedHome first("clipbma");
    orv::LoadedImage face;
    face.width = 2;
    face.height = 2;
    face.bitsPerPixel = 24;
    face.pixels = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFF000000u};
    HBITMAP bitmap = orv::NewBitmapHandle(face);
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(EmptyClipboard());
    EXPECT_EQ(SetClipboardData(CF_BITMAP, bitmap), bitmap);
    EXPECT_TRUE(CloseClipboard());
    orv::LoadedImage gone;
    EXPECT_FALSE(orv::GetLoadedImage(bitmap, gone));  // the clipboard deleted it when closed
    EXPECT_EQ(ClipboardHelper("expectbitmap", "2"), 1);  // a bitmap, not the helper's
    EXPECT_EQ(ClipboardHelper("setbitmap", "3"), 0);
    ASSERT_TRUE(OpenClipboard(nullptr));
    orv::LoadedImage read;
    HANDLE got = GetClipboardData(CF_BITMAP);
    ASSERT_TRUE(got && orv::GetLoadedImage(got, read));
    EXPECT_EQ(read.width, 3);
    EXPECT_EQ(read.pixels, std::vector<std::uint32_t>(3, 0xFF000003u));
    EXPECT_EQ(SetClipboardData(CF_BITMAP, GlobalAlloc(GMEM_FIXED, 4)), nullptr);  // not a bitmap
    EXPECT_TRUE(CloseClipboard());
    {
        orvtest::ScopedHome second("clipbmb");
        EXPECT_EQ(ClipboardHelper("expectbitmap", "3"), 2);
    }
    EXPECT_EQ(ClipboardHelper("expectbitmap", "3"), 0);
    // Stored bytes that are not a bitmap are none.
    const std::string bytes = orv::SerializeClipboardBitmap(face);
    for (const std::string& bad : {bytes.substr(0, bytes.size() - 1), std::string("OCBM"), "XXXX" + bytes.substr(4)}) {
        EXPECT_FALSE(orv::ParseClipboardBitmap(bad, read));
        EXPECT_TRUE(read.pixels.empty());
    }
}

TEST(Clipboard, OpenSetGetCloseWithGlobalMemory) {
    orvtest::ScopedHome home("clipc");
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLIPBOARD_NOT_OPEN));
    EXPECT_FALSE(CloseClipboard());
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(EmptyClipboard());
    const wchar_t text[] = L"x\U0001F600y";
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(text));
    std::memcpy(GlobalLock(mem), text, sizeof(text));
    GlobalUnlock(mem);
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, mem), mem);
    EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, nullptr), nullptr);  // no delayed rendering
    EXPECT_EQ(CountClipboardFormats(), 1);
    HANDLE got = GetClipboardData(CF_UNICODETEXT);
    ASSERT_NE(got, nullptr);
    EXPECT_STREQ(static_cast<const wchar_t*>(GlobalLock(got)), text);
    GlobalUnlock(got);
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
    // Another thread cannot open it meanwhile.
    EXPECT_FALSE(std::async(std::launch::async, [] { return OpenClipboard(nullptr); }).get());
    EXPECT_TRUE(CloseClipboard());
    EXPECT_TRUE(std::async(std::launch::async, [] { return OpenClipboard(nullptr) && CloseClipboard(); }).get());
}

TEST(Clipboard, DamagedFilesReadAsEmptyAndWrittenFilesReadBack) {
    std::map<UINT, std::string> formats{{CF_UNICODETEXT, std::string("a\0\0\0", 4)}, {CF_TEXT, "b"}};
    std::map<UINT, std::string> back;
    ASSERT_TRUE(orv::ParseClipboardFile(orv::SerializeClipboardFile(formats), back));
    EXPECT_EQ(back, formats);
    std::string bytes = orv::SerializeClipboardFile(formats);
    for (const std::string& bad : {bytes.substr(0, bytes.size() - 1), std::string("XXXX"), bytes + "\x01",
                                   std::string("OCB1") + std::string("\x00\x00\x00\x00\x00\x00\x00\x00", 8)}) {
        EXPECT_FALSE(orv::ParseClipboardFile(bad, back));
        EXPECT_TRUE(back.empty());
    }
}

}  // namespace
