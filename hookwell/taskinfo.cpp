#include "hookwell/taskinfo.h"

#include "hookwell/hookwellapp.h"
#include "win/image.h"
#include "win/message.h"
#include "win/timer.h"
#include "win/window.h"

namespace hookwell {

namespace {
constexpr WPARAM kIconSmall = 0;
constexpr WPARAM kIconBig = 1;
}  // namespace

BEGIN_MESSAGE_MAP(CDlgTaskInfo, CDialog)
    ON_WM_TIMER()
END_MESSAGE_MAP()

CDlgTaskInfo::CDlgTaskInfo(BOOL outside, BOOL hidden, CWnd* parent)
    : CDialog(kTaskInfoTemplate, parent), m_outside(outside), m_hidden(hidden) {
    // A hidden window is never shown: it needs no icon. A missing icon file leaves the window
    // without one (the loader says which file).
    if (!m_hidden) m_icon = ::LoadIconW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(kTaskInfoIcon));
}

CDlgTaskInfo::~CDlgTaskInfo() = default;

BOOL CDlgTaskInfo::OnInitDialog() {
    CDialog::OnInitDialog();
    if (m_icon) {
        ::SendMessageW(GetSafeHwnd(), WM_SETICON, kIconBig, reinterpret_cast<LPARAM>(m_icon));
        ::SendMessageW(GetSafeHwnd(), WM_SETICON, kIconSmall, reinterpret_cast<LPARAM>(m_icon));
    }
    ::SetTimer(GetSafeHwnd(), TIMER_TASKINFO_RUN, 1, nullptr);
    return TRUE;
}

void CDlgTaskInfo::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, kTaskInfoTextId, m_text);
}

void CDlgTaskInfo::OnTimer(UINT_PTR id) {
    if (id == TIMER_TASKINFO_RUN) {
        ::KillTimer(GetSafeHwnd(), TIMER_TASKINFO_RUN);
        CModalCall* task = m_task;
        m_task = nullptr;
        if (task) task->Run(this);
        OnCancel();
    }
    Default();
}

void CDlgTaskInfo::SetInfoText(LPCWSTR text) {
    if (m_hidden) return;
    m_text = text ? text : L"";
    if (GetSafeHwnd()) UpdateData(FALSE);
    MSG msg;
    while (GetSafeHwnd() && ::PeekMessageW(&msg, GetSafeHwnd(), WM_PAINT, WM_PAINT, PM_REMOVE | PM_NOYIELD))
        ::DispatchMessageW(&msg);
}

INT_PTR RunTaskWindow(CModalCall& task, BOOL outside, BOOL hidden) {
    HWND ownerWindow = nullptr;
    if (!hidden && outside) ownerWindow = ::FindWindowW(kOutlookMainWindowClass, nullptr);
    if (!ownerWindow) ownerWindow = ::GetDesktopWindow();
    CDlgTaskInfo window(outside, hidden, hidden ? nullptr : CWnd::FromHandle(ownerWindow));
    window.SetTask(&task);
    INT_PTR result = 0;
    if (hidden)
        task.Run(&window);
    else
        result = window.DoModal();
    return result;
}

}  // namespace hookwell
