#include "afx/listctrl.h"

#include "afx/ownerdraw.h"

#include <string>
#include <type_traits>

ORV_IMPLEMENT_PLATFORM_DYNCREATE(CHeaderCtrl, CWnd)
ORV_IMPLEMENT_PLATFORM_DYNCREATE(CListCtrl, CWnd)

namespace {

template <typename T = LRESULT, typename L = LPARAM>
T Ask(const CWnd* w, UINT msg, WPARAM wParam = 0, L lParam = 0) {
    LPARAM lp;
    if constexpr (std::is_pointer_v<L>) {
        lp = reinterpret_cast<LPARAM>(lParam);
    } else {
        lp = static_cast<LPARAM>(lParam);
    }
    LRESULT r = ::SendMessageW(w->m_hWnd, msg, wParam, lp);
    if constexpr (std::is_pointer_v<T>) {
        return reinterpret_cast<T>(r);
    } else {
        return static_cast<T>(r);
    }
}

// The object of an image list's handle (afx/imagelist.h).
CImageList* ImageListOf(HIMAGELIST handle) { return CImageList::FromHandle(handle); }
LPARAM HandleOf(CImageList* list) { return reinterpret_cast<LPARAM>(list ? list->GetSafeHandle() : nullptr); }

// The object of a child window: the attached one of the right class, else `spare` attached.
template <typename T>
T* ObjectOf(HWND hWnd, T& spare) {
    if (!hWnd) return nullptr;
    if (auto* own = dynamic_cast<T*>(CWnd::FromHandlePermanent(hWnd))) return own;
    if (spare.m_hWnd != hWnd) {
        if (spare.m_hWnd) spare.Detach();
        if (!spare.Attach(hWnd)) return nullptr;
    }
    return &spare;
}

}  // namespace

// CHeaderCtrl.
BOOL CHeaderCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(WC_HEADERW, L"", dwStyle | WS_CHILD, rect, pParentWnd, nID);
}
int CHeaderCtrl::GetItemCount() const { return Ask<int>(this, HDM_GETITEMCOUNT); }
BOOL CHeaderCtrl::GetItem(int nPos, HDITEM* pHeaderItem) const {
    return Ask<BOOL>(this, HDM_GETITEMW, static_cast<WPARAM>(nPos), pHeaderItem);
}
BOOL CHeaderCtrl::SetItem(int nPos, HDITEM* pHeaderItem) {
    return Ask<BOOL>(this, HDM_SETITEMW, static_cast<WPARAM>(nPos), pHeaderItem);
}
int CHeaderCtrl::InsertItem(int nPos, HDITEM* phdi) { return Ask<int>(this, HDM_INSERTITEMW, static_cast<WPARAM>(nPos), phdi); }
BOOL CHeaderCtrl::DeleteItem(int nPos) { return Ask<BOOL>(this, HDM_DELETEITEM, static_cast<WPARAM>(nPos)); }
BOOL CHeaderCtrl::GetItemRect(int nIndex, LPRECT lpRect) const {
    return Ask<BOOL>(this, HDM_GETITEMRECT, static_cast<WPARAM>(nIndex), lpRect);
}
CImageList* CHeaderCtrl::SetImageList(CImageList* pImageList) {
    return ImageListOf(Ask<HIMAGELIST>(this, HDM_SETIMAGELIST, 0, HandleOf(pImageList)));
}
CImageList* CHeaderCtrl::GetImageList() const { return ImageListOf(Ask<HIMAGELIST>(this, HDM_GETIMAGELIST)); }
BOOL CHeaderCtrl::GetOrderArray(int* piArray, int iCount) const {
    if (iCount < 0) iCount = GetItemCount();
    return Ask<BOOL>(this, HDM_GETORDERARRAY, static_cast<WPARAM>(iCount), piArray);
}
BOOL CHeaderCtrl::SetOrderArray(int iCount, int* piArray) {
    return Ask<BOOL>(this, HDM_SETORDERARRAY, static_cast<WPARAM>(iCount), piArray);
}
int CHeaderCtrl::OrderToIndex(int nOrder) const { return Ask<int>(this, HDM_ORDERTOINDEX, static_cast<WPARAM>(nOrder)); }
int CHeaderCtrl::HitTest(LPHDHITTESTINFO pHeaderHitTestInfo) { return Ask<int>(this, HDM_HITTEST, 0, pHeaderHitTestInfo); }

// CListCtrl.
CListCtrl::~CListCtrl() {
    // The kept objects never own their windows: the list's window does.
    if (m_header.m_hWnd) m_header.Detach();
    if (m_edit.m_hWnd) m_edit.Detach();
}

BOOL CListCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(WC_LISTVIEWW, L"", dwStyle | WS_CHILD, rect, pParentWnd, nID);
}

