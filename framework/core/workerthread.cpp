// CWorkerThread: thread start, loop and the owner's stop-and-join.
#include "framework/core/workerthread.h"

#include "sync/kernelobj.h"
#include "sync/syncapi.h"
#include "sync/thread.h"

CWorkerThread::CWorkerThread() : m_stopEvent(FALSE, TRUE), m_finishedEvent(FALSE, TRUE) {}

CWorkerThread::~CWorkerThread() { Stop(); }

DWORD WINAPI CWorkerThread::ThreadProc(LPVOID param) {
    return static_cast<DWORD>(static_cast<CWorkerThread*>(param)->ThreadMain());
}

void CWorkerThread::CloseThreadHandle() {
    if (m_hThread) {
        ::CloseHandle(m_hThread);
        m_hThread = nullptr;
    }
    m_suspended = FALSE;
}

void CWorkerThread::Stop() {
    if (!m_hThread) return;
    m_stopEvent.SetEvent();
    if (m_suspended) {
        ::ResumeThread(m_hThread);
        m_suspended = FALSE;
    }
    ::WaitForSingleObject(m_hThread, INFINITE);
    CloseThreadHandle();
}

BOOL CWorkerThread::WaitForEnd(DWORD timeoutMs) {
    if (!m_hThread) return TRUE;
    return ::WaitForSingleObject(m_hThread, timeoutMs) == WAIT_OBJECT_0;
}

BOOL CWorkerThread::IsRunning() { return m_hThread && ::WaitForSingleObject(m_hThread, 0) == WAIT_TIMEOUT; }

BOOL CWorkerThread::IsStopRequested() const {
    return ::WaitForSingleObject(m_stopEvent.m_hObject, 0) == WAIT_OBJECT_0;
}

BOOL CWorkerThread::Start(BOOL leaveSuspended) {
    Stop();
    CloseThreadHandle();
    ResetEvents();
    m_result.store(0);
    m_creatorThreadId.store(::GetCurrentThreadId());
    // A thread of our own handle, created suspended: the owner joins it through this handle,
    // which stays valid after the thread ended until the owner closes it.
    HANDLE own = ::CreateThread(nullptr, 0, &CWorkerThread::ThreadProc, this, CREATE_SUSPENDED, nullptr);
    if (!own) {
        m_creatorThreadId.store(0);
        return FALSE;
    }
    m_hThread = own;
    m_suspended = TRUE;
    if (leaveSuspended) return TRUE;
    return Resume();
}

BOOL CWorkerThread::Resume() {
    if (!m_hThread || !m_suspended) return FALSE;
    if (::ResumeThread(m_hThread) == static_cast<DWORD>(-1)) return FALSE;
    m_suspended = FALSE;
    return TRUE;
}

BOOL CWorkerThread::DoWork() { return WaitInterval(); }

void CWorkerThread::ResetEvents() {
    m_stopEvent.ResetEvent();
    m_finishedEvent.ResetEvent();
}

int CWorkerThread::ThreadMain() {
    if (OnThreadStart()) RunLoop();
    int result = m_result.load();
    OnThreadExit();
    return result;
}

BOOL CWorkerThread::OnThreadStart() { return TRUE; }

void CWorkerThread::RunLoop() {
    while (DoWork()) {
    }
}

void CWorkerThread::OnThreadExit() {
    m_creatorThreadId.store(0);
    m_finishedEvent.SetEvent();
}

BOOL CWorkerThread::WaitInterval() {
    // A negative interval waits as the wait functions read it: -1 is INFINITE, so a worker
    // with that interval sleeps until it is stopped instead of spinning.
    int interval = m_interval.load();
    DWORD r = ::WaitForSingleObject(m_stopEvent.m_hObject, interval < 0 ? INFINITE : static_cast<DWORD>(interval));
    return r != WAIT_OBJECT_0;
}
