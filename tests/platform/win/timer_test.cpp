#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "base/winerror.h"
#include "sync/syncapi.h"
#include "uithread.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using wintest::Handler;
using wintest::Drain;

namespace {

// Runs the calling thread's loop for the given time, dispatching everything.
void Pump(std::chrono::milliseconds forTime) {
    auto end = Clock::now() + forTime;
    MSG m;
    while (Clock::now() < end) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(std::max<long long>(left, 0)), QS_ALLINPUT,
                                    MWMO_INPUTAVAILABLE);
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    }
}

std::atomic<int> g_callbackTicks{0};
std::atomic<DWORD> g_callbackThread{0};
void CountingTimerProc(HWND, UINT msg, UINT_PTR, DWORD) {
    if (msg == WM_TIMER) ++g_callbackTicks;
    g_callbackThread = orv::WinCurrentThreadId();
}

}  // namespace

TEST(WindowTimer, FiresOnTheOwningThreadAtItsIntervalAndStopsAfterKill) {
    struct Tick {
        DWORD thread;
        Clock::time_point at;
    };
    std::vector<Tick> ticks;  // only touched on the window's thread until it is stopped
    std::promise<void> enough;
    bool signalled = false;
    wintest::UiThread ui([&](HWND hw, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
        if (msg == WM_TIMER && wp == 300) {
            ticks.push_back({orv::WinCurrentThreadId(), Clock::now()});
            if (ticks.size() == 3 && !signalled) {
                signalled = true;
                KillTimer(hw, 300);
                enough.set_value();
            }
            return 0;
        }
        return DefWindowProcW(hw, msg, wp, lp);
    });
    auto start = Clock::now();
    // A timer set from another thread belongs to the window's thread.
    ASSERT_EQ(SetTimer(ui.hwnd(), 300, 40, nullptr), 300u);
    ASSERT_EQ(enough.get_future().wait_for(5s), std::future_status::ready);
    std::this_thread::sleep_for(100ms);  // more than two periods: nothing more may come
    ui.Stop();
    ASSERT_EQ(ticks.size(), 3u);
    for (auto& t : ticks) EXPECT_EQ(t.thread, ui.threadId());
    EXPECT_GE(ticks[0].at - start, 35ms);
    EXPECT_LT(ticks[0].at - start, 1000ms);
    EXPECT_GE(ticks[2].at - ticks[0].at, 75ms);
    EXPECT_FALSE(KillTimer(ui.hwnd(), 300));
}

TEST(WindowTimer, IsSynthesisedOnlyWhenTheLoopAsks) {
    Drain();
    std::atomic<int> count{0};
    Handler h = [&](HWND hw, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
        if (msg == WM_TIMER) ++count;
        return DefWindowProcW(hw, msg, wp, lp);
    };
    HWND w = wintest::CreateHandlerWindow(&h);
    ASSERT_EQ(SetTimer(w, 7, 10, nullptr), 7u);
    std::this_thread::sleep_for(60ms);  // several periods without a loop
    MSG m;
    PostMessageW(w, WM_USER, 0, 0);
    // Posted messages come before the timer; the timer shows once, not once per period.
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER));
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_TIMER));
    ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
    EXPECT_EQ(m.wParam, 7u);
    EXPECT_EQ(m.hwnd, w);
    EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    // Destroying the window kills its timers.
    DestroyWindow(w);
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(count.load(), 0);
}

TEST(ThreadTimer, CallbackWithoutWindowFiresThroughTheLoop) {
    Drain();
    g_callbackTicks = 0;
    UINT_PTR id = SetTimer(nullptr, 0, 15, CountingTimerProc);
    ASSERT_NE(id, 0u);
    UINT_PTR other = SetTimer(nullptr, 0, 1000, CountingTimerProc);
    EXPECT_NE(other, id);
    EXPECT_TRUE(KillTimer(nullptr, other));
    std::this_thread::sleep_for(40ms);
    EXPECT_EQ(g_callbackTicks.load(), 0);  // nothing without the loop
    Pump(100ms);
    int ticked = g_callbackTicks.load();
    EXPECT_GE(ticked, 2);
    EXPECT_LE(ticked, 8);
    EXPECT_EQ(g_callbackThread.load(), orv::WinCurrentThreadId());
    EXPECT_TRUE(KillTimer(nullptr, id));
    Pump(50ms);
    EXPECT_EQ(g_callbackTicks.load(), ticked);
    EXPECT_FALSE(KillTimer(nullptr, id));
    // A forged WM_TIMER naming a callback that is no live timer calls nothing.
    MSG forged{nullptr, WM_TIMER, id, reinterpret_cast<LPARAM>(&CountingTimerProc), 0, {0, 0}};
    DispatchMessageW(&forged);
    EXPECT_EQ(g_callbackTicks.load(), ticked);
}

