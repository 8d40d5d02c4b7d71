// User counts of shared handles.
//
// CHndUsersBase maps a handle (a pointer) to its user count (CMapPtrToPtr, block size 10):
// AddUser returns the new count (1 when absent); RemoveUser returns the remaining count and
// removes the key when it drops to 0 (absent or 0: returns 0); GetUserCount is 0 when absent.
// CHndUsers runs the same operations under a critical section of its own (GetLock gives
// it), so objects on several threads may share one table. A connection's table also holds
// the pool of threads that run that connection's statements (GetStatementWorkers) and whether
// a driver's note on a statement option was traced for it (TakeOptionNote).
#pragma once

#include <atomic>

#include "base/collections.h"
#include "base/wintypes.h"
#include "framework/data/stmtworker.h"
#include "sync/afxmt.h"

class CHndUsersBase {
public:
    CHndUsersBase();
    virtual ~CHndUsersBase() = default;
    CHndUsersBase(const CHndUsersBase&) = delete;
    CHndUsersBase& operator=(const CHndUsersBase&) = delete;

    virtual int AddUser(void* handle);
    virtual int RemoveUser(void* handle);
    virtual BOOL IsEmpty();
    virtual int GetUserCount(void* handle);

private:
    CMapPtrToPtr m_users;
};

class CHndUsers : public CHndUsersBase {
public:
    int AddUser(void* handle) override;
    int RemoveUser(void* handle) override;
    BOOL IsEmpty() override;
    int GetUserCount(void* handle) override;
    virtual CCriticalSection& GetLock() { return m_lock; }
    CStatementWorkers& GetStatementWorkers() { return m_workers; }
    // TRUE the first time only: the connection's first note on a statement option.
    BOOL TakeOptionNote() { return m_optionNoteTaken.exchange(true) ? FALSE : TRUE; }

private:
    CCriticalSection m_lock;
    CStatementWorkers m_workers;
    std::atomic<bool> m_optionNoteTaken{false};
};
