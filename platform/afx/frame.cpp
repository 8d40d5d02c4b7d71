#include "afx/frame.h"

#include <algorithm>

#include "afx/winapp.h"
#include "base/resources.h"
#include "win/keystate.h"
#include "win/window.h"

IMPLEMENT_DYNAMIC(CFrameWnd, CWnd)
IMPLEMENT_DYNAMIC(CMDIFrameWnd, CFrameWnd)
IMPLEMENT_DYNAMIC(CMDIChildWnd, CFrameWnd)
IMPLEMENT_DYNAMIC(CStatusBar, CWnd)
IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)

namespace {

CString ModuleString(HINSTANCE module, UINT id) {
    const std::wstring* text = orv::FindModuleString(module, id);
    return text ? CString(text->c_str()) : CString();
}

}  // namespace

// ---- CFrameWnd ------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
ON_MESSAGE(WM_SETMESSAGESTRING, OnSetMessageString)
ON_MESSAGE(WM_SYSCOLORCHANGE, OnSysColorChangeMessage)
ON_COMMAND(ID_HELP, OnHelp)
ON_COMMAND(ID_CONTEXT_HELP, OnContextHelp)
END_MESSAGE_MAP()

BOOL CFrameWnd::IsFrameMessage(const MSG* pMsg) const {
    return m_hWnd && pMsg->hwnd && (pMsg->hwnd == m_hWnd || ::IsChild(m_hWnd, pMsg->hwnd));
}

BOOL CFrameWnd::PreTranslateMessage(MSG* pMsg) {
    if (!m_bHelpMode || !IsFrameMessage(pMsg)) {
        if (m_hAccelTable && pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST && IsFrameMessage(pMsg) &&
            ::TranslateAcceleratorW(m_hWnd, m_hAccelTable, pMsg))
            return TRUE;
        return CWnd::PreTranslateMessage(pMsg);
    }
    const UINT msg = pMsg->message;
    if (msg == WM_LBUTTONDOWN) {
        m_bHelpMode = FALSE;
        DWORD_PTR context = 0;
        for (HWND h = pMsg->hwnd; h && context == 0; h = h == m_hWnd ? nullptr : ::GetParent(h))
            context = static_cast<DWORD_PTR>(::SendMessageW(h, WM_HELPHITTEST, 0, pMsg->lParam));
        WinHelp(context, context ? HELP_CONTEXT : HELP_FINDER);
        return TRUE;
    }
    if (msg == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE) {
        m_bHelpMode = FALSE;
        return TRUE;
    }
    // The rest of the input waits for the help mode's end.
    return (msg >= WM_KEYFIRST && msg <= WM_KEYLAST) || (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST);
}

void CFrameWnd::WinHelp(DWORD_PTR dwData, UINT nCmd) {
    if (CWinApp* app = orv::afx::ApplicationOfModule(m_hResource)) app->WinHelp(dwData, nCmd);
    else ::WinHelpW(m_hWnd, nullptr, nCmd, dwData);
}

void CFrameWnd::OnHelp() {
    HWND focus = ::GetFocus();
    if (focus != m_hWnd && !::IsChild(m_hWnd, focus)) focus = m_hWnd;
    for (HWND h = focus; h; h = h == m_hWnd ? nullptr : ::GetParent(h))
        if (::SendMessageW(h, WM_COMMANDHELP, 0, 0)) return;
    WinHelp(0, HELP_FINDER);
}

void CFrameWnd::OnContextHelp() { m_bHelpMode = TRUE; }

BOOL CFrameWnd::LoadAccelTable(LPCTSTR lpszResourceName) {
    if (m_hAccelTable || !lpszResourceName) return FALSE;
    m_hAccelTable = ::LoadAcceleratorsW(m_hResource, lpszResourceName);
    return m_hAccelTable != nullptr;
}

BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd) {
    if (m_hWnd) return FALSE;
    CString title = ModuleString(m_hResource, nIDResource);
    if (int end = title.Find(L'\n'); end >= 0) title = title.Left(end);
    HMENU menu = ::LoadMenuW(m_hResource, MAKEINTRESOURCEW(nIDResource));
    if (!CreateEx(0, nullptr, title, dwDefaultStyle, 0, 0, 0, 0, orv::afx::SafeHwnd(pParentWnd), menu)) {
        if (menu) ::DestroyMenu(menu);
        return FALSE;
    }
    m_hMenuDefault = menu;
    LoadAccelTable(MAKEINTRESOURCEW(nIDResource));
    return TRUE;
}

void CFrameWnd::InitialUpdateFrame(CDocument*, BOOL bMakeVisible) {
    SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
    if (!bMakeVisible || !m_hWnd) return;
    ShowWindow(SW_SHOW);
    if (IsKindOf(RUNTIME_CLASS(CMDIChildWnd))) static_cast<CMDIChildWnd*>(this)->MDIActivate();
}

LRESULT CFrameWnd::OnSysColorChangeMessage(WPARAM wParam, LPARAM lParam) {
    SendMessageToDescendants(WM_SYSCOLORCHANGE, wParam, lParam, TRUE, TRUE);
    return Default();
}

CFrameWnd::~CFrameWnd() {
    if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
    if (m_hAccelTable) ::DestroyAcceleratorTable(m_hAccelTable);
}

BOOL CFrameWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                       CWnd* pParentWnd) {
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, orv::afx::SafeHwnd(pParentWnd), nullptr);
}

CWnd* CFrameWnd::GetMessageBar() { return m_hWnd ? GetDlgItem(AFX_IDW_STATUS_BAR) : nullptr; }

void CFrameWnd::RecalcLayout(BOOL) {
    CWnd* bar = GetMessageBar();
    if (!bar) return;
    RECT rc;
    GetClientRect(&rc);
    bar->MoveWindow(0, std::max<LONG>(0, rc.bottom - kStatusBarHeight), rc.right,
                    std::min<LONG>(kStatusBarHeight, rc.bottom));
}

void CFrameWnd::GetMessageString(UINT nID, CString& rMessage) const { rMessage = ModuleString(m_hResource, nID); }

void CFrameWnd::SetMessageText(LPCTSTR lpszText) {
    SendMessage(WM_SETMESSAGESTRING, 0, reinterpret_cast<LPARAM>(lpszText));
}

void CFrameWnd::SetMessageText(UINT nID) { SendMessage(WM_SETMESSAGESTRING, nID, 0); }

LRESULT CFrameWnd::OnSetMessageString(WPARAM wParam, LPARAM lParam) {
    CWnd* bar = GetMessageBar();
    if (!bar) return 0;
    CString text;
    if (wParam != 0)
        GetMessageString(static_cast<UINT>(wParam), text);
    else if (lParam)
        text = reinterpret_cast<LPCTSTR>(lParam);
    bar->SetWindowText(text);
    bar->UpdateWindow();
    return 0;
}

// ---- CMDIFrameWnd / CMDIChildWnd ----------------------------------------------------------

CMDIFrameWnd::~CMDIFrameWnd() {
    // The children leave the list while the window goes, so it must still be there.
    if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
}

CMDIChildWnd* CMDIFrameWnd::MDIGetActive(BOOL* pbMaximized) const {
    if (pbMaximized) *pbMaximized = FALSE;
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
        auto* child = DYNAMIC_DOWNCAST(CMDIChildWnd, CWnd::FromHandlePermanent(*it));
        if (!child) continue;
        if (pbMaximized) *pbMaximized = ::IsZoomed(*it);
        return child;
    }
    return nullptr;
}

HWND CMDIFrameWnd::ActiveChildHandle() {
    while (!m_children.empty() && !::IsWindow(m_children.back())) m_children.pop_back();
    return m_children.empty() ? nullptr : m_children.back();
}

