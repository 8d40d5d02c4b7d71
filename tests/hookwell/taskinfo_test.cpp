// The administration task window: the task runs inside the window's modal loop from its first
// timer tick while the event manager's timers still fire; hidden, the task runs directly.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "hookwell/manager_fixture.h"
#include "hookwell/taskinfo.h"
#include "win/message.h"
#include "win/window.h"

namespace hookwelltest {
namespace {

class TaskInfoCall : public hookwell::CModalCall {
public:
    explicit TaskInfoCall(std::function<void(hookwell::CDlgTaskInfo*)> body) : m_body(std::move(body)) {}
    void Run(hookwell::CDlgTaskInfo* window) override {
        ++runs;
        m_body(window);
    }
    int runs = 0;

private:
    std::function<void(hookwell::CDlgTaskInfo*)> m_body;
};

std::wstring TaskInfoControlText(hookwell::CDlgTaskInfo* window) {
    wchar_t text[256] = {};
    ::GetDlgItemTextW(window->GetSafeHwnd(), hookwell::kTaskInfoTextId, text, 256);
    return text;
}

using TaskInfoTest = EventManagerTest;

TEST_F(TaskInfoTest, TaskRunsInTheModalLoopWhileTheManagersTimersFire) {
    m_manager->QueueLogMessage(L"waiting");
    bool visible = false;
    std::wstring shownText;
    TaskInfoCall task([&](hookwell::CDlgTaskInfo* window) {
        visible = ::IsWindowVisible(window->GetSafeHwnd());
        window->SetInfoText(L"Watching folder 1 of 2");
        shownText = TaskInfoControlText(window);
        // A long task that lets the thread pump: timer 100 of the event manager writes the
        // queued text meanwhile.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        MSG msg;
        while (m_manager->QueuedLogCount() > 0 && std::chrono::steady_clock::now() < end) {
            while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
            Sleep(5);
        }
    });
    EXPECT_EQ(IDCANCEL, hookwell::RunTaskWindow(task, FALSE, FALSE));
    EXPECT_EQ(1, task.runs);
    EXPECT_TRUE(visible);
    EXPECT_EQ(L"Watching folder 1 of 2", shownText);
    EXPECT_EQ(0, m_manager->QueuedLogCount());
    // (Each tick also asks the object to close a finished run log: status 1001.)
    std::vector<std::wstring> written;
    for (const auto& call : Calls())
        if (call != L"LogMessage - 1001") written.push_back(call);
    EXPECT_EQ((std::vector<std::wstring>{L"LogMessage waiting 2"}), written);
}

TEST_F(TaskInfoTest, WindowWithoutTaskClosesAtOnceAndNullTextShowsEmpty) {
    hookwell::CDlgTaskInfo window(FALSE, FALSE, nullptr);
    EXPECT_NE(nullptr, window.GetIcon());  // the module's icon 222
    EXPECT_EQ(IDCANCEL, window.DoModal());

    std::wstring afterNull = L"unset";
    TaskInfoCall task([&](hookwell::CDlgTaskInfo* shown) {
        shown->SetInfoText(L"text");
        shown->SetInfoText(nullptr);
        afterNull = TaskInfoControlText(shown);
    });
    EXPECT_EQ(IDCANCEL, hookwell::RunTaskWindow(task, FALSE, FALSE));
    EXPECT_EQ(L"", afterNull);
}

TEST_F(TaskInfoTest, HiddenWindowSetsNoTextLoadsNoIconAndTheTaskRuns) {
    HWND windowOfTask = reinterpret_cast<HWND>(1);
    std::wstring text = L"unset";
    TaskInfoCall task([&](hookwell::CDlgTaskInfo* window) {
        window->SetInfoText(L"Watching");
        text = window->GetInfoText().GetString();
        windowOfTask = window->GetSafeHwnd();
        EXPECT_EQ(nullptr, window->GetIcon());
    });
    EXPECT_EQ(0, hookwell::RunTaskWindow(task, TRUE, TRUE));
    EXPECT_EQ(1, task.runs);
    EXPECT_EQ(L"", text);
    EXPECT_EQ(nullptr, windowOfTask);
}

}  // namespace
}  // namespace hookwelltest
