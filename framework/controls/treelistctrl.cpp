#include "framework/controls/treelistctrl.h"

#include <algorithm>

#include "afx/dc.h"
#include "win/header.h"
#include "win/message.h"
#include "win/scrollbar.h"

IMPLEMENT_DYNAMIC(CTreeListCtrl, CWnd)

namespace {

// The first run of digits of a text and the text before it.
struct DigitRun {
    CString prefix;
    CString digits;  // without leading zeros
    bool found = false;
};

bool IsDecimalDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

DigitRun FirstDigitRun(const CString& text) {
    DigitRun run;
    int start = 0;
    while (start < text.GetLength() && !IsDecimalDigit(text[start])) ++start;
    if (start == text.GetLength()) return run;
    run.found = true;
    run.prefix = text.Left(start);
    int end = start;
    while (end < text.GetLength() && IsDecimalDigit(text[end])) ++end;
    while (start < end - 1 && text[start] == L'0') ++start;
    run.digits = text.Mid(start, end - start);
    return run;
}

// Compares two digit runs by their value, however long they are.
int CompareNumbers(const CString& a, const CString& b) {
    const CString x = a.IsEmpty() ? CString(L"0") : a, y = b.IsEmpty() ? CString(L"0") : b;
    if (x.GetLength() != y.GetLength()) return x.GetLength() < y.GetLength() ? -1 : 1;
    const int order = x.Compare(y);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

struct SortOrder {
    int column;
    BOOL ascending;
};

int CALLBACK CompareTreeEntries(LPARAM first, LPARAM second, LPARAM order) {
    const auto* sort = reinterpret_cast<const SortOrder*>(order);
    return CTreeListCtrl::CompareTreeItems(reinterpret_cast<const CTreeItemData*>(first),
                                           reinterpret_cast<const CTreeItemData*>(second), sort->column, sort->ascending);
}

int ScrollLimit(CScrollBar& bar) {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    if (!bar.GetScrollInfo(&info, SIF_RANGE | SIF_PAGE)) return 0;
    return info.nMax - std::max(static_cast<int>(info.nPage) - 1, 0);
}

int HeaderWidthFor(int total, int width, int least) {
    const int covering = width > 0 ? total + (width - total % width) : total;
    return std::max(covering, least);
}

}  // namespace

CTreeListCtrl::~CTreeListCtrl() {
    if (m_scrollBar.GetSafeHwnd()) m_scrollBar.DestroyWindow();
    if (m_tree.GetSafeHwnd()) m_tree.DestroyWindow();
    if (m_tree.GetHeader().GetSafeHwnd()) m_tree.GetHeader().DestroyWindow();
}

CImageList* CTreeListCtrl::GetSortImageList() { return CHeaderCtrlEx::SortImages(); }

int CTreeListCtrl::HeaderHeight() const {
    const CHeaderCtrlEx& header = const_cast<CTreeListCtrl*>(this)->m_tree.GetHeader();
    if (!header.GetSafeHwnd()) return 0;
    RECT place{};
    header.GetWindowRect(&place);
    return place.bottom - place.top;
}

int CTreeListCtrl::BarHeight() const {
    if (!m_scrollBar.GetSafeHwnd()) return 0;
    RECT place{};
    m_scrollBar.GetWindowRect(&place);
    return place.bottom - place.top;
}

void CTreeListCtrl::PlaceHeader(int x, int width) {
    CHeaderCtrlEx& header = m_tree.GetHeader();
    if (!header.GetSafeHwnd()) return;
    header.SetWindowPos(nullptr, x, 0, width, HeaderHeight(), SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void CTreeListCtrl::CreateChildControls() {
    if (!m_hWnd || m_tree.GetSafeHwnd()) return;
    RECT client{};
    GetClientRect(&client);
    const int W = client.right;
    CHeaderCtrlEx& header = m_tree.GetHeader();
    header.Create(WS_CHILD | WS_VISIBLE | HDS_BUTTONS, RECT{0, 0, W, 0}, this, kHeaderId);

    CFont& font = m_tree.GetTreeFont();
    CWnd* parent = GetParent();
    if (HFONT parentFont = parent ? reinterpret_cast<HFONT>(parent->SendMessage(WM_GETFONT)) : nullptr) {
        LOGFONTW description{};
        if (::GetObjectW(parentFont, sizeof description, &description)) font.CreateFontIndirect(&description);
    }
    int height = 4;
    {
        CClientDC dc(this);
        CFont* old = font.GetSafeHandle() ? dc.SelectObject(&font) : nullptr;
        height += dc.GetTextExtent(L"A", 1).cy;
        if (old) dc.SelectObject(old);
    }
    if (header.GetSafeHwnd()) {
        if (font.GetSafeHandle()) header.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(static_cast<HFONT>(font)), TRUE);
        header.SetWindowPos(nullptr, 0, 0, W + 1, height, SWP_NOZORDER | SWP_NOACTIVATE);
        if (CImageList* images = GetSortImageList()) header.SetImageList(images);
        header.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    }

    const int barHeight = ::GetSystemMetrics(SM_CYHSCROLL);
    const RECT treePlace{0, height, W - 4, client.bottom - barHeight};
    m_tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS |
                      TVS_NOHSCROLL,
                  treePlace, this, kTreeId);
    const int treeWidth = treePlace.right - treePlace.left;
    m_scrollBar.Create(WS_CHILD | WS_VISIBLE | WS_DISABLED | SBS_HORZ,
                       RECT{0, treePlace.bottom, treeWidth - ::GetSystemMetrics(SM_CXVSCROLL), client.bottom}, this,
                       kScrollBarId);
    if (m_scrollBar.GetSafeHwnd()) {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_PAGE;
        info.nPage = static_cast<UINT>(std::max(treeWidth, 0));
        m_scrollBar.SetScrollInfo(&info, FALSE);
    }
    SortChildren(0, TRUE, TVI_ROOT);
}

void CTreeListCtrl::TakeScrollBarOutOfUse() {
    if (!m_hWnd) return;
    RECT client{};
    GetClientRect(&client);
    const int W = client.right, headerHeight = HeaderHeight();
    if (m_scrollBar.GetSafeHwnd()) {
        m_scrollBar.EnableWindow(FALSE);
        m_scrollBar.ShowWindow(SW_HIDE);
    }
    if (m_tree.GetSafeHwnd())
        m_tree.SetWindowPos(nullptr, 0, 0, W, client.bottom - headerHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (m_scrollBar.GetSafeHwnd()) m_scrollBar.SetScrollRange(0, 0, FALSE);
    m_tree.SetHorizontalOffset(0);
    if (m_tree.GetSafeHwnd()) m_tree.Invalidate();
    PlaceHeader(0, HeaderWidthFor(m_tree.GetTotalColumnWidth(), W, W));
}

void CTreeListCtrl::RecalcLayout() {
    if (!m_hWnd || !m_tree.GetSafeHwnd() || !m_scrollBar.GetSafeHwnd()) return;
    RECT client{}, treeClient{};
    GetClientRect(&client);
    m_tree.GetClientRect(&treeClient);
    const int T = m_tree.GetTotalColumnWidth(), w = treeClient.right, W = client.right;
    if (w >= T) {
        TakeScrollBarOutOfUse();
        return;
    }
    m_scrollBar.EnableWindow(TRUE);
    m_scrollBar.ShowWindow(SW_SHOW);
    RECT place{};
    m_tree.GetWindowRect(&place);
    const int wantHeight = client.bottom - HeaderHeight() - BarHeight();
    if (place.right - place.left != W || place.bottom - place.top != wantHeight)
        m_tree.SetWindowPos(nullptr, 0, 0, W, wantHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    const int barWidth = W - ((m_tree.GetStyle() & WS_VSCROLL) ? ::GetSystemMetrics(SM_CXVSCROLL) : 0);
    m_scrollBar.SetWindowPos(nullptr, 0, 0, barWidth, BarHeight(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    m_tree.GetClientRect(&treeClient);
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE;
    info.nMin = 0;
    info.nMax = T;
    info.nPage = static_cast<UINT>(std::max(static_cast<int>(treeClient.right), 0));
    m_scrollBar.SetScrollInfo(&info, FALSE);
    RECT headerPlace{};
    if (m_tree.GetHeader().GetSafeHwnd()) {
        m_tree.GetHeader().GetWindowRect(&headerPlace);
        ScreenToClient(&headerPlace);
    }
    m_tree.SetHorizontalOffset(headerPlace.left);
    m_scrollBar.SetScrollPos(-headerPlace.left, TRUE);
}

void CTreeListCtrl::OnHorizontalScroll(UINT code, int thumb) {
    const int p = m_scrollBar.GetScrollPos(), L = ScrollLimit(m_scrollBar);
    RECT treeClient{};
    m_tree.GetClientRect(&treeClient);
    const int w = treeClient.right;
    int next = p;
    switch (code) {
    case SB_LINELEFT: next = std::max(p - kLineStep, 0); break;
    case SB_LINERIGHT: next = std::min(p + kLineStep, L - 1); break;
    case SB_PAGELEFT: next = std::max(p - w, 0); break;
    case SB_PAGERIGHT: next = p + w >= L - 1 ? L - 1 : p + w; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: next = thumb == 0 ? 0 : std::min(kLineStep * (thumb / kLineStep) + kLineStep, L - 1); break;
    case SB_LEFT: next = 0; break;
    case SB_RIGHT: next = L - 1; break;
    default: return;  // end scroll
    }
    next = std::max(next, 0);
    m_scrollBar.SetScrollPos(next, TRUE);
    m_tree.SetHorizontalOffset(-next);
    m_tree.ScrollWindow(p - next, 0);
    RECT client{};
    GetClientRect(&client);
    PlaceHeader(-next, HeaderWidthFor(m_tree.GetTotalColumnWidth(), w, client.right));
}

void CTreeListCtrl::SortChildren(int column, BOOL ascending, HTREEITEM item) {
    if (!m_tree.GetSafeHwnd()) return;
    HTREEITEM parent = item ? item : TVI_ROOT;
    SortOrder order{column, ascending};
    TVSORTCB sort{};
    sort.hParent = parent;
    sort.lpfnCompare = CompareTreeEntries;
    sort.lParam = reinterpret_cast<LPARAM>(&order);
    m_tree.SortChildrenCB(&sort);
    for (HTREEITEM child = m_tree.GetChildItem(parent); child; child = m_tree.GetNextSiblingItem(child))
        SortChildren(column, ascending, child);
}

int CTreeListCtrl::CompareTreeItems(const CTreeItemData* a, const CTreeItemData* b, int column, BOOL ascending) {
    const CString ta = a ? a->GetColumnText(column) : CString();
    const CString tb = b ? b->GetColumnText(column) : CString();
    const DigitRun ra = FirstDigitRun(ta), rb = FirstDigitRun(tb);
    int result = 0;
    // A text without digits is all prefix, its number 0.
    const CString& prefixA = ra.found ? ra.prefix : ta;
    const CString& prefixB = rb.found ? rb.prefix : tb;
    const int numbers = CompareNumbers(ra.digits, rb.digits);
    if ((ra.found || rb.found) && prefixA == prefixB && numbers != 0) {
        result = numbers;
    } else {
        const int order = ta.CompareNoCase(tb);
        result = order < 0 ? -1 : order > 0 ? 1 : 0;
    }
    return ascending ? result : -result;
}

void CTreeListCtrl::OnHeaderClick(int column) {
    CHeaderCtrlEx& header = m_tree.GetHeader();
    HDITEMW item{};
    item.mask = HDI_IMAGE;
    header.GetItem(column, &item);
    const BOOL ascending = item.iImage == 1;
    for (int i = 0; i < header.GetItemCount(); ++i) header.SetItemImage(i, 2);
    header.SetItemImage(column, ascending ? 0 : 1);
    SortChildren(column, ascending, TVI_ROOT);
    m_tree.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

void CTreeListCtrl::OnHeaderChanged() {
    const int before = m_tree.GetTotalColumnWidth();
    m_tree.RecalcColumnWidth();
    RecalcLayout();
    const int total = m_tree.GetTotalColumnWidth();
    RECT treeClient{};
    m_tree.GetClientRect(&treeClient);
    // At the last position, or past it: the layout's position may have been held at the limit.
    if (total < before && m_scrollBar.GetScrollPos() + 1 >= ScrollLimit(m_scrollBar) && treeClient.right < total) {
        const int x = treeClient.right - total;
        m_tree.SetHorizontalOffset(x);
        CHeaderCtrlEx& header = m_tree.GetHeader();
        header.SetWindowPos(nullptr, x, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    m_tree.Invalidate();
}

void CTreeListCtrl::FitChildren(BOOL headerFromLeft) {
    RECT client{};
    GetClientRect(&client);
    CHeaderCtrlEx& header = m_tree.GetHeader();
    if (header.GetSafeHwnd()) {
        RECT place{};
        header.GetWindowRect(&place);
        ScreenToClient(&place);
        const int width = headerFromLeft ? client.right - place.left : client.right;
        header.SetWindowPos(nullptr, 0, 0, width, place.bottom - place.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    const int barHeight = BarHeight();
    if (m_tree.GetSafeHwnd())
        m_tree.SetWindowPos(nullptr, 0, 0, client.right, client.bottom - barHeight,
                            SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (m_scrollBar.GetSafeHwnd() && m_tree.GetSafeHwnd()) {
        // At the height the tree's client area has: the client height less the bar's, so the
        // bar ends at the bottom; the tree itself is fitted above it next.
        RECT treeClient{};
        m_tree.GetClientRect(&treeClient);
        m_scrollBar.SetWindowPos(nullptr, 0, treeClient.bottom, client.right, barHeight,
                                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    }
    m_tree.UpdateScrollBars();
}

LRESULT CTreeListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header && header->idFrom == kHeaderId && header->hwndFrom == m_tree.GetHeader().GetSafeHwnd()) {
            if (header->code == HDN_ITEMCLICKW || header->code == HDN_ITEMCLICKA) {
                OnHeaderClick(reinterpret_cast<const NMHEADERW*>(lParam)->iItem);
                return 0;
            }
            if (header->code == HDN_ITEMCHANGEDW || header->code == HDN_ITEMCHANGEDA) {
                OnHeaderChanged();
                return 0;
            }
        }
        CWnd* parent = GetParent();
        return parent ? parent->SendMessage(WM_NOTIFY, wParam, lParam) : 0;
    }
    case WM_HSCROLL:
        if (m_scrollBar.GetSafeHwnd() && reinterpret_cast<HWND>(lParam) == m_scrollBar.GetSafeHwnd()) {
            OnHorizontalScroll(LOWORD(wParam), static_cast<short>(HIWORD(wParam)));
            return 0;
        }
        break;
    case WM_SIZE: {
        const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
        FitChildren(TRUE);
        RecalcLayout();
        return result;
    }
    case WM_MOVE: {
        const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
        FitChildren(FALSE);
        return result;
    }
    case WM_LBUTTONDBLCLK: {
        const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
        if (CWnd* parent = GetParent()) {
            NMHDR notice{};
            notice.hwndFrom = m_hWnd;
            notice.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
            notice.code = NM_DBLCLK;
            parent->SendMessage(WM_NOTIFY, notice.idFrom, reinterpret_cast<LPARAM>(&notice));
        }
        return result;
    }
    case WM_SETFOCUS:
        if (m_tree.GetSafeHwnd()) {
            m_tree.SetFocus();
            return 0;
        }
        break;
    case WM_CONTEXTMENU:
        if (CWnd* parent = GetParent()) return parent->SendMessage(WM_CONTEXTMENU, wParam, lParam);
        return 0;
    default:
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
