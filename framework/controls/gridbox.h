// CGridBox: the report grid of the controls, an item control (collectionctrl.h): a list view
// in report mode (CListCtrlEx) joined with the collection interface, so that views, forms and
// dialogs fill, read, select, copy and export it as they do every item control.
//
// A row is an item of the collection: its text is its cells joined by TAB and its data word
// may be an owned record (CMapWordToString, the Record forms and rows fetched from an attached
// result); owned records go with their rows (LVN_DELETEITEM / LVN_DELETEALLITEMS), with
// ResetContent and with the window.
//
// - Columns: SetColumns(titles) deletes every column and inserts one per title, left aligned,
//   as wide as the title followed by "WW" plus twice the width of the header's first image
//   (room for a sort arrow); FALSE when an insert fails (the columns so far stay).
//   GetColumnNames answers the titles (FALSE without columns; a title is cut to 599
//   characters); GetColumnCount the columns the grid made (0 again when the window goes).
//   SetColumnWidth(column, width): one column, or every column for column -1
//   (LVSCW_AUTOSIZE / LVSCW_AUTOSIZE_USEHEADER size by content / by header).
//   SetSortImage(column, image): -1 the text only, else the image right of the text.
// - Rows: InsertItemColumns(row, cells, data) sets the first cell, then every further column
//   (columns without a cell get an empty text); answers the new row, -1 when the list refused
//   it. AddItem / InsertItem split a TAB text. SetItemText(row, text) sets every column of an
//   existing row and keeps its data; SetItemText(row, column, text) one cell. FindItemText:
//   the first row whose first cell begins with the text, without regard to case. DeleteItem
//   answers the rows left (-1 when it failed); with no rows left the grid owns no records.
// - Layout in the profile (section, "\Ctrl", the control id): SaveLayout writes "SIZE" and per
//   column "W<i>" (width), "T<i>" (title), "S<i>" (alignment 0 left, 1 right, 2 centre) and,
//   when the header order can be read, "O<i>" (the column shown at position i). LoadLayout
//   (an empty section: the layout section; none: FALSE) rebuilds the columns with the stored
//   titles, widths and alignments when "SIZE" is positive and equals the column count; missing
//   values take the defaults (title "?", width by content, left), an unusable one (a negative
//   width other than the two automatic sizes, an order that is not a permutation) its default
//   too. SaveLayout answers FALSE when the titles cannot be read or the profile refuses a
//   value (an empty section names the key "\Ctrl<id>", which the profile cannot hold). A grid
//   with a layout section saves its layout when its window is destroyed.
// - Sorting: a click on a column header looks the column's title up exactly in the parent's
//   combo box of the sort combo id (3047; 0 turns this off), selects it, sets the ascending
//   flag of the entry's sort criteria (CSortCriteria, its data) or inverts it when the entry
//   was selected already, and posts WM_COMMAND with the refresh command id (3054) to the
//   parent, which reads the rows again: the grid never reorders rows itself.
// - Fetching from an attached result (AttachResult of the collection interface): FetchRows
//   adds a row per result row, its record as data; more rows follow on Page Down (50), End
//   (all), Down (2), on scrolling (FetchOnScroll) and on the wheel (the rows the top moved).
//   A fetch of more than 100 rows (or all) shows the row count in the status bar every 200
//   rows and stops when a key-down message waits; the old status text comes back at the end.
//   At the maximum items the result is detached, a beep sounds and string 3001 stays in the
//   status bar; a row that cannot be inserted shows string 3000. A failing fetch is reported
//   through the application and the rows already shown stay.
// - Owner-data lists (LVS_OWNERDATA): the cells are read from the attached result on demand
//   (LVN_GETDISPINFO), one row's texts cached.
// - Notifications (SetNotifyParent, on at first): WM_COMMAND sent to the parent with the
//   control id and code kGridSelChange when the selection changed (several changes give one
//   command: the first posts the registered "WM_GRIDSELCHANGE", which sends it), kGridDblClk
//   on a double click, kGridSetFocus / kGridKillFocus when the focus comes and goes; lParam
//   the grid.
// - The context menu of the control's context menu id opens on WM_CONTEXTMENU (the menu key)
//   and on a right click on a row.
// - WM_COPY copies the selected rows; "WM_ISMSGENABLED" answers IsMessageEnabled.
#pragma once

#include <vector>

#include "base/coll_array.h"
#include "framework/controls/collectionctrl.h"
#include "framework/controls/listctrlex.h"

class CGridBox : public CWndControl<CListCtrlEx, CCollectionCtrl, kRouteFocus> {
    DECLARE_DYNAMIC(CGridBox)

public:
    static constexpr WORD kGridSelChange = 1;
    static constexpr WORD kGridDblClk = 2;
    static constexpr WORD kGridSetFocus = 4;
    static constexpr WORD kGridKillFocus = 5;
    static constexpr UINT kDefaultSortComboId = 3047;
    static constexpr UINT kDefaultRefreshCommandId = 3054;
    static constexpr int kProgressStep = 200;
    static constexpr int kTitleBufferChars = 600;

