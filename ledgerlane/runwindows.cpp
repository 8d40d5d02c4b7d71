#include "ledgerlane/runwindows.h"

#include <mutex>

#include "afx/winthread.h"
#include "afx/wnd.h"
#include "framework/core/regmessages.h"
#include "ledgerlane/dbinterface.h"
#include "ledgerlane/progressdlg.h"
#include "ledgerlane/progresshide.h"
#include "ledgerlane/statusicon.h"
#include "process/process.h"
#include "sync/kernelobj.h"
#include "sync/syncapi.h"
#include "time/systime.h"
#include "win/message.h"
#include "win/window.h"

namespace runwindows {
namespace {

constexpr DWORD kWaitMs = 2000;

// The process-wide state of one window: its thread and handle (under lockThread), and what
// the window object shares with the runs, each part under its own lock.
struct WindowState {
    std::recursive_mutex lockThread;
    std::mutex lockStart;
    CWinThread* thread = nullptr;
    HANDLE threadHandle = nullptr;  // our own duplicate, signalled when the thread has ended
    HWND hwnd = nullptr;
    std::atomic<HWND>* publish = nullptr;
    int killRequest = 0;
    bool ending = false;
    // Threads of this window whose object still exists (counted from their start to the end
    // of their object): the module's code runs on them until then.
    int threads = 0;

    std::recursive_mutex lockCancel;
    BOOL running = TRUE;
    BOOL cancelRequested = FALSE;
    BOOL cancelEnabled = TRUE;
    // Counts the starts of runs: a cancel's window change names the run it was given in.
    WPARAM runNumber = 0;

    std::recursive_mutex lockPending;
    std::vector<std::pair<std::wstring, int>> pending;

    std::mutex lockText;
    CString pendingText;
    int pendingType = -1;
    CString balloon;

    std::mutex lockLog;
    std::vector<std::wstring> received;
    std::vector<std::pair<std::wstring, int>> shown;
    std::wstring button;
};

WindowState g_states[2];

WindowState& StateOf(Kind kind) { return g_states[kind == Kind::Progress ? 0 : 1]; }

const UINT g_cancelRunMessage = ::RegisterWindowMessageW(L"WM_CANCEL_RUN");

std::wstring MessageName(UINT message) {
    if (message == g_cancelRunMessage) return L"WM_CANCEL_RUN";
    for (const auto& entry : orv::core::RegisteredMessages())
        if (*entry.id == message) return entry.name;
    return std::wstring();
}

// Notes a registered message of the runs that the window's thread handles; FALSE for others.
BOOL NoteReceivedOf(Kind kind, UINT message, WPARAM wParam, LPARAM lParam) {
    const std::wstring name = MessageName(message);
    if (name.empty()) return FALSE;
    WindowState& st = StateOf(kind);
    std::lock_guard<std::mutex> log(st.lockLog);
    std::wstring entry = name + L" " + std::to_wstring(static_cast<long long>(wParam));
    if (message == WM_SET_PROGRESS_POSITION && lParam) entry += std::wstring(L" ") + reinterpret_cast<const wchar_t*>(lParam);
    st.received.push_back(entry);
    return TRUE;
}

std::function<void()> g_beforeResumeHook;

std::wstring ButtonTextOf(UINT id) { return id == IDS_DBI_CANCEL ? L"&Cancel" : L"&Close"; }

// The status window, on its thread (the progress window is CProgressDialog).
class CRunWindow : public CWnd {
public:
    explicit CRunWindow(Kind kind) : m_kind(kind) {}

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        WindowState& st = StateOf(m_kind);
        if (!NoteReceivedOf(m_kind, message, wParam, lParam)) return CWnd::WindowProc(message, wParam, lParam);
        if (message == WM_SHOW_CANCEL || message == WM_HIDE_CANCEL) {
            std::lock_guard<std::recursive_mutex> cancel(st.lockCancel);
            st.cancelEnabled = message == WM_SHOW_CANCEL;
        } else if (message == WM_KILL_THREAD) {
            DestroyWindow();
        }
        return 0;
    }

private:
    Kind m_kind;
};

class CRunWindowThread : public CWinThread {
    DECLARE_DYNCREATE(CRunWindowThread)
public:
    Kind m_kind = Kind::Progress;

