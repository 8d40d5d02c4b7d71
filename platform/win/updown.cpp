// The built-in up-down control and trackbar (win/commctrl.h).
#include <algorithm>
#include <cwctype>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "win/button.h"
#include "win/commctrl.h"
#include "win/geometry.h"
#include "win/scrollbar.h"
#include "win/keystate.h"
#include "win/winimpl.h"

namespace orv::winimpl {

namespace {

struct UpDownState {
    int lower = 100, upper = 0;
    int pos = 0;
    HWND buddy = nullptr;
};

DWORD StyleOf(HWND h) { return static_cast<DWORD>(GetWindowLongPtrW(h, GWL_STYLE)); }

// Buddies whose arrow keys step an up-down control: the buddy's own procedure and the control.
std::mutex g_buddyLock;
std::map<HWND, std::pair<WNDPROC, HWND>>& ArrowBuddies() {
    static auto* m = new std::map<HWND, std::pair<WNDPROC, HWND>>();
    return *m;
}

std::wstring Number(int value, bool thousands) {
    std::wstring digits = std::to_wstring(value < 0 ? -static_cast<long long>(value) : value);
    if (thousands)
        for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(static_cast<std::size_t>(i), L",");
    return value < 0 ? L"-" + digits : digits;
}

// The buddy's number (separators ignored); false when its text is not one.
bool ReadBuddy(HWND buddy, int& value) {
    std::wstring text;
    for (wchar_t c : OwnText(buddy))
        if (c != L',' && !std::iswspace(static_cast<wint_t>(c))) text.push_back(c);
    if (text.empty()) return false;
    std::size_t used = 0;
    try {
        long long v = std::stoll(text, &used);
        if (used != text.size() || v < INT32_MIN || v > INT32_MAX) return false;
        value = static_cast<int>(v);
        return true;
    } catch (...) {
        return false;
    }
}

void Clamp(UpDownState& st) { st.pos = std::clamp(st.pos, std::min(st.lower, st.upper), std::max(st.lower, st.upper)); }

void ShowInBuddy(HWND hWnd, const UpDownState& st) {
    DWORD style = StyleOf(hWnd);
    if ((style & UDS_SETBUDDYINT) && IsWindow(st.buddy))
        SetWindowTextW(st.buddy, Number(st.pos, !(style & UDS_NOTHOUSANDS)).c_str());
}

// Reads the buddy's number first; true when the buddy's text was not a number.
bool SyncFromBuddy(HWND hWnd, UpDownState& st) {
    if (!(StyleOf(hWnd) & UDS_SETBUDDYINT) || !IsWindow(st.buddy)) return false;
    int value = 0;
    if (!ReadBuddy(st.buddy, value)) return true;
    st.pos = value;
    Clamp(st);
    return false;
}

void Step(HWND hWnd, bool up) {
    auto* st = ControlState<UpDownState>(hWnd, false);
    if (!st) return;
    SyncFromBuddy(hWnd, *st);
    int delta = (up == (st->upper >= st->lower)) ? 1 : -1;
    NMUPDOWN nm{{hWnd, static_cast<UINT_PTR>(GetDlgCtrlID(hWnd)), UDN_DELTAPOS}, st->pos, delta};
    HWND parent = GetParent(hWnd);
    if (parent && SendMessageW(parent, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm))) return;
    st = ControlState<UpDownState>(hWnd, false);
    if (!st) return;
    int lo = std::min(st->lower, st->upper), hi = std::max(st->lower, st->upper);
    long long next = static_cast<long long>(st->pos) + nm.iDelta;
    if (next > hi) next = (StyleOf(hWnd) & UDS_WRAP) ? lo : hi;
    if (next < lo) next = (StyleOf(hWnd) & UDS_WRAP) ? hi : lo;
    st->pos = static_cast<int>(next);
    ShowInBuddy(hWnd, *st);
    if (parent)
        SendMessageW(parent, (StyleOf(hWnd) & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL,
                     MAKELONG(SB_THUMBPOSITION, static_cast<WORD>(st->pos)), reinterpret_cast<LPARAM>(hWnd));
}

LRESULT ArrowBuddyProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    std::pair<WNDPROC, HWND> entry{nullptr, nullptr};
    {
        std::lock_guard<std::mutex> lk(g_buddyLock);
        auto it = ArrowBuddies().find(hWnd);
        if (it != ArrowBuddies().end()) entry = it->second;
    }
    if (msg == WM_KEYDOWN && (wParam == VK_UP || wParam == VK_DOWN) && IsWindow(entry.second)) {
        Step(entry.second, wParam == VK_UP);
        return 0;
    }
    if (msg == WM_NCDESTROY) {
        std::lock_guard<std::mutex> lk(g_buddyLock);
        ArrowBuddies().erase(hWnd);
    }
    return entry.first ? CallWindowProcW(entry.first, hWnd, msg, wParam, lParam) : DefWindowProcW(hWnd, msg, wParam, lParam);
}

void ReleaseBuddy(HWND buddy) {
    std::lock_guard<std::mutex> lk(g_buddyLock);
    auto it = ArrowBuddies().find(buddy);
    if (it == ArrowBuddies().end()) return;
    if (IsWindow(buddy) && reinterpret_cast<WNDPROC>(GetWindowLongPtrW(buddy, GWLP_WNDPROC)) == &ArrowBuddyProc)
        SetWindowLongPtrW(buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(it->second.first));
    ArrowBuddies().erase(it);
}

HWND SetBuddy(HWND hWnd, UpDownState& st, HWND buddy) {
    HWND old = st.buddy;
    if (old) ReleaseBuddy(old);
    st.buddy = IsWindow(buddy) ? buddy : nullptr;
    if (!st.buddy) return old;
    DWORD style = StyleOf(hWnd);
    if (style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)) {
        RECT b{}, me{};
        GetWindowRect(st.buddy, &b);
        GetWindowRect(hWnd, &me);
        // Where the buddy sits in the parent's client area, where the control goes.
        MapWindowPoints(nullptr, GetParent(hWnd), reinterpret_cast<LPPOINT>(&b), 2);
        int width = static_cast<int>(me.right - me.left);
        int buddyWidth = std::max(0, static_cast<int>(b.right - b.left) - width);
        int x = (style & UDS_ALIGNRIGHT) ? static_cast<int>(b.left) + buddyWidth : static_cast<int>(b.left);
        SetWindowPos(hWnd, nullptr, x, b.top, width, b.bottom - b.top, SWP_NOZORDER | SWP_NOACTIVATE);
        SetWindowPos(st.buddy, nullptr, (style & UDS_ALIGNRIGHT) ? b.left : b.left + width, b.top, buddyWidth,
                     b.bottom - b.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (style & UDS_ARROWKEYS) {
        auto old = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(st.buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ArrowBuddyProc)));
        std::lock_guard<std::mutex> lk(g_buddyLock);
        ArrowBuddies()[st.buddy] = {old, hWnd};
    }
    return old;
}

