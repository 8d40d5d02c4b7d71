// CContextMenuExtender: adds items to an edit's own context menu while it is open and turns
// clicks on them into ordinary menu commands. Every edit of the framework holds one and hands
// it each of its messages before its normal processing (OnEditMessage); the edit always goes
// on with its normal processing.
//
// - Armed by a menu id (the first popup of that menu resource is appended) or by the extension
//   switch (the edit and the target window extend the menu themselves when asked with the
//   registered message "WM_EXTENDINGMENU").
// - Each added command item gets the registered window message "WM_<command id>" as its id;
//   the edit's menu sends the chosen id to the edit as a window message, and the extender
//   posts WM_COMMAND with the command id to the target window (the edit when none is set).
// - The target window is not owned.
#pragma once

#include "base/collections.h"
#include "base/wintypes.h"
#include "win/window.h"

class CMenu;

class CContextMenuExtender {
public:
    CContextMenuExtender();
    virtual ~CContextMenuExtender();
    CContextMenuExtender(const CContextMenuExtender&) = delete;
    CContextMenuExtender& operator=(const CContextMenuExtender&) = delete;

    virtual void OnEditMessage(HWND edit, UINT message, WPARAM wParam, LPARAM lParam);
    virtual void AppendMenuItems(CMenu* destination, CMenu* source);
    virtual void ExtendMenu(HMENU menu);

    UINT GetMenuId() const { return m_menuId; }
    void SetMenuId(UINT id) { m_menuId = id & 0xFFFF; }
    BOOL GetExtensionSwitch() const { return m_extensionSwitch; }
    void SetExtensionSwitch(BOOL on) { m_extensionSwitch = on; }
    HWND GetTargetWindow() const { return m_targetWindow; }
    void SetTargetWindow(HWND target) { m_targetWindow = target; }
    BOOL IsPending() const { return m_pending; }

protected:
    UINT m_menuId = 0;
    BOOL m_extensionSwitch = FALSE;
    CMap<UINT, UINT, UINT, UINT> m_commandMap;  // registered message id -> command id
    HWND m_targetWindow = nullptr;
    BOOL m_pending = FALSE;
};
