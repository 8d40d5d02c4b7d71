#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "base/winerror.h"
#include "ui/msgbox.h"

namespace {

class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override { orv::MessageBoxSink::Reset(); }
    void TearDown() override { orv::MessageBoxSink::Reset(); }
};

HWND FakeOwner() { return reinterpret_cast<HWND>(0x4242); }

TEST_F(MessageBoxTest, ScriptedAnswersAreTakenInOrderAndBoxesRecorded) {
    orv::MessageBoxSink::ScriptAnswers({IDNO, IDYES});
    EXPECT_EQ(IDNO, MessageBoxW(FakeOwner(), L"Delete 3 items?", L"Orvantis", MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(IDYES, MessageBox(nullptr, L"Continue?", L"Orvantis", MB_YESNOCANCEL | MB_DEFBUTTON3));
    EXPECT_EQ(0u, orv::MessageBoxSink::PendingAnswers());

    auto shown = orv::MessageBoxSink::Shown();
    ASSERT_EQ(2u, shown.size());
    EXPECT_EQ(FakeOwner(), shown[0].owner);
    EXPECT_EQ(L"Delete 3 items?", shown[0].text);
    EXPECT_EQ(L"Orvantis", shown[0].caption);
    EXPECT_EQ(MB_YESNO | MB_ICONQUESTION, shown[0].type);
    EXPECT_EQ(MB_ICONQUESTION, shown[0].type & MB_ICONMASK);
    EXPECT_EQ(IDNO, shown[0].answer);
    EXPECT_FALSE(shown[0].unattended);
    EXPECT_EQ(nullptr, shown[1].owner);
}

TEST_F(MessageBoxTest, UnattendedBoxTakesTheAnswerThatChangesNothingAndGoesToStderr) {
    // Whatever the default button: a yes that deletes or overwrites is never taken for anyone.
    struct Case { UINT type; int want; } cases[] = {
        {MB_OK | MB_ICONINFORMATION, IDOK},
        {MB_OKCANCEL, IDCANCEL},
        {MB_OKCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDABORT},
        {MB_YESNOCANCEL, IDCANCEL},
        {MB_YESNOCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION, IDNO},
        {MB_YESNO | MB_DEFBUTTON2 | MB_ICONSTOP, IDNO},
        {MB_RETRYCANCEL, IDCANCEL},
        {MB_CANCELTRYCONTINUE | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNO | MB_DEFBUTTON4, IDNO},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        int got = MessageBoxW(nullptr, L"Text \u00e9", L"Caption", c.type);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(c.want, got) << std::hex << c.type;
        EXPECT_EQ(c.want, orv::MessageBoxSink::UnattendedAnswer(c.type)) << std::hex << c.type;
        EXPECT_NE(std::string::npos, err.find("Caption")) << err;
        EXPECT_NE(std::string::npos, err.find("Text \xc3\xa9")) << err;
    }
    testing::internal::CaptureStderr();
    MessageBoxW(nullptr, L"Save changes?", nullptr, MB_YESNOCANCEL | MB_DEFBUTTON2);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, err.find("Error: Save changes? [Yes/No/Cancel] -> Cancel")) << err;
    auto shown = orv::MessageBoxSink::Shown();
    EXPECT_TRUE(shown.back().unattended);
    EXPECT_EQ(L"Error", shown.back().caption);  // no caption given

    orv::MessageBoxSink::SetEcho(false);
    testing::internal::CaptureStderr();
    EXPECT_EQ(IDOK, MessageBoxW(nullptr, L"quiet", L"c", MB_OK));
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
}

TEST_F(MessageBoxTest, HandlerAnswersWhenNoScriptIsLeft) {
    orv::MessageBoxSink::SetEcho(false);
    orv::MessageBoxSink::ScriptAnswers({IDCANCEL});
    orv::MessageBoxSink::SetHandler([](const orv::MessageBoxRecord& box) {
        return box.text == L"retry?" ? IDRETRY : 0;  // 0: take the default
    });
    EXPECT_EQ(IDCANCEL, MessageBoxW(nullptr, L"retry?", L"c", MB_RETRYCANCEL));
    EXPECT_EQ(IDRETRY, MessageBoxW(nullptr, L"retry?", L"c", MB_RETRYCANCEL | MB_DEFBUTTON2));
    EXPECT_EQ(IDNO, MessageBoxW(nullptr, L"other", L"c", MB_YESNO | MB_DEFBUTTON2));
    EXPECT_EQ(3u, orv::MessageBoxSink::ShownCount());
    EXPECT_EQ(IDOK, MessageBoxA(nullptr, "narrow \xc3\xa9", nullptr, MB_OK));
    EXPECT_EQ(L"narrow \u00e9", orv::MessageBoxSink::Shown().back().text);
}

TEST_F(MessageBoxTest, InvalidButtonSetShowsNothing) {
    SetLastError(0);
    EXPECT_EQ(0, MessageBoxW(nullptr, L"x", L"y", 0x7));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_MSGBOX_STYLE), GetLastError());
    EXPECT_EQ(0u, orv::MessageBoxSink::ShownCount());
}

TEST_F(MessageBoxTest, ThreadsShareOneSinkAndEachAnswerIsUsedOnce) {
    constexpr int kThreads = 8, kBoxes = 50;
    for (int i = 0; i < kThreads * kBoxes; ++i) orv::MessageBoxSink::ScriptAnswers({i % 2 ? IDYES : IDNO});
    std::atomic<int> yes{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&yes] {
            for (int i = 0; i < kBoxes; ++i)
                if (MessageBoxW(nullptr, L"q", L"c", MB_YESNO) == IDYES) ++yes;
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(kThreads * kBoxes / 2, yes.load());
    EXPECT_EQ(static_cast<std::size_t>(kThreads * kBoxes), orv::MessageBoxSink::ShownCount());
    EXPECT_EQ(0u, orv::MessageBoxSink::PendingAnswers());
}

}  // namespace
