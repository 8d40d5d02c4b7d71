// Command targets and message maps.
//
// A class that handles messages declares DECLARE_MESSAGE_MAP() and lists its handlers
// between BEGIN_MESSAGE_MAP(Class, Base) and END_MESSAGE_MAP(). Each entry names the
// message (or command id and notification code) and a member function; the entry calls the
// member with the arguments unpacked from WPARAM/LPARAM, type-checked at compile time.
//
// Contract:
// - Lookup walks the class's map, then its base class's map, up to CCmdTarget; the first
//   matching entry wins (entries of a derived class hide those of its bases).
// - ON_REGISTERED_MESSAGE(idVariable, fn) refers to the variable, so the entry sees the id
//   the variable holds when the message comes (set when the module was loaded). A plain
//   ON_MESSAGE(variable, fn) copies the value the first time the map is used.
// - Commands (WM_COMMAND) and notifications (WM_NOTIFY) go through OnCmdMsg(nID, nCode,
//   pExtra, pHandlerInfo): nCode is the control notification code (CN_COMMAND = 0 for menu
//   commands and BN_CLICKED); MAKELONG(code, WM_NOTIFY) for notifications with pExtra an
//   AFX_NOTIFY; CN_UPDATE_COMMAND_UI with pExtra a CCmdUI. Reflected notifications use
//   MAKELONG(code, WM_REFLECT_BASE + WM_COMMAND / WM_NOTIFY) and id 0.
// - OnCmdMsg with pHandlerInfo non-null only reports whether a handler exists (no call).
#pragma once

#include "base/cstring.h"
#include "base/object.h"
#include "win/winuser.h"

class CCmdTarget;
class CCmdUI;

#define CN_COMMAND 0
#define CN_UPDATE_COMMAND_UI (-1)
#define WM_REFLECT_BASE 0xBC00

// The call a message-map entry receives: the message and, for commands and
// notifications, the id, the code and the extra data.
struct AFX_MSGCALL {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    UINT nID;
    int nCode;
    void* pExtra;
    LRESULT result;
};

// An entry's handler: calls the member function; FALSE means "not handled" (the _EX forms).
typedef BOOL (*AFX_MSGHANDLER)(CCmdTarget* target, AFX_MSGCALL& call);

struct AFX_MSGMAP_ENTRY {
    UINT nMessage;  // window message; 0 ends the map
    UINT nCode;     // control or notification code (low word)
    UINT nID;       // first control / command id
    UINT nLastID;   // last id of a range
    const UINT* pRegisteredId;  // ON_REGISTERED_...: the variable holding the message id
    AFX_MSGHANDLER pfn;
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

struct AFX_NOTIFY {
    LRESULT* pResult;
    NMHDR* pNMHDR;
};

struct AFX_CMDHANDLERINFO {
    CCmdTarget* pTarget;
    AFX_MSGHANDLER pfn;
};

// Marks a message-map entry that matches a registered message (nMessage of the entry).
#define ORV_REGISTERED_ENTRY 0xC000u

#define DECLARE_MESSAGE_MAP()                          \
protected:                                             \
    static const AFX_MSGMAP* GetThisMessageMap();      \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                            \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); }     \
    const AFX_MSGMAP* theClass::GetThisMessageMap() {                                     \
        typedef theClass ThisClass;                                                       \
        typedef baseClass TheBaseClass;                                                   \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {

#define END_MESSAGE_MAP()                                                                  \
    {0, 0, 0, 0, nullptr, nullptr}                                                          \
    }                                                                                      \
    ;                                                                                      \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
    return &messageMap;                                                                    \
    }

// The member call of an entry (ThisClass is the map's class).
#define ORV_MSG_THUNK(...)                                                                 \
    [](CCmdTarget* target_, AFX_MSGCALL& call_) -> BOOL {                                  \
        ThisClass* self_ = static_cast<ThisClass*>(target_);                               \
        (void)self_;                                                                       \
        (void)call_;                                                                       \
        __VA_ARGS__                                                                        \
    }

// Window messages with a raw handler: LRESULT fn(WPARAM, LPARAM).
#define ON_MESSAGE(message, memberFxn)                                                      \
    {static_cast<UINT>(message), 0, 0, 0, nullptr,                                          \
     ORV_MSG_THUNK(call_.result = self_->memberFxn(call_.wParam, call_.lParam); return TRUE;)},
