// CTreeListCtrl: a multi-column tree made of three children of one plain child window: the
// tree's header on top (id 370), the tree (CTreeCtrlEx, treectrl.h, id 373) below it and a
// horizontal scroll bar at the bottom (id 377). The tree never scrolls sideways itself: the
// tree list scrolls the header and the tree's painting together, sorts the tree when a column
// header is clicked, keeps the layout in step with the columns, and passes its children's
// notifications on to its own parent.
//
// - The owner makes the window (normally by taking over a dialog item) and then calls
//   CreateChildControls: the header in the parent's font (a copy held by the tree), as high as
//   the text "A" plus 4, with the module's sort images; the tree; the scroll bar, disabled;
//   then the tree sorted by column 0 ascending.
// - Sort images (GetSortImageList): one image list of the module, made on first use from the
//   8 x 8 icons 30800 (ascending), 30801 (descending), 30802 (not sorted) and 30803 (cannot be
//   sorted); none when it holds fewer than four images.
// - RecalcLayout (after every change of the tree's items or columns): columns wider than the
//   tree show the scroll bar (range 0..total, page the tree's width, position where the
//   header stands); otherwise the bar is hidden and disabled, the offset is 0 and the header
//   spans at least the whole width.
// - Scrolling (WM_HSCROLL of its own bar): a line is 6 pixels, a page the tree's width, a
//   thumb position rounds to the line above it; the tree's painting and the header move with
//   the position.
// - A click on a column header sorts the whole tree by that column: descending first, then
//   each click turns the order; the clicked column shows image 1 (descending) or 0
//   (ascending), every other column 2. CompareTreeItems orders texts with equal prefixes by
//   the number that follows them ("Folder 9" before "Folder 10"), every other pair as text
//   ignoring case. SortChildren(column, ascending, item) sorts the children of the item (the
//   root for the whole tree) and, below them, their children.
// - A changed column width recomputes the total width and the layout; shrinking a column
//   while scrolled fully right keeps the last column's right edge at the tree's right edge.
// - To the parent: every other WM_NOTIFY of the children as it came; a double click in the
//   tree as NM_DBLCLK from the tree list; WM_CONTEXTMENU of the header or the bar. The focus
//   goes on to the tree.
#pragma once

#include "afx/commonctrls.h"
#include "afx/imagelist.h"
#include "afx/wnd.h"
#include "framework/controls/treectrl.h"

class CTreeListCtrl : public CWnd {
    DECLARE_DYNAMIC(CTreeListCtrl)

public:
    enum : UINT { kHeaderId = 370, kTreeId = 373, kScrollBarId = 377 };
    enum : UINT { kAscendingIcon = 30800, kDescendingIcon = 30801, kUnsortedIcon = 30802, kNotSortableIcon = 30803 };
    static constexpr int kLineStep = 6;

    CTreeListCtrl() = default;
    ~CTreeListCtrl() override;

    virtual void SetContextMenuId(UINT id) { m_tree.SetContextMenuId(id); }
    virtual CImageList* GetSortImageList();
    virtual HTREEITEM InsertItemHandle(LPCTSTR text, DWORD_PTR data = 0) { return m_tree.InsertItemHandle(text, data); }

    void CreateChildControls();
    void RecalcLayout();
    void SortChildren(int column, BOOL ascending, HTREEITEM item);
    // <0 when `a` comes before `b` in that column and order, 0 when they compare equal.
    static int CompareTreeItems(const CTreeItemData* a, const CTreeItemData* b, int column, BOOL ascending);

    CTreeCtrlEx& GetTree() { return m_tree; }
    CScrollBar& GetScrollBar() { return m_scrollBar; }
    // Hides and disables the scroll bar, fits the tree to the whole height and the header to
    // the whole width (the columns fit).
    void TakeScrollBarOutOfUse();

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void OnHeaderClick(int column);
    void OnHeaderChanged();
    void OnHorizontalScroll(UINT code, int thumb);
    void FitChildren(BOOL headerFromLeft);
    int HeaderHeight() const;
    int BarHeight() const;
    // Moves the header to x with the width that covers the columns (at least the client's).
    void PlaceHeader(int x, int width);

    CTreeCtrlEx m_tree;
    CScrollBar m_scrollBar;
};
