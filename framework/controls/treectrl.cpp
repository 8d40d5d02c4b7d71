#include "framework/controls/treectrl.h"

#include <memory>

#include "afx/cmdtarget.h"
#include "framework/controls/treelistctrl.h"
#include "framework/core/records.h"
#include "framework/core/strhelpers.h"
#include "win/header.h"
#include "win/message.h"
#include "win/scrollbar.h"

IMPLEMENT_DYNAMIC(CTreeCtrlEx, CTreeCtrl)

// ---- the item record ----------------------------------------------------------------------------

CString CTreeItemData::GetColumnText(int column) const {
    if (column < 0) return CString();
    int start = 0;
    for (int i = 0; i < column; ++i) {
        const int next = m_text.Find(m_separator, start);
        if (next < 0) return CString();
        start = next + 1;
    }
    const int end = m_text.Find(m_separator, start);
    return end < 0 ? m_text.Mid(start) : m_text.Mid(start, end - start);
}

void CTreeItemData::SetColumnText(int column, LPCTSTR text) {
    if (column < 0) return;
    int start = 0;
    for (int i = 0; i < column; ++i) {
        const int next = m_text.Find(m_separator, start);
        if (next < 0) {
            // Fewer columns: separators up to column `column`, then the text.
            for (int j = i; j < column; ++j) m_text += m_separator;
            m_text += text ? text : L"";
            return;
        }
        start = next + 1;
    }
    const int end = m_text.Find(m_separator, start);
    const CString rest = end < 0 ? CString() : m_text.Mid(end);
    m_text = m_text.Left(start) + (text ? text : L"") + rest;
}

// ---- the tree ---------------------------------------------------------------------------------------

CTreeCtrlEx::~CTreeCtrlEx() {
    if (m_hWnd) {
        DeleteAllItemData();
        FreeAllRecords(FALSE);
        UnsubclassWindow();
    }
}

BOOL CTreeCtrlEx::SubclassDlgItem(UINT id, CWnd* parent) {
    if (!parent) return FALSE;
    return Base::SubclassDlgItem(id, parent);
}

CTreeListCtrl* CTreeCtrlEx::GetTreeList() const {
    if (!m_hWnd) return nullptr;
    return dynamic_cast<CTreeListCtrl*>(CWnd::FromHandlePermanent(::GetParent(m_hWnd)));
}

void CTreeCtrlEx::AskLayout() {
    if (CTreeListCtrl* list = GetTreeList()) list->RecalcLayout();
}

void CTreeCtrlEx::LockRedraw() {
    if (m_hWnd) SendMessage(WM_SETREDRAW, FALSE);
}

void CTreeCtrlEx::UnlockRedraw() {
    if (m_hWnd) SendMessage(WM_SETREDRAW, TRUE);
}

CTreeItemData* CTreeCtrlEx::GetItemRecordData(HTREEITEM item) const {
    if (!m_hWnd || !item) return nullptr;
    return reinterpret_cast<CTreeItemData*>(CTreeCtrl::GetItemData(item));
}

HTREEITEM CTreeCtrlEx::GetLevelItem(int index) const {
    if (!m_hWnd || index < 0) return nullptr;
    HTREEITEM item = GetChildItem(m_levelParent ? m_levelParent : TVI_ROOT);
    for (int i = 0; item && i < index; ++i) item = GetNextSiblingItem(item);
    return item;
}

int CTreeCtrlEx::PositionOf(HTREEITEM item) const {
    if (!item) return -1;
    HTREEITEM parent = GetParentItem(item);
    int position = 0;
    for (HTREEITEM sibling = GetChildItem(parent ? parent : TVI_ROOT); sibling; sibling = GetNextSiblingItem(sibling)) {
        if (sibling == item) return position;
        ++position;
    }
    return -1;
}

