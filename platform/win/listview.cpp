// The built-in list view (win/listview.h).
#include "win/listview.h"

#include <algorithm>
#include <cwchar>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "base/winerror.h"
#include "win/button.h"
#include "win/edit.h"
#include "win/geometry.h"
#include "win/keystate.h"
#include "win/listbox.h"
#include "win/scrollbar.h"
#include "win/textmetrics.h"
#include "win/winimpl.h"

namespace orv::winimpl {

namespace {

constexpr int kDispTextMax = 260;  // the buffer an owner-data parent fills when the list draws
constexpr UINT kUserStateBits = LVIS_FOCUSED | LVIS_SELECTED | LVIS_CUT | LVIS_DROPHILITED | LVIS_OVERLAYMASK |
                                LVIS_STATEIMAGEMASK;

struct LvItem {
    std::vector<std::wstring> texts;  // by column; missing ones are empty
    int image = 0;
    LPARAM param = 0;
    UINT state = 0;
};

struct LvState {
    std::vector<LvItem> items;      // lists that keep their items
    std::vector<UINT> odStates;     // owner data: the rows' states only
    bool ownerData = false;
    HWND header = nullptr;
    int top = 0;
    int scrollX = 0;
    int itemHeight = kListItemHeight;
    int mark = -1;
    HIMAGELIST images[3] = {nullptr, nullptr, nullptr};
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF textBkColor = RGB(255, 255, 255);
    COLORREF bkColor = RGB(255, 255, 255);
    DWORD exStyle = 0;
    HWND edit = nullptr;
    int editItem = -1;
    HWND tips = nullptr;
};

LvState* StateOf(HWND hWnd) { return ControlState<LvState>(hWnd, false); }
DWORD StyleOf(HWND hWnd) { return static_cast<DWORD>(GetWindowLongPtrW(hWnd, GWL_STYLE)); }
bool Multi(HWND hWnd) { return !(StyleOf(hWnd) & LVS_SINGLESEL); }
int Count(const LvState& st) {
    return static_cast<int>(st.ownerData ? st.odStates.size() : st.items.size());
}
bool ValidItem(const LvState& st, WPARAM i) { return i < static_cast<WPARAM>(Count(st)); }
UINT StateAt(const LvState& st, int i) {
    return st.ownerData ? st.odStates[static_cast<std::size_t>(i)] : st.items[static_cast<std::size_t>(i)].state;
}
void PutState(LvState& st, int i, UINT s) {
    if (st.ownerData) st.odStates[static_cast<std::size_t>(i)] = s;
    else st.items[static_cast<std::size_t>(i)].state = s;
}
LPARAM ParamAt(const LvState& st, int i) { return st.ownerData ? 0 : st.items[static_cast<std::size_t>(i)].param; }

int ColumnCount(const LvState& st) { return st.header ? static_cast<int>(SendMessageW(st.header, HDM_GETITEMCOUNT, 0, 0)) : 0; }
int HeaderHeight(HWND hWnd) { return (StyleOf(hWnd) & LVS_NOCOLUMNHEADER) ? 0 : kHeaderHeight; }
RECT Client(HWND hWnd) {
    RECT r{};
    GetClientRect(hWnd, &r);
    return r;
}
int RowsFullyShown(HWND hWnd, const LvState& st) {
    return std::max(0, static_cast<int>(Client(hWnd).bottom) - HeaderHeight(hWnd)) / std::max(1, st.itemHeight);
}
// The rows on screen: from the top index, the last one partly shown included.
std::pair<int, int> ShownRows(HWND hWnd, const LvState& st) {
    int room = std::max(0, static_cast<int>(Client(hWnd).bottom) - HeaderHeight(hWnd));
    int rows = (room + st.itemHeight - 1) / std::max(1, st.itemHeight);
    return {st.top, std::min(Count(st), st.top + rows)};
}
void ClampTop(HWND hWnd, LvState& st) {
    st.top = std::clamp(st.top, 0, std::max(0, Count(st) - std::max(1, RowsFullyShown(hWnd, st))));
}

// A column's left and right edge in the list's client coordinates; false for a bad column.
bool ColumnEdges(const LvState& st, int column, int& left, int& right) {
    RECT r{};
    if (column < 0 || !st.header || !SendMessageW(st.header, HDM_GETITEMRECT, static_cast<WPARAM>(column),
                                                  reinterpret_cast<LPARAM>(&r)))
        return false;
    left = r.left - st.scrollX;
    right = r.right - st.scrollX;
    return true;
}
int TotalWidth(const LvState& st) {
    int total = 0;
    for (int c = 0, n = ColumnCount(st); c < n; ++c) {
        int l = 0, r = 0;
        if (ColumnEdges(st, c, l, r)) total += r - l;
    }
    return total;
}
std::vector<int> DisplayOrder(const LvState& st) {
    std::vector<int> order(static_cast<std::size_t>(ColumnCount(st)));
    if (!order.empty())
        SendMessageW(st.header, HDM_GETORDERARRAY, order.size(), reinterpret_cast<LPARAM>(order.data()));
    return order;
}
void LayoutHeader(HWND hWnd, const LvState& st) {
    if (!st.header) return;
    int width = static_cast<int>(Client(hWnd).right) + st.scrollX;
    MoveWindow(st.header, -st.scrollX, 0, width, HeaderHeight(hWnd), FALSE);
}

// Check boxes (LVS_EX_CHECKBOXES) are the state images 1 (unchecked) and 2 (checked).
constexpr UINT kUncheckedBox = INDEXTOSTATEIMAGEMASK(1);
constexpr UINT kCheckedBox = INDEXTOSTATEIMAGEMASK(2);
bool HasCheckBoxes(const LvState& st) { return (st.exStyle & LVS_EX_CHECKBOXES) != 0; }
bool HasStateIcon(const LvState& st) { return st.images[LVSIL_STATE] || HasCheckBoxes(st); }
// An item's state with the unchecked box when the list has boxes and the item no state image.
UINT WithCheckBox(const LvState& st, UINT state) {
    return HasCheckBoxes(st) && !(state & LVIS_STATEIMAGEMASK) ? state | kUncheckedBox : state;
}

int IconRoom(const LvState& st) {
    return (st.images[LVSIL_SMALL] ? kListViewIconWidth : 0) + (HasStateIcon(st) ? kListViewIconWidth : 0);
}

RECT RowRect(HWND hWnd, const LvState& st, int i) {
    LONG y = HeaderHeight(hWnd) + (i - st.top) * st.itemHeight;
    return RECT{-st.scrollX, y, TotalWidth(st) - st.scrollX, y + st.itemHeight};
}

// The item rectangle of a LVIR_ code; false for a bad code.
bool ItemRect(HWND hWnd, const LvState& st, int i, int code, RECT& out) {
    RECT row = RowRect(hWnd, st, i);
    int l = 0, r = 0;
    if (!ColumnEdges(st, 0, l, r)) l = r = static_cast<int>(row.left);
    int stateW = HasStateIcon(st) ? kListViewIconWidth : 0;
    int iconW = st.images[LVSIL_SMALL] ? kListViewIconWidth : 0;
    int iconLeft = std::min(l + stateW, r), labelLeft = std::min(l + stateW + iconW, r);
    switch (code) {
    case LVIR_BOUNDS: out = row; return true;
    case LVIR_ICON: out = RECT{iconLeft, row.top, labelLeft, row.bottom}; return true;
    case LVIR_LABEL: out = RECT{labelLeft, row.top, r, row.bottom}; return true;
    case LVIR_SELECTBOUNDS:
        out = (st.exStyle & LVS_EX_FULLROWSELECT) ? row : RECT{iconLeft, row.top, r, row.bottom};
        return true;
    default: return false;
    }
}

// Asks an owner-data parent for a cell; the text lands in `buffer`.
LVITEMW AskDispInfo(HWND hWnd, int row, int column, UINT mask, LPWSTR buffer, int size) {
    NMLVDISPINFOW di{};
    di.item.mask = mask;
    di.item.iItem = row;
    di.item.iSubItem = column;
    di.item.pszText = buffer;
    di.item.cchTextMax = size;
    if (buffer && size > 0) buffer[0] = L'\0';
    if (LvState* st = StateOf(hWnd); st && ValidItem(*st, static_cast<WPARAM>(row))) {
        di.item.state = StateAt(*st, row);
    }
    SendNotify(hWnd, LVN_GETDISPINFOW, &di.hdr);
    // A parent that filled the whole buffer may have left it unterminated.
    if (buffer && size > 0) buffer[size - 1] = L'\0';
    return di.item;
}

std::wstring CellText(HWND hWnd, const LvState& st, int row, int column) {
    if (st.ownerData) {
        wchar_t buffer[kDispTextMax] = {};
        LVITEMW got = AskDispInfo(hWnd, row, column, LVIF_TEXT, buffer, kDispTextMax);
        if (!got.pszText || got.pszText == LPSTR_TEXTCALLBACKW) return std::wstring();
        // The parent may point at a text of its own instead of filling the buffer.
        std::wstring text(got.pszText);
        return text;
    }
    const auto& texts = st.items[static_cast<std::size_t>(row)].texts;
    return static_cast<std::size_t>(column) < texts.size() ? texts[static_cast<std::size_t>(column)] : std::wstring();
}

// One item's change: asked, made, told. `apply` makes it; false when refused or gone.
struct Change {
    UINT mask = 0;  // LVIF_ bits
    UINT state = 0, stateMask = 0;
    const std::wstring* text = nullptr;
    int image = 0;
    LPARAM param = 0;
};

bool ChangeItem(HWND hWnd, int i, const Change& ch) {
    LvState* st = StateOf(hWnd);
    if (!st || !ValidItem(*st, static_cast<WPARAM>(i))) return false;
    UINT oldState = StateAt(*st, i);
    UINT newState = (oldState & ~ch.stateMask) | (ch.state & ch.stateMask);
    UINT changed = ch.mask & ~LVIF_STATE;
    if ((ch.mask & LVIF_STATE) && newState != oldState) changed |= LVIF_STATE;
    if (!changed) return true;
    NMLISTVIEW nm{};
    nm.iItem = i;
    nm.uChanged = changed;
    nm.uOldState = (changed & LVIF_STATE) ? oldState : 0;
    nm.uNewState = (changed & LVIF_STATE) ? newState : 0;
    nm.lParam = ParamAt(*st, i);
    if (SendNotify(hWnd, LVN_ITEMCHANGING, &nm.hdr)) return false;
    st = StateOf(hWnd);
    if (!st || !ValidItem(*st, static_cast<WPARAM>(i))) return false;
    if (changed & LVIF_STATE) PutState(*st, i, (StateAt(*st, i) & ~ch.stateMask) | (ch.state & ch.stateMask));
    if (!st->ownerData) {
        LvItem& item = st->items[static_cast<std::size_t>(i)];
        if ((changed & LVIF_TEXT) && ch.text) {
            if (item.texts.empty()) item.texts.resize(1);
            item.texts[0] = *ch.text;
        }
        if (changed & LVIF_IMAGE) item.image = ch.image;
        if (changed & LVIF_PARAM) item.param = ch.param;
    }
    nm.lParam = ParamAt(*st, i);
    SendNotify(hWnd, LVN_ITEMCHANGED, &nm.hdr);
    return true;
}

bool ChangeState(HWND hWnd, int i, UINT state, UINT mask) {
    Change ch;
    ch.mask = LVIF_STATE;
    ch.state = state;
    ch.stateMask = mask;
    return ChangeItem(hWnd, i, ch);
}

// Turns the item's check box over (asked and told as any change of its state); the box of an
// item without one counts as unchecked.
bool ToggleCheckBox(HWND hWnd, int i, UINT* turnedTo = nullptr) {
    LvState* st = StateOf(hWnd);
    if (!st || !ValidItem(*st, static_cast<WPARAM>(i))) return false;
    const UINT to = (StateAt(*st, i) & LVIS_STATEIMAGEMASK) == kCheckedBox ? kUncheckedBox : kCheckedBox;
    if (turnedTo) *turnedTo = to;
    return ChangeState(hWnd, i, to, LVIS_STATEIMAGEMASK);
}

// Sets state bits of one item, taking selection (single-selection lists) and focus from the
// others first.
bool SetItemState(HWND hWnd, int i, UINT state, UINT mask) {
    UINT exclusive = 0;
    if (mask & state & LVIS_FOCUSED) exclusive |= LVIS_FOCUSED;
    if ((mask & state & LVIS_SELECTED) && !Multi(hWnd)) exclusive |= LVIS_SELECTED;
    if (exclusive) {
        for (int j = 0;; ++j) {
            LvState* st = StateOf(hWnd);
            if (!st || j >= Count(*st)) break;
            if (j != i && (StateAt(*st, j) & exclusive)) ChangeState(hWnd, j, 0, exclusive);
        }
    }
    return ChangeState(hWnd, i, state, mask);
}

// The item alone selected and focused (-1: none selected, focus kept).
void SelectOnly(HWND hWnd, int target) {
    for (int j = 0;; ++j) {
        LvState* st = StateOf(hWnd);
        if (!st || j >= Count(*st)) break;
        UINT drop = target >= 0 ? (LVIS_SELECTED | LVIS_FOCUSED) : LVIS_SELECTED;
        if (j != target && (StateAt(*st, j) & drop)) ChangeState(hWnd, j, 0, drop);
    }
    if (target >= 0) SetItemState(hWnd, target, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    if (LvState* st = StateOf(hWnd); st && target >= 0) st->mark = target;
}

void SelectRange(HWND hWnd, int from, int to) {
    int lo = std::min(from, to), hi = std::max(from, to);
    for (int j = 0;; ++j) {
        LvState* st = StateOf(hWnd);
        if (!st || j >= Count(*st)) break;
        bool in = j >= lo && j <= hi;
        if (in != ((StateAt(*st, j) & LVIS_SELECTED) != 0)) ChangeState(hWnd, j, in ? LVIS_SELECTED : 0, LVIS_SELECTED);
    }
    SetItemState(hWnd, to, LVIS_FOCUSED, LVIS_FOCUSED);
}

int NextItem(const LvState& st, int start, UINT flags) {
    UINT want = flags & (LVNI_FOCUSED | LVNI_SELECTED | LVNI_CUT | LVNI_DROPHILITED);
    auto matches = [&](int i) { return (StateAt(st, i) & want) == want; };
    if (flags & LVNI_ABOVE) {
        for (int i = std::min(start, Count(st)) - 1; i >= 0; --i)
            if (matches(i)) return i;
        return -1;
    }
    for (int i = std::max(-1, start) + 1; i < Count(st); ++i)
        if (matches(i)) return i;
    return -1;
}

void EnsureVisible(HWND hWnd, LvState& st, int i, bool partial) {
    int page = std::max(1, RowsFullyShown(hWnd, st));
    if (i < st.top) {
        st.top = i;
    } else if (i >= st.top + page) {
        int room = std::max(0, static_cast<int>(Client(hWnd).bottom) - HeaderHeight(hWnd));
        bool partlyShown = i == st.top + page && room % std::max(1, st.itemHeight) != 0;
        if (!(partial && partlyShown)) st.top = i - page + 1;
    }
}

bool SetColumnWidth(HWND hWnd, int column, int width) {
    LvState* st = StateOf(hWnd);
    if (!st || column < 0 || column >= ColumnCount(*st)) return false;
    if (width == LVSCW_AUTOSIZE) {
        int widest = 0;
        auto [first, last] = st->ownerData ? ShownRows(hWnd, *st) : std::pair<int, int>{0, Count(*st)};
        for (int i = first; i < last; ++i) {
            st = StateOf(hWnd);
            if (!st || i >= Count(*st)) break;
            widest = std::max(widest, static_cast<int>(TextExtent(CellText(hWnd, *st, i, column)).cx));
        }
        if (!st) return false;
        width = widest + kListViewTextMargin + (column == 0 ? IconRoom(*st) : 0);
    } else if (width == LVSCW_AUTOSIZE_USEHEADER) {
        wchar_t title[kDispTextMax] = {};
        HDITEMW hi{};
        hi.mask = HDI_TEXT;
        hi.pszText = title;
        hi.cchTextMax = kDispTextMax;
        SendMessageW(st->header, HDM_GETITEMW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&hi));
        width = static_cast<int>(TextExtent(title).cx) + kListViewTextMargin;
        auto order = DisplayOrder(*st);
        int l = 0, r = 0;
        if (!order.empty() && order.back() == column && ColumnEdges(*st, column, l, r))
            width = std::max(width, static_cast<int>(Client(hWnd).right) - l);
    } else if (width < 0) {
        return false;
    }
    HDITEMW hi{};
    hi.mask = HDI_WIDTH;
    hi.cxy = width;
    return SendMessageW(st->header, HDM_SETITEMW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&hi)) != 0;
}

// Merge sort of the item order by a callback that may answer anything (never out of range).
template <typename Less>
void MergeSort(std::vector<int>& order, Less less) {
    std::vector<int> buffer(order.size());
    for (std::size_t width = 1; width < order.size(); width *= 2) {
        for (std::size_t lo = 0; lo < order.size(); lo += 2 * width) {
            std::size_t mid = std::min(lo + width, order.size()), hi = std::min(lo + 2 * width, order.size());
            std::size_t a = lo, b = mid, out = lo;
            while (a < mid && b < hi) buffer[out++] = less(order[b], order[a]) ? order[b++] : order[a++];
            while (a < mid) buffer[out++] = order[a++];
            while (b < hi) buffer[out++] = order[b++];
        }
        order.swap(buffer);
    }
}

BOOL SortItems(HWND hWnd, WPARAM lParamSort, LPARAM callback, bool byIndex) {
    LvState* st = StateOf(hWnd);
    auto compare = reinterpret_cast<PFNLVCOMPARE>(callback);
    if (!st || !compare || st->ownerData) return FALSE;
    const int n = Count(*st);
    std::vector<int> order(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) order[static_cast<std::size_t>(i)] = i;
    std::vector<LPARAM> params;
    for (const auto& item : st->items) params.push_back(item.param);
    try {
        MergeSort(order, [&](int a, int b) {
            LPARAM x = byIndex ? a : params[static_cast<std::size_t>(a)];
            LPARAM y = byIndex ? b : params[static_cast<std::size_t>(b)];
            return compare(x, y, static_cast<LPARAM>(lParamSort)) < 0;
        });
    } catch (...) {
        return FALSE;
    }
    st = StateOf(hWnd);
    if (!st || Count(*st) != n) return FALSE;
    std::vector<LvItem> sorted;
    sorted.reserve(static_cast<std::size_t>(n));
    int mark = -1;
    for (int i = 0; i < n; ++i) {
        int from = order[static_cast<std::size_t>(i)];
        if (from == st->mark) mark = i;
        sorted.push_back(std::move(st->items[static_cast<std::size_t>(from)]));
    }
    st->items = std::move(sorted);
    st->mark = mark;
    return TRUE;
}

int FindItem(HWND hWnd, LvState& st, int start, const LVFINDINFOW* info) {
    if (!info) return -1;
    if (st.ownerData) {
        NMLVFINDITEMW nm{};
        nm.iStart = start + 1;
        nm.lvfi = *info;
        LRESULT r = SendNotify(hWnd, LVN_ODFINDITEMW, &nm.hdr);
        LvState* now = StateOf(hWnd);
        return now && r >= 0 && r < Count(*now) ? static_cast<int>(r) : -1;
    }
    const int n = Count(st);
    if ((info->flags & (LVFI_STRING | LVFI_PARTIAL)) && !info->psz) return -1;
    std::wstring wanted = (info->flags & (LVFI_STRING | LVFI_PARTIAL)) ? info->psz : L"";
    int first = start < 0 || start >= n ? 0 : start + 1;
    int steps = (info->flags & LVFI_WRAP) ? n : n - first;
    for (int k = 0; k < steps; ++k) {
        int i = (first + k) % std::max(1, n);
        const LvItem& item = st.items[static_cast<std::size_t>(i)];
        if (info->flags & LVFI_PARAM) {
            if (item.param == info->lParam) return i;
            continue;
        }
        const std::wstring text = item.texts.empty() ? std::wstring() : item.texts[0];
        bool hit = (info->flags & LVFI_PARTIAL) ? StartsWithNoCase(text, wanted) : CompareNoCase(text, wanted) == 0;
        if (hit) return i;
    }
    return -1;
}

void DeleteNotify(HWND hWnd, int i, LPARAM param) {
    NMLISTVIEW nm{};
    nm.iItem = i;
    nm.lParam = param;
    SendNotify(hWnd, LVN_DELETEITEM, &nm.hdr);
}

// Label editing: the edit child's messages come here first.
std::mutex g_editLock;
std::map<HWND, std::pair<WNDPROC, HWND>>& LabelEdits() {
    static auto* m = new std::map<HWND, std::pair<WNDPROC, HWND>>();
    return *m;
}

void EndLabelEdit(HWND hWnd, bool cancel) {
    LvState* st = StateOf(hWnd);
    if (!st || !st->edit) return;
    HWND edit = std::exchange(st->edit, nullptr);
    int item = std::exchange(st->editItem, -1);
    std::wstring text = OwnText(edit);
    NMLVDISPINFOW di{};
    di.item.mask = LVIF_TEXT;
    di.item.iItem = item;
    di.item.pszText = cancel ? nullptr : text.data();
    di.item.cchTextMax = static_cast<int>(text.size()) + 1;
    DestroyWindow(edit);
    st = StateOf(hWnd);
    if (!st || !ValidItem(*st, static_cast<WPARAM>(item))) return;
    di.item.lParam = ParamAt(*st, item);
    LRESULT accept = SendNotify(hWnd, LVN_ENDLABELEDITW, &di.hdr);
    st = StateOf(hWnd);
    if (accept && !cancel && st && !st->ownerData) {
        Change ch;
        ch.mask = LVIF_TEXT;
        ch.text = &text;
        ChangeItem(hWnd, item, ch);
    }
}

LRESULT LabelEditProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    std::pair<WNDPROC, HWND> entry{nullptr, nullptr};
    {
        std::lock_guard<std::mutex> lk(g_editLock);
        auto it = LabelEdits().find(hWnd);
        if (it != LabelEdits().end()) entry = it->second;
    }
    switch (msg) {
    case WM_GETDLGCODE:
        return DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_KEYDOWN:
        if ((wParam == VK_RETURN || wParam == VK_ESCAPE) && IsWindow(entry.second)) {
            EndLabelEdit(entry.second, wParam == VK_ESCAPE);
            return 0;
        }
        break;
    case WM_KILLFOCUS:
        if (IsWindow(entry.second)) EndLabelEdit(entry.second, false);
        break;
    case WM_NCDESTROY: {
        std::lock_guard<std::mutex> lk(g_editLock);
        LabelEdits().erase(hWnd);
        break;
    }
    default:
        break;
    }
    return entry.first ? CallWindowProcW(entry.first, hWnd, msg, wParam, lParam) : DefWindowProcW(hWnd, msg, wParam, lParam);
}

