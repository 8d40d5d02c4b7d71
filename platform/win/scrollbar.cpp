// The built-in scroll bar control and the scroll functions on it (win/scrollbar.h).
#include "win/scrollbar.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

#include "base/winerror.h"
#include "win/edit.h"
#include "win/keystate.h"
#include "win/winimpl.h"

namespace orv::winimpl {

struct ScrollState {
    int min = 0, max = 100, pos = 0;
    UINT page = 0;
    UINT disabledArrows = ESB_ENABLE_BOTH;
    bool tracking = false;
    int trackPos = 0;
};

void NormalizeScroll(ScrollState& st) {
    long long size = static_cast<long long>(st.max) - st.min + 1;
    if (size < 0) size = 0;
    if (static_cast<long long>(st.page) > size) st.page = static_cast<UINT>(size);
    long long top = static_cast<long long>(st.max) - std::max<long long>(static_cast<long long>(st.page) - 1, 0);
    st.pos = static_cast<int>(std::clamp<long long>(st.pos, st.min, std::max<long long>(st.min, top)));
}

bool IsScrollBar(HWND hWnd) {
    wchar_t cls[16] = {};
    return GetClassNameW(hWnd, cls, 16) && CompareNoCase(cls, L"ScrollBar") == 0;
}

namespace {

// The standard bars of ordinary windows, by window and bar. Entries of destroyed windows go
// when a new bar is made (handles are never reused).
std::mutex g_windowBarsLock;
std::map<std::pair<HWND, int>, ScrollState>& WindowBars() {
    static auto* bars = new std::map<std::pair<HWND, int>, ScrollState>();
    return *bars;
}

LONG_PTR StyleBit(int nBar) { return nBar == SB_VERT ? WS_VSCROLL : WS_HSCROLL; }

}  // namespace

// The state of a bar for the scroll functions (a control's for SB_CTL, the window's own bar
// for SB_HORZ / SB_VERT, made on first use when `create`); null with an error else.
ScrollState* BarState(HWND hWnd, int nBar, bool create = true) {
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (nBar == SB_CTL) {
        if (IsScrollBar(hWnd)) return ControlState<ScrollState>(hWnd, true);
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (nBar != SB_HORZ && nBar != SB_VERT) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::lock_guard<std::mutex> lk(g_windowBarsLock);
    auto& bars = WindowBars();
    auto it = bars.find({hWnd, nBar});
    if (it != bars.end()) return &it->second;
    if (!create && !(GetWindowLongPtrW(hWnd, GWL_STYLE) & StyleBit(nBar))) {
        SetLastError(ERROR_NO_SCROLLBARS);
        return nullptr;
    }
    for (auto gone = bars.begin(); gone != bars.end();)
        gone = IsWindow(gone->first.first) ? std::next(gone) : bars.erase(gone);
    return &bars[{hWnd, nBar}];
}

void SetStyleBits(HWND hWnd, LONG_PTR bits, bool on) {
    LONG_PTR style = GetWindowLongPtrW(hWnd, GWL_STYLE);
    LONG_PTR next = on ? (style | bits) : (style & ~bits);
    if (next != style) SetWindowLongPtrW(hWnd, GWL_STYLE, next);
}

void NotifyScroll(HWND control, bool vertical, WORD code) {
    HWND parent = GetParent(control);
    if (!parent) return;
    UINT scroll = vertical ? WM_VSCROLL : WM_HSCROLL;
    SendMessageW(parent, scroll, MAKELONG(code, 0), reinterpret_cast<LPARAM>(control));
    SendMessageW(parent, scroll, MAKELONG(SB_ENDSCROLL, 0), reinterpret_cast<LPARAM>(control));
}

LRESULT ScrollBarProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!IsWindow(hWnd)) return 0;
    switch (msg) {
    case WM_NCDESTROY:
        FreeControlState<ScrollState>(hWnd);
        return DefWindowProcW(hWnd, msg, wParam, lParam);
    case WM_KEYDOWN: {
        WORD code = 0xFFFF;
        switch (wParam) {
        case VK_UP: case VK_LEFT: code = SB_LINEUP; break;
        case VK_DOWN: case VK_RIGHT: code = SB_LINEDOWN; break;
        case VK_PRIOR: code = SB_PAGEUP; break;
        case VK_NEXT: code = SB_PAGEDOWN; break;
        case VK_HOME: code = SB_TOP; break;
        case VK_END: code = SB_BOTTOM; break;
        default: return 0;
        }
        NotifyScroll(hWnd, (GetWindowLongPtrW(hWnd, GWL_STYLE) & SBS_VERT) != 0, code);
        return 0;
    }
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    default:
        return DefWindowProcW(hWnd, msg, wParam, lParam);
    }
}

}  // namespace orv::winimpl

using orv::winimpl::BarState;
using orv::winimpl::ScrollState;

int SetScrollInfo(HWND hWnd, int nBar, LPCSCROLLINFO lpsi, BOOL) {
    auto* st = lpsi ? BarState(hWnd, nBar) : nullptr;
    if (!st) return 0;
    if (lpsi->fMask & SIF_RANGE) {
        st->min = lpsi->nMin;
        st->max = lpsi->nMax;
    }
    if (lpsi->fMask & SIF_PAGE) st->page = lpsi->nPage;
    if (lpsi->fMask & SIF_POS) st->pos = lpsi->nPos;
    orv::winimpl::NormalizeScroll(*st);
    const int pos = st->pos;
    if (nBar != SB_CTL && (lpsi->fMask & (SIF_RANGE | SIF_PAGE))) {
        long long span = static_cast<long long>(st->max) - st->min;
        bool needed = st->page ? span >= static_cast<long long>(st->page) : span > 0;
        if (!needed && (lpsi->fMask & SIF_DISABLENOSCROLL)) {
            st->disabledArrows = ESB_DISABLE_BOTH;
            needed = true;
        } else if (needed && (lpsi->fMask & SIF_DISABLENOSCROLL)) {
            st->disabledArrows = ESB_ENABLE_BOTH;
        }
        orv::winimpl::SetStyleBits(hWnd, orv::winimpl::StyleBit(nBar), needed);
    }
    return pos;
}

