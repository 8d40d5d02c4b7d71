// Window geometry: coordinates, the frame, system metrics, placement, positions changed
// together, updating and redrawing, scrolling and the caret. See win/geometry.h.
#include "win/geometry.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "base/winerror.h"
#include "win/gdi.h"
#include "win/textmetrics.h"
#include "win/winimpl.h"

using namespace orv::winimpl;

namespace {

// The one screen.
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;
constexpr int kScrollBar = 17;
constexpr int kCaption = 22;
constexpr int kSmallCaption = 18;
constexpr int kMenuBar = 20;
constexpr int kBorder = 1;
constexpr int kEdge = 2;
constexpr int kDialogFrame = 3;
constexpr int kSizingFrame = 4;

bool IsScreen(HWND h) { return !h || h == GetDesktopWindow(); }

bool Intersect(RECT& r, const RECT& with) {
    r = RECT{std::max(r.left, with.left), std::max(r.top, with.top), std::min(r.right, with.right),
             std::min(r.bottom, with.bottom)};
    return r.left < r.right && r.top < r.bottom;
}

RECT Union(const RECT& a, const RECT& b) {
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

RECT ClientArea(HWND h) {
    RECT r{};
    GetClientRect(h, &r);
    return r;
}

std::vector<HWND> ChildrenOf(HWND h) {
    std::vector<HWND> out;
    for (HWND c = GetWindow(h, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) out.push_back(c);
    return out;
}

// ---------------------------------------------------------------------------------------
// What waits to be painted, per window.

struct UpdateState {
    bool waiting = false;
    RECT rect{0, 0, 0, 0};  // client coordinates
    bool erase = false;
    bool redrawOff = false;
};

std::mutex g_updateLock;
std::map<HWND, UpdateState>& Updates() {
    static auto* m = new std::map<HWND, UpdateState>();
    return *m;
}

// The entry of a window (made on first use; entries of destroyed windows go then, since
// handles are never reused). Call with g_updateLock held.
UpdateState& UpdateOf(HWND h) {
    auto& all = Updates();
    auto it = all.find(h);
    if (it != all.end()) return it->second;
    for (auto gone = all.begin(); gone != all.end();) gone = IsWindow(gone->first) ? std::next(gone) : all.erase(gone);
    return all[h];
}

// Whether the window and every ancestor draw (none has WM_SETREDRAW FALSE).
bool Draws(HWND h) {
    std::lock_guard<std::mutex> lk(g_updateLock);
    for (HWND w = h; w; w = (GetWindowLongPtrW(w, GWL_STYLE) & WS_CHILD) ? GetParent(w) : nullptr) {
        auto it = Updates().find(w);
        if (it != Updates().end() && it->second.redrawOff) return false;
    }
    return true;
}

void Invalidate(HWND h, const RECT* rect, bool erase) {
    if (!Draws(h)) return;
    RECT area = ClientArea(h);
    if (rect && !Intersect(area, *rect)) return;
    if (area.left >= area.right || area.top >= area.bottom) return;
    std::lock_guard<std::mutex> lk(g_updateLock);
    UpdateState& st = UpdateOf(h);
    st.rect = st.waiting ? Union(st.rect, area) : area;
    st.waiting = true;
    st.erase = st.erase || erase;
}

void Validate(HWND h) {
    std::lock_guard<std::mutex> lk(g_updateLock);
    auto it = Updates().find(h);
    if (it == Updates().end()) return;
    it->second.waiting = false;
    it->second.erase = false;
}

// What waits (false when nothing does).
bool Waiting(HWND h, RECT* rect, bool* erase) {
    std::lock_guard<std::mutex> lk(g_updateLock);
    auto it = Updates().find(h);
    if (it == Updates().end() || !it->second.waiting) return false;
    if (rect) *rect = it->second.rect;
    if (erase) *erase = it->second.erase;
    return true;
}

// ---------------------------------------------------------------------------------------
// Positions changed together.

std::mutex g_deferLock;
std::uintptr_t g_nextDefer = 0x7000;
std::map<HDWP, std::vector<WINDOWPOS>>& Deferred() {
    static auto* m = new std::map<HDWP, std::vector<WINDOWPOS>>();
    return *m;
}

// ---------------------------------------------------------------------------------------
// The caret of each thread.

struct Caret {
    HWND owner = nullptr;
    POINT pos{0, 0};
    int width = 0, height = 0;
    int hidden = 1;  // a new caret is hidden
};
thread_local Caret t_caret;

bool HasCaret() { return t_caret.owner && IsWindow(t_caret.owner); }

}  // namespace

// ---------------------------------------------------------------------------------------
// Services for the window code.

namespace orv::winimpl {

RECT FrameInsets(DWORD style, DWORD exStyle, bool menu, bool scrollBars) {
    int edge = 0;
    if (style & WS_THICKFRAME) edge = kSizingFrame;
    else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) edge = kDialogFrame;
    else if (style & WS_BORDER) edge = kBorder;
    if (exStyle & WS_EX_CLIENTEDGE) edge += kEdge;
    if (exStyle & WS_EX_STATICEDGE) edge += kBorder;
    RECT r{edge, edge, edge, edge};
    if ((style & WS_CAPTION) == WS_CAPTION) r.top += kCaption;
    if (menu) r.top += kMenuBar;
    if (scrollBars) {
        if (style & WS_VSCROLL) r.right += kScrollBar;
        if (style & WS_HSCROLL) r.bottom += kScrollBar;
    }
    return r;
}

void SetRedrawState(HWND hWnd, bool on) {
    if (!IsWindow(hWnd)) return;
    std::lock_guard<std::mutex> lk(g_updateLock);
    UpdateState& st = UpdateOf(hWnd);
    st.redrawOff = !on;
    if (!on) st.waiting = st.erase = false;
}

}  // namespace orv::winimpl

// ---------------------------------------------------------------------------------------
// Metrics and frames.

int GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXSCREEN:
    case SM_CXMAXIMIZED:
    case SM_CXVIRTUALSCREEN:
    case SM_CXFULLSCREEN: return kScreenWidth;
    case SM_CYSCREEN:
    case SM_CYMAXIMIZED:
    case SM_CYVIRTUALSCREEN: return kScreenHeight;
    case SM_CYFULLSCREEN: return kScreenHeight - kCaption;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB: return kScrollBar;
    case SM_CYCAPTION:
    case SM_CXSIZE:
    case SM_CYSIZE: return kCaption;
    case SM_CYSMCAPTION: return kSmallCaption;
    case SM_CYMENU: return kMenuBar;
    case SM_CXBORDER:
    case SM_CYBORDER: return kBorder;
    case SM_CXEDGE:
    case SM_CYEDGE: return kEdge;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return kDialogFrame;
    case SM_CXFRAME:
    case SM_CYFRAME: return kSizingFrame;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CXMIN:
    case SM_CXMINTRACK: return 136;
    case SM_CYMIN:
    case SM_CYMINTRACK: return 39;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
    case SM_CXDRAG:
    case SM_CYDRAG: return 4;
    case SM_CXMENUCHECK:
    case SM_CYMENUCHECK: return 15;
    case SM_CMONITORS:
    case SM_MOUSEPRESENT:
    case SM_SAMEDISPLAYFORMAT: return 1;
    case SM_CMOUSEBUTTONS: return 3;
    default: return 0;
    }
}

BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
    if (!rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    RECT frame = FrameInsets(style, exStyle, menu != FALSE, false);
    rect->left -= frame.left;
    rect->top -= frame.top;
    rect->right += frame.right;
    rect->bottom += frame.bottom;
    return TRUE;
}

BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

// ---------------------------------------------------------------------------------------
// Coordinates.

BOOL ClientToScreen(HWND hWnd, LPPOINT point) {
    POINT origin{};
    if (!point || !ClientOrigin(hWnd, &origin)) return FALSE;
    point->x += origin.x;
    point->y += origin.y;
    return TRUE;
}

BOOL ScreenToClient(HWND hWnd, LPPOINT point) {
    POINT origin{};
    if (!point || !ClientOrigin(hWnd, &origin)) return FALSE;
    point->x -= origin.x;
    point->y -= origin.y;
    return TRUE;
}

int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
    POINT a{0, 0}, b{0, 0};
    if ((!IsScreen(from) && !ClientOrigin(from, &a)) || (!IsScreen(to) && !ClientOrigin(to, &b))) return 0;
    SetLastError(ERROR_SUCCESS);  // a result of 0 is then a move by nothing
    const LONG dx = a.x - b.x, dy = a.y - b.y;
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    return static_cast<int>(MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy)));
}

// ---------------------------------------------------------------------------------------
// Placement.