    ~CRunWindowThread() override {
        WindowState& st = StateOf(m_kind);
        std::lock_guard<std::recursive_mutex> lock(st.lockThread);
        --st.threads;
    }

    BOOL InitInstance() override {
        WindowState& st = StateOf(m_kind);
        if (m_kind == Kind::Progress) {
            m_window = std::make_unique<CProgressDialog>();
            if (!static_cast<CProgressDialog*>(m_window.get())->Open(nullptr)) return FALSE;
        } else {
            m_window = std::make_unique<CRunWindow>(m_kind);
            if (!m_window->CreateEx(0, nullptr, L"Orvantis", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr)) return FALSE;
        }
        m_pMainWnd = m_window.get();
        std::lock_guard<std::recursive_mutex> lock(st.lockThread);
        st.hwnd = m_window->GetSafeHwnd();
        if (st.publish) st.publish->store(st.hwnd);
        if (m_kind == Kind::Progress) SetProgressWindow(st.hwnd);  // boxes hide it while they are up
        return TRUE;
    }
    // A kill that came before the window existed ends the thread at its first idle time.
    BOOL OnIdle(LONG lCount) override {
        WindowState& st = StateOf(m_kind);
        {
            std::lock_guard<std::recursive_mutex> lock(st.lockThread);
            if (st.killRequest == 1 && st.hwnd) {
                st.killRequest = -1;
                ::PostQuitMessage(0);
                return FALSE;
            }
        }
        return CWinThread::OnIdle(lCount);
    }
    int ExitInstance() override {
        WindowState& st = StateOf(m_kind);
        {
            std::lock_guard<std::recursive_mutex> lock(st.lockThread);
            if (st.publish) {
                HWND published = st.hwnd;
                st.publish->compare_exchange_strong(published, nullptr);
            }
            if (m_kind == Kind::Progress && GetProgressWindow() == st.hwnd) SetProgressWindow(nullptr);
            st.hwnd = nullptr;
            st.thread = nullptr;
            st.ending = false;
        }
        if (m_window && m_window->GetSafeHwnd()) m_window->DestroyWindow();
        m_pMainWnd = nullptr;
        return CWinThread::ExitInstance();
    }

private:
    std::unique_ptr<CWnd> m_window;
};

IMPLEMENT_DYNCREATE(CRunWindowThread, CWinThread)

// Waits (bounded) until the condition holds; FALSE when it did not in time.
template <class Condition>
BOOL WaitFor(Condition condition) {
    const DWORD start = ::GetTickCount();
    while (!condition()) {
        if (::GetTickCount() - start > kWaitMs) return FALSE;
        ::Sleep(5);
    }
    return TRUE;
}

}  // namespace

UINT CancelRunMessage() { return g_cancelRunMessage; }

int RunningThreads() {
    WindowState& st = StateOf(Kind::Progress);
    std::lock_guard<std::recursive_mutex> lock(st.lockThread);
    return st.threads + statusicon::RunningThreads();
}

BOOL WaitBounded(const std::function<bool()>& condition) { return WaitFor(condition); }

BOOL Exists(Kind kind) {
    if (kind == Kind::Status) return statusicon::Exists();
    WindowState& st = StateOf(kind);
    std::lock_guard<std::recursive_mutex> lock(st.lockThread);
    return st.thread != nullptr && !st.ending;
}

HWND Handle(Kind kind) {
    if (kind == Kind::Status) return statusicon::Handle();
    WindowState& st = StateOf(kind);
    std::lock_guard<std::recursive_mutex> lock(st.lockThread);
    return st.hwnd;
}

