// CTreeCtrlEx: the framework's tree: the platform's tree view (afx/treectrl.h) as an item
// control (collectionctrl.h), with text columns per item under a header, painted by the tree
// itself. It lives inside a tree list (treelistctrl.h), which creates it (id 373), owns the
// header's place and the horizontal scroll bar, and lays them out; it also works on its own
// (a dialog's tree view taken over), then without columns and without a layout to ask for.
//
// CTreeItemData: the record every item's data word points to (made with the item, freed with
// it): the column texts joined by the separator U+FFB6, the owner's data word. GetColumnText(n)
// is the text between the n-th and the (n+1)-th separator (empty when there are fewer
// columns); SetColumnText(n, text) first appends separators until column n exists, then
// replaces it; SetText is SetColumnText(0, ...).
//
// - Adding (AddItem, InsertItemHandle): the item goes under the insert parent (0: top level)
//   after the insert after member (0: last), which every add resets to 0; with the image and
//   selected image members when they are 0 or more. Its label is the given text; later column
//   changes reach the record only, and the painting shows column 0 from the record. AddItem
//   answers the item's position among its siblings (-1 on failure), InsertItemHandle its
//   handle. Every change of the item set asks the tree list for its layout.
// - InsertItem(index, ...): the new item takes position `index` among the insert parent's
//   children: index 0 inserts first, index n after the n-th sibling's predecessor; an index
//   past the last sibling (or a negative one) appends.
// - Indexes: GetCount counts every item of the tree; every index operation addresses the
//   children of the level parent (0: the top-level items) by their position. GetCurSel
//   answers the caret's position among its siblings and makes the caret's parent the level
//   parent (-1 without a caret). GetItemText / GetItem read column 0 of the record and its
//   data (an item without a record reads as empty with data 0); FALSE for no item there.
//   GetItemData answers 0 (TRUE) for an index past the last sibling. SetItemData writes the
//   record's data. FindItemText: the first sibling whose column 0 equals the text ignoring
//   the case of A to Z; SelectItemText selects it too. SetItemText changes column 0 (the record
//   and the native label) in place: the item keeps its place, data and branch.
// - DeleteItem(index): frees the item's owned record and CTreeItemData (and those of the
//   items of its branch), then deletes it; answers the remaining count, -1 when there was no
//   item with a record or the tree refused. ResetContent frees every record and empties the
//   tree (wait cursor, redrawing off meanwhile); the insert, insert after and level parents
//   go back to 0, since the items they named are gone. DeleteAllItemData frees the owned
//   records of the items at every level.
// - Columns: SetColumns inserts one header item per name (width 100) and shows the sort image
//   0 on the first column, 2 on the others; SetColumnsText splits at tabs; SetColumnWidth for
//   one column (not -1). Columns the header did not take are not counted. The total column
//   width is recomputed (RecalcColumnWidth) on every column change.
// - Painting (WM_PAINT): the native tree first, then over it, from the first visible item,
//   each row's columns: the background from the label's left edge (with two or more columns
//   not right of column 0's end) to the total width, the window colour or, when selected, the
//   highlight (with a focus rectangle while the tree has the focus); column 0 from the
//   record over the native label, the other columns in their header places and alignments,
//   all shifted by the horizontal offset (0 or negative). DrawColumnText cuts a text that is
//   wider than its column minus 8 (ShortenColumnText: "..." replaces the cut characters and
//   one more) and draws it on one line, vertically centred, in the rectangle left + width - 4
//   wide. Without columns column 0 reaches the client's right edge.
// - Mouse: a left button down on a row makes its item the caret; left of column 0's end (or
//   without columns) a press on an item's button (tested at the point shifted by the
//   horizontal offset) toggles its branch; then the focus and UpdateScrollBars; the native
//   tree never sees the press. A double click left of column 0's end toggles as the native
//   tree does; the tree list is then told (WM_LBUTTONDBLCLK, no position). A left button up
//   goes to the tree list's parent as WM_LBUTTONUP (0, 0). A right button down on an item
//   takes the focus, selects the item and opens the context menu at the click; WM_CONTEXTMENU opens it too. The
//   mouse wheel is ignored.
// - Filling from a result set: the rows go under the insert parent; while a batch is fetched
//   the level is the insert parent's, so that a failed batch is taken back from there.
// - Keys: while a result is attached, Page Down fetches 50 rows, End every row left, Down 2,
//   before the native tree moves; then UpdateScrollBars. A vertical scroll fetches through
//   FetchOnScroll with the requested position minus the current one (1 to 19 count as 20).
// - Focus shows and hides the prompt; WM_DESTROY frees every record.
#pragma once

