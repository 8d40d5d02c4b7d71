// Window geometry: screen and client coordinates, the non-client area, the system metrics of
// the one screen, placement, positions changed together, redrawing, scrolling a window's
// contents and the caret.
//
// The screen (the same on every machine, whatever the display of the machine running it):
// 1920 x 1080 pixels at 96 DPI, one monitor, the work area the whole screen (no task bar),
// dialog base units those of the default font (win/textmetrics.h: 6 x 13). GetSystemMetrics:
//   SM_CXSCREEN/SM_CYSCREEN, SM_CXFULLSCREEN/SM_CYFULLSCREEN, SM_CXMAXIMIZED/SM_CYMAXIMIZED,
//   SM_CXVIRTUALSCREEN/SM_CYVIRTUALSCREEN          1920 x 1080 (full screen: less a caption)
//   SM_CXVSCROLL, SM_CYHSCROLL, SM_CXHSCROLL, SM_CYVSCROLL, SM_CYVTHUMB, SM_CXHTHUMB   17
//   SM_CYCAPTION 22, SM_CYSMCAPTION 18, SM_CYMENU 20, SM_CXSIZE/SM_CYSIZE 22
//   SM_CXBORDER/SM_CYBORDER 1, SM_CXEDGE/SM_CYEDGE 2,
//   SM_CXDLGFRAME/SM_CYDLGFRAME (= SM_CXFIXEDFRAME) 3, SM_CXFRAME/SM_CYFRAME (= SM_CXSIZEFRAME) 4
//   SM_CXICON/SM_CYICON 32, SM_CXSMICON/SM_CYSMICON 16, SM_CXCURSOR/SM_CYCURSOR 32
//   SM_CXMIN 136, SM_CYMIN 39, SM_CXMINTRACK 136, SM_CYMINTRACK 39
//   SM_CXDOUBLECLK/SM_CYDOUBLECLK 4, SM_CXDRAG/SM_CYDRAG 4, SM_CXMENUCHECK/SM_CYMENUCHECK 15
//   SM_CMONITORS 1, SM_CMOUSEBUTTONS 3, SM_MOUSEPRESENT 1, SM_SAMEDISPLAYFORMAT 1,
//   SM_SWAPBUTTON 0, SM_REMOTESESSION 0, SM_XVIRTUALSCREEN/SM_YVIRTUALSCREEN 0;
//   every other index 0.
//
// Contract:
// - Rectangles: a top-level window's rectangle is kept in screen coordinates, a child's in its
//   parent's client coordinates (what CreateWindowEx, MoveWindow and SetWindowPos take).
//   GetWindowRect answers screen coordinates for every window; GetClientRect answers
//   (0, 0, width, height) of the client area, never negative.
// - SetWindowPos / MoveWindow tell a window of the calling thread what changed: WM_MOVE
//   (its client origin, in its parent's client coordinates) when it moved, then WM_SIZE
//   (0 restored, 1 minimised, 2 maximised; the client width and height) when its size
//   changed. A window of another thread is not waited for and learns nothing.
// - The non-client area is what WM_NCCALCSIZE leaves outside the client: the window sends it
//   after WM_NCCREATE (before WM_CREATE), when its size changes, with SWP_FRAMECHANGED, and
//   when a style bit of the frame changes (GWL_STYLE / GWL_EXSTYLE, ShowScrollBar). Windows
//   that answer it themselves keep their own frame; a change made by another thread than the
//   window's does not ask the window and gives it the frame of its style. DefWindowProc answers from the style,
//   as AdjustWindowRectEx computes, plus the standard scroll bars:
//     frame on each side: WS_THICKFRAME SM_CXFRAME, else WS_DLGFRAME or WS_EX_DLGMODALFRAME
//     SM_CXDLGFRAME, else WS_BORDER SM_CXBORDER; WS_EX_CLIENTEDGE adds SM_CXEDGE,
//     WS_EX_STATICEDGE SM_CXBORDER (WS_EX_WINDOWEDGE adds nothing);
//     WS_CAPTION (both bits) SM_CYCAPTION above the client; a menu SM_CYMENU (AdjustWindowRect
//     with bMenu); WS_VSCROLL SM_CXVSCROLL on the right and WS_HSCROLL SM_CYHSCROLL at the
//     bottom (not in AdjustWindowRectEx, as on Windows).
//   A dialog ("#32770") created with DS_MODALFRAME gets WS_EX_DLGMODALFRAME. A combo box has no
//   frame of its own (its scroll styles are its list's).
// - ClientToScreen / ScreenToClient move a point by the client origin's screen position;
//   MapWindowPoints(from, to, points, n) (null or the desktop: the screen) answers
//   MAKELONG(dx, dy) of the move (LOWORD the horizontal, HIWORD the vertical offset, each as
//   16 bits) and 0 with the last error set for a bad window; n == 2 moves a RECT's corners.
//   A bad window: FALSE / 0 and ERROR_INVALID_WINDOW_HANDLE.
// - GetWindowPlacement: length must be sizeof(WINDOWPLACEMENT) (else FALSE,
//   ERROR_INVALID_PARAMETER); showCmd SW_SHOWMINIMIZED / SW_SHOWMAXIMIZED / SW_SHOWNORMAL from
//   the state (SW_HIDE for a hidden window), rcNormalPosition the window's rectangle in
//   workspace coordinates (screen coordinates for a top-level window, parent client
//   coordinates for a child: the work area starts at 0, 0). Minimizing or maximizing keeps the
//   rectangle (the normal place is the place). SetWindowPlacement (same length check) moves
//   the window to rcNormalPosition and shows it with showCmd; a round trip gives the same.
// - BeginDeferWindowPos(n) (n >= 0; else null, ERROR_INVALID_PARAMETER) collects
//   DeferWindowPos calls (the same arguments as SetWindowPos; a bad window or a bad handle
//   of the collection frees the collection, answers null, and nothing of it is applied);
//   EndDeferWindowPos applies every collected position in order and frees the collection
//   (FALSE for an unknown collection).
// - Updating: each window keeps the part of its client area waiting to be painted (one
//   rectangle, the bounding box of what was invalidated) and whether it is to be erased.
//   InvalidateRect (null: the client area; null window: every top-level window) adds to it,
//   ValidateRect takes it away, GetUpdateRect reads it. UpdateWindow sends WM_PAINT when
//   something waits (BeginPaint and DefWindowProc's WM_PAINT validate the window; a window
//   that validates nothing gets one WM_PAINT per UpdateWindow). The queue does not make
//   WM_PAINT messages of its own.
// - WM_SETREDRAW FALSE (DefWindowProc) switches the window's redrawing off: invalidating it
//   (alone or through its parent) and updating it do nothing, and what waited is dropped;
//   WM_SETREDRAW TRUE switches it on again without painting (the caller invalidates).
// - RedrawWindow(window, rect, region, flags): RDW_INVALIDATE (with RDW_ERASE: to be erased),
//   RDW_VALIDATE, RDW_ALLCHILDREN (the same for every descendant; RDW_NOCHILDREN: none),
//   RDW_UPDATENOW (then WM_PAINT to each window of the walk that waits, parent first),
//   RDW_ERASENOW (WM_ERASEBKGND to those to be erased), RDW_FRAME / RDW_NOFRAME,
//   RDW_INTERNALPAINT, RDW_NOERASE are accepted. Regions are not kept: a region is taken
//   as the whole client area. Null window: every top-level window.
// - ScrollWindowEx(window, dx, dy, scroll, clip, region, update, flags): the contents move by
//   (dx, dy): with SW_SCROLLCHILDREN every child whose rectangle meets `scroll` (all children
//   when `scroll` is null) moves by the offset; the uncovered strip of the client area
//   (within `scroll`) is invalidated with SW_INVALIDATE (and erased with SW_ERASE) and
//   answered in `update`. Answers SIMPLEREGION (NULLREGION when nothing is uncovered), RGN_ERROR
//   for a bad window. ScrollWindow(window, dx, dy, rect, clip) is ScrollWindowEx with
//   SW_INVALIDATE | SW_ERASE, and SW_SCROLLCHILDREN when `rect` is null.
// - The caret: one per thread. CreateCaret(window, bitmap, width, height) makes it (at 0, 0,
//   hidden), replacing the thread's earlier one; SetCaretPos / GetCaretPos its position in the
//   owner's client coordinates (FALSE without a caret; GetCaretPos then answers 0, 0);
//   ShowCaret / HideCaret count; DestroyCaret removes it (FALSE when there is none). The
//   caret goes when its window is destroyed.
#pragma once