HTREEITEM CTreeCtrlEx::InsertItemHandle(LPCTSTR text, DWORD_PTR data) {
    if (!m_hWnd) return nullptr;
    HTREEITEM after = m_insertAfter;
    m_insertAfter = nullptr;
    auto record = std::make_unique<CTreeItemData>();
    record->SetText(text);
    record->m_data = data;
    TVINSERTSTRUCTW insert{};
    insert.hParent = m_insertParent ? m_insertParent : TVI_ROOT;
    insert.hInsertAfter = after ? after : TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM;
    insert.item.pszText = const_cast<LPWSTR>(text ? text : L"");
    insert.item.lParam = reinterpret_cast<LPARAM>(record.get());
    if (m_image >= 0) {
        insert.item.mask |= TVIF_IMAGE;
        insert.item.iImage = m_image;
    }
    if (m_selectedImage >= 0) {
        insert.item.mask |= TVIF_SELECTEDIMAGE;
        insert.item.iSelectedImage = m_selectedImage;
    }
    HTREEITEM item = CTreeCtrl::InsertItem(&insert);
    if (!item) return nullptr;
    record.release();  // the item holds it now
    AskLayout();
    return item;
}

int CTreeCtrlEx::AddItem(LPCTSTR text, DWORD_PTR data) { return PositionOf(InsertItemHandle(text, data)); }

int CTreeCtrlEx::InsertItem(int index, LPCTSTR text, DWORD_PTR data) {
    if (!m_hWnd) return -1;
    // Index 0 goes first; index n after the sibling at n - 1; past the last it appends.
    if (index == 0) {
        m_insertAfter = TVI_FIRST;
    } else {
        HTREEITEM before = nullptr;
        if (index > 0) {
            before = GetChildItem(m_insertParent ? m_insertParent : TVI_ROOT);
            for (int i = 0; before && i < index - 1; ++i) before = GetNextSiblingItem(before);
        }
        m_insertAfter = before;
    }
    return AddItem(text, data);
}

void CTreeCtrlEx::FreeBranch(HTREEITEM item, BOOL ownedToo) {
    for (HTREEITEM child = GetChildItem(item); child; child = GetNextSiblingItem(child)) FreeBranch(child, ownedToo);
    CTreeItemData* record = GetItemRecordData(item);
    if (!record) return;
    if (ownedToo && GetOwnsRecords()) delete reinterpret_cast<CMapWordToString*>(record->m_data);
    delete record;
    CTreeCtrl::SetItemData(item, 0);
}

void CTreeCtrlEx::FreeAllRecords(BOOL ownedToo) {
    if (!m_hWnd) return;
    for (HTREEITEM item = GetChildItem(TVI_ROOT); item; item = GetNextSiblingItem(item)) FreeBranch(item, ownedToo);
}

int CTreeCtrlEx::DeleteItem(int index) {
    HTREEITEM item = GetLevelItem(index);
    if (!item || !GetItemRecordData(item)) return -1;
    DeleteItemData(index);
    FreeBranch(item, TRUE);  // the items below it go with it
    if (!CTreeCtrl::DeleteItem(item)) return -1;
    AskLayout();
    return GetCount();
}

void CTreeCtrlEx::DeleteAllItemData() {
    if (!GetOwnsRecords()) return;
    // Every level, not only the one the indexes address.
    struct Walk {
        CTreeCtrlEx& tree;
        void operator()(HTREEITEM parent) const {
            for (HTREEITEM item = tree.GetChildItem(parent); item; item = tree.GetNextSiblingItem(item)) {
                (*this)(item);
                if (CTreeItemData* record = tree.GetItemRecordData(item)) {
                    delete reinterpret_cast<CMapWordToString*>(record->m_data);
                    record->m_data = 0;
                }
            }
        }
    };
    if (m_hWnd) Walk{*this}(TVI_ROOT);
    SetOwnsRecords(FALSE);
}