HWND BeginLabelEdit(HWND hWnd, int item) {
    LvState* st = StateOf(hWnd);
    if (!st) return nullptr;
    if (st->edit) EndLabelEdit(hWnd, true);
    st = StateOf(hWnd);
    if (!st || !ValidItem(*st, static_cast<WPARAM>(item))) return nullptr;
    std::wstring text = CellText(hWnd, *st, item, 0);
    NMLVDISPINFOW di{};
    di.item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
    di.item.iItem = item;
    di.item.pszText = text.data();
    di.item.cchTextMax = static_cast<int>(text.size()) + 1;
    di.item.state = StateAt(*st, item);
    di.item.lParam = ParamAt(*st, item);
    if (SendNotify(hWnd, LVN_BEGINLABELEDITW, &di.hdr)) return nullptr;
    st = StateOf(hWnd);
    if (!st || !ValidItem(*st, static_cast<WPARAM>(item))) return nullptr;
    RECT r{};
    ItemRect(hWnd, *st, item, LVIR_LABEL, r);
    HWND edit = CreateWindowExW(0, L"Edit", text.c_str(), WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, r.left,
                                r.top, r.right - r.left, r.bottom - r.top, hWnd, nullptr, nullptr, nullptr);
    if (!edit) return nullptr;
    {
        auto old = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&LabelEditProc)));
        std::lock_guard<std::mutex> lk(g_editLock);
        LabelEdits()[edit] = {old, hWnd};
    }
    st = StateOf(hWnd);
    if (!st) return nullptr;
    st->edit = edit;
    st->editItem = item;
    SetFocus(edit);
    return edit;
}

