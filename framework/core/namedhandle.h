// CNamedHandle: this process's handle of a named event or semaphore, taken when the holder is
// made and closed with it. Kept by a function-local static, it lives to the process's end; a
// null handle (the object could not be made) stays null.
#pragma once

#include "base/wintypes.h"
#include "sync/syncapi.h"

class CNamedHandle {
public:
    explicit CNamedHandle(HANDLE handle) : m_handle(handle) {}
    ~CNamedHandle() {
        if (m_handle) ::CloseHandle(m_handle);
    }
    CNamedHandle(const CNamedHandle&) = delete;
    CNamedHandle& operator=(const CNamedHandle&) = delete;

    HANDLE Get() const { return m_handle; }

private:
    HANDLE m_handle;
};