#include "afx/dc.h"
#include "afx/treectrl.h"
#include "base/cstring.h"
#include "framework/controls/collectionctrl.h"
#include "framework/controls/headerctrlex.h"

class CTreeListCtrl;

class CTreeItemData {
public:
    static constexpr wchar_t kSeparator = 0xFFB6;

    CString GetColumnText(int column) const;
    void SetColumnText(int column, LPCTSTR text);
    void SetText(LPCTSTR text) { SetColumnText(0, text); }

    CString m_text;
    DWORD_PTR m_data = 0;
    wchar_t m_separator = kSeparator;
};

class CTreeCtrlEx : public CWndControl<CTreeCtrl, CCollectionCtrl, kRouteFocus | kRouteContextMenu> {
    DECLARE_DYNAMIC(CTreeCtrlEx)

public:
    static constexpr int kDefaultColumnWidth = 100;

    CTreeCtrlEx() = default;
    ~CTreeCtrlEx() override;

    BOOL SubclassDlgItem(UINT id, CWnd* parent) override;

    void LockRedraw() override;
    void UnlockRedraw() override;
    int AddItem(LPCTSTR text, DWORD_PTR data = 0) override;
    int InsertItem(int index, LPCTSTR text, DWORD_PTR data = 0) override;
    int DeleteItem(int index) override;
    void ResetContent() override;
    BOOL GetItem(int index, CString& text, DWORD_PTR* data) override;
    int GetCount() override;
    BOOL GetItemData(int index, DWORD_PTR* data) override;
    BOOL GetItemText(int index, CString& text) override;
    BOOL SetCurSel(int index) override;
    int GetCurSel() override;
    BOOL SetItemData(int index, DWORD_PTR data) override;
    using CTreeCtrl::SetItemText;
    BOOL SetItemText(int index, LPCTSTR text) override;
    int FindItemText(LPCTSTR text) override;
    int SelectItemText(LPCTSTR text) override;
    BOOL SetColumns(const CStringArray& names) override;
    BOOL SetColumnsText(LPCTSTR tabText) override;
    BOOL SetColumnWidth(int column, int width) override;
    void DeleteAllItemData() override;
    BOOL FetchRows(int count) override;

    virtual HTREEITEM InsertItemHandle(LPCTSTR text, DWORD_PTR data = 0);

    // The item at `index` among the level parent's children (null when there is none).
    HTREEITEM GetLevelItem(int index) const;
    // The record of an item (null without one).
    CTreeItemData* GetItemRecordData(HTREEITEM item) const;
    // Recomputes the total column width from the header.
    void RecalcColumnWidth();
    // Fits the tree and the tree list's horizontal scroll bar to the columns (nothing outside a
    // tree list).
    void UpdateScrollBars();
    // Draws one column text in `rect` (its left, top and bottom), `width` wide.
    virtual void DrawColumnText(CDC* dc, const CString& text, RECT rect, int width, UINT align);
    // The text as a column `width` wide shows it.
    static CString ShortenColumnText(CDC* dc, const CString& text, int width);

    int GetColumnCount() const { return m_columnCount; }
    int GetTotalColumnWidth() const { return m_totalColumnWidth; }
    int GetHorizontalOffset() const { return m_horizontalOffset; }
    void SetHorizontalOffset(int offset) { m_horizontalOffset = offset; }
    CHeaderCtrlEx& GetHeader() { return m_header; }
    CFont& GetTreeFont() { return m_font; }
    // The tree list the tree lives in (its parent), null on its own.
    CTreeListCtrl* GetTreeList() const;

    // The insertion settings an owner sets before adding, and the level the index operations
    // address (0 or TVI_ROOT: the top level).
    HTREEITEM m_insertParent = nullptr;
    HTREEITEM m_levelParent = nullptr;
    HTREEITEM m_insertAfter = nullptr;
    int m_image = -1;
    int m_selectedImage = -1;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    using Base = CWndControl<CTreeCtrl, CCollectionCtrl, kRouteFocus | kRouteContextMenu>;
    // The position of an item among its siblings.
    int PositionOf(HTREEITEM item) const;
    // The width of header column `column` (0 when there is none).
    int ColumnWidth(int column) const;
    UINT ColumnAlign(int column) const;
    // Frees the owned records (when the control owns them) and the CTreeItemData of `item`
    // and of every item below it.
    void FreeBranch(HTREEITEM item, BOOL ownedToo);
    void FreeAllRecords(BOOL ownedToo);
    void AskLayout();
    void Paint();
    void OnLeftButtonDown(POINT point);

    int m_columnCount = 0;
    int m_totalColumnWidth = 0;
    int m_horizontalOffset = 0;
    CHeaderCtrlEx m_header;
    CFont m_font;
};