BOOL GetScrollInfo(HWND hWnd, int nBar, LPSCROLLINFO lpsi) {
    auto* st = lpsi ? BarState(hWnd, nBar, false) : nullptr;
    if (!st) return FALSE;
    if (lpsi->fMask & SIF_RANGE) {
        lpsi->nMin = st->min;
        lpsi->nMax = st->max;
    }
    if (lpsi->fMask & SIF_PAGE) lpsi->nPage = st->page;
    if (lpsi->fMask & SIF_POS) lpsi->nPos = st->pos;
    if (lpsi->fMask & SIF_TRACKPOS) lpsi->nTrackPos = st->tracking ? st->trackPos : st->pos;
    return TRUE;
}

int SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL redraw) {
    auto* st = BarState(hWnd, nBar);
    if (!st) return 0;
    int old = st->pos;
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, nPos, 0};
    SetScrollInfo(hWnd, nBar, &si, redraw);
    return old;
}

int GetScrollPos(HWND hWnd, int nBar) {
    auto* st = BarState(hWnd, nBar, false);
    return st ? st->pos : 0;
}

BOOL SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL redraw) {
    if (!BarState(hWnd, nBar)) return FALSE;
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE, nMinPos, nMaxPos, 0, 0, 0};
    SetScrollInfo(hWnd, nBar, &si, redraw);
    return TRUE;
}

BOOL GetScrollRange(HWND hWnd, int nBar, int* lpMinPos, int* lpMaxPos) {
    auto* st = BarState(hWnd, nBar, false);
    if (!st) return FALSE;
    if (lpMinPos) *lpMinPos = st->min;
    if (lpMaxPos) *lpMaxPos = st->max;
    return TRUE;
}

BOOL ShowScrollBar(HWND hWnd, int wBar, BOOL bShow) {
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    switch (wBar) {
    case SB_CTL:
        if (!BarState(hWnd, SB_CTL)) return FALSE;
        ShowWindow(hWnd, bShow ? SW_SHOW : SW_HIDE);
        return TRUE;
    case SB_HORZ:
    case SB_VERT:
        BarState(hWnd, wBar);
        orv::winimpl::SetStyleBits(hWnd, orv::winimpl::StyleBit(wBar), bShow != FALSE);
        return TRUE;
    case SB_BOTH:
        return ShowScrollBar(hWnd, SB_HORZ, bShow) && ShowScrollBar(hWnd, SB_VERT, bShow);
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
}

BOOL EnableScrollBar(HWND hWnd, UINT wSBflags, UINT wArrows) {
    if (wSBflags == SB_BOTH) {
        BOOL horz = EnableScrollBar(hWnd, SB_HORZ, wArrows);
        BOOL vert = EnableScrollBar(hWnd, SB_VERT, wArrows);
        return horz || vert;
    }
    auto* st = BarState(hWnd, static_cast<int>(wSBflags));
    if (!st) return FALSE;
    const UINT arrows = wArrows & ESB_DISABLE_BOTH;
    if (st->disabledArrows == arrows) return FALSE;
    st->disabledArrows = arrows;
    return TRUE;
}

namespace orv {

bool ScrollBarAction(HWND hWnd, int nBar, WORD code, int thumb) {
    ScrollState* st = BarState(hWnd, nBar, false);
    if (!st) return false;
    const bool control = nBar == SB_CTL;
    const LONG_PTR style = GetWindowLongPtrW(hWnd, GWL_STYLE);
    if (control ? !IsWindowVisible(hWnd) || !IsWindowEnabled(hWnd) : !(style & orv::winimpl::StyleBit(nBar)))
        return false;
    UINT needs = 0;  // the arrow the code goes through
    if (code == SB_LINEUP || code == SB_PAGEUP || code == SB_TOP) needs = ESB_DISABLE_LTUP;
    if (code == SB_LINEDOWN || code == SB_PAGEDOWN || code == SB_BOTTOM) needs = ESB_DISABLE_RTDN;
    if (st->disabledArrows == ESB_DISABLE_BOTH || (st->disabledArrows & needs)) return false;
    const bool vertical = control ? (style & SBS_VERT) != 0 : nBar == SB_VERT;
    HWND owner = control ? GetParent(hWnd) : hWnd;
    if (!owner) return false;
    const bool thumbCode = code == SB_THUMBTRACK || code == SB_THUMBPOSITION;
    if (thumbCode) {
        st->tracking = true;
        st->trackPos = std::clamp(thumb, st->min, std::max(st->min, st->max));
    }
    const WORD high = thumbCode ? static_cast<WORD>(st->trackPos) : 0;
    const UINT msg = vertical ? WM_VSCROLL : WM_HSCROLL;
    const LPARAM from = control ? reinterpret_cast<LPARAM>(hWnd) : 0;
    SendMessageW(owner, msg, MAKELONG(code, high), from);
    if (ScrollState* after = BarState(hWnd, nBar, false)) after->tracking = false;
    if (IsWindow(owner)) SendMessageW(owner, msg, MAKELONG(SB_ENDSCROLL, 0), from);
    return true;
}

}  // namespace orv
