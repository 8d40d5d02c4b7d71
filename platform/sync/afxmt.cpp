#include "sync/afxmt.h"

#include <chrono>
#include <thread>
#include <new>

#include "base/winerror.h"
#include "com/comtypes.h"
#include "base/exceptions.h"

namespace {
std::recursive_mutex& Native(LPCRITICAL_SECTION section) {
    return *std::launder(reinterpret_cast<std::recursive_mutex*>(section->storage));
}
}  // namespace

void InitializeCriticalSection(LPCRITICAL_SECTION section) {
    new (section->storage) std::recursive_mutex();
    section->initialised = true;
}

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD) {
    InitializeCriticalSection(section);
    return TRUE;
}

void EnterCriticalSection(LPCRITICAL_SECTION section) { Native(section).lock(); }

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section) { return Native(section).try_lock() ? TRUE : FALSE; }

void LeaveCriticalSection(LPCRITICAL_SECTION section) { Native(section).unlock(); }

void DeleteCriticalSection(LPCRITICAL_SECTION section) {
    if (!section->initialised) return;
    Native(section).~recursive_mutex();
    section->initialised = false;
}

// ---- CSyncObject ----------------------------------------------------------------------

CSyncObject::CSyncObject(LPCTSTR) : m_hObject(nullptr) {}

CSyncObject::~CSyncObject() {
    if (m_hObject) {
        DWORD saved = GetLastError();
        CloseHandle(m_hObject);
        SetLastError(saved);
        m_hObject = nullptr;
    }
}

void CSyncObject::Attach(HANDLE handle) {
    if (!handle) {
        DWORD error = GetLastError();
        AtlThrow(HRESULT_FROM_WIN32(error ? error : ERROR_INVALID_HANDLE));
    }
    m_hObject = handle;
}

BOOL CSyncObject::Lock(DWORD timeout) {
    DWORD result = WaitForSingleObject(m_hObject, timeout);
    return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED_0 ? TRUE : FALSE;
}

BOOL CSyncObject::Unlock(LONG, LPLONG) { return TRUE; }

// ---- CCriticalSection -------------------------------------------------------------------

CCriticalSection::CCriticalSection() : CSyncObject(nullptr) { InitializeCriticalSection(&m_sect); }

CCriticalSection::~CCriticalSection() { DeleteCriticalSection(&m_sect); }

BOOL CCriticalSection::Lock() {
    EnterCriticalSection(&m_sect);
    return TRUE;
}

BOOL CCriticalSection::Lock(DWORD timeout) {
    if (timeout == INFINITE) return Lock();
    // Polled rather than a timed mutex: the timed lock of the C library is not seen by the
    // thread checker, and timed waits on a critical section are rare and short.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout);
    for (;;) {
        if (Native(&m_sect).try_lock()) return TRUE;
        if (std::chrono::steady_clock::now() >= deadline) return FALSE;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}

BOOL CCriticalSection::Unlock() {
    LeaveCriticalSection(&m_sect);
    return TRUE;
}

// ---- CEvent, CMutex, CSemaphore -----------------------------------------------------------

CEvent::CEvent(BOOL initiallyOwn, BOOL manualReset, LPCTSTR name, LPSECURITY_ATTRIBUTES attributes)
    : CSyncObject(name) {
    Attach(CreateEventW(attributes, manualReset, initiallyOwn, name));
}

BOOL CEvent::SetEvent() { return ::SetEvent(m_hObject); }
BOOL CEvent::ResetEvent() { return ::ResetEvent(m_hObject); }
BOOL CEvent::Unlock() { return TRUE; }

CMutex::CMutex(BOOL initiallyOwn, LPCTSTR name, LPSECURITY_ATTRIBUTES attributes) : CSyncObject(name) {
    Attach(CreateMutexW(attributes, initiallyOwn, name));
}

BOOL CMutex::Unlock() { return ReleaseMutex(m_hObject); }

CSemaphore::CSemaphore(LONG initialCount, LONG maxCount, LPCTSTR name, LPSECURITY_ATTRIBUTES attributes)
    : CSyncObject(name) {
    Attach(CreateSemaphoreW(attributes, initialCount, maxCount, name));
}

BOOL CSemaphore::Unlock() { return Unlock(1, nullptr); }

BOOL CSemaphore::Unlock(LONG count, LPLONG previousCount) {
    return ReleaseSemaphore(m_hObject, count, previousCount);
}

// ---- CSingleLock ----------------------------------------------------------------------------

CSingleLock::CSingleLock(CSyncObject* object, BOOL initialLock)
    : m_pObject(object), m_hObject(object ? object->m_hObject : nullptr), m_bAcquired(FALSE) {
    if (initialLock) Lock();
}

CSingleLock::~CSingleLock() { Unlock(); }

BOOL CSingleLock::Lock(DWORD timeout) {
    if (!m_pObject) return FALSE;
    if (m_bAcquired) return TRUE;
    m_bAcquired = m_pObject->Lock(timeout);
    return m_bAcquired;
}

BOOL CSingleLock::Unlock() {
    if (m_pObject && m_bAcquired) m_bAcquired = !m_pObject->Unlock();
    return !m_bAcquired;
}

BOOL CSingleLock::Unlock(LONG count, LPLONG previousCount) {
    if (m_pObject && m_bAcquired) m_bAcquired = !m_pObject->Unlock(count, previousCount);
    return !m_bAcquired;
}

// ---- CMultiLock -----------------------------------------------------------------------------

CMultiLock::CMultiLock(CSyncObject* objects[], DWORD count, BOOL initialLock)
    : m_objects(objects, objects + count), m_locked(count, FALSE) {
    for (CSyncObject* o : m_objects) m_handles.push_back(o ? o->m_hObject : nullptr);
    if (initialLock) Lock();
}

CMultiLock::~CMultiLock() { Unlock(); }

DWORD CMultiLock::Lock(DWORD timeout, BOOL waitForAll, DWORD) {
    DWORD count = static_cast<DWORD>(m_handles.size());
    DWORD result = WaitForMultipleObjects(count, m_handles.data(), waitForAll, timeout);
    if (result == WAIT_FAILED || result == WAIT_TIMEOUT) return result;
    if (waitForAll) {
        for (DWORD i = 0; i < count; ++i) m_locked[i] = TRUE;
    } else {
        DWORD index = result >= WAIT_ABANDONED_0 ? result - WAIT_ABANDONED_0 : result - WAIT_OBJECT_0;
        if (index < count) m_locked[index] = TRUE;
    }
    return result;
}

BOOL CMultiLock::Unlock() {
    BOOL all = TRUE;
    for (std::size_t i = 0; i < m_objects.size(); ++i) {
        if (m_locked[i]) {
            m_locked[i] = !m_objects[i]->Unlock();
            if (m_locked[i]) all = FALSE;
        }
    }
    return all;
}

BOOL CMultiLock::Unlock(LONG count, LPLONG previousCount) {
    BOOL all = TRUE;
    for (std::size_t i = 0; i < m_objects.size(); ++i) {
        if (m_locked[i]) {
            m_locked[i] = !m_objects[i]->Unlock(count, previousCount);
            if (m_locked[i]) all = FALSE;
        }
    }
    return all;
}

BOOL CMultiLock::IsLocked(DWORD index) const { return index < m_locked.size() && m_locked[index]; }