    CGridBox() = default;
    ~CGridBox() override;

    BOOL SubclassDlgItem(UINT nID, CWnd* pParent) override;

    // The grid's own operations.
    virtual BOOL GetCellText(int row, int column, CString& text);
    virtual BOOL SetItemText(int row, int column, LPCTSTR text);
    virtual BOOL GetCellRect(int row, int column, RECT& rect);
    virtual int GetColumnCount() const { return m_nColumns; }
    virtual BOOL SortByColumn(int column);
    virtual CWnd* GetStatusBar();
    BOOL IsMessageEnabled(UINT message) override;

    // The collection interface.
    void LockRedraw() override;
    void UnlockRedraw() override;
    int AddItemColumns(const CStringArray& cells, DWORD_PTR data) override;
    int AddItemColumns(const CStringArray& cells) { return AddItemColumns(cells, 0); }
    int AddItem(LPCTSTR text, DWORD_PTR data) override;
    int InsertItemColumns(int row, const CStringArray& cells, DWORD_PTR data) override;
    int InsertItem(int row, LPCTSTR text, DWORD_PTR data) override;
    int DeleteItem(int row) override;
    void ResetContent() override;
    BOOL GetItem(int row, CString& text, DWORD_PTR* data) override;
    int GetCount() override { return m_hWnd ? GetItemCount() : -1; }
    BOOL GetItemData(int row, DWORD_PTR* data) override;
    BOOL GetItemColumns(int row, CStringArray& cells) override;
    BOOL GetItemText(int row, CString& text) override;
    BOOL SetCurSel(int row) override;
    int GetCurSel() override { return CListCtrlEx::GetCurSel(); }
    BOOL SetItemData(int row, DWORD_PTR data) override;
    BOOL SetItemText(int row, LPCTSTR text) override;
    int FindItemText(LPCTSTR text) override;
    int SelectItemText(LPCTSTR text) override;
    BOOL SetColumns(const CStringArray& titles) override;
    BOOL SetColumnsText(LPCTSTR header) override;
    BOOL SetColumnFormat(int column, int format) override;
    BOOL SetColumnWidth(int column, int width) override;
    BOOL SetHeaderImageList(CImageList* images) override;
    BOOL SetSortImage(int column, int image) override;
    BOOL GetColumnNames(CStringArray& titles) override;
    BOOL GetColumnHeader(CString& header) override;
    BOOL GetColumnFormat(int column, int* format) override;
    BOOL GetColumnWidth(int column, int* width) override;
    BOOL SaveLayout(LPCTSTR section) override;
    BOOL LoadLayout(LPCTSTR section) override;
    BOOL FetchRows(int count) override;
    BOOL InitStorage(int count, int size) override;
    int GetSelItems(int maximum, int* indexes) override;
    int GetSelCount() override { return m_hWnd ? static_cast<int>(GetSelectedCount()) : 0; }
    int SetSel(int row, BOOL select) override;

    using CListCtrlEx::GetColumnWidth;
    using CListCtrlEx::GetItem;
    using CListCtrlEx::GetItemData;
    using CListCtrlEx::GetItemText;
    using CWnd::GetWindow;

    // Sizes every column by its content.
    void SizeColumnsToContent();
    // Check marks through the list's state images (1 unchecked, 2 checked).
    BOOL GetCheck(int row) const;
    BOOL SetCheck(int row, BOOL check);

    void SetNotifyParent(BOOL on) { m_bNotifyParent = on; }
    BOOL GetNotifyParent() const { return m_bNotifyParent; }
    void SetSortComboId(UINT id) { m_nSortComboId = id; }
    UINT GetSortComboId() const { return m_nSortComboId; }
    void SetRefreshCommandId(UINT id) { m_nRefreshCommandId = id; }
    UINT GetRefreshCommandId() const { return m_nRefreshCommandId; }
    BOOL IsOwnerData() const { return m_bOwnerData; }

    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void NotifyParent(WORD code);
    // The profile section of the layout: `section`, "\Ctrl", the control id.
    CString LayoutKey(LPCTSTR section) const;

private:
    void OnRightButtonDown(WPARAM wParam, LPARAM lParam);
    void ShowOwnerDataText(NMLVDISPINFOW& info);
    // Fetching after the list moved: the key, the scroll code, the wheel.
    void FetchAfterKey(UINT key);
    // Frees the records of rows the list deleted without telling the grid (no parent object
    // to reflect its notifications).
    BOOL m_bDeleteNotified = FALSE;

    BOOL m_bNotifyParent = TRUE;
    BOOL m_bSelChangePosted = FALSE;  // a "WM_GRIDSELCHANGE" waits in the queue
    UINT m_nSortComboId = kDefaultSortComboId;
    UINT m_nRefreshCommandId = kDefaultRefreshCommandId;
    BOOL m_bContextMenuShown = FALSE;
    int m_nColumns = 0;
    BOOL m_bInRightClick = FALSE;
    BOOL m_bOwnerData = FALSE;
    int m_nCachedRow = -1;
    CStringArray m_cachedTexts;
};