POINT ScreenPoint(HWND hWnd, POINT pt) {
    ClientToScreen(hWnd, &pt);
    return pt;
}

// Where a point lies: the item (or -1), the column and the LVHT_ flags.
int HitTest(HWND hWnd, const LvState& st, POINT pt, int* column, UINT* flags) {
    RECT client = Client(hWnd);
    *flags = 0;
    *column = -1;
    if (pt.y < 0) *flags |= LVHT_ABOVE;
    if (pt.y >= client.bottom) *flags |= LVHT_BELOW;
    if (pt.x < 0) *flags |= LVHT_TOLEFT;
    if (pt.x >= client.right) *flags |= LVHT_TORIGHT;
    if (*flags) return -1;
    *flags = LVHT_NOWHERE;
    int y = static_cast<int>(pt.y) - HeaderHeight(hWnd);
    if (y < 0) return -1;
    int item = st.top + y / std::max(1, st.itemHeight);
    if (item >= Count(st)) return -1;
    for (int c = 0, n = ColumnCount(st); c < n; ++c) {
        int l = 0, r = 0;
        if (ColumnEdges(st, c, l, r) && pt.x >= l && pt.x < r) *column = c;
    }
    if (*column < 0) return -1;
    RECT icon{}, label{};
    ItemRect(hWnd, st, item, LVIR_ICON, icon);
    ItemRect(hWnd, st, item, LVIR_LABEL, label);
    if (*column == 0) {
        if (pt.x < icon.left) *flags = LVHT_ONITEMSTATEICON;
        else if (pt.x < icon.right) *flags = LVHT_ONITEMICON;
        else *flags = LVHT_ONITEMLABEL;
    } else {
        *flags = LVHT_ONITEMLABEL;
    }
    return item;
}

