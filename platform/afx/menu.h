// CMenu: the window framework's menu object over a menu handle (win/menu.h).
//
// - Attach(h): takes a menu handle; FALSE for a null handle or while one is attached.
//   Detach gives it back without destroying it. DestroyMenu destroys the attached menu.
//   The destructor destroys a menu still attached.
// - LoadMenu(id) loads the menu of that id from the resources of the module that calls it
//   (its menus.txt) and attaches it; FALSE when there is none or a menu is attached.
// - GetMenuItemCount, GetMenuItemID, GetMenuString, GetMenuState: as the handle functions.
#pragma once

#include "base/cstring.h"
#include "base/object.h"
#include "module/module.h"
#include "win/menu.h"

class ORV_PLATFORM_API CMenu : public CObject {
    DECLARE_DYNAMIC(CMenu)
public:
    HMENU m_hMenu = nullptr;

    CMenu();
    ~CMenu() override;

    operator HMENU() const { return m_hMenu; }
    HMENU GetSafeHmenu() const { return m_hMenu; }
    BOOL Attach(HMENU hMenu);
    HMENU Detach();
    BOOL DestroyMenu();
    BOOL CreateMenu();
    BOOL CreatePopupMenu();
    BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = nullptr);
    // Compiled into each module: the menu comes from that module's resources.
    ORV_MODULE_LOCAL BOOL LoadMenu(UINT nIDResource);

    int GetMenuItemCount() const { return ::GetMenuItemCount(m_hMenu); }
    UINT GetMenuItemID(int nPos) const { return ::GetMenuItemID(m_hMenu, nPos); }
    UINT GetMenuState(UINT nID, UINT nFlags) const { return ::GetMenuState(m_hMenu, nID, nFlags); }
    int GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const;

private:
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;
};