void CMDIFrameWnd::ActivateChild(HWND hWnd) {
    HWND old = ActiveChildHandle();
    std::erase(m_children, hWnd);
    m_children.push_back(hWnd);
    if (old == hWnd) return;
    Announce(old, hWnd);
}

void CMDIFrameWnd::Announce(HWND lost, HWND gained) {
    const auto wParam = reinterpret_cast<WPARAM>(lost);
    const auto lParam = reinterpret_cast<LPARAM>(gained);
    if (lost && ::IsWindow(lost)) ::SendMessageW(lost, WM_MDIACTIVATE, wParam, lParam);
    if (gained && ::IsWindow(gained)) ::SendMessageW(gained, WM_MDIACTIVATE, wParam, lParam);
    // The child active now (the messages may have changed it) decides the frame's menu.
    HWND active = ActiveChildHandle();
    auto* child = DYNAMIC_DOWNCAST(CMDIChildWnd, CWnd::FromHandlePermanent(active));
    ShowFrameMenu(child ? child->m_hMenuShared : nullptr);
}

void CMDIFrameWnd::MDIActivate(CWnd* pWndActivate) {
    HWND h = orv::afx::SafeHwnd(pWndActivate);
    if (!h || ::GetParent(h) != m_hWnd) return;
    auto* child = DYNAMIC_DOWNCAST(CMDIChildWnd, pWndActivate);
    if (child && child->GetMDIFrame() != this) return;
    if (!child && std::find(m_children.begin(), m_children.end(), h) == m_children.end()) return;
    ActivateChild(h);
}

void CMDIFrameWnd::MDIMaximize(CWnd* pWnd) {
    if (HWND h = orv::afx::SafeHwnd(pWnd)) ::ShowWindow(h, SW_SHOWMAXIMIZED);
}

void CMDIFrameWnd::MDIRestore(CWnd* pWnd) {
    if (HWND h = orv::afx::SafeHwnd(pWnd)) ::ShowWindow(h, SW_RESTORE);
}

void CMDIFrameWnd::RemoveChild(HWND hWnd) {
    const bool wasActive = !m_children.empty() && m_children.back() == hWnd;
    std::erase(m_children, hWnd);
    if (!wasActive || m_destroying) return;
    if (m_hWnd && ::IsWindow(m_hWnd)) Announce(nullptr, ActiveChildHandle());
}

void CMDIFrameWnd::ShowFrameMenu(HMENU hMenu) {
    if (m_destroying) return;
    HMENU current = ::GetMenu(m_hWnd);
    // The frame's own menu is remembered before a child's menu first takes its place.
    if (!m_hMenuDefault && hMenu && current != hMenu) m_hMenuDefault = current;
    HMENU wanted = hMenu ? hMenu : m_hMenuDefault;
    if (wanted == current) return;
    ::SendMessageW(m_hWnd, WM_MDISETMENU, reinterpret_cast<WPARAM>(wanted), 0);
    if (!wanted) ::SetMenu(m_hWnd, nullptr);
    ::DrawMenuBar(m_hWnd);
}

void CMDIFrameWnd::MDINext() {
    HWND active = ActiveChildHandle();
    if (!active || m_children.size() < 2) return;
    m_children.pop_back();
    m_children.insert(m_children.begin(), active);
    if (HWND next = ActiveChildHandle(); next && next != active) Announce(active, next);
}

void CMDIFrameWnd::MDIPrev() {
    ActiveChildHandle();
    if (m_children.size() < 2) return;
    HWND h = m_children.front();
    m_children.erase(m_children.begin());
    ActivateChild(h);
}

