// The built-in tree view (win/treeview.h).
#include "win/treeview.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "win/button.h"
#include "win/edit.h"
#include "win/keystate.h"
#include "win/textmetrics.h"
#include "win/winimpl.h"

namespace orv::winimpl {

LRESULT SendNotify(HWND control, UINT code, NMHDR* hdr) {
    HWND parent = GetParent(control);
    hdr->hwndFrom = control;
    hdr->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(control));
    hdr->code = code;
    if (!parent) return 0;
    return SendMessageW(parent, WM_NOTIFY, hdr->idFrom, reinterpret_cast<LPARAM>(hdr));
}

namespace {

struct TreeItem {
    HTREEITEM handle = nullptr;
    TreeItem* parent = nullptr;
    std::vector<TreeItem*> children;
    std::wstring text;
    LPARAM data = 0;
    int image = 0;
    int selectedImage = 0;
    UINT state = 0;
    int childrenFlag = 0;  // TVIF_CHILDREN: 1 shows a button without children
};

struct TreeState {
    std::map<HTREEITEM, std::unique_ptr<TreeItem>> items;
    TreeItem root;  // its children are the top-level items
    ULONG_PTR nextHandle = 1;
    TreeItem* caret = nullptr;
    TreeItem* dropHilite = nullptr;
    int top = 0;  // the first visible row
    HIMAGELIST normalImages = nullptr;
    HIMAGELIST stateImages = nullptr;
    int indent = kTreeIndent;
    COLORREF textColor = CLR_DEFAULT;
    COLORREF bkColor = CLR_DEFAULT;
    TreeItem* pressed = nullptr;  // a button-down on a row; its button-up clicks
    UINT pressedFlags = 0;
};

TreeState& StateOf(HWND hWnd) { return *ControlState<TreeState>(hWnd, true); }
DWORD StyleOf(HWND hWnd) { return static_cast<DWORD>(GetWindowLongPtrW(hWnd, GWL_STYLE)); }

TreeItem* ItemOf(TreeState& st, HTREEITEM h) {
    auto it = st.items.find(h);
    return it == st.items.end() ? nullptr : it->second.get();
}
// A parent argument: NULL and TVI_ROOT name the top level.
TreeItem* ParentOf(TreeState& st, HTREEITEM h) { return (!h || h == TVI_ROOT) ? &st.root : ItemOf(st, h); }
HTREEITEM HandleOf(const TreeItem* item) { return item ? item->handle : nullptr; }

int Level(const TreeItem* item) {
    int level = 0;
    for (const TreeItem* p = item->parent; p && p->parent; p = p->parent) ++level;
    return level;
}

bool HasButton(const TreeItem* item) { return !item->children.empty() || item->childrenFlag == 1; }
bool Expanded(const TreeItem* item) { return (item->state & TVIS_EXPANDED) != 0; }

// Whether every ancestor of the item is open.
bool Shown(const TreeItem* item) {
    for (const TreeItem* p = item->parent; p && p->parent; p = p->parent)
        if (!Expanded(p)) return false;
    return true;
}

// The rows of the tree: every item whose ancestors are open, in display order.
void CollectRows(const TreeItem* parent, std::vector<TreeItem*>& rows) {
    for (TreeItem* c : parent->children) {
        rows.push_back(c);
        if (Expanded(c)) CollectRows(c, rows);
    }
}
std::vector<TreeItem*> Rows(TreeState& st) {
    std::vector<TreeItem*> rows;
    CollectRows(&st.root, rows);
    return rows;
}
int RowOf(TreeState& st, const TreeItem* item) {
    auto rows = Rows(st);
    auto it = std::find(rows.begin(), rows.end(), item);
    return it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
}

int ClientHeight(HWND hWnd) {
    RECT r{};
    GetClientRect(hWnd, &r);
    return static_cast<int>(r.bottom - r.top);
}
int VisibleCount(HWND hWnd) { return std::max(0, ClientHeight(hWnd) / kTreeItemHeight); }

void ClampTop(HWND hWnd, TreeState& st) {
    int rows = static_cast<int>(Rows(st).size());
    st.top = std::clamp(st.top, 0, std::max(0, rows - std::max(1, VisibleCount(hWnd))));
}

// Scrolls so that the row shows; true when the first visible row moved.
bool ScrollIntoView(HWND hWnd, TreeState& st, const TreeItem* item) {
    int row = RowOf(st, item);
    int count = VisibleCount(hWnd);
    if (row < 0 || count <= 0) return false;
    int before = st.top;
    if (row < st.top) st.top = row;
    else if (row >= st.top + count) st.top = row - count + 1;
    ClampTop(hWnd, st);
    return st.top != before;
}

// The horizontal parts of an item's row.
struct RowParts {
    int button, stateIcon, icon, label, right;  // where each part starts; right: past the label
    bool hasStateIcon, hasIcon;
};
RowParts PartsOf(HWND hWnd, const TreeState& st, const TreeItem* item) {
    RowParts p{};
    int r = (StyleOf(hWnd) & TVS_LINESATROOT) ? 1 : 0;
    int level = Level(item);
    p.button = (level + r - 1) * st.indent;
    p.stateIcon = (level + r) * st.indent;
    p.hasStateIcon = st.stateImages && ((item->state & TVIS_STATEIMAGEMASK) >> 12) != 0;
    p.icon = p.stateIcon + (p.hasStateIcon ? kTreeImageWidth : 0);
    p.hasIcon = st.normalImages != nullptr;
    p.label = p.icon + (p.hasIcon ? kTreeImageWidth : 0);
    p.right = p.label + static_cast<int>(TextExtent(item->text).cx) + 2 * kTreeLabelPad;
    return p;
}

bool ButtonShown(HWND hWnd, const TreeItem* item) {
    DWORD style = StyleOf(hWnd);
    return (style & TVS_HASBUTTONS) && HasButton(item) && (Level(item) > 0 || (style & TVS_LINESATROOT));
}

TVITEMW Describe(const TreeItem* item) {
    TVITEMW tv{};
    if (!item) return tv;
    tv.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_STATE | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    tv.hItem = item->handle;
    tv.state = item->state;
    tv.stateMask = 0xFFFF;
    tv.iImage = item->image;
    tv.iSelectedImage = item->selectedImage;
    tv.lParam = item->data;
    return tv;
}

LRESULT NotifyTree(HWND hWnd, UINT code, UINT action, const TreeItem* oldItem, const TreeItem* newItem) {
    NMTREEVIEWW nm{};
    nm.action = action;
    nm.itemOld = Describe(oldItem);
    nm.itemNew = Describe(newItem);
    return SendNotify(hWnd, code, &nm.hdr);
}

// Moves the caret; false when the parent refused. `notifyChanging` off: the old caret is gone.
bool SetCaret(HWND hWnd, TreeState& st, TreeItem* item, UINT action, bool notifyChanging = true) {
    if (item == st.caret) return true;
    TreeItem* old = st.caret;
    if (notifyChanging && NotifyTree(hWnd, TVN_SELCHANGINGW, action, old, item)) return false;
    if (!IsWindow(hWnd)) return false;
    if (old) old->state &= ~static_cast<UINT>(TVIS_SELECTED);
    st.caret = item;
    if (item) {
        item->state |= TVIS_SELECTED;
        for (TreeItem* p = item->parent; p && p->parent; p = p->parent) p->state |= TVIS_EXPANDED;
        ScrollIntoView(hWnd, st, item);
    }
    NotifyTree(hWnd, TVN_SELCHANGEDW, action, notifyChanging ? old : nullptr, item);
    return true;
}

// Opens or closes a branch. `byUser`: a person did it (always notified).
bool Expand(HWND hWnd, TreeState& st, TreeItem* item, UINT code, bool byUser) {
    UINT what = code & TVE_TOGGLE;
    if (!item || !what) return false;
    if (what == TVE_TOGGLE) what = Expanded(item) ? TVE_COLLAPSE : TVE_EXPAND;
    bool open = what == TVE_EXPAND;
    if (!HasButton(item)) return false;
    if (open == Expanded(item) && !(code & TVE_COLLAPSERESET)) return true;
    bool notify = byUser || !(item->state & TVIS_EXPANDEDONCE);
    if (notify && NotifyTree(hWnd, TVN_ITEMEXPANDINGW, what, nullptr, item)) return false;
    if (!IsWindow(hWnd) || !ItemOf(st, item->handle)) return false;
    if (open) {
        item->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
    } else {
        item->state &= ~static_cast<UINT>(TVIS_EXPANDED);
        bool caretInside = false;
        for (TreeItem* p = st.caret ? st.caret->parent : nullptr; p; p = p->parent)
            if (p == item) caretInside = true;
        if (caretInside) SetCaret(hWnd, st, item, TVC_UNKNOWN);
    }
    ClampTop(hWnd, st);
    if (notify) NotifyTree(hWnd, TVN_ITEMEXPANDEDW, what, nullptr, item);
    return true;
}

TreeItem* Insert(HWND hWnd, TreeState& st, const TVINSERTSTRUCTW& tvis) {
    TreeItem* parent = ParentOf(st, tvis.hParent);
    if (!parent) return nullptr;
    auto owned = std::make_unique<TreeItem>();
    TreeItem* item = owned.get();
    item->handle = reinterpret_cast<HTREEITEM>(st.nextHandle++ * 16);
    item->parent = parent;
    const TVITEMW& in = tvis.item;
    if ((in.mask & TVIF_TEXT) && in.pszText && in.pszText != LPSTR_TEXTCALLBACKW) item->text = in.pszText;
    if (in.mask & TVIF_PARAM) item->data = in.lParam;
    if (in.mask & TVIF_IMAGE) item->image = in.iImage;
    if (in.mask & TVIF_SELECTEDIMAGE) item->selectedImage = in.iSelectedImage;
    if (in.mask & TVIF_STATE) item->state = in.state & in.stateMask & ~static_cast<UINT>(TVIS_SELECTED);
    if (in.mask & TVIF_CHILDREN) item->childrenFlag = in.cChildren ? 1 : 0;
    auto& sibs = parent->children;
    std::size_t at = sibs.size();
    HTREEITEM after = tvis.hInsertAfter;
    if (after == TVI_FIRST) {
        at = 0;
    } else if (after == TVI_SORT) {
        at = 0;
        while (at < sibs.size() && CompareNoCase(sibs[at]->text, item->text) <= 0) ++at;
    } else if (after && after != TVI_LAST && after != TVI_ROOT) {
        TreeItem* a = ItemOf(st, after);
        auto it = a ? std::find(sibs.begin(), sibs.end(), a) : sibs.end();
        if (it == sibs.end()) return nullptr;
        at = static_cast<std::size_t>(it - sibs.begin()) + 1;
    }
    sibs.insert(sibs.begin() + static_cast<std::ptrdiff_t>(at), item);
    st.items.emplace(item->handle, std::move(owned));
    (void)hWnd;
    return item;
}

bool IsWithin(const TreeItem* item, const TreeItem* branch) {
    for (const TreeItem* p = item; p; p = p->parent)
        if (p == branch) return true;
    return false;
}

// Removes a branch, children first, each item announced before it goes.
void RemoveBranch(HWND hWnd, TreeState& st, TreeItem* item) {
    while (!item->children.empty()) RemoveBranch(hWnd, st, item->children.back());
    NotifyTree(hWnd, TVN_DELETEITEMW, 0, item, nullptr);
    if (!IsWindow(hWnd)) return;
    auto& sibs = item->parent->children;
    sibs.erase(std::remove(sibs.begin(), sibs.end(), item), sibs.end());
    if (st.pressed == item) st.pressed = nullptr;
    if (st.dropHilite == item) st.dropHilite = nullptr;
    st.items.erase(item->handle);
}

bool Delete(HWND hWnd, TreeState& st, HTREEITEM h) {
    if (!h || h == TVI_ROOT) {
        TreeItem* oldCaret = st.caret;
        st.caret = nullptr;
        while (!st.root.children.empty() && IsWindow(hWnd)) RemoveBranch(hWnd, st, st.root.children.back());
        st.top = 0;
        (void)oldCaret;
        return true;
    }
    TreeItem* item = ItemOf(st, h);
    if (!item) return false;
    TreeItem* moveTo = nullptr;
    bool caretGoes = st.caret && IsWithin(st.caret, item);
    if (caretGoes) {
        auto& sibs = item->parent->children;
        auto it = std::find(sibs.begin(), sibs.end(), item);
        if (it + 1 != sibs.end()) moveTo = *(it + 1);
        else if (it != sibs.begin()) moveTo = *(it - 1);
        else if (item->parent->parent) moveTo = item->parent;
        st.caret = nullptr;
    }
    TreeItem* parent = item->parent;
    RemoveBranch(hWnd, st, item);
    if (!IsWindow(hWnd)) return true;
    if (parent->children.empty() && parent->parent) parent->state &= ~static_cast<UINT>(TVIS_EXPANDED);
    ClampTop(hWnd, st);
    if (caretGoes) SetCaret(hWnd, st, moveTo, TVC_UNKNOWN, false);
    return true;
}

void CopyText(const std::wstring& text, LPWSTR out, int room) {
    if (!out || out == LPSTR_TEXTCALLBACKW || room <= 0) return;
    std::size_t n = std::min(text.size(), static_cast<std::size_t>(room - 1));
    std::copy_n(text.begin(), n, out);
    out[n] = L'\0';
}

bool GetItem(TreeState& st, TVITEMW* tv) {
    TreeItem* item = tv ? ItemOf(st, tv->hItem) : nullptr;
    if (!item) return false;
    if (tv->mask & TVIF_TEXT) CopyText(item->text, tv->pszText, tv->cchTextMax);
    if (tv->mask & TVIF_PARAM) tv->lParam = item->data;
    if (tv->mask & TVIF_IMAGE) tv->iImage = item->image;
    if (tv->mask & TVIF_SELECTEDIMAGE) tv->iSelectedImage = item->selectedImage;
    if (tv->mask & TVIF_STATE) tv->state = item->state & tv->stateMask;
    if (tv->mask & TVIF_CHILDREN) tv->cChildren = HasButton(item) ? 1 : 0;
    return true;
}

bool SetItem(TreeState& st, const TVITEMW* tv) {
    TreeItem* item = tv ? ItemOf(st, tv->hItem) : nullptr;
    if (!item) return false;
    if ((tv->mask & TVIF_TEXT) && tv->pszText && tv->pszText != LPSTR_TEXTCALLBACKW) item->text = tv->pszText;
    if (tv->mask & TVIF_PARAM) item->data = tv->lParam;
    if (tv->mask & TVIF_IMAGE) item->image = tv->iImage;
    if (tv->mask & TVIF_SELECTEDIMAGE) item->selectedImage = tv->iSelectedImage;
    if (tv->mask & TVIF_STATE) item->state = (item->state & ~tv->stateMask) | (tv->state & tv->stateMask);
    if (tv->mask & TVIF_CHILDREN) item->childrenFlag = tv->cChildren ? 1 : 0;
    return true;
}

TreeItem* Sibling(TreeItem* item, int step) {
    auto& sibs = item->parent->children;
    auto it = std::find(sibs.begin(), sibs.end(), item);
    std::ptrdiff_t at = (it - sibs.begin()) + step;
    return at < 0 || at >= static_cast<std::ptrdiff_t>(sibs.size()) ? nullptr : sibs[static_cast<std::size_t>(at)];
}

TreeItem* VisibleStep(TreeState& st, TreeItem* item, int step) {
    if (!item || !Shown(item)) return nullptr;
    auto rows = Rows(st);
    int row = static_cast<int>(std::find(rows.begin(), rows.end(), item) - rows.begin()) + step;
    return row < 0 || row >= static_cast<int>(rows.size()) ? nullptr : rows[static_cast<std::size_t>(row)];
}

HTREEITEM NextItem(TreeState& st, UINT how, HTREEITEM h) {
    auto rows = [&] { return Rows(st); };
    switch (how) {
    case TVGN_ROOT: return st.root.children.empty() ? nullptr : st.root.children.front()->handle;
    case TVGN_CARET: return HandleOf(st.caret);
    case TVGN_DROPHILITE: return HandleOf(st.dropHilite);
    case TVGN_FIRSTVISIBLE: {
        auto r = rows();
        return st.top < static_cast<int>(r.size()) ? r[static_cast<std::size_t>(st.top)]->handle : nullptr;
    }
    case TVGN_LASTVISIBLE: {
        auto r = rows();
        return r.empty() ? nullptr : r.back()->handle;
    }
    case TVGN_CHILD: {
        TreeItem* p = ParentOf(st, h);
        return p && !p->children.empty() ? p->children.front()->handle : nullptr;
    }
    default: break;
    }
    TreeItem* item = ItemOf(st, h);
    if (!item) return nullptr;
    switch (how) {
    case TVGN_NEXT: return HandleOf(Sibling(item, 1));
    case TVGN_PREVIOUS: return HandleOf(Sibling(item, -1));
    case TVGN_PARENT: return item->parent == &st.root ? nullptr : item->parent->handle;
    case TVGN_NEXTVISIBLE: return HandleOf(VisibleStep(st, item, 1));
    case TVGN_PREVIOUSVISIBLE: return HandleOf(VisibleStep(st, item, -1));
    default: return nullptr;
    }
}

// Orders the children by `greater(a, b)` (a goes after b), a stable merge sort that stays
// sound whatever the comparison answers; `greater` may throw, which leaves `items` alone.
template <typename Greater>
void StableOrder(std::vector<TreeItem*>& items, Greater greater) {
    std::vector<TreeItem*> work = items, buffer(items.size());
    for (std::size_t width = 1; width < work.size(); width *= 2) {
        for (std::size_t lo = 0; lo < work.size(); lo += 2 * width) {
            std::size_t mid = std::min(lo + width, work.size()), hi = std::min(lo + 2 * width, work.size());
            std::size_t a = lo, b = mid, out = lo;
            while (a < mid && b < hi) buffer[out++] = greater(work[a], work[b]) ? work[b++] : work[a++];
            while (a < mid) buffer[out++] = work[a++];
            while (b < hi) buffer[out++] = work[b++];
        }
        work.swap(buffer);
    }
    items.swap(work);
}

template <typename Greater>
void SortBranch(TreeItem* parent, bool recurse, Greater greater) {
    StableOrder(parent->children, greater);
    if (recurse)
        for (TreeItem* c : parent->children) SortBranch(c, true, greater);
}

// Sorting is all or nothing: the order is worked out on a copy of the tree's order.
template <typename Greater>
bool Sort(TreeItem* parent, bool recurse, Greater greater) {
    std::vector<std::pair<TreeItem*, std::vector<TreeItem*>>> saved;
    std::vector<TreeItem*> stack{parent};
    while (!stack.empty()) {
        TreeItem* p = stack.back();
        stack.pop_back();
        saved.emplace_back(p, p->children);
        if (recurse)
            for (TreeItem* c : p->children) stack.push_back(c);
    }
    try {
        SortBranch(parent, recurse, greater);
        return true;
    } catch (...) {
        for (auto& [p, order] : saved) p->children = order;
        return false;
    }
}

HTREEITEM HitTest(HWND hWnd, TreeState& st, TVHITTESTINFO* info) {
    if (!info) return nullptr;
    RECT client{};
    GetClientRect(hWnd, &client);
    LONG x = info->pt.x, y = info->pt.y;
    UINT flags = 0;
    if (y < 0) flags |= TVHT_ABOVE;
    if (y >= client.bottom) flags |= TVHT_BELOW;
    if (x < 0) flags |= TVHT_TOLEFT;
    if (x >= client.right) flags |= TVHT_TORIGHT;
    info->hItem = nullptr;
    if (flags) {
        info->flags = flags;
        return nullptr;
    }
    auto rows = Rows(st);
    int row = st.top + static_cast<int>(y) / kTreeItemHeight;
    if (row >= static_cast<int>(rows.size())) {
        info->flags = TVHT_NOWHERE;
        return nullptr;
    }
    TreeItem* item = rows[static_cast<std::size_t>(row)];
    RowParts p = PartsOf(hWnd, st, item);
    if (x < p.button || (x < p.stateIcon && !ButtonShown(hWnd, item))) flags = TVHT_ONITEMINDENT;
    else if (x < p.stateIcon) flags = TVHT_ONITEMBUTTON;
    else if (x < p.icon) flags = TVHT_ONITEMSTATEICON;
    else if (x < p.label) flags = TVHT_ONITEMICON;
    else if (x < p.right) flags = TVHT_ONITEMLABEL;
    else flags = TVHT_ONITEMRIGHT;
    info->flags = flags;
    info->hItem = item->handle;
    return item->handle;
}

bool ItemRect(HWND hWnd, TreeState& st, BOOL textOnly, RECT* rect) {
    if (!rect) return false;
    HTREEITEM h = nullptr;
    std::memcpy(&h, rect, sizeof(h));
    TreeItem* item = ItemOf(st, h);
    if (!item || !Shown(item)) return false;
    int row = RowOf(st, item);
    LONG top = static_cast<LONG>((row - st.top) * kTreeItemHeight);
    if (textOnly) {
        RowParts p = PartsOf(hWnd, st, item);
        *rect = RECT{p.label, top, p.right, top + kTreeItemHeight};
    } else {
        RECT client{};
        GetClientRect(hWnd, &client);
        *rect = RECT{0, top, client.right, top + kTreeItemHeight};
    }
    return true;
}

void UserExpand(HWND hWnd, TreeState& st, TreeItem* item, UINT code) { Expand(hWnd, st, item, code, true); }

void OnKey(HWND hWnd, TreeState& st, UINT vk) {
    alignas(NMHDR) NMTVKEYDOWN kd{};  // packed: its header must still sit aligned
    kd.wVKey = static_cast<WORD>(vk);
    SendNotify(hWnd, TVN_KEYDOWN, &kd.hdr);
    if (!IsWindow(hWnd)) return;
    auto rows = Rows(st);
    if (rows.empty()) return;
    TreeItem* caret = st.caret;
    int row = caret ? RowOf(st, caret) : -1;
    int last = static_cast<int>(rows.size()) - 1;
    int page = std::max(1, VisibleCount(hWnd));
    TreeItem* to = nullptr;
    switch (vk) {
    case VK_UP: to = rows[static_cast<std::size_t>(std::max(0, row - 1))]; break;
    case VK_DOWN: to = rows[static_cast<std::size_t>(std::min(last, row + 1))]; break;
    case VK_HOME: to = rows.front(); break;
    case VK_END: to = rows.back(); break;
    case VK_PRIOR: to = rows[static_cast<std::size_t>(std::max(0, row - page))]; break;
    case VK_NEXT: to = rows[static_cast<std::size_t>(std::min(last, std::max(0, row) + page))]; break;
    case VK_LEFT:
        if (!caret) return;
        if (Expanded(caret)) UserExpand(hWnd, st, caret, TVE_COLLAPSE);
        else if (caret->parent != &st.root) to = caret->parent;
        break;
    case VK_RIGHT:
        if (!caret || !HasButton(caret)) return;
        if (!Expanded(caret)) UserExpand(hWnd, st, caret, TVE_EXPAND);
        else if (!caret->children.empty()) to = caret->children.front();
        break;
    case VK_ADD:
        if (caret) UserExpand(hWnd, st, caret, TVE_EXPAND);
        return;
    case VK_SUBTRACT:
        if (caret) UserExpand(hWnd, st, caret, TVE_COLLAPSE);
        return;
    case VK_RETURN: {
        NMHDR hdr{};
        SendNotify(hWnd, NM_RETURN, &hdr);
        return;
    }
    default: return;
    }
    if (to && IsWindow(hWnd)) SetCaret(hWnd, st, to, TVC_BYKEYBOARD);
}

TreeItem* HitItem(HWND hWnd, TreeState& st, LPARAM lParam, UINT* flags) {
    TVHITTESTINFO info{{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, 0, nullptr};
    HitTest(hWnd, st, &info);
    if (flags) *flags = info.flags;
    return ItemOf(st, info.hItem);
}

}  // namespace

LRESULT TreeViewProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!IsWindow(hWnd)) return 0;
    switch (msg) {
    case WM_NCDESTROY:
        FreeControlState<TreeState>(hWnd);
        return DefWindowProcW(hWnd, msg, wParam, lParam);
    case WM_DESTROY: {
        // The items go with the window; the parent hears of each one.
        TreeState& st = StateOf(hWnd);
        st.caret = nullptr;
        while (!st.root.children.empty()) RemoveBranch(hWnd, st, st.root.children.back());
        return 0;
    }
    case TVM_INSERTITEMW: {
        auto* tvis = reinterpret_cast<const TVINSERTSTRUCTW*>(lParam);
        if (!tvis) return 0;
        return reinterpret_cast<LRESULT>(HandleOf(Insert(hWnd, StateOf(hWnd), *tvis)));
    }
    case TVM_DELETEITEM:
        return Delete(hWnd, StateOf(hWnd), reinterpret_cast<HTREEITEM>(lParam)) ? TRUE : FALSE;
    case TVM_GETITEMW:
        return GetItem(StateOf(hWnd), reinterpret_cast<TVITEMW*>(lParam)) ? TRUE : FALSE;
    case TVM_SETITEMW:
        return SetItem(StateOf(hWnd), reinterpret_cast<const TVITEMW*>(lParam)) ? TRUE : FALSE;
    case TVM_GETITEMSTATE: {
        TreeItem* item = ItemOf(StateOf(hWnd), reinterpret_cast<HTREEITEM>(wParam));
        return item ? static_cast<LRESULT>(item->state & static_cast<UINT>(lParam)) : 0;
    }
    case TVM_GETNEXTITEM:
        return reinterpret_cast<LRESULT>(NextItem(StateOf(hWnd), static_cast<UINT>(wParam),
                                                  reinterpret_cast<HTREEITEM>(lParam)));
    case TVM_GETCOUNT:
        return static_cast<LRESULT>(StateOf(hWnd).items.size());
    case TVM_GETVISIBLECOUNT:
        return VisibleCount(hWnd);
    case TVM_EXPAND: {
        TreeState& st = StateOf(hWnd);
        TreeItem* item = ItemOf(st, reinterpret_cast<HTREEITEM>(lParam));
        if (!item) return FALSE;
        UINT code = static_cast<UINT>(wParam);
        if (code & TVE_COLLAPSERESET) {
            if (!Expand(hWnd, st, item, TVE_COLLAPSE, false) && Expanded(item)) return FALSE;
            while (!item->children.empty() && IsWindow(hWnd)) RemoveBranch(hWnd, st, item->children.back());
            item->state &= ~static_cast<UINT>(TVIS_EXPANDEDONCE | TVIS_EXPANDED);
            return TRUE;
        }
        return Expand(hWnd, st, item, code, false) ? TRUE : FALSE;
    }
    case TVM_SELECTITEM: {
        TreeState& st = StateOf(hWnd);
        auto h = reinterpret_cast<HTREEITEM>(lParam);
        TreeItem* item = ItemOf(st, h);
        if (h && !item) return FALSE;
        switch (wParam & ~static_cast<WPARAM>(TVSI_NOSINGLEEXPAND)) {
        case TVGN_CARET: return SetCaret(hWnd, st, item, TVC_UNKNOWN) ? TRUE : FALSE;
        case TVGN_DROPHILITE:
            if (st.dropHilite) st.dropHilite->state &= ~static_cast<UINT>(TVIS_DROPHILITED);
            st.dropHilite = item;
            if (item) item->state |= TVIS_DROPHILITED;
            return TRUE;
        case TVGN_FIRSTVISIBLE: {
            int row = item ? RowOf(st, item) : -1;
            if (row < 0) return FALSE;
            st.top = row;
            ClampTop(hWnd, st);
            return TRUE;
        }
        default: return FALSE;
        }
    }
    case TVM_ENSUREVISIBLE: {
        TreeState& st = StateOf(hWnd);
        TreeItem* item = ItemOf(st, reinterpret_cast<HTREEITEM>(lParam));
        if (!item) return FALSE;
        bool expanded = false;
        std::vector<TreeItem*> closed;
        for (TreeItem* p = item->parent; p && p->parent; p = p->parent)
            if (!Expanded(p)) closed.push_back(p);
        for (auto it = closed.rbegin(); it != closed.rend(); ++it) {
            if (!Expand(hWnd, st, *it, TVE_EXPAND, false)) return FALSE;
            expanded = true;
        }
        return ScrollIntoView(hWnd, st, item) && !expanded ? TRUE : FALSE;
    }
    case TVM_GETITEMRECT:
        return ItemRect(hWnd, StateOf(hWnd), static_cast<BOOL>(wParam), reinterpret_cast<RECT*>(lParam)) ? TRUE
                                                                                                           : FALSE;
    case TVM_HITTEST:
        return reinterpret_cast<LRESULT>(HitTest(hWnd, StateOf(hWnd), reinterpret_cast<TVHITTESTINFO*>(lParam)));
    case TVM_SORTCHILDREN: {
        TreeItem* parent = ParentOf(StateOf(hWnd), reinterpret_cast<HTREEITEM>(lParam));
        if (!parent) return FALSE;
        return Sort(parent, wParam != 0, [](const TreeItem* a, const TreeItem* b) {
                   return CompareNoCase(a->text, b->text) > 0;
               })
                   ? TRUE
                   : FALSE;
    }
    case TVM_SORTCHILDRENCB: {
        auto* cb = reinterpret_cast<const TVSORTCB*>(lParam);
        TreeItem* parent = cb ? ParentOf(StateOf(hWnd), cb->hParent) : nullptr;
        if (!parent || !cb->lpfnCompare) return FALSE;
        PFNTVCOMPARE compare = cb->lpfnCompare;
        LPARAM sortData = cb->lParam;
        return Sort(parent, wParam != 0, [compare, sortData](const TreeItem* a, const TreeItem* b) {
                   return compare(a->data, b->data, sortData) > 0;
               })
                   ? TRUE
                   : FALSE;
    }
    case TVM_SETIMAGELIST: {
        TreeState& st = StateOf(hWnd);
        HIMAGELIST* slot = wParam == TVSIL_NORMAL ? &st.normalImages : wParam == TVSIL_STATE ? &st.stateImages : nullptr;
        if (!slot) return 0;
        HIMAGELIST old = *slot;
        *slot = reinterpret_cast<HIMAGELIST>(lParam);
        return reinterpret_cast<LRESULT>(old);
    }
    case TVM_GETIMAGELIST: {
        TreeState& st = StateOf(hWnd);
        return reinterpret_cast<LRESULT>(wParam == TVSIL_NORMAL ? st.normalImages
                                         : wParam == TVSIL_STATE ? st.stateImages
                                                                 : nullptr);
    }
    case TVM_GETITEMHEIGHT:
        return kTreeItemHeight;
    case TVM_SETITEMHEIGHT:
        return kTreeItemHeight;
    case TVM_GETINDENT:
        return StateOf(hWnd).indent;
    case TVM_SETINDENT:
        StateOf(hWnd).indent = std::max(0, static_cast<int>(wParam));
        return 0;
    case TVM_SETTEXTCOLOR:
    case TVM_SETBKCOLOR: {
        TreeState& st = StateOf(hWnd);
        COLORREF& c = msg == TVM_SETTEXTCOLOR ? st.textColor : st.bkColor;
        COLORREF old = c;
        c = static_cast<COLORREF>(lParam);
        return old == CLR_DEFAULT ? -1 : static_cast<LRESULT>(old);
    }
    case TVM_GETTEXTCOLOR:
    case TVM_GETBKCOLOR: {
        TreeState& st = StateOf(hWnd);
        COLORREF c = msg == TVM_GETTEXTCOLOR ? st.textColor : st.bkColor;
        return c == CLR_DEFAULT ? -1 : static_cast<LRESULT>(c);
    }
    case WM_LBUTTONDOWN: {
        if (!IsWindowEnabled(hWnd)) return 0;
        TreeState& st = StateOf(hWnd);
        UINT flags = 0;
        TreeItem* item = HitItem(hWnd, st, lParam, &flags);
        if (item && (flags & TVHT_ONITEMBUTTON)) {
            UserExpand(hWnd, st, item, TVE_TOGGLE);
            return 0;
        }
        if (GetFocus() != hWnd) SetFocus(hWnd);
        st.pressed = item;
        st.pressedFlags = flags;
        return 0;
    }
    case WM_LBUTTONUP: {
        TreeState& st = StateOf(hWnd);
        TreeItem* item = st.pressed;
        UINT flags = st.pressedFlags;
        st.pressed = nullptr;
        st.pressedFlags = 0;
        if (!flags) return 0;
        NMHDR hdr{};
        if (SendNotify(hWnd, NM_CLICK, &hdr) || !IsWindow(hWnd)) return 0;
        bool onRow = (flags & TVHT_ONITEM) || ((flags & TVHT_ONITEMRIGHT) && (StyleOf(hWnd) & TVS_FULLROWSELECT));
        if (item && onRow && ItemOf(st, item->handle)) SetCaret(hWnd, st, item, TVC_BYMOUSE);
        return 0;
    }
    case WM_LBUTTONDBLCLK: {
        TreeState& st = StateOf(hWnd);
        UINT flags = 0;
        TreeItem* item = HitItem(hWnd, st, lParam, &flags);
        NMHDR hdr{};
        if (SendNotify(hWnd, NM_DBLCLK, &hdr) || !IsWindow(hWnd)) return 0;
        if (item && (flags & TVHT_ONITEM) && ItemOf(st, item->handle)) UserExpand(hWnd, st, item, TVE_TOGGLE);
        return 0;
    }
    case WM_RBUTTONDOWN: {
        NMHDR hdr{};
        SendNotify(hWnd, NM_RCLICK, &hdr);
        return 0;
    }
    case WM_KEYDOWN:
        OnKey(hWnd, StateOf(hWnd), static_cast<UINT>(wParam));
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
        NMHDR hdr{};
        SendNotify(hWnd, msg == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS, &hdr);
        return 0;
    }
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    default:
        return DefWindowProcW(hWnd, msg, wParam, lParam);
    }
}

}  // namespace orv::winimpl