#define ON_REGISTERED_MESSAGE(nMessageVariable, memberFxn)                                  \
    {ORV_REGISTERED_ENTRY, 0, 0, 0, &(nMessageVariable),                                    \
     ORV_MSG_THUNK(call_.result = self_->memberFxn(call_.wParam, call_.lParam); return TRUE;)},
// Thread messages (CWinThread maps): void fn(WPARAM, LPARAM).
#define ON_THREAD_MESSAGE(message, memberFxn)                                               \
    {static_cast<UINT>(message), 0, 0, 0, nullptr,                                          \
     ORV_MSG_THUNK(self_->memberFxn(call_.wParam, call_.lParam); return TRUE;)},
#define ON_REGISTERED_THREAD_MESSAGE(nMessageVariable, memberFxn)                           \
    {ORV_REGISTERED_ENTRY, 0, 0, 0, &(nMessageVariable),                                    \
     ORV_MSG_THUNK(self_->memberFxn(call_.wParam, call_.lParam); return TRUE;)},

// Commands and control notifications.
#define ON_COMMAND(id, memberFxn)                                                           \
    {WM_COMMAND, CN_COMMAND, static_cast<UINT>(id), static_cast<UINT>(id), nullptr,          \
     ORV_MSG_THUNK(self_->memberFxn(); return TRUE;)},
#define ON_COMMAND_EX(id, memberFxn)                                                        \
    {WM_COMMAND, CN_COMMAND, static_cast<UINT>(id), static_cast<UINT>(id), nullptr,          \
     ORV_MSG_THUNK(return self_->memberFxn(call_.nID);)},
#define ON_COMMAND_RANGE(id, idLast, memberFxn)                                             \
    {WM_COMMAND, CN_COMMAND, static_cast<UINT>(id), static_cast<UINT>(idLast), nullptr,      \
     ORV_MSG_THUNK(self_->memberFxn(call_.nID); return TRUE;)},
#define ON_UPDATE_COMMAND_UI(id, memberFxn)                                                 \
    {WM_COMMAND, static_cast<UINT>(static_cast<WORD>(CN_UPDATE_COMMAND_UI)), static_cast<UINT>(id), \
     static_cast<UINT>(id), nullptr,                                                         \
     ORV_MSG_THUNK(self_->memberFxn(static_cast<CCmdUI*>(call_.pExtra)); return TRUE;)},
#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, memberFxn)                                   \
    {WM_COMMAND, static_cast<UINT>(static_cast<WORD>(CN_UPDATE_COMMAND_UI)), static_cast<UINT>(id), \
     static_cast<UINT>(idLast), nullptr,                                                     \
     ORV_MSG_THUNK(self_->memberFxn(static_cast<CCmdUI*>(call_.pExtra)); return TRUE;)},
#define ON_CONTROL(wNotifyCode, id, memberFxn)                                              \
    {WM_COMMAND, static_cast<UINT>(static_cast<WORD>(wNotifyCode)), static_cast<UINT>(id),   \
     static_cast<UINT>(id), nullptr, ORV_MSG_THUNK(self_->memberFxn(); return TRUE;)},
