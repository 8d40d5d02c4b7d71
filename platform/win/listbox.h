// List boxes (class "ListBox", built in; "ComboLBox" is the same control as the list of a
// combo box). Headless: the entries, their data, the selection, the caret and the top
// index are kept; nothing is drawn. Entries are kListItemHeight pixels high (owner-drawn
// fixed lists: what the owner answers to WM_MEASUREITEM at creation).
//
// Contract:
// - LB_ADDSTRING (lParam text) appends, or with LBS_SORT inserts before the first entry
//   that compares greater ignoring case; LB_INSERTSTRING (wParam index, -1 the end) inserts
//   there; both answer the index, LB_ERR for a null text or an index past the end. An
//   owner-drawn list without LBS_HASSTRINGS takes lParam as the entry's data (no text, no
//   sorting). LB_DELETESTRING answers the count left; LB_RESETCONTENT empties the list.
// - LB_GETTEXT (wParam index, lParam a buffer big enough) / LB_GETTEXTLEN; LB_GETITEMDATA /
//   LB_SETITEMDATA; LB_GETCOUNT. Indexes out of range answer LB_ERR.
// - Single selection: LB_SETCURSEL (-1 or out of range: no selection, LB_ERR),
//   LB_GETCURSEL (LB_ERR for none), LB_SELECTSTRING (wParam start, lParam prefix: selects
//   the first entry after `start` (-1: from the beginning; wrapping round) beginning with
//   the prefix, ignoring case; LB_ERR and the selection kept when none does).
// - LBS_MULTIPLESEL / LBS_EXTENDEDSEL: LB_SETSEL (wParam TRUE/FALSE, lParam index or -1 for
//   all), LB_GETSEL, LB_GETSELCOUNT, LB_GETSELITEMS (wParam room, lParam int buffer),
//   LB_SELITEMRANGE; LB_GETCURSEL answers the caret. LB_SETCURSEL and LB_SELECTSTRING
//   answer LB_ERR; LB_GETSELCOUNT and LB_GETSELITEMS answer LB_ERR in single selection.
// - LB_FINDSTRING (prefix) and LB_FINDSTRINGEXACT (whole text) search like LB_SELECTSTRING
//   without selecting (owner-drawn lists without strings compare the data).
// - LB_SETTOPINDEX / LB_GETTOPINDEX, LB_SETHORIZONTALEXTENT / LB_GETHORIZONTALEXTENT,
//   LB_SETTABSTOPS (dialog units; answers TRUE), LB_GETITEMHEIGHT / LB_SETITEMHEIGHT,
//   LB_GETITEMRECT (rows from the top index), LB_ITEMFROMPOINT, LB_SETCARETINDEX /
//   LB_GETCARETINDEX, LB_INITSTORAGE (answers the count plus the items asked for).
// - Scrolling moves the top index (the list's scroll position), never past the last row
//   that still fills the list (and never back from a top set further): WM_VSCROLL with
//   SB_LINEUP / SB_LINEDOWN (a row), SB_PAGEUP / SB_PAGEDOWN (the rows shown), SB_TOP,
//   SB_BOTTOM, SB_THUMBTRACK / SB_THUMBPOSITION (the row in the high word); WM_MOUSEWHEEL
//   three rows a notch (WHEEL_DELTA of the high word; forward scrolls up).
// - The user: a button-down on an entry takes the focus (LBN_SETFOCUS) and selects it
//   (single: that entry; LBS_MULTIPLESEL: toggles it; LBS_EXTENDEDSEL: that entry alone,
//   with Ctrl toggled, with Shift the range from the anchor); the button-up then sends
//   LBN_SELCHANGE. A double click sends LBN_DBLCLK. VK_UP/VK_DOWN/VK_HOME/VK_END/VK_PRIOR/
//   VK_NEXT move the selection (LBN_SELCHANGE when it changed); Space toggles the caret
//   entry of a multiple-selection list; a typed character selects the next entry that
//   begins with it. LBN_SELCHANGE and LBN_DBLCLK need LBS_NOTIFY; LBN_SETFOCUS and
//   LBN_KILLFOCUS are always sent. Messages never notify.
// - WM_GETDLGCODE answers DLGC_WANTARROWS|DLGC_WANTCHARS.
#pragma once

