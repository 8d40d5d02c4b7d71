// The framework's buttons: each joins the platform's button window class with the control
// interface (control.h).
//
// - CButtonCtrl: the base of the plain buttons. Its tool-tip switch is on, so the prompt is
//   also the button's tool tip. Focus gained runs the default and then ShowPrompt, focus lost
//   HidePrompt and then the default, WM_CONTEXTMENU goes to ShowContextMenu, and the mouse
//   messages reach the tool tip before the button's pre-translation.
// - CPushButton: Create passes the style unchanged. CCheckBox adds BS_AUTOCHECKBOX and
//   CRadioButton BS_AUTORADIOBUTTON to the style Create is given (whatever type it names).
// - CAppButton: a push button that can carry an icon. SetIcon makes the icon the button's
//   image (BM_SETIMAGE, IMAGE_ICON) and answers the previous one; GetIcon answers it
//   (BM_GETIMAGE); null without a window. It owns an image list, empty until its owner fills
//   it, released with the button.
// - SubclassAppButton(id, parent, icon): a new CAppButton bound to the parent's item `id`
//   that deletes itself with its window. With an icon the caption is cleared, BS_ICON added
//   and the icon set. FALSE, and nothing left behind, when there is no such item or it is
//   bound to an object already.
// - CArrowMenuButton: the platform's menu button whose drop-down is the control's context
//   menu (ShowContextMenu: the menu resource of the context menu id, its commands sent to the
//   command target). Its own drop-down menu, empty and owned, is the platform menu the button
//   holds (m_hMenu), so clicks, Space, Enter and Down open the drop-down. The drop-down shows
//   at the window rectangle's top-right corner with m_bRightArrow, else its bottom-left;
//   m_bStayPressed keeps the button pushed while it is open; afterwards the button is
//   released (not pushed, mouse capture let go) whether a menu showed or not. With the
//   default drop-down flag set it is the platform's menu button (its own menu, m_hMenu,
//   answered by BN_CLICKED). It routes no focus or context-menu messages and relays nothing
//   to a tool tip.
//
// The window part's button state (CButton::GetState / SetState) and the control's state word
// (CVisual::GetState / SetState) share their names: callers name the one they mean.
#pragma once

#include "afx/controls.h"
#include "afx/imagelist.h"
#include "afx/menu.h"
#include "afx/menubutton.h"
#include "framework/controls/control.h"

class CButtonCtrl : public CWndControl<CButton, CControl, kRouteFocus | kRouteContextMenu> {
public:
    CButtonCtrl();
};

class CPushButton : public CButtonCtrl {
public:
    BOOL Create(LPCTSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id) override;
};

class CCheckBox : public CButtonCtrl {
public:
    BOOL Create(LPCTSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id) override;
};

class CRadioButton : public CButtonCtrl {
public:
    BOOL Create(LPCTSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id) override;
};

class CAppButton : public CPushButton {
public:
    virtual HICON SetIcon(HICON icon);
    virtual HICON GetIcon();
    CImageList& GetImageList() { return m_imageList; }

private:
    CImageList m_imageList;
};

BOOL SubclassAppButton(UINT id, CWnd* parent, HICON icon);

class CArrowMenuButton : public CWndControl<CMFCMenuButton, CControl> {
public:
    CArrowMenuButton();
    ~CArrowMenuButton() override;

    BOOL GetDefaultDropDown() const { return m_defaultDropDown; }
    void SetDefaultDropDown(BOOL on) { m_defaultDropDown = on; }
    CMenu& GetDropDownMenu() { return m_dropDownMenu; }
    BOOL IsDropDownShowing() const { return m_dropDownShowing; }

    // The platform button's own pre-translation: nothing goes to a tool tip.
    BOOL PreTranslateMessage(MSG* message) override { return CMFCMenuButton::PreTranslateMessage(message); }

protected:
    void OnShowMenu() override;

private:
    CMenu m_dropDownMenu;
    BOOL m_defaultDropDown = FALSE;
    BOOL m_dropDownShowing = FALSE;
};
