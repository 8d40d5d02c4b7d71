#include "sync/thread.h"

#include <limits.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "base/winerror.h"
#include "sync/detail.h"

namespace orv::detail {
namespace {

class ThreadObject : public Waitable {
public:
    explicit ThreadObject(DWORD suspendCount) : m_suspendCount(suspendCount) {}

    bool IsReady() override { return m_exited; }
    bool Acquire() override { return false; }

    // All members below are guarded by WaitLock().
    pid_t m_tid = 0;
    bool m_started = false;
    bool m_exited = false;
    DWORD m_exitCode = STILL_ACTIVE;
    DWORD m_suspendCount;
    std::condition_variable m_changed;  // start and resume, with WaitLock()
};

// What the layer knows about the calling thread; its destructor runs when the thread
// ends (including through ExitThread), and releases what the thread still owns.
struct ThreadRecord {
    std::shared_ptr<ThreadObject> self;
    std::vector<std::weak_ptr<KernelObject>> owned;
    DWORD exitCode = 0;
    bool finished = false;

    ~ThreadRecord() { Finish(exitCode); }

    void Finish(DWORD code) {
        if (finished) return;
        finished = true;
        pid_t tid = CurrentTid();
        std::vector<std::weak_ptr<KernelObject>> list;
        list.swap(owned);
        for (auto& weak : list) {
            if (auto object = weak.lock()) {
                if (auto* mutex = dynamic_cast<OwnedByThread*>(object.get())) mutex->AbandonIfOwnedBy(tid);
            }
        }
        if (self) {
            {
                std::lock_guard<std::mutex> guard(WaitLock());
                self->m_exited = true;
                self->m_exitCode = code;
            }
            NotifyWaiters();
        }
    }
};

ThreadRecord& Record() {
    thread_local ThreadRecord record;
    return record;
}

struct StartInfo {
    LPTHREAD_START_ROUTINE start;
    LPVOID parameter;
    std::shared_ptr<ThreadObject> object;
};

void* ThreadMain(void* arg) {
    StartInfo* raw = static_cast<StartInfo*>(arg);
    LPTHREAD_START_ROUTINE start = raw->start;
    LPVOID parameter = raw->parameter;
    std::shared_ptr<ThreadObject> object = std::move(raw->object);
    delete raw;

    ThreadRecord& record = Record();
    record.self = object;
    {
        std::unique_lock<std::mutex> lock(WaitLock());
        object->m_tid = CurrentTid();
        object->m_started = true;
        object->m_changed.notify_all();
        object->m_changed.wait(lock, [&] { return object->m_suspendCount == 0; });
    }
    object.reset();
    DWORD code = start(parameter);
    record.exitCode = code;
    record.Finish(code);
    return nullptr;
}

std::shared_ptr<ThreadObject> ThreadOf(HANDLE handle) {
    auto object = LookupHandleAs<ThreadObject>(handle);
    if (!object) SetLastError(ERROR_INVALID_HANDLE);
    return object;
}

}  // namespace

void RememberOwned(const std::shared_ptr<KernelObject>& object) {
    auto& owned = Record().owned;
    owned.erase(std::remove_if(owned.begin(), owned.end(), [](const std::weak_ptr<KernelObject>& w) { return w.expired(); }),
                owned.end());
    for (const auto& w : owned)
        if (w.lock() == object) return;
    owned.push_back(object);
}

std::shared_ptr<KernelObject> CurrentThreadObject() {
    ThreadRecord& record = Record();
    if (!record.self) {
        auto object = std::make_shared<ThreadObject>(0);
        object->m_tid = CurrentTid();
        object->m_started = true;
        record.self = object;
    }
    return record.self;
}

std::shared_ptr<KernelObject> CurrentProcessObject() {
    static std::mutex lock;
    static std::shared_ptr<ProcessObject>* current = new std::shared_ptr<ProcessObject>;
    std::lock_guard<std::mutex> guard(lock);
    if (!*current || (*current)->Pid() != getpid())
        *current = std::make_shared<ProcessObject>(getpid(), OwnStartTime());
    return *current;
}

}  // namespace orv::detail

using namespace orv::detail;

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T stackSize, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD creationFlags, LPDWORD threadId) {
    if (!start) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto object = std::make_shared<ThreadObject>((creationFlags & CREATE_SUSPENDED) ? 1u : 0u);
    HANDLE handle = orv::AllocHandle(object);
    if (!handle) return nullptr;

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    if (stackSize > 0) {
        SIZE_T size = std::max<SIZE_T>(stackSize, PTHREAD_STACK_MIN);
        size = (size + 65535) & ~static_cast<SIZE_T>(65535);
        pthread_attr_setstacksize(&attr, size);
    }
    auto* info = new StartInfo{start, parameter, object};
    pthread_t thread;
    int rc = pthread_create(&thread, &attr, ThreadMain, info);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        delete info;
        CloseHandle(handle);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    {
        std::unique_lock<std::mutex> lock(orv::WaitLock());
        object->m_changed.wait(lock, [&] { return object->m_started; });
        if (threadId) *threadId = static_cast<DWORD>(object->m_tid);
    }
    SetLastError(ERROR_SUCCESS);
    return handle;
}

DWORD ResumeThread(HANDLE thread) {
    auto object = ThreadOf(thread);
    if (!object) return static_cast<DWORD>(-1);
    std::lock_guard<std::mutex> guard(orv::WaitLock());
    DWORD previous = object->m_suspendCount;
    if (previous > 0 && --object->m_suspendCount == 0) object->m_changed.notify_all();
    return previous;
}

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode) {
    auto object = ThreadOf(thread);
    if (!object) return FALSE;
    if (!exitCode) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(orv::WaitLock());
    *exitCode = object->m_exited ? object->m_exitCode : STILL_ACTIVE;
    return TRUE;
}

void ExitThread(DWORD exitCode) {
    Record().exitCode = exitCode;
    pthread_exit(nullptr);
}

DWORD GetCurrentThreadId() { return static_cast<DWORD>(CurrentTid()); }

DWORD GetThreadId(HANDLE thread) {
    auto object = ThreadOf(thread);
    if (!object) return 0;
    std::lock_guard<std::mutex> guard(orv::WaitLock());
    return static_cast<DWORD>(object->m_tid);
}

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

BOOL SetThreadPriority(HANDLE thread, int) { return ThreadOf(thread) ? TRUE : FALSE; }

int GetThreadPriority(HANDLE thread) {
    return ThreadOf(thread) ? THREAD_PRIORITY_NORMAL : THREAD_PRIORITY_ERROR_RETURN;
}
