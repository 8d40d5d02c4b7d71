// Tab control (WC_TABCONTROL, "SysTabControl32", built in). Headless: the tabs (text, image,
// data, state), the selection, the focus tab and the first tab shown are kept; nothing is
// drawn. Geometry: a tab is kTabHeight pixels high and as wide as its text's extent plus
// 2 * kTabPad (plus kTabImageWidth when an image list is set and the tab has an image);
// TCS_FIXEDWIDTH tabs all take the widest one's width.
//
// Contract:
// - TCM_INSERTITEMW (wParam index, lParam TCITEMW) inserts at the index (past the end:
//   appends) and answers it, -1 for a negative index or no item. TCM_DELETEITEM answers
//   FALSE for an index out of range; deleting the selected tab leaves no selection.
//   TCM_DELETEALLITEMS. TCM_GETITEMCOUNT. TCM_GETITEMW / TCM_SETITEMW (TCIF_TEXT, TCIF_IMAGE,
//   TCIF_PARAM, TCIF_STATE under dwStateMask) answer FALSE for an index out of range.
// - TCM_GETCURSEL (-1: none); TCM_SETCURSEL answers the previous selection, or -1 and leaves
//   the selection for an index out of range; it sends nothing. TCM_GETCURFOCUS /
//   TCM_SETCURFOCUS (the focus follows the selection).
// - Single line (no TCS_MULTILINE): the tabs lie side by side from the first tab shown. When
//   they are wider than the control, an up-down control (UDS_HORZ, id 1) appears at the
//   right end as the tabs' scroll arrows; its steps choose the first tab shown. It is hidden
//   again when the tabs fit (checked on every change and whenever the layout is read, as
//   resizing a window sends nothing). TCS_MULTILINE: the tabs wrap into rows as wide as the control;
//   TCM_GETROWCOUNT answers the number of rows (1 for a single line).
// - TCM_GETITEMRECT (wParam index, lParam RECT) in client coordinates (a tab scrolled out of
//   a single line lies left of 0); TCM_HITTEST (TCHITTESTINFO) answers the tab under the
//   point or -1 (flags TCHT_ONITEM or TCHT_NOWHERE). TCM_ADJUSTRECT (wParam FALSE: window to
//   display area, TRUE: display area to window) takes off (or adds) the rows of tabs above
//   and a border of kTabBorder on the other sides.
// - TCM_SETIMAGELIST answers the old list; TCM_GETIMAGELIST. TCM_SETITEMSIZE (lParam
//   MAKELPARAM(width, height): the width of TCS_FIXEDWIDTH tabs) answers the old size.
// - The user: a button-down on a tab other than the selected one sends TCN_SELCHANGING; a
//   non-zero answer keeps the selection, else the tab becomes selected and TCN_SELCHANGE
//   follows; the button-up sends NM_CLICK. Left / Right send TCN_KEYDOWN and then select the
//   tab beside the selected one the same way. WM_GETDLGCODE answers DLGC_WANTARROWS.
#pragma once

#include "base/wintypes.h"
#include "win/message.h"
#include "win/treeview.h"
#include "win/window.h"

#define WC_TABCONTROLW L"SysTabControl32"
#define WC_TABCONTROL WC_TABCONTROLW

#define TCS_SCROLLOPPOSITE 0x0001
#define TCS_BOTTOM 0x0002
#define TCS_RIGHT 0x0002
#define TCS_MULTISELECT 0x0004
#define TCS_FLATBUTTONS 0x0008
#define TCS_FORCEICONLEFT 0x0010
#define TCS_FORCELABELLEFT 0x0020
#define TCS_HOTTRACK 0x0040
#define TCS_VERTICAL 0x0080
#define TCS_TABS 0x0000
#define TCS_BUTTONS 0x0100
#define TCS_SINGLELINE 0x0000
#define TCS_MULTILINE 0x0200
#define TCS_RIGHTJUSTIFY 0x0000
#define TCS_FIXEDWIDTH 0x0400
#define TCS_RAGGEDRIGHT 0x0800
#define TCS_FOCUSONBUTTONDOWN 0x1000
#define TCS_OWNERDRAWFIXED 0x2000
#define TCS_TOOLTIPS 0x4000
#define TCS_FOCUSNEVER 0x8000

#define TCIF_TEXT 0x0001
#define TCIF_IMAGE 0x0002
#define TCIF_RTLREADING 0x0004
#define TCIF_PARAM 0x0008
#define TCIF_STATE 0x0010
#define TCIS_BUTTONPRESSED 0x0001
#define TCIS_HIGHLIGHTED 0x0002

#define TCHT_NOWHERE 0x0001
#define TCHT_ONITEMICON 0x0002
#define TCHT_ONITEMLABEL 0x0004
#define TCHT_ONITEM (TCHT_ONITEMICON | TCHT_ONITEMLABEL)

#define TCM_FIRST 0x1300
#define TCM_GETIMAGELIST (TCM_FIRST + 2)
#define TCM_SETIMAGELIST (TCM_FIRST + 3)
#define TCM_GETITEMCOUNT (TCM_FIRST + 4)
#define TCM_DELETEITEM (TCM_FIRST + 8)
#define TCM_DELETEALLITEMS (TCM_FIRST + 9)
#define TCM_GETITEMRECT (TCM_FIRST + 10)
#define TCM_GETCURSEL (TCM_FIRST + 11)
#define TCM_SETCURSEL (TCM_FIRST + 12)
#define TCM_HITTEST (TCM_FIRST + 13)
#define TCM_ADJUSTRECT (TCM_FIRST + 40)
#define TCM_SETITEMSIZE (TCM_FIRST + 41)
#define TCM_GETROWCOUNT (TCM_FIRST + 44)
#define TCM_GETCURFOCUS (TCM_FIRST + 47)
#define TCM_SETCURFOCUS (TCM_FIRST + 48)
#define TCM_GETITEMW (TCM_FIRST + 60)
#define TCM_SETITEMW (TCM_FIRST + 61)
#define TCM_INSERTITEMW (TCM_FIRST + 62)
#define TCM_GETITEM TCM_GETITEMW
#define TCM_SETITEM TCM_SETITEMW
#define TCM_INSERTITEM TCM_INSERTITEMW

#define TCN_FIRST (0U - 550U)
#define TCN_KEYDOWN (TCN_FIRST - 0)
#define TCN_SELCHANGE (TCN_FIRST - 1)
#define TCN_SELCHANGING (TCN_FIRST - 2)

struct TCITEMW {
    UINT mask;
    DWORD dwState;
    DWORD dwStateMask;
    LPWSTR pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
};
typedef TCITEMW* LPTCITEMW;
typedef TCITEMW TCITEM;
typedef TCITEMW* LPTCITEM;

struct TCHITTESTINFO {
    POINT pt;
    UINT flags;
};
typedef TCHITTESTINFO* LPTCHITTESTINFO;

#pragma pack(push, 1)
struct NMTCKEYDOWN {
    NMHDR hdr;
    WORD wVKey;
    UINT flags;
};
#pragma pack(pop)

namespace orv {
constexpr int kTabHeight = 20;
constexpr int kTabPad = 6;
constexpr int kTabImageWidth = 16;
constexpr int kTabBorder = 2;
// The width of the scroll arrows of a single-line tab control.
constexpr int kTabArrowsWidth = 32;
}  // namespace orv
