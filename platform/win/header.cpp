// The built-in header control (win/header.h).
#include "win/header.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "base/codepage.h"
#include "win/button.h"
#include "win/hook.h"
#include "win/winimpl.h"

namespace orv::winimpl {

namespace {

struct HeaderItem {
    std::wstring text;
    int width = 0;
    int fmt = HDF_LEFT | HDF_STRING;
    LPARAM param = 0;
    int image = -1;
    HBITMAP bitmap = nullptr;  // HDI_BITMAP: the caller's, shown with HDF_BITMAP
};

struct HeaderState {
    std::vector<HeaderItem> items;
    std::vector<int> order;  // display position -> item index
    HIMAGELIST images = nullptr;
    bool narrow = false;     // the parent asked for the narrow (ANSI) notifications
    int tracking = -1;       // the item whose divider the user drags
    int trackStartX = 0;
    int trackStartWidth = 0;
    int pressed = -1;        // the item a button-down landed on
};

HeaderState* StateOf(HWND hWnd) { return ControlState<HeaderState>(hWnd, true); }
int Count(const HeaderState& st) { return static_cast<int>(st.items.size()); }
bool Valid(const HeaderState& st, WPARAM i) { return i < st.items.size(); }

// Left edge of each item, by item index.
std::vector<int> Lefts(const HeaderState& st) {
    std::vector<int> left(st.items.size(), 0);
    int x = 0;
    for (int index : st.order) {
        left[static_cast<std::size_t>(index)] = x;
        x += st.items[static_cast<std::size_t>(index)].width;
    }
    return left;
}

void CopyOut(const HeaderItem& item, HDITEMW& out) {
    if (out.mask & HDI_WIDTH) out.cxy = item.width;
    if (out.mask & HDI_FORMAT) out.fmt = item.fmt;
    if (out.mask & HDI_LPARAM) out.lParam = item.param;
    if (out.mask & HDI_IMAGE) out.iImage = item.image;
    if (out.mask & HDI_BITMAP) out.hbm = item.bitmap;
    if ((out.mask & HDI_TEXT) && out.pszText && out.cchTextMax > 0) {
        std::size_t n = std::min(item.text.size(), static_cast<std::size_t>(out.cchTextMax - 1));
        std::copy_n(item.text.begin(), n, out.pszText);
        out.pszText[n] = L'\0';
    }
}

void CopyIn(const HDITEMW& in, HeaderItem& item) {
    if (in.mask & HDI_WIDTH) item.width = std::max(0, in.cxy);
    if (in.mask & HDI_FORMAT) item.fmt = in.fmt;
    if (in.mask & HDI_LPARAM) item.param = in.lParam;
    if (in.mask & HDI_IMAGE) item.image = in.iImage;
    if (in.mask & HDI_BITMAP) item.bitmap = in.hbm;
    if (in.mask & HDI_TEXT) item.text = in.pszText && in.pszText != reinterpret_cast<LPWSTR>(-1) ? in.pszText : L"";
}

std::string Narrow(const std::wstring& text) {
    if (text.empty()) return std::string();
    int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(std::max(0, n)), '\0');
    if (n > 0) WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// Sends a header notification (wide code; the narrow one when the parent asked for it).
LRESULT Notify(HWND hWnd, UINT wideCode, int item, HDITEMW* pitem) {
    HWND parent = GetParent(hWnd);
    HeaderState* st = ControlState<HeaderState>(hWnd, false);
    if (!parent || !st) return 0;
    const UINT_PTR id = static_cast<UINT_PTR>(GetDlgCtrlID(hWnd));
    if (!st->narrow) {
        NMHEADERW nm{{hWnd, id, wideCode}, item, 0, pitem};
        return SendMessageW(parent, WM_NOTIFY, id, reinterpret_cast<LPARAM>(&nm));
    }
    // Narrow form: the wide codes lie 20 below their narrow partners.
    HDITEMA a{};
    std::string text;
    if (pitem) {
        a = HDITEMA{pitem->mask, pitem->cxy, nullptr, pitem->hbm, 0, pitem->fmt, pitem->lParam,
                    pitem->iImage, pitem->iOrder, pitem->type, pitem->pvFilter, pitem->state};
        if ((pitem->mask & HDI_TEXT) && pitem->pszText) {
            text = Narrow(pitem->pszText);
            a.pszText = text.data();
            a.cchTextMax = static_cast<int>(text.size()) + 1;
        }
    }
    NMHEADERA nm{{hWnd, id, wideCode + 20}, item, 0, pitem ? &a : nullptr};
    return SendMessageW(parent, WM_NOTIFY, id, reinterpret_cast<LPARAM>(&nm));
}

// HDM_SETITEMW and the end of a drag: asks, changes, tells. FALSE when refused or invalid.
BOOL SetItem(HWND hWnd, int index, const HDITEMW& in) {
    HDITEMW ask = in;
    if (Notify(hWnd, HDN_ITEMCHANGINGW, index, &ask)) return FALSE;
    HeaderState* st = ControlState<HeaderState>(hWnd, false);
    if (!st || index < 0 || index >= Count(*st)) return FALSE;
    CopyIn(in, st->items[static_cast<std::size_t>(index)]);
    if ((in.mask & HDI_ORDER) && in.iOrder >= 0 && in.iOrder < Count(*st)) {
        auto& order = st->order;
        order.erase(std::find(order.begin(), order.end(), index));
        order.insert(order.begin() + in.iOrder, index);
    }
    HDITEMW told = in;
    Notify(hWnd, HDN_ITEMCHANGEDW, index, &told);
    return TRUE;
}

// The item under x and whether x is on its divider; -1 when none.
int ItemAt(const HeaderState& st, int x, bool* onDivider) {
    auto left = Lefts(st);
    *onDivider = false;
    // Dividers first, right to left, so that a zero-width item's divider can still be taken.
    for (auto it = st.order.rbegin(); it != st.order.rend(); ++it) {
        int right = left[static_cast<std::size_t>(*it)] + st.items[static_cast<std::size_t>(*it)].width;
        if (x >= right - kHeaderDividerSlop && x <= right + kHeaderDividerSlop) {
            *onDivider = true;
            return *it;
        }
    }
    for (int index : st.order) {
        int l = left[static_cast<std::size_t>(index)];
        if (x >= l && x < l + st.items[static_cast<std::size_t>(index)].width) return index;
    }
    return -1;
}

void EndTrack(HWND hWnd, int x, bool apply) {
    HeaderState* st = ControlState<HeaderState>(hWnd, false);
    if (!st || st->tracking < 0) return;
    int index = st->tracking;
    st->tracking = -1;
    if (GetCapture() == hWnd) ReleaseCapture();
    HDITEMW item{};
    item.mask = HDI_WIDTH;
    item.cxy = std::max(0, st->trackStartWidth + x - st->trackStartX);
    Notify(hWnd, HDN_ENDTRACKW, index, &item);
    if (apply) SetItem(hWnd, index, item);
}

}  // namespace

LRESULT HeaderProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!IsWindow(hWnd)) return 0;
    HeaderState* pst = StateOf(hWnd);
    if (!pst) return 0;
    HeaderState& st = *pst;
    switch (msg) {
    case WM_CREATE:
        if (HWND parent = GetParent(hWnd))
            st.narrow = SendMessageW(parent, WM_NOTIFYFORMAT, reinterpret_cast<WPARAM>(hWnd), NF_QUERY) == NFR_ANSI;
        return 0;
    case WM_NCDESTROY:
        FreeControlState<HeaderState>(hWnd);
        return DefWindowProcW(hWnd, msg, wParam, lParam);
    case HDM_GETITEMCOUNT:
        return Count(st);
    case HDM_INSERTITEMW: {
        auto* in = reinterpret_cast<const HDITEMW*>(lParam);
        if (!in || !(in->mask & HDI_WIDTH)) return -1;
        int at = static_cast<int>(std::min<WPARAM>(wParam, st.items.size()));
        HeaderItem item;
        CopyIn(*in, item);
        st.items.insert(st.items.begin() + at, item);
        for (int& i : st.order)
            if (i >= at) ++i;
        int pos = (in->mask & HDI_ORDER) && in->iOrder >= 0 ? std::min(in->iOrder, Count(st) - 1) : at;
        st.order.insert(st.order.begin() + std::min<std::size_t>(static_cast<std::size_t>(pos), st.order.size()), at);
        return at;
    }
    case HDM_DELETEITEM: {
        if (!Valid(st, wParam)) return FALSE;
        int at = static_cast<int>(wParam);
        st.items.erase(st.items.begin() + at);
        st.order.erase(std::find(st.order.begin(), st.order.end(), at));
        for (int& i : st.order)
            if (i > at) --i;
        if (st.tracking == at) st.tracking = -1;
        if (st.pressed == at) st.pressed = -1;
        return TRUE;
    }
    case HDM_GETITEMW: {
        auto* out = reinterpret_cast<HDITEMW*>(lParam);
        if (!out || !Valid(st, wParam)) return FALSE;
        CopyOut(st.items[wParam], *out);
        if (out->mask & HDI_ORDER)
            out->iOrder = static_cast<int>(std::find(st.order.begin(), st.order.end(), static_cast<int>(wParam)) -
                                           st.order.begin());
        return TRUE;
    }
    case HDM_SETITEMW: {
        auto* in = reinterpret_cast<const HDITEMW*>(lParam);
        if (!in || !Valid(st, wParam)) return FALSE;
        return SetItem(hWnd, static_cast<int>(wParam), *in);
    }
    case HDM_GETITEMRECT: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (!r || !Valid(st, wParam)) return FALSE;
        RECT client{};
        GetClientRect(hWnd, &client);
        int left = Lefts(st)[wParam];
        *r = RECT{left, 0, left + st.items[wParam].width, client.bottom};
        return TRUE;
    }
    case HDM_HITTEST: {
        auto* info = reinterpret_cast<HDHITTESTINFO*>(lParam);
        if (!info) return -1;
        RECT client{};
        GetClientRect(hWnd, &client);
        info->flags = 0;
        info->iItem = -1;
        if (info->pt.x < 0) info->flags |= HHT_TOLEFT;
        if (info->pt.x >= client.right) info->flags |= HHT_TORIGHT;
        if (info->pt.y < 0) info->flags |= HHT_ABOVE;
        if (info->pt.y >= client.bottom) info->flags |= HHT_BELOW;
        if (info->flags) return -1;
        bool divider = false;
        info->iItem = ItemAt(st, info->pt.x, &divider);
        info->flags = info->iItem < 0 ? HHT_NOWHERE : (divider ? HHT_ONDIVIDER : HHT_ONHEADER);
        return info->iItem;
    }
    case HDM_SETIMAGELIST: {
        HIMAGELIST old = st.images;
        st.images = reinterpret_cast<HIMAGELIST>(lParam);
        return reinterpret_cast<LRESULT>(old);
    }
    case HDM_GETIMAGELIST:
        return reinterpret_cast<LRESULT>(st.images);
    case HDM_ORDERTOINDEX:
        return wParam < st.order.size() ? st.order[wParam] : static_cast<LRESULT>(wParam);
    case HDM_GETORDERARRAY: {
        auto* out = reinterpret_cast<int*>(lParam);
        if (!out || wParam != st.order.size()) return FALSE;
        std::copy(st.order.begin(), st.order.end(), out);
        return TRUE;
    }
    case HDM_SETORDERARRAY: {
        auto* in = reinterpret_cast<const int*>(lParam);
        if (!in || wParam != st.order.size()) return FALSE;
        std::vector<int> order(in, in + wParam), sorted = order, identity(wParam);
        std::sort(sorted.begin(), sorted.end());
        std::iota(identity.begin(), identity.end(), 0);
        if (sorted != identity) return FALSE;
        st.order = order;
        return TRUE;
    }
    case WM_LBUTTONDOWN: {
        bool divider = false;
        int x = GET_X_LPARAM(lParam);
        int index = ItemAt(st, x, &divider);
        if (index < 0) return 0;
        if (!divider) {
            st.pressed = index;
            return 0;
        }
        HDITEMW item{};
        item.mask = HDI_WIDTH;
        item.cxy = st.items[static_cast<std::size_t>(index)].width;
        if (Notify(hWnd, HDN_BEGINTRACKW, index, &item)) return 0;  // vetoed
        HeaderState* now = ControlState<HeaderState>(hWnd, false);
        if (!now || index >= Count(*now)) return 0;
        now->tracking = index;
        now->trackStartX = x;
        now->trackStartWidth = now->items[static_cast<std::size_t>(index)].width;
        SetCapture(hWnd);
        return 0;
    }
    case WM_MOUSEMOVE: {
        if (st.tracking < 0) return 0;
        int x = GET_X_LPARAM(lParam);
        HDITEMW item{};
        item.mask = HDI_WIDTH;
        item.cxy = std::max(0, st.trackStartWidth + x - st.trackStartX);
        if (Notify(hWnd, HDN_TRACKW, st.tracking, &item)) EndTrack(hWnd, x, false);  // refused: the width stays
        return 0;
    }
    case WM_LBUTTONUP: {
        int x = GET_X_LPARAM(lParam);
        if (st.tracking >= 0) {
            EndTrack(hWnd, x, true);
            return 0;
        }
        int pressed = std::exchange(st.pressed, -1);
        bool divider = false;
        if (pressed >= 0 && ItemAt(st, x, &divider) == pressed && !divider &&
            (GetWindowLongPtrW(hWnd, GWL_STYLE) & HDS_BUTTONS))
            Notify(hWnd, HDN_ITEMCLICKW, pressed, nullptr);
        return 0;
    }
    case WM_LBUTTONDBLCLK: {
        bool divider = false;
        int index = ItemAt(st, GET_X_LPARAM(lParam), &divider);
        if (index >= 0 && divider) Notify(hWnd, HDN_DIVIDERDBLCLICKW, index, nullptr);
        return 0;
    }
    default:
        return DefWindowProcW(hWnd, msg, wParam, lParam);
    }
}

}  // namespace orv::winimpl