#include "win/window.h"

typedef void* HRGN;
typedef void* HDWP;
typedef void* HBITMAP;

// GetSystemMetrics indexes.
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CYVTHUMB 9
#define SM_CXHTHUMB 10
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CYMENU 15
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17
#define SM_MOUSEPRESENT 19
#define SM_CYVSCROLL 20
#define SM_CXHSCROLL 21
#define SM_SWAPBUTTON 23
#define SM_CXMIN 28
#define SM_CYMIN 29
#define SM_CXSIZE 30
#define SM_CYSIZE 31
#define SM_CXFRAME 32
#define SM_CYFRAME 33
#define SM_CXMINTRACK 34
#define SM_CYMINTRACK 35
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
#define SM_CXFIXEDFRAME SM_CXDLGFRAME
#define SM_CYFIXEDFRAME SM_CYDLGFRAME
#define SM_CXSIZEFRAME SM_CXFRAME
#define SM_CYSIZEFRAME SM_CYFRAME
#define SM_CXEDGE 45
#define SM_CYEDGE 46
#define SM_CXSMICON 49
#define SM_CYSMICON 50
#define SM_CYSMCAPTION 51
#define SM_CXMAXIMIZED 61
#define SM_CYMAXIMIZED 62
#define SM_CXDRAG 68
#define SM_CYDRAG 69
#define SM_CXMENUCHECK 71
#define SM_CYMENUCHECK 72
#define SM_CMOUSEBUTTONS 43
#define SM_XVIRTUALSCREEN 76
#define SM_YVIRTUALSCREEN 77
#define SM_CXVIRTUALSCREEN 78
#define SM_CYVIRTUALSCREEN 79
#define SM_CMONITORS 80
#define SM_SAMEDISPLAYFORMAT 81
#define SM_REMOTESESSION 0x1000