TEST(ThreadTimer, BelongsToTheThreadThatSetIt) {
    Drain();
    g_callbackTicks = 0;
    std::promise<void> started, stop;
    auto stopFuture = stop.get_future();
    std::thread other([&] {
        SetTimer(nullptr, 0, 10, CountingTimerProc);
        started.set_value();
        stopFuture.wait();  // never runs a loop
    });
    started.get_future().wait();
    Pump(50ms);
    stop.set_value();
    other.join();
    EXPECT_EQ(g_callbackTicks.load(), 0);
}

namespace {
struct QueueTimerState {
    std::atomic<int> calls{0};
    std::atomic<bool> onCaller{false};
    std::atomic<bool> inside{false};
    std::thread::id caller;
};
void QueueTimerCallback(PVOID p, BOOLEAN fired) {
    auto* s = static_cast<QueueTimerState*>(p);
    s->inside = true;
    if (std::this_thread::get_id() == s->caller) s->onCaller = true;
    std::this_thread::sleep_for(5ms);
    if (fired) ++s->calls;
    s->inside = false;
}
}  // namespace

TEST(TimerQueueTimer, RunsPeriodicallyOnAnotherThreadAndDeleteWaits) {
    QueueTimerState s;
    s.caller = std::this_thread::get_id();
    HANDLE timer = nullptr;
    ASSERT_TRUE(CreateTimerQueueTimer(&timer, nullptr, QueueTimerCallback, &s, 10, 10, WT_EXECUTEDEFAULT));
    auto deadline = Clock::now() + 5s;
    while (s.calls.load() < 3 && Clock::now() < deadline) std::this_thread::sleep_for(2ms);
    EXPECT_GE(s.calls.load(), 3);
    EXPECT_TRUE(DeleteTimerQueueTimer(nullptr, timer, INVALID_HANDLE_VALUE));
    EXPECT_FALSE(s.inside.load());  // no callback runs after a waiting delete
    int after = s.calls.load();
    std::this_thread::sleep_for(40ms);
    EXPECT_EQ(s.calls.load(), after);
    EXPECT_FALSE(s.onCaller.load());
    EXPECT_FALSE(DeleteTimerQueueTimer(nullptr, timer, INVALID_HANDLE_VALUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(TimerQueueTimer, OneShotInAQueueOfItsOwn) {
    QueueTimerState s;
    HANDLE queue = CreateTimerQueue();
    ASSERT_NE(queue, nullptr);
    HANDLE timer = nullptr;
    ASSERT_TRUE(CreateTimerQueueTimer(&timer, queue, QueueTimerCallback, &s, 5, 0, WT_EXECUTEONLYONCE));
    auto deadline = Clock::now() + 5s;
    while (s.calls.load() < 1 && Clock::now() < deadline) std::this_thread::sleep_for(2ms);
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(s.calls.load(), 1);
    EXPECT_TRUE(DeleteTimerQueueEx(queue, INVALID_HANDLE_VALUE));
    EXPECT_FALSE(DeleteTimerQueueTimer(queue, timer, INVALID_HANDLE_VALUE));
}

TEST(TimerQueueTimer, CompletionEventIsSetWhenTheCallbacksAreDone) {
    QueueTimerState s;
    HANDLE timer = nullptr;
    ASSERT_TRUE(CreateTimerQueueTimer(&timer, nullptr, QueueTimerCallback, &s, 0, 5, 0));
    while (s.calls.load() < 1) std::this_thread::sleep_for(1ms);
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DeleteTimerQueueTimer(nullptr, timer, done);  // may report ERROR_IO_PENDING
    EXPECT_EQ(WaitForSingleObject(done, 5000), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_FALSE(s.inside.load());
    int after = s.calls.load();
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(s.calls.load(), after);
    CloseHandle(done);
}
