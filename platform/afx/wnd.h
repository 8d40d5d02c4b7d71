// CWnd: the framework's window object, attached to an HWND.
//
// Contract:
// - A CWnd attached with Attach/Create/SubclassWindow is in the process-wide permanent map:
//   FromHandlePermanent(h) finds it. FromHandle(h) of a window without a CWnd gives a
//   temporary CWnd owned by the calling thread, deleted at the thread's next idle time
//   (CWinThread::OnIdle) or when the thread ends; do not keep it.
// - Create/CreateEx create the window already attached: every message from WM_NCCREATE on
//   reaches WindowProc. A null class name uses the framework's plain window class.
// - SubclassWindow replaces the window's procedure with the framework's and keeps the old
//   one for DefWindowProc; UnsubclassWindow puts it back and detaches.
// - WindowProc calls OnWndMsg, which routes WM_COMMAND to OnCommand, WM_NOTIFY to OnNotify
//   and other messages to the message map; unhandled messages go to DefWindowProc (the
//   class's or the subclassed procedure).
// - Reflection: OnCommand/OnNotify first offer a child control's notification to the
//   control's own CWnd (OnChildNotify -> ReflectChildNotify, which looks for
//   ON_CONTROL_REFLECT / ON_NOTIFY_REFLECT entries); when the control handles it, the
//   parent's map is not asked. WM_DRAWITEM, WM_MEASUREITEM, WM_DELETEITEM and
//   WM_COMPAREITEM of a control (wParam its id) are offered to the control's object the same
//   way; the colour messages (WM_CTLCOLOR..., lParam the control) when the parent's own
//   map does not answer them.
// - WM_INITMENUPOPUP that the map does not handle goes to CWnd::OnInitMenuPopup, which
//   updates the popup's command items through this window's command-update handlers
//   (orv::afx::UpdateMenuCommandUI; a frame with m_bAutoMenuEnable disables the items it
//   has no handler for).
// - WM_NCDESTROY (OnNcDestroy) restores a subclassed procedure, detaches the object and
//   calls PostNcDestroy (where a heap-allocated window may delete itself). When the
//   destroyed window is the main window of a user-interface thread (not of an application
//   object), the thread is asked to quit.
// - The destructor destroys a window still attached (on its own thread) or detaches it.
// - Geometry members are those of win/geometry.h on the window. CenterWindow centres the
//   window over its parent (a child), else its owner, else the screen. CalcWindowRect grows a
//   client rectangle by the frame of the window's styles (adjustOutside: and its scroll
//   bars). SendMessageToDescendants sends the message to every child (bDeep: and on down,
//   each window before its own children; bOnlyPerm: only to windows with a CWnd, through
//   its WindowProc). SetRedraw sends WM_SETREDRAW.
#pragma once

#include "afx/cmdtarget.h"
#include "base/cstring.h"
#include "module/module.h"
#include "win/geometry.h"

class CDataExchange;
class CRgn;
class CMenu;
class CWinThread;

class ORV_PLATFORM_API CWnd : public CCmdTarget {
    DECLARE_DYNAMIC(CWnd)
public:
    HWND m_hWnd = nullptr;

    CWnd();
    ~CWnd() override;

    operator HWND() const { return m_hWnd; }
    // The handle (NULL when none is attached). Calling a member through a null pointer is
    // undefined (and caught by the sanitizers); for a pointer that may be null use
    // orv::afx::SafeHwnd(pWnd).
    HWND GetSafeHwnd() const { return m_hWnd; }
    BOOL operator==(const CWnd& other) const { return other.m_hWnd == m_hWnd; }

    static CWnd* FromHandle(HWND hWnd);
    static CWnd* FromHandlePermanent(HWND hWnd);
    static void DeleteTempMap();
    BOOL Attach(HWND hWndNew);
    HWND Detach();