void Click(HWND hWnd, LPARAM lParam, UINT code, bool toggles) {
    if (GetFocus() != hWnd) SetFocus(hWnd);
    LvState* st = StateOf(hWnd);
    if (!st) return;
    POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    int column = -1;
    UINT flags = 0;
    int item = HitTest(hWnd, *st, pt, &column, &flags);
    // Without full-row selection only the cells of column 0 take a click on the row.
    if (item >= 0 && column != 0 && !(st->exStyle & LVS_EX_FULLROWSELECT)) item = -1;
    bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
    const bool onCheckBox = code != NM_RCLICK && item >= 0 && column == 0 && HasCheckBoxes(*st) && (flags & LVHT_ONITEMSTATEICON);
    if (onCheckBox) {
        ToggleCheckBox(hWnd, item);  // the selection stays as it is
    } else if (code == NM_RCLICK) {
        if (item >= 0 && !(StateAt(*st, item) & LVIS_SELECTED)) SelectOnly(hWnd, item);
        else if (item >= 0) SetItemState(hWnd, item, LVIS_FOCUSED, LVIS_FOCUSED);
    } else if (item >= 0 && toggles && Multi(hWnd) && ctrl) {
        ChangeState(hWnd, item, (StateAt(*st, item) & LVIS_SELECTED) ? 0 : LVIS_SELECTED, LVIS_SELECTED);
        SetItemState(hWnd, item, LVIS_FOCUSED, LVIS_FOCUSED);
        if (LvState* now = StateOf(hWnd)) now->mark = item;
    } else if (item >= 0 && toggles && Multi(hWnd) && shift && st->mark >= 0 && st->mark < Count(*st)) {
        SelectRange(hWnd, st->mark, item);
    } else if (item >= 0) {
        SelectOnly(hWnd, item);
    } else if (!ctrl) {
        SelectOnly(hWnd, -1);
    }
    NMITEMACTIVATE nm{};
    nm.iItem = item;
    nm.iSubItem = item >= 0 ? column : 0;
    nm.ptAction = pt;
    nm.uKeyFlags = (ctrl ? 0x0002u : 0u) | (shift ? 0x0004u : 0u);
    LRESULT answer = SendNotify(hWnd, code, &nm.hdr);
    if (code == NM_RCLICK && !answer && IsWindow(hWnd)) {
        POINT screen = ScreenPoint(hWnd, pt);
        SendMessageW(hWnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hWnd), MAKELPARAM(screen.x, screen.y));
    }
}

void OnKey(HWND hWnd, UINT vk) {
    NMLVKEYDOWN kd{};
    kd.wVKey = static_cast<WORD>(vk);
    SendNotify(hWnd, LVN_KEYDOWN, &kd.hdr);
    LvState* st = StateOf(hWnd);
    if (!st || Count(*st) == 0) return;
    int last = Count(*st) - 1;
    int focus = NextItem(*st, -1, LVNI_FOCUSED);
    int page = std::max(1, RowsFullyShown(hWnd, *st));
    int bottom = std::min(last, st->top + page - 1);
    int to = focus;
    switch (vk) {
    case VK_UP: to = focus < 0 ? 0 : std::max(0, focus - 1); break;
    case VK_DOWN: to = focus < 0 ? 0 : std::min(last, focus + 1); break;
    case VK_HOME: to = 0; break;
    case VK_END: to = last; break;
    case VK_PRIOR: to = focus != st->top ? st->top : std::max(0, st->top - page + 1); break;
    case VK_NEXT: to = focus != bottom ? bottom : std::min(last, bottom + page - 1); break;
    case VK_SPACE:
        if (focus >= 0 && HasCheckBoxes(*st)) {
            // The focused item's box turns over; the other selected items' boxes follow it.
            UINT to = 0;
            if (!ToggleCheckBox(hWnd, focus, &to)) return;
            for (int j = 0;; ++j) {
                LvState* now = StateOf(hWnd);
                if (!now || j >= Count(*now)) break;
                if (j != focus && (StateAt(*now, j) & LVIS_SELECTED) && (StateAt(*now, j) & LVIS_STATEIMAGEMASK) != to)
                    ChangeState(hWnd, j, to, LVIS_STATEIMAGEMASK);
            }
        } else if (focus >= 0) {
            if (Multi(hWnd) && GetKeyState(VK_CONTROL) < 0)
                ChangeState(hWnd, focus, (StateAt(*st, focus) & LVIS_SELECTED) ? 0 : LVIS_SELECTED, LVIS_SELECTED);
            else SetItemState(hWnd, focus, LVIS_SELECTED, LVIS_SELECTED);
        }
        return;
    case VK_F2:
        if ((StyleOf(hWnd) & LVS_EDITLABELS) && focus >= 0) BeginLabelEdit(hWnd, focus);
        return;
    default: return;
    }
    bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
    if (Multi(hWnd) && ctrl) SetItemState(hWnd, to, LVIS_FOCUSED, LVIS_FOCUSED);
    else if (Multi(hWnd) && shift && st->mark >= 0 && st->mark <= last) SelectRange(hWnd, st->mark, to);
    else SelectOnly(hWnd, to);
    if (LvState* now = StateOf(hWnd); now && to < Count(*now)) EnsureVisible(hWnd, *now, to, false);
}

void Scroll(HWND hWnd, LvState& st, int rows) {
    st.top += rows;
    ClampTop(hWnd, st);
}

LRESULT OnHeaderNotify(HWND hWnd, WPARAM wParam, LPARAM lParam) {
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    HWND parent = GetParent(hWnd);
    LRESULT answer = parent ? SendMessageW(parent, WM_NOTIFY, wParam, lParam) : 0;
    if (!IsWindow(hWnd)) return answer;
    // Both header forms hold the item at the same place.
    auto item = [lParam] { return reinterpret_cast<NMHEADERW*>(lParam)->iItem; };
    if (hdr->code == HDN_ITEMCLICKW || hdr->code == HDN_ITEMCLICKA) {
        NMLISTVIEW nm{};
        nm.iItem = -1;
        nm.iSubItem = item();
        SendNotify(hWnd, LVN_COLUMNCLICK, &nm.hdr);
    } else if (hdr->code == HDN_DIVIDERDBLCLICKW || hdr->code == HDN_DIVIDERDBLCLICKA) {
        SetColumnWidth(hWnd, item(), LVSCW_AUTOSIZE);
    }
    return answer;
}

void InsertColumnTexts(LvState& st, int at, int before) {
    if (at >= before) return;  // a new last column takes no texts from the others
    for (auto& item : st.items)
        if (static_cast<std::size_t>(at) < item.texts.size()) item.texts.insert(item.texts.begin() + at, std::wstring());
}

