// Kernel objects and handles: the model behind every HANDLE of the platform layer, and
// the waiting engine that other families (message queues, timers) build on.
//
// Handles
// - A HANDLE names a reference to a kernel object (orv::KernelObject). Several handles
//   may name one object (DuplicateHandle, opening a named object twice); the object
//   lives until its last handle is closed. A closed or never-issued handle value gives
//   ERROR_INVALID_HANDLE (a handle value carries a generation, so a stale value is
//   refused rather than reaching a new object in most cases).
// - GetCurrentThread() is the pseudo-handle (HANDLE)-2 of the calling thread and
//   GetCurrentProcess() the pseudo-handle (HANDLE)-1 of the process. Waiting functions
//   refuse (HANDLE)-1 (it is also INVALID_HANDLE_VALUE); process functions accept it.
// - Other families create handles of their own kinds with orv::AllocHandle and find
//   them with orv::LookupHandleAs<T>; CloseHandle works for every kind.
//
// Waiting (see also sync/syncapi.h)
// - orv::Waitable is a kernel object a thread can wait on. Its state is only read and
//   changed with orv::WaitLock() held (named objects are handled inside the layer).
//   Whoever changes a waitable state, or any state an extraReady condition reads, calls
//   orv::NotifyWaiters() afterwards so that sleeping waits re-check.
// - orv::WaitForObjectsOrCondition is WaitForMultipleObjects plus a condition: it also
//   returns WAIT_OBJECT_0 + count when extraReady() is true. This is the base of
//   MsgWaitForMultipleObjects(Ex): the message queue passes "input of the wake mask is
//   queued" as extraReady and calls orv::NotifyWaiters() after each post. The condition
//   is called without any lock of this layer held (it may take the queue's own lock),
//   after the objects were checked, each time the wait wakes up; it must be cheap and
//   must not wait. count may be 0 when extraReady is given. With waitAll TRUE the call
//   returns WAIT_OBJECT_0 + count only when extraReady() is true and every object is
//   signalled at once (the objects are then acquired). The handles may mix in-process
//   and named (cross-process) objects.
#pragma once

#include <functional>
#include <mutex>
#include <memory>

#include "base/wintypes.h"

#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED 0x00000080u
#define WAIT_ABANDONED_0 0x00000080u
#define WAIT_IO_COMPLETION 0x000000C0u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu
#define MAXIMUM_WAIT_OBJECTS 64
#define STATUS_WAIT_0 0x00000000u

#define DUPLICATE_CLOSE_SOURCE 0x00000001u
#define DUPLICATE_SAME_ACCESS 0x00000002u

namespace orv {

class ORV_PLATFORM_API KernelObject : public std::enable_shared_from_this<KernelObject> {
public:
    KernelObject() = default;
    KernelObject(const KernelObject&) = delete;
    KernelObject& operator=(const KernelObject&) = delete;
    virtual ~KernelObject();
};

// A kernel object threads can wait on. Every member is called with WaitLock() held.
class ORV_PLATFORM_API Waitable : public KernelObject {
public:
    // Whether a wait by the calling thread would be satisfied now.
    virtual bool IsReady() = 0;
    // Takes the object for the calling thread (consumes an automatic event, a semaphore
    // unit, acquires a mutex). Called only right after IsReady() gave true. Returns true
    // when the object was an abandoned mutex.
    virtual bool Acquire() = 0;
    // True when the state can change without NotifyWaiters() being called (so a wait
    // must re-check it now and then), for example a mutex owned by another process.
    virtual bool NeedsPolling() { return false; }
};

// Wraps an object into a new handle. Returns NULL (ERROR_NOT_ENOUGH_MEMORY) only when
// the handle table is full.
ORV_PLATFORM_API HANDLE AllocHandle(std::shared_ptr<KernelObject> object);
// The object a handle names (pseudo-handles resolved), or null.
ORV_PLATFORM_API std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);
template <typename T>
std::shared_ptr<T> LookupHandleAs(HANDLE handle) {
    return std::dynamic_pointer_cast<T>(LookupHandle(handle));
}

// The lock that guards the state of every in-process waitable object.
ORV_PLATFORM_API std::mutex& WaitLock();
// Wakes every waiting thread so that it re-checks its objects and condition.
ORV_PLATFORM_API void NotifyWaiters();

ORV_PLATFORM_API DWORD WaitForObjectsOrCondition(DWORD count, const HANDLE* handles, BOOL waitAll,
                                                 DWORD timeoutMs, const std::function<bool()>& extraReady);

}  // namespace orv

ORV_PLATFORM_API BOOL CloseHandle(HANDLE handle);
// Only within the current process: both process handles must name it.
ORV_PLATFORM_API BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, HANDLE* target,
                                      DWORD desiredAccess, BOOL inheritHandle, DWORD options);
ORV_PLATFORM_API HANDLE GetCurrentProcess();
ORV_PLATFORM_API HANDLE GetCurrentThread();