#define ON_CONTROL_RANGE(wNotifyCode, id, idLast, memberFxn)                                \
    {WM_COMMAND, static_cast<UINT>(static_cast<WORD>(wNotifyCode)), static_cast<UINT>(id),   \
     static_cast<UINT>(idLast), nullptr, ORV_MSG_THUNK(self_->memberFxn(call_.nID); return TRUE;)},
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(BN_DOUBLECLICKED, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_EN_UPDATE(id, memberFxn) ON_CONTROL(EN_UPDATE, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(EN_SETFOCUS, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(EN_KILLFOCUS, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_CBN_DBLCLK(id, memberFxn) ON_CONTROL(CBN_DBLCLK, id, memberFxn)
#define ON_CBN_SETFOCUS(id, memberFxn) ON_CONTROL(CBN_SETFOCUS, id, memberFxn)
#define ON_CBN_KILLFOCUS(id, memberFxn) ON_CONTROL(CBN_KILLFOCUS, id, memberFxn)
#define ON_CBN_EDITCHANGE(id, memberFxn) ON_CONTROL(CBN_EDITCHANGE, id, memberFxn)
#define ON_CBN_DROPDOWN(id, memberFxn) ON_CONTROL(CBN_DROPDOWN, id, memberFxn)
#define ON_CBN_CLOSEUP(id, memberFxn) ON_CONTROL(CBN_CLOSEUP, id, memberFxn)
#define ON_CBN_SELENDOK(id, memberFxn) ON_CONTROL(CBN_SELENDOK, id, memberFxn)
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(LBN_SELCHANGE, id, memberFxn)
#define ON_LBN_DBLCLK(id, memberFxn) ON_CONTROL(LBN_DBLCLK, id, memberFxn)

// WM_NOTIFY from child controls: void fn(NMHDR*, LRESULT*).
#define ON_NOTIFY(wNotifyCode, id, memberFxn)                                               \
    {WM_NOTIFY, static_cast<UINT>(static_cast<WORD>(wNotifyCode)), static_cast<UINT>(id),    \
     static_cast<UINT>(id), nullptr,                                                         \
     ORV_MSG_THUNK(auto* n_ = static_cast<AFX_NOTIFY*>(call_.pExtra);                        \
                   self_->memberFxn(n_->pNMHDR, n_->pResult); return TRUE;)},
#define ON_NOTIFY_RANGE(wNotifyCode, id, idLast, memberFxn)                                 \
    {WM_NOTIFY, static_cast<UINT>(static_cast<WORD>(wNotifyCode)), static_cast<UINT>(id),    \
     static_cast<UINT>(idLast), nullptr,                                                     \
     ORV_MSG_THUNK(auto* n_ = static_cast<AFX_NOTIFY*>(call_.pExtra);                        \
                   self_->memberFxn(call_.nID, n_->pNMHDR, n_->pResult); return TRUE;)},
#define ON_NOTIFY_EX(wNotifyCode, id, memberFxn)                                            \
    {WM_NOTIFY, static_cast<UINT>(static_cast<WORD>(wNotifyCode)), static_cast<UINT>(id),    \
     static_cast<UINT>(id), nullptr,                                                         \
     ORV_MSG_THUNK(auto* n_ = static_cast<AFX_NOTIFY*>(call_.pExtra);                        \
                   return self_->memberFxn(call_.nID, n_->pNMHDR, n_->pResult);)},

// Notifications reflected back to the control that sent them.
#define ON_NOTIFY_REFLECT(wNotifyCode, memberFxn)                                           \
    {WM_REFLECT_BASE + WM_NOTIFY, static_cast<UINT>(static_cast<WORD>(wNotifyCode)), 0, 0, nullptr, \
     ORV_MSG_THUNK(auto* n_ = static_cast<AFX_NOTIFY*>(call_.pExtra);                        \
                   self_->memberFxn(n_->pNMHDR, n_->pResult); return TRUE;)},
#define ON_NOTIFY_REFLECT_EX(wNotifyCode, memberFxn)                                        \
    {WM_REFLECT_BASE + WM_NOTIFY, static_cast<UINT>(static_cast<WORD>(wNotifyCode)), 0, 0, nullptr, \
     ORV_MSG_THUNK(auto* n_ = static_cast<AFX_NOTIFY*>(call_.pExtra);                        \
                   return self_->memberFxn(n_->pNMHDR, n_->pResult);)},
#define ON_CONTROL_REFLECT(wNotifyCode, memberFxn)                                          \
    {WM_REFLECT_BASE + WM_COMMAND, static_cast<UINT>(static_cast<WORD>(wNotifyCode)), 0, 0, nullptr, \
     ORV_MSG_THUNK(self_->memberFxn(); return TRUE;)},
#define ON_CONTROL_REFLECT_EX(wNotifyCode, memberFxn)                                       \
    {WM_REFLECT_BASE + WM_COMMAND, static_cast<UINT>(static_cast<WORD>(wNotifyCode)), 0, 0, nullptr, \
     ORV_MSG_THUNK(return self_->memberFxn();)},
#define ON_BN_CLICKED_REFLECT(memberFxn) ON_CONTROL_REFLECT(BN_CLICKED, memberFxn)

// Standard window messages with their unpacked handlers.
#define ORV_ON_WM(message, ...) {static_cast<UINT>(message), 0, 0, 0, nullptr, ORV_MSG_THUNK(__VA_ARGS__)},
#define ON_WM_CREATE() \
    ORV_ON_WM(WM_CREATE, call_.result = self_->OnCreate(reinterpret_cast<LPCREATESTRUCT>(call_.lParam)); return TRUE;)
#define ON_WM_DESTROY() ORV_ON_WM(WM_DESTROY, self_->OnDestroy(); return TRUE;)
#define ON_WM_NCDESTROY() ORV_ON_WM(WM_NCDESTROY, self_->OnNcDestroy(); return TRUE;)
#define ON_WM_CLOSE() ORV_ON_WM(WM_CLOSE, self_->OnClose(); return TRUE;)
#define ON_WM_PAINT() ORV_ON_WM(WM_PAINT, self_->OnPaint(); return TRUE;)
#define ON_WM_TIMER() ORV_ON_WM(WM_TIMER, self_->OnTimer(static_cast<UINT_PTR>(call_.wParam)); return TRUE;)
#define ON_WM_SIZE()                                                                        \
    ORV_ON_WM(WM_SIZE, self_->OnSize(static_cast<UINT>(call_.wParam), static_cast<SHORT>(LOWORD(call_.lParam)), \
                                     static_cast<SHORT>(HIWORD(call_.lParam))); return TRUE;)
#define ON_WM_KEYDOWN()                                                                     \
    ORV_ON_WM(WM_KEYDOWN, self_->OnKeyDown(static_cast<UINT>(call_.wParam), LOWORD(call_.lParam), \
                                           HIWORD(call_.lParam)); return TRUE;)
#define ON_WM_KEYUP()                                                                       \
    ORV_ON_WM(WM_KEYUP, self_->OnKeyUp(static_cast<UINT>(call_.wParam), LOWORD(call_.lParam), \
                                       HIWORD(call_.lParam)); return TRUE;)
#define ON_WM_CHAR()                                                                        \
    ORV_ON_WM(WM_CHAR, self_->OnChar(static_cast<UINT>(call_.wParam), LOWORD(call_.lParam),  \
                                     HIWORD(call_.lParam)); return TRUE;)
#define ON_WM_SETFOCUS() \
    ORV_ON_WM(WM_SETFOCUS, self_->OnSetFocus(CWnd::FromHandle(reinterpret_cast<HWND>(call_.wParam))); return TRUE;)
#define ON_WM_KILLFOCUS() \
    ORV_ON_WM(WM_KILLFOCUS, self_->OnKillFocus(CWnd::FromHandle(reinterpret_cast<HWND>(call_.wParam))); return TRUE;)
#define ON_WM_SHOWWINDOW() \
    ORV_ON_WM(WM_SHOWWINDOW, self_->OnShowWindow(static_cast<BOOL>(call_.wParam), static_cast<UINT>(call_.lParam)); return TRUE;)
#define ON_WM_INITMENUPOPUP()                                                               \
    ORV_ON_WM(WM_INITMENUPOPUP, self_->OnInitMenuPopup(CMenu::FromHandle(reinterpret_cast<HMENU>(call_.wParam)), \
                                                      LOWORD(call_.lParam), static_cast<BOOL>(HIWORD(call_.lParam))); \
              return TRUE;)
#define ON_WM_MENUSELECT()                                                                  \
    ORV_ON_WM(WM_MENUSELECT, self_->OnMenuSelect(LOWORD(call_.wParam), HIWORD(call_.wParam),   \
                                                 reinterpret_cast<HMENU>(call_.lParam)); return TRUE;)
#define ON_WM_ENABLE() ORV_ON_WM(WM_ENABLE, self_->OnEnable(static_cast<BOOL>(call_.wParam)); return TRUE;)
#define ON_WM_WININICHANGE() \
    ORV_ON_WM(WM_WININICHANGE, self_->OnWinIniChange(reinterpret_cast<LPCTSTR>(call_.lParam)); return TRUE;)
#define ON_WM_SETTINGCHANGE()                                                               \
    ORV_ON_WM(WM_SETTINGCHANGE, self_->OnSettingChange(static_cast<UINT>(call_.wParam),     \
                                                       reinterpret_cast<LPCTSTR>(call_.lParam)); return TRUE;)

class ORV_PLATFORM_API CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    CCmdTarget() = default;
    ~CCmdTarget() override = default;

    // Routes a command or notification to this object's message map (see above).
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

    // The wait cursor (orv::afx::DoWaitCursor with 1, -1 and 0).
    void BeginWaitCursor();
    void EndWaitCursor();
    void RestoreWaitCursor();

    // The first entry of this object's maps that handles the window message, or null.
    const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT message) const;
    // Calls the entry of a window message; FALSE when the map has none (or it declined).
    BOOL DispatchMapMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);

    static const AFX_MSGMAP* GetThisMessageMap();

protected:
    virtual const AFX_MSGMAP* GetMessageMap() const;
};

// The state of a command's user-interface element (menu item, button) asked for by an
// ON_UPDATE_COMMAND_UI handler. The calls are recorded (m_bEnabled, m_nCheck, m_strText) and
// applied to the element: to item m_nIndex (by position) of m_pMenu when set, else to the
// window m_pOther when set (enabled state, check of a button, window text).
// - Enable(FALSE) grays the menu item (MF_GRAYED); SetCheck(1) checks it, SetCheck(0)
//   unchecks it; SetText replaces its text and keeps its state.
// - DoUpdate(target, disableIfNoHandler) asks the target's ON_UPDATE_COMMAND_UI handler; when
//   there is none, disableIfNoHandler disables the element unless the target has a command
//   handler (ON_COMMAND) for the id. TRUE when an update handler answered.
// - A handler that inserts or removes items of m_pMenu sets m_nIndexMax to the new count.
class CMenu;
class CWnd;

class ORV_PLATFORM_API CCmdUI {
public:
    UINT m_nID = 0;
    UINT m_nIndex = 0;
    CMenu* m_pMenu = nullptr;
    CMenu* m_pSubMenu = nullptr;
    CMenu* m_pParentMenu = nullptr;
    CWnd* m_pOther = nullptr;
    UINT m_nIndexMax = 0;
    BOOL m_bEnableChanged = FALSE;
    BOOL m_bContinueRouting = FALSE;
    BOOL m_bEnabled = TRUE;
    int m_nCheck = 0;
    CString m_strText;
    BOOL m_bTextChanged = FALSE;

    virtual ~CCmdUI() = default;
    virtual void Enable(BOOL bOn = TRUE);
    virtual void SetCheck(int nCheck = 1);
    virtual void SetRadio(BOOL bOn = TRUE) { SetCheck(bOn ? 1 : 0); }
    virtual void SetText(LPCTSTR lpszText);
    void ContinueRouting() { m_bContinueRouting = TRUE; }
    BOOL DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler = FALSE);
};

