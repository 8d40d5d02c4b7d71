// The built-in scroll bar control and the scroll functions on it (win/scrollbar.h).
#include "win/scrollbar.h"

#include <algorithm>

#include "base/winerror.h"
#include "win/edit.h"
#include "win/keystate.h"
#include "win/winimpl.h"

namespace orv::winimpl {

struct ScrollState {
    int min = 0, max = 100, pos = 0;
    UINT page = 0;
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

// The state of a scroll bar control for the scroll functions; null (with an error) else.
ScrollState* BarState(HWND hWnd, int nBar) {
    if (nBar != SB_CTL || !IsScrollBar(hWnd)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return ControlState<ScrollState>(hWnd, true);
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

int SetScrollInfo(HWND hWnd, int nBar, LPCSCROLLINFO lpsi, BOOL) {
    auto* st = BarState(hWnd, nBar);
    if (!st || !lpsi) return 0;
    if (lpsi->fMask & SIF_RANGE) {
        st->min = lpsi->nMin;
        st->max = lpsi->nMax;
    }
    if (lpsi->fMask & SIF_PAGE) st->page = lpsi->nPage;
    if (lpsi->fMask & SIF_POS) st->pos = lpsi->nPos;
    orv::winimpl::NormalizeScroll(*st);
    return st->pos;
}

BOOL GetScrollInfo(HWND hWnd, int nBar, LPSCROLLINFO lpsi) {
    auto* st = BarState(hWnd, nBar);
    if (!st || !lpsi) return FALSE;
    if (lpsi->fMask & SIF_RANGE) {
        lpsi->nMin = st->min;
        lpsi->nMax = st->max;
    }
    if (lpsi->fMask & SIF_PAGE) lpsi->nPage = st->page;
    if (lpsi->fMask & SIF_POS) lpsi->nPos = st->pos;
    if (lpsi->fMask & SIF_TRACKPOS) lpsi->nTrackPos = st->pos;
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
    auto* st = BarState(hWnd, nBar);
    return st ? st->pos : 0;
}

BOOL SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL redraw) {
    if (!BarState(hWnd, nBar)) return FALSE;
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE, nMinPos, nMaxPos, 0, 0, 0};
    SetScrollInfo(hWnd, nBar, &si, redraw);
    return TRUE;
}

BOOL GetScrollRange(HWND hWnd, int nBar, int* lpMinPos, int* lpMaxPos) {
    auto* st = BarState(hWnd, nBar);
    if (!st) return FALSE;
    if (lpMinPos) *lpMinPos = st->min;
    if (lpMaxPos) *lpMaxPos = st->max;
    return TRUE;
}
