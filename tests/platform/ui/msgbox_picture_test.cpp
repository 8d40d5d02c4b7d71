#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/test_env.h"
#include "ui/msgboxpicture.h"

namespace msgbox_picture_test {

// A test's handler can keep a picture of each box it answers.
TEST(MessageBoxPicture, EachButtonSetPaintsAndAnUnknownSetDoesNot) {
    orvtest::TempDir dir("boxes");
    orv::MessageBoxSink::Reset();
    orv::MessageBoxSink::SetEcho(false);
    int painted = 0;
    orv::MessageBoxSink::SetHandler([&](const orv::MessageBoxRecord& box) {
        std::filesystem::path file = dir.path() / ("box-" + std::to_string(painted) + ".png");
        EXPECT_TRUE(orv::PaintMessageBoxToPng(box, file)) << box.type;
        EXPECT_GT(std::filesystem::file_size(file), 0u);
        ++painted;
        return orv::MessageBoxSink::UnattendedAnswer(box.type);
    });
    for (UINT type : {MB_OK, MB_OKCANCEL | MB_ICONQUESTION, MB_ABORTRETRYIGNORE | MB_ICONERROR, MB_YESNOCANCEL | MB_DEFBUTTON3,
                      MB_YESNO | MB_ICONWARNING | MB_HELP, MB_RETRYCANCEL, MB_CANCELTRYCONTINUE | MB_ICONINFORMATION})
        MessageBoxW(nullptr, L"Delete the 3 linked folders?\nThe tables stay.", L"Orvantis", type);
    EXPECT_EQ(painted, 7);
    orv::MessageBoxSink::Reset();

    orv::MessageBoxRecord unknown;
    unknown.type = 0x0Fu;
    EXPECT_FALSE(orv::PaintMessageBoxToPng(unknown, dir.path() / "unknown.png"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "unknown.png"));
}

}  // namespace msgbox_picture_test
