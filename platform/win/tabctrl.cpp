// The built-in tab control (win/tabctrl.h).
#include "win/tabctrl.h"

#include <algorithm>
#include <string>
#include <vector>

#include "win/commctrl.h"
#include "win/button.h"
#include "win/edit.h"
#include "win/keystate.h"
#include "win/scrollbar.h"
#include "win/textmetrics.h"
#include "win/winimpl.h"

namespace orv::winimpl {

namespace {

constexpr int kArrowsId = 1;

struct Tab {
    std::wstring text;
    int image = -1;
    LPARAM data = 0;
    DWORD state = 0;
};

struct TabState {
    std::vector<Tab> tabs;
    int selected = -1;
    int focus = -1;
    int first = 0;  // the first tab shown in a single line
    HIMAGELIST images = nullptr;
    int fixedWidth = 96;
    int fixedHeight = kTabHeight;
    bool pressed = false;
};

TabState& StateOf(HWND hWnd) { return *ControlState<TabState>(hWnd, true); }
DWORD StyleOf(HWND hWnd) { return static_cast<DWORD>(GetWindowLongPtrW(hWnd, GWL_STYLE)); }
int Count(const TabState& st) { return static_cast<int>(st.tabs.size()); }
bool Valid(const TabState& st, WPARAM index) { return index < st.tabs.size(); }

int ClientWidth(HWND hWnd) {
    RECT r{};
    GetClientRect(hWnd, &r);
    return static_cast<int>(r.right - r.left);
}

int TabWidth(HWND hWnd, const TabState& st, const Tab& tab) {
    if (StyleOf(hWnd) & TCS_FIXEDWIDTH) return st.fixedWidth;
    int w = static_cast<int>(TextExtent(tab.text).cx) + 2 * kTabPad;
    if (st.images && tab.image >= 0) w += kTabImageWidth;
    return w;
}

int TotalWidth(HWND hWnd, const TabState& st) {
    int total = 0;
    for (const Tab& t : st.tabs) total += TabWidth(hWnd, st, t);
    return total;
}

bool MultiLine(HWND hWnd) { return (StyleOf(hWnd) & TCS_MULTILINE) != 0; }

// The rectangles of every tab, and the number of rows.
std::vector<RECT> Layout(HWND hWnd, const TabState& st, int* rows) {
    std::vector<RECT> out;
    int width = ClientWidth(hWnd);
    int rowCount = st.tabs.empty() ? 0 : 1;
    if (MultiLine(hWnd)) {
        int x = 0, row = 0;
        for (const Tab& t : st.tabs) {
            int w = TabWidth(hWnd, st, t);
            if (x > 0 && x + w > width) {
                ++row;
                x = 0;
            }
            out.push_back(RECT{x, row * kTabHeight, x + w, (row + 1) * kTabHeight});
            x += w;
        }
        rowCount = row + (st.tabs.empty() ? 0 : 1);
    } else {
        int x = 0;
        for (int i = 0; i < st.first && i < Count(st); ++i) x -= TabWidth(hWnd, st, st.tabs[static_cast<std::size_t>(i)]);
        for (const Tab& t : st.tabs) {
            int w = TabWidth(hWnd, st, t);
            out.push_back(RECT{x, 0, x + w, kTabHeight});
            x += w;
        }
    }
    if (rows) *rows = std::max(1, rowCount);
    return out;
}

// The first tab from which the rest fits beside the arrows.
int LastFirst(HWND hWnd, const TabState& st) {
    int room = ClientWidth(hWnd) - kTabArrowsWidth;
    int used = 0;
    for (int i = Count(st) - 1; i >= 0; --i) {
        used += TabWidth(hWnd, st, st.tabs[static_cast<std::size_t>(i)]);
        if (used > room) return std::min(Count(st) - 1, i + 1);
    }
    return 0;
}

// Shows the scroll arrows of a single line when its tabs do not fit, hides them otherwise.
void UpdateArrows(HWND hWnd, TabState& st) {
    HWND arrows = GetDlgItem(hWnd, kArrowsId);
    bool needed = !MultiLine(hWnd) && TotalWidth(hWnd, st) > ClientWidth(hWnd);
    if (!needed) {
        st.first = 0;
        if (arrows) ShowWindow(arrows, SW_HIDE);
        return;
    }
    int last = LastFirst(hWnd, st);
    st.first = std::clamp(st.first, 0, last);
    int x = std::max(0, ClientWidth(hWnd) - kTabArrowsWidth);
    if (!arrows) {
        arrows = CreateWindowExW(0, UPDOWN_CLASSW, L"", WS_CHILD | UDS_HORZ, x, 0, kTabArrowsWidth, kTabHeight, hWnd,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(kArrowsId)), nullptr, nullptr);
        if (!arrows) return;
    } else {
        MoveWindow(arrows, x, 0, kTabArrowsWidth, kTabHeight, FALSE);
    }
    SendMessageW(arrows, UDM_SETRANGE32, 0, last);
    SendMessageW(arrows, UDM_SETPOS32, 0, st.first);
    ShowWindow(arrows, SW_SHOWNA);
}

int HitTest(HWND hWnd, const TabState& st, POINT pt) {
    HWND arrows = GetDlgItem(hWnd, kArrowsId);
    if (arrows && IsWindowVisible(arrows) && pt.x >= ClientWidth(hWnd) - kTabArrowsWidth) return -1;
    auto rects = Layout(hWnd, st, nullptr);
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const RECT& r = rects[i];
        if (pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom && r.right > 0)
            return static_cast<int>(i);
    }
    return -1;
}