struct TrackState {
    int min = 0, max = 100, pos = 0, line = 1, page = 20;
};

void TrackMove(HWND hWnd, TrackState& st, int to, WORD code) {
    st.pos = std::clamp(to, st.min, std::max(st.min, st.max));
    NotifyScroll(hWnd, (StyleOf(hWnd) & TBS_VERT) != 0, code);  // then TB_ENDTRACK (SB_ENDSCROLL)
}

}  // namespace

LRESULT UpDownProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!IsWindow(hWnd)) return 0;
    if (msg == WM_CREATE) {
        UpDownState& st = *ControlState<UpDownState>(hWnd, true);
        if (StyleOf(hWnd) & UDS_AUTOBUDDY) SetBuddy(hWnd, st, GetWindow(hWnd, GW_HWNDPREV));
        return 0;
    }
    UpDownState* pst = ControlState<UpDownState>(hWnd, true);
    if (!pst) return 0;
    UpDownState& st = *pst;
    switch (msg) {
    case WM_NCDESTROY:
        if (st.buddy) ReleaseBuddy(st.buddy);
        FreeControlState<UpDownState>(hWnd);
        return DefWindowProcW(hWnd, msg, wParam, lParam);
    case UDM_SETRANGE:
        st.upper = static_cast<SHORT>(LOWORD(lParam));
        st.lower = static_cast<SHORT>(HIWORD(lParam));
        Clamp(st);
        return 0;
    case UDM_SETRANGE32:
        st.lower = static_cast<int>(wParam);
        st.upper = static_cast<int>(lParam);
        Clamp(st);
        return 0;
    case UDM_GETRANGE:
        return MAKELONG(st.upper, st.lower);
    case UDM_GETRANGE32:
        if (auto* lower = reinterpret_cast<int*>(wParam)) *lower = st.lower;
        if (auto* upper = reinterpret_cast<int*>(lParam)) *upper = st.upper;
        return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
        int old = st.pos;
        st.pos = msg == UDM_SETPOS ? static_cast<SHORT>(LOWORD(lParam)) : static_cast<int>(lParam);
        Clamp(st);
        ShowInBuddy(hWnd, st);
        return old;
    }
    case UDM_GETPOS: {
        bool bad = SyncFromBuddy(hWnd, st);
        return MAKELONG(st.pos, bad ? 1 : 0);
    }
    case UDM_GETPOS32: {
        bool bad = SyncFromBuddy(hWnd, st);
        if (auto* error = reinterpret_cast<BOOL*>(lParam)) *error = bad ? TRUE : FALSE;
        return st.pos;
    }
    case UDM_SETBUDDY:
        return reinterpret_cast<LRESULT>(SetBuddy(hWnd, st, reinterpret_cast<HWND>(wParam)));
    case UDM_GETBUDDY:
        return reinterpret_cast<LRESULT>(st.buddy);
    case WM_LBUTTONDOWN: {
        if (!IsWindowEnabled(hWnd)) return 0;
        RECT r{};
        GetClientRect(hWnd, &r);
        bool up = (StyleOf(hWnd) & UDS_HORZ) ? GET_X_LPARAM(lParam) >= r.right / 2 : GET_Y_LPARAM(lParam) < r.bottom / 2;
        Step(hWnd, up);
        return 0;
    }
    default:
        return DefWindowProcW(hWnd, msg, wParam, lParam);
    }
}