BOOL CTreeCtrlEx::FetchRows(int count) {
    // The rows go under the insert parent: a batch that fails is looked for and taken back there.
    HTREEITEM level = m_levelParent;
    m_levelParent = m_insertParent;
    const BOOL result = CCollectionCtrl::FetchRows(count);
    if (m_hWnd) m_levelParent = level;
    return result;
}

void CTreeCtrlEx::ResetContent() {
    if (!m_hWnd) return;
    DeleteAllItemData();
    SendMessage(WM_SETREDRAW, FALSE);
    {
        [[maybe_unused]] CWaitCursor wait;
        FreeAllRecords(FALSE);
        DeleteAllItems();
    }
    m_insertParent = m_levelParent = m_insertAfter = nullptr;
    SendMessage(WM_SETREDRAW, TRUE);
    Invalidate();
    AskLayout();
}

BOOL CTreeCtrlEx::GetItem(int index, CString& text, DWORD_PTR* data) {
    text.Empty();
    HTREEITEM item = GetLevelItem(index);
    if (!item) return FALSE;
    const CTreeItemData* record = GetItemRecordData(item);
    if (record) text = record->GetColumnText(0);
    if (data) *data = record ? record->m_data : 0;
    return TRUE;
}

int CTreeCtrlEx::GetCount() { return m_hWnd ? static_cast<int>(CTreeCtrl::GetCount()) : -1; }

BOOL CTreeCtrlEx::GetItemData(int index, DWORD_PTR* data) {
    if (!m_hWnd || !data) return FALSE;
    const CTreeItemData* record = GetItemRecordData(GetLevelItem(index));
    *data = record ? record->m_data : 0;
    return TRUE;
}

BOOL CTreeCtrlEx::GetItemText(int index, CString& text) {
    text.Empty();
    HTREEITEM item = GetLevelItem(index);
    if (!item) return FALSE;
    if (const CTreeItemData* record = GetItemRecordData(item)) text = record->GetColumnText(0);
    return TRUE;
}

BOOL CTreeCtrlEx::SetCurSel(int index) {
    HTREEITEM item = GetLevelItem(index);
    return item && SelectItem(item);
}

int CTreeCtrlEx::GetCurSel() {
    if (!m_hWnd) return -1;
    HTREEITEM caret = GetSelectedItem();
    if (!caret) return -1;
    m_levelParent = GetParentItem(caret);
    return PositionOf(caret);
}

BOOL CTreeCtrlEx::SetItemData(int index, DWORD_PTR data) {
    HTREEITEM item = GetLevelItem(index);
    CTreeItemData* record = GetItemRecordData(item);
    if (!record) return FALSE;
    record->m_data = data;
    return CTreeCtrl::SetItemData(item, reinterpret_cast<DWORD_PTR>(record));
}

BOOL CTreeCtrlEx::SetItemText(int index, LPCTSTR text) {
    // In place: deleting and inserting again would take the item's branch with it.
    HTREEITEM item = GetLevelItem(index);
    CTreeItemData* record = GetItemRecordData(item);
    if (!record) return FALSE;
    record->SetText(text);
    CTreeCtrl::SetItemText(item, text ? text : L"");
    if (m_hWnd) Invalidate();
    return TRUE;
}

int CTreeCtrlEx::FindItemText(LPCTSTR text) {
    if (!m_hWnd || !text) return -1;
    int position = 0;
    for (HTREEITEM item = GetLevelItem(0); item; item = GetNextSiblingItem(item), ++position) {
        const CTreeItemData* record = GetItemRecordData(item);
        const CString column = record ? record->GetColumnText(0) : CString();
        if (column.CompareNoCase(text) == 0) return position;
    }
    return -1;
}

int CTreeCtrlEx::SelectItemText(LPCTSTR text) {
    const int found = FindItemText(text);
    if (found >= 0) SelectItem(GetLevelItem(found));
    return found;
}

// ---- columns ---------------------------------------------------------------------------------------

int CTreeCtrlEx::ColumnWidth(int column) const {
    if (column < 0 || column >= m_columnCount || !m_header.GetSafeHwnd()) return 0;
    HDITEMW item{};
    item.mask = HDI_WIDTH;
    return m_header.GetItem(column, &item) ? item.cxy : 0;
}

