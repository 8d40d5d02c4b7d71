// Per-thread message queues: posting, sending across threads, retrieval and dispatch.
#include <algorithm>
#include <cwctype>
#include <map>
#include <string>
#include <unordered_map>

#include "base/winerror.h"
#include "sync/fdwait.h"
#include "sync/kernelobj.h"
#include "sync/thread.h"
#include "win/fdmsgwait.h"
#include "win/winimpl.h"
#include "win/window.h"
#include "win/keystate.h"

namespace orv::winimpl {
namespace {

std::mutex g_queuesLock;
std::unordered_map<DWORD, std::shared_ptr<ThreadQueue>>& Queues() {
    static auto* queues = new std::unordered_map<DWORD, std::shared_ptr<ThreadQueue>>();
    return *queues;
}

// Completes a sent message whose receiver is gone or has answered.
void Complete(const std::shared_ptr<SentMessage>& s, LRESULT result) {
    if (!s->sender) return;
    std::lock_guard<std::mutex> lk(s->sender->m);
    s->result = result;
    s->done = true;
    s->sender->cv.notify_all();
}

void ShutdownQueue(const std::shared_ptr<ThreadQueue>& q) {
    DropThreadWindows(q->threadId);
    DropThreadHooks(q->threadId);
    {
        std::lock_guard<std::mutex> lk(g_queuesLock);
        auto it = Queues().find(q->threadId);
        if (it != Queues().end() && it->second == q) Queues().erase(it);
    }
    std::deque<std::shared_ptr<SentMessage>> pending;
    {
        std::lock_guard<std::mutex> lk(q->m);
        q->dead = true;
        pending.swap(q->sent);
        q->posted.clear();
        q->timers.clear();
    }
    for (auto& s : pending) Complete(s, 0);
}

struct QueueHolder {
    std::shared_ptr<ThreadQueue> q;
    ~QueueHolder() {
        if (q) ShutdownQueue(q);
    }
};
thread_local QueueHolder t_queue;
thread_local int t_inSend = 0;
thread_local DWORD t_lastMessageTime = 0;

}  // namespace

DWORD TickCount() {
    return static_cast<DWORD>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count());
}

std::shared_ptr<ThreadQueue> CurrentQueue() {
    if (!t_queue.q) {
        auto q = std::make_shared<ThreadQueue>();
        q->threadId = WinCurrentThreadId();
        std::lock_guard<std::mutex> lk(g_queuesLock);
        Queues()[q->threadId] = q;
        t_queue.q = q;
    }
    return t_queue.q;
}

std::shared_ptr<ThreadQueue> FindQueue(DWORD threadId) {
    std::lock_guard<std::mutex> lk(g_queuesLock);
    auto it = Queues().find(threadId);
    return it == Queues().end() ? nullptr : it->second;
}

void WakeLocked(ThreadQueue& q, DWORD bits) {
    q.newBits |= bits;
    q.cv.notify_all();
    // MsgWaitForMultipleObjects waits in the kernel-object layer.
    orv::NotifyWaiters();
}

LRESULT CallWindow(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    WNDPROC proc = WindowProcOf(hWnd);
    if (!proc) return 0;
    return proc(hWnd, msg, wParam, lParam);
}

ATOM AddAtom(LPCWSTR name) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::wstring key(name);
    if (key.size() > 255) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    for (auto& c : key) c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    static std::mutex lock;
    static auto* table = new std::map<std::wstring, ATOM>();
    std::lock_guard<std::mutex> lk(lock);
    auto it = table->find(key);
    if (it != table->end()) return it->second;
    std::size_t next = 0xC000 + table->size();
    if (next > 0xFFFF) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    ATOM atom = static_cast<ATOM>(next);
    table->emplace(std::move(key), atom);
    return atom;
}

}  // namespace orv::winimpl

using namespace orv::winimpl;

