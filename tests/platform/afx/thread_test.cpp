#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "afx/afxwin.h"

using namespace std::chrono_literals;

namespace {

constexpr UINT kThreadPing = WM_APP + 20;

// What a user-interface thread reports back to the test.
struct UiReport {
    std::promise<DWORD> initOn;
    std::promise<void> pinged;
    std::promise<int> exited;
    std::promise<void> deleted;
    std::atomic<int> idleCalls{0};
    std::atomic<bool> failInit{false};
};
UiReport* g_report = nullptr;

class CUiThread : public CWinThread {
    DECLARE_DYNCREATE(CUiThread)
public:
    ~CUiThread() override { g_report->deleted.set_value(); }
    BOOL InitInstance() override {
        g_report->initOn.set_value(orv::WinCurrentThreadId());
        if (g_report->failInit) return FALSE;
        auto* wnd = new CWnd();
        wnd->CreateEx(0, nullptr, L"ui thread main", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr);
        m_pMainWnd = wnd;
        return TRUE;
    }
    int ExitInstance() override {
        delete m_pMainWnd;  // already destroyed when the thread quits through it
        g_report->exited.set_value(7);
        return 7;
    }
    BOOL OnIdle(LONG lCount) override {
        ++g_report->idleCalls;
        return CWinThread::OnIdle(lCount);
    }

protected:
    void OnPing(WPARAM, LPARAM) { g_report->pinged.set_value(); }
    DECLARE_MESSAGE_MAP()
};

IMPLEMENT_DYNCREATE(CUiThread, CWinThread)

BEGIN_MESSAGE_MAP(CUiThread, CWinThread)
ON_THREAD_MESSAGE(kThreadPing, OnPing)
END_MESSAGE_MAP()

}  // namespace

TEST(UiThread, CreatedByRunTimeClassRunsItsLoopAndEndsWithItsMainWindow) {
    UiReport report;
    g_report = &report;
    CWinThread* thread = AfxBeginThread(RUNTIME_CLASS(CUiThread), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(thread, nullptr);
    EXPECT_TRUE(thread->IsKindOf(RUNTIME_CLASS(CUiThread)));
    DWORD tid = thread->m_nThreadID;
    EXPECT_NE(tid, 0u);
    // Suspended: nothing runs yet, but the queue takes messages already.
    EXPECT_TRUE(thread->PostThreadMessage(kThreadPing, 0, 0));
    auto initOn = report.initOn.get_future();
    EXPECT_EQ(initOn.wait_for(30ms), std::future_status::timeout);
    EXPECT_EQ(thread->ResumeThread(), 1u);
    EXPECT_EQ(initOn.get(), tid);
    EXPECT_EQ(report.pinged.get_future().wait_for(5s), std::future_status::ready);
    // With the queue empty, the loop goes idle.
    for (int i = 0; i < 2500 && report.idleCalls.load() == 0; ++i) std::this_thread::sleep_for(2ms);
    EXPECT_GE(report.idleCalls.load(), 1);
    // Closing the thread's main window ends the thread (the object deletes itself).
    HWND main = nullptr;
    for (int i = 0; i < 500 && !main; ++i) {
        main = FindWindowW(AFX_WND_CLASS, L"ui thread main");
        if (!main) std::this_thread::sleep_for(2ms);
    }
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(GetWindowThreadProcessId(main, nullptr), tid);
    PostMessageW(main, WM_CLOSE, 0, 0);
    auto exited = report.exited.get_future();
    ASSERT_EQ(exited.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(exited.get(), 7);
    EXPECT_EQ(report.deleted.get_future().wait_for(5s), std::future_status::ready);
    EXPECT_FALSE(IsWindow(main));
}

TEST(UiThread, InitInstanceFailingEndsTheThreadAtOnce) {
    UiReport report;
    report.failInit = true;
    g_report = &report;
    ASSERT_NE(AfxBeginThread(RUNTIME_CLASS(CUiThread)), nullptr);
    EXPECT_EQ(report.exited.get_future().wait_for(5s), std::future_status::ready);
    EXPECT_EQ(report.deleted.get_future().wait_for(5s), std::future_status::ready);
    EXPECT_EQ(report.idleCalls.load(), 0);
    // A class that is not a thread is refused.
    EXPECT_EQ(AfxBeginThread(RUNTIME_CLASS(CWnd)), nullptr);
}

namespace {
struct WorkerState {
    std::promise<DWORD> ranOn;
};
UINT Worker(LPVOID p) {
    static_cast<WorkerState*>(p)->ranOn.set_value(orv::WinCurrentThreadId());
    return 3;
}
}  // namespace

TEST(WorkerThread, SuspendedUntilResumedThenRunsOnItsOwnThread) {
    WorkerState state;
    auto ran = state.ranOn.get_future();
    CWinThread* thread = AfxBeginThread(Worker, &state, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(thread, nullptr);
    thread->m_bAutoDelete = FALSE;  // the test deletes it after the wait
    EXPECT_EQ(ran.wait_for(30ms), std::future_status::timeout);
    DWORD tid = thread->m_nThreadID;
    thread->ResumeThread();
    EXPECT_EQ(ran.get(), tid);
    EXPECT_NE(tid, orv::WinCurrentThreadId());
    EXPECT_EQ(AfxBeginThread(static_cast<AFX_THREADPROC>(nullptr), nullptr), nullptr);
    // The object is not deleted by the thread, so it can be deleted here once the thread
    // has let go of it.
    std::this_thread::sleep_for(20ms);
    delete thread;
}
