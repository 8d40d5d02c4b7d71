#include "sync/kernelobj.h"

#include <linux/futex.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <sstream>
#include <string>

#include "base/winerror.h"
#include "sync/detail.h"
#include "sync/fdwait.h"

namespace orv {

KernelObject::~KernelObject() = default;

namespace {

// ---- handle table -----------------------------------------------------------------

constexpr std::size_t kMaxHandles = 1u << 22;

struct HandleEntry {
    std::shared_ptr<KernelObject> object;
    std::uint32_t generation = 0;
};

struct HandleTable {
    std::mutex lock;
    std::vector<HandleEntry> entries;
    std::vector<std::uint32_t> freeList;
};

HandleTable& Table() {
    static HandleTable* table = new HandleTable;  // lives until the process ends
    return *table;
}

// Handle value: ((generation << 22) | (index + 1)) << 2, so never 0, -1 or -2.
HANDLE Encode(std::uint32_t index, std::uint32_t generation) {
    std::uintptr_t v = ((static_cast<std::uintptr_t>(generation & 0xFFFFF) << 22) | (index + 1)) << 2;
    return reinterpret_cast<HANDLE>(v);
}

bool Decode(HANDLE handle, std::uint32_t& index, std::uint32_t& generation) {
    std::uintptr_t v = reinterpret_cast<std::uintptr_t>(handle);
    if (v == 0 || (v & 3) != 0 || (v >> 44) != 0) return false;
    v >>= 2;
    std::uintptr_t slot = v & (kMaxHandles - 1);
    if (slot == 0) return false;
    index = static_cast<std::uint32_t>(slot - 1);
    generation = static_cast<std::uint32_t>(v >> 22);
    return true;
}

const HANDLE kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));
const HANDLE kCurrentThread = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2));

// ---- wake word of in-process waits --------------------------------------------------

std::atomic<std::uint32_t> g_localSeq{0};
std::atomic<int> g_mixedWaiters{0};

// Threads waiting for a descriptor (WaitForReadableOrCondition): each sleeps in poll() with an
// eventfd of its own beside the descriptor, which NotifyWaiters writes.
std::atomic<int> g_readableWaiters{0};
std::mutex& ReadableWaitersLock() {
    static auto* lock = new std::mutex;
    return *lock;
}
std::vector<int>& ReadableWaiters() {
    static auto* fds = new std::vector<int>;
    return *fds;
}

// The calling thread's eventfd, closed when the thread ends; -1 when none can be made.
struct WakeFd {
    int fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    ~WakeFd() {
        if (fd >= 0) ::close(fd);
    }
};
thread_local WakeFd t_wakeFd;

}  // namespace

HANDLE AllocHandle(std::shared_ptr<KernelObject> object) {
    if (!object) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HandleTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    std::uint32_t index;
    if (!t.freeList.empty()) {
        index = t.freeList.back();
        t.freeList.pop_back();
    } else {
        if (t.entries.size() + 1 >= kMaxHandles) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        index = static_cast<std::uint32_t>(t.entries.size());
        t.entries.emplace_back();
    }
    HandleEntry& e = t.entries[index];
    e.generation = (e.generation + 1) & 0xFFFFF;
    e.object = std::move(object);
    return Encode(index, e.generation);
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE handle) {
    if (handle == kCurrentThread) return detail::CurrentThreadObject();
    if (handle == kCurrentProcess) return detail::CurrentProcessObject();
    std::uint32_t index, generation;
    if (!Decode(handle, index, generation)) return nullptr;
    HandleTable& t = Table();
    std::lock_guard<std::mutex> guard(t.lock);
    if (index >= t.entries.size()) return nullptr;
    const HandleEntry& e = t.entries[index];
    if (!e.object || e.generation != generation) return nullptr;
    return e.object;
}

std::mutex& WaitLock() {
    static std::mutex* lock = new std::mutex;
    return *lock;
}

void NotifyWaiters() {
    g_localSeq.fetch_add(1, std::memory_order_seq_cst);
    detail::FutexWakeAll(g_localSeq, false);
    if (g_readableWaiters.load(std::memory_order_seq_cst) > 0) {
        std::lock_guard<std::mutex> lock(ReadableWaitersLock());
        const std::uint64_t one = 1;
        for (int fd : ReadableWaiters()) [[maybe_unused]] const ssize_t n = ::write(fd, &one, sizeof one);
    }
    if (g_mixedWaiters.load(std::memory_order_seq_cst) > 0) {
        for (detail::Segment* s : detail::OpenSegments()) {
            detail::SegmentSeq(s).fetch_add(1, std::memory_order_seq_cst);
            detail::FutexWakeAll(detail::SegmentSeq(s), true);
        }
    }
}

namespace {

struct MixedWaitScope {
    bool active;
    explicit MixedWaitScope(bool a) : active(a) {
        if (active) g_mixedWaiters.fetch_add(1, std::memory_order_seq_cst);
    }
    ~MixedWaitScope() {
        if (active) g_mixedWaiters.fetch_sub(1, std::memory_order_seq_cst);
    }
};

DWORD FailWith(DWORD error) {
    SetLastError(error);
    return WAIT_FAILED;
}

constexpr DWORD kPollSliceMs = 20;

}  // namespace

