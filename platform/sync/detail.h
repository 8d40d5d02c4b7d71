// Internal to the synchronisation family: thread identity, process liveness, the wake
// words of waits, and the interfaces the waiting engine needs from named objects.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "sync/kernelobj.h"

namespace orv::detail {

// Linux thread id of the calling thread (also its Win32 thread id).
pid_t CurrentTid();
// Start time of a process (clock ticks since boot, from /proc); 0 when unknown.
std::uint64_t ProcessStartTime(pid_t pid);
std::uint64_t OwnStartTime();
// Whether the process with that id and start time still runs (not a zombie).
bool ProcessAlive(pid_t pid, std::uint64_t startTime);

// The object behind GetCurrentThread() for the calling thread, and behind
// GetCurrentProcess().
std::shared_ptr<KernelObject> CurrentThreadObject();
std::shared_ptr<KernelObject> CurrentProcessObject();

// A process as a waitable object: signalled once it has ended.
class ProcessObject : public Waitable {
public:
    ProcessObject(pid_t pid, std::uint64_t startTime) : m_pid(pid), m_startTime(startTime) {}
    pid_t Pid() const { return m_pid; }
    bool IsReady() override { return !ProcessAlive(m_pid, m_startTime); }
    bool Acquire() override { return false; }
    bool NeedsPolling() override { return true; }

private:
    pid_t m_pid;
    std::uint64_t m_startTime;
};

// A mutex that is released as abandoned when its owning thread ends.
class OwnedByThread {
public:
    virtual ~OwnedByThread() = default;
    // Called at the end of thread `tid`; releases the object when that thread owns it.
    virtual void AbandonIfOwnedBy(pid_t tid) = 0;
};
// Remembers that the calling thread acquired the object (checked at thread end).
void RememberOwned(const std::shared_ptr<KernelObject>& object);

// Operations of the kinds of synchronisation objects (in-process and named).
class EventOps {
public:
    virtual ~EventOps() = default;
    virtual BOOL SetState(bool signalled) = 0;
};
class MutexOps {
public:
    virtual ~MutexOps() = default;
    virtual BOOL Release() = 0;
};
class SemaphoreOps {
public:
    virtual ~SemaphoreOps() = default;
    virtual BOOL Release(LONG count, LONG* previous) = 0;
};

enum class NamedKind : std::uint32_t { None = 0, Event = 1, Mutex = 2, Semaphore = 3 };
struct NamedInit {
    bool manualReset = false;
    bool initialState = false;
    bool initialOwner = false;
    LONG initialCount = 0;
    LONG maximumCount = 0;
};
// Creates (create = true) or opens a named object; NULL with the last error set on
// failure. The last error is ERROR_ALREADY_EXISTS when an existing object was opened by
// a create, else 0.
HANDLE CreateOrOpenNamed(NamedKind kind, const wchar_t* name, bool create, const NamedInit& init);

// Wake word of a shared segment (futex in shared memory).
struct Segment;
std::atomic<std::uint32_t>& SegmentSeq(Segment* segment);
void LockSegment(Segment* segment);
void UnlockSegment(Segment* segment);
void WakeSegment(Segment* segment);
// Every segment this process has mapped.
std::vector<Segment*> OpenSegments();

// A waitable whose state lives in a shared segment: the engine locks the segment
// (after WaitLock) around IsReady/Acquire.
class SegmentWaitable : public Waitable {
public:
    virtual Segment* GetSegment() const = 0;
};

// Sleeps until the word differs from `expected` or the time passes (ms; INFINITE never).
void FutexWait(std::atomic<std::uint32_t>& word, std::uint32_t expected, DWORD timeoutMs, bool shared);
void FutexWakeAll(std::atomic<std::uint32_t>& word, bool shared);

}  // namespace orv::detail
