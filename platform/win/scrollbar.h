// Scroll bar controls (class "ScrollBar", built in), the standard scroll bars of ordinary
// windows (SB_HORZ, SB_VERT: WS_HSCROLL, WS_VSCROLL) and the scroll functions on both.
// Headless: a bar keeps its range, page, position and enabled arrows.
//
// Contract:
// - SetScrollInfo(bar, SB_CTL, info, redraw) sets what fMask names (SIF_RANGE, SIF_PAGE,
//   SIF_POS) and answers the position; the page is cut to the range's size and the position
//   kept within [min, max - max(page - 1, 0)]. GetScrollInfo fills what fMask names (FALSE
//   for a window that is not a scroll bar or another bar kind). SetScrollPos answers the
//   old position; GetScrollPos, SetScrollRange / GetScrollRange. A range of 0..100 at
//   creation, page 0, position 0.
// - Standard bars: a window's SB_HORZ / SB_VERT bar has the same state (0..100 at first). The
//   functions on them answer as on a control (FALSE / 0 with ERROR_INVALID_WINDOW_HANDLE for
//   a window that is not one, ERROR_INVALID_PARAMETER for another bar kind); GetScrollInfo,
//   GetScrollPos and GetScrollRange fail with ERROR_NO_SCROLLBARS for a window that has never
//   had that bar (no style bit, no scroll function called). SetScrollInfo and SetScrollRange
//   show the bar (the style bit) while the range is larger than the page (nMax - nMin >=
//   nPage, or nMax > nMin with no page) and hide it otherwise; with SIF_DISABLENOSCROLL an
//   unneeded bar stays shown with both arrows disabled.
// - ShowScrollBar(window, SB_HORZ / SB_VERT / SB_BOTH / SB_CTL, show): sets or clears the
//   style bits (SB_CTL: shows or hides the control) and answers TRUE.
// - EnableScrollBar(window, bar or SB_BOTH, ESB_*): the disabled arrows of the bar; TRUE when
//   something changed, FALSE when the bar already was so (or on an error).
// - The user on a bar (orv::ScrollBarAction, the driver's way to act as a person on a bar):
//   the owner of the bar (the window itself for SB_HORZ / SB_VERT with lParam 0; the parent of
//   a control with lParam the control) gets WM_HSCROLL / WM_VSCROLL with the code (with
//   SB_THUMBTRACK / SB_THUMBPOSITION the thumb's position in the high word, which
//   GetScrollInfo answers as nTrackPos meanwhile) and then SB_ENDSCROLL. Nothing reaches the
//   owner from a bar that is hidden, disabled, or whose arrow for the code is disabled
//   (line/page up or left: ESB_DISABLE_LTUP; down or right: ESB_DISABLE_RTDN); false then.
//   The bar does not move itself: the owner sets the position.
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
#define SB_BOTH 3

#define ESB_ENABLE_BOTH 0x0000
#define ESB_DISABLE_BOTH 0x0003
#define ESB_DISABLE_LEFT 0x0001
#define ESB_DISABLE_RIGHT 0x0002
#define ESB_DISABLE_UP 0x0001
#define ESB_DISABLE_DOWN 0x0002
#define ESB_DISABLE_LTUP ESB_DISABLE_LEFT
#define ESB_DISABLE_RTDN ESB_DISABLE_RIGHT

#ifndef ERROR_NO_SCROLLBARS
#define ERROR_NO_SCROLLBARS 1447L
#endif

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
ORV_PLATFORM_API BOOL ShowScrollBar(HWND hWnd, int wBar, BOOL bShow);
ORV_PLATFORM_API BOOL EnableScrollBar(HWND hWnd, UINT wSBflags, UINT wArrows);

namespace orv {
// What a person's click or drag on a bar does (see above): hWnd and nBar name the bar as
// the scroll functions do; `thumb` is the thumb's position for SB_THUMBTRACK /
// SB_THUMBPOSITION. False when the bar took nothing.
ORV_PLATFORM_API bool ScrollBarAction(HWND hWnd, int nBar, WORD code, int thumb = 0);
}  // namespace orv
