// CWorkerThread: the base of the framework's background workers.
//
// A worker owns at most one thread at a time, a stop event (manual reset) that asks the
// thread to end and a finished event (manual reset) that the thread sets when it ends.
// The thread runs ThreadMain: OnThreadStart, then RunLoop (DoWork until it answers FALSE),
// then OnThreadExit; its exit code is the result member as it stands after the loop.
//
// - Start(leaveSuspended) first stops a running thread (stop event, then a join), resets
//   both events and creates a thread suspended; unless leaveSuspended it is
//   resumed at once (with leaveSuspended the owner calls Resume). FALSE when the thread
//   cannot be created or resumed.
// - The owner keeps its own handle of the thread (GetThreadHandle) and joins it: the
//   handle stays valid after the thread ended, until the next Start, Stop or destruction.
//   The thread never touches it, so the owner never waits on a closed or reused handle.
// - Stop sets the stop event and waits for the thread without a time limit (a suspended
//   thread is resumed first so that it can see the request). WaitForEnd waits a bounded
//   time. These owner operations are called by the owner, one thread at a time.
// - The interval, the result and the creator's thread id are atomic: the worker and the
//   owner may read and write them at any time.
// - WaitInterval waits on the stop event for the interval (a negative interval: without a
//   time limit): TRUE when the interval passed (or the wait failed), FALSE when a stop was
//   asked. The default DoWork is WaitInterval.
// - The destructor stops a running thread. A derived class whose DoWork uses members of
//   its own calls Stop in its own destructor, so the thread has ended before those go.
#pragma once

#include <atomic>

#include "base/wintypes.h"
#include "sync/afxmt.h"

class CWorkerThread {
public:
    CWorkerThread();
    virtual ~CWorkerThread();
    CWorkerThread(const CWorkerThread&) = delete;
    CWorkerThread& operator=(const CWorkerThread&) = delete;

    virtual BOOL Start(BOOL leaveSuspended = FALSE);
    virtual BOOL DoWork();
    virtual void ResetEvents();
    virtual int ThreadMain();
    virtual BOOL OnThreadStart();
    virtual void RunLoop();
    virtual void OnThreadExit();
    virtual BOOL WaitInterval();

    // Owner side.
    BOOL Resume();
    void Stop();
    // Waits at most timeoutMs for the thread; TRUE when no thread runs (any more).
    BOOL WaitForEnd(DWORD timeoutMs);
    BOOL IsRunning();
    void RequestStop() { m_stopEvent.SetEvent(); }
    BOOL IsStopRequested() const;
    HANDLE GetThreadHandle() const { return m_hThread; }
    HANDLE GetStopEvent() const { return m_stopEvent.m_hObject; }
    HANDLE GetFinishedEvent() const { return m_finishedEvent.m_hObject; }
    DWORD GetCreatorThreadId() const { return m_creatorThreadId.load(); }

    int GetInterval() const { return m_interval.load(); }
    void SetInterval(int milliseconds) { m_interval.store(milliseconds); }
    int GetResult() const { return m_result.load(); }
    void SetResult(int result) { m_result.store(result); }

protected:
    std::atomic<int> m_interval{0};
    std::atomic<int> m_result{0};
    std::atomic<DWORD> m_creatorThreadId{0};
    CEvent m_stopEvent;
    CEvent m_finishedEvent;

private:
    static DWORD WINAPI ThreadProc(LPVOID param);
    void CloseThreadHandle();

    HANDLE m_hThread = nullptr;   // the owner's own handle of the current or last thread
    BOOL m_suspended = FALSE;     // started with leaveSuspended and not resumed yet
};
