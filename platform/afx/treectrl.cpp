#include "afx/treectrl.h"

#include <cstring>
#include <cwchar>
#include <string>
#include <type_traits>

ORV_IMPLEMENT_PLATFORM_DYNCREATE(CTreeCtrl, CWnd)
ORV_IMPLEMENT_PLATFORM_DYNCREATE(CTabCtrl, CWnd)

namespace {

// Sends a message to the control and converts the answer.
template <typename T = int, typename W = WPARAM, typename L = LPARAM>
T Ask(const CWnd* w, UINT msg, W wParam = 0, L lParam = 0) {
    WPARAM wp;
    LPARAM lp;
    if constexpr (std::is_pointer_v<W>) wp = reinterpret_cast<WPARAM>(wParam);
    else wp = static_cast<WPARAM>(wParam);
    if constexpr (std::is_pointer_v<L>) lp = reinterpret_cast<LPARAM>(lParam);
    else lp = static_cast<LPARAM>(lParam);
    LRESULT r = ::SendMessageW(w->m_hWnd, msg, wp, lp);
    if constexpr (std::is_pointer_v<T>) return reinterpret_cast<T>(r);
    else return static_cast<T>(r);
}

// The object of an image list's handle (afx/imagelist.h).
CImageList* ListOf(HIMAGELIST h) { return CImageList::FromHandle(h); }
HIMAGELIST HandleOf(CImageList* list) { return list ? list->GetSafeHandle() : nullptr; }

}  // namespace

// CTreeCtrl.
BOOL CTreeCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(WC_TREEVIEWW, L"", dwStyle | WS_CHILD, rect, pParentWnd, nID);
}

HTREEITEM CTreeCtrl::InsertItem(LPTVINSERTSTRUCT lpInsertStruct) {
    return Ask<HTREEITEM>(this, TVM_INSERTITEMW, 0, lpInsertStruct);
}

HTREEITEM CTreeCtrl::InsertItem(UINT nMask, LPCTSTR lpszItem, int nImage, int nSelectedImage, UINT nState,
                                UINT nStateMask, LPARAM lParam, HTREEITEM hParent, HTREEITEM hInsertAfter) {
    TVINSERTSTRUCTW tvis{};
    tvis.hParent = hParent;
    tvis.hInsertAfter = hInsertAfter;
    tvis.item.mask = nMask;
    tvis.item.pszText = const_cast<LPWSTR>(lpszItem);
    tvis.item.iImage = nImage;
    tvis.item.iSelectedImage = nSelectedImage;
    tvis.item.state = nState;
    tvis.item.stateMask = nStateMask;
    tvis.item.lParam = lParam;
    return InsertItem(&tvis);
}

HTREEITEM CTreeCtrl::InsertItem(LPCTSTR lpszItem, HTREEITEM hParent, HTREEITEM hInsertAfter) {
    return InsertItem(TVIF_TEXT, lpszItem, 0, 0, 0, 0, 0, hParent, hInsertAfter);
}

HTREEITEM CTreeCtrl::InsertItem(LPCTSTR lpszItem, int nImage, int nSelectedImage, HTREEITEM hParent,
                                HTREEITEM hInsertAfter) {
    return InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE, lpszItem, nImage, nSelectedImage, 0, 0, 0, hParent,
                      hInsertAfter);
}

BOOL CTreeCtrl::DeleteItem(HTREEITEM hItem) { return Ask<BOOL>(this, TVM_DELETEITEM, 0, hItem); }
BOOL CTreeCtrl::DeleteAllItems() { return Ask<BOOL>(this, TVM_DELETEITEM, 0, TVI_ROOT); }
BOOL CTreeCtrl::GetItem(TVITEM* pItem) const { return Ask<BOOL>(this, TVM_GETITEMW, 0, pItem); }
BOOL CTreeCtrl::SetItem(TVITEM* pItem) { return Ask<BOOL>(this, TVM_SETITEMW, 0, pItem); }

CString CTreeCtrl::GetItemText(HTREEITEM hItem) const {
    // Asks with a growing buffer until the text fits.
    for (int room = 256;; room *= 4) {
        std::wstring buffer(static_cast<std::size_t>(room), L'\0');
        TVITEMW item{};
        item.mask = TVIF_TEXT | TVIF_HANDLE;
        item.hItem = hItem;
        item.pszText = buffer.data();
        item.cchTextMax = room;
        if (!GetItem(&item)) return CString();
        buffer.resize(std::wcslen(buffer.c_str()));
        if (static_cast<int>(buffer.size()) < room - 1 || room > (1 << 24)) return CString(buffer.c_str());
    }
}

BOOL CTreeCtrl::SetItemText(HTREEITEM hItem, LPCTSTR lpszItem) {
    TVITEMW item{};
    item.mask = TVIF_TEXT | TVIF_HANDLE;
    item.hItem = hItem;
    item.pszText = const_cast<LPWSTR>(lpszItem);
    return SetItem(&item);
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM hItem) const {
    TVITEMW item{};
    item.mask = TVIF_PARAM | TVIF_HANDLE;
    item.hItem = hItem;
    return GetItem(&item) ? static_cast<DWORD_PTR>(item.lParam) : 0;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM hItem, DWORD_PTR dwData) {
    TVITEMW item{};
    item.mask = TVIF_PARAM | TVIF_HANDLE;
    item.hItem = hItem;
    item.lParam = static_cast<LPARAM>(dwData);
    return SetItem(&item);
}

