// CWinThread: a thread of the framework, with its message loop; AfxBeginThread.
//
// Contract:
// - A worker thread runs its function (AfxBeginThread(fn, param)); a user-interface thread
//   (AfxBeginThread(RUNTIME_CLASS(C)), C a DYNCREATE class derived from CWinThread) runs
//   InitInstance, then Run (its message loop) when InitInstance answered TRUE, else
//   ExitInstance at once. The thread's exit code is what the function, Run or
//   ExitInstance returned.
// - CreateThread returns once the new thread exists and has its message queue (so
//   m_nThreadID is set and PostThreadMessage works) but before it runs any of the
//   object's code; with CREATE_SUSPENDED the thread waits for ResumeThread.
// - Run: handles messages until WM_QUIT; while the queue is empty it calls OnIdle(0),
//   OnIdle(1), ... until OnIdle answers FALSE, and starts again after an idle-triggering
//   message (IsIdleMessage). PumpMessage gets one message: thread messages (no window) go
//   to the thread's message map (ON_THREAD_MESSAGE), the rest through PreTranslateMessage
//   (the window's and its parents' CWnd::PreTranslateMessage, then the main window's) and
//   DispatchMessage. The default OnIdle frees the thread's temporary CWnd objects.
// - With m_bAutoDelete (the default) the object deletes itself when the thread ends; the
//   thread's handle is closed with the object. An owner that waits for such a thread takes
//   its own duplicate of m_hThread before resuming it, or clears m_bAutoDelete and deletes
//   the object after the wait.
// - When a window that is a user-interface thread's m_pMainWnd is destroyed, that thread
//   is asked to quit (WM_QUIT).
#pragma once

#include <memory>

#include "afx/cmdtarget.h"

class CWnd;

typedef UINT (*AFX_THREADPROC)(LPVOID);

#ifndef CREATE_SUSPENDED
#define CREATE_SUSPENDED 0x00000004u
#endif
#ifndef THREAD_PRIORITY_NORMAL
#define THREAD_PRIORITY_NORMAL 0
#endif

namespace orv::afx {
struct ThreadStart;
}

class ORV_PLATFORM_API CWinThread : public CCmdTarget {
    DECLARE_DYNAMIC(CWinThread)
public:
    CWinThread();
    CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam);
    ~CWinThread() override;

    BOOL CreateThread(DWORD dwCreateFlags = 0, UINT nStackSize = 0, void* lpSecurityAttrs = nullptr);
    DWORD ResumeThread();
    int GetThreadPriority();
    BOOL SetThreadPriority(int nPriority);
    BOOL PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam);
    operator HANDLE() const { return m_hThread; }

    virtual CWnd* GetMainWnd();
    virtual BOOL InitInstance();
    virtual int ExitInstance();
    virtual int Run();
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    virtual BOOL PumpMessage();
    virtual BOOL OnIdle(LONG lCount);
    virtual BOOL IsIdleMessage(MSG* pMsg);
    virtual void Delete();
    // TRUE for an application object (whose main window's end does not end the thread).
    virtual BOOL IsApplication() const { return FALSE; }
    // Handles a thread message through the message map; FALSE when no entry takes it.
    BOOL DispatchThreadMessageEx(MSG* pMsg);

    CWnd* m_pMainWnd = nullptr;
    CWnd* m_pActiveWnd = nullptr;
    BOOL m_bAutoDelete = TRUE;
    HANDLE m_hThread = nullptr;
    DWORD m_nThreadID = 0;
    MSG m_msgCur{};
    AFX_THREADPROC m_pfnThreadProc = nullptr;
    LPVOID m_pThreadParams = nullptr;

private:
    friend struct orv::afx::ThreadStart;
    int m_nPriority = THREAD_PRIORITY_NORMAL;
    std::shared_ptr<orv::afx::ThreadStart> m_start;
};

ORV_PLATFORM_API CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam,
                                            int nPriority = THREAD_PRIORITY_NORMAL, UINT nStackSize = 0,
                                            DWORD dwCreateFlags = 0, void* lpSecurityAttrs = nullptr);
ORV_PLATFORM_API CWinThread* AfxBeginThread(CRuntimeClass* pThreadClass, int nPriority = THREAD_PRIORITY_NORMAL,
                                            UINT nStackSize = 0, DWORD dwCreateFlags = 0,
                                            void* lpSecurityAttrs = nullptr);

namespace orv::afx {
// The CWinThread object running on the calling thread (null on other threads).
ORV_PLATFORM_API CWinThread* CurrentThreadObject();
}  // namespace orv::afx