void Select(TabState& st, int index) {
    st.selected = index;
    st.focus = index;
}

// A person picks a tab: the parent may refuse the change.
void UserSelect(HWND hWnd, TabState& st, int index) {
    if (index < 0 || index >= Count(st) || index == st.selected) return;
    NMHDR hdr{};
    if (SendNotify(hWnd, TCN_SELCHANGING, &hdr) || !IsWindow(hWnd)) return;
    Select(st, index);
    SendNotify(hWnd, TCN_SELCHANGE, &hdr);
}

void CopyOut(const Tab& t, TCITEMW* item) {
    if ((item->mask & TCIF_TEXT) && item->pszText && item->cchTextMax > 0) {
        std::size_t n = std::min(t.text.size(), static_cast<std::size_t>(item->cchTextMax - 1));
        std::copy_n(t.text.begin(), n, item->pszText);
        item->pszText[n] = L'\0';
    }
    if (item->mask & TCIF_IMAGE) item->iImage = t.image;
    if (item->mask & TCIF_PARAM) item->lParam = t.data;
    if (item->mask & TCIF_STATE) item->dwState = t.state & item->dwStateMask;
}

void CopyIn(Tab& t, const TCITEMW& item) {
    if ((item.mask & TCIF_TEXT) && item.pszText) t.text = item.pszText;
    if (item.mask & TCIF_IMAGE) t.image = item.iImage;
    if (item.mask & TCIF_PARAM) t.data = item.lParam;
    if (item.mask & TCIF_STATE) t.state = (t.state & ~item.dwStateMask) | (item.dwState & item.dwStateMask);
}

}  // namespace