LRESULT InsertItem(HWND hWnd, LvState& st, const LVITEMW* in) {
    if (!in || st.ownerData || in->iSubItem != 0 || in->iItem < 0) return -1;
    LvItem item;
    item.texts.resize(1);
    if ((in->mask & LVIF_TEXT) && in->pszText && in->pszText != LPSTR_TEXTCALLBACKW) item.texts[0] = in->pszText;
    if (in->mask & LVIF_IMAGE) item.image = in->iImage;
    if (in->mask & LVIF_PARAM) item.param = in->lParam;
    if (in->mask & LVIF_STATE) item.state = in->state & in->stateMask & kUserStateBits;
    item.state = WithCheckBox(st, item.state);
    int at = std::min(in->iItem, Count(st));
    DWORD style = StyleOf(hWnd);
    if (style & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) {
        bool down = (style & LVS_SORTDESCENDING) != 0;
        at = 0;
        while (at < Count(st)) {
            int c = CompareNoCase(st.items[static_cast<std::size_t>(at)].texts[0], item.texts[0]);
            if (down ? c < 0 : c > 0) break;
            ++at;
        }
    }
    st.items.insert(st.items.begin() + at, std::move(item));
    if (st.mark >= at) ++st.mark;
    if (st.editItem >= at) ++st.editItem;
    NMLISTVIEW nm{};
    nm.iItem = at;
    nm.lParam = st.items[static_cast<std::size_t>(at)].param;
    SendNotify(hWnd, LVN_INSERTITEM, &nm.hdr);
    return at;
}

LRESULT SetItem(HWND hWnd, LvState& st, const LVITEMW* in) {
    if (!in || !ValidItem(st, static_cast<WPARAM>(in->iItem)) || in->iSubItem < 0) return FALSE;
    if (in->iSubItem > 0) {
        if (in->iSubItem >= ColumnCount(st) || st.ownerData) return FALSE;
        if (in->mask & LVIF_TEXT) {
            auto& texts = st.items[static_cast<std::size_t>(in->iItem)].texts;
            if (texts.size() <= static_cast<std::size_t>(in->iSubItem)) texts.resize(static_cast<std::size_t>(in->iSubItem) + 1);
            texts[static_cast<std::size_t>(in->iSubItem)] =
                in->pszText && in->pszText != LPSTR_TEXTCALLBACKW ? in->pszText : L"";
        }
        return TRUE;
    }
    std::wstring text = (in->mask & LVIF_TEXT) && in->pszText && in->pszText != LPSTR_TEXTCALLBACKW ? in->pszText : L"";
    if (in->mask & LVIF_STATE) {
        if (!SetItemState(hWnd, in->iItem, in->state, in->stateMask & kUserStateBits)) return FALSE;
    }
    Change ch;
    ch.mask = in->mask & (LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM);
    if (StateOf(hWnd) && StateOf(hWnd)->ownerData) ch.mask = 0;
    ch.text = &text;
    ch.image = in->iImage;
    ch.param = in->lParam;
    return ch.mask ? (ChangeItem(hWnd, in->iItem, ch) ? TRUE : FALSE) : TRUE;
}

LRESULT GetItem(HWND hWnd, LvState& st, LVITEMW* out) {
    if (!out || !ValidItem(st, static_cast<WPARAM>(out->iItem)) || out->iSubItem < 0 ||
        out->iSubItem >= std::max(1, ColumnCount(st)))
        return FALSE;
    const int i = out->iItem;
    if (st.ownerData) {
        UINT mask = out->mask & (LVIF_TEXT | LVIF_IMAGE);
        if (mask) {
            LVITEMW got = AskDispInfo(hWnd, i, out->iSubItem, mask, out->pszText, out->cchTextMax);
            if ((mask & LVIF_TEXT) && out->pszText && out->cchTextMax > 0 && got.pszText && got.pszText != out->pszText &&
                got.pszText != LPSTR_TEXTCALLBACKW) {
                std::wstring text(got.pszText);
                std::size_t n = std::min(text.size(), static_cast<std::size_t>(out->cchTextMax - 1));
                std::copy_n(text.begin(), n, out->pszText);
                out->pszText[n] = L'\0';
            }
            if (mask & LVIF_IMAGE) out->iImage = got.iImage;
        }
        LvState* now = StateOf(hWnd);
        if (!now || !ValidItem(*now, static_cast<WPARAM>(i))) return FALSE;
        if (out->mask & LVIF_STATE) out->state = StateAt(*now, i) & out->stateMask;
        if (out->mask & LVIF_PARAM) out->lParam = 0;
        return TRUE;
    }
    const LvItem& item = st.items[static_cast<std::size_t>(i)];
    if ((out->mask & LVIF_TEXT) && out->pszText && out->cchTextMax > 0) {
        std::wstring text = CellText(hWnd, st, i, out->iSubItem);
        std::size_t n = std::min(text.size(), static_cast<std::size_t>(out->cchTextMax - 1));
        std::copy_n(text.begin(), n, out->pszText);
        out->pszText[n] = L'\0';
    }
    if (out->mask & LVIF_IMAGE) out->iImage = out->iSubItem == 0 ? item.image : -1;
    if (out->mask & LVIF_PARAM) out->lParam = item.param;
    if (out->mask & LVIF_STATE) out->state = item.state & out->stateMask;
    return TRUE;
}

LRESULT DeleteAll(HWND hWnd, LvState& st) {
    if (st.edit) EndLabelEdit(hWnd, true);
    LvState* now = StateOf(hWnd);
    if (!now) return FALSE;
    NMLISTVIEW nm{};
    nm.iItem = -1;
    bool quiet = now->ownerData || Count(*now) == 0 || SendNotify(hWnd, LVN_DELETEALLITEMS, &nm.hdr) != 0;
    if (!quiet) {
        for (int i = 0;; ++i) {
            now = StateOf(hWnd);
            if (!now || i >= Count(*now)) break;
            DeleteNotify(hWnd, i, ParamAt(*now, i));
        }
    }
    now = StateOf(hWnd);
    if (!now) return FALSE;
    now->items.clear();
    now->odStates.clear();
    now->top = 0;
    now->mark = -1;
    return TRUE;
}

LRESULT DeleteOne(HWND hWnd, LvState& st, int at) {
    if (st.edit && st.editItem == at) EndLabelEdit(hWnd, true);
    LvState* now = StateOf(hWnd);
    if (!now || !ValidItem(*now, static_cast<WPARAM>(at)) || now->ownerData) return FALSE;
    DeleteNotify(hWnd, at, ParamAt(*now, at));
    now = StateOf(hWnd);
    if (!now || !ValidItem(*now, static_cast<WPARAM>(at))) return FALSE;
    now->items.erase(now->items.begin() + at);
    for (int* i : {&now->mark, &now->editItem}) {
        if (*i == at) *i = -1;
        else if (*i > at) --*i;
    }
    ClampTop(hWnd, *now);
    return TRUE;
}

// The header item of a column description; the text is kept in `text`.
HDITEMW ColumnToHeaderItem(const LVCOLUMNW& in, std::wstring& text) {
    HDITEMW hi{};
    if (in.mask & LVCF_WIDTH) {
        hi.mask |= HDI_WIDTH;
        hi.cxy = std::max(0, in.cx);
    }
    if (in.mask & LVCF_FMT) {
        hi.mask |= HDI_FORMAT;
        hi.fmt = HDF_STRING | (in.fmt & (LVCFMT_JUSTIFYMASK | LVCFMT_IMAGE | LVCFMT_BITMAP_ON_RIGHT));
    }
    if (in.mask & LVCF_TEXT) {
        text = in.pszText ? in.pszText : L"";
        hi.mask |= HDI_TEXT;
        hi.pszText = text.data();
    }
    if (in.mask & LVCF_IMAGE) {
        hi.mask |= HDI_IMAGE;
        hi.iImage = in.iImage;
    }
    if (in.mask & LVCF_ORDER) {
        hi.mask |= HDI_ORDER;
        hi.iOrder = in.iOrder;
    }
    return hi;
}

