// The framework's list view and header control: CListCtrl over "SysListView32" and
// CHeaderCtrl over "SysHeader32" (win/listview.h, win/header.h). Each member sends the
// control's message and answers what the control answers; Create makes the control as a
// child (WS_CHILD added). Both are created by name through the run-time class records.
//
// - CListCtrl::GetHeaderCtrl answers the list's own header (id 0): the CHeaderCtrl attached
//   to it, else an object the list keeps for it; EditLabel / GetEditControl likewise for the
//   label's edit. GetImageList / SetImageList hand image lists over by their handle
//   (CImageList::FromHandle answers the object).
// - Owner-drawn lists (LVS_OWNERDRAWFIXED): the parent hands WM_DRAWITEM and WM_MEASUREITEM
//   of the list to the list's own object first (CWnd reflection), where CListCtrl::DrawItem
//   and MeasureItem answer them; reflected notifications (ON_NOTIFY_REFLECT) reach the
//   list's message map as for every control.
// - GetFirstSelectedItemPosition / GetNextSelectedItem walk the selected items in index
//   order (a position is the item index plus one; null at the end).
#pragma once

#include "afx/controls.h"
#include "afx/imagelist.h"
#include "afx/wnd.h"
#include "base/collections.h"
#include "win/commctrl.h"

class ORV_PLATFORM_API CHeaderCtrl : public CWnd {
    DECLARE_DYNCREATE(CHeaderCtrl)
public:
    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    int GetItemCount() const;
    BOOL GetItem(int nPos, HDITEM* pHeaderItem) const;
    BOOL SetItem(int nPos, HDITEM* pHeaderItem);
    int InsertItem(int nPos, HDITEM* phdi);
    BOOL DeleteItem(int nPos);
    BOOL GetItemRect(int nIndex, LPRECT lpRect) const;
    CImageList* SetImageList(CImageList* pImageList);
    CImageList* GetImageList() const;
    BOOL GetOrderArray(int* piArray, int iCount = -1) const;
    BOOL SetOrderArray(int iCount, int* piArray);
    int OrderToIndex(int nOrder) const;
    int HitTest(LPHDHITTESTINFO pHeaderHitTestInfo);
};

class ORV_PLATFORM_API CListCtrl : public CWnd {
    DECLARE_DYNCREATE(CListCtrl)
public:
    CListCtrl() = default;
    ~CListCtrl() override;
    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    // Columns.
    int InsertColumn(int nCol, const LVCOLUMN* pColumn);
    int InsertColumn(int nCol, LPCTSTR lpszColumnHeading, int nFormat = LVCFMT_LEFT, int nWidth = -1, int nSubItem = -1);
    BOOL DeleteColumn(int nCol);
    BOOL GetColumn(int nCol, LVCOLUMN* pColumn) const;
    BOOL SetColumn(int nCol, const LVCOLUMN* pColumn);
    int GetColumnWidth(int nCol) const;
    BOOL SetColumnWidth(int nCol, int cx);
    BOOL GetColumnOrderArray(int* piArray, int iCount = -1);
    BOOL SetColumnOrderArray(int iCount, int* piArray);
    int GetStringWidth(LPCTSTR lpsz) const;
    CHeaderCtrl* GetHeaderCtrl() const;

    // Items.
    int InsertItem(const LVITEM* pItem);
    int InsertItem(int nItem, LPCTSTR lpszItem);
    int InsertItem(int nItem, LPCTSTR lpszItem, int nImage);
    int InsertItem(UINT nMask, int nItem, LPCTSTR lpszItem, UINT nState, UINT nStateMask, int nImage, LPARAM lParam);
    BOOL DeleteItem(int nItem);
    BOOL DeleteAllItems();
    int GetItemCount() const;
    void SetItemCount(int nItems);
    BOOL SetItemCountEx(int iCount, DWORD dwFlags = LVSICF_NOINVALIDATEALL);
    BOOL GetItem(LVITEM* pItem) const;
    BOOL SetItem(const LVITEM* pItem);
    BOOL SetItemText(int nItem, int nSubItem, LPCTSTR lpszText);
    CString GetItemText(int nItem, int nSubItem) const;
    int GetItemText(int nItem, int nSubItem, LPTSTR lpszText, int nLen) const;
    DWORD_PTR GetItemData(int nItem) const;
    BOOL SetItemData(int nItem, DWORD_PTR dwData);
    UINT GetItemState(int nItem, UINT nMask) const;
    BOOL SetItemState(int nItem, UINT nState, UINT nMask);
    BOOL SetItemState(int nItem, LVITEM* pItem);
    // Check boxes (LVS_EX_CHECKBOXES): 1 checked, 0 unchecked, -1 no box.
    BOOL GetCheck(int nItem) const;
    BOOL SetCheck(int nItem, BOOL fCheck = TRUE);

    // Selection and search.
    int GetNextItem(int nItem, int nFlags) const;
    UINT GetSelectedCount() const;
    int GetSelectionMark() const;
    int SetSelectionMark(int iIndex);
    POSITION GetFirstSelectedItemPosition() const;
    int GetNextSelectedItem(POSITION& pos) const;
    int FindItem(LVFINDINFO* pFindInfo, int nStart = -1) const;
    BOOL SortItems(PFNLVCOMPARE pfnCompare, DWORD_PTR dwData);
    BOOL SortItemsEx(PFNLVCOMPARE pfnCompare, DWORD_PTR dwData);

    // Places.
    BOOL EnsureVisible(int nItem, BOOL bPartialOK);
    int GetTopIndex() const;
    int GetCountPerPage() const;
    BOOL Scroll(SIZE size);
    BOOL GetItemRect(int nItem, LPRECT lpRect, UINT nCode) const;
    BOOL GetSubItemRect(int iItem, int iSubItem, int nArea, RECT& ref) const;
    int HitTest(LVHITTESTINFO* pHitTestInfo) const;
    int HitTest(POINT pt, UINT* pFlags = nullptr) const;
    int SubItemHitTest(LPLVHITTESTINFO pInfo);

    // Looks.
    CImageList* SetImageList(CImageList* pImageList, int nImageListType);
    CImageList* GetImageList(int nImageList) const;
    COLORREF GetTextColor() const;
    BOOL SetTextColor(COLORREF cr);
    COLORREF GetTextBkColor() const;
    BOOL SetTextBkColor(COLORREF cr);
    COLORREF GetBkColor() const;
    BOOL SetBkColor(COLORREF cr);
    DWORD SetExtendedStyle(DWORD dwNewStyle);
    DWORD GetExtendedStyle() const;
    BOOL RedrawItems(int nFirst, int nLast);
    BOOL Update(int nItem);

    // Label editing.
    CEdit* EditLabel(int nItem);
    CEdit* GetEditControl() const;

    // Owner-drawn lists.
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
    virtual void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct);
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    // The objects GetHeaderCtrl and EditLabel answer when the window has none of its own.
    mutable CHeaderCtrl m_header;
    mutable CEdit m_edit;
};
