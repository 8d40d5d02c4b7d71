// The progress window's thread: started once, it receives the registered messages sent to it,
// keeps a cancel request only while a run goes on, and ends on a kill request.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "base/textconv.h"
#include "framework/core/regmessages.h"
#include "ledgerlane/dbinterface.h"
#include "ledgerlane/progresshide.h"
#include "ledgerlane/runwindows.h"
#include "time/systime.h"

namespace {

using runwindows::Kind;

TEST(RunWindows, TheProgressThreadReceivesItsMessagesAndTakesACancelOnlyDuringARun) {
    std::atomic<HWND> published{nullptr};
    ASSERT_TRUE(runwindows::Start(Kind::Progress, &published));
    EXPECT_NE(runwindows::Handle(Kind::Progress), nullptr);
    EXPECT_EQ(GetProgressWindow(), runwindows::Handle(Kind::Progress));  // what boxes hide
    EXPECT_EQ(published.load(), runwindows::Handle(Kind::Progress));    // written by its thread
    EXPECT_TRUE(runwindows::Start(Kind::Progress, nullptr));  // the one window is reused

    runwindows::Send(Kind::Progress, WM_SET_BUTTON_TEXT, IDS_DBI_CLOSE);
    EXPECT_FALSE(runwindows::RequestProgressCancel());  // no run: nothing changes
    EXPECT_FALSE(runwindows::IsProgressCancelled());

    runwindows::Send(Kind::Progress, WM_SET_BUTTON_TEXT, IDS_DBI_CANCEL);
    runwindows::QueueProgressMessage(L"Updated: a", 0);
    EXPECT_TRUE(runwindows::RequestProgressCancel());
    EXPECT_TRUE(runwindows::IsProgressCancelled());
    EXPECT_FALSE(runwindows::RequestProgressCancel());  // once
    for (int i = 0; i < 200 && runwindows::ButtonText() != L"&Close"; ++i) Sleep(5);
    EXPECT_EQ(runwindows::ButtonText(), L"&Close");
    const auto shown = runwindows::Shown(Kind::Progress);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].first, L"Updated: a");
    EXPECT_EQ(shown[1], (std::pair<std::wstring, int>{L"Interrupted by user", 1}));
    // The next run clears the request.
    runwindows::Send(Kind::Progress, WM_SET_BUTTON_TEXT, IDS_DBI_CANCEL);
    EXPECT_FALSE(runwindows::IsProgressCancelled());

    const auto received = runwindows::Received(Kind::Progress);
    ASSERT_GE(received.size(), 4u);
    EXPECT_EQ(received[0], L"WM_SET_BUTTON_TEXT 106");
    EXPECT_EQ(received[2].rfind(L"WM_CANCEL_RUN ", 0), 0u) << orv::WideToUtf8(received[2]);  // with the run's number

    runwindows::Kill(Kind::Progress, TRUE);
    EXPECT_FALSE(runwindows::Exists(Kind::Progress));
    EXPECT_EQ(runwindows::Handle(Kind::Progress), nullptr);
    EXPECT_EQ(GetProgressWindow(), nullptr);
    EXPECT_EQ(published.load(), nullptr);
    EXPECT_FALSE(runwindows::IsProgressCancelled());
}

// A run on a thread of its own queues messages and asks for the cancel while another thread
// cancels: the run sees the cancel, the window shows every message the run queued before it
// and "Interrupted by user" once. The run queues fewer messages than the window's list keeps
// (4,000 rows), however long the cancel takes to come, and then only asks.
TEST(RunWindows, ACancelFromAnotherThreadReachesTheRunAndTheWindow) {
    constexpr int kMostMessages = 3000;
    ASSERT_TRUE(runwindows::Start(Kind::Progress, nullptr));
    runwindows::Send(Kind::Progress, WM_SET_BUTTON_TEXT, IDS_DBI_CANCEL);
    std::atomic<int> queued{0};
    std::thread run([&] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (int i = 0; !runwindows::IsProgressCancelled() && std::chrono::steady_clock::now() < end; ++i) {
            if (i >= kMostMessages) {
                Sleep(1);
                continue;
            }
            runwindows::QueueProgressMessage(CString(L"Updated: ") + CString(std::to_wstring(i).c_str()), 0);
            runwindows::Post(Kind::Progress, WM_SET_PROGRESS_POSITION, static_cast<WPARAM>(i));
            queued.store(i + 1);
        }
    });
    while (queued.load() < 50) Sleep(1);
    EXPECT_TRUE(runwindows::RequestProgressCancel());
    run.join();
    EXPECT_TRUE(runwindows::IsProgressCancelled());
    // The window takes the cancel after the positions posted before it.
    for (int i = 0; i < 400 && runwindows::ButtonText() != L"&Close"; ++i) Sleep(5);
    runwindows::Send(Kind::Progress, WM_SET_BUTTON_TEXT, IDS_DBI_CLOSE);  // the run's end
    const auto shown = runwindows::Shown(Kind::Progress);
    int interrupted = 0, updates = 0;
    for (const auto& [text, status] : shown) {
        if (text == L"Interrupted by user") ++interrupted;
        if (text.rfind(L"Updated: ", 0) == 0) { EXPECT_EQ(text, L"Updated: " + std::to_wstring(updates++)); }
    }
    EXPECT_EQ(interrupted, 1);
    EXPECT_EQ(updates, queued.load());
    runwindows::Kill(Kind::Progress, TRUE);
    EXPECT_FALSE(runwindows::Exists(Kind::Progress));
}

}  // namespace
