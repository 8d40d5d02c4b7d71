// Threads at the Win32 level, and the interlocked operations.
//
// - CreateThread starts a thread running start(parameter); with CREATE_SUSPENDED it
//   waits until ResumeThread brings its suspend count to 0. The returned handle is
//   waitable (signalled when the thread has ended) and must be closed with CloseHandle;
//   closing it does not stop the thread (a suspended thread whose handles are all
//   closed never runs).
// - GetExitCodeThread gives STILL_ACTIVE (259) while the thread runs, then the value its
//   start function returned (or that it passed to ExitThread).
// - Thread ids are the Linux thread ids (GetCurrentThreadId, GetThreadId), process ids
//   the Linux process ids.
// - GetCurrentThread() is a pseudo-handle; DuplicateHandle turns it into a real,
//   waitable handle of the calling thread (for any thread, not only CreateThread's).
// - Mutexes still owned by a thread when it ends are abandoned (see sync/syncapi.h).
// - There is no TerminateThread or SuspendThread: threads are never stopped from
//   outside; they are asked to stop and then waited for.
// - ExitThread ends the calling thread at once, unwinding its stack (destructors run).
// - Thread priorities are accepted and not applied.
#pragma once

#include "base/wintypes.h"
#include "sync/kernelobj.h"

typedef DWORD(WINAPI* LPTHREAD_START_ROUTINE)(LPVOID parameter);
typedef LPTHREAD_START_ROUTINE PTHREAD_START_ROUTINE;

#define CREATE_SUSPENDED 0x00000004u
#define STACK_SIZE_PARAM_IS_A_RESERVATION 0x00010000u
#define STILL_ACTIVE 259u
#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_IDLE (-15)
#define THREAD_PRIORITY_TIME_CRITICAL 15
#define THREAD_PRIORITY_ERROR_RETURN 0x7FFFFFFF

ORV_PLATFORM_API HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stackSize,
                                     LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD creationFlags,
                                     LPDWORD threadId);
// The previous suspend count, or (DWORD)-1 with ERROR_INVALID_HANDLE.
ORV_PLATFORM_API DWORD ResumeThread(HANDLE thread);
ORV_PLATFORM_API BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);
[[noreturn]] ORV_PLATFORM_API void ExitThread(DWORD exitCode);
ORV_PLATFORM_API DWORD GetCurrentThreadId();
ORV_PLATFORM_API DWORD GetThreadId(HANDLE thread);
ORV_PLATFORM_API DWORD GetCurrentProcessId();
ORV_PLATFORM_API BOOL SetThreadPriority(HANDLE thread, int priority);
ORV_PLATFORM_API int GetThreadPriority(HANDLE thread);

// Atomic operations on 32-bit values and pointers (full barriers). Each returns what
// Win32 returns: Increment/Decrement the new value, Exchange/CompareExchange/
// ExchangeAdd the previous value.
inline LONG InterlockedIncrement(LONG volatile* target) { return __atomic_add_fetch(target, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedDecrement(LONG volatile* target) { return __atomic_sub_fetch(target, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedExchange(LONG volatile* target, LONG value) {
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedExchangeAdd(LONG volatile* target, LONG value) {
    return __atomic_fetch_add(target, value, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedCompareExchange(LONG volatile* target, LONG exchange, LONG comparand) {
    __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}
inline PVOID InterlockedExchangePointer(PVOID volatile* target, PVOID value) {
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
inline PVOID InterlockedCompareExchangePointer(PVOID volatile* target, PVOID exchange, PVOID comparand) {
    __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}
