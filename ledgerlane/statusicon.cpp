#include "ledgerlane/statusicon.h"

#include <mutex>
#include <utility>

#include "afx/winapp.h"
#include "afx/winthread.h"
#include "framework/core/regmessages.h"
#include "ledgerlane/runwindows.h"
#include "ledgerlane/systemtray.h"
#include "module/module.h"
#include "process/process.h"
#include "sync/kernelobj.h"
#include "sync/syncapi.h"
#include "time/systime.h"
#include "ui/msgbox.h"
#include "win/image.h"
#include "win/menu.h"
#include "win/message.h"

namespace statusicon {
namespace {

constexpr UINT kAbortQuestion = 57350;  // "Do you really want to abort?"
constexpr DWORD kWaitMs = 2000;  // how long Kill waits for the thread to end
constexpr const wchar_t* kDefaultStartText = L"Starting synchronization";

class CStatusThread;

// The current status thread (null: none) and every read of its window handle; the kill and
// cancel switches of a thread whose window does not exist yet; the thread handle Kill waits on.
std::recursive_mutex g_lockStatusThread;
CStatusThread* g_pStatusThread = nullptr;
HANDLE g_threadHandle = nullptr;
bool g_ending = false;
int g_running = 0;
std::mutex g_lockStart;  // serialises the starts

std::mutex g_lockLog;
std::vector<std::wstring> g_received;
std::function<void(HMENU, HWND)> g_menuPerson;

HICON LoadSmallIcon(UINT id) {
    return static_cast<HICON>(::LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(id), IMAGE_ICON, 16, 16, LR_SHARED));
}

std::wstring RegisteredName(UINT message) {
    for (const auto& entry : orv::core::RegisteredMessages())
        if (*entry.id == message) return entry.name;
    return std::wstring();
}

// The icon window of the run status.
class COutlookStatusBarText : public CSystemTray {
public:
    std::recursive_mutex m_lockCancel;
    BOOL m_bCancelRequested = FALSE;
    std::atomic<BOOL> m_bCancelEnabled{TRUE};
    CString m_strInitialText;
    std::mutex m_lockText;
    CString m_strPendingText;
    int m_nPendingType = -1;
    CString m_strPendingBalloon;
    CString m_strLastText;  // the text the runs left last (the pending one is taken by the timer)

    BOOL CreateStatusIcon() {
        HICON icon = LoadSmallIcon(kStatusIconId);  // a missing icon: the window goes on without it
        const CString text = m_strInitialText.IsEmpty() ? CString(kDefaultStartText) : m_strInitialText;
        if (!CreateIcon(icon, text)) return FALSE;
        SetDefaultMenuItem(kCancelCommand, FALSE);
        SetNotificationTarget(GetSafeHwnd());  // "Cancel..." comes back here
        std::vector<HICON> frames{icon};
        for (UINT id = kFirstFrameId; id <= kLastFrameId; ++id) frames.push_back(LoadSmallIcon(id));
        SetAnimationFrames(std::move(frames));
        SetTimer(kAnimationTimer, kAnimationMs);
        return TRUE;
    }

    void ShowStatusText(const CString& text, int type) {
        SetTipText(text);
        CString balloon;
        {
            std::lock_guard<std::mutex> lock(m_lockText);
            balloon = m_strPendingBalloon;
            m_strPendingBalloon.Empty();
        }
        if (!balloon.IsEmpty()) ShowBalloonText(balloon, NIIF_INFO);
        if (type < 1) return;
        ShowBalloonText(text, type == 1 ? NIIF_WARNING : type == 2 ? NIIF_ERROR : NIIF_NONE);
    }

