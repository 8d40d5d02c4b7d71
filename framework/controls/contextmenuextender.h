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
// - OnEditMessage: WM_CONTEXTMENU of an armed extender marks it pending and posts the edit a
//   VK_DOWN key, which selects the first item of the menu the edit opens and so makes the menu
//   report WM_MENUSELECT to the edit. The first WM_MENUSELECT while pending asks the edit and
//   then the target window with "WM_EXTENDINGMENU" (wParam and lParam of the menu select;
//   lParam is the open menu): a nonzero answer means it extended the menu itself. Otherwise
//   ExtendMenu appends the items. Any later message whose number is an added item's id posts
//   WM_COMMAND (command id, 0) once and empties the map.
// - ExtendMenu(menu): with a menu id and a live menu, appends the first popup of the menu
//   resource (the application's LoadMenuResource: the module's menus.txt); a menu that cannot
//   be loaded leaves the open menu as it is.
// - AppendMenuItems copies the items by position: text, the low byte of the state as flags
//   (a separator stays a separator), pop-ups recreated (the destination owns them), command
//   items with their registered message id (0 for id 0 or a failed registration).
// - GetCommandMessage(command id) is the registered message "WM_<id>"; the same for every
//   edit of the process. GetExtendingMenuMessage is "WM_EXTENDINGMENU".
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

    static UINT GetExtendingMenuMessage();
    static UINT GetCommandMessage(UINT commandId);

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

private:
    int m_appendDepth = 0;  // nesting of AppendMenuItems now running
};