LRESULT OnColumnMessage(HWND hWnd, LvState& st, UINT msg, WPARAM wParam, LPARAM lParam) {
    const int column = static_cast<int>(wParam);
    switch (msg) {
    case LVM_INSERTCOLUMNW: {
        auto* in = reinterpret_cast<const LVCOLUMNW*>(lParam);
        if (!in || column < 0) return -1;
        int before = ColumnCount(st);
        std::wstring text;
        HDITEMW hi = ColumnToHeaderItem(*in, text);
        // A new column always has a width, a format and a text.
        if (!(hi.mask & HDI_WIDTH)) hi.cxy = 0;
        if (!(hi.mask & HDI_FORMAT)) hi.fmt = HDF_STRING;
        hi.mask |= HDI_WIDTH | HDI_FORMAT | HDI_TEXT;
        hi.pszText = text.data();
        LRESULT at = SendMessageW(st.header, HDM_INSERTITEMW, static_cast<WPARAM>(std::min(column, before)),
                                  reinterpret_cast<LPARAM>(&hi));
        if (at >= 0)
            if (LvState* now = StateOf(hWnd)) InsertColumnTexts(*now, static_cast<int>(at), before);
        return at;
    }
    case LVM_DELETECOLUMN: {
        if (column < 0 || column >= ColumnCount(st)) return FALSE;
        if (!SendMessageW(st.header, HDM_DELETEITEM, wParam, 0)) return FALSE;
        for (auto& item : st.items)
            if (static_cast<std::size_t>(column) < item.texts.size() && (column > 0 || item.texts.size() > 1))
                item.texts.erase(item.texts.begin() + column);
            else if (column == 0 && !item.texts.empty())
                item.texts[0].clear();
        return TRUE;
    }
    case LVM_GETCOLUMNW: {
        auto* out = reinterpret_cast<LVCOLUMNW*>(lParam);
        if (!out || column < 0 || column >= ColumnCount(st)) return FALSE;
        HDITEMW hi{};
        hi.mask = HDI_WIDTH | HDI_FORMAT | HDI_IMAGE | HDI_ORDER | ((out->mask & LVCF_TEXT) ? HDI_TEXT : 0);
        hi.pszText = out->pszText;
        hi.cchTextMax = out->cchTextMax;
        if (!SendMessageW(st.header, HDM_GETITEMW, wParam, reinterpret_cast<LPARAM>(&hi))) return FALSE;
        if (out->mask & LVCF_FMT) out->fmt = hi.fmt & (LVCFMT_JUSTIFYMASK | LVCFMT_IMAGE | LVCFMT_BITMAP_ON_RIGHT);
        if (out->mask & LVCF_WIDTH) out->cx = hi.cxy;
        if (out->mask & LVCF_SUBITEM) out->iSubItem = column;
        if (out->mask & LVCF_IMAGE) out->iImage = hi.iImage;
        if (out->mask & LVCF_ORDER) out->iOrder = hi.iOrder;
        return TRUE;
    }
    case LVM_SETCOLUMNW: {
        auto* in = reinterpret_cast<const LVCOLUMNW*>(lParam);
        if (!in || column < 0 || column >= ColumnCount(st)) return FALSE;
        if ((in->mask & LVCF_WIDTH) && in->cx < 0) return SetColumnWidth(hWnd, column, in->cx);
        std::wstring text;
        HDITEMW hi = ColumnToHeaderItem(*in, text);
        return SendMessageW(st.header, HDM_SETITEMW, wParam, reinterpret_cast<LPARAM>(&hi));
    }
    case LVM_GETCOLUMNWIDTH: {
        int l = 0, r = 0;
        return ColumnEdges(st, column, l, r) ? r - l : 0;
    }
    case LVM_SETCOLUMNWIDTH:
        return SetColumnWidth(hWnd, column, static_cast<int>(static_cast<SHORT>(LOWORD(lParam)))) ? TRUE : FALSE;
    case LVM_GETCOLUMNORDERARRAY:
    case LVM_SETCOLUMNORDERARRAY:
        return SendMessageW(st.header, msg == LVM_GETCOLUMNORDERARRAY ? HDM_GETORDERARRAY : HDM_SETORDERARRAY, wParam, lParam);
    default:
        return 0;
    }
}

LRESULT OnRectMessage(HWND hWnd, LvState& st, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case LVM_GETITEMRECT: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (!r || !ValidItem(st, wParam)) return FALSE;
        return ItemRect(hWnd, st, static_cast<int>(wParam), static_cast<int>(r->left), *r) ? TRUE : FALSE;
    }
    case LVM_GETSUBITEMRECT: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (!r || !ValidItem(st, wParam)) return FALSE;
        int sub = static_cast<int>(r->top), code = static_cast<int>(r->left);
        int l = 0, right = 0;
        if (sub < 0 || (sub > 0 && !ColumnEdges(st, sub, l, right))) return FALSE;
        if (sub == 0) return ItemRect(hWnd, st, static_cast<int>(wParam), code, *r) ? TRUE : FALSE;
        RECT row = RowRect(hWnd, st, static_cast<int>(wParam));
        switch (code) {
        case LVIR_BOUNDS:
        case LVIR_LABEL:
        case LVIR_SELECTBOUNDS: *r = RECT{l, row.top, right, row.bottom}; return TRUE;
        case LVIR_ICON: *r = RECT{l, row.top, l, row.bottom}; return TRUE;
        default: return FALSE;
        }
    }
    case LVM_HITTEST:
    case LVM_SUBITEMHITTEST: {
        auto* info = reinterpret_cast<LVHITTESTINFO*>(lParam);
        if (!info) return -1;
        int column = -1;
        info->iItem = HitTest(hWnd, st, info->pt, &column, &info->flags);
        if (msg == LVM_HITTEST && info->iItem >= 0 && column != 0 && !(st.exStyle & LVS_EX_FULLROWSELECT)) {
            info->iItem = -1;
            info->flags = LVHT_NOWHERE;
        }
        if (msg == LVM_SUBITEMHITTEST) info->iSubItem = info->iItem >= 0 ? column : -1;
        return info->iItem;
    }
    default:
        return 0;
    }
}

}  // namespace

