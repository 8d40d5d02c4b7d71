// The worker thread: start, steps, stop, restart, suspended start, the owner's handle.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "framework/core/workerthread.h"
#include "sync/syncapi.h"
#include "sync/thread.h"
#include "time/systime.h"

namespace {

// Counts its steps; ends by itself after `limit` steps (0: runs until stopped).
class CountingWorker : public CWorkerThread {
public:
    explicit CountingWorker(int limit = 0) : m_limit(limit) {}
    ~CountingWorker() override { Stop(); }
    BOOL DoWork() override {
        int n = ++m_steps;
        SetResult(n);
        if (m_limit && n >= m_limit) return FALSE;
        return WaitInterval();
    }
    BOOL OnThreadStart() override {
        m_threadId = ::GetCurrentThreadId();
        return m_runLoop;
    }
    std::atomic<int> m_steps{0};
    std::atomic<DWORD> m_threadId{0};
    std::atomic<bool> m_runLoop{true};
    int m_limit;
};

TEST(CoreWorkerThread, RunsItsStepsUntilTheWorkIsDoneAndReportsTheResult) {
    CountingWorker worker(5);
    ASSERT_TRUE(worker.Start());
    ASSERT_EQ(::WaitForSingleObject(worker.GetFinishedEvent(), 5000), WAIT_OBJECT_0);
    EXPECT_TRUE(worker.WaitForEnd(5000));
    EXPECT_EQ(worker.m_steps.load(), 5);
    DWORD code = 0;
    ASSERT_TRUE(::GetExitCodeThread(worker.GetThreadHandle(), &code));
    EXPECT_EQ(code, 5u);
    EXPECT_NE(worker.m_threadId.load(), ::GetCurrentThreadId());
    EXPECT_EQ(worker.GetCreatorThreadId(), 0u);  // cleared when the thread ended
    EXPECT_FALSE(worker.IsRunning());
}

TEST(CoreWorkerThread, DefaultWorkLoopsUntilStoppedAndRestartsCleanly) {
    CWorkerThread worker;  // DoWork = WaitInterval, interval 0: loops until the stop event
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(worker.Start());
        EXPECT_TRUE(worker.IsRunning());
        EXPECT_FALSE(worker.WaitForEnd(20));
        worker.Stop();
        EXPECT_FALSE(worker.IsRunning());
        EXPECT_EQ(worker.GetThreadHandle(), nullptr);
    }
}

TEST(CoreWorkerThread, StartOnARunningWorkerStopsTheOldThreadAndResetsTheEvents) {
    CountingWorker worker;
    worker.SetInterval(10000);  // each step waits long: only a stop request ends the thread
    ASSERT_TRUE(worker.Start());
    HANDLE first = worker.GetThreadHandle();
    while (worker.m_steps.load() == 0) ::Sleep(1);
    DWORD firstThread = worker.m_threadId.load();
    auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(worker.Start());
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
    EXPECT_FALSE(worker.IsStopRequested());  // reset for the new thread
    EXPECT_EQ(::WaitForSingleObject(worker.GetFinishedEvent(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
    while (worker.m_threadId.load() == firstThread) ::Sleep(1);
    EXPECT_TRUE(worker.IsRunning());
    (void)first;
    worker.Stop();
    EXPECT_EQ(::WaitForSingleObject(worker.GetFinishedEvent(), 0), WAIT_OBJECT_0);
}

TEST(CoreWorkerThread, SuspendedStartRunsOnlyAfterResume) {
    CountingWorker worker(1);
    ASSERT_TRUE(worker.Start(TRUE));
    ::Sleep(30);
    EXPECT_EQ(worker.m_steps.load(), 0);
    EXPECT_TRUE(worker.Resume());
    EXPECT_TRUE(worker.WaitForEnd(5000));
    EXPECT_EQ(worker.m_steps.load(), 1);
}

TEST(CoreWorkerThread, StoppingASuspendedWorkerEndsIt) {
    CWorkerThread worker;
    ASSERT_TRUE(worker.Start(TRUE));
    worker.Stop();
    EXPECT_EQ(worker.GetThreadHandle(), nullptr);
}

TEST(CoreWorkerThread, WaitIntervalWakesAfterTheIntervalAndAnswersFalseOnStop) {
    CWorkerThread worker;
    worker.SetInterval(30);
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_TRUE(worker.WaitInterval());
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(25));
    worker.RequestStop();
    EXPECT_FALSE(worker.WaitInterval());
}

TEST(CoreWorkerThread, NegativeIntervalSleepsUntilStopped) {
    CountingWorker worker;
    worker.SetInterval(-1);  // INFINITE, as the wait functions read it
    ASSERT_TRUE(worker.Start());
    EXPECT_FALSE(worker.WaitForEnd(100));
    EXPECT_EQ(worker.m_steps.load(), 1);  // one step, waiting in WaitInterval, no spinning
    worker.Stop();
    EXPECT_EQ(worker.m_steps.load(), 1);
    EXPECT_FALSE(worker.IsRunning());
}

TEST(CoreWorkerThread, ThreadWhoseStartHookRefusesRunsNoStep) {
    CountingWorker worker;
    worker.m_runLoop = false;
    ASSERT_TRUE(worker.Start());
    EXPECT_TRUE(worker.WaitForEnd(5000));
    EXPECT_EQ(worker.m_steps.load(), 0);
    EXPECT_EQ(::WaitForSingleObject(worker.GetFinishedEvent(), 0), WAIT_OBJECT_0);
}

TEST(CoreWorkerThread, DestroyingRunningAndNeverStartedWorkersIsClean) {
    { CWorkerThread idle; }
    {
        CWorkerThread running;
        running.SetInterval(5);
        ASSERT_TRUE(running.Start());
    }
}

}  // namespace
