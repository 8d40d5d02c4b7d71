// Combo boxes (class "ComboBox", built in like "Edit"). Headless: nothing is drawn. The
// entries live in the combo's list, a list box of class "ComboLBox": a hidden top-level
// window shown while the list is dropped (CBS_DROPDOWN, CBS_DROPDOWNLIST), or a child with
// the id 1000 (CBS_SIMPLE). CBS_DROPDOWN and CBS_SIMPLE combos have an edit child with the
// id 1001 that holds the text; a drop-down list's text is its selected entry's.
//
// Contract, as far as the system uses it:
// - CB_ADDSTRING (lParam text): appends the text, or with CBS_SORT inserts it before the
//   first entry that compares greater ignoring case; CB_INSERTSTRING (wParam index, -1 the
//   end); both answer the index (CB_ERR for no text or an index past the end).
//   CB_DELETESTRING answers the count left. CB_RESETCONTENT empties the list and the
//   selection. CB_GETCOUNT, CB_GETITEMDATA / CB_SETITEMDATA, CB_INITSTORAGE.
// - CB_GETCURSEL: the selected index or CB_ERR. CB_SETCURSEL (wParam index): selects it;
//   -1 or an index out of range clears the selection (answering CB_ERR).
// - CB_GETLBTEXTLEN (wParam index) / CB_GETLBTEXT (wParam index, lParam buffer big enough):
//   the entry's length / text (copied with its terminator); CB_ERR for an index out of range.
// - CB_SELECTSTRING (wParam start, lParam prefix): selects the first entry after `start`
//   (-1: from the beginning; the search wraps round) that begins with the prefix, ignoring
//   case, and answers its index; CB_ERR and the selection unchanged when none does.
//   CB_FINDSTRING / CB_FINDSTRINGEXACT search the same way without selecting.
// - The window text is the edit's text (CBS_DROPDOWN, CBS_SIMPLE) or the selected entry's;
//   a selection puts the entry's text into the edit.
// - CB_SHOWDROPDOWN (wParam TRUE) opens the list as the user does (below the box's field,
//   ORV_COMBO_FIELD_HEIGHT pixels from its top): the parent gets
//   CBN_DROPDOWN first (and may refill the list then); wParam FALSE closes an open list
//   with CBN_CLOSEUP. CB_GETDROPPEDSTATE tells whether it is open;
//   CB_GETDROPPEDCONTROLRECT (lParam RECT*) answers the window rectangle of the combo with
//   the height it was created with (the open list's height); CB_SETDROPPEDWIDTH /
//   CB_GETDROPPEDWIDTH. CBS_SIMPLE lists are never dropped.
// - The user: F4 (or, with the extended interface of CB_SETEXTENDEDUI, the down arrow)
//   opens and closes the list, so does a click (a closed drop-down combo with an edit opens
//   only on a click on its button, the right 16 pixels; a click on the edit part leaves it
//   closed); while it is closed the up and down arrows change the
//   selection (CBN_SELCHANGE). While it is open: the arrows move the selection
//   (CBN_SELCHANGE), Enter closes it keeping the choice (CBN_SELENDOK, CBN_CLOSEUP), Escape
//   closes it (CBN_SELENDCANCEL, CBN_CLOSEUP); a click on an entry of the open list selects
//   it and closes the list (CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP). The focus leaving
//   an open list closes it (CBN_SELENDCANCEL, CBN_CLOSEUP) before CBN_KILLFOCUS. A typed
//   character in a drop-down list selects the next entry that begins with it.
// - Typing into the edit sends CBN_EDITUPDATE then CBN_EDITCHANGE; the focus arriving
//   (on the combo or its edit) and leaving send CBN_SETFOCUS and CBN_KILLFOCUS.
// - CB_LIMITTEXT, CB_GETEDITSEL / CB_SETEDITSEL act on the edit (CB_ERR without one);
//   CB_SETTOPINDEX / CB_GETTOPINDEX, CB_SETITEMHEIGHT / CB_GETITEMHEIGHT on the list.
// - WM_GETDLGCODE answers DLGC_WANTARROWS|DLGC_WANTCHARS, with DLGC_WANTMESSAGE while the
//   list is open (Enter and Escape belong to the list then).
// - CB_GETCOMBOBOXINFO (lParam COMBOBOXINFO* with cbSize set) / GetComboBoxInfo: the combo,
//   its edit (null for a drop-down list) and its list window; FALSE for a wrong size.
// - WM_MOUSEWHEEL on an open list scrolls the list (win/listbox.h); a closed one ignores it.
// - The list and the edit live until the combo's WM_NCDESTROY.
#pragma once