LRESULT ListViewProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!IsWindow(hWnd)) return 0;
    if (msg == WM_CREATE) {
        LvState& st = *ControlState<LvState>(hWnd, true);
        DWORD style = StyleOf(hWnd);
        st.ownerData = (style & LVS_OWNERDATA) != 0;
        HWND header = CreateWindowExW(0, WC_HEADERW, L"",
                                      WS_CHILD | ((style & LVS_NOCOLUMNHEADER) ? 0 : WS_VISIBLE) |
                                          ((style & LVS_NOSORTHEADER) ? 0 : HDS_BUTTONS) | HDS_FULLDRAG,
                                      0, 0, 0, 0, hWnd, nullptr, nullptr, nullptr);
        LvState* now = StateOf(hWnd);
        if (!now) return -1;
        now->header = header;
        LayoutHeader(hWnd, *now);
        // The list's tool tips, where the window layer has the tool-tip control.
        const DWORD error = GetLastError();
        WNDCLASSEXW tipClass{};
        tipClass.cbSize = sizeof(tipClass);
        if (GetClassInfoExW(nullptr, L"tooltips_class32", &tipClass)) {
            HWND tips = CreateWindowExW(0, L"tooltips_class32", nullptr, WS_POPUP, 0, 0, 0, 0, hWnd, nullptr, nullptr, nullptr);
            if ((now = StateOf(hWnd))) now->tips = tips;
        }
        SetLastError(error);
        HWND parent = GetParent(hWnd);
        if ((style & LVS_OWNERDRAWFIXED) && parent) {
            MEASUREITEMSTRUCT mis{ODT_LISTVIEW, static_cast<UINT>(GetDlgCtrlID(hWnd)), 0,
                                  static_cast<UINT>(Client(hWnd).right), static_cast<UINT>(now->itemHeight), 0};
            SendMessageW(parent, WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
            if ((now = StateOf(hWnd)) && mis.itemHeight > 0) now->itemHeight = static_cast<int>(mis.itemHeight);
        }
        return 0;
    }
    if (msg == WM_NCDESTROY) {
        FreeControlState<LvState>(hWnd);
        return DefWindowProcW(hWnd, msg, wParam, lParam);
    }
    LvState* pst = StateOf(hWnd);
    if (!pst) return DefWindowProcW(hWnd, msg, wParam, lParam);
    LvState& st = *pst;
    switch (msg) {
    case LVM_INSERTCOLUMNW:
    case LVM_DELETECOLUMN:
    case LVM_GETCOLUMNW:
    case LVM_SETCOLUMNW:
    case LVM_GETCOLUMNWIDTH:
    case LVM_SETCOLUMNWIDTH:
    case LVM_GETCOLUMNORDERARRAY:
    case LVM_SETCOLUMNORDERARRAY:
        return OnColumnMessage(hWnd, st, msg, wParam, lParam);
    case LVM_GETITEMRECT:
    case LVM_GETSUBITEMRECT:
    case LVM_HITTEST:
    case LVM_SUBITEMHITTEST:
        return OnRectMessage(hWnd, st, msg, wParam, lParam);
    case LVM_GETSTRINGWIDTHW: {
        auto* text = reinterpret_cast<LPCWSTR>(lParam);
        return text ? TextExtent(text).cx : 0;
    }
    case LVM_INSERTITEMW:
        return InsertItem(hWnd, st, reinterpret_cast<const LVITEMW*>(lParam));
    case LVM_SETITEMW:
        return SetItem(hWnd, st, reinterpret_cast<const LVITEMW*>(lParam));
    case LVM_GETITEMW:
        return GetItem(hWnd, st, reinterpret_cast<LVITEMW*>(lParam));
    case LVM_SETITEMTEXTW: {
        auto* in = reinterpret_cast<const LVITEMW*>(lParam);
        if (!in) return FALSE;
        LVITEMW item = *in;
        item.mask = LVIF_TEXT;
        item.iItem = static_cast<int>(wParam);
        return SetItem(hWnd, st, &item);
    }
    case LVM_GETITEMTEXTW: {
        auto* out = reinterpret_cast<LVITEMW*>(lParam);
        if (!out || !out->pszText || out->cchTextMax <= 0) return 0;
        LVITEMW item = *out;
        item.mask = LVIF_TEXT;
        item.iItem = static_cast<int>(wParam);
        if (!GetItem(hWnd, st, &item)) {
            out->pszText[0] = L'\0';
            return 0;
        }
        return static_cast<LRESULT>(std::wcslen(out->pszText));
    }
    case LVM_SETITEMSTATE: {
        auto* in = reinterpret_cast<const LVITEMW*>(lParam);
        if (!in) return FALSE;
        UINT mask = in->stateMask & kUserStateBits;
        if (static_cast<int>(wParam) == -1) {
            UINT setMask = mask & ~(in->state & LVIS_FOCUSED);  // focus is never given to every item
            if (st.ownerData) {
                NMLISTVIEW nm{};
                nm.iItem = -1;
                nm.uChanged = LVIF_STATE;
                nm.uNewState = in->state & setMask;
                nm.uOldState = 0;
                for (UINT& s : st.odStates) s = (s & ~setMask) | (in->state & setMask);
                SendNotify(hWnd, LVN_ITEMCHANGED, &nm.hdr);
                return TRUE;
            }
            for (int i = 0;; ++i) {
                LvState* now = StateOf(hWnd);
                if (!now || i >= Count(*now)) break;
                ChangeState(hWnd, i, in->state, setMask);
            }
            return TRUE;
        }
        if (!ValidItem(st, wParam)) return FALSE;
        return SetItemState(hWnd, static_cast<int>(wParam), in->state, mask) ? TRUE : FALSE;
    }
    case LVM_GETITEMSTATE:
        return ValidItem(st, wParam) ? static_cast<LRESULT>(StateAt(st, static_cast<int>(wParam)) & static_cast<UINT>(lParam)) : 0;
    case LVM_DELETEITEM:
        return DeleteOne(hWnd, st, static_cast<int>(wParam));
    case LVM_DELETEALLITEMS:
        return DeleteAll(hWnd, st);
    case LVM_GETITEMCOUNT:
        return Count(st);
    case LVM_SETITEMCOUNT:
        if (st.ownerData) {
            int count = static_cast<int>(wParam);
            if (count < 0) return FALSE;
            st.odStates.resize(static_cast<std::size_t>(count), WithCheckBox(st, 0));
            if (st.mark >= count) st.mark = -1;
            ClampTop(hWnd, st);
        }
        return TRUE;
    case LVM_GETNEXTITEM:
        return NextItem(st, static_cast<int>(wParam), static_cast<UINT>(LOWORD(lParam)));
    case LVM_GETSELECTEDCOUNT: {
        int n = 0;
        for (int i = 0; i < Count(st); ++i)
            if (StateAt(st, i) & LVIS_SELECTED) ++n;
        return n;
    }
    case LVM_GETSELECTIONMARK:
        return st.mark;
    case LVM_SETSELECTIONMARK:
        return std::exchange(st.mark, static_cast<int>(lParam) < Count(st) ? static_cast<int>(lParam) : -1);
    case LVM_FINDITEMW:
        return FindItem(hWnd, st, static_cast<int>(wParam), reinterpret_cast<const LVFINDINFOW*>(lParam));
    case LVM_SORTITEMS:
    case LVM_SORTITEMSEX:
        return SortItems(hWnd, wParam, lParam, msg == LVM_SORTITEMSEX);
    case LVM_ENSUREVISIBLE:
        if (!ValidItem(st, wParam)) return FALSE;
        EnsureVisible(hWnd, st, static_cast<int>(wParam), lParam != 0);
        return TRUE;
    case LVM_GETTOPINDEX:
        return st.top;
    case LVM_GETCOUNTPERPAGE:
        return RowsFullyShown(hWnd, st);
    case LVM_SCROLL: {
        int total = TotalWidth(st);
        st.scrollX = std::clamp(st.scrollX + static_cast<int>(wParam), 0,
                                std::max(0, total - static_cast<int>(Client(hWnd).right)));
        LayoutHeader(hWnd, st);
        Scroll(hWnd, st, static_cast<int>(lParam) / std::max(1, st.itemHeight));
        return TRUE;
    }
    case WM_VSCROLL: {
        int page = std::max(1, RowsFullyShown(hWnd, st));
        switch (LOWORD(wParam)) {
        case SB_LINEUP: Scroll(hWnd, st, -1); break;
        case SB_LINEDOWN: Scroll(hWnd, st, 1); break;
        case SB_PAGEUP: Scroll(hWnd, st, -page); break;
        case SB_PAGEDOWN: Scroll(hWnd, st, page); break;
        case SB_TOP: st.top = 0; break;
        case SB_BOTTOM: st.top = Count(st); ClampTop(hWnd, st); break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: st.top = static_cast<SHORT>(HIWORD(wParam)); ClampTop(hWnd, st); break;
        default: break;
        }
        return 0;
    }
    case WM_MOUSEWHEEL:
        Scroll(hWnd, st, -static_cast<SHORT>(HIWORD(wParam)) / 120 * 3);
        return 0;
    case WM_SIZE:
        LayoutHeader(hWnd, st);
        ClampTop(hWnd, st);
        return DefWindowProcW(hWnd, msg, wParam, lParam);
    case LVM_SETIMAGELIST: {
        if (wParam > LVSIL_STATE) return 0;
        return reinterpret_cast<LRESULT>(std::exchange(st.images[wParam], reinterpret_cast<HIMAGELIST>(lParam)));
    }
    case LVM_GETIMAGELIST:
        return wParam <= LVSIL_STATE ? reinterpret_cast<LRESULT>(st.images[wParam]) : 0;
    case LVM_SETTEXTCOLOR: st.textColor = static_cast<COLORREF>(lParam); return TRUE;
    case LVM_GETTEXTCOLOR: return st.textColor;
    case LVM_SETTEXTBKCOLOR: st.textBkColor = static_cast<COLORREF>(lParam); return TRUE;
    case LVM_GETTEXTBKCOLOR: return st.textBkColor;
    case LVM_SETBKCOLOR: st.bkColor = static_cast<COLORREF>(lParam); return TRUE;
    case LVM_GETBKCOLOR: return st.bkColor;
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
        DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFFu;
        DWORD old = st.exStyle;
        st.exStyle = (old & ~mask) | (static_cast<DWORD>(lParam) & mask);
        // Boxes turned on: every item without a state image gets the unchecked box.
        if (!(old & LVS_EX_CHECKBOXES))
            for (int i = 0; i < Count(st); ++i) PutState(st, i, WithCheckBox(st, StateAt(st, i)));
        return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
        return st.exStyle;
    case LVM_GETHEADER:
        return reinterpret_cast<LRESULT>(st.header);
    case LVM_GETTOOLTIPS:
        return reinterpret_cast<LRESULT>(IsWindow(st.tips) ? st.tips : nullptr);
    case LVM_SETTOOLTIPS:
        return reinterpret_cast<LRESULT>(std::exchange(st.tips, reinterpret_cast<HWND>(wParam)));
    case LVM_REDRAWITEMS:
    case LVM_UPDATE:
        return TRUE;
    case LVM_EDITLABELW:
        if (static_cast<int>(wParam) == -1) {
            EndLabelEdit(hWnd, true);
            return 0;
        }
        return reinterpret_cast<LRESULT>(BeginLabelEdit(hWnd, static_cast<int>(wParam)));
    case LVM_GETEDITCONTROL:
        return reinterpret_cast<LRESULT>(st.edit);
    case LVM_CANCELEDITLABEL:
        EndLabelEdit(hWnd, true);
        return 0;
    case WM_NOTIFYFORMAT:
        if (lParam == NF_QUERY && (!st.header || reinterpret_cast<HWND>(wParam) == st.header)) {
            HWND parent = GetParent(hWnd);
            return parent ? SendMessageW(parent, WM_NOTIFYFORMAT, reinterpret_cast<WPARAM>(hWnd), NF_QUERY) : NFR_UNICODE;
        }
        return NFR_UNICODE;
    case WM_NOTIFY: {
        auto* hdr = reinterpret_cast<NMHDR*>(lParam);
        if (hdr && hdr->hwndFrom == st.header) return OnHeaderNotify(hWnd, wParam, lParam);
        return 0;
    }
    case WM_LBUTTONDOWN:
        Click(hWnd, lParam, NM_CLICK, true);
        return 0;
    case WM_LBUTTONDBLCLK:
        Click(hWnd, lParam, NM_DBLCLK, false);
        return 0;
    case WM_RBUTTONDOWN:
        Click(hWnd, lParam, NM_RCLICK, false);
        return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        return 0;
    case WM_KEYDOWN:
        OnKey(hWnd, static_cast<UINT>(wParam));
        return 0;
    case WM_SETFOCUS: {
        NMHDR hdr{};
        SendNotify(hWnd, NM_SETFOCUS, &hdr);
        return 0;
    }
    case WM_KILLFOCUS: {
        NMHDR hdr{};
        SendNotify(hWnd, NM_KILLFOCUS, &hdr);
        return 0;
    }
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    default:
        return DefWindowProcW(hWnd, msg, wParam, lParam);
    }
}