namespace {

bool InRange(UINT msg, UINT mn, UINT mx) { return (mn == 0 && mx == 0) || (msg >= mn && msg <= mx); }

// Filter of a retrieval: which windows and which message numbers.
struct Filter {
    HWND hwnd = nullptr;
    std::vector<HWND> family;  // hwnd and its descendants
    UINT mn = 0, mx = 0;
    bool Matches(HWND h, UINT msg) const {
        if (!InRange(msg, mn, mx)) return false;
        if (!hwnd) return true;
        if (hwnd == reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1))) return h == nullptr;
        return h && std::find(family.begin(), family.end(), h) != family.end();
    }
};

void HandleSent(const std::shared_ptr<SentMessage>& s) {
    ++t_inSend;
    LRESULT r = CallWindow(s->hwnd, s->msg, s->wParam, s->lParam);
    --t_inSend;
    if (s->sender) {
        std::lock_guard<std::mutex> lk(s->sender->m);
        s->result = r;
        s->done = true;
        s->sender->cv.notify_all();
    }
}

// Handles every message sent to this thread. Called and returns with lk held.
void HandleSentLocked(ThreadQueue& q, std::unique_lock<std::mutex>& lk) {
    while (!q.sent.empty()) {
        auto s = q.sent.front();
        q.sent.pop_front();
        lk.unlock();
        HandleSent(s);
        lk.lock();
    }
}

Clock::time_point NextTimerDue(const ThreadQueue& q, const Filter& f) {
    Clock::time_point best = Clock::time_point::max();
    for (const auto& t : q.timers)
        if (f.Matches(t.hwnd, WM_TIMER)) best = std::min(best, t.due);
    return best;
}

bool AnyTimerDue(const ThreadQueue& q) {
    auto now = Clock::now();
    for (const auto& t : q.timers)
        if (t.due <= now) return true;
    return false;
}

// Finds the next message (sent messages handled first). Called and returns with lk held.
bool Retrieve(ThreadQueue& q, std::unique_lock<std::mutex>& lk, MSG* out, const Filter& f, bool remove) {
    HandleSentLocked(q, lk);
    q.newBits = 0;
    for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
        if (!f.Matches(it->hwnd, it->message)) continue;
        *out = *it;
        if (remove) q.posted.erase(it);
        return true;
    }
    if (q.quit && InRange(WM_QUIT, f.mn, f.mx)) {
        *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0, TickCount(), {0, 0}};
        if (remove) q.quit = false;
        return true;
    }
    auto now = Clock::now();
    for (auto& t : q.timers) {
        if (t.due > now || !f.Matches(t.hwnd, WM_TIMER)) continue;
        *out = MSG{t.hwnd, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc), TickCount(), {0, 0}};
        if (remove) t.due = now + std::chrono::milliseconds(t.interval);
        return true;
    }
    return false;
}

bool MakeFilter(Filter& f, HWND hWnd, UINT mn, UINT mx) {
    f.hwnd = hWnd;
    f.mn = mn;
    f.mx = mx;
    if (hWnd && hWnd != reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1))) {
        if (WindowThreadId(hWnd) != orv::WinCurrentThreadId()) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return false;
        }
        f.family = WindowAndDescendants(hWnd);
    }
    return true;
}

bool PostTo(const std::shared_ptr<ThreadQueue>& q, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    std::lock_guard<std::mutex> lk(q->m);
    if (q->dead) return false;
    q->posted.push_back(MSG{hWnd, msg, wParam, lParam, TickCount(), {0, 0}});
    WakeLocked(*q, QS_POSTMESSAGE | QS_ALLPOSTMESSAGE);
    return true;
}