#define WS_EX_STATICEDGE 0x00020000L

// RedrawWindow flags.
#define RDW_INVALIDATE 0x0001
#define RDW_INTERNALPAINT 0x0002
#define RDW_ERASE 0x0004
#define RDW_VALIDATE 0x0008
#define RDW_NOINTERNALPAINT 0x0010
#define RDW_NOERASE 0x0020
#define RDW_NOCHILDREN 0x0040
#define RDW_ALLCHILDREN 0x0080
#define RDW_UPDATENOW 0x0100
#define RDW_ERASENOW 0x0200
#define RDW_FRAME 0x0400
#define RDW_NOFRAME 0x0800

// ScrollWindowEx flags and region results.
#define SW_SCROLLCHILDREN 0x0001
#define SW_INVALIDATE 0x0002
#define SW_ERASE 0x0004
#define SW_SMOOTHSCROLL 0x0010
#define RGN_ERROR 0
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3

// Window placement.
#define WPF_SETMINPOSITION 0x0001
#define WPF_RESTORETOMAXIMIZED 0x0002
#define WPF_ASYNCWINDOWPLACEMENT 0x0004

struct WINDOWPLACEMENT {
    UINT length;
    UINT flags;
    UINT showCmd;
    POINT ptMinPosition;
    POINT ptMaxPosition;
    RECT rcNormalPosition;
};
typedef WINDOWPLACEMENT* LPWINDOWPLACEMENT;
typedef WINDOWPLACEMENT* PWINDOWPLACEMENT;

struct WINDOWPOS {
    HWND hwnd;
    HWND hwndInsertAfter;
    int x;
    int y;
    int cx;
    int cy;
    UINT flags;
};
typedef WINDOWPOS* LPWINDOWPOS;

// WM_NCCALCSIZE with wParam TRUE: rgrc[0] is the new window rectangle on entry and the
// client rectangle on return.
struct NCCALCSIZE_PARAMS {
    RECT rgrc[3];
    WINDOWPOS* lppos;
};
typedef NCCALCSIZE_PARAMS* LPNCCALCSIZE_PARAMS;

ORV_PLATFORM_API int GetSystemMetrics(int index);
ORV_PLATFORM_API BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle);
ORV_PLATFORM_API BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu);

ORV_PLATFORM_API BOOL ClientToScreen(HWND hWnd, LPPOINT point);
ORV_PLATFORM_API BOOL ScreenToClient(HWND hWnd, LPPOINT point);
ORV_PLATFORM_API int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count);

ORV_PLATFORM_API BOOL GetWindowPlacement(HWND hWnd, WINDOWPLACEMENT* placement);
ORV_PLATFORM_API BOOL SetWindowPlacement(HWND hWnd, const WINDOWPLACEMENT* placement);

ORV_PLATFORM_API HDWP BeginDeferWindowPos(int count);
ORV_PLATFORM_API HDWP DeferWindowPos(HDWP info, HWND hWnd, HWND insertAfter, int x, int y, int cx, int cy,
                                     UINT flags);
ORV_PLATFORM_API BOOL EndDeferWindowPos(HDWP info);

ORV_PLATFORM_API BOOL ValidateRect(HWND hWnd, const RECT* rect);
ORV_PLATFORM_API BOOL GetUpdateRect(HWND hWnd, LPRECT rect, BOOL erase);
ORV_PLATFORM_API BOOL RedrawWindow(HWND hWnd, const RECT* rect, HRGN region, UINT flags);

ORV_PLATFORM_API int ScrollWindowEx(HWND hWnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update,
                                    LPRECT updateRect, UINT flags);
ORV_PLATFORM_API BOOL ScrollWindow(HWND hWnd, int dx, int dy, const RECT* rect, const RECT* clip);

ORV_PLATFORM_API BOOL CreateCaret(HWND hWnd, HBITMAP bitmap, int width, int height);
ORV_PLATFORM_API BOOL DestroyCaret();
ORV_PLATFORM_API BOOL SetCaretPos(int x, int y);
ORV_PLATFORM_API BOOL GetCaretPos(LPPOINT point);
ORV_PLATFORM_API BOOL ShowCaret(HWND hWnd);
ORV_PLATFORM_API BOOL HideCaret(HWND hWnd);

namespace orv {
// Gives a window the window size whose client area is cx x cy (the frame the window has now
// added around it), at (x, y) unless SWP_NOMOVE is in `flags` (SetWindowPos flags).
ORV_PLATFORM_API BOOL SetClientSize(HWND hWnd, int x, int y, int cx, int cy, UINT flags);
}  // namespace orv
