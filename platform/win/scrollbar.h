// Scroll bar controls (class "ScrollBar", built in) and the scroll functions on them
// (SB_CTL). Headless: the bar keeps its range, page and position.
//
// Contract:
// - SetScrollInfo(bar, SB_CTL, info, redraw) sets what fMask names (SIF_RANGE, SIF_PAGE,
//   SIF_POS) and answers the position; the page is cut to the range's size and the position
//   kept within [min, max - max(page - 1, 0)]. GetScrollInfo fills what fMask names (FALSE
//   for a window that is not a scroll bar or another bar kind). SetScrollPos answers the
//   old position; GetScrollPos, SetScrollRange / GetScrollRange. A range of 0..100 at
//   creation, page 0, position 0.
// - The user: the arrow keys (a line), Page Up / Page Down (a page) and Home / End send the
//   parent WM_VSCROLL (WM_HSCROLL without SBS_VERT) with SB_LINEUP / SB_LINEDOWN /
//   SB_PAGEUP / SB_PAGEDOWN / SB_TOP / SB_BOTTOM and then SB_ENDSCROLL, lParam the bar; the
//   bar does not move itself (the parent sets the position).
#pragma once

#include "win/window.h"

#define SBS_HORZ 0x0000L
#define SBS_VERT 0x0001L

#define SB_HORZ 0
#define SB_VERT 1
#define SB_CTL 2

#define SB_LINEUP 0
#define SB_LINELEFT 0
#define SB_LINEDOWN 1
#define SB_LINERIGHT 1
#define SB_PAGEUP 2
#define SB_PAGELEFT 2
#define SB_PAGEDOWN 3
#define SB_PAGERIGHT 3
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_LEFT 6
#define SB_BOTTOM 7
#define SB_RIGHT 7
#define SB_ENDSCROLL 8

#define SIF_RANGE 0x0001
#define SIF_PAGE 0x0002
#define SIF_POS 0x0004
#define SIF_DISABLENOSCROLL 0x0008
#define SIF_TRACKPOS 0x0010
#define SIF_ALL (SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS)

struct SCROLLINFO {
    UINT cbSize;
    UINT fMask;
    int nMin;
    int nMax;
    UINT nPage;
    int nPos;
    int nTrackPos;
};
typedef SCROLLINFO* LPSCROLLINFO;
typedef const SCROLLINFO* LPCSCROLLINFO;

ORV_PLATFORM_API int SetScrollInfo(HWND hWnd, int nBar, LPCSCROLLINFO lpsi, BOOL redraw);
ORV_PLATFORM_API BOOL GetScrollInfo(HWND hWnd, int nBar, LPSCROLLINFO lpsi);
ORV_PLATFORM_API int SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL redraw);
ORV_PLATFORM_API int GetScrollPos(HWND hWnd, int nBar);
ORV_PLATFORM_API BOOL SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL redraw);
ORV_PLATFORM_API BOOL GetScrollRange(HWND hWnd, int nBar, int* lpMinPos, int* lpMaxPos);