#include "base/wintypes.h"
#include "win/message.h"

#define CB_OKAY 0
#define CB_ERR (-1)
#define CB_ERRSPACE (-2)

#define CBS_SIMPLE 0x0001L
#define CBS_DROPDOWN 0x0002L
#define CBS_DROPDOWNLIST 0x0003L
#define CBS_OWNERDRAWFIXED 0x0010L
#define CBS_AUTOHSCROLL 0x0040L
#define CBS_SORT 0x0100L
#define CBS_HASSTRINGS 0x0200L
#define CBS_NOINTEGRALHEIGHT 0x0400L

#define CB_GETEDITSEL 0x0140
#define CB_LIMITTEXT 0x0141
#define CB_SETEDITSEL 0x0142
#define CB_ADDSTRING 0x0143
#define CB_DELETESTRING 0x0144
#define CB_GETCOUNT 0x0146
#define CB_GETCURSEL 0x0147
#define CB_GETLBTEXT 0x0148
#define CB_GETLBTEXTLEN 0x0149
#define CB_INSERTSTRING 0x014A
#define CB_RESETCONTENT 0x014B
#define CB_FINDSTRING 0x014C
#define CB_SELECTSTRING 0x014D
#define CB_SETCURSEL 0x014E
#define CB_SHOWDROPDOWN 0x014F
#define CB_GETITEMDATA 0x0150
#define CB_SETITEMDATA 0x0151
#define CB_GETDROPPEDCONTROLRECT 0x0152
#define CB_SETITEMHEIGHT 0x0153
#define CB_GETITEMHEIGHT 0x0154
#define CB_SETEXTENDEDUI 0x0155
#define CB_GETEXTENDEDUI 0x0156
#define CB_GETDROPPEDSTATE 0x0157
#define CB_FINDSTRINGEXACT 0x0158
#define CB_GETTOPINDEX 0x015B
#define CB_SETTOPINDEX 0x015C
#define CB_GETDROPPEDWIDTH 0x015F
#define CB_SETDROPPEDWIDTH 0x0160
#define CB_INITSTORAGE 0x0161
#define CB_GETCOMBOBOXINFO 0x0164

#define CBN_ERRSPACE (-1)
#define CBN_SELCHANGE 1
#define CBN_DBLCLK 2
#define CBN_SETFOCUS 3
#define CBN_KILLFOCUS 4
#define CBN_EDITCHANGE 5
#define CBN_EDITUPDATE 6
#define CBN_DROPDOWN 7
#define CBN_CLOSEUP 8
#define CBN_SELENDOK 9
#define CBN_SELENDCANCEL 10

// The height of the box's field (its text and button); an open list starts below it.
#define ORV_COMBO_FIELD_HEIGHT 22
// Ids of a combo box's children.
#define ORV_COMBO_LIST_ID 1000
#define ORV_COMBO_EDIT_ID 1001

struct COMBOBOXINFO {
    DWORD cbSize;
    RECT rcItem;
    RECT rcButton;
    DWORD stateButton;
    HWND hwndCombo;
    HWND hwndItem;
    HWND hwndList;
};
typedef COMBOBOXINFO* PCOMBOBOXINFO;

ORV_PLATFORM_API BOOL GetComboBoxInfo(HWND hwndCombo, PCOMBOBOXINFO info);