DWORD WaitForObjectsOrCondition(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD timeoutMs,
                                const std::function<bool()>& extraReady) {
    const bool hasCondition = static_cast<bool>(extraReady);
    if (count > MAXIMUM_WAIT_OBJECTS || (count == 0 && !hasCondition) || (count > 0 && !handles))
        return FailWith(ERROR_INVALID_PARAMETER);

    std::vector<std::shared_ptr<Waitable>> objects(count);
    std::vector<detail::Segment*> segments;
    for (DWORD i = 0; i < count; ++i) {
        if (handles[i] == kCurrentProcess) return FailWith(ERROR_INVALID_HANDLE);
        objects[i] = LookupHandleAs<Waitable>(handles[i]);
        if (!objects[i]) return FailWith(ERROR_INVALID_HANDLE);
        if (auto* sw = dynamic_cast<detail::SegmentWaitable*>(objects[i].get())) segments.push_back(sw->GetSegment());
    }
    if (waitAll) {
        for (DWORD i = 0; i < count; ++i)
            for (DWORD j = i + 1; j < count; ++j)
                if (objects[i] == objects[j]) return FailWith(ERROR_INVALID_PARAMETER);
    }
    std::sort(segments.begin(), segments.end());
    segments.erase(std::unique(segments.begin(), segments.end()), segments.end());

    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline =
        timeoutMs == INFINITE ? Clock::time_point::max() : Clock::now() + std::chrono::milliseconds(timeoutMs);
    const bool mixed = !segments.empty();
    MixedWaitScope scope(mixed);
    std::atomic<std::uint32_t>& word = mixed ? detail::SegmentSeq(segments.front()) : g_localSeq;

    for (;;) {
        const std::uint32_t seq = word.load(std::memory_order_seq_cst);
        bool conditionFirst = false;
        if (waitAll && hasCondition) {
            conditionFirst = extraReady();
            if (!conditionFirst && count > 0) goto sleep;  // nothing can complete yet
        }
        {
            DWORD result = WAIT_TIMEOUT;
            bool polling = segments.size() > 1;
            std::unique_lock<std::mutex> lock(WaitLock());
            for (detail::Segment* s : segments) detail::LockSegment(s);
            if (count > 0 && waitAll) {
                bool all = true;
                for (DWORD i = 0; i < count && all; ++i) all = objects[i]->IsReady();
                if (all && (!hasCondition || conditionFirst)) {
                    DWORD abandoned = count;
                    for (DWORD i = 0; i < count; ++i)
                        if (objects[i]->Acquire() && abandoned == count) abandoned = i;
                    result = hasCondition ? WAIT_OBJECT_0 + count
                                          : (abandoned < count ? WAIT_ABANDONED_0 + abandoned : WAIT_OBJECT_0);
                }
            } else {
                for (DWORD i = 0; i < count; ++i) {
                    if (objects[i]->IsReady()) {
                        result = objects[i]->Acquire() ? WAIT_ABANDONED_0 + i : WAIT_OBJECT_0 + i;
                        break;
                    }
                }
            }
            if (result == WAIT_TIMEOUT)
                for (DWORD i = 0; i < count; ++i) polling = polling || objects[i]->NeedsPolling();
            for (auto it = segments.rbegin(); it != segments.rend(); ++it) detail::UnlockSegment(*it);
            lock.unlock();
            if (result != WAIT_TIMEOUT) return result;
            if (hasCondition && (waitAll ? (count == 0 && conditionFirst) : extraReady())) return WAIT_OBJECT_0 + count;

            Clock::time_point now = Clock::now();
            if (now >= deadline) return WAIT_TIMEOUT;
            DWORD slice = INFINITE;
            if (deadline != Clock::time_point::max()) {
                auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
                slice = static_cast<DWORD>(std::min<long long>(left, 0x7FFFFFFF));
            }
            if (polling) slice = std::min(slice, kPollSliceMs);
            detail::FutexWait(word, seq, slice, mixed);
            continue;
        }
    sleep:
        Clock::time_point now = Clock::now();
        if (now >= deadline) return WAIT_TIMEOUT;
        DWORD slice = INFINITE;
        if (deadline != Clock::time_point::max()) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
            slice = static_cast<DWORD>(std::min<long long>(left, 0x7FFFFFFF));
        }
        detail::FutexWait(word, seq, slice, mixed);
    }
}