    // The question is asked while m_lockCancel is held: a run reading the request waits for it.
    void AskCancel() {
        if (!m_bCancelEnabled) return;
        std::lock_guard<std::recursive_mutex> lock(m_lockCancel);
        if (m_bCancelRequested) return;
        if (AfxMessageBox(kAbortQuestion, MB_YESNO | MB_ICONQUESTION | MB_SYSTEMMODAL) == IDYES) m_bCancelRequested = TRUE;
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_TIMER && wParam == kAnimationTimer) {
            OnTimer();
            return 0;
        }
        if (message == WM_COMMAND && LOWORD(wParam) == kCancelCommand) {
            AskCancel();
            return 0;
        }
        const std::wstring name = RegisteredName(message);
        if (name.empty() || message == TaskbarCreated) return CSystemTray::WindowProc(message, wParam, lParam);
        {
            std::lock_guard<std::mutex> log(g_lockLog);
            g_received.push_back(name + L" " + std::to_wstring(static_cast<long long>(wParam)));
        }
        if (message == WM_KILL_THREAD) {
            DestroyWindow();
            ::PostQuitMessage(0);
        } else if (message == WM_SHOW_EX) {
            ShowIcon();
        } else if (message == WM_HIDE_EX) {
            HideIcon();
        } else if (message == WM_SHOW_CANCEL || message == WM_HIDE_CANCEL) {
            m_bCancelEnabled = message == WM_SHOW_CANCEL;
        }
        return 0;
    }

private:
    void OnTimer() {
        CString text;
        int type = -1;
        {
            std::lock_guard<std::mutex> lock(m_lockText);
            text = m_strPendingText;
            type = m_nPendingType;
            m_strPendingText.Empty();
        }
        if (!text.IsEmpty()) ShowStatusText(text, type);
        if (m_bCancelEnabled) NextFrame();
    }
};

class CStatusThread : public CWinThread {
    DECLARE_DYNCREATE(CStatusThread)
public:
    COutlookStatusBarText m_wnd;
    int m_nKillRequest = 0;           // under g_lockStatusThread
    HWND m_hWndPublished = nullptr;   // under g_lockStatusThread

    ~CStatusThread() override {
        std::lock_guard<std::recursive_mutex> lock(g_lockStatusThread);
        if (g_pStatusThread == this) g_pStatusThread = nullptr;
        --g_running;
    }

    BOOL InitInstance() override {
        std::function<void(HMENU, HWND)> person;
        {
            std::lock_guard<std::mutex> log(g_lockLog);
            person = g_menuPerson;
        }
        if (person) orv::SetPopupMenuHandler(person);
        if (!m_wnd.CreateStatusIcon()) return FALSE;
        m_pMainWnd = &m_wnd;
        std::lock_guard<std::recursive_mutex> lock(g_lockStatusThread);
        m_hWndPublished = m_wnd.GetSafeHwnd();
        return TRUE;
    }

    int ExitInstance() override {
        {
            // Only this thread's own registration goes: a newer thread may have taken the place.
            std::lock_guard<std::recursive_mutex> lock(g_lockStatusThread);
            m_hWndPublished = nullptr;
            if (g_pStatusThread == this) {
                g_pStatusThread = nullptr;
                g_ending = false;
            }
        }
        m_wnd.DeleteIcon();
        if (m_wnd.GetSafeHwnd()) m_wnd.DestroyWindow();
        m_pMainWnd = nullptr;
        return CWinThread::ExitInstance();
    }

    BOOL OnIdle(LONG count) override {
        {
            std::lock_guard<std::recursive_mutex> lock(g_lockStatusThread);
            if (m_nKillRequest != 0) {
                ::PostQuitMessage(0);
                m_nKillRequest = -1;
            }
        }
        return CWinThread::OnIdle(count);
    }
};

IMPLEMENT_DYNCREATE(CStatusThread, CWinThread)

}  // namespace

BOOL StartNewThread(const CString& initialText) {
    auto* thread = static_cast<CStatusThread*>(
        AfxBeginThread(RUNTIME_CLASS(CStatusThread), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED));
    if (!thread) return FALSE;
    thread->m_wnd.m_strInitialText = initialText;
    {
        std::lock_guard<std::mutex> log(g_lockLog);
        g_received.clear();
    }
    {
        std::lock_guard<std::recursive_mutex> lock(g_lockStatusThread);
        if (CStatusThread* older = g_pStatusThread) {
            older->m_nKillRequest = 1;  // it ends at its next idle time
            if (older->m_hWndPublished) ::PostMessageW(older->m_hWndPublished, WM_NULL, 0, 0);
        }
        g_pStatusThread = thread;
        thread->m_nKillRequest = 0;
        g_ending = false;
        ++g_running;
        if (g_threadHandle) ::CloseHandle(g_threadHandle);
        g_threadHandle = nullptr;
        ::DuplicateHandle(::GetCurrentProcess(), thread->m_hThread, ::GetCurrentProcess(), &g_threadHandle, 0, FALSE,
                          DUPLICATE_SAME_ACCESS);
    }
    thread->ResumeThread();
    runwindows::WaitBounded([&] {
        std::lock_guard<std::recursive_mutex> lock(g_lockStatusThread);
        return g_pStatusThread != thread || thread->m_hWndPublished != nullptr;
    });
    return TRUE;
}