    // Creation and destruction.
    virtual BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                        CWnd* pParentWnd, UINT nID, void* pContext = nullptr);
    virtual BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, int x,
                          int y, int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu,
                          LPVOID lpParam = nullptr);
    BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                  CWnd* pParentWnd, UINT nID, LPVOID lpParam = nullptr);
    virtual BOOL DestroyWindow();
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);

    // Subclassing.
    BOOL SubclassWindow(HWND hWnd);
    BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
    HWND UnsubclassWindow();

    // Messages.
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    LRESULT SendDlgItemMessage(int nID, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer = nullptr);
    BOOL KillTimer(UINT_PTR nIDEvent);

    // Text and state.
    void SetWindowText(LPCTSTR lpszString);
    int GetWindowText(LPTSTR lpszStringBuf, int nMaxCount) const;
    void GetWindowText(CString& rString) const;
    int GetWindowTextLength() const;
    BOOL EnableWindow(BOOL bEnable = TRUE);
    BOOL IsWindowEnabled() const;
    BOOL ShowWindow(int nCmdShow);
    BOOL IsWindowVisible() const;
    BOOL IsIconic() const;
    BOOL IsZoomed() const;
    DWORD GetStyle() const;
    DWORD GetExStyle() const;
    BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
    BOOL ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
    int GetDlgCtrlID() const;
    int SetDlgCtrlID(int nID);
    BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
    void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
    void MoveWindow(LPCRECT lpRect, BOOL bRepaint = TRUE);
    void GetWindowRect(LPRECT lpRect) const;
    void GetClientRect(LPRECT lpRect) const;
    void CenterWindow(CWnd* pAlternateOwner = nullptr);
    void UpdateWindow();
    void Invalidate(BOOL bErase = TRUE);
    void InvalidateRect(LPCRECT lpRect, BOOL bErase = TRUE);
    void ValidateRect(LPCRECT lpRect);
    BOOL GetUpdateRect(LPRECT lpRect, BOOL bErase = FALSE);
    BOOL RedrawWindow(LPCRECT lpRectUpdate = nullptr, CRgn* prgnUpdate = nullptr,
                      UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    void SetRedraw(BOOL bRedraw = TRUE);
    void ScrollWindow(int xAmount, int yAmount, LPCRECT lpRect = nullptr, LPCRECT lpClipRect = nullptr);
    int ScrollWindowEx(int dx, int dy, LPCRECT lpRectScroll, LPCRECT lpRectClip, CRgn* prgnUpdate,
                       LPRECT lpRectUpdate, UINT flags);
    void ScreenToClient(LPPOINT lpPoint) const;
    void ScreenToClient(LPRECT lpRect) const;
    void ClientToScreen(LPPOINT lpPoint) const;
    void ClientToScreen(LPRECT lpRect) const;
    void MapWindowPoints(CWnd* pwndTo, LPPOINT lpPoint, UINT nCount) const;
    void MapWindowPoints(CWnd* pwndTo, LPRECT lpRect) const;
    BOOL GetWindowPlacement(WINDOWPLACEMENT* lpwndpl) const;
    BOOL SetWindowPlacement(const WINDOWPLACEMENT* lpwndpl);
    enum AdjustType { adjustBorder = 0, adjustOutside = 1 };
    virtual void CalcWindowRect(LPRECT lpClientRect, UINT nAdjustType = adjustBorder);
    static POINT GetCaretPos();
    void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0, BOOL bDeep = TRUE,
                                  BOOL bOnlyPerm = FALSE);
    BOOL SetForegroundWindow();
    // The window's menu (a temporary CMenu, null without one); SetMenu replaces it (the old
    // menu stays alive); DrawMenuBar as ::DrawMenuBar.
    CMenu* GetMenu() const;
    BOOL SetMenu(CMenu* pMenu);
    void DrawMenuBar();
    // Sends a message to every child (with bDeep to every descendant, parents before their
    // children); with bOnlyPerm only to windows that have a CWnd of their own (FromHandlePermanent).
    void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0, BOOL bDeep = TRUE,
                                  BOOL bOnlyPerm = FALSE) const;
    BOOL FlashWindow(BOOL bInvert);
    HICON SetIcon(HICON hIcon, BOOL bBigIcon);

    // Relations.
    CWnd* GetParent() const;
    CWnd* SetParent(CWnd* pWndNewParent);
    CWnd* GetOwner() const;
    CWnd* GetTopLevelParent() const;
    CWnd* GetWindow(UINT nCmd) const;
    CWnd* GetDlgItem(int nID) const;
    void GetDlgItem(int nID, HWND* phWnd) const;
    BOOL IsChild(const CWnd* pWnd) const;
    CWnd* GetNextDlgTabItem(CWnd* pWndCtl, BOOL bPrevious = FALSE) const;
    CWnd* SetFocus();
    static CWnd* GetFocus();
    static CWnd* GetActiveWindow();
    static CWnd* GetForegroundWindow();
    static CWnd* FindWindow(LPCTSTR lpszClassName, LPCTSTR lpszWindowName);
    static CWnd* GetDesktopWindow();

    // Dialog items.
    void SetDlgItemText(int nID, LPCTSTR lpszString);
    int GetDlgItemText(int nID, LPTSTR lpStr, int nMaxCount) const;
    int GetDlgItemText(int nID, CString& rString) const;
    void SetDlgItemInt(int nID, UINT nValue, BOOL bSigned = TRUE);
    UINT GetDlgItemInt(int nID, BOOL* lpTrans = nullptr, BOOL bSigned = TRUE) const;
    void CheckDlgButton(int nIDButton, UINT nCheck);
    UINT IsDlgButtonChecked(int nIDButton) const;
    void CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton);
    int GetCheckedRadioButton(int nIDFirstButton, int nIDLastButton) const;

    // Data exchange.
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
    virtual void DoDataExchange(CDataExchange* pDX);
    // Control initialisation data (afx/dlgbinary.h): each entry's message with its text sent
    // to the child of its control id. By name: the RT_DLGINIT resource of the calling module's
    // resources (TRUE when there is none: nothing to do). By pointer: bytes in a locked
    // resource (null: TRUE). FALSE for damaged data, a missing control, or an add-string
    // message answered with an error.
    ORV_MODULE_LOCAL BOOL ExecuteDlgInit(LPCTSTR lpszResourceName);
    BOOL ExecuteDlgInit(LPVOID lpResource);

    // Message handling.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    BOOL ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    static BOOL ReflectLastMsg(HWND hWndChild, LRESULT* pResult = nullptr);
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    virtual void PreSubclassWindow();
    virtual void PostNcDestroy();
    // Default handling of the message being handled now.
    LRESULT Default();
    // The message being handled by the calling thread's current window procedure call.
    static const MSG* GetCurrentMessage();

    // The framework's window procedure (every CWnd-attached window uses it).
    static LRESULT WindowProcOfFramework(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

    WNDPROC m_pfnSuper = nullptr;

protected:
    // Handlers of the standard messages; each does the default handling.
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnDestroy();
    void OnNcDestroy();
    void OnClose();
    void OnPaint();
    void OnTimer(UINT_PTR nIDEvent);
    void OnSize(UINT nType, int cx, int cy);
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnSetFocus(CWnd* pOldWnd);
    void OnKillFocus(CWnd* pNewWnd);
    void OnShowWindow(BOOL bShow, UINT nStatus);
    void OnEnable(BOOL bEnable);
    void OnWinIniChange(LPCTSTR lpszSection);
    void OnSettingChange(UINT uFlags, LPCTSTR lpszSection);
    void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
    void OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hSysMenu);

    DECLARE_MESSAGE_MAP()

private:
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;
};

namespace orv::afx {
// The window handle of a CWnd that may be null.
inline HWND SafeHwnd(const CWnd* pWnd) { return pWnd ? pWnd->m_hWnd : nullptr; }
}  // namespace orv::afx

// The framework's plain window class name (registered on first use).
#define AFX_WND_CLASS L"OrvAfxWnd"