LRESULT TrackbarProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!IsWindow(hWnd)) return 0;
    TrackState* pst = ControlState<TrackState>(hWnd, true);
    if (!pst) return 0;
    TrackState& st = *pst;
    auto clamp = [&st] { st.pos = std::clamp(st.pos, st.min, std::max(st.min, st.max)); };
    switch (msg) {
    case WM_NCDESTROY:
        FreeControlState<TrackState>(hWnd);
        return DefWindowProcW(hWnd, msg, wParam, lParam);
    case TBM_GETPOS: return st.pos;
    case TBM_GETRANGEMIN: return st.min;
    case TBM_GETRANGEMAX: return st.max;
    case TBM_SETPOS: st.pos = static_cast<int>(lParam); clamp(); return 0;
    case TBM_SETRANGE:
        st.min = static_cast<SHORT>(LOWORD(lParam));
        st.max = static_cast<SHORT>(HIWORD(lParam));
        clamp();
        return 0;
    case TBM_SETRANGEMIN: st.min = static_cast<int>(lParam); clamp(); return 0;
    case TBM_SETRANGEMAX: st.max = static_cast<int>(lParam); clamp(); return 0;
    case TBM_SETLINESIZE: return std::exchange(st.line, static_cast<int>(lParam));
    case TBM_GETLINESIZE: return st.line;
    case TBM_SETPAGESIZE: return std::exchange(st.page, static_cast<int>(lParam));
    case TBM_GETPAGESIZE: return st.page;
    case WM_KEYDOWN:
        switch (wParam) {
        case VK_LEFT: case VK_UP: TrackMove(hWnd, st, st.pos - st.line, TB_LINEUP); break;
        case VK_RIGHT: case VK_DOWN: TrackMove(hWnd, st, st.pos + st.line, TB_LINEDOWN); break;
        case VK_PRIOR: TrackMove(hWnd, st, st.pos - st.page, TB_PAGEUP); break;
        case VK_NEXT: TrackMove(hWnd, st, st.pos + st.page, TB_PAGEDOWN); break;
        case VK_HOME: TrackMove(hWnd, st, st.min, TB_TOP); break;
        case VK_END: TrackMove(hWnd, st, st.max, TB_BOTTOM); break;
        default: break;
        }
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    default:
        return DefWindowProcW(hWnd, msg, wParam, lParam);
    }
}

}  // namespace orv::winimpl