BOOL CMDIFrameWnd::PreTranslateMessage(MSG* pMsg) {
    if (CFrameWnd::PreTranslateMessage(pMsg)) return TRUE;
    if (m_bHelpMode || !IsFrameMessage(pMsg)) return FALSE;
    return (pMsg->message == WM_KEYDOWN || pMsg->message == WM_SYSKEYDOWN) && ::TranslateMDISysAccel(m_hWnd, pMsg);
}

LRESULT CMDIFrameWnd::OnNcCreateMessage(WPARAM, LPARAM) {
    m_hWndMDIClient = m_hWnd;
    return Default();
}

void CMDIFrameWnd::OnDestroy() {
    m_destroying = true;
    // The children's menus are not the frame's to destroy.
    HMENU current = ::GetMenu(m_hWnd);
    if (current && current != m_hMenuDefault) ::SetMenu(m_hWnd, m_hMenuDefault);
    CFrameWnd::OnDestroy();
}

LRESULT CMDIFrameWnd::OnMDIGetActive(WPARAM, LPARAM lParam) {
    HWND active = ActiveChildHandle();
    if (lParam) *reinterpret_cast<BOOL*>(lParam) = active && ::IsZoomed(active);
    return reinterpret_cast<LRESULT>(active);
}

LRESULT CMDIFrameWnd::OnMDICreate(WPARAM, LPARAM lParam) {
    auto* mcs = reinterpret_cast<MDICREATESTRUCTW*>(lParam);
    if (!mcs) return 0;
    const BOOL maximize = (mcs->style & WS_MAXIMIZE) != 0;
    const DWORD style = (mcs->style | WS_CHILD) & ~static_cast<DWORD>(WS_POPUP | WS_MAXIMIZE);
    HWND h = ::CreateWindowExW(0, mcs->szClass, mcs->szTitle, style, mcs->x, mcs->y, mcs->cx, mcs->cy, m_hWnd,
                               nullptr, static_cast<HINSTANCE>(mcs->hOwner), mcs);
    if (!h) return 0;
    ActivateChild(h);
    if (maximize) ::ShowWindow(h, SW_SHOWMAXIMIZED);
    return reinterpret_cast<LRESULT>(h);
}

LRESULT CMDIFrameWnd::OnMDIDestroy(WPARAM wParam, LPARAM) {
    HWND h = reinterpret_cast<HWND>(wParam);
    if (!h || ::GetParent(h) != m_hWnd) return 0;
    ::DestroyWindow(h);
    RemoveChild(h);
    return 0;
}

LRESULT CMDIFrameWnd::OnMDIActivateMessage(WPARAM wParam, LPARAM) {
    MDIActivate(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)));
    return 0;
}

LRESULT CMDIFrameWnd::OnMDIRestore(WPARAM wParam, LPARAM) {
    HWND h = reinterpret_cast<HWND>(wParam);
    if (h && ::GetParent(h) == m_hWnd) ::ShowWindow(h, SW_RESTORE);
    return 0;
}

LRESULT CMDIFrameWnd::OnMDIMaximizeMessage(WPARAM wParam, LPARAM) {
    HWND h = reinterpret_cast<HWND>(wParam);
    if (h && ::GetParent(h) == m_hWnd) ::ShowWindow(h, SW_SHOWMAXIMIZED);
    return 0;
}

LRESULT CMDIFrameWnd::OnMDINextMessage(WPARAM, LPARAM lParam) {
    if (lParam) MDIPrev();
    else MDINext();
    return 0;
}

LRESULT CMDIFrameWnd::OnMDISetMenu(WPARAM wParam, LPARAM) {
    HMENU old = ::GetMenu(m_hWnd);
    if (wParam) ::SetMenu(m_hWnd, reinterpret_cast<HMENU>(wParam));
    return reinterpret_cast<LRESULT>(old);
}

LRESULT CMDIFrameWnd::OnMDIRefreshMenu(WPARAM, LPARAM) {
    ::DrawMenuBar(m_hWnd);
    return reinterpret_cast<LRESULT>(::GetMenu(m_hWnd));
}

