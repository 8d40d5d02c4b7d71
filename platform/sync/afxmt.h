// The window framework's synchronisation classes, and Win32 critical sections.
//
// - CRITICAL_SECTION is a recursive in-process lock (InitializeCriticalSection before
//   use, DeleteCriticalSection after; EnterCriticalSection/LeaveCriticalSection in pairs
//   by the owning thread; TryEnterCriticalSection does not wait).
// - CSyncObject wraps a waitable handle (m_hObject, closed by the destructor).
//   Lock(timeout) waits for it and gives TRUE when acquired. An abandoned mutex counts
//   as acquired (the lock is held, so it must be unlocked); the window framework's own
//   version reports FALSE there while keeping the mutex, which would leave it locked.
// - CCriticalSection: a recursive CRITICAL_SECTION; Lock(timeout) really waits at most
//   timeout milliseconds. CEvent(initiallySignalled, manualReset, name),
//   CMutex(initiallyOwned, name), CSemaphore(initial, maximum, name): named ones are
//   shared across processes (see sync/syncapi.h), and after construction GetLastError()
//   is ERROR_ALREADY_EXISTS when the name existed. A constructor that cannot create its
//   object throws CAtlException through AtlThrow(HRESULT_FROM_WIN32(error)).
// - CSingleLock locks one object (optionally at construction) and unlocks it when it
//   goes away; CMultiLock waits for several (any or all; a wake mask is not supported
//   here: use MsgWaitForMultipleObjects for waits that include messages).
#pragma once

#include <mutex>
#include <vector>

#include "base/wintypes.h"
#include "sync/kernelobj.h"
#include "sync/syncapi.h"

struct CRITICAL_SECTION {
    alignas(std::recursive_mutex) unsigned char storage[sizeof(std::recursive_mutex)];
    bool initialised;
};
typedef CRITICAL_SECTION* LPCRITICAL_SECTION;

ORV_PLATFORM_API void InitializeCriticalSection(LPCRITICAL_SECTION section);
ORV_PLATFORM_API BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD spinCount);
ORV_PLATFORM_API void EnterCriticalSection(LPCRITICAL_SECTION section);
ORV_PLATFORM_API BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section);
ORV_PLATFORM_API void LeaveCriticalSection(LPCRITICAL_SECTION section);
ORV_PLATFORM_API void DeleteCriticalSection(LPCRITICAL_SECTION section);

class ORV_PLATFORM_API CSyncObject {
public:
    explicit CSyncObject(LPCTSTR name);
    virtual ~CSyncObject();
    CSyncObject(const CSyncObject&) = delete;
    CSyncObject& operator=(const CSyncObject&) = delete;

    operator HANDLE() const { return m_hObject; }
    virtual BOOL Lock(DWORD timeout = INFINITE);
    virtual BOOL Unlock() = 0;
    virtual BOOL Unlock(LONG count, LPLONG previousCount = nullptr);

    HANDLE m_hObject;

protected:
    // Takes ownership of a created handle; throws when it is NULL.
    void Attach(HANDLE handle);
};

class ORV_PLATFORM_API CCriticalSection : public CSyncObject {
public:
    CCriticalSection();
    ~CCriticalSection() override;

    operator CRITICAL_SECTION*() { return &m_sect; }
    BOOL Lock();
    BOOL Lock(DWORD timeout) override;
    BOOL Unlock() override;

    CRITICAL_SECTION m_sect;
};

class ORV_PLATFORM_API CEvent : public CSyncObject {
public:
    explicit CEvent(BOOL initiallyOwn = FALSE, BOOL manualReset = FALSE, LPCTSTR name = nullptr,
                    LPSECURITY_ATTRIBUTES attributes = nullptr);
    BOOL SetEvent();
    BOOL ResetEvent();
    BOOL Unlock() override;
};

class ORV_PLATFORM_API CMutex : public CSyncObject {
public:
    explicit CMutex(BOOL initiallyOwn = FALSE, LPCTSTR name = nullptr, LPSECURITY_ATTRIBUTES attributes = nullptr);
    BOOL Unlock() override;
};

class ORV_PLATFORM_API CSemaphore : public CSyncObject {
public:
    explicit CSemaphore(LONG initialCount = 1, LONG maxCount = 1, LPCTSTR name = nullptr,
                        LPSECURITY_ATTRIBUTES attributes = nullptr);
    BOOL Unlock() override;
    BOOL Unlock(LONG count, LPLONG previousCount = nullptr) override;
};

class ORV_PLATFORM_API CSingleLock {
public:
    explicit CSingleLock(CSyncObject* object, BOOL initialLock = FALSE);
    ~CSingleLock();
    CSingleLock(const CSingleLock&) = delete;
    CSingleLock& operator=(const CSingleLock&) = delete;

    BOOL Lock(DWORD timeout = INFINITE);
    BOOL Unlock();
    BOOL Unlock(LONG count, LPLONG previousCount = nullptr);
    BOOL IsLocked() const { return m_bAcquired; }

protected:
    CSyncObject* m_pObject;
    HANDLE m_hObject;
    BOOL m_bAcquired;
};

class ORV_PLATFORM_API CMultiLock {
public:
    CMultiLock(CSyncObject* objects[], DWORD count, BOOL initialLock = FALSE);
    ~CMultiLock();
    CMultiLock(const CMultiLock&) = delete;
    CMultiLock& operator=(const CMultiLock&) = delete;

    // The result of WaitForMultipleObjects. Critical sections cannot be waited on with
    // others: a CMultiLock over a CCriticalSection fails (WAIT_FAILED).
    DWORD Lock(DWORD timeout = INFINITE, BOOL waitForAll = TRUE, DWORD wakeMask = 0);
    BOOL Unlock();
    BOOL Unlock(LONG count, LPLONG previousCount = nullptr);
    BOOL IsLocked(DWORD index) const;

protected:
    std::vector<CSyncObject*> m_objects;
    std::vector<HANDLE> m_handles;
    std::vector<BOOL> m_locked;
};
