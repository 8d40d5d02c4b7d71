#include "afx/winthread.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "afx/wnd.h"
#include "base/winerror.h"

IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)

namespace orv::afx {

namespace {
thread_local CWinThread* t_thread = nullptr;
}

CWinThread* CurrentThreadObject() { return t_thread; }

// Start-up handshake between CreateThread and the new thread, and the suspend count.
struct ThreadStart {
    std::mutex m;
    std::condition_variable cv;
    bool started = false;
    DWORD threadId = 0;
    int suspendCount = 0;

    static void Entry(CWinThread* pThread, std::shared_ptr<ThreadStart> start) {
        orv::EnsureMessageQueue();
        {
            std::unique_lock<std::mutex> lk(start->m);
            start->threadId = orv::WinCurrentThreadId();
            start->started = true;
            start->cv.notify_all();
            start->cv.wait(lk, [&] { return start->suspendCount <= 0; });
        }
        t_thread = pThread;
        if (pThread->m_pfnThreadProc) {
            pThread->m_pfnThreadProc(pThread->m_pThreadParams);
        } else if (!pThread->InitInstance()) {
            pThread->ExitInstance();
        } else {
            pThread->Run();
        }
        CWnd::DeleteTempMap();
        t_thread = nullptr;
        pThread->Delete();
    }
};

}  // namespace orv::afx

using orv::afx::ThreadStart;

CWinThread::CWinThread() = default;

CWinThread::CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam)
    : m_pfnThreadProc(pfnThreadProc), m_pThreadParams(pParam) {}

CWinThread::~CWinThread() = default;

BOOL CWinThread::CreateThread(DWORD dwCreateFlags, UINT, void*) {
    if (m_start) return FALSE;
    auto start = std::make_shared<ThreadStart>();
    // Held once more until the object's fields are set, so that a thread that ends at once
    // (and deletes its object) never races with this function.
    start->suspendCount = (dwCreateFlags & CREATE_SUSPENDED) ? 2 : 1;
    m_start = start;
    try {
        std::thread(&ThreadStart::Entry, this, start).detach();
    } catch (const std::system_error&) {
        m_start.reset();
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    std::unique_lock<std::mutex> lk(start->m);
    start->cv.wait(lk, [&] { return start->started; });
    m_nThreadID = start->threadId;
    m_hThread = start.get();
    if (--start->suspendCount == 0) start->cv.notify_all();
    return TRUE;
}

DWORD CWinThread::ResumeThread() {
    auto start = m_start;
    if (!start) {
        SetLastError(ERROR_INVALID_HANDLE);
        return static_cast<DWORD>(-1);
    }
    std::lock_guard<std::mutex> lk(start->m);
    int previous = start->suspendCount;
    if (start->suspendCount > 0 && --start->suspendCount == 0) start->cv.notify_all();
    return static_cast<DWORD>(previous);
}

int CWinThread::GetThreadPriority() { return m_nPriority; }

BOOL CWinThread::SetThreadPriority(int nPriority) {
    m_nPriority = nPriority;
    return m_start != nullptr;
}

BOOL CWinThread::PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::PostThreadMessageW(m_nThreadID, message, wParam, lParam);
}

CWnd* CWinThread::GetMainWnd() { return m_pActiveWnd ? m_pActiveWnd : m_pMainWnd; }

BOOL CWinThread::InitInstance() { return FALSE; }

int CWinThread::ExitInstance() { return static_cast<int>(m_msgCur.wParam); }

int CWinThread::Run() {
    BOOL idle = TRUE;
    LONG idleCount = 0;
    for (;;) {
        while (idle && !::PeekMessageW(&m_msgCur, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!OnIdle(idleCount++)) idle = FALSE;
        }
        do {
            if (!PumpMessage()) return ExitInstance();
            if (IsIdleMessage(&m_msgCur)) {
                idle = TRUE;
                idleCount = 0;
            }
        } while (::PeekMessageW(&m_msgCur, nullptr, 0, 0, PM_NOREMOVE));
    }
}

BOOL CWinThread::PumpMessage() {
    if (!::GetMessageW(&m_msgCur, nullptr, 0, 0)) return FALSE;
    if (!m_msgCur.hwnd && DispatchThreadMessageEx(&m_msgCur)) return TRUE;
    if (!PreTranslateMessage(&m_msgCur)) {
        ::TranslateMessage(&m_msgCur);
        ::DispatchMessageW(&m_msgCur);
    }
    return TRUE;
}

BOOL CWinThread::DispatchThreadMessageEx(MSG* pMsg) {
    return DispatchMapMessage(pMsg->message, pMsg->wParam, pMsg->lParam, nullptr);
}

BOOL CWinThread::PreTranslateMessage(MSG* pMsg) {
    CWnd* mainWnd = GetMainWnd();
    HWND stop = mainWnd ? mainWnd->m_hWnd : nullptr;
    for (HWND h = pMsg->hwnd; h; h = ::GetParent(h)) {
        if (CWnd* w = CWnd::FromHandlePermanent(h)) {
            if (w->PreTranslateMessage(pMsg)) return TRUE;
        }
        if (h == stop) return FALSE;
    }
    if (mainWnd && mainWnd->m_hWnd && pMsg->hwnd) return mainWnd->PreTranslateMessage(pMsg);
    return FALSE;
}

BOOL CWinThread::OnIdle(LONG lCount) {
    if (lCount <= 0) return TRUE;
    CWnd::DeleteTempMap();
    return FALSE;
}

BOOL CWinThread::IsIdleMessage(MSG* pMsg) {
    return pMsg->message != WM_PAINT && pMsg->message != 0x0118;  // paint and caret blink
}

void CWinThread::Delete() {
    if (m_bAutoDelete) delete this;
}

CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority, UINT nStackSize,
                           DWORD dwCreateFlags, void* lpSecurityAttrs) {
    if (!pfnThreadProc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* pThread = new CWinThread(pfnThreadProc, pParam);
    if (!pThread->CreateThread(dwCreateFlags | CREATE_SUSPENDED, nStackSize, lpSecurityAttrs)) {
        delete pThread;
        return nullptr;
    }
    pThread->SetThreadPriority(nPriority);
    if (!(dwCreateFlags & CREATE_SUSPENDED)) pThread->ResumeThread();
    return pThread;
}

CWinThread* AfxBeginThread(CRuntimeClass* pThreadClass, int nPriority, UINT nStackSize, DWORD dwCreateFlags,
                           void* lpSecurityAttrs) {
    if (!pThreadClass || !pThreadClass->IsDerivedFrom(RUNTIME_CLASS(CWinThread))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* pThread = static_cast<CWinThread*>(pThreadClass->CreateObject());
    if (!pThread) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    pThread->m_pThreadParams = nullptr;
    if (!pThread->CreateThread(dwCreateFlags | CREATE_SUSPENDED, nStackSize, lpSecurityAttrs)) {
        delete pThread;
        return nullptr;
    }
    pThread->SetThreadPriority(nPriority);
    if (!(dwCreateFlags & CREATE_SUSPENDED)) pThread->ResumeThread();
    return pThread;
}