BOOL GetWindowPlacement(HWND hWnd, WINDOWPLACEMENT* placement) {
    if (!placement || placement->length != sizeof(WINDOWPLACEMENT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    RECT r{};
    if (!GetWindowRect(hWnd, &r)) return FALSE;
    HWND parent = (GetWindowLongPtrW(hWnd, GWL_STYLE) & WS_CHILD) ? GetParent(hWnd) : nullptr;
    if (parent) MapWindowPoints(nullptr, parent, reinterpret_cast<LPPOINT>(&r), 2);
    placement->flags = 0;
    placement->showCmd = !(GetWindowLongPtrW(hWnd, GWL_STYLE) & WS_VISIBLE) ? SW_HIDE
                         : IsIconic(hWnd)                                    ? SW_SHOWMINIMIZED
                         : IsZoomed(hWnd)                                    ? SW_SHOWMAXIMIZED
                                                                             : SW_SHOWNORMAL;
    placement->ptMinPosition = POINT{-1, -1};
    placement->ptMaxPosition = POINT{-1, -1};
    placement->rcNormalPosition = r;
    return TRUE;
}

BOOL SetWindowPlacement(HWND hWnd, const WINDOWPLACEMENT* placement) {
    if (!placement || placement->length != sizeof(WINDOWPLACEMENT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const RECT& r = placement->rcNormalPosition;
    if (!SetWindowPos(hWnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                      SWP_NOZORDER | SWP_NOACTIVATE))
        return FALSE;
    ShowWindow(hWnd, static_cast<int>(placement->showCmd));
    return TRUE;
}

// ---------------------------------------------------------------------------------------
// Positions changed together.

HDWP BeginDeferWindowPos(int count) {
    if (count < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::lock_guard<std::mutex> lk(g_deferLock);
    auto h = reinterpret_cast<HDWP>(g_nextDefer);
    g_nextDefer += 4;
    Deferred()[h].reserve(static_cast<std::size_t>(count));
    return h;
}

HDWP DeferWindowPos(HDWP info, HWND hWnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    std::lock_guard<std::mutex> lk(g_deferLock);
    auto it = Deferred().find(info);
    if (it == Deferred().end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!IsWindow(hWnd)) {
        // One bad window spoils the whole collection.
        Deferred().erase(it);
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    it->second.push_back(WINDOWPOS{hWnd, insertAfter, x, y, cx, cy, flags});
    return info;
}

BOOL EndDeferWindowPos(HDWP info) {
    std::vector<WINDOWPOS> all;
    {
        std::lock_guard<std::mutex> lk(g_deferLock);
        auto it = Deferred().find(info);
        if (it == Deferred().end()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        all = std::move(it->second);
        Deferred().erase(it);
    }
    BOOL ok = TRUE;
    for (const WINDOWPOS& p : all)
        if (!SetWindowPos(p.hwnd, p.hwndInsertAfter, p.x, p.y, p.cx, p.cy, p.flags)) ok = FALSE;
    return ok;
}

// ---------------------------------------------------------------------------------------
// Updating and redrawing.

BOOL InvalidateRect(HWND hWnd, const RECT* rect, BOOL erase) {
    if (!hWnd) {
        for (HWND top : TopLevelWindows()) Invalidate(top, nullptr, erase != FALSE);
        return TRUE;
    }
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    Invalidate(hWnd, rect, erase != FALSE);
    return TRUE;
}

BOOL ValidateRect(HWND hWnd, const RECT*) {
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    Validate(hWnd);
    return TRUE;
}

BOOL GetUpdateRect(HWND hWnd, LPRECT rect, BOOL) {
    RECT r{0, 0, 0, 0};
    bool waiting = IsWindow(hWnd) && Waiting(hWnd, &r, nullptr);
    if (rect) *rect = waiting ? r : RECT{0, 0, 0, 0};
    return waiting ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND hWnd) {
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (Draws(hWnd) && Waiting(hWnd, nullptr, nullptr)) SendMessageW(hWnd, WM_PAINT, 0, 0);
    return TRUE;
}

BOOL RedrawWindow(HWND hWnd, const RECT* rect, HRGN region, UINT flags) {
    if (!hWnd) {
        for (HWND top : TopLevelWindows()) RedrawWindow(top, nullptr, nullptr, flags);
        return TRUE;
    }
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (region) rect = nullptr;  // regions are taken whole
    // The windows of the walk: the window, then its descendants with RDW_ALLCHILDREN.
    std::vector<HWND> walk{hWnd};
    if ((flags & RDW_ALLCHILDREN) && !(flags & RDW_NOCHILDREN)) walk = WindowAndDescendants(hWnd);
    for (HWND h : walk) {
        const RECT* part = h == hWnd ? rect : nullptr;
        if (flags & RDW_INVALIDATE) Invalidate(h, part, (flags & RDW_ERASE) != 0);
        else if (flags & RDW_VALIDATE) Validate(h);
    }
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) {
        for (HWND h : walk) {
            bool erase = false;
            if (!IsWindow(h) || !Draws(h) || !Waiting(h, nullptr, &erase)) continue;
            if (erase) {
                HDC dc = GetDC(h);
                if (SendMessageW(h, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0)) {
                    std::lock_guard<std::mutex> lk(g_updateLock);
                    UpdateOf(h).erase = false;
                }
                ReleaseDC(h, dc);
            }
            if (flags & RDW_UPDATENOW) SendMessageW(h, WM_PAINT, 0, 0);
        }
    }
    return TRUE;
}

// ---------------------------------------------------------------------------------------
// Scrolling.

int ScrollWindowEx(HWND hWnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN, LPRECT updateRect,
                   UINT flags) {
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return RGN_ERROR;
    }
    RECT area = ClientArea(hWnd);
    if (scroll && !Intersect(area, *scroll)) area = RECT{0, 0, 0, 0};
    if (flags & SW_SCROLLCHILDREN) {
        for (HWND c : ChildrenOf(hWnd)) {
            RECT r{};
            GetWindowRect(c, &r);
            MapWindowPoints(nullptr, hWnd, reinterpret_cast<LPPOINT>(&r), 2);
            RECT meets = r;
            if (scroll && !Intersect(meets, *scroll)) continue;
            SetWindowPos(c, nullptr, r.left + dx, r.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    // The strip the contents left: on the side they moved away from.
    RECT uncovered{0, 0, 0, 0};
    if (area.left < area.right && area.top < area.bottom) {
        RECT limit = area;
        if (clip && !Intersect(limit, *clip)) limit = RECT{0, 0, 0, 0};
        auto add = [&](RECT strip) {
            if (!Intersect(strip, limit)) return;
            uncovered = (uncovered.left < uncovered.right) ? Union(uncovered, strip) : strip;
        };
        if (dx > 0) add(RECT{area.left, area.top, area.left + dx, area.bottom});
        if (dx < 0) add(RECT{area.right + dx, area.top, area.right, area.bottom});
        if (dy > 0) add(RECT{area.left, area.top, area.right, area.top + dy});
        if (dy < 0) add(RECT{area.left, area.bottom + dy, area.right, area.bottom});
    }
    if (updateRect) *updateRect = uncovered;
    const bool empty = uncovered.left >= uncovered.right || uncovered.top >= uncovered.bottom;
    if (!empty && (flags & (SW_INVALIDATE | SW_ERASE))) Invalidate(hWnd, &uncovered, (flags & SW_ERASE) != 0);
    return empty ? NULLREGION : SIMPLEREGION;
}

BOOL ScrollWindow(HWND hWnd, int dx, int dy, const RECT* rect, const RECT* clip) {
    UINT flags = SW_INVALIDATE | SW_ERASE | (rect ? 0u : UINT{SW_SCROLLCHILDREN});
    return ScrollWindowEx(hWnd, dx, dy, rect, clip, nullptr, nullptr, flags) != RGN_ERROR;
}

// ---------------------------------------------------------------------------------------
// The caret.

BOOL CreateCaret(HWND hWnd, HBITMAP, int width, int height) {
    if (!IsWindow(hWnd) || WindowThreadId(hWnd) != orv::WinCurrentThreadId()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    t_caret = Caret{hWnd, POINT{0, 0}, width, height, 1};
    return TRUE;
}

BOOL DestroyCaret() {
    if (!HasCaret()) {
        t_caret = Caret{};
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    t_caret = Caret{};
    return TRUE;
}

BOOL SetCaretPos(int x, int y) {
    if (!HasCaret()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    t_caret.pos = POINT{x, y};
    return TRUE;
}

BOOL GetCaretPos(LPPOINT point) {
    if (!point) return FALSE;
    if (!HasCaret()) {
        *point = POINT{0, 0};
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    *point = t_caret.pos;
    return TRUE;
}

BOOL ShowCaret(HWND hWnd) {
    if (!HasCaret() || (hWnd && hWnd != t_caret.owner) || t_caret.hidden == 0) return FALSE;
    --t_caret.hidden;
    return TRUE;
}

BOOL HideCaret(HWND hWnd) {
    if (!HasCaret() || (hWnd && hWnd != t_caret.owner)) return FALSE;
    ++t_caret.hidden;
    return TRUE;
}

namespace orv {

BOOL SetClientSize(HWND hWnd, int x, int y, int cx, int cy, UINT flags) {
    RECT window{}, client{};
    if (!::GetWindowRect(hWnd, &window) || !::GetClientRect(hWnd, &client)) return FALSE;
    const int frameX = static_cast<int>((window.right - window.left) - client.right);
    const int frameY = static_cast<int>((window.bottom - window.top) - client.bottom);
    if (!::SetWindowPos(hWnd, nullptr, x, y, cx + frameX, cy + frameY, flags)) return FALSE;
    // A frame that depends on the size (a menu bar that wraps) is taken again once.
    ::GetWindowRect(hWnd, &window);
    ::GetClientRect(hWnd, &client);
    if (client.right == cx && client.bottom == cy) return TRUE;
    return ::SetWindowPos(hWnd, nullptr, 0, 0, (window.right - window.left) + cx - client.right,
                          (window.bottom - window.top) + cy - client.bottom, flags | SWP_NOMOVE);
}

}  // namespace orv