BOOL Start(const CString& initialText) {
    std::lock_guard<std::mutex> start(g_lockStart);
    // A window that was asked to end goes first.
    runwindows::WaitBounded([] {
        std::lock_guard<std::recursive_mutex> lock(g_lockStatusThread);
        return !g_ending || !g_pStatusThread;
    });
    {
        std::lock_guard<std::recursive_mutex> lock(g_lockStatusThread);
        if (g_pStatusThread && !g_ending) return TRUE;
    }
    return StartNewThread(initialText);
}

BOOL Exists() {
    std::lock_guard<std::recursive_mutex> lock(g_lockStatusThread);
    return g_pStatusThread != nullptr && !g_ending;
}

HWND Handle() {
    std::lock_guard<std::recursive_mutex> lock(g_lockStatusThread);
    return g_pStatusThread ? g_pStatusThread->m_hWndPublished : nullptr;
}

BOOL Post(UINT message, WPARAM wParam, LPARAM lParam) {
    std::lock_guard<std::recursive_mutex> lock(g_lockStatusThread);
    if (!g_pStatusThread) return FALSE;
    if (!g_pStatusThread->m_hWndPublished) {
        if (message == WM_KILL_THREAD) {
            g_pStatusThread->m_nKillRequest = 1;
            g_ending = true;
        } else if (message == WM_SHOW_CANCEL || message == WM_HIDE_CANCEL) {
            g_pStatusThread->m_wnd.m_bCancelEnabled = message == WM_SHOW_CANCEL;
        }
        return FALSE;
    }
    if (message == WM_KILL_THREAD) g_ending = true;
    return ::PostMessageW(g_pStatusThread->m_hWndPublished, message, wParam, lParam);
}

LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND hwnd = Handle();
    return hwnd ? ::SendMessageW(hwnd, message, wParam, lParam) : 0;
}

void Kill(BOOL wait) {
    Post(WM_KILL_THREAD, 0, 0);
    if (!wait) return;
    HANDLE handle = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(g_lockStatusThread);
        handle = std::exchange(g_threadHandle, nullptr);
    }
    // Until the thread has ended (its object deleted too), so that the module may go after it.
    if (handle) {
        ::WaitForSingleObject(handle, kWaitMs);
        ::CloseHandle(handle);
    }
}

BOOL IsCancelled() {
    std::lock_guard<std::recursive_mutex> lock(g_lockStatusThread);
    if (!g_pStatusThread) return FALSE;
    std::lock_guard<std::recursive_mutex> cancel(g_pStatusThread->m_wnd.m_lockCancel);
    return g_pStatusThread->m_wnd.m_bCancelRequested;
}

void RequestCancel() {
    std::lock_guard<std::recursive_mutex> lock(g_lockStatusThread);
    if (!g_pStatusThread) return;
    std::lock_guard<std::recursive_mutex> cancel(g_pStatusThread->m_wnd.m_lockCancel);
    g_pStatusThread->m_wnd.m_bCancelRequested = TRUE;
}

void ClearCancel() {
    std::lock_guard<std::recursive_mutex> lock(g_lockStatusThread);
    if (!g_pStatusThread) return;
    std::lock_guard<std::recursive_mutex> cancel(g_pStatusThread->m_wnd.m_lockCancel);
    g_pStatusThread->m_wnd.m_bCancelRequested = FALSE;
}

void SetText(const CString& text, int status, const CString* balloon) {
    std::lock_guard<std::recursive_mutex> lock(g_lockStatusThread);
    if (!g_pStatusThread) return;
    COutlookStatusBarText& wnd = g_pStatusThread->m_wnd;
    std::lock_guard<std::mutex> guard(wnd.m_lockText);
    wnd.m_strPendingText = text;
    wnd.m_strLastText = text;
    wnd.m_nPendingType = status;
    if (balloon) wnd.m_strPendingBalloon = *balloon;
}

CString GetText() {
    std::lock_guard<std::recursive_mutex> lock(g_lockStatusThread);
    if (!g_pStatusThread) return CString();
    std::lock_guard<std::mutex> guard(g_pStatusThread->m_wnd.m_lockText);
    return g_pStatusThread->m_wnd.m_strLastText;
}

std::vector<std::wstring> Received() {
    std::lock_guard<std::mutex> log(g_lockLog);
    return g_received;
}

int RunningThreads() {
    std::lock_guard<std::recursive_mutex> lock(g_lockStatusThread);
    return g_running;
}

void SetMenuPerson(std::function<void(HMENU, HWND)> person) {
    std::lock_guard<std::mutex> log(g_lockLog);
    g_menuPerson = std::move(person);
}

}  // namespace statusicon