#include "win/button.h"
#include "win/window.h"

#define LB_OKAY 0
#define LB_ERR (-1)
#define LB_ERRSPACE (-2)

#define LBS_NOTIFY 0x0001L
#define LBS_SORT 0x0002L
#define LBS_NOREDRAW 0x0004L
#define LBS_MULTIPLESEL 0x0008L
#define LBS_OWNERDRAWFIXED 0x0010L
#define LBS_OWNERDRAWVARIABLE 0x0020L
#define LBS_HASSTRINGS 0x0040L
#define LBS_USETABSTOPS 0x0080L
#define LBS_NOINTEGRALHEIGHT 0x0100L
#define LBS_WANTKEYBOARDINPUT 0x0400L
#define LBS_EXTENDEDSEL 0x0800L
#define LBS_DISABLENOSCROLL 0x1000L
#define LBS_NOSEL 0x4000L
#define LBS_STANDARD (LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER)

#define LB_ADDSTRING 0x0180
#define LB_INSERTSTRING 0x0181
#define LB_DELETESTRING 0x0182
#define LB_RESETCONTENT 0x0184
#define LB_SETSEL 0x0185
#define LB_SETCURSEL 0x0186
#define LB_GETSEL 0x0187
#define LB_GETCURSEL 0x0188
#define LB_GETTEXT 0x0189
#define LB_GETTEXTLEN 0x018A
#define LB_GETCOUNT 0x018B
#define LB_SELECTSTRING 0x018C
#define LB_GETTOPINDEX 0x018E
#define LB_FINDSTRING 0x018F
#define LB_GETSELCOUNT 0x0190
#define LB_GETSELITEMS 0x0191
#define LB_SETTABSTOPS 0x0192
#define LB_GETHORIZONTALEXTENT 0x0193
#define LB_SETHORIZONTALEXTENT 0x0194
#define LB_SETTOPINDEX 0x0197
#define LB_GETITEMRECT 0x0198
#define LB_GETITEMDATA 0x0199
#define LB_SETITEMDATA 0x019A
#define LB_SELITEMRANGE 0x019B
#define LB_SETCARETINDEX 0x019E
#define LB_GETCARETINDEX 0x019F
#define LB_SETITEMHEIGHT 0x01A0
#define LB_GETITEMHEIGHT 0x01A1
#define LB_FINDSTRINGEXACT 0x01A2
#define LB_INITSTORAGE 0x01A8
#define LB_ITEMFROMPOINT 0x01A9

#define LBN_ERRSPACE (-2)
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2
#define LBN_SELCANCEL 3
#define LBN_SETFOCUS 4
#define LBN_KILLFOCUS 5

// Owner-drawn controls.
#define ODT_MENU 1
#define ODT_LISTBOX 2
#define ODT_COMBOBOX 3
#define ODT_BUTTON 4
#define ODT_STATIC 5

struct MEASUREITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemWidth;
    UINT itemHeight;
    ULONG_PTR itemData;
};
typedef MEASUREITEMSTRUCT* LPMEASUREITEMSTRUCT;

// A drawn entry of an owner-drawn control (WM_DRAWITEM).
struct DRAWITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemAction;
    UINT itemState;
    HWND hwndItem;
    void* hDC;
    RECT rcItem;
    ULONG_PTR itemData;
};
typedef DRAWITEMSTRUCT* LPDRAWITEMSTRUCT;

namespace orv {
// The height of a list entry in pixels.
constexpr int kListItemHeight = 16;
// Check and enabled state of list box entries (the framework's check list box keeps them
// there); false for an index out of range or a window that is not a list box. Null
// pointers leave that part alone.
ORV_PLATFORM_API bool ListBoxEntryFlags(HWND hWnd, int index, int* check, bool* enabled);
ORV_PLATFORM_API bool SetListBoxEntryFlags(HWND hWnd, int index, const int* check, const bool* enabled);
}  // namespace orv