UINT CTreeCtrlEx::ColumnAlign(int column) const {
    if (column < 0 || column >= m_columnCount || !m_header.GetSafeHwnd()) return DT_LEFT;
    HDITEMW item{};
    item.mask = HDI_FORMAT;
    if (!m_header.GetItem(column, &item)) return DT_LEFT;
    if ((item.fmt & HDF_JUSTIFYMASK) == HDF_RIGHT) return DT_RIGHT;
    if ((item.fmt & HDF_JUSTIFYMASK) == HDF_CENTER) return DT_CENTER;
    return DT_LEFT;
}

void CTreeCtrlEx::RecalcColumnWidth() {
    int total = 0;
    for (int i = 0; i < m_columnCount; ++i) total += ColumnWidth(i);
    m_totalColumnWidth = total;
}

BOOL CTreeCtrlEx::SetColumns(const CStringArray& names) {
    for (INT_PTR i = 0; i < names.GetSize(); ++i) {
        if (!m_header.GetSafeHwnd()) break;
        HDITEMW item{};
        item.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT;
        item.cxy = kDefaultColumnWidth;
        item.fmt = HDF_STRING | HDF_LEFT;
        item.pszText = const_cast<LPWSTR>(names[i].GetString());
        if (m_header.InsertItem(m_columnCount, &item) < 0) break;  // not counted: the header lacks it
        ++m_columnCount;
    }
    for (int i = 0; i < m_columnCount; ++i) m_header.SetItemImage(i, i == 0 ? 0 : 2);
    RecalcColumnWidth();
    if (m_hWnd) RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    return TRUE;
}

BOOL CTreeCtrlEx::SetColumnsText(LPCTSTR tabText) {
    CStringArray names;
    SplitString(tabText ? tabText : L"", names, L"\t");
    return SetColumns(names);
}

BOOL CTreeCtrlEx::SetColumnWidth(int column, int width) {
    if (column < 0 || column >= m_columnCount || !m_header.GetSafeHwnd()) return FALSE;
    HDITEMW item{};
    item.mask = HDI_WIDTH;
    item.cxy = width;
    if (!m_header.SetItem(column, &item)) return FALSE;
    RecalcColumnWidth();
    return TRUE;
}

// ---- painting --------------------------------------------------------------------------------------

CString CTreeCtrlEx::ShortenColumnText(CDC* dc, const CString& text, int width) {
    if (!dc) return text;
    CString shown = text;
    bool cut = false;
    while (!shown.IsEmpty() && dc->GetTextExtent(shown).cx > width - 8) {
        shown.Truncate(shown.GetLength() - 1);
        cut = true;
    }
    if (cut) {
        if (!shown.IsEmpty()) shown.Truncate(shown.GetLength() - 1);
        shown += L"...";
    }
    return shown;
}

void CTreeCtrlEx::DrawColumnText(CDC* dc, const CString& text, RECT rect, int width, UINT align) {
    if (!dc) return;
    const CString shown = ShortenColumnText(dc, text, width);
    rect.right = rect.left + width - 4;
    if (shown.IsEmpty() || rect.right <= rect.left || rect.bottom <= rect.top) return;
    dc->DrawText(shown, &rect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | align);
}