DWORD WaitForReadableOrCondition(int fd, DWORD timeoutMs, const std::function<bool()>& extraReady) {
    const int wake = t_wakeFd.fd;
    if (fd < 0 || wake < 0) return FailWith(ERROR_INVALID_PARAMETER);
    // Registered before the condition is first read: a change announced after that read
    // leaves the eventfd readable.
    struct Registration {
        explicit Registration(int w) : wake(w) {
            std::lock_guard<std::mutex> lock(ReadableWaitersLock());
            ReadableWaiters().push_back(wake);
            g_readableWaiters.fetch_add(1, std::memory_order_seq_cst);
        }
        ~Registration() {
            std::lock_guard<std::mutex> lock(ReadableWaitersLock());
            auto& fds = ReadableWaiters();
            fds.erase(std::find(fds.begin(), fds.end(), wake));
            g_readableWaiters.fetch_sub(1, std::memory_order_seq_cst);
        }
        int wake;
    } registration(wake);

    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline =
        timeoutMs == INFINITE ? Clock::time_point::max() : Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        std::uint64_t drained = 0;
        [[maybe_unused]] const ssize_t n = ::read(wake, &drained, sizeof drained);
        if (extraReady && extraReady()) return WAIT_OBJECT_0 + 1;
        int slice = -1;
        if (deadline != Clock::time_point::max()) {
            const Clock::time_point now = Clock::now();
            if (now >= deadline) return WAIT_TIMEOUT;
            slice = static_cast<int>(
                std::min<long long>(std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count(), 0x7FFFFFFF));
        }
        pollfd fds[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
        const int ready = ::poll(fds, 2, slice);
        if (ready < 0 && errno != EINTR) return FailWith(ERROR_INVALID_HANDLE);
        if (ready > 0 && fds[0].revents) return WAIT_OBJECT_0;
    }
}

namespace detail {

void FutexWait(std::atomic<std::uint32_t>& word, std::uint32_t expected, DWORD timeoutMs, bool shared) {
    timespec ts{};
    timespec* pts = nullptr;
    if (timeoutMs != INFINITE) {
        ts.tv_sec = timeoutMs / 1000;
        ts.tv_nsec = static_cast<long>(timeoutMs % 1000) * 1000000L;
        pts = &ts;
    }
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), shared ? FUTEX_WAIT : FUTEX_WAIT_PRIVATE, expected,
            pts, nullptr, 0);
}

void FutexWakeAll(std::atomic<std::uint32_t>& word, bool shared) {
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), shared ? FUTEX_WAKE : FUTEX_WAKE_PRIVATE, INT_MAX,
            nullptr, nullptr, 0);
}

pid_t CurrentTid() {
    thread_local pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
    return tid;
}

namespace {
// The text of /proc/<pid>/stat; empty when there is no such process, also when it goes away
// while the file is read (the read then fails: no exception, as a stream's buffer would throw).
std::string ProcStatText(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    std::string text;
    FILE* f = std::fopen(path, "rb");
    if (!f) return text;
    char buffer[512];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    if (std::ferror(f)) text.clear();
    std::fclose(f);
    return text;
}
}  // namespace

std::uint64_t ProcessStartTime(pid_t pid) {
    const std::string text = ProcStatText(pid);
    std::size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    // Field 3 (state) is the first after the name; start time is field 22.
    for (int i = 3; i <= 22 && (fields >> field); ++i) {
        if (i == 22) return std::stoull(field);
    }
    return 0;
}

std::uint64_t OwnStartTime() {
    static std::atomic<pid_t> cachedPid{0};
    static std::atomic<std::uint64_t> cached{0};
    pid_t self = getpid();
    if (cachedPid.load() != self) {  // first call, or a forked child
        cached.store(ProcessStartTime(self));
        cachedPid.store(self);
    }
    return cached.load();
}

bool ProcessAlive(pid_t pid, std::uint64_t startTime) {
    if (pid <= 0) return false;
    const std::string text = ProcStatText(pid);
    std::size_t close = text.rfind(')');
    if (close == std::string::npos || close + 2 >= text.size()) return false;
    char state = text[close + 2];
    if (state == 'Z' || state == 'X' || state == 'x') return false;
    return startTime == 0 || ProcessStartTime(pid) == startTime;
}

}  // namespace detail
}  // namespace orv

BOOL CloseHandle(HANDLE handle) {
    std::uint32_t index, generation;
    std::shared_ptr<orv::KernelObject> released;
    if (orv::Decode(handle, index, generation)) {
        orv::HandleTable& t = orv::Table();
        std::lock_guard<std::mutex> guard(t.lock);
        if (index < t.entries.size() && t.entries[index].object && t.entries[index].generation == generation) {
            released = std::move(t.entries[index].object);
            t.freeList.push_back(index);
        }
    }
    if (!released) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    released.reset();  // outside the table lock: a destructor may take other locks
    return TRUE;
}

BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, HANDLE* target, DWORD, BOOL,
                     DWORD options) {
    auto isSelf = [](HANDLE process) {
        if (process == orv::kCurrentProcess) return true;
        return orv::LookupHandle(process) == orv::detail::CurrentProcessObject();
    };
    if (!isSelf(sourceProcess) || !isSelf(targetProcess)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::shared_ptr<orv::KernelObject> object = orv::LookupHandle(source);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (target) {
        HANDLE copy = orv::AllocHandle(object);
        if (!copy) return FALSE;
        *target = copy;
    }
    if (options & DUPLICATE_CLOSE_SOURCE) CloseHandle(source);
    return TRUE;
}

HANDLE GetCurrentProcess() { return orv::kCurrentProcess; }
HANDLE GetCurrentThread() { return orv::kCurrentThread; }