int CListCtrl::InsertColumn(int nCol, const LVCOLUMN* pColumn) {
    return Ask<int>(this, LVM_INSERTCOLUMNW, static_cast<WPARAM>(nCol), pColumn);
}
int CListCtrl::InsertColumn(int nCol, LPCTSTR lpszColumnHeading, int nFormat, int nWidth, int nSubItem) {
    LVCOLUMN column{};
    column.mask = LVCF_TEXT | LVCF_FMT;
    column.pszText = const_cast<LPWSTR>(lpszColumnHeading);
    column.fmt = nFormat;
    if (nWidth != -1) {
        column.mask |= LVCF_WIDTH;
        column.cx = nWidth;
    }
    if (nSubItem != -1) {
        column.mask |= LVCF_SUBITEM;
        column.iSubItem = nSubItem;
    }
    return InsertColumn(nCol, &column);
}
BOOL CListCtrl::DeleteColumn(int nCol) { return Ask<BOOL>(this, LVM_DELETECOLUMN, static_cast<WPARAM>(nCol)); }
BOOL CListCtrl::GetColumn(int nCol, LVCOLUMN* pColumn) const {
    return Ask<BOOL>(this, LVM_GETCOLUMNW, static_cast<WPARAM>(nCol), pColumn);
}
BOOL CListCtrl::SetColumn(int nCol, const LVCOLUMN* pColumn) {
    return Ask<BOOL>(this, LVM_SETCOLUMNW, static_cast<WPARAM>(nCol), pColumn);
}
int CListCtrl::GetColumnWidth(int nCol) const { return Ask<int>(this, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(nCol)); }
BOOL CListCtrl::SetColumnWidth(int nCol, int cx) {
    return Ask<BOOL>(this, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(nCol), MAKELPARAM(cx, 0));
}
BOOL CListCtrl::GetColumnOrderArray(int* piArray, int iCount) {
    if (iCount < 0) {
        CHeaderCtrl* header = GetHeaderCtrl();
        iCount = header ? header->GetItemCount() : 0;
    }
    return Ask<BOOL>(this, LVM_GETCOLUMNORDERARRAY, static_cast<WPARAM>(iCount), piArray);
}
BOOL CListCtrl::SetColumnOrderArray(int iCount, int* piArray) {
    return Ask<BOOL>(this, LVM_SETCOLUMNORDERARRAY, static_cast<WPARAM>(iCount), piArray);
}
int CListCtrl::GetStringWidth(LPCTSTR lpsz) const { return Ask<int>(this, LVM_GETSTRINGWIDTHW, 0, lpsz); }
CHeaderCtrl* CListCtrl::GetHeaderCtrl() const { return ObjectOf(Ask<HWND>(this, LVM_GETHEADER), m_header); }