BOOL CTreeCtrl::GetItemImage(HTREEITEM hItem, int& nImage, int& nSelectedImage) const {
    TVITEMW item{};
    item.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_HANDLE;
    item.hItem = hItem;
    if (!GetItem(&item)) return FALSE;
    nImage = item.iImage;
    nSelectedImage = item.iSelectedImage;
    return TRUE;
}

BOOL CTreeCtrl::SetItemImage(HTREEITEM hItem, int nImage, int nSelectedImage) {
    TVITEMW item{};
    item.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_HANDLE;
    item.hItem = hItem;
    item.iImage = nImage;
    item.iSelectedImage = nSelectedImage;
    return SetItem(&item);
}

UINT CTreeCtrl::GetItemState(HTREEITEM hItem, UINT nStateMask) const {
    return Ask<UINT>(this, TVM_GETITEMSTATE, hItem, nStateMask);
}

BOOL CTreeCtrl::SetItemState(HTREEITEM hItem, UINT nState, UINT nStateMask) {
    TVITEMW item{};
    item.mask = TVIF_STATE | TVIF_HANDLE;
    item.hItem = hItem;
    item.state = nState;
    item.stateMask = nStateMask;
    return SetItem(&item);
}

BOOL CTreeCtrl::ItemHasChildren(HTREEITEM hItem) const {
    TVITEMW item{};
    item.mask = TVIF_CHILDREN | TVIF_HANDLE;
    item.hItem = hItem;
    return GetItem(&item) && item.cChildren ? TRUE : FALSE;
}

HTREEITEM CTreeCtrl::GetNextItem(HTREEITEM hItem, UINT nCode) const {
    return Ask<HTREEITEM>(this, TVM_GETNEXTITEM, nCode, hItem);
}
HTREEITEM CTreeCtrl::GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_CHILD); }
HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_NEXT); }
HTREEITEM CTreeCtrl::GetPrevSiblingItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_PREVIOUS); }
HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_PARENT); }
HTREEITEM CTreeCtrl::GetFirstVisibleItem() const { return GetNextItem(nullptr, TVGN_FIRSTVISIBLE); }
HTREEITEM CTreeCtrl::GetNextVisibleItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_NEXTVISIBLE); }
HTREEITEM CTreeCtrl::GetPrevVisibleItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_PREVIOUSVISIBLE); }
HTREEITEM CTreeCtrl::GetLastVisibleItem() const { return GetNextItem(nullptr, TVGN_LASTVISIBLE); }
HTREEITEM CTreeCtrl::GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
HTREEITEM CTreeCtrl::GetDropHilightItem() const { return GetNextItem(nullptr, TVGN_DROPHILITE); }
UINT CTreeCtrl::GetCount() const { return Ask<UINT>(this, TVM_GETCOUNT); }
UINT CTreeCtrl::GetVisibleCount() const { return Ask<UINT>(this, TVM_GETVISIBLECOUNT); }

BOOL CTreeCtrl::Expand(HTREEITEM hItem, UINT nCode) { return Ask<BOOL>(this, TVM_EXPAND, nCode, hItem); }
BOOL CTreeCtrl::Select(HTREEITEM hItem, UINT nCode) { return Ask<BOOL>(this, TVM_SELECTITEM, nCode, hItem); }
BOOL CTreeCtrl::SelectItem(HTREEITEM hItem) { return Select(hItem, TVGN_CARET); }
BOOL CTreeCtrl::SelectSetFirstVisible(HTREEITEM hItem) { return Select(hItem, TVGN_FIRSTVISIBLE); }
BOOL CTreeCtrl::SelectDropTarget(HTREEITEM hItem) { return Select(hItem, TVGN_DROPHILITE); }
BOOL CTreeCtrl::EnsureVisible(HTREEITEM hItem) { return Ask<BOOL>(this, TVM_ENSUREVISIBLE, 0, hItem); }

HTREEITEM CTreeCtrl::HitTest(POINT pt, UINT* pFlags) const {
    TVHITTESTINFO info{pt, 0, nullptr};
    HTREEITEM h = HitTest(&info);
    if (pFlags) *pFlags = info.flags;
    return h;
}
HTREEITEM CTreeCtrl::HitTest(TVHITTESTINFO* pHitTestInfo) const {
    return Ask<HTREEITEM>(this, TVM_HITTEST, 0, pHitTestInfo);
}

BOOL CTreeCtrl::GetItemRect(HTREEITEM hItem, LPRECT lpRect, BOOL bTextOnly) const {
    if (!lpRect) return FALSE;
    static_assert(sizeof(RECT) >= sizeof(HTREEITEM));
    std::memcpy(lpRect, &hItem, sizeof(hItem));
    return Ask<BOOL>(this, TVM_GETITEMRECT, bTextOnly, lpRect);
}

