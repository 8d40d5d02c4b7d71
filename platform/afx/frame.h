// Frame windows, the status bar and the progress control of the window framework, headless
// and only as far as the system uses them.
//
// CFrameWnd: a top-level window that may have a message bar, its child with the id
// AFX_IDW_STATUS_BAR (GetMessageBar; null when it has none).
// - WM_SETMESSAGESTRING (wParam a string id, else lParam the text) sets the message bar's
//   text; the id's text comes from the string table of the module that constructed the frame
//   (empty when the id has none). SetMessageText sends it. AFX_IDS_IDLEMESSAGE is the id of
//   the idle prompt.
// - RecalcLayout puts the status bar at the bottom of the client area (the full width,
//   kStatusBarHeight high); the status bar's creation calls it (the window layer sends no
//   WM_SIZE: a frame that changes its size calls it itself).
// - Help: ID_HELP (OnHelp) sends WM_COMMANDHELP (0, 0) to the focus window and its parents up
//   to the frame; the first that answers TRUE has given help; when none does, the
//   application's help contents open (HELP_FINDER). ID_CONTEXT_HELP (OnContextHelp) puts the
//   frame in help mode (m_bHelpMode): until a click or Escape, PreTranslateMessage takes the
//   keys and clicks of the frame's windows. A click asks the window clicked and its parents up
//   to the frame for a help context (WM_HELPHITTEST, the first non-zero answer) and opens the
//   application's help for it (HELP_CONTEXT; without one, HELP_FINDER); Escape leaves help
//   mode without help. The application is that of the module that constructed the frame
//   (ui/help.h records the request; without an application, with no file).
// - Accelerators: outside help mode, PreTranslateMessage gives the key messages of the frame
//   and its windows to the frame's accelerator table (m_hAccelTable, win/accel.h; the frame
//   destroys it) first: a key of the table becomes WM_COMMAND (high word 1) to the frame.
// - LoadAccelTable(name) loads the frame's accelerator table from the accelerators.txt of
//   the frame's module (FALSE when the frame has a table already or the module has none).
//   LoadFrame(id, style, parent) creates the frame with the module's resources of that id: the
//   caption from the string table (the text before the first '\n'), the menu (the frame's
//   m_hMenuDefault) and the accelerator table, each when the module has it.
// - WM_SYSCOLORCHANGE goes on to every descendant that has a window object of its own.
//   InitialUpdateFrame sends WM_INITIALUPDATE to those descendants (the views and controls
//   finish their set-up there) and, with bMakeVisible, shows the frame (an MDI child is also
//   activated).
//
// CMDIFrameWnd: a frame whose multiple-document children are CMDIChildWnd windows. The most
// recently activated child that still exists is the active one: MDIGetActive(&maximised)
// answers it (null without children) and whether it is maximised (WS_MAXIMIZE); so does
// WM_MDIGETACTIVE (the child's handle; lParam, when set, a BOOL* for the maximised state).
// MDIActivate, MDIMaximize and MDIRestore act on a child. MDINext activates the child
// activated before the active one, which goes behind all others; MDIPrev the one behind all
// others. After the frame's accelerators, WM_KEYDOWN and WM_SYSKEYDOWN go to
// TranslateMDISysAccel with the frame as the children's holder: Ctrl+F4 closes the active
// child, Ctrl+F6 and Ctrl+Shift+F6 activate the next and the previous one (WM_SYSCOMMAND
// SC_CLOSE, SC_NEXTWINDOW, SC_PREVWINDOW, which CMDIChildWnd carries out).
// The frame itself holds its children (m_hWndMDIClient is the frame's own handle) and answers
// the multiple-document messages: WM_MDICREATE (MDICREATESTRUCTW: the child is created with
// WS_CHILD, CREATESTRUCTW::lpCreateParams pointing at the MDICREATESTRUCTW, then activated;
// the answer is its handle, null when it could not be created), WM_MDIDESTROY (wParam the
// child; destroyed), WM_MDIACTIVATE (wParam the child), WM_MDIRESTORE, WM_MDIMAXIMIZE,
// WM_MDINEXT (wParam the child, lParam non-zero: the previous one), WM_MDIGETACTIVE,
// WM_MDISETMENU (wParam the frame's new menu, null: unchanged; the answer is the menu before)
// and WM_MDIREFRESHMENU. Any window created through WM_MDICREATE counts as a child.
// Activation sends WM_MDIACTIVATE (wParam the child losing activation, lParam the child
// gaining it) to both children.
// Menus: the active child's own menu (CMDIChildWnd::m_hMenuShared, which the child does not
// own) is the frame's menu while the child is active; a child without one shows the frame's
// default menu (m_hMenuDefault; when unset, the menu the frame had before a child's menu first
// replaced it), and so does the frame once its last child is gone. The frame puts its default
// menu back before it is destroyed, so a child's menu outlives the frame.
//
// CMDIChildWnd: Create(class, title, style, rect, MDI frame) makes the child (WS_CHILD of
// the frame), activates it and shows it maximised when the style has WS_MAXIMIZE.
// A destroyed child leaves the frame's list; the previously active one becomes active.
//
// CStatusBar: Create(parent, style, id) makes the bar (id AFX_IDW_STATUS_BAR by default)
// with one pane. SetIndicators(ids, count) makes one pane per id; pane texts are the ids'
// strings of the module that constructed the bar (ID_SEPARATOR: empty). The window text
// is pane 0 (WM_SETTEXT). GetItemRect: the panes after the first are kIndicatorWidth wide at
// the right end; the first takes the rest of the client area.
//
// CProgressCtrl: a progress bar (PROGRESS_CLASS, win/commctrl.h): Create, SetRange
// (16-bit) / SetRange32, GetRange, SetPos (answers the old position), GetPos.
#pragma once