int CListCtrl::InsertItem(const LVITEM* pItem) { return Ask<int>(this, LVM_INSERTITEMW, 0, pItem); }
int CListCtrl::InsertItem(int nItem, LPCTSTR lpszItem) { return InsertItem(LVIF_TEXT, nItem, lpszItem, 0, 0, 0, 0); }
int CListCtrl::InsertItem(int nItem, LPCTSTR lpszItem, int nImage) {
    return InsertItem(LVIF_TEXT | LVIF_IMAGE, nItem, lpszItem, 0, 0, nImage, 0);
}
int CListCtrl::InsertItem(UINT nMask, int nItem, LPCTSTR lpszItem, UINT nState, UINT nStateMask, int nImage,
                          LPARAM lParam) {
    LVITEM item{};
    item.mask = nMask;
    item.iItem = nItem;
    item.pszText = const_cast<LPWSTR>(lpszItem);
    item.state = nState;
    item.stateMask = nStateMask;
    item.iImage = nImage;
    item.lParam = lParam;
    return InsertItem(&item);
}
BOOL CListCtrl::DeleteItem(int nItem) { return Ask<BOOL>(this, LVM_DELETEITEM, static_cast<WPARAM>(nItem)); }
BOOL CListCtrl::DeleteAllItems() { return Ask<BOOL>(this, LVM_DELETEALLITEMS); }
int CListCtrl::GetItemCount() const { return Ask<int>(this, LVM_GETITEMCOUNT); }
void CListCtrl::SetItemCount(int nItems) { Ask(this, LVM_SETITEMCOUNT, static_cast<WPARAM>(nItems)); }
BOOL CListCtrl::SetItemCountEx(int iCount, DWORD dwFlags) {
    return Ask<BOOL>(this, LVM_SETITEMCOUNT, static_cast<WPARAM>(iCount), static_cast<LPARAM>(dwFlags));
}
BOOL CListCtrl::GetItem(LVITEM* pItem) const { return Ask<BOOL>(this, LVM_GETITEMW, 0, pItem); }
BOOL CListCtrl::SetItem(const LVITEM* pItem) { return Ask<BOOL>(this, LVM_SETITEMW, 0, pItem); }
BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCTSTR lpszText) {
    LVITEM item{};
    item.iSubItem = nSubItem;
    item.pszText = const_cast<LPWSTR>(lpszText);
    return Ask<BOOL>(this, LVM_SETITEMTEXTW, static_cast<WPARAM>(nItem), &item);
}
int CListCtrl::GetItemText(int nItem, int nSubItem, LPTSTR lpszText, int nLen) const {
    LVITEM item{};
    item.iSubItem = nSubItem;
    item.pszText = lpszText;
    item.cchTextMax = nLen;
    return Ask<int>(this, LVM_GETITEMTEXTW, static_cast<WPARAM>(nItem), &item);
}
CString CListCtrl::GetItemText(int nItem, int nSubItem) const {
    // Grows the buffer until the text fits with room to spare.
    for (int size = 256;; size *= 4) {
        std::wstring buffer(static_cast<std::size_t>(size), L'\0');
        int n = GetItemText(nItem, nSubItem, buffer.data(), size);
        if (n < size - 1 || size >= (1 << 24)) return CString(buffer.c_str());
    }
}
DWORD_PTR CListCtrl::GetItemData(int nItem) const {
    LVITEM item{};
    item.mask = LVIF_PARAM;
    item.iItem = nItem;
    return GetItem(&item) ? static_cast<DWORD_PTR>(item.lParam) : 0;
}
BOOL CListCtrl::SetItemData(int nItem, DWORD_PTR dwData) {
    LVITEM item{};
    item.mask = LVIF_PARAM;
    item.iItem = nItem;
    item.lParam = static_cast<LPARAM>(dwData);
    return SetItem(&item);
}
UINT CListCtrl::GetItemState(int nItem, UINT nMask) const {
    return Ask<UINT>(this, LVM_GETITEMSTATE, static_cast<WPARAM>(nItem), static_cast<LPARAM>(nMask));
}
BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask) {
    LVITEM item{};
    item.state = nState;
    item.stateMask = nMask;
    return SetItemState(nItem, &item);
}
BOOL CListCtrl::GetCheck(int nItem) const {
    return static_cast<BOOL>(GetItemState(nItem, LVIS_STATEIMAGEMASK) >> 12) - 1;
}
BOOL CListCtrl::SetCheck(int nItem, BOOL fCheck) {
    return SetItemState(nItem, INDEXTOSTATEIMAGEMASK(fCheck ? 2 : 1), LVIS_STATEIMAGEMASK);
}
BOOL CListCtrl::SetItemState(int nItem, LVITEM* pItem) {
    return Ask<BOOL>(this, LVM_SETITEMSTATE, static_cast<WPARAM>(nItem), pItem);
}

int CListCtrl::GetNextItem(int nItem, int nFlags) const {
    return Ask<int>(this, LVM_GETNEXTITEM, static_cast<WPARAM>(nItem), MAKELPARAM(nFlags, 0));
}
UINT CListCtrl::GetSelectedCount() const { return Ask<UINT>(this, LVM_GETSELECTEDCOUNT); }
int CListCtrl::GetSelectionMark() const { return Ask<int>(this, LVM_GETSELECTIONMARK); }
int CListCtrl::SetSelectionMark(int iIndex) { return Ask<int>(this, LVM_SETSELECTIONMARK, 0, iIndex); }
POSITION CListCtrl::GetFirstSelectedItemPosition() const {
    int first = GetNextItem(-1, LVNI_SELECTED);
    return reinterpret_cast<POSITION>(static_cast<INT_PTR>(first + 1));
}
int CListCtrl::GetNextSelectedItem(POSITION& pos) const {
    int item = static_cast<int>(reinterpret_cast<INT_PTR>(pos)) - 1;
    pos = reinterpret_cast<POSITION>(static_cast<INT_PTR>(GetNextItem(item, LVNI_SELECTED) + 1));
    return item;
}
int CListCtrl::FindItem(LVFINDINFO* pFindInfo, int nStart) const {
    return Ask<int>(this, LVM_FINDITEMW, static_cast<WPARAM>(nStart), pFindInfo);
}
BOOL CListCtrl::SortItems(PFNLVCOMPARE pfnCompare, DWORD_PTR dwData) {
    return Ask<BOOL>(this, LVM_SORTITEMS, static_cast<WPARAM>(dwData), reinterpret_cast<LPARAM>(pfnCompare));
}
BOOL CListCtrl::SortItemsEx(PFNLVCOMPARE pfnCompare, DWORD_PTR dwData) {
    return Ask<BOOL>(this, LVM_SORTITEMSEX, static_cast<WPARAM>(dwData), reinterpret_cast<LPARAM>(pfnCompare));
}

