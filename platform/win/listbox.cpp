// The built-in list box (win/listbox.h).
#include "win/listbox.h"

#include <algorithm>
#include <cwctype>
#include <string>
#include <vector>

#include "win/keystate.h"
#include "win/scrollbar.h"
#include "win/winimpl.h"

namespace orv::winimpl {

struct ListEntry {
    std::wstring text;
    ULONG_PTR data = 0;
    bool selected = false;
    int check = 0;
    bool enabled = true;
};

struct ListState {
    std::vector<ListEntry> entries;
    int caret = LB_ERR;   // the focus entry (and the selection of a single-selection list)
    int anchor = LB_ERR;  // where a Shift range starts
    int top = 0;
    int extent = 0;
    int itemHeight = kListItemHeight;
    std::vector<int> tabStops;
    bool pressed = false;  // a button-down selected; its button-up notifies
    HWND combo = nullptr;  // the combo box whose drop-down list this is
};

namespace {

ListState& StateOf(HWND hWnd) { return *ControlState<ListState>(hWnd, true); }
DWORD StyleOf(HWND hWnd) { return static_cast<DWORD>(GetWindowLongPtrW(hWnd, GWL_STYLE)); }
bool Multi(DWORD style) { return (style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }
bool HasStrings(DWORD style) {
    return !(style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) || (style & LBS_HASSTRINGS);
}
bool Valid(const ListState& st, WPARAM index) { return index < st.entries.size(); }
int Count(const ListState& st) { return static_cast<int>(st.entries.size()); }

void Notify(HWND hWnd, WORD code) {
    if (code == LBN_SETFOCUS || code == LBN_KILLFOCUS || (StyleOf(hWnd) & LBS_NOTIFY)) NotifyParent(hWnd, code);
}

// Selects exactly `index` (LB_ERR: nothing).
void SelectOnly(ListState& st, int index) {
    for (auto& e : st.entries) e.selected = false;
    if (index >= 0 && index < Count(st)) st.entries[static_cast<std::size_t>(index)].selected = true;
    st.caret = index;
}

LRESULT Insert(HWND hWnd, ListState& st, int at, LPARAM lParam) {
    DWORD style = StyleOf(hWnd);
    ListEntry e;
    if (HasStrings(style)) {
        auto* text = reinterpret_cast<LPCWSTR>(lParam);
        if (!text) return LB_ERR;
        e.text = text;
    } else {
        e.data = static_cast<ULONG_PTR>(lParam);
    }
    if (at < 0) {
        at = Count(st);
        if ((style & LBS_SORT) && HasStrings(style)) {
            at = 0;
            while (at < Count(st) && CompareNoCase(st.entries[static_cast<std::size_t>(at)].text, e.text) <= 0) ++at;
        }
    }
    st.entries.insert(st.entries.begin() + at, e);
    for (int* i : {&st.caret, &st.anchor})
        if (*i >= at) ++*i;
    return at;
}

bool Matches(const ListEntry& e, DWORD style, LPARAM key, bool exact) {
    if (!HasStrings(style)) return e.data == static_cast<ULONG_PTR>(key);
    std::wstring wanted(reinterpret_cast<LPCWSTR>(key));
    return exact ? CompareNoCase(e.text, wanted) == 0 : StartsWithNoCase(e.text, wanted);
}

int Find(HWND hWnd, const ListState& st, WPARAM start, LPARAM key, bool exact) {
    DWORD style = StyleOf(hWnd);
    if ((HasStrings(style) && !key) || st.entries.empty()) return LB_ERR;
    const std::size_t count = st.entries.size();
    const int s = static_cast<int>(start);
    const std::size_t first = s < 0 || static_cast<std::size_t>(s) >= count ? 0 : static_cast<std::size_t>(s) + 1;
    for (std::size_t step = 0; step < count; ++step) {
        std::size_t i = (first + step) % count;
        if (Matches(st.entries[i], style, key, exact)) return static_cast<int>(i);
    }
    return LB_ERR;
}

std::vector<bool> Selection(const ListState& st) {
    std::vector<bool> out;
    for (const auto& e : st.entries) out.push_back(e.selected);
    return out;
}

// The user picks `index` with the mouse or the keyboard, modifiers as held.
void UserSelect(HWND hWnd, ListState& st, int index, bool toggle) {
    DWORD style = StyleOf(hWnd);
    if (index < 0 || index >= Count(st) || (style & LBS_NOSEL)) return;
    if (style & LBS_MULTIPLESEL) {
        if (toggle) st.entries[static_cast<std::size_t>(index)].selected ^= true;
        st.caret = index;
    } else if (style & LBS_EXTENDEDSEL) {
        bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
        if (shift && st.anchor >= 0) {
            if (!ctrl)
                for (auto& e : st.entries) e.selected = false;
            for (int i = std::min(st.anchor, index); i <= std::max(st.anchor, index); ++i)
                st.entries[static_cast<std::size_t>(i)].selected = true;
        } else if (ctrl) {
            if (toggle) st.entries[static_cast<std::size_t>(index)].selected ^= true;
            st.anchor = index;
        } else {
            SelectOnly(st, index);
            st.anchor = index;
        }
        st.caret = index;
    } else {
        SelectOnly(st, index);
    }
}

int IndexAt(const ListState& st, LPARAM point) {
    int y = GET_Y_LPARAM(point);
    if (y < 0) return LB_ERR;
    int index = st.top + y / std::max(1, st.itemHeight);
    return index < Count(st) ? index : LB_ERR;
}

int RowsVisible(HWND hWnd, const ListState& st) {
    RECT r{};
    GetClientRect(hWnd, &r);
    return std::max(1, static_cast<int>(r.bottom - r.top) / std::max(1, st.itemHeight));
}

void OnKey(HWND hWnd, ListState& st, UINT vk) {
    if (st.entries.empty()) return;
    int last = Count(st) - 1;
    int from = st.caret < 0 ? -1 : st.caret;
    int to = from;
    switch (vk) {
    case VK_UP: to = from <= 0 ? 0 : from - 1; break;
    case VK_DOWN: to = std::min(last, from + 1); break;
    case VK_HOME: to = 0; break;
    case VK_END: to = last; break;
    case VK_PRIOR: to = std::max(0, from - RowsVisible(hWnd, st)); break;
    case VK_NEXT: to = std::min(last, std::max(0, from) + RowsVisible(hWnd, st)); break;
    case VK_SPACE:
        if ((StyleOf(hWnd) & LBS_MULTIPLESEL) && from >= 0) {
            st.entries[static_cast<std::size_t>(from)].selected ^= true;
            Notify(hWnd, LBN_SELCHANGE);
        }
        return;
    default: return;
    }
    auto before = Selection(st);
    int caretBefore = st.caret;
    if (StyleOf(hWnd) & LBS_MULTIPLESEL) st.caret = to;
    else UserSelect(hWnd, st, to, false);
    if (Selection(st) != before || (st.caret != caretBefore && !Multi(StyleOf(hWnd)))) Notify(hWnd, LBN_SELCHANGE);
}

// Moves the top index to `to`, held between the first row and the last top that still fills
// the list (a top already beyond that stays where it is).
void ScrollTo(HWND hWnd, ListState& st, int to) {
    const int last = std::max(st.top, Count(st) - RowsVisible(hWnd, st));
    st.top = std::clamp(to, 0, std::max(0, last));
}

void OnVScroll(HWND hWnd, ListState& st, WPARAM wParam) {
    const int page = RowsVisible(hWnd, st);
    switch (LOWORD(wParam)) {
    case SB_LINEUP: ScrollTo(hWnd, st, st.top - 1); break;
    case SB_LINEDOWN: ScrollTo(hWnd, st, st.top + 1); break;
    case SB_PAGEUP: ScrollTo(hWnd, st, st.top - page); break;
    case SB_PAGEDOWN: ScrollTo(hWnd, st, st.top + page); break;
    case SB_TOP: ScrollTo(hWnd, st, 0); break;
    case SB_BOTTOM: ScrollTo(hWnd, st, Count(st)); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: ScrollTo(hWnd, st, static_cast<SHORT>(HIWORD(wParam))); break;
    default: break;
    }
}

void OnChar(HWND hWnd, ListState& st, WCHAR ch) {
    if (ch < 0x20 || !HasStrings(StyleOf(hWnd))) return;
    std::wstring prefix(1, ch);
    int found = Find(hWnd, st, static_cast<WPARAM>(st.caret), reinterpret_cast<LPARAM>(prefix.c_str()), false);
    if (found == LB_ERR) return;
    auto before = Selection(st);
    if (StyleOf(hWnd) & LBS_MULTIPLESEL) st.caret = found;
    else UserSelect(hWnd, st, found, false);
    if (Selection(st) != before) Notify(hWnd, LBN_SELCHANGE);
}

}  // namespace

void SetListBoxCombo(HWND list, HWND combo) {
    if (ListState* st = ControlState<ListState>(list, true)) st->combo = combo;
}

LRESULT ListBoxProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!IsWindow(hWnd)) return msg == WM_GETDLGCODE ? 0 : LB_ERR;
    switch (msg) {
    case WM_CREATE: {
        DWORD style = StyleOf(hWnd);
        ListState& st = StateOf(hWnd);
        HWND parent = GetParent(hWnd);
        if ((style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) && parent) {
            RECT r{};
            GetClientRect(hWnd, &r);
            MEASUREITEMSTRUCT mis{ODT_LISTBOX, static_cast<UINT>(GetDlgCtrlID(hWnd)), 0,
                                  static_cast<UINT>(r.right - r.left), static_cast<UINT>(st.itemHeight), 0};
            SendMessageW(parent, WM_MEASUREITEM, static_cast<WPARAM>(mis.CtlID), reinterpret_cast<LPARAM>(&mis));
            if (mis.itemHeight > 0) st.itemHeight = static_cast<int>(mis.itemHeight);
        }
        return 0;
    }
    case WM_NCDESTROY:
        FreeControlState<ListState>(hWnd);
        return DefWindowProcW(hWnd, msg, wParam, lParam);
    case LB_ADDSTRING:
        return Insert(hWnd, StateOf(hWnd), -1, lParam);
    case LB_INSERTSTRING: {
        ListState& st = StateOf(hWnd);
        int at = static_cast<int>(wParam);
        if (at > Count(st) || at < -1) return LB_ERR;
        return Insert(hWnd, st, at == -1 ? Count(st) : at, lParam);
    }
    case LB_DELETESTRING: {
        ListState& st = StateOf(hWnd);
        if (!Valid(st, wParam)) return LB_ERR;
        int at = static_cast<int>(wParam);
        st.entries.erase(st.entries.begin() + at);
        for (int* i : {&st.caret, &st.anchor}) {
            if (*i == at) *i = LB_ERR;
            else if (*i > at) --*i;
        }
        return Count(st);
    }
    case LB_RESETCONTENT: {
        ListState& st = StateOf(hWnd);
        st.entries.clear();
        st.caret = st.anchor = LB_ERR;
        st.top = 0;
        return 0;
    }
    case LB_GETCOUNT:
        return Count(StateOf(hWnd));
    case LB_GETTEXT:
    case LB_GETTEXTLEN: {
        ListState& st = StateOf(hWnd);
        if (!Valid(st, wParam) || !HasStrings(StyleOf(hWnd))) return LB_ERR;
        const std::wstring& text = st.entries[wParam].text;
        if (msg == LB_GETTEXT) {
            auto* buffer = reinterpret_cast<LPWSTR>(lParam);
            if (!buffer) return LB_ERR;
            std::copy(text.begin(), text.end(), buffer);
            buffer[text.size()] = L'\0';
        }
        return static_cast<LRESULT>(text.size());
    }
    case LB_GETITEMDATA: {
        ListState& st = StateOf(hWnd);
        return Valid(st, wParam) ? static_cast<LRESULT>(st.entries[wParam].data) : LB_ERR;
    }
    case LB_SETITEMDATA: {
        ListState& st = StateOf(hWnd);
        if (!Valid(st, wParam)) return LB_ERR;
        st.entries[wParam].data = static_cast<ULONG_PTR>(lParam);
        return TRUE;
    }
    case LB_SETCURSEL: {
        ListState& st = StateOf(hWnd);
        if (Multi(StyleOf(hWnd))) return LB_ERR;
        if (!Valid(st, wParam)) {
            SelectOnly(st, LB_ERR);
            return LB_ERR;
        }
        SelectOnly(st, static_cast<int>(wParam));
        return static_cast<LRESULT>(wParam);
    }
    case LB_GETCURSEL: {
        ListState& st = StateOf(hWnd);
        if (Multi(StyleOf(hWnd))) return st.caret;
        return st.caret >= 0 && st.entries[static_cast<std::size_t>(st.caret)].selected ? st.caret : LB_ERR;
    }
    case LB_SETSEL: {
        ListState& st = StateOf(hWnd);
        if (!Multi(StyleOf(hWnd))) return LB_ERR;
        int index = static_cast<int>(lParam);
        if (index == -1) {
            for (auto& e : st.entries) e.selected = wParam != 0;
            return LB_OKAY;
        }
        if (!Valid(st, static_cast<WPARAM>(lParam))) return LB_ERR;
        st.entries[static_cast<std::size_t>(index)].selected = wParam != 0;
        st.caret = index;
        return LB_OKAY;
    }
    case LB_SELITEMRANGE: {
        ListState& st = StateOf(hWnd);
        if (!Multi(StyleOf(hWnd))) return LB_ERR;
        int first = LOWORD(lParam), last = HIWORD(lParam);
        if (first > last) std::swap(first, last);
        for (int i = first; i <= last && i < Count(st); ++i) st.entries[static_cast<std::size_t>(i)].selected = wParam != 0;
        return LB_OKAY;
    }
    case LB_GETSEL: {
        ListState& st = StateOf(hWnd);
        return Valid(st, wParam) ? (st.entries[wParam].selected ? 1 : 0) : LB_ERR;
    }
    case LB_GETSELCOUNT: {
        ListState& st = StateOf(hWnd);
        if (!Multi(StyleOf(hWnd))) return LB_ERR;
        return std::count_if(st.entries.begin(), st.entries.end(), [](const ListEntry& e) { return e.selected; });
    }
    case LB_GETSELITEMS: {
        ListState& st = StateOf(hWnd);
        auto* out = reinterpret_cast<int*>(lParam);
        if (!Multi(StyleOf(hWnd)) || (!out && wParam)) return LB_ERR;
        int n = 0;
        for (int i = 0; i < Count(st) && static_cast<WPARAM>(n) < wParam; ++i)
            if (st.entries[static_cast<std::size_t>(i)].selected) out[n++] = i;
        return n;
    }
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
        return Find(hWnd, StateOf(hWnd), wParam, lParam, msg == LB_FINDSTRINGEXACT);
    case LB_SELECTSTRING: {
        ListState& st = StateOf(hWnd);
        if (Multi(StyleOf(hWnd))) return LB_ERR;
        int found = Find(hWnd, st, wParam, lParam, false);
        if (found != LB_ERR) SelectOnly(st, found);
        return found;
    }
    case LB_GETTOPINDEX:
        return StateOf(hWnd).top;
    case LB_SETTOPINDEX: {
        ListState& st = StateOf(hWnd);
        if (!Valid(st, wParam) && !(wParam == 0 && st.entries.empty())) return LB_ERR;
        st.top = static_cast<int>(wParam);
        return LB_OKAY;
    }
    case LB_GETHORIZONTALEXTENT:
        return StateOf(hWnd).extent;
    case LB_SETHORIZONTALEXTENT:
        StateOf(hWnd).extent = static_cast<int>(wParam);
        return 0;
    case LB_SETTABSTOPS: {
        ListState& st = StateOf(hWnd);
        auto* stops = reinterpret_cast<const int*>(lParam);
        if (wParam && !stops) return FALSE;
        st.tabStops.assign(stops, stops + wParam);
        return TRUE;
    }
    case LB_GETITEMHEIGHT:
        return StateOf(hWnd).itemHeight;
    case LB_SETITEMHEIGHT: {
        int height = LOWORD(lParam);
        if (height <= 0 || height > 255) return LB_ERR;
        StateOf(hWnd).itemHeight = height;
        return 0;
    }
    case LB_GETITEMRECT: {
        ListState& st = StateOf(hWnd);
        auto* rect = reinterpret_cast<RECT*>(lParam);
        if (!Valid(st, wParam) || !rect) return LB_ERR;
        RECT client{};
        GetClientRect(hWnd, &client);
        LONG top = (static_cast<LONG>(wParam) - st.top) * st.itemHeight;
        *rect = RECT{0, top, client.right, top + st.itemHeight};
        return LB_OKAY;
    }
    case LB_ITEMFROMPOINT: {
        ListState& st = StateOf(hWnd);
        int index = IndexAt(st, lParam);
        if (index == LB_ERR) return MAKELONG(std::max(0, Count(st) - 1), 1);
        return MAKELONG(index, 0);
    }
    case LB_SETCARETINDEX: {
        ListState& st = StateOf(hWnd);
        if (!Valid(st, wParam)) return LB_ERR;
        st.caret = static_cast<int>(wParam);
        return LB_OKAY;
    }
    case LB_GETCARETINDEX:
        return StateOf(hWnd).caret;
    case LB_INITSTORAGE:
        return Count(StateOf(hWnd)) + static_cast<LRESULT>(wParam);
    case WM_LBUTTONDOWN: {
        if (!IsWindowEnabled(hWnd)) return 0;
        ListState& st = StateOf(hWnd);
        if (GetFocus() != hWnd && !st.combo) SetFocus(hWnd);
        int index = IndexAt(st, lParam);
        if (index == LB_ERR) return 0;
        UserSelect(hWnd, st, index, true);
        st.pressed = true;
        return 0;
    }
    case WM_LBUTTONUP: {
        ListState& st = StateOf(hWnd);
        if (!st.pressed) return 0;
        st.pressed = false;
        if (st.combo) ComboListPicked(st.combo);
        else Notify(hWnd, LBN_SELCHANGE);
        return 0;
    }
    case WM_LBUTTONDBLCLK:
        if (IndexAt(StateOf(hWnd), lParam) != LB_ERR) Notify(hWnd, LBN_DBLCLK);
        return 0;
    case WM_KEYDOWN:
        OnKey(hWnd, StateOf(hWnd), static_cast<UINT>(wParam));
        return 0;
    case WM_CHAR:
        OnChar(hWnd, StateOf(hWnd), static_cast<WCHAR>(wParam));
        return 0;
    case WM_VSCROLL:
        OnVScroll(hWnd, StateOf(hWnd), wParam);
        return 0;
    case WM_MOUSEWHEEL: {
        ListState& st = StateOf(hWnd);
        ScrollTo(hWnd, st, st.top - static_cast<SHORT>(HIWORD(wParam)) / WHEEL_DELTA * 3);
        return 0;
    }
    case WM_SETFOCUS:
        Notify(hWnd, LBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        Notify(hWnd, LBN_KILLFOCUS);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    default:
        return DefWindowProcW(hWnd, msg, wParam, lParam);
    }
}

}  // namespace orv::winimpl

