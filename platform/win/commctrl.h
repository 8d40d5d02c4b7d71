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