BEGIN_MESSAGE_MAP(CMDIFrameWnd, CFrameWnd)
ON_MESSAGE(WM_NCCREATE, OnNcCreateMessage)
ON_WM_DESTROY()
ON_MESSAGE(WM_MDIGETACTIVE, OnMDIGetActive)
ON_MESSAGE(WM_MDICREATE, OnMDICreate)
ON_MESSAGE(WM_MDIDESTROY, OnMDIDestroy)
ON_MESSAGE(WM_MDIACTIVATE, OnMDIActivateMessage)
ON_MESSAGE(WM_MDIRESTORE, OnMDIRestore)
ON_MESSAGE(WM_MDIMAXIMIZE, OnMDIMaximizeMessage)
ON_MESSAGE(WM_MDINEXT, OnMDINextMessage)
ON_MESSAGE(WM_MDISETMENU, OnMDISetMenu)
ON_MESSAGE(WM_MDIREFRESHMENU, OnMDIRefreshMenu)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CMDIChildWnd, CFrameWnd)
ON_WM_DESTROY()
ON_MESSAGE(WM_SYSCOMMAND, OnSysCommandMessage)
END_MESSAGE_MAP()

CMDIChildWnd::~CMDIChildWnd() = default;

BOOL CMDIChildWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                          CMDIFrameWnd* pParentWnd) {
    if (!pParentWnd || !pParentWnd->m_hWnd) return FALSE;
    BOOL maximize = (dwStyle & WS_MAXIMIZE) != 0;
    dwStyle = (dwStyle | WS_CHILD) & ~static_cast<DWORD>(WS_POPUP | WS_MAXIMIZE);
    m_pMDIFrame = pParentWnd;
    if (!CreateEx(0, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, pParentWnd->m_hWnd, nullptr)) {
        m_pMDIFrame = nullptr;
        return FALSE;
    }
    pParentWnd->MDIActivate(this);
    if (maximize) MDIMaximize();
    return TRUE;
}

void CMDIChildWnd::MDIActivate() {
    if (m_pMDIFrame) m_pMDIFrame->MDIActivate(this);
}

void CMDIChildWnd::MDIMaximize() {
    if (m_pMDIFrame) m_pMDIFrame->MDIMaximize(this);
}

void CMDIChildWnd::MDIRestore() {
    if (m_pMDIFrame) m_pMDIFrame->MDIRestore(this);
}

void CMDIChildWnd::OnDestroy() {
    if (m_pMDIFrame) m_pMDIFrame->RemoveChild(m_hWnd);
    m_pMDIFrame = nullptr;
    CWnd::OnDestroy();
}

// ---- CStatusBar -----------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CStatusBar, CWnd)
ON_MESSAGE(WM_SETTEXT, OnSetText)
END_MESSAGE_MAP()

CStatusBar::~CStatusBar() = default;

BOOL CStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
    if (!pParentWnd || !pParentWnd->m_hWnd) return FALSE;
    m_panes.assign(1, Pane{});
    RECT none{0, 0, 0, 0};
    if (!CWnd::Create(nullptr, L"", dwStyle | WS_CHILD, none, pParentWnd, nID)) return FALSE;
    if (auto* frame = DYNAMIC_DOWNCAST(CFrameWnd, pParentWnd)) {
        frame->RecalcLayout();
    } else {
        RECT rc;
        pParentWnd->GetClientRect(&rc);
        MoveWindow(0, std::max<LONG>(0, rc.bottom - CFrameWnd::kStatusBarHeight), rc.right,
                   std::min<LONG>(CFrameWnd::kStatusBarHeight, rc.bottom));
    }
    return TRUE;
}

