// The box script of a home: answers queued for the next boxes of any process of the home,
// taken after the box's own process's answers and before its handler; the boxes recorded there
// without owners; an answer whose process has ended answers nothing; homes never meet.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "sync/thread.h"
#include "support/child_process.h"
#include "support/scoped_home.h"
#include "ui/homeboxes.h"
#include "ui/msgbox.h"

namespace homeboxes_test {

using orv::MessageBoxSink;

class HomeBoxScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        MessageBoxSink::Reset();
        MessageBoxSink::SetEcho(false);
    }
    void TearDown() override { MessageBoxSink::Reset(); }
};

HWND HomeBoxesOwner() { return reinterpret_cast<HWND>(0x4711); }

TEST_F(HomeBoxScriptTest, BoxTakesItsProcessesAnswerThenTheHomesThenTheHandlersAndIsRecordedWithoutOwner) {
    orvtest::ScopedHome home("homeboxes");
    unsigned long long mark = 99;
    ASSERT_TRUE(MessageBoxSink::WatchHome(mark));
    EXPECT_EQ(mark, 0u);
    MessageBoxSink::ScriptAnswers({IDRETRY});
    ASSERT_TRUE(MessageBoxSink::ScriptHomeAnswers({IDIGNORE, IDRETRY}));
    EXPECT_EQ(MessageBoxSink::PendingHomeAnswers(), 2u);
    MessageBoxSink::SetHandler([](const orv::MessageBoxRecord&) { return IDABORT; });
    const UINT type = MB_ABORTRETRYIGNORE;
    EXPECT_EQ(MessageBoxW(HomeBoxesOwner(), L"one", L"Copy", type), IDRETRY) << "its own process's answer first";
    EXPECT_EQ(MessageBoxW(HomeBoxesOwner(), L"two", L"Copy", type), IDIGNORE) << "then the home's, in order";
    EXPECT_EQ(MessageBoxW(HomeBoxesOwner(), L"three", L"Copy", type), IDRETRY);
    EXPECT_EQ(MessageBoxW(HomeBoxesOwner(), L"four", L"Copy", type), IDABORT) << "then the handler";
    EXPECT_EQ(MessageBoxSink::PendingHomeAnswers(), 0u);

    const auto recorded = MessageBoxSink::HomeShown(mark);
    ASSERT_EQ(recorded.size(), 4u);
    const wchar_t* texts[] = {L"one", L"two", L"three", L"four"};
    for (size_t i = 0; i < recorded.size(); ++i) {
        EXPECT_EQ(recorded[i].text, texts[i]);
        EXPECT_EQ(recorded[i].caption, L"Copy");
        EXPECT_EQ(recorded[i].sequence, i + 1);
        EXPECT_EQ(recorded[i].process, GetCurrentProcessId());
        EXPECT_EQ(recorded[i].owner, nullptr) << "windows stay in their process";
    }
    EXPECT_EQ(MessageBoxSink::HomeShown(2).size(), 2u) << "only those after the mark";
    EXPECT_EQ(MessageBoxSink::Shown()[0].owner, HomeBoxesOwner()) << "its own record keeps the owner";

    ASSERT_TRUE(MessageBoxSink::ScriptHomeAnswers({IDYES}));
    {
        orvtest::ScopedHome other("homeboxesother");
        MessageBoxSink::SetHandler(nullptr);
        EXPECT_EQ(MessageBoxW(nullptr, L"Remove the rows?", L"Other", MB_YESNO), IDNO)
            << "another home's answer is not taken";
        EXPECT_EQ(MessageBoxSink::PendingHomeAnswers(), 0u);
        EXPECT_TRUE(MessageBoxSink::HomeShown(0).empty()) << "a home nobody watches records nothing";
    }
    EXPECT_EQ(MessageBoxSink::PendingHomeAnswers(), 1u);
    MessageBoxSink::WithdrawHomeAnswers();
    EXPECT_EQ(MessageBoxSink::PendingHomeAnswers(), 0u) << "taken back by the process that queued it";
}

TEST_F(HomeBoxScriptTest, AnswerOfAProcessThatEndedAnswersNothing) {
    orvtest::ScopedHome home("homeboxesdead");
    orvtest::ChildProcess ended("/bin/true", {});
    ASSERT_TRUE(ended.Started());
    ASSERT_EQ(ended.Wait(), 0);
    orv::ui::HomeBoxes left;
    left.answers.push_back({static_cast<DWORD>(ended.pid()), IDYES});
    std::ofstream(home.path() / "boxes") << orv::ui::SerializeHomeBoxes(left);
    std::filesystem::permissions(home.path() / "boxes", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(MessageBoxW(nullptr, L"Delete all items?", L"Copy", MB_YESNO), IDNO)
        << "the answer left by an ended script deletes nothing";
    EXPECT_TRUE(MessageBoxSink::Shown().back().unattended);
    EXPECT_EQ(MessageBoxSink::PendingHomeAnswers(), 0u);
}

TEST(HomeBoxesFile, ReadsItsOwnBytesAndRefusesOthersWhole) {
    orv::ui::HomeBoxes boxes;
    boxes.next = 8;
    boxes.answers.push_back({12, IDYES});
    orv::MessageBoxRecord r;
    r.sequence = 7;
    r.process = 12;
    r.type = MB_YESNO;
    r.answer = IDNO;
    r.unattended = true;
    r.caption = L"Ä \"x\"";
    r.text = L"line one\nline two";
    boxes.shown.push_back(r);
    orv::ui::HomeBoxes back;
    ASSERT_TRUE(orv::ui::ParseHomeBoxes(orv::ui::SerializeHomeBoxes(boxes), back));
    EXPECT_EQ(back.next, 8u);
    ASSERT_EQ(back.answers.size(), 1u);
    EXPECT_EQ(back.answers[0].button, IDYES);
    ASSERT_EQ(back.shown.size(), 1u);
    EXPECT_EQ(back.shown[0].text, r.text);
    EXPECT_EQ(back.shown[0].caption, r.caption);
    EXPECT_TRUE(back.shown[0].unattended);

    const char* refused[] = {
        "",
        "OHB2\nnext 1\n",
        "OHB1\nnext 0\n",
        "OHB1\nnext 3\nbox 3 1 4 7 0 - -\n",                           // a box not numbered before next
        "OHB1\nnext 9\nbox 4 1 4 7 0 - -\nbox 4 1 4 7 0 - -\n",         // numbers not rising
        "OHB1\nnext 9\nbox 4 1 4 7 2 - -\n",
        "OHB1\nnext 9\nbox 4 1 4 7 0 4 -\n",                           // odd hex
        "OHB1\nnext 9\nbox 4 1 4 7 0 ff -\n",                          // not UTF-8
        "OHB1\nnext 9\nanswer -1 6\n",
        "OHB1\nnext 9\nanswer 1 6 7\n",
        "OHB1\nnext 9\n\n",
        "OHB1\nanswer 1 6\n",                                          // no next
        "OHB1\nnext 3\nbox 1 7 4 7 1 - -\nnext 1\n",                // next twice
    };
    for (const char* bytes : refused) {
        orv::ui::HomeBoxes read;
        read.next = 5;
        EXPECT_FALSE(orv::ui::ParseHomeBoxes(bytes, read)) << bytes;
        EXPECT_EQ(read.next, 1u) << bytes;
        EXPECT_TRUE(read.answers.empty() && read.shown.empty()) << bytes;
    }
}

}  // namespace homeboxes_test
