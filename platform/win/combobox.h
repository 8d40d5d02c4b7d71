// Combo boxes (class "ComboBox", built in like "Edit"). Headless: the list is kept, nothing
// is drawn and nothing drops down; the window text is the selected entry's text (empty when
// nothing is selected).
//
// Contract, as far as the system uses it:
// - CB_ADDSTRING (lParam text): appends the text, or with CBS_SORT inserts it before the
//   first entry that compares greater ignoring case; answers its index (CB_ERR for no text).
// - CB_RESETCONTENT: empties the list and the selection.
// - CB_GETCOUNT: the number of entries. CB_GETCURSEL: the selected index or CB_ERR.
// - CB_SETCURSEL (wParam index): selects it; -1 or an index out of range clears the selection
//   (answering CB_ERR).
// - CB_GETLBTEXTLEN (wParam index) / CB_GETLBTEXT (wParam index, lParam buffer big enough):
//   the entry's length / text (copied with its terminator); CB_ERR for an index out of range.
// - CB_SELECTSTRING (wParam start, lParam prefix): selects the first entry after `start`
//   (-1: from the beginning; the search wraps round) that begins with the prefix, ignoring
//   case, and answers its index; CB_ERR and the selection unchanged when none does.
// - CB_SHOWDROPDOWN (wParam TRUE) stands for the user opening the list: the parent gets
//   WM_COMMAND with CBN_DROPDOWN (and may refill the list then); wParam FALSE does nothing.
// - The list lives until WM_NCDESTROY.
#pragma once

#include "base/wintypes.h"
#include "win/message.h"

#define CB_ERR (-1)
#define CB_ERRSPACE (-2)

#define CBS_SIMPLE 0x0001L
#define CBS_DROPDOWN 0x0002L
#define CBS_DROPDOWNLIST 0x0003L
#define CBS_AUTOHSCROLL 0x0040L
#define CBS_SORT 0x0100L

#define CB_GETLBTEXT 0x0148
#define CB_GETLBTEXTLEN 0x0149
#define CB_ADDSTRING 0x0143
#define CB_GETCOUNT 0x0146
#define CB_GETCURSEL 0x0147
#define CB_RESETCONTENT 0x014B
#define CB_SELECTSTRING 0x014D
#define CB_SETCURSEL 0x014E
#define CB_SHOWDROPDOWN 0x014F

#define CBN_SELCHANGE 1
#define CBN_DROPDOWN 7
