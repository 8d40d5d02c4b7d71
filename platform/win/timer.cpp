// Window and thread timers (kept in the owning thread's queue) and timer-queue timers
// (each on a thread of its own).
#include "win/timer.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <set>
#include <thread>

#include "base/winerror.h"
#include "win/winimpl.h"

using namespace orv::winimpl;

namespace {

std::atomic<UINT_PTR> g_nextThreadTimerId{1};

UINT ClampInterval(UINT ms) {
    if (ms < USER_TIMER_MINIMUM) return USER_TIMER_MINIMUM;
    if (ms > USER_TIMER_MAXIMUM) return USER_TIMER_MAXIMUM;
    return ms;
}

}  // namespace

namespace orv::winimpl {

void KillWindowTimers(DWORD threadId, HWND hWnd) {
    auto q = FindQueue(threadId);
    if (!q) return;
    std::lock_guard<std::mutex> lk(q->m);
    std::erase_if(q->timers, [&](const ThreadTimer& t) { return t.hwnd == hWnd; });
    std::erase_if(q->posted, [&](const MSG& m) { return m.hwnd == hWnd && m.message == WM_TIMER; });
}

bool IsLiveTimerCallback(HWND hWnd, UINT_PTR id, TIMERPROC proc) {
    auto q = CurrentQueue();
    std::lock_guard<std::mutex> lk(q->m);
    return std::any_of(q->timers.begin(), q->timers.end(),
                       [&](const ThreadTimer& t) { return t.hwnd == hWnd && t.id == id && t.proc == proc; });
}

}  // namespace orv::winimpl

UINT_PTR SetTimer(HWND hWnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
    std::shared_ptr<ThreadQueue> q;
    if (hWnd) {
        DWORD tid = WindowThreadId(hWnd);
        q = tid ? FindQueue(tid) : nullptr;
        if (!q) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
    } else {
        q = CurrentQueue();
    }
    UINT interval = ClampInterval(elapseMs);
    std::lock_guard<std::mutex> lk(q->m);
    if (q->dead) return 0;
    auto existing = std::find_if(q->timers.begin(), q->timers.end(),
                                 [&](const ThreadTimer& t) { return t.hwnd == hWnd && t.id == id; });
    if (!hWnd && existing == q->timers.end()) {
        // A new thread timer gets an id of its own.
        do {
            id = g_nextThreadTimerId.fetch_add(1);
        } while (id == 0 || std::any_of(q->timers.begin(), q->timers.end(),
                                        [&](const ThreadTimer& t) { return !t.hwnd && t.id == id; }));
    }
    ThreadTimer t{hWnd, id, interval, Clock::now() + std::chrono::milliseconds(interval), proc};
    if (existing != q->timers.end()) {
        *existing = t;
    } else {
        q->timers.push_back(t);
    }
    WakeLocked(*q, 0);
    return hWnd && id == 0 ? 1 : id;
}

