// CMFCMenuButton: a push button that drops down a menu and reports the item chosen.
//
// - m_hMenu: the menu dropped down (not owned by the button). m_nMenuResult: the command id
//   of the item chosen the last time the menu was shown; 0 when it was dismissed (or when the
//   button was clicked without showing it).
// - A click (mouse button down on the button), or Space, Enter or Down while the button has
//   the focus, shows the menu below the button (to its right
//   with m_bRightArrow) through TrackPopupMenu with TPM_RETURNCMD and the button as owner
//   (win/menu.h: a person at the screen answers it; nobody dismisses it). When an item was
//   chosen its parent then gets WM_COMMAND BN_CLICKED from the button with m_nMenuResult set;
//   a dismissed menu sends nothing. m_bStayPressed keeps the button pushed (BM_GETSTATE
//   BST_PUSHED) while the menu is open. Without a menu it is a plain push button (BN_CLICKED
//   with m_nMenuResult 0); disabled it does nothing.
//   In a dialog the button asks for Enter and Down (WM_GETDLGCODE) while it has a menu, so
//   the dialog's keyboard handling leaves those keys to it.
// - m_bDefaultClick: a click on the button outside its arrow part (the right kArrowWidth
//   pixels) is a plain button click: BN_CLICKED with m_nMenuResult 0, no menu.
// - m_bOSMenu is kept for callers that set it; every menu is the platform's popup menu.
// - SizeToContent(bCalcOnly) answers the size the caption needs (its text extent in the
//   button's font, kMarginX on each side, kMarginY above and below) plus the arrow's width;
//   unless bCalcOnly the button takes that size (its position stays).
// - Painting: after the button's face the arrow part shows a small solid triangle, pointing
//   down (right with m_bRightArrow), in the button text's colour (grey while disabled).
#pragma once

#include "afx/controls.h"

class ORV_PLATFORM_API CMFCMenuButton : public CButton {
    DECLARE_DYNCREATE(CMFCMenuButton)
public:
    static constexpr int kArrowWidth = 14;
    static constexpr int kMarginX = 6;
    static constexpr int kMarginY = 4;

    CMFCMenuButton();
    ~CMFCMenuButton() override;

    virtual SIZE SizeToContent(BOOL bCalcOnly = FALSE);

    HMENU m_hMenu = nullptr;
    int m_nMenuResult = 0;
    BOOL m_bOSMenu = TRUE;
    BOOL m_bRightArrow = FALSE;
    BOOL m_bStayPressed = FALSE;
    BOOL m_bDefaultClick = FALSE;

protected:
    // Shows the menu and reports the choice (see above).
    virtual void OnShowMenu();
    LRESULT OnLButtonDownMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnLButtonUpMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnKeyDownMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnGetDlgCodeMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnPaintMessage(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    bool m_plainClick = false;  // the press under way is a plain button click
    bool m_menuShown = false;   // the menu is open
};
