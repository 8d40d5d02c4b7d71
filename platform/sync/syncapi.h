// Events, mutexes, semaphores and waiting, with the Win32 semantics.
//
// - Events: manual-reset events stay signalled until ResetEvent; an automatic event
//   releases one waiter and resets itself.
// - Mutexes belong to a thread and are recursive: the owner may wait again (the count
//   goes up) and must call ReleaseMutex as often; ReleaseMutex by another thread fails
//   with ERROR_NOT_OWNER. When the owning thread (or, for a named mutex, its process)
//   ends without releasing, the next wait acquires the mutex and returns WAIT_ABANDONED
//   (WAIT_ABANDONED_0 + n).
// - Semaphores: a count between 0 and the maximum; ReleaseSemaphore beyond the maximum
//   fails with ERROR_TOO_MANY_POSTS and changes nothing.
// - Waits: WaitForSingleObject/WaitForMultipleObjects with a time-out in milliseconds
//   (INFINITE, or 0 to test). Wait-any acquires the lowest-numbered signalled object
//   and returns WAIT_OBJECT_0 + n; wait-all returns only when every object is signalled
//   at once and acquires them all together. WAIT_TIMEOUT on time-out; WAIT_FAILED with
//   ERROR_INVALID_HANDLE for a bad handle and ERROR_INVALID_PARAMETER for 0 or more
//   than MAXIMUM_WAIT_OBJECTS handles, or a handle given twice to a wait-all. Thread
//   handles are signalled when the thread has ended. The ...Ex forms accept the
//   alertable flag; this platform queues no APCs, so they never return
//   WAIT_IO_COMPLETION.
// - Named objects are shared by every process of the same user with the same
//   ORVANTIS_HOME (the directory given by that variable, else
//   $XDG_CONFIG_HOME/orvantis, else ~/.config/orvantis): the name space is that home,
//   so test processes with private homes never meet. Names are case-sensitive; a
//   "Global\" or "Local\" prefix is ignored; at most 255 bytes of UTF-8. Creating an
//   existing name opens it (the other arguments are ignored, the last error is
//   ERROR_ALREADY_EXISTS); a name in use by another kind of object gives NULL with
//   ERROR_INVALID_HANDLE; Open* of a missing name gives NULL with ERROR_FILE_NOT_FOUND.
//   The object disappears when no live process holds a handle to it, so a crashed
//   process leaves nothing behind. The objects live in a shared file
//   "<home>/sync-objects" (mode 0600, refused if another user owns it) with a robust
//   process-shared lock; at most 256 named objects at once per home.
// - Security attributes and access masks are accepted and ignored.
#pragma once

#include "base/wintypes.h"
#include "sync/kernelobj.h"

#define SYNCHRONIZE 0x00100000u
#define EVENT_MODIFY_STATE 0x0002u
#define EVENT_ALL_ACCESS 0x1F0003u
#define MUTEX_MODIFY_STATE 0x0001u
#define MUTEX_ALL_ACCESS 0x1F0001u
#define SEMAPHORE_MODIFY_STATE 0x0002u
#define SEMAPHORE_ALL_ACCESS 0x1F0003u

ORV_PLATFORM_API HANDLE CreateEventW(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState,
                                     LPCWSTR name);
ORV_PLATFORM_API HANDLE OpenEventW(DWORD desiredAccess, BOOL inheritHandle, LPCWSTR name);
ORV_PLATFORM_API BOOL SetEvent(HANDLE event);
ORV_PLATFORM_API BOOL ResetEvent(HANDLE event);

ORV_PLATFORM_API HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCWSTR name);
ORV_PLATFORM_API HANDLE OpenMutexW(DWORD desiredAccess, BOOL inheritHandle, LPCWSTR name);
ORV_PLATFORM_API BOOL ReleaseMutex(HANDLE mutex);

ORV_PLATFORM_API HANDLE CreateSemaphoreW(LPSECURITY_ATTRIBUTES attributes, LONG initialCount, LONG maximumCount,
                                         LPCWSTR name);
ORV_PLATFORM_API HANDLE OpenSemaphoreW(DWORD desiredAccess, BOOL inheritHandle, LPCWSTR name);
ORV_PLATFORM_API BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LPLONG previousCount);

ORV_PLATFORM_API DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
ORV_PLATFORM_API DWORD WaitForSingleObjectEx(HANDLE handle, DWORD milliseconds, BOOL alertable);
ORV_PLATFORM_API DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);
ORV_PLATFORM_API DWORD WaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, BOOL waitAll,
                                                DWORD milliseconds, BOOL alertable);

#define CreateEvent CreateEventW
#define OpenEvent OpenEventW
#define CreateMutex CreateMutexW
#define OpenMutex OpenMutexW
#define CreateSemaphore CreateSemaphoreW
#define OpenSemaphore OpenSemaphoreW