namespace {

// The rows on screen, drawn as the header of win/listview.h tells.
int DrawRows(HWND hWnd, HDC hdc, const ListViewCellPainter& painter) {
    LvState* st = StateOf(hWnd);
    if (!st) return -1;
    const UINT id = static_cast<UINT>(GetDlgCtrlID(hWnd));
    HWND parent = GetParent(hWnd);
    auto [first, last] = ShownRows(hWnd, *st);
    int drawn = 0;
    if (StyleOf(hWnd) & LVS_OWNERDRAWFIXED) {
        for (int i = first; i < last; ++i) {
            st = StateOf(hWnd);
            if (!st || i >= Count(*st) || !parent) break;
            UINT s = StateAt(*st, i);
            DRAWITEMSTRUCT dis{ODT_LISTVIEW, id, static_cast<UINT>(i), ODA_DRAWENTIRE,
                               ((s & LVIS_SELECTED) ? UINT{ODS_SELECTED} : 0u) | ((s & LVIS_FOCUSED) ? UINT{ODS_FOCUS} : 0u),
                               hWnd, hdc, RowRect(hWnd, *st, i), static_cast<ULONG_PTR>(ParamAt(*st, i))};
            SendMessageW(parent, WM_DRAWITEM, id, reinterpret_cast<LPARAM>(&dis));
            ++drawn;
        }
        return drawn;
    }
    auto custom = [&](DWORD stage, int row, int sub, RECT rc, UINT itemState, LPARAM param, COLORREF& text,
                      COLORREF& back) {
        NMLVCUSTOMDRAW cd{};
        cd.nmcd.dwDrawStage = stage;
        cd.nmcd.hdc = hdc;
        cd.nmcd.rc = rc;
        cd.nmcd.dwItemSpec = static_cast<DWORD_PTR>(row);
        cd.nmcd.uItemState = itemState;
        cd.nmcd.lItemlParam = param;
        cd.clrText = text;
        cd.clrTextBk = back;
        cd.iSubItem = sub;
        LRESULT r = SendNotify(hWnd, NM_CUSTOMDRAW, &cd.nmcd.hdr);
        text = cd.clrText;
        back = cd.clrTextBk;
        return r;
    };
    COLORREF text = st->textColor, back = st->textBkColor;
    LRESULT whole = custom(CDDS_PREPAINT, 0, 0, Client(hWnd), 0, 0, text, back);
    if (whole & CDRF_SKIPDEFAULT) return 0;
    for (int i = first; i < last; ++i) {
        st = StateOf(hWnd);
        if (!st || i >= Count(*st)) break;
        UINT s = StateAt(*st, i);
        UINT itemState = ((s & LVIS_SELECTED) ? UINT{CDIS_SELECTED} : 0u) | ((s & LVIS_FOCUSED) ? UINT{CDIS_FOCUS} : 0u);
        LPARAM param = ParamAt(*st, i);
        COLORREF rowText = st->textColor, rowBack = st->textBkColor;
        LRESULT rowAnswer = (whole & CDRF_NOTIFYITEMDRAW)
                                ? custom(CDDS_ITEMPREPAINT, i, 0, RowRect(hWnd, *st, i), itemState, param, rowText, rowBack)
                                : CDRF_DODEFAULT;
        ++drawn;
        if (rowAnswer & CDRF_SKIPDEFAULT) continue;
        st = StateOf(hWnd);
        if (!st) break;
        for (int c : DisplayOrder(*st)) {
            st = StateOf(hWnd);
            if (!st || i >= Count(*st)) break;
            COLORREF cellText = rowText, cellBack = rowBack;
            RECT cell{};
            if (c == 0) {
                ItemRect(hWnd, *st, i, LVIR_LABEL, cell);
            } else {
                int l = 0, r = 0;
                ColumnEdges(*st, c, l, r);
                RECT row = RowRect(hWnd, *st, i);
                cell = RECT{l, row.top, r, row.bottom};
            }
            LRESULT cellAnswer = (rowAnswer & CDRF_NOTIFYSUBITEMDRAW)
                                     ? custom(CDDS_ITEMPREPAINT | CDDS_SUBITEM, i, c, cell, itemState, param, cellText, cellBack)
                                     : CDRF_DODEFAULT;
            if (cellAnswer & CDRF_SKIPDEFAULT) continue;
            st = StateOf(hWnd);
            if (!st || i >= Count(*st)) break;
            ListViewCell out{i, c, cell, std::wstring(), -1, s, cellText, cellBack};
            if (st->ownerData) {
                wchar_t buffer[kDispTextMax] = {};
                UINT mask = LVIF_TEXT | (c == 0 && st->images[LVSIL_SMALL] ? LVIF_IMAGE : 0u);
                LVITEMW got = AskDispInfo(hWnd, i, c, mask, buffer, kDispTextMax);
                if (got.pszText && got.pszText != LPSTR_TEXTCALLBACKW) out.text = got.pszText;
                if (mask & LVIF_IMAGE) out.image = got.iImage;
            } else {
                out.text = CellText(hWnd, *st, i, c);
                if (c == 0) out.image = st->items[static_cast<std::size_t>(i)].image;
            }
            if (painter) painter(out);
            if (cellAnswer & CDRF_NOTIFYPOSTPAINT)
                custom(CDDS_ITEMPOSTPAINT | CDDS_SUBITEM, i, c, cell, itemState, param, cellText, cellBack);
        }
        if (rowAnswer & CDRF_NOTIFYPOSTPAINT) {
            st = StateOf(hWnd);
            if (!st || i >= Count(*st)) break;
            custom(CDDS_ITEMPOSTPAINT, i, 0, RowRect(hWnd, *st, i), itemState, param, rowText, rowBack);
        }
    }
    if (whole & CDRF_NOTIFYPOSTPAINT) custom(CDDS_POSTPAINT, 0, 0, Client(hWnd), 0, 0, text, back);
    return drawn;
}

}  // namespace

}  // namespace orv::winimpl

namespace orv {

int DrawListViewRows(HWND hWnd, HDC hdc, const ListViewCellPainter& painter) {
    wchar_t cls[32] = {};
    if (!IsWindow(hWnd) || !GetClassNameW(hWnd, cls, 32) || winimpl::CompareNoCase(cls, WC_LISTVIEWW) != 0) return -1;
    return winimpl::DrawRows(hWnd, hdc, painter);
}

}  // namespace orv
