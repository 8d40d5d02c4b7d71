// CDBEditGrid: the edit grid (editgrid.h) of the configuration dialogs' editable tables, with
// sorting by a click on a column header, sort marks in the header, a header menu, and a cell
// observer told of every cell value change.
//
// - EnableSortImages: header clicks sort from then on; the header gets the module's sort
//   images (CHeaderCtrlEx::SortImages: 0 ascending, 1 descending, 2 not sorted, 3 cannot be
//   sorted). A click on a column whose header shows image 3 does nothing; image 0 sorts it
//   descending; 1 and 2 ascending. Without sort images the grid box handles the click.
// - SortByColumn(column, direction 0 ascending / 1 descending): the sorted column shows the
//   direction's image, every other image 2; the editor closes without saving; the rows are
//   reordered (LVM_SORTITEMSEX with CompareRows); a selected row is kept in view; the parent
//   gets WM_COMMAND (grid id, 1) with the grid's handle.
// - CompareRows(row 1, row 2) compares the value texts of the sort column: as whole numbers
//   (an empty text is 0) when the column's default type has code 1, else code unit by code
//   unit; the result is -1, 0 or 1 (negated when descending), never a difference that could
//   overflow.
// - The header's context menu is menu kMenuFit (30136): kCmdFitRows fits the columns to the
//   rows, kCmdFitHeader to the header texts (with room for a sort image), kCmdExport exports
//   the rows (enabled while there are rows). Elsewhere the grid box's context menu opens.
// - The cell observer (not owned) is told after every SetCellValue, whatever its result.
// - SetFullRowSelection only sets LVS_EX_FULLROWSELECT (the list stays owner-drawn).
#pragma once

#include "framework/controls/editgrid.h"

class CCmdUI;
class CDBEditGrid;

// What a CDBEditGrid tells of each cell value it is given.
class CEditGridCellObserver {
public:
    virtual ~CEditGridCellObserver() = default;
    virtual void OnCellValueSet(CDBEditGrid* grid, int row, int column, LPCTSTR value) = 0;
};

class CDBEditGrid : public CEditGrid {
    DECLARE_DYNAMIC(CDBEditGrid)

public:
    enum : UINT { kMenuFit = 30136, kCmdFitRows = 30778, kCmdFitHeader = 30779, kCmdExport = 32779 };
    static constexpr WORD kSortedCode = 1;

    virtual int CompareRows(int row1, int row2);
    virtual BOOL ShowHeaderMenu(POINT point, UINT menuId);
    void EnableSortImages();
    BOOL SortByColumn(int column, int direction);
    BOOL SortByColumn(int column) override;
    BOOL SetCellValue(int row, int column, LPCTSTR value) override;
    using CEditGrid::SetCellValue;
    BOOL SetFullRowSelection(BOOL on) override;
    BOOL SetColumnWidth(int column, int width) override;

    CEditGridCellObserver* m_cellObserver = nullptr;
    BOOL GetSortImagesOn() const { return m_sortImages; }
    int GetSortColumn() const { return m_sortColumn; }
    int GetSortDirection() const { return m_sortDirection; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnFitRows();
    void OnFitHeader();
    void OnExport();
    void OnUpdateExport(CCmdUI* cmdUI);
    void FitColumns(int mode);

    BOOL m_sortImages = FALSE;
    int m_sortColumn = 0;
    int m_sortDirection = 0;

    DECLARE_MESSAGE_MAP()
};