BOOL CTreeCtrl::SortChildren(HTREEITEM hItem) { return Ask<BOOL>(this, TVM_SORTCHILDREN, 0, hItem); }
BOOL CTreeCtrl::SortChildrenCB(LPTVSORTCB pSort) { return Ask<BOOL>(this, TVM_SORTCHILDRENCB, 0, pSort); }

CImageList* CTreeCtrl::SetImageList(CImageList* pImageList, int nImageListType) {
    return ListOf(Ask<HIMAGELIST>(this, TVM_SETIMAGELIST, nImageListType, HandleOf(pImageList)));
}
CImageList* CTreeCtrl::GetImageList(int nImageListType) const {
    return ListOf(Ask<HIMAGELIST>(this, TVM_GETIMAGELIST, nImageListType));
}
UINT CTreeCtrl::GetIndent() const { return Ask<UINT>(this, TVM_GETINDENT); }
void CTreeCtrl::SetIndent(UINT nIndent) { Ask(this, TVM_SETINDENT, nIndent); }
COLORREF CTreeCtrl::SetTextColor(COLORREF clr) { return Ask<COLORREF>(this, TVM_SETTEXTCOLOR, 0, clr); }
COLORREF CTreeCtrl::GetTextColor() const { return Ask<COLORREF>(this, TVM_GETTEXTCOLOR); }
COLORREF CTreeCtrl::SetBkColor(COLORREF clr) { return Ask<COLORREF>(this, TVM_SETBKCOLOR, 0, clr); }
COLORREF CTreeCtrl::GetBkColor() const { return Ask<COLORREF>(this, TVM_GETBKCOLOR); }

// CTabCtrl.
BOOL CTabCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(WC_TABCONTROLW, L"", dwStyle | WS_CHILD, rect, pParentWnd, nID);
}

LONG CTabCtrl::InsertItem(int nItem, TCITEM* pTabCtrlItem) { return Ask<LONG>(this, TCM_INSERTITEMW, nItem, pTabCtrlItem); }

LONG CTabCtrl::InsertItem(int nItem, LPCTSTR lpszItem) {
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<LPWSTR>(lpszItem);
    return InsertItem(nItem, &item);
}

LONG CTabCtrl::InsertItem(int nItem, LPCTSTR lpszItem, int nImage) {
    TCITEMW item{};
    item.mask = TCIF_TEXT | TCIF_IMAGE;
    item.pszText = const_cast<LPWSTR>(lpszItem);
    item.iImage = nImage;
    return InsertItem(nItem, &item);
}

BOOL CTabCtrl::DeleteItem(int nItem) { return Ask<BOOL>(this, TCM_DELETEITEM, nItem); }
BOOL CTabCtrl::DeleteAllItems() { return Ask<BOOL>(this, TCM_DELETEALLITEMS); }
int CTabCtrl::GetItemCount() const { return Ask(this, TCM_GETITEMCOUNT); }
BOOL CTabCtrl::GetItem(int nItem, TCITEM* pTabCtrlItem) const { return Ask<BOOL>(this, TCM_GETITEMW, nItem, pTabCtrlItem); }
BOOL CTabCtrl::SetItem(int nItem, TCITEM* pTabCtrlItem) { return Ask<BOOL>(this, TCM_SETITEMW, nItem, pTabCtrlItem); }
int CTabCtrl::GetCurSel() const { return Ask(this, TCM_GETCURSEL); }
int CTabCtrl::SetCurSel(int nItem) { return Ask(this, TCM_SETCURSEL, nItem); }
int CTabCtrl::GetCurFocus() const { return Ask(this, TCM_GETCURFOCUS); }
void CTabCtrl::SetCurFocus(int nItem) { Ask(this, TCM_SETCURFOCUS, nItem); }
int CTabCtrl::GetRowCount() const { return Ask(this, TCM_GETROWCOUNT); }
BOOL CTabCtrl::GetItemRect(int nItem, LPRECT lpRect) const { return Ask<BOOL>(this, TCM_GETITEMRECT, nItem, lpRect); }
int CTabCtrl::HitTest(TCHITTESTINFO* pHitTestInfo) const { return Ask(this, TCM_HITTEST, 0, pHitTestInfo); }
void CTabCtrl::AdjustRect(BOOL bLarger, LPRECT lpRect) { Ask(this, TCM_ADJUSTRECT, bLarger, lpRect); }
SIZE CTabCtrl::SetItemSize(SIZE size) {
    DWORD old = Ask<DWORD>(this, TCM_SETITEMSIZE, 0, MAKELPARAM(size.cx, size.cy));
    return SIZE{LOWORD(old), HIWORD(old)};
}
CImageList* CTabCtrl::SetImageList(CImageList* pImageList) {
    return ListOf(Ask<HIMAGELIST>(this, TCM_SETIMAGELIST, 0, HandleOf(pImageList)));
}
CImageList* CTabCtrl::GetImageList() const { return ListOf(Ask<HIMAGELIST>(this, TCM_GETIMAGELIST)); }