// Sends to a window of another thread and waits; false on time-out or a vanished receiver.
bool SendAcross(DWORD threadId, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result,
                bool useTimeout, UINT timeoutMs, bool block) {
    auto target = FindQueue(threadId);
    if (!target) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    auto self = CurrentQueue();
    auto s = std::make_shared<SentMessage>();
    s->hwnd = hWnd;
    s->msg = msg;
    s->wParam = wParam;
    s->lParam = lParam;
    s->sender = self;
    {
        std::lock_guard<std::mutex> lk(target->m);
        if (target->dead) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return false;
        }
        target->sent.push_back(s);
        WakeLocked(*target, QS_SENDMESSAGE);
    }
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock<std::mutex> lk(self->m);
    while (!s->done) {
        if (!block && !self->sent.empty()) {
            HandleSentLocked(*self, lk);
            continue;
        }
        if (!useTimeout) {
            self->cv.wait(lk);
        } else if (self->cv.wait_until(lk, deadline) == std::cv_status::timeout && !s->done &&
                   (block || self->sent.empty())) {
            lk.unlock();
            bool withdrawn = false;
            {
                std::lock_guard<std::mutex> tl(target->m);
                auto it = std::find(target->sent.begin(), target->sent.end(), s);
                if (it != target->sent.end()) {
                    target->sent.erase(it);
                    withdrawn = true;
                }
            }
            lk.lock();
            if (withdrawn || !s->done) {
                SetLastError(ERROR_TIMEOUT);
                return false;
            }
        }
    }
    *result = s->result;
    return true;
}

}  // namespace

namespace orv {

DWORD WinCurrentThreadId() { return ::GetCurrentThreadId(); }

void EnsureMessageQueue() { CurrentQueue(); }

}  // namespace orv

BOOL PostMessageW(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!hWnd) return PostThreadMessageW(orv::WinCurrentThreadId(), msg, wParam, lParam);
    if (hWnd == HWND_BROADCAST) {
        for (HWND h : TopLevelWindows()) PostMessageW(h, msg, wParam, lParam);
        return TRUE;
    }
    DWORD tid = WindowThreadId(hWnd);
    auto q = tid ? FindQueue(tid) : nullptr;
    if (!q || !PostTo(q, hWnd, msg, wParam, lParam)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return TRUE;
}

BOOL PostThreadMessageW(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto q = threadId == orv::WinCurrentThreadId() ? CurrentQueue() : FindQueue(threadId);
    if (!q || !PostTo(q, nullptr, msg, wParam, lParam)) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    return TRUE;
}

LRESULT SendMessageW(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (hWnd == HWND_BROADCAST) {
        for (HWND h : TopLevelWindows()) SendMessageW(h, msg, wParam, lParam);
        return 0;
    }
    DWORD tid = WindowThreadId(hWnd);
    if (!tid) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (tid == orv::WinCurrentThreadId()) return CallWindow(hWnd, msg, wParam, lParam);
    LRESULT r = 0;
    SendAcross(tid, hWnd, msg, wParam, lParam, &r, false, 0, false);
    return r;
}

LRESULT SendMessageTimeoutW(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeoutMs,
                            DWORD_PTR* result) {
    if (result) *result = 0;
    DWORD tid = WindowThreadId(hWnd);
    if (!tid) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    LRESULT r = 0;
    if (tid == orv::WinCurrentThreadId()) {
        r = CallWindow(hWnd, msg, wParam, lParam);
    } else if (!SendAcross(tid, hWnd, msg, wParam, lParam, &r, true, timeoutMs, (flags & SMTO_BLOCK) != 0)) {
        return 0;
    }
    if (result) *result = static_cast<DWORD_PTR>(r);
    return 1;
}

BOOL SendNotifyMessageW(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    DWORD tid = WindowThreadId(hWnd);
    if (!tid) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (tid == orv::WinCurrentThreadId()) {
        CallWindow(hWnd, msg, wParam, lParam);
        return TRUE;
    }
    auto target = FindQueue(tid);
    if (!target) return FALSE;
    auto s = std::make_shared<SentMessage>();
    s->hwnd = hWnd;
    s->msg = msg;
    s->wParam = wParam;
    s->lParam = lParam;
    std::lock_guard<std::mutex> lk(target->m);
    if (target->dead) return FALSE;
    target->sent.push_back(s);
    WakeLocked(*target, QS_SENDMESSAGE);
    return TRUE;
}

BOOL PeekMessageW(LPMSG msg, HWND hWnd, UINT filterMin, UINT filterMax, UINT removeMsg) {
    Filter f;
    if (!msg || !MakeFilter(f, hWnd, filterMin, filterMax)) return FALSE;
    auto q = CurrentQueue();
    std::unique_lock<std::mutex> lk(q->m);
    const bool remove = (removeMsg & PM_REMOVE) != 0;
    for (;;) {
        if (!Retrieve(*q, lk, msg, f, remove)) return FALSE;
        if (!IsKeyMessage(msg->message)) break;
        lk.unlock();
        bool eaten = KeyboardInput(*msg, remove);
        lk.lock();
        if (!eaten) break;
    }
    t_lastMessageTime = msg->time;
    return TRUE;
}