void CTreeCtrlEx::Paint() {
    CPaintDC dc(this);
    const int saved = dc.SaveDC();
    dc.SetViewportOrg(m_horizontalOffset, 0);
    Default();  // the native tree's own drawing, where it draws

    CFont font;
    if (HFONT current = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT))) {
        LOGFONTW description{};
        if (::GetObjectW(current, sizeof description, &description)) font.CreateFontIndirect(&description);
    }
    if (font.GetSafeHandle()) dc.SelectObject(&font);
    CBrush window(::GetSysColor(COLOR_WINDOW));
    CBrush highlight(::GetSysColor(COLOR_HIGHLIGHT));

    RECT client{};
    GetClientRect(&client);
    const int w0 = m_columnCount > 0 ? ColumnWidth(0) : client.right;
    const int total = m_columnCount > 0 ? m_totalColumnWidth : client.right;
    const bool focused = ::GetFocus() == m_hWnd;
    const int rows = static_cast<int>(GetVisibleCount()) + 1;
    HTREEITEM item = GetFirstVisibleItem();
    for (int row = 0; item && row < rows; ++row, item = GetNextVisibleItem(item)) {
        RECT label{}, whole{};
        if (!GetItemRect(item, &label, TRUE) || !GetItemRect(item, &whole, FALSE)) continue;
        const CTreeItemData* record = GetItemRecordData(item);
        RECT back{label.left, whole.top, total, whole.bottom};
        if (m_columnCount >= 2 && w0 < back.left) back.left = w0;
        if (GetItemState(item, TVIS_SELECTED) & TVIS_SELECTED) {
            dc.FillRect(&back, &highlight);
            if (focused) dc.DrawFocusRect(&back);
            dc.SetTextColor(::GetSysColor(COLOR_HIGHLIGHTTEXT));
            dc.SetBkColor(::GetSysColor(COLOR_HIGHLIGHT));
        } else {
            dc.SetBkMode(TRANSPARENT);
            dc.FillRect(&back, &window);
            dc.SetBkColor(::GetSysColor(COLOR_WINDOW));
            dc.SetTextColor(::GetSysColor(COLOR_WINDOWTEXT));
        }
        const int left0 = back.left + 2;
        DrawColumnText(&dc, record ? record->GetColumnText(0) : CString(), RECT{left0, back.top, w0, back.bottom},
                       w0 - back.left - 2, ColumnAlign(0));
        int x = w0;
        for (int column = 1; column < m_columnCount; ++column) {
            const int width = ColumnWidth(column);
            DrawColumnText(&dc, record ? record->GetColumnText(column) : CString(),
                           RECT{x, back.top, x + width, back.bottom}, width, ColumnAlign(column));
            x += width;
        }
        dc.SetTextColor(::GetSysColor(COLOR_WINDOWTEXT));
    }
    dc.RestoreDC(saved);
}

// ---- scroll bars -----------------------------------------------------------------------------------

