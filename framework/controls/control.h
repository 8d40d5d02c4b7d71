// CControl: what every framework control shares on top of CVisual (visual.h).
//
// - A prompt: the prompt text, or when it is empty the string of the prompt id (preset 0xE001,
//   the idle-message id), shown in the main frame's message bar while the control has the
//   focus. ShowPrompt answers FALSE while the application's prompt switch
//   (CSuperApp::IsPromptEnabled) is off, for an empty text with id 0, for an id without a
//   string, and when there is no visible message bar; HidePrompt restores the idle text when
//   this control's prompt stands (TRUE when none stood).
// - A tool tip with the same text when the tool-tip switch is on (buttons turn it on): made on
//   the first non-empty text (always-tip style, pop 32767 ms, initial 0 ms, reshow 1 ms), its
//   text replaced by the next one, destroyed by an empty text or by turning the switch off.
//   SetPromptId/SetPromptText refresh it; without a window the refresh does nothing (FALSE).
//   RelayToolTipEvent hands it the mouse messages from WM_MOUSEMOVE to WM_MBUTTONUP except the
//   left and right double clicks. The tool tip is owned and deleted with the control.
// - A context menu: the first popup of the menu resource of the context menu id (0: none).
//   ShowContextMenu first moves the focus to the control (WM_NEXTDLGCTL to its parent) and
//   shows nothing when the focus stays elsewhere. Commands go to the command target window
//   when one is set (its update handlers update the items), else to the page's sheet or the
//   dialog that holds the control (updated through it), else to the main window (no update;
//   also for a sheet inside an MDI child). The point (-1, -1) (the menu key) is the control's
//   top-left corner.
// - Self-deletion: with the delete-on-destroy flag set, the window control deletes itself
//   after its window is gone (its PostNcDestroy).
// - IsValid: whether the current value is acceptable (TRUE here; typed edits answer by their
//   limits).
// The control never owns its window: the window class part of the same object is the window.
//
// CWndControl<TWnd, TControl>: the window part and the control part joined (the window class
// first): GetWnd and GetWindow answer the window part, SubclassDlgItem binds a dialog item,
// PreTranslateMessage relays the tool-tip events first, PostNcDestroy deletes the object when
// the flag is set. With kRouteFocus the focus gained message runs the default and then
// ShowPrompt, the focus lost message HidePrompt and then the default; with kRouteContextMenu
// WM_CONTEXTMENU goes to ShowContextMenu.
#pragma once

#include "afx/wnd.h"
#include "base/cstring.h"
#include "framework/controls/visual.h"

class CToolTipCtrl;
class CMenu;
class CCmdTarget;

class CControl : public CVisual {
public:
    static constexpr UINT kIdlePromptId = 0xE001;

    CControl();
    ~CControl() override;
    CControl(const CControl&) = delete;
    CControl& operator=(const CControl&) = delete;

    virtual BOOL SubclassDlgItem(UINT id, CWnd* parent) = 0;
    virtual BOOL ShowPrompt();
    virtual BOOL HidePrompt();
    virtual UINT GetPromptId() { return m_promptId; }
    virtual void SetPromptId(UINT id);
    virtual LPCTSTR GetPromptText() { return m_promptText; }
    virtual void SetPromptText(LPCTSTR text);
    virtual UINT GetContextMenuId() { return m_contextMenuId; }
    virtual void SetContextMenuId(UINT id) { m_contextMenuId = id; }
    virtual BOOL IsValid() { return TRUE; }
    virtual void ShowContextMenu(CWnd* window, POINT point);
    virtual void RelayToolTipEvent(MSG* message);

    BOOL GetDeleteOnDestroy() const { return m_deleteOnDestroy; }
    void SetDeleteOnDestroy(BOOL deleteOnDestroy) { m_deleteOnDestroy = deleteOnDestroy; }
    BOOL IsPromptShown() const { return m_promptShown; }
    BOOL GetToolTipSwitch() const { return m_toolTipSwitch; }
    // Turning the switch off destroys the tool tip; on makes one for a non-empty prompt.
    void SetToolTipSwitch(BOOL on);
    CToolTipCtrl* GetToolTip() const { return m_toolTip; }
    // Receives the context menu's commands when set (not owned).
    HWND GetCommandTarget() const { return m_commandTarget; }
    void SetCommandTarget(HWND target) { m_commandTarget = target; }
    // The text the prompt stands for: the prompt text, else the string of a nonzero prompt id.
    CString GetEffectivePromptText();

protected:
    BOOL RefreshToolTip();
    void DestroyToolTip();

    BOOL m_toolTipSwitch = FALSE;  // buttons set it in their constructors

private:
    BOOL m_deleteOnDestroy = FALSE;
    UINT m_promptId = kIdlePromptId;
    CString m_promptText;
    BOOL m_promptShown = FALSE;
    UINT m_contextMenuId = 0;
    CToolTipCtrl* m_toolTip = nullptr;  // owned
    HWND m_commandTarget = nullptr;
};

namespace orv::controls {
// The window whose handlers receive a control's menu commands, and whether they update the
// menu's items first (see CControl::ShowContextMenu). `control` is the control's window.
CWnd* ChooseCommandTarget(CWnd* control, HWND explicitTarget, BOOL* update);
// Updates the items of a context menu through the target's command-update handlers: command
// items without a handler are disabled, popups are updated but never disabled, and a popup
// whose first item is a separator or a popup is left alone.
void UpdateContextMenu(CMenu* menu, CCmdTarget* target);
}  // namespace orv::controls

enum : unsigned { kRouteFocus = 1, kRouteContextMenu = 2 };

template <class TWnd, class TControl = CControl, unsigned TRoutes = 0>
class CWndControl : public TWnd, public TControl {
public:
    using TWnd::TWnd;
    using TWnd::GetWindow;
    CWnd* GetWindow() override { return TControl::GetWindow(); }
    CWnd* GetWnd() override { return this; }
    BOOL SubclassDlgItem(UINT id, CWnd* parent) override { return TWnd::SubclassDlgItem(id, parent); }
    BOOL PreTranslateMessage(MSG* message) override {
        this->RelayToolTipEvent(message);
        return TWnd::PreTranslateMessage(message);
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if ((TRoutes & kRouteFocus) && message == WM_SETFOCUS) {
            LRESULT result = TWnd::WindowProc(message, wParam, lParam);
            this->ShowPrompt();
            return result;
        }
        if ((TRoutes & kRouteFocus) && message == WM_KILLFOCUS) {
            this->HidePrompt();
            return TWnd::WindowProc(message, wParam, lParam);
        }
        if ((TRoutes & kRouteContextMenu) && message == WM_CONTEXTMENU) {
            this->ShowContextMenu(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)),
                                  POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
            return 0;
        }
        return TWnd::WindowProc(message, wParam, lParam);
    }
    void PostNcDestroy() override {
        TWnd::PostNcDestroy();
        if (this->GetDeleteOnDestroy()) delete this;
    }
};
