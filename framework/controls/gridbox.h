// CGridBox: the report grid of the controls (first slice: what dialogs and the progress
// window use; result sets, sorting by column click and the collection interface follow).
//
// A row is an item of the list; its text is its cells joined by TAB.
// - Columns: SetColumns(titles) replaces every column by one per title (LVSCW_AUTOSIZE_USEHEADER
//   wide); SetColumnsText splits a TAB-separated header text; GetColumnNames answers the titles
//   (FALSE for a grid without columns); GetColumnCount the columns the grid made.
// - Rows: AddItemColumns(cells, object) appends a row whose data is the object: the grid owns
//   such objects and deletes them with their row, when all rows go and when the grid goes.
//   AddItem(text, number) appends a row from a TAB-separated text with a number as data;
//   AddItemColumns(cells) one without data. Missing cells are empty. Each answers the new row,
//   -1 when the list refused it. DeleteItem(row) answers the rows left, -1 when it failed;
//   ResetContent deletes every row. GetItemData / SetItemData, GetCellText / SetItemText
//   (row, column), GetItemText(row) the cells joined by TAB; FALSE / empty for a row that does
//   not exist.
// - Check marks: GetCheck / SetCheck through the list's state images (1 unchecked, 2 checked).
// - Layout in the profile (section, "\Ctrl", the control id): SaveLayout writes "SIZE" and per
//   column "W<i>" (width), "T<i>" (title), "S<i>" (alignment 0 left, 1 right, 2 centre) and
//   "O<i>" (the column shown at position i). LoadLayout restores widths, alignments and order
//   when "SIZE" equals the grid's column count; FALSE when nothing is stored for this grid, a
//   section is missing (an empty section uses the one given to SetLayoutSection) or the count
//   differs. A grid with a layout section saves its layout when its window is destroyed.
// - SetColumnWidth(column, width): one column, or every column for column -1; LVSCW_AUTOSIZE
//   and LVSCW_AUTOSIZE_USEHEADER size by content or by header. SizeColumnsToContent sizes every
//   column by its content.
// - Notifications (SetNotifyParent, on at first): WM_COMMAND to the parent with the control id
//   and code kGridSelChange when the current row changed (several changes in one go give one
//   command: the change posts the registered "WM_GRIDSELCHANGE" once), kGridDblClk on a double
//   click, kGridSetFocus / kGridKillFocus when the focus comes and goes; lParam the grid.
// - SetContextMenuId names the menu resource of the grid's context menu (0: none).
#pragma once

#include <unordered_set>

#include "base/coll_array.h"
#include "framework/controls/listctrlex.h"

class CGridBox : public CListCtrlEx {
    DECLARE_DYNAMIC(CGridBox)

public:
    static constexpr WORD kGridSelChange = 1;
    static constexpr WORD kGridDblClk = 2;
    static constexpr WORD kGridSetFocus = 4;
    static constexpr WORD kGridKillFocus = 5;

    CGridBox() = default;
    ~CGridBox() override;

    BOOL SubclassDlgItem(UINT nID, CWnd* pParent);

    BOOL SetColumns(const CStringArray& titles);
    BOOL SetColumnsText(LPCTSTR header);
    BOOL GetColumnNames(CStringArray& titles) const;
    int GetColumnCount() const { return m_nColumns; }
    BOOL SetColumnWidth(int column, int width);
    void SizeColumnsToContent();

    int AddItemColumns(const CStringArray& cells, CObject* object);
    int AddItemColumns(const CStringArray& cells);
    int AddItem(LPCTSTR text, DWORD_PTR data);
    int DeleteItem(int row);
    virtual void ResetContent();
    int GetCount() const { return GetItemCount(); }

    BOOL GetCellText(int row, int column, CString& text) const;
    BOOL SetItemText(int row, int column, LPCTSTR text);
    BOOL GetItemText(int row, CString& text) const;
    using CListCtrlEx::GetItemText;
    using CListCtrlEx::GetItemData;
    using CListCtrlEx::SetItemData;

    BOOL GetCheck(int row) const;
    BOOL SetCheck(int row, BOOL check);

    void SetNotifyParent(BOOL on) { m_bNotifyParent = on; }
    BOOL GetNotifyParent() const { return m_bNotifyParent; }
    void SetContextMenuId(UINT id) { m_nContextMenuId = id; }
    UINT GetContextMenuId() const { return m_nContextMenuId; }

    void SetLayoutSection(LPCTSTR section) { m_strLayoutSection = section ? section : L""; }
    const CString& GetLayoutSection() const { return m_strLayoutSection; }
    BOOL SaveLayout(LPCTSTR section);
    BOOL LoadLayout(LPCTSTR section);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

protected:
    int InsertRow(int row, const CStringArray& cells, DWORD_PTR data);
    void NotifyParent(WORD code);
    // The profile section of the layout: `section` (else the layout section), "\Ctrl", the id;
    // FALSE when both are empty.
    BOOL LayoutSection(LPCTSTR section, CString& out) const;

private:
    void ReleaseRow(DWORD_PTR data);

    BOOL m_bNotifyParent = TRUE;
    UINT m_nContextMenuId = 0;
    int m_nColumns = 0;
    BOOL m_bSelChangePosted = FALSE;
    CString m_strLayoutSection;
    std::unordered_set<CObject*> m_ownedObjects;
};