namespace orv {

namespace {
winimpl::ListState* ListOf(HWND hWnd) {
    wchar_t cls[16] = {};
    GetClassNameW(hWnd, cls, 16);
    if (winimpl::CompareNoCase(cls, L"ListBox") != 0 && winimpl::CompareNoCase(cls, L"ComboLBox") != 0) return nullptr;
    return winimpl::ControlState<winimpl::ListState>(hWnd, false);
}
int Count(const winimpl::ListState& st) { return static_cast<int>(st.entries.size()); }
}  // namespace

bool ListBoxEntryFlags(HWND hWnd, int index, int* check, bool* enabled) {
    winimpl::ListState* st = ListOf(hWnd);
    if (!st || index < 0 || index >= Count(*st)) return false;
    if (check) *check = st->entries[static_cast<std::size_t>(index)].check;
    if (enabled) *enabled = st->entries[static_cast<std::size_t>(index)].enabled;
    return true;
}

bool SetListBoxEntryFlags(HWND hWnd, int index, const int* check, const bool* enabled) {
    winimpl::ListState* st = ListOf(hWnd);
    if (!st || index < 0 || index >= Count(*st)) return false;
    if (check) st->entries[static_cast<std::size_t>(index)].check = *check;
    if (enabled) st->entries[static_cast<std::size_t>(index)].enabled = *enabled;
    return true;
}

}  // namespace orv