#include <vector>

#include "afx/cmdids.h"
#include "afx/wnd.h"
#include "base/cstring.h"
#include "module/module.h"
#include "ui/help.h"
#include "win/accel.h"
#include "win/commctrl.h"
#include "win/menu.h"

struct MDICREATESTRUCTW {
    LPCWSTR szClass;
    LPCWSTR szTitle;
    HANDLE hOwner;
    int x;
    int y;
    int cx;
    int cy;
    DWORD style;
    LPARAM lParam;
};
typedef MDICREATESTRUCTW MDICREATESTRUCT;
typedef MDICREATESTRUCTW* LPMDICREATESTRUCTW;
typedef MDICREATESTRUCTW* LPMDICREATESTRUCT;

#define AFX_IDW_STATUS_BAR 0xE801
#define AFX_IDS_IDLEMESSAGE 0xE001
#define WM_SETMESSAGESTRING 0x0362
#define ID_SEPARATOR 0

class CDocument;
class CMDIChildWnd;

class ORV_PLATFORM_API CFrameWnd : public CWnd {
    DECLARE_DYNAMIC(CFrameWnd)
public:
    static constexpr int kStatusBarHeight = 20;

    // Compiled into each module: message strings come from that module's resources.
    ORV_MODULE_LOCAL CFrameWnd();
    ~CFrameWnd() override;

    virtual BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                        CWnd* pParentWnd = nullptr);
    virtual CWnd* GetMessageBar();
    virtual void RecalcLayout(BOOL bNotify = TRUE);
    // The text of a message string id (empty when the id has none).
    virtual void GetMessageString(UINT nID, CString& rMessage) const;
    void SetMessageText(LPCTSTR lpszText);
    void SetMessageText(UINT nID);

    BOOL PreTranslateMessage(MSG* pMsg) override;
    // Opens the help of the frame's application (see above).
    void WinHelp(DWORD_PTR dwData, UINT nCmd = HELP_CONTEXT);
    void OnHelp();
    void OnContextHelp();
    BOOL LoadAccelTable(LPCTSTR lpszResourceName);
    virtual BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW, CWnd* pParentWnd = nullptr);
    // The layer has no documents: pDoc is not used.
    void InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible);

    HINSTANCE m_hResource = nullptr;
    HMENU m_hMenuDefault = nullptr;
    // Popup items without a command handler are disabled when the popup opens.
    BOOL m_bAutoMenuEnable = TRUE;
    BOOL m_bHelpMode = FALSE;
    HACCEL m_hAccelTable = nullptr;

protected:
    LRESULT OnSetMessageString(WPARAM wParam, LPARAM lParam);
    LRESULT OnSysColorChangeMessage(WPARAM wParam, LPARAM lParam);
    // Whether a message is for the frame or one of its windows.
    BOOL IsFrameMessage(const MSG* pMsg) const;
    DECLARE_MESSAGE_MAP()
};