BOOL GetMessageW(LPMSG msg, HWND hWnd, UINT filterMin, UINT filterMax) {
    Filter f;
    if (!msg || !MakeFilter(f, hWnd, filterMin, filterMax)) return -1;
    auto q = CurrentQueue();
    std::unique_lock<std::mutex> lk(q->m);
    for (;;) {
        if (Retrieve(*q, lk, msg, f, true)) {
            if (!IsKeyMessage(msg->message)) break;
            lk.unlock();
            bool eaten = KeyboardInput(*msg, true);
            lk.lock();
            if (!eaten) break;
            continue;
        }
        auto due = NextTimerDue(*q, f);
        if (due == Clock::time_point::max()) {
            q->cv.wait(lk);
        } else {
            q->cv.wait_until(lk, due);
        }
    }
    t_lastMessageTime = msg->time;
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL TranslateMessage(const MSG* msg) {
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
    const auto vk = static_cast<UINT>(msg->wParam);
    const bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
    WCHAR ch = 0;
    switch (vk) {
    case VK_BACK: ch = 8; break;
    case VK_TAB: ch = 9; break;
    case VK_RETURN: ch = 13; break;
    case VK_ESCAPE: ch = 27; break;
    case VK_SPACE: ch = L' '; break;
    default:
        if (vk >= 'A' && vk <= 'Z') ch = static_cast<WCHAR>(ctrl ? vk - 'A' + 1 : (shift ? vk : vk + 32));
        else if (vk >= '0' && vk <= '9' && !shift && !ctrl) ch = static_cast<WCHAR>(vk);
        break;
    }
    if (!ch) return FALSE;
    // The character comes next, before anything else waiting.
    auto q = CurrentQueue();
    std::lock_guard<std::mutex> lk(q->m);
    q->posted.push_front(MSG{msg->hwnd, msg->message == WM_KEYDOWN ? static_cast<UINT>(WM_CHAR) : static_cast<UINT>(WM_SYSCHAR),
                             static_cast<WPARAM>(ch), msg->lParam, TickCount(), {0, 0}});
    WakeLocked(*q, QS_POSTMESSAGE | QS_ALLPOSTMESSAGE);
    return TRUE;
}

LRESULT DispatchMessageW(const MSG* msg) {
    if (!msg) return 0;
    if (msg->message == WM_TIMER && msg->lParam) {
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        if (!IsLiveTimerCallback(msg->hwnd, msg->wParam, proc)) return 0;
        proc(msg->hwnd, WM_TIMER, msg->wParam, TickCount());
        return 0;
    }
    if (!msg->hwnd) return 0;
    if (WindowThreadId(msg->hwnd) != orv::WinCurrentThreadId()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (msg->message == WM_LBUTTONDOWN || msg->message == WM_RBUTTONDOWN || msg->message == WM_MBUTTONDOWN) {
        const LRESULT how = SendMessageW(msg->hwnd, WM_MOUSEACTIVATE,
                                         reinterpret_cast<WPARAM>(GetAncestor(msg->hwnd, GA_ROOT)),
                                         static_cast<LPARAM>(MAKELONG(HTCLIENT, msg->message)));
        if (how == MA_ACTIVATEANDEAT || how == MA_NOACTIVATEANDEAT || !IsWindow(msg->hwnd)) return 0;
    }
    return CallWindow(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

void PostQuitMessage(int exitCode) {
    auto q = CurrentQueue();
    std::lock_guard<std::mutex> lk(q->m);
    q->quit = true;
    q->quitCode = exitCode;
    WakeLocked(*q, QS_POSTMESSAGE | QS_ALLPOSTMESSAGE);
}

BOOL WaitMessage() {
    auto q = CurrentQueue();
    std::unique_lock<std::mutex> lk(q->m);
    for (;;) {
        HandleSentLocked(*q, lk);
        if (q->newBits & ~static_cast<DWORD>(QS_SENDMESSAGE)) return TRUE;
        if (AnyTimerDue(*q)) return TRUE;
        Filter all;
        auto due = NextTimerDue(*q, all);
        if (due == Clock::time_point::max()) {
            q->cv.wait(lk);
        } else {
            q->cv.wait_until(lk, due);
        }
    }
}

namespace {

// Queue status bits present now in the queue.
DWORD PresentBits(const ThreadQueue& q) {
    DWORD bits = 0;
    if (!q.posted.empty() || q.quit) bits |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
    if (!q.sent.empty()) bits |= QS_SENDMESSAGE;
    if (AnyTimerDue(q)) bits |= QS_TIMER;
    return bits;
}

bool InputReady(const ThreadQueue& q, DWORD mask, DWORD flags) {
    if (mask & QS_POSTMESSAGE) mask |= QS_ALLPOSTMESSAGE;
    DWORD present = PresentBits(q);
    if (flags & MWMO_INPUTAVAILABLE) return (present & mask) != 0;
    return ((q.newBits & present & mask) != 0) || ((present & mask & QS_TIMER) != 0);
}

}  // namespace

DWORD GetQueueStatus(UINT flags) {
    auto q = CurrentQueue();
    std::lock_guard<std::mutex> lk(q->m);
    DWORD present = PresentBits(*q) & flags;
    DWORD fresh = q->newBits & flags;
    q->newBits = 0;
    return (present << 16) | fresh;
}

BOOL InSendMessage() { return t_inSend > 0; }

DWORD GetMessageTime() { return t_lastMessageTime; }

UINT RegisterWindowMessageW(LPCWSTR name) { return AddAtom(name); }

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD timeoutMs, DWORD wakeMask) {
    return MsgWaitForMultipleObjectsEx(count, handles, timeoutMs, wakeMask, waitAll ? MWMO_WAITALL : 0);
}

namespace {

// Waits with `wait` (given a slice in milliseconds and the queue's readiness) in slices that end
// at the next due timer, until it answers something else than WAIT_TIMEOUT or the time is up.
template <class Wait>
DWORD WaitWithTimers(DWORD timeoutMs, DWORD wakeMask, DWORD flags, Wait&& wait) {
    auto q = CurrentQueue();
    const std::function<bool()> ready = [&] {
        std::lock_guard<std::mutex> lk(q->m);
        return InputReady(*q, wakeMask, flags);
    };
    auto deadline = timeoutMs == INFINITE ? Clock::time_point::max()
                                          : Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Timers become due without anybody posting: wake up for the next one.
        Clock::time_point wakeAt = deadline;
        if (wakeMask & QS_TIMER) {
            std::lock_guard<std::mutex> lk(q->m);
            wakeAt = std::min(wakeAt, NextTimerDue(*q, Filter{}));
        }
        DWORD slice = INFINITE;
        if (wakeAt != Clock::time_point::max()) {
            auto left = std::chrono::ceil<std::chrono::milliseconds>(wakeAt - Clock::now()).count();
            slice = static_cast<DWORD>(std::clamp<long long>(left, 0, 0x7FFFFFFF));
        }
        DWORD r = wait(slice, ready);
        if (r != WAIT_TIMEOUT) return r;
        if (Clock::now() >= deadline) return WAIT_TIMEOUT;
    }
}

}  // namespace

DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD timeoutMs, DWORD wakeMask,
                                  DWORD flags) {
    return WaitWithTimers(timeoutMs, wakeMask, flags, [&](DWORD slice, const std::function<bool()>& ready) {
        return orv::WaitForObjectsOrCondition(count, handles, (flags & MWMO_WAITALL) ? TRUE : FALSE, slice, ready);
    });
}

DWORD orv::MsgWaitForReadable(int fd, DWORD timeoutMs, DWORD wakeMask) {
    return WaitWithTimers(timeoutMs, wakeMask, 0, [&](DWORD slice, const std::function<bool()>& ready) {
        return orv::WaitForReadableOrCondition(fd, slice, ready);
    });
}