LRESULT TabControlProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!IsWindow(hWnd)) return msg == TCM_GETCURSEL ? -1 : 0;
    switch (msg) {
    case WM_NCDESTROY:
        FreeControlState<TabState>(hWnd);
        return DefWindowProcW(hWnd, msg, wParam, lParam);
    case TCM_INSERTITEMW: {
        TabState& st = StateOf(hWnd);
        auto* item = reinterpret_cast<const TCITEMW*>(lParam);
        int at = static_cast<int>(wParam);
        if (!item || at < 0) return -1;
        at = std::min(at, Count(st));
        Tab t;
        CopyIn(t, *item);
        st.tabs.insert(st.tabs.begin() + at, t);
        for (int* i : {&st.selected, &st.focus})
            if (*i >= at) ++*i;
        UpdateArrows(hWnd, st);
        return at;
    }
    case TCM_DELETEITEM: {
        TabState& st = StateOf(hWnd);
        if (!Valid(st, wParam)) return FALSE;
        int at = static_cast<int>(wParam);
        st.tabs.erase(st.tabs.begin() + at);
        for (int* i : {&st.selected, &st.focus}) {
            if (*i == at) *i = -1;
            else if (*i > at) --*i;
        }
        UpdateArrows(hWnd, st);
        return TRUE;
    }
    case TCM_DELETEALLITEMS: {
        TabState& st = StateOf(hWnd);
        st.tabs.clear();
        st.selected = st.focus = -1;
        UpdateArrows(hWnd, st);
        return TRUE;
    }
    case TCM_GETITEMCOUNT:
        return Count(StateOf(hWnd));
    case TCM_GETITEMW: {
        TabState& st = StateOf(hWnd);
        auto* item = reinterpret_cast<TCITEMW*>(lParam);
        if (!Valid(st, wParam) || !item) return FALSE;
        CopyOut(st.tabs[wParam], item);
        return TRUE;
    }
    case TCM_SETITEMW: {
        TabState& st = StateOf(hWnd);
        auto* item = reinterpret_cast<const TCITEMW*>(lParam);
        if (!Valid(st, wParam) || !item) return FALSE;
        CopyIn(st.tabs[wParam], *item);
        UpdateArrows(hWnd, st);
        return TRUE;
    }
    case TCM_GETCURSEL:
        return StateOf(hWnd).selected;
    case TCM_SETCURSEL: {
        TabState& st = StateOf(hWnd);
        if (!Valid(st, wParam)) return -1;
        int old = st.selected;
        Select(st, static_cast<int>(wParam));
        return old;
    }
    case TCM_GETCURFOCUS:
        return StateOf(hWnd).focus;
    case TCM_SETCURFOCUS: {
        TabState& st = StateOf(hWnd);
        if (Valid(st, wParam)) Select(st, static_cast<int>(wParam));
        return 0;
    }
    case TCM_GETROWCOUNT: {
        UpdateArrows(hWnd, StateOf(hWnd));
        int rows = 1;
        Layout(hWnd, StateOf(hWnd), &rows);
        return rows;
    }
    case TCM_GETITEMRECT: {
        TabState& st = StateOf(hWnd);
        auto* rect = reinterpret_cast<RECT*>(lParam);
        if (!Valid(st, wParam) || !rect) return FALSE;
        UpdateArrows(hWnd, st);
        *rect = Layout(hWnd, st, nullptr)[wParam];
        return TRUE;
    }
    case TCM_HITTEST: {
        auto* info = reinterpret_cast<TCHITTESTINFO*>(lParam);
        if (!info) return -1;
        UpdateArrows(hWnd, StateOf(hWnd));
        int index = HitTest(hWnd, StateOf(hWnd), info->pt);
        info->flags = index < 0 ? TCHT_NOWHERE : TCHT_ONITEM;
        return index;
    }
    case TCM_ADJUSTRECT: {
        auto* rect = reinterpret_cast<RECT*>(lParam);
        if (!rect) return 0;
        int rows = 1;
        Layout(hWnd, StateOf(hWnd), &rows);
        LONG tabs = rows * kTabHeight;
        LONG sign = wParam ? -1 : 1;
        rect->left += sign * kTabBorder;
        rect->right -= sign * kTabBorder;
        rect->bottom -= sign * kTabBorder;
        rect->top += sign * (tabs + kTabBorder);
        return 0;
    }
    case TCM_SETIMAGELIST: {
        TabState& st = StateOf(hWnd);
        HIMAGELIST old = st.images;
        st.images = reinterpret_cast<HIMAGELIST>(lParam);
        UpdateArrows(hWnd, st);
        return reinterpret_cast<LRESULT>(old);
    }
    case TCM_GETIMAGELIST:
        return reinterpret_cast<LRESULT>(StateOf(hWnd).images);
    case TCM_SETITEMSIZE: {
        TabState& st = StateOf(hWnd);
        LRESULT old = MAKELONG(st.fixedWidth, st.fixedHeight);
        if (LOWORD(lParam)) st.fixedWidth = LOWORD(lParam);
        if (HIWORD(lParam)) st.fixedHeight = HIWORD(lParam);
        UpdateArrows(hWnd, st);
        return old;
    }
    case WM_SIZE:
        UpdateArrows(hWnd, StateOf(hWnd));
        return DefWindowProcW(hWnd, msg, wParam, lParam);
    case WM_HSCROLL: {
        // The scroll arrows chose the first tab shown.
        TabState& st = StateOf(hWnd);
        if (LOWORD(wParam) == SB_THUMBPOSITION) {
            st.first = std::clamp(static_cast<int>(static_cast<short>(HIWORD(wParam))), 0, LastFirst(hWnd, st));
        }
        return 0;
    }
    case WM_LBUTTONDOWN: {
        if (!IsWindowEnabled(hWnd)) return 0;
        TabState& st = StateOf(hWnd);
        UpdateArrows(hWnd, st);
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        int index = HitTest(hWnd, st, pt);
        if (index < 0) return 0;
        st.pressed = true;
        if ((StyleOf(hWnd) & TCS_FOCUSONBUTTONDOWN) && GetFocus() != hWnd) SetFocus(hWnd);
        UserSelect(hWnd, st, index);
        return 0;
    }
    case WM_LBUTTONUP: {
        TabState& st = StateOf(hWnd);
        if (!st.pressed) return 0;
        st.pressed = false;
        NMHDR hdr{};
        SendNotify(hWnd, NM_CLICK, &hdr);
        return 0;
    }
    case WM_KEYDOWN: {
        TabState& st = StateOf(hWnd);
        alignas(NMHDR) NMTCKEYDOWN kd{};  // packed: its header must still sit aligned
        kd.wVKey = static_cast<WORD>(wParam);
        SendNotify(hWnd, TCN_KEYDOWN, &kd.hdr);
        if (!IsWindow(hWnd)) return 0;
        if (wParam == VK_LEFT) UserSelect(hWnd, st, st.selected - 1);
        else if (wParam == VK_RIGHT) UserSelect(hWnd, st, st.selected + 1);
        return 0;
    }
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    default:
        return DefWindowProcW(hWnd, msg, wParam, lParam);
    }
}

}  // namespace orv::winimpl
