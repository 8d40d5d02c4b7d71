// CTabCtrlEx: the tab control of the forms' property sheets. It takes over the sheet's own tab
// control and adds a context menu that lists every page, so that a page whose tab has
// scrolled out of sight, or lies in another row, is one choice away.
//
// - WM_CONTEXTMENU: the menu of the last time is destroyed. Only while the tabs do not all
//   show at once (more than one row, or the scroll arrows shown: the child of id 1) and the parent
//   is a property sheet, a popup menu lists every tab's text in order, the command of tab n
//   being kPageCommand + n and the current tab checked; it shows at the point (the menu key's
//   (-1, -1): the control's client point (-1, -1) on the screen), left-aligned, tracking the
//   right button, with the control as the owner of its commands. A tab whose text cannot be
//   read abandons the menu. Otherwise nothing shows and the message ends here.
// - WM_COMMAND without a control handle while the parent is a property sheet:
//   kMultiLineCommand adds TCS_MULTILINE, kSingleLineCommand removes it, kPageCommand + n
//   activates page n of the sheet. Other commands (ids of no page, commands of controls, any
//   command without a sheet parent) have the default handling.
// - WM_DESTROY destroys the menu, then the tab control's default handling.
// - AttachToSheet(sheet) makes a control on the heap that takes over the sheet's tab control,
//   turns on TCS_HOTTRACK and deletes itself when the tab control's window goes; null when the
//   sheet has no tab control or it cannot be taken over.
#pragma once

#include "afx/menu.h"
#include "afx/treectrl.h"

class CPropertySheet;

class CTabCtrlEx : public CTabCtrl {
    DECLARE_DYNAMIC(CTabCtrlEx)

public:
    static constexpr UINT kMultiLineCommand = 3000;
    static constexpr UINT kSingleLineCommand = 3001;
    static constexpr UINT kPageCommand = 3002;

    CTabCtrlEx() = default;
    ~CTabCtrlEx() override;

    static CTabCtrlEx* AttachToSheet(CPropertySheet* sheet);

    // The menu of the last context menu (null before the first and after WM_DESTROY).
    HMENU GetPageMenu() const { return m_menu.GetSafeHmenu(); }
    // Whether some tabs do not show: several rows, or the scroll arrows shown.
    BOOL HasHiddenTabs() const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void PostNcDestroy() override;

private:
    CPropertySheet* GetParentSheet() const;
    void ShowPageMenu(POINT point);
    BOOL OnPageCommand(UINT id);

    CMenu m_menu;
    bool m_bAutoDelete = false;
};