void CTreeCtrlEx::UpdateScrollBars() {
    CTreeListCtrl* list = GetTreeList();
    if (!list || !m_hWnd) return;
    CScrollBar& bar = list->GetScrollBar();
    if (!bar.GetSafeHwnd()) return;
    RECT listClient{}, treeClient{}, place{}, headerPlace{}, barPlace{};
    list->GetClientRect(&listClient);
    GetClientRect(&treeClient);
    GetWindowRect(&place);
    list->ScreenToClient(&place);
    if (m_header.GetSafeHwnd()) m_header.GetWindowRect(&headerPlace);
    bar.GetWindowRect(&barPlace);
    const int W = listClient.right, T = m_totalColumnWidth, w = treeClient.right;
    const int v = ::GetSystemMetrics(SM_CXVSCROLL);
    const int headerHeight = headerPlace.bottom - headerPlace.top, barHeight = barPlace.bottom - barPlace.top;
    int low = 0, high = 0;
    bar.GetScrollRange(&low, &high);
    bool inUse = high > low;
    auto fitTree = [&](bool withBar) {
        const int height = listClient.bottom - headerHeight - (withBar ? barHeight : 0);
        SetWindowPos(nullptr, 0, 0, W, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    };
    auto barWidth = [&](int width) {
        bar.SetWindowPos(nullptr, 0, 0, width, barHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    };
    fitTree(inUse);
    const bool vertical = (GetStyle() & WS_VSCROLL) != 0;
    if (!inUse) {
        if (vertical && T > w) {
            bar.EnableWindow(TRUE);
            bar.ShowWindow(SW_SHOW);
            fitTree(true);
            barWidth(W - v);
            bar.SetScrollRange(0, T - w);
        }
    } else if (vertical) {
        barWidth(W - v);
        if (high - low == T - w - v) bar.SetScrollRange(low, high + v);
    } else {
        barWidth(W);
        if (high - low == T - w + v) {
            if (high - low - v < 1) list->TakeScrollBarOutOfUse();
            else bar.SetScrollRange(low, high - v);
        }
    }
}

// ---- messages --------------------------------------------------------------------------------------

void CTreeCtrlEx::OnLeftButtonDown(POINT point) {
    UINT flags = 0;
    HTREEITEM hit = HitTest(point, &flags);
    if (hit && (flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMINDENT | TVHT_ONITEMSTATEICON |
                         TVHT_ONITEMRIGHT)))
        SelectItem(hit);
    if (m_columnCount == 0 || point.x < ColumnWidth(0)) {
        const POINT shifted{point.x - m_horizontalOffset, point.y};
        HTREEITEM button = HitTest(shifted, &flags);
        if (button && (flags & TVHT_ONITEMBUTTON)) {
            Expand(button, TVE_TOGGLE);
            AskLayout();
        }
    }
    if (m_hWnd) SetFocus();
    UpdateScrollBars();
}

LRESULT CTreeCtrlEx::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == IsMsgEnabledMessage()) return IsMessageEnabled(static_cast<UINT>(wParam));
    const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (message) {
    case WM_PAINT:
        Paint();
        return 0;
    case WM_LBUTTONDOWN:
        OnLeftButtonDown(point);
        return 0;
    case WM_LBUTTONDBLCLK: {
        HWND self = m_hWnd;
        if (m_columnCount == 0 || point.x < ColumnWidth(0)) {
            Base::WindowProc(message, wParam, lParam);
            if (!::IsWindow(self)) return 0;
            UpdateScrollBars();
        }
        SetFocus();
        if (HWND parent = ::GetParent(self)) ::SendMessageW(parent, WM_LBUTTONDBLCLK, 0, 0);
        return 0;
    }
    case WM_LBUTTONUP: {
        const LRESULT result = Base::WindowProc(message, wParam, lParam);
        if (CTreeListCtrl* list = GetTreeList())
            if (HWND owner = ::GetParent(list->GetSafeHwnd())) ::SendMessageW(owner, WM_LBUTTONUP, 0, 0);
        return result;
    }
    case WM_RBUTTONDOWN: {
        UINT flags = 0;
        HTREEITEM hit = HitTest(point, &flags);
        if (hit && !(flags & TVHT_NOWHERE)) {
            // The menu opens only on the focus window, and the tree list is no dialog that
            // would hand the focus on: the tree takes it itself.
            if (::GetFocus() != m_hWnd) SetFocus();
            SelectItem(hit);
            POINT screen = point;
            ClientToScreen(&screen);
            ShowContextMenu(this, screen);
            return 0;
        }
        break;
    }
    case WM_MOUSEWHEEL:
        return 0;
    case WM_KEYDOWN: {
        if (IsAttached()) {
            if (wParam == VK_NEXT) FetchRows(50);
            else if (wParam == VK_END) FetchRows(-1);
            else if (wParam == VK_DOWN) FetchRows(2);
        }
        const LRESULT result = Base::WindowProc(message, wParam, lParam);
        UpdateScrollBars();
        return result;
    }
    case WM_VSCROLL: {
        int rows = static_cast<SHORT>(HIWORD(wParam)) - ::GetScrollPos(m_hWnd, SB_VERT);
        if (rows >= 1 && rows < 20) rows = 20;
        FetchOnScroll(LOWORD(wParam), rows);
        break;
    }
    case WM_DESTROY:
        DeleteAllItemData();
        FreeAllRecords(FALSE);
        break;
    default:
        break;
    }
    return Base::WindowProc(message, wParam, lParam);
}