BOOL CListCtrl::EnsureVisible(int nItem, BOOL bPartialOK) {
    return Ask<BOOL>(this, LVM_ENSUREVISIBLE, static_cast<WPARAM>(nItem), bPartialOK);
}
int CListCtrl::GetTopIndex() const { return Ask<int>(this, LVM_GETTOPINDEX); }
int CListCtrl::GetCountPerPage() const { return Ask<int>(this, LVM_GETCOUNTPERPAGE); }
BOOL CListCtrl::Scroll(SIZE size) { return Ask<BOOL>(this, LVM_SCROLL, static_cast<WPARAM>(size.cx), size.cy); }
BOOL CListCtrl::GetItemRect(int nItem, LPRECT lpRect, UINT nCode) const {
    if (!lpRect) return FALSE;
    lpRect->left = static_cast<LONG>(nCode);
    return Ask<BOOL>(this, LVM_GETITEMRECT, static_cast<WPARAM>(nItem), lpRect);
}
BOOL CListCtrl::GetSubItemRect(int iItem, int iSubItem, int nArea, RECT& ref) const {
    ref.top = iSubItem;
    ref.left = nArea;
    return Ask<BOOL>(this, LVM_GETSUBITEMRECT, static_cast<WPARAM>(iItem), &ref);
}
int CListCtrl::HitTest(LVHITTESTINFO* pHitTestInfo) const { return Ask<int>(this, LVM_HITTEST, 0, pHitTestInfo); }
int CListCtrl::HitTest(POINT pt, UINT* pFlags) const {
    LVHITTESTINFO info{};
    info.pt = pt;
    int item = HitTest(&info);
    if (pFlags) *pFlags = info.flags;
    return item;
}
int CListCtrl::SubItemHitTest(LPLVHITTESTINFO pInfo) { return Ask<int>(this, LVM_SUBITEMHITTEST, 0, pInfo); }

CImageList* CListCtrl::SetImageList(CImageList* pImageList, int nImageListType) {
    return ImageListOf(Ask<HIMAGELIST>(this, LVM_SETIMAGELIST, static_cast<WPARAM>(nImageListType), HandleOf(pImageList)));
}
CImageList* CListCtrl::GetImageList(int nImageList) const {
    return ImageListOf(Ask<HIMAGELIST>(this, LVM_GETIMAGELIST, static_cast<WPARAM>(nImageList)));
}
COLORREF CListCtrl::GetTextColor() const { return Ask<COLORREF>(this, LVM_GETTEXTCOLOR); }
BOOL CListCtrl::SetTextColor(COLORREF cr) { return Ask<BOOL>(this, LVM_SETTEXTCOLOR, 0, cr); }
COLORREF CListCtrl::GetTextBkColor() const { return Ask<COLORREF>(this, LVM_GETTEXTBKCOLOR); }
BOOL CListCtrl::SetTextBkColor(COLORREF cr) { return Ask<BOOL>(this, LVM_SETTEXTBKCOLOR, 0, cr); }
COLORREF CListCtrl::GetBkColor() const { return Ask<COLORREF>(this, LVM_GETBKCOLOR); }
BOOL CListCtrl::SetBkColor(COLORREF cr) { return Ask<BOOL>(this, LVM_SETBKCOLOR, 0, cr); }
DWORD CListCtrl::SetExtendedStyle(DWORD dwNewStyle) {
    return Ask<DWORD>(this, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(dwNewStyle));
}
DWORD CListCtrl::GetExtendedStyle() const { return Ask<DWORD>(this, LVM_GETEXTENDEDLISTVIEWSTYLE); }
BOOL CListCtrl::RedrawItems(int nFirst, int nLast) {
    return Ask<BOOL>(this, LVM_REDRAWITEMS, static_cast<WPARAM>(nFirst), nLast);
}
BOOL CListCtrl::Update(int nItem) { return Ask<BOOL>(this, LVM_UPDATE, static_cast<WPARAM>(nItem)); }

CEdit* CListCtrl::EditLabel(int nItem) { return ObjectOf(Ask<HWND>(this, LVM_EDITLABELW, static_cast<WPARAM>(nItem)), m_edit); }
CEdit* CListCtrl::GetEditControl() const { return ObjectOf(Ask<HWND>(this, LVM_GETEDITCONTROL), m_edit); }

void CListCtrl::DrawItem(LPDRAWITEMSTRUCT) {}
void CListCtrl::MeasureItem(LPMEASUREITEMSTRUCT) {}

BOOL CListCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    return orv::afx::AnswerOwnerDraw(*this, message, lParam, pResult) ||
           CWnd::OnChildNotify(message, wParam, lParam, pResult);
}
