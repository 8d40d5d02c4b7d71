// In-process events, mutexes and semaphores, and the Win32 entry points of all of them.
#include <mutex>

#include "base/winerror.h"
#include "sync/detail.h"
#include "sync/syncapi.h"

namespace orv::detail {
namespace {

class LocalEvent : public Waitable, public EventOps {
public:
    LocalEvent(bool manual, bool signalled) : m_manual(manual), m_signalled(signalled) {}
    bool IsReady() override { return m_signalled; }
    bool Acquire() override {
        if (!m_manual) m_signalled = false;
        return false;
    }
    BOOL SetState(bool signalled) override {
        {
            std::lock_guard<std::mutex> guard(WaitLock());
            m_signalled = signalled;
        }
        if (signalled) NotifyWaiters();
        return TRUE;
    }

private:
    bool m_manual;
    bool m_signalled;
};

class LocalMutex : public Waitable, public MutexOps, public OwnedByThread {
public:
    bool IsReady() override { return m_owner == 0 || m_owner == CurrentTid(); }
    bool Acquire() override {
        pid_t self = CurrentTid();
        if (m_owner == self) {
            ++m_recursion;
            return false;
        }
        m_owner = self;
        m_recursion = 1;
        bool abandoned = m_abandoned;
        m_abandoned = false;
        RememberOwned(shared_from_this());
        return abandoned;
    }
    BOOL Release() override {
        {
            std::lock_guard<std::mutex> guard(WaitLock());
            if (m_owner != CurrentTid() || m_recursion <= 0) {
                SetLastError(ERROR_NOT_OWNER);
                return FALSE;
            }
            if (--m_recursion > 0) return TRUE;
            m_owner = 0;
        }
        NotifyWaiters();
        return TRUE;
    }
    void AbandonIfOwnedBy(pid_t tid) override {
        {
            std::lock_guard<std::mutex> guard(WaitLock());
            if (m_owner != tid) return;
            m_owner = 0;
            m_recursion = 0;
            m_abandoned = true;
        }
        NotifyWaiters();
    }

private:
    pid_t m_owner = 0;
    int m_recursion = 0;
    bool m_abandoned = false;
};

class LocalSemaphore : public Waitable, public SemaphoreOps {
public:
    LocalSemaphore(LONG count, LONG maximum) : m_count(count), m_maximum(maximum) {}
    bool IsReady() override { return m_count > 0; }
    bool Acquire() override {
        --m_count;
        return false;
    }
    BOOL Release(LONG count, LONG* previous) override {
        if (count <= 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        {
            std::lock_guard<std::mutex> guard(WaitLock());
            if (count > m_maximum - m_count) {
                SetLastError(ERROR_TOO_MANY_POSTS);
                return FALSE;
            }
            if (previous) *previous = m_count;
            m_count += count;
        }
        NotifyWaiters();
        return TRUE;
    }

private:
    LONG m_count;
    LONG m_maximum;
};

bool IsNamed(LPCWSTR name) { return name && *name; }

HANDLE Publish(std::shared_ptr<KernelObject> object) {
    HANDLE h = AllocHandle(std::move(object));
    if (h) SetLastError(ERROR_SUCCESS);
    return h;
}

template <typename Ops>
Ops* OpsOf(HANDLE handle, std::shared_ptr<KernelObject>& keep) {
    keep = LookupHandle(handle);
    Ops* ops = dynamic_cast<Ops*>(keep.get());
    if (!ops) SetLastError(ERROR_INVALID_HANDLE);
    return ops;
}

}  // namespace

std::shared_ptr<KernelObject> MakeLocalMutex(bool initialOwner) {
    auto mutex = std::make_shared<LocalMutex>();
    if (initialOwner) {
        std::lock_guard<std::mutex> guard(WaitLock());
        mutex->Acquire();
    }
    return mutex;
}

}  // namespace orv::detail

using namespace orv::detail;

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCWSTR name) {
    if (IsNamed(name)) {
        NamedInit init;
        init.manualReset = manualReset != FALSE;
        init.initialState = initialState != FALSE;
        return CreateOrOpenNamed(NamedKind::Event, name, true, init);
    }
    return Publish(std::make_shared<LocalEvent>(manualReset != FALSE, initialState != FALSE));
}

HANDLE OpenEventW(DWORD, BOOL, LPCWSTR name) {
    if (!IsNamed(name)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateOrOpenNamed(NamedKind::Event, name, false, NamedInit{});
}

BOOL SetEvent(HANDLE event) {
    std::shared_ptr<orv::KernelObject> keep;
    EventOps* ops = OpsOf<EventOps>(event, keep);
    return ops ? ops->SetState(true) : FALSE;
}

BOOL ResetEvent(HANDLE event) {
    std::shared_ptr<orv::KernelObject> keep;
    EventOps* ops = OpsOf<EventOps>(event, keep);
    return ops ? ops->SetState(false) : FALSE;
}

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCWSTR name) {
    if (IsNamed(name)) {
        NamedInit init;
        init.initialOwner = initialOwner != FALSE;
        return CreateOrOpenNamed(NamedKind::Mutex, name, true, init);
    }
    return Publish(MakeLocalMutex(initialOwner != FALSE));
}

HANDLE OpenMutexW(DWORD, BOOL, LPCWSTR name) {
    if (!IsNamed(name)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateOrOpenNamed(NamedKind::Mutex, name, false, NamedInit{});
}

BOOL ReleaseMutex(HANDLE mutex) {
    std::shared_ptr<orv::KernelObject> keep;
    MutexOps* ops = OpsOf<MutexOps>(mutex, keep);
    return ops ? ops->Release() : FALSE;
}

HANDLE CreateSemaphoreW(LPSECURITY_ATTRIBUTES, LONG initialCount, LONG maximumCount, LPCWSTR name) {
    if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (IsNamed(name)) {
        NamedInit init;
        init.initialCount = initialCount;
        init.maximumCount = maximumCount;
        return CreateOrOpenNamed(NamedKind::Semaphore, name, true, init);
    }
    return Publish(std::make_shared<LocalSemaphore>(initialCount, maximumCount));
}

HANDLE OpenSemaphoreW(DWORD, BOOL, LPCWSTR name) {
    if (!IsNamed(name)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CreateOrOpenNamed(NamedKind::Semaphore, name, false, NamedInit{});
}

BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LPLONG previousCount) {
    std::shared_ptr<orv::KernelObject> keep;
    SemaphoreOps* ops = OpsOf<SemaphoreOps>(semaphore, keep);
    return ops ? ops->Release(releaseCount, previousCount) : FALSE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    return orv::WaitForObjectsOrCondition(1, &handle, FALSE, milliseconds, nullptr);
}

DWORD WaitForSingleObjectEx(HANDLE handle, DWORD milliseconds, BOOL) {
    return WaitForSingleObject(handle, milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
    if (count == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    return orv::WaitForObjectsOrCondition(count, handles, waitAll, milliseconds, nullptr);
}

DWORD WaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds, BOOL) {
    return WaitForMultipleObjects(count, handles, waitAll, milliseconds);
}