BOOL KillTimer(HWND hWnd, UINT_PTR id) {
    std::shared_ptr<ThreadQueue> q;
    if (hWnd) {
        DWORD tid = WindowThreadId(hWnd);
        q = tid ? FindQueue(tid) : nullptr;
    } else {
        q = CurrentQueue();
    }
    if (!q) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> lk(q->m);
    auto n = std::erase_if(q->timers, [&](const ThreadTimer& t) { return t.hwnd == hWnd && t.id == id; });
    std::erase_if(q->posted, [&](const MSG& m) {
        return m.hwnd == hWnd && m.message == WM_TIMER && m.wParam == id;
    });
    if (n == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

// ---------------------------------------------------------------------------------------
// Timer-queue timers.

namespace {

struct QueueTimer {
    HANDLE queue = nullptr;
    WAITORTIMERCALLBACK callback = nullptr;
    PVOID parameter = nullptr;
    std::mutex m;
    std::condition_variable cv;
    // Guarded by m.
    Clock::time_point due;
    DWORD period = 0;
    bool cancelled = false;
    bool running = false;
    std::thread::id runner;
    std::thread thread;
};

struct TimerQueueObject {
    int tag = 0;
};

std::mutex g_tqLock;
std::set<HANDLE>& LiveQueues() {
    static auto* s = new std::set<HANDLE>();
    return *s;
}

void RunTimer(std::shared_ptr<QueueTimer> t) {
    std::unique_lock<std::mutex> lk(t->m);
    for (;;) {
        while (!t->cancelled && Clock::now() < t->due) t->cv.wait_until(lk, t->due);
        if (t->cancelled) break;
        t->running = true;
        lk.unlock();
        t->callback(t->parameter, TRUE);
        lk.lock();
        t->running = false;
        t->cv.notify_all();
        if (t->period == 0) break;
        t->due = Clock::now() + std::chrono::milliseconds(t->period);
    }
}

// Owners of the timers: the handle is the QueueTimer's address, kept alive here until deleted.
std::map<QueueTimer*, std::shared_ptr<QueueTimer>>& Owners() {
    static auto* m = new std::map<QueueTimer*, std::shared_ptr<QueueTimer>>();
    return *m;
}

std::shared_ptr<QueueTimer> TakeTimer(HANDLE timer, HANDLE queue, bool remove) {
    std::lock_guard<std::mutex> lk(g_tqLock);
    auto it = Owners().find(static_cast<QueueTimer*>(timer));
    if (it == Owners().end() || (queue && it->second->queue != queue)) return nullptr;
    auto t = it->second;
    if (remove) Owners().erase(it);
    return t;
}

}  // namespace

HANDLE CreateTimerQueue() {
    auto* q = new TimerQueueObject();
    std::lock_guard<std::mutex> lk(g_tqLock);
    LiveQueues().insert(q);
    return q;
}

BOOL CreateTimerQueueTimer(HANDLE* newTimer, HANDLE queue, WAITORTIMERCALLBACK callback, PVOID parameter,
                           DWORD dueTimeMs, DWORD periodMs, ULONG flags) {
    if (!newTimer || !callback) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto t = std::make_shared<QueueTimer>();
    t->queue = queue;
    t->callback = callback;
    t->parameter = parameter;
    t->due = Clock::now() + std::chrono::milliseconds(dueTimeMs);
    t->period = (flags & WT_EXECUTEONLYONCE) ? 0 : periodMs;
    {
        std::lock_guard<std::mutex> lk(g_tqLock);
        if (queue && !LiveQueues().count(queue)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        Owners()[t.get()] = t;
    }
    {
        std::lock_guard<std::mutex> lk(t->m);
        t->thread = std::thread(RunTimer, t);
        t->runner = t->thread.get_id();
    }
    *newTimer = t.get();
    return TRUE;
}

BOOL ChangeTimerQueueTimer(HANDLE queue, HANDLE timer, ULONG dueTimeMs, ULONG periodMs) {
    auto t = TakeTimer(timer, queue, false);
    if (!t) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> lk(t->m);
    t->due = Clock::now() + std::chrono::milliseconds(dueTimeMs);
    t->period = periodMs;
    t->cv.notify_all();
    return TRUE;
}

BOOL DeleteTimerQueueTimer(HANDLE queue, HANDLE timer, HANDLE completionEvent) {
    auto t = TakeTimer(timer, queue, true);
    if (!t) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    bool wasRunning;
    bool fromCallback;
    std::thread thread;
    {
        std::lock_guard<std::mutex> lk(t->m);
        t->cancelled = true;
        wasRunning = t->running;
        fromCallback = t->runner == std::this_thread::get_id();
        thread = std::move(t->thread);
        t->cv.notify_all();
    }
    if (completionEvent == INVALID_HANDLE_VALUE && !fromCallback) {
        thread.join();
        return TRUE;
    }
    thread.detach();
    if (wasRunning) {
        SetLastError(ERROR_IO_PENDING);
        return FALSE;
    }
    return TRUE;
}

BOOL DeleteTimerQueueEx(HANDLE queue, HANDLE completionEvent) {
    std::vector<QueueTimer*> timers;
    {
        std::lock_guard<std::mutex> lk(g_tqLock);
        if (!LiveQueues().count(queue)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        LiveQueues().erase(queue);
        for (auto& [p, t] : Owners())
            if (t->queue == queue) timers.push_back(p);
    }
    for (auto* p : timers) DeleteTimerQueueTimer(queue, p, completionEvent);
    delete static_cast<TimerQueueObject*>(queue);
    return TRUE;
}

BOOL DeleteTimerQueue(HANDLE queue) { return DeleteTimerQueueEx(queue, nullptr); }