class ORV_PLATFORM_API CMDIFrameWnd : public CFrameWnd {
    DECLARE_DYNAMIC(CMDIFrameWnd)
public:
    ORV_MODULE_LOCAL CMDIFrameWnd();
    ~CMDIFrameWnd() override;

    CMDIChildWnd* MDIGetActive(BOOL* pbMaximized = nullptr) const;
    void MDIActivate(CWnd* pWndActivate);
    void MDIMaximize(CWnd* pWnd);
    void MDIRestore(CWnd* pWnd);
    void MDINext();
    void MDIPrev();
    BOOL PreTranslateMessage(MSG* pMsg) override;

    HWND m_hWndMDIClient = nullptr;

protected:
    LRESULT OnNcCreateMessage(WPARAM wParam, LPARAM lParam);
    void OnDestroy();
    LRESULT OnMDIGetActive(WPARAM wParam, LPARAM lParam);
    LRESULT OnMDICreate(WPARAM wParam, LPARAM lParam);
    LRESULT OnMDIDestroy(WPARAM wParam, LPARAM lParam);
    LRESULT OnMDIActivateMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnMDIRestore(WPARAM wParam, LPARAM lParam);
    LRESULT OnMDIMaximizeMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnMDINextMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnMDISetMenu(WPARAM wParam, LPARAM lParam);
    LRESULT OnMDIRefreshMenu(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    friend class CMDIChildWnd;
    // The active child's handle (null: none); dead handles leave the list on the way.
    HWND ActiveChildHandle();
    // Makes a child the active one and tells both children (WM_MDIACTIVATE).
    void ActivateChild(HWND hWnd);
    // Tells the children losing and gaining activation (either may be null) and shows the
    // active child's menu.
    void Announce(HWND lost, HWND gained);
    // A child leaves the list; when it was the active one the next becomes active, and with
    // no child left the frame's default menu comes back.
    void RemoveChild(HWND hWnd);
    // Puts a menu on the frame (null: the default menu) unless it is there already.
    void ShowFrameMenu(HMENU hMenu);
    std::vector<HWND> m_children;  // activation order, the active child last
    bool m_destroying = false;     // from the frame's WM_DESTROY on: no more activation
};

class ORV_PLATFORM_API CMDIChildWnd : public CFrameWnd {
    DECLARE_DYNAMIC(CMDIChildWnd)
public:
    ORV_MODULE_LOCAL CMDIChildWnd();
    ~CMDIChildWnd() override;

    virtual BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                        CMDIFrameWnd* pParentWnd);
    CMDIFrameWnd* GetMDIFrame() const { return m_pMDIFrame; }
    void MDIActivate();
    void MDIMaximize();
    void MDIRestore();

    // The menu the frame shows while this child is active (null: the frame's default menu).
    HMENU m_hMenuShared = nullptr;

protected:
    void OnDestroy();
    LRESULT OnSysCommandMessage(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    CMDIFrameWnd* m_pMDIFrame = nullptr;
};

class ORV_PLATFORM_API CStatusBar : public CWnd {
    DECLARE_DYNAMIC(CStatusBar)
public:
    static constexpr int kIndicatorWidth = 80;

    ORV_MODULE_LOCAL CStatusBar();
    ~CStatusBar() override;

    virtual BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE, UINT nID = AFX_IDW_STATUS_BAR);
    BOOL SetIndicators(const UINT* lpIDArray, int nIDCount);
    int GetCount() const { return static_cast<int>(m_panes.size()); }
    UINT GetItemID(int nIndex) const;
    int CommandToIndex(UINT nIDFind) const;
    BOOL SetPaneText(int nIndex, LPCTSTR lpszNewText, BOOL bUpdate = TRUE);
    CString GetPaneText(int nIndex) const;
    void GetItemRect(int nIndex, LPRECT lpRect) const;

    HINSTANCE m_hResource = nullptr;

protected:
    LRESULT OnSetText(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    struct Pane {
        UINT id = ID_SEPARATOR;
        CString text;
    };
    std::vector<Pane> m_panes;
};

class ORV_PLATFORM_API CProgressCtrl : public CWnd {
    DECLARE_DYNAMIC(CProgressCtrl)
public:
    CProgressCtrl();
    ~CProgressCtrl() override;

    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    void SetRange(short nLower, short nUpper);
    void SetRange32(int nLower, int nUpper);
    void GetRange(int& nLower, int& nUpper) const;
    int SetPos(int nPos);
    int GetPos() const;
};
