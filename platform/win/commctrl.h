// Common controls of the window layer, as far as the system uses them.
//
// Progress bar (class PROGRESS_CLASS, "msctls_progress32", built in like "Edit"): keeps a
// range (0..100 at creation) and a position (0), clamped into the range. Headless: nothing
// is drawn.
// - PBM_SETRANGE (lParam: MAKELPARAM(low, high), 16-bit each) and PBM_SETRANGE32 (wParam
//   low, lParam high) set the range and clamp the position; PBM_SETRANGE answers the old
//   range as MAKELPARAM(low, high).
// - PBM_SETPOS sets the position (clamped) and answers the old one; PBM_GETPOS answers it.
// - PBM_GETRANGE (wParam TRUE: the low end, FALSE: the high end; lParam a PBRANGE* or null)
//   answers that end and fills the PBRANGE when given.
#pragma once

#include "base/wintypes.h"
#include "win/message.h"
#include "win/window.h"

#define PROGRESS_CLASSW L"msctls_progress32"
#define PROGRESS_CLASS PROGRESS_CLASSW

#define PBS_SMOOTH 0x01
#define PBS_VERTICAL 0x04

#define PBM_SETRANGE (WM_USER + 1)
#define PBM_SETPOS (WM_USER + 2)
#define PBM_SETRANGE32 (WM_USER + 6)
#define PBM_GETRANGE (WM_USER + 7)
#define PBM_GETPOS (WM_USER + 8)

struct PBRANGE {
    int iLow;
    int iHigh;
};
typedef PBRANGE* PPBRANGE;

// An item of a tree control.
struct _TREEITEM;
typedef _TREEITEM* HTREEITEM;

// Up-down control (UPDOWN_CLASS, "msctls_updown32", built in). Keeps a range (100..0 at
// creation, as the platform's: "up" moves towards the second number), a position and a
// buddy window.
// - UDM_SETRANGE (lParam MAKELONG(upper, lower)), UDM_SETRANGE32 (wParam lower, lParam
//   upper), UDM_GETRANGE (answers MAKELONG(upper, lower)), UDM_GETRANGE32 (wParam int* lower,
//   lParam int* upper); UDM_SETPOS / UDM_SETPOS32 clamp the position, answer the old one and
//   update the buddy's text with UDS_SETBUDDYINT ("1,234" unless UDS_NOTHOUSANDS);
//   UDM_GETPOS / UDM_GETPOS32 first read the buddy's number (UDS_SETBUDDYINT): UDM_GETPOS
//   answers MAKELONG(position, TRUE when the buddy's text is not a number), UDM_GETPOS32
//   fills its BOOL* the same way.
// - UDM_SETBUDDY (answers the old buddy) / UDM_GETBUDDY; UDS_AUTOBUDDY takes the previous
//   sibling at creation. UDS_ALIGNRIGHT / UDS_ALIGNLEFT put the control inside the buddy's
//   right / left edge, the buddy narrowed by the control's width. UDS_ARROWKEYS makes the
//   buddy's up and down arrow keys step the control.
// - A step (a button-down on the upper half (vertical; the right half with UDS_HORZ) for
//   "up", the lower for "down", or an arrow key of the buddy) sends the parent WM_NOTIFY
//   UDN_DELTAPOS (NMUPDOWN: the position and the delta); a non-zero answer refuses it.
//   Otherwise the position moves (UDS_WRAP wraps round at the ends, else it stops there),
//   the buddy's text follows and the parent gets WM_VSCROLL (WM_HSCROLL with UDS_HORZ)
//   SB_THUMBPOSITION with the position and the control in lParam.
#define UPDOWN_CLASSW L"msctls_updown32"
#define UPDOWN_CLASS UPDOWN_CLASSW
#define UDS_WRAP 0x0001
#define UDS_SETBUDDYINT 0x0002
#define UDS_ALIGNRIGHT 0x0004
#define UDS_ALIGNLEFT 0x0008
#define UDS_AUTOBUDDY 0x0010
#define UDS_ARROWKEYS 0x0020
#define UDS_HORZ 0x0040
#define UDS_NOTHOUSANDS 0x0080
#define UDM_SETRANGE (WM_USER + 101)
#define UDM_GETRANGE (WM_USER + 102)
#define UDM_SETPOS (WM_USER + 103)
#define UDM_GETPOS (WM_USER + 104)
#define UDM_SETBUDDY (WM_USER + 105)
#define UDM_GETBUDDY (WM_USER + 106)
#define UDM_SETRANGE32 (WM_USER + 111)
#define UDM_GETRANGE32 (WM_USER + 112)
#define UDM_SETPOS32 (WM_USER + 113)
#define UDM_GETPOS32 (WM_USER + 114)
#define UDN_FIRST (0U - 721U)
#define UDN_DELTAPOS (UDN_FIRST - 1)

struct NMUPDOWN {
    NMHDR hdr;
    int iPos;
    int iDelta;
};
typedef NMUPDOWN* LPNMUPDOWN;

// Trackbar (TRACKBAR_CLASS, "msctls_trackbar32", built in): a range (0..100), a position
// clamped into it, a line size (1) and a page size (20).
// - TBM_SETRANGE (lParam MAKELONG(min, max)), TBM_SETRANGEMIN / TBM_SETRANGEMAX (lParam),
//   TBM_GETRANGEMIN / TBM_GETRANGEMAX, TBM_SETPOS (lParam) / TBM_GETPOS, TBM_SETLINESIZE /
//   TBM_GETLINESIZE and TBM_SETPAGESIZE / TBM_GETPAGESIZE (the setters answer the old size).
// - The user's keys (arrows: a line, Page Up/Down: a page, Home/End: the ends) move the
//   position and send the parent WM_HSCROLL (WM_VSCROLL with TBS_VERT) with TB_LINEUP /
//   TB_LINEDOWN / TB_PAGEUP / TB_PAGEDOWN / TB_TOP / TB_BOTTOM, then TB_ENDTRACK; lParam is
//   the trackbar. Messages never notify.
#define TRACKBAR_CLASSW L"msctls_trackbar32"
#define TRACKBAR_CLASS TRACKBAR_CLASSW
#define TBS_HORZ 0x0000
#define TBS_VERT 0x0002
#define TBM_GETPOS (WM_USER)
#define TBM_GETRANGEMIN (WM_USER + 1)
#define TBM_GETRANGEMAX (WM_USER + 2)
#define TBM_SETPOS (WM_USER + 5)
#define TBM_SETRANGE (WM_USER + 6)
#define TBM_SETRANGEMIN (WM_USER + 7)
#define TBM_SETRANGEMAX (WM_USER + 8)
#define TBM_SETPAGESIZE (WM_USER + 21)
#define TBM_GETPAGESIZE (WM_USER + 22)
#define TBM_SETLINESIZE (WM_USER + 23)
#define TBM_GETLINESIZE (WM_USER + 24)
#define TB_LINEUP 0
#define TB_LINEDOWN 1
#define TB_PAGEUP 2
#define TB_PAGEDOWN 3
#define TB_THUMBPOSITION 4
#define TB_THUMBTRACK 5
#define TB_TOP 6
#define TB_BOTTOM 7
#define TB_ENDTRACK 8

// List view and header control (win/listview.h, win/header.h).
#include "win/imagelist.h"
#include "win/listview.h"
// Tree view (win/treeview.h) and tab control (win/tabctrl.h).
#include "win/tabctrl.h"
#include "win/treeview.h"