BOOL CStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount) {
    if (nIDCount < 1 || !lpIDArray) return FALSE;
    std::vector<Pane> panes(static_cast<std::size_t>(nIDCount));
    for (int i = 0; i < nIDCount; ++i) {
        panes[i].id = lpIDArray[i];
        if (lpIDArray[i] != ID_SEPARATOR) panes[i].text = ModuleString(m_hResource, lpIDArray[i]);
    }
    m_panes = std::move(panes);
    return TRUE;
}

UINT CStatusBar::GetItemID(int nIndex) const {
    return nIndex >= 0 && nIndex < GetCount() ? m_panes[nIndex].id : ID_SEPARATOR;
}

int CStatusBar::CommandToIndex(UINT nIDFind) const {
    for (int i = 0; i < GetCount(); ++i)
        if (m_panes[i].id == nIDFind) return i;
    return -1;
}

BOOL CStatusBar::SetPaneText(int nIndex, LPCTSTR lpszNewText, BOOL bUpdate) {
    if (nIndex < 0 || nIndex >= GetCount()) return FALSE;
    m_panes[nIndex].text = lpszNewText ? lpszNewText : L"";
    if (bUpdate && m_hWnd) UpdateWindow();
    return TRUE;
}

CString CStatusBar::GetPaneText(int nIndex) const {
    return nIndex >= 0 && nIndex < GetCount() ? m_panes[nIndex].text : CString();
}

void CStatusBar::GetItemRect(int nIndex, LPRECT lpRect) const {
    if (!lpRect) return;
    *lpRect = RECT{0, 0, 0, 0};
    if (nIndex < 0 || nIndex >= GetCount() || !m_hWnd) return;
    RECT rc;
    GetClientRect(&rc);
    const LONG others = (GetCount() - 1) * kIndicatorWidth;
    if (nIndex == 0) {
        *lpRect = RECT{0, 0, std::max<LONG>(0, rc.right - others), rc.bottom};
    } else {
        LONG left = rc.right - (GetCount() - nIndex) * kIndicatorWidth;
        *lpRect = RECT{left, 0, left + kIndicatorWidth, rc.bottom};
    }
}

LRESULT CStatusBar::OnSetText(WPARAM wParam, LPARAM lParam) {
    if (m_panes.empty()) m_panes.assign(1, Pane{});
    m_panes[0].text = lParam ? reinterpret_cast<LPCTSTR>(lParam) : L"";
    (void)wParam;
    return Default();
}

// ---- CProgressCtrl --------------------------------------------------------------------------

CProgressCtrl::CProgressCtrl() = default;
CProgressCtrl::~CProgressCtrl() = default;

BOOL CProgressCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(PROGRESS_CLASS, nullptr, dwStyle, rect, pParentWnd, nID);
}

void CProgressCtrl::SetRange(short nLower, short nUpper) {
    SendMessage(PBM_SETRANGE, 0, MAKELONG(nLower, nUpper));
}

void CProgressCtrl::SetRange32(int nLower, int nUpper) {
    SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(nLower), static_cast<LPARAM>(nUpper));
}

void CProgressCtrl::GetRange(int& nLower, int& nUpper) const {
    PBRANGE range{0, 0};
    SendMessage(PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
    nLower = range.iLow;
    nUpper = range.iHigh;
}

int CProgressCtrl::SetPos(int nPos) { return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(nPos), 0)); }

int CProgressCtrl::GetPos() const { return static_cast<int>(SendMessage(PBM_GETPOS, 0, 0)); }

LRESULT CMDIChildWnd::OnSysCommandMessage(WPARAM wParam, LPARAM lParam) {
    switch (wParam & 0xFFF0) {
    case SC_CLOSE: SendMessage(WM_CLOSE); return 0;
    case SC_NEXTWINDOW:
        if (m_pMDIFrame) m_pMDIFrame->MDINext();
        return 0;
    case SC_PREVWINDOW:
        if (m_pMDIFrame) m_pMDIFrame->MDIPrev();
        return 0;
    default: return DefWindowProc(WM_SYSCOMMAND, wParam, lParam);
    }
}