BOOL Start(Kind kind, std::atomic<HWND>* publish, const CString& initialText) {
    if (kind == Kind::Status) return statusicon::Start(initialText);
    WindowState& st = StateOf(kind);
    std::lock_guard<std::mutex> start(st.lockStart);
    // A window that was asked to end goes first.
    WaitFor([&] {
        std::lock_guard<std::recursive_mutex> lock(st.lockThread);
        return !st.ending || st.thread == nullptr;
    });
    {
        std::lock_guard<std::recursive_mutex> lock(st.lockThread);
        if (st.thread && !st.ending) return TRUE;
    }
    {
        std::lock_guard<std::recursive_mutex> cancel(st.lockCancel);
        st.running = TRUE;
        st.cancelRequested = FALSE;
        st.cancelEnabled = TRUE;
    }
    {
        std::lock_guard<std::mutex> log(st.lockLog);
        st.received.clear();
        st.shown.clear();
        st.button.clear();
    }
    {
        std::lock_guard<std::mutex> text(st.lockText);
        st.pendingText = initialText;
        st.pendingType = -1;
    }
    auto* thread = static_cast<CRunWindowThread*>(
        AfxBeginThread(RUNTIME_CLASS(CRunWindowThread), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED));
    if (!thread) return FALSE;
    thread->m_kind = kind;
    {
        std::lock_guard<std::recursive_mutex> lock(st.lockThread);
        st.thread = thread;
        st.hwnd = nullptr;
        st.publish = publish;
        st.killRequest = 0;
        st.ending = false;
        ++st.threads;
        if (st.threadHandle) ::CloseHandle(st.threadHandle);
        st.threadHandle = nullptr;
        ::DuplicateHandle(::GetCurrentProcess(), thread->m_hThread, ::GetCurrentProcess(), &st.threadHandle, 0, FALSE,
                          DUPLICATE_SAME_ACCESS);
    }
    if (g_beforeResumeHook) g_beforeResumeHook();
    thread->ResumeThread();
    WaitFor([&] { return Handle(kind) != nullptr || !Exists(kind); });
    return TRUE;
}

BOOL Post(Kind kind, UINT message, WPARAM wParam, LPARAM lParam) {
    if (kind == Kind::Status) return statusicon::Post(message, wParam, lParam);
    WindowState& st = StateOf(kind);
    std::lock_guard<std::recursive_mutex> lock(st.lockThread);
    if (!st.thread) return FALSE;
    if (!st.hwnd) {
        if (message == WM_KILL_THREAD) {
            st.killRequest = 1;
            st.ending = true;
        } else if (kind == Kind::Status && (message == WM_SHOW_CANCEL || message == WM_HIDE_CANCEL)) {
            std::lock_guard<std::recursive_mutex> cancel(st.lockCancel);
            st.cancelEnabled = message == WM_SHOW_CANCEL;
        }
        return FALSE;
    }
    if (message == WM_KILL_THREAD) st.ending = true;
    return ::PostMessageW(st.hwnd, message, wParam, lParam);
}

LRESULT Send(Kind kind, UINT message, WPARAM wParam, LPARAM lParam) {
    if (kind == Kind::Status) return statusicon::Send(message, wParam, lParam);
    HWND hwnd = Handle(kind);
    if (!hwnd) return 0;
    return ::SendMessageW(hwnd, message, wParam, lParam);
}

void Kill(Kind kind, BOOL wait) {
    if (kind == Kind::Status) return statusicon::Kill(wait);
    Post(kind, WM_KILL_THREAD);
    if (wait) WaitForEnd(kind);
}

BOOL WaitForEnd(Kind kind) {
    WindowState& st = StateOf(kind);
    HANDLE handle = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(st.lockThread);
        handle = st.threadHandle;
        st.threadHandle = nullptr;
    }
    // Until the thread has ended (its object deleted too), so that the module may go after it.
    if (!handle) return TRUE;
    const BOOL ended = ::WaitForSingleObject(handle, kWaitMs) == WAIT_OBJECT_0;
    ::CloseHandle(handle);
    return ended;
}

void SetBeforeResumeHook(std::function<void()> hook) { g_beforeResumeHook = std::move(hook); }

BOOL IsProgressCancelled() {
    WindowState& st = StateOf(Kind::Progress);
    std::lock_guard<std::recursive_mutex> lock(st.lockThread);
    if (!st.thread) return FALSE;
    std::lock_guard<std::recursive_mutex> cancel(st.lockCancel);
    return st.cancelRequested;
}

BOOL RequestProgressCancel() {
    WindowState& st = StateOf(Kind::Progress);
    std::lock_guard<std::recursive_mutex> lock(st.lockThread);
    if (!st.thread) return FALSE;
    WPARAM run = 0;
    {
        std::lock_guard<std::recursive_mutex> cancel(st.lockCancel);
        if (!st.running || st.cancelRequested) return FALSE;
        st.cancelRequested = TRUE;
        run = st.runNumber;
    }
    // The button and the message list belong to the window's thread; the message names the
    // run, so that it changes nothing once a newer run has started.
    Post(Kind::Progress, g_cancelRunMessage, run);
    return TRUE;
}