namespace orv::afx {
// Updates the command items of a menu through the target's command-update handlers (item by
// item, separators and pop-up items left alone; see CCmdUI). The framework does this for a
// popup that a window owns when it gets WM_INITMENUPOPUP: a frame window disables the items it
// has no handler for (CFrameWnd::m_bAutoMenuEnable), other windows leave them as they are.
ORV_PLATFORM_API void UpdateMenuCommandUI(CMenu* pMenu, CCmdTarget* pTarget, BOOL bDisableIfNoHandler);
}  // namespace orv::afx

namespace orv::afx {
// The calling thread's wait cursor (win/cursor.h: the thread's current cursor). Code 1 shows
// the wait cursor (IDC_WAIT), the first time keeping the cursor it replaces; -1 ends one such
// request, and when none is left the kept cursor comes back (an end without a begin does
// nothing); 0 shows the wait cursor again while requests remain (after something in between
// set another cursor). Requests nest; the depth is the number not yet ended.
ORV_PLATFORM_API void DoWaitCursor(int nCode);
ORV_PLATFORM_API int WaitCursorDepth();
}  // namespace orv::afx

// The wait cursor for the life of the object (nested objects keep it up until the outermost
// ends); Restore shows it again after something set another cursor.
class CWaitCursor {
public:
    CWaitCursor() { orv::afx::DoWaitCursor(1); }
    ~CWaitCursor() { orv::afx::DoWaitCursor(-1); }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
    void Restore() { orv::afx::DoWaitCursor(0); }
};
