// CStatementWorker: a long-lived thread that runs the ODBC calls of statements for callers
// that must stay free meanwhile (to ask whether the user wants to stop, to dispatch window
// messages), and CStatementWorkers, the pool of such threads of one connection.
//
// - A call is a CStatementCall: Run() makes the driver call and returns its result. Post
//   hands one call to the worker's thread (started on first use); the caller then waits
//   with WaitDone (bounded) or on GetDoneEvent (a manual-reset event, set when the call has
//   returned, for waits that also take window messages) and reads GetResult. One call at a
//   time: the next Post comes after the previous call has returned. The call object must
//   live until then.
// - A call that returns at once costs no sleep and no system call: the first WaitDone of a
//   call and the thread's wait for the next call spin a short while (some hundred
//   microseconds) before they block, and an event is only set for a side that may be
//   blocked on it (the thread once it stopped spinning; the owner once a WaitDone went past
//   its spin or it asked for GetDoneEvent). Setting an event wakes every waiting thread of
//   the process to re-check its objects, which costs more than most statements.
// - The thread lives until the worker is destroyed (the destructor asks it to end and
//   joins it), so the statements of a connection reuse one thread (and the driver's memory
//   it allocated) instead of starting one per statement.
// - CStatementWorkers (one per connection handle, held by its user table) lends an idle
//   worker, making a new one only when every worker is lent (several threads running
//   statements on clones of one connection at once). CStatementWorkerLease lends one for a
//   scope; without a pool (an object without a connection) it makes one for the scope.
// Owner operations (Post, WaitDone, GetResult) belong to the thread that holds the lease.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "base/wintypes.h"
#include "framework/core/workerthread.h"
#include "sync/afxmt.h"

class CStatementCall {
public:
    virtual ~CStatementCall() = default;
    // Runs on the worker's thread; the value becomes the worker's result.
    virtual int Run() = 0;
};

class CStatementWorker : public CWorkerThread {
public:
    CStatementWorker();
    ~CStatementWorker() override;

    // Hands `call` to the thread; FALSE (nothing runs) when the thread cannot be started.
    BOOL Post(CStatementCall* call);
    // TRUE when the posted call has returned; waits at most timeoutMs for it.
    BOOL WaitDone(DWORD timeoutMs);
    // Set (manual reset) when the posted call has returned; reset by the next Post. Asking
    // for it tells the thread that the owner may wait on it.
    HANDLE GetDoneEvent();
    int GetCallResult() const { return m_callResult; }

    BOOL DoWork() override;

private:
    // Spins a short while until `ready` is true; TRUE when it became true.
    template <typename Ready>
    static bool SpinUntil(Ready ready);
    // The owner's test whether the current call has returned.
    bool IsDone();
    // The owner may block on the done event from now on: the thread sets it at the call's
    // end, or the owner sets it here when the call has returned already.
    void WantDoneEvent();

    // States of the current call.
    enum : int { kRunning = 0, kDone = 1, kRunningWatched = 2 /* the owner may block on m_doneEvent */ };

    BOOL m_started = FALSE;       // the thread runs (until destruction)
    bool m_spun = false;          // the owner has spun for the current call
    bool m_eventWanted = false;   // the owner asked for the done event of the current call
    std::atomic<CStatementCall*> m_pending{nullptr};
    std::atomic<int> m_state{kDone};
    std::atomic<bool> m_threadSleeps{false};  // the thread may block on m_jobEvent
    int m_callResult = 0;  // written by the thread before m_state, read by the owner after it
    CEvent m_jobEvent;     // automatic: a call was posted
    CEvent m_doneEvent;    // manual: the call has returned
};

class CStatementWorkers {
public:
    CStatementWorkers() = default;
    ~CStatementWorkers();
    CStatementWorkers(const CStatementWorkers&) = delete;
    CStatementWorkers& operator=(const CStatementWorkers&) = delete;

    // An idle worker, or a new one; give it back with Release.
    CStatementWorker* Acquire();
    void Release(CStatementWorker* worker);
    // Workers made so far (lent and idle).
    int GetWorkerCount();

private:
    CCriticalSection m_lock;
    std::vector<std::unique_ptr<CStatementWorker>> m_workers;
    std::vector<CStatementWorker*> m_idle;
};

class CStatementWorkerLease {
public:
    explicit CStatementWorkerLease(CStatementWorkers* pool);
    ~CStatementWorkerLease();
    CStatementWorkerLease(const CStatementWorkerLease&) = delete;
    CStatementWorkerLease& operator=(const CStatementWorkerLease&) = delete;
    CStatementWorker* operator->() const { return m_worker; }
    CStatementWorker& operator*() const { return *m_worker; }

private:
    CStatementWorkers* m_pool;
    CStatementWorker* m_worker;
    std::unique_ptr<CStatementWorker> m_own;
};