void BeginProgressRun() {
    WindowState& st = StateOf(Kind::Progress);
    std::lock_guard<std::recursive_mutex> cancel(st.lockCancel);
    st.running = TRUE;
    st.cancelRequested = FALSE;
    ++st.runNumber;
}

void BeginStatusRun() { statusicon::ClearCancel(); }

void QueueProgressMessage(const CString& text, int status) {
    WindowState& st = StateOf(Kind::Progress);
    std::lock_guard<std::recursive_mutex> lock(st.lockThread);
    if (!st.thread) return;
    std::lock_guard<std::recursive_mutex> pending(st.lockPending);
    st.pending.emplace_back(text.GetString(), status);
}

BOOL IsStatusCancelled() { return statusicon::IsCancelled(); }

void RequestStatusCancel() { statusicon::RequestCancel(); }

void SetStatusText(const CString& text, int status, const CString* balloon) { statusicon::SetText(text, status, balloon); }

CString GetStatusText() { return statusicon::GetText(); }

std::vector<std::wstring> Received(Kind kind) {
    if (kind == Kind::Status) return statusicon::Received();
    WindowState& st = StateOf(kind);
    std::lock_guard<std::mutex> log(st.lockLog);
    return st.received;
}

std::vector<std::pair<std::wstring, int>> Shown(Kind kind) {
    WindowState& st = StateOf(kind);
    std::lock_guard<std::mutex> log(st.lockLog);
    return st.shown;
}

std::wstring ButtonText() {
    WindowState& st = StateOf(Kind::Progress);
    std::lock_guard<std::mutex> log(st.lockLog);
    return st.button;
}

namespace progress {

Pending TakePending() {
    WindowState& st = StateOf(Kind::Progress);
    Pending taken;
    std::lock_guard<std::recursive_mutex> pending(st.lockPending);
    taken.swap(st.pending);
    return taken;
}

std::unique_lock<std::recursive_mutex> HoldPending() {
    return std::unique_lock<std::recursive_mutex>(StateOf(Kind::Progress).lockPending);
}

BOOL IsRunning() {
    WindowState& st = StateOf(Kind::Progress);
    std::lock_guard<std::recursive_mutex> cancel(st.lockCancel);
    return st.running;
}

BOOL IsCancelRequested() {
    WindowState& st = StateOf(Kind::Progress);
    std::lock_guard<std::recursive_mutex> cancel(st.lockCancel);
    return st.cancelRequested;
}

void SetRunning(UINT buttonTextId) {
    WindowState& st = StateOf(Kind::Progress);
    std::lock_guard<std::recursive_mutex> cancel(st.lockCancel);
    if (buttonTextId != IDS_DBI_CANCEL) {
        st.running = FALSE;
    } else if (!st.running) {
        st.running = TRUE;
        st.cancelRequested = FALSE;
        ++st.runNumber;
    }
}

BOOL IsCurrentRun(WPARAM run) {
    WindowState& st = StateOf(Kind::Progress);
    std::lock_guard<std::recursive_mutex> cancel(st.lockCancel);
    return run == st.runNumber;
}

void RequestCancel() {
    WindowState& st = StateOf(Kind::Progress);
    std::lock_guard<std::recursive_mutex> cancel(st.lockCancel);
    st.cancelRequested = TRUE;
}

BOOL NoteReceived(UINT message, WPARAM wParam, LPARAM lParam) {
    return NoteReceivedOf(Kind::Progress, message, wParam, lParam);
}

void NoteShown(const std::wstring& text, int status) {
    WindowState& st = StateOf(Kind::Progress);
    std::lock_guard<std::mutex> log(st.lockLog);
    st.shown.emplace_back(text, status);
}

void NoteButton(UINT buttonTextId) {
    WindowState& st = StateOf(Kind::Progress);
    std::lock_guard<std::mutex> log(st.lockLog);
    st.button = ButtonTextOf(buttonTextId);
}

}  // namespace progress

}  // namespace runwindows
