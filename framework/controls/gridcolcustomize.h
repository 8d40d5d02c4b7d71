// CGridColCustomize: the grid box (gridbox.h) with a menu on its column header, through which
// the user hides and shows columns, fits the column widths to the rows or to the header texts
// and exports the rows. A hidden column is a column of width 0, so the column layout in the
// profile keeps hidden columns as width 0 and loading it hides them again.
//
// - The header menu id (SetHeaderMenuId; 0 shows none): a right click inside the header opens
//   the first popup of that menu resource (kMenuColumns, kMenuFit or kMenuExport); anywhere
//   else the grid's ordinary context menu opens as in the grid box.
// - IsColumnHidden(column): the column's width is 0.
// - ShowHeaderMenu(screen point, menu id): FALSE for id 0 or a menu the application cannot
//   load. Otherwise every item of the first popup is enabled or disabled through the grid's
//   command-update handlers (items without a handler disabled, sub-menus walked), then the
//   popup is tracked (right button allowed) with the grid as the command target; the point
//   (-1, -1) is the grid's client point (-1, -1) on the screen. TRUE.
// - Commands (from the header menu or sent to the grid): kCmdCustomize runs CustomizeColumns,
//   kCmdFitRows AutoSizeVisibleColumns(LVSCW_AUTOSIZE), kCmdFitHeader
//   AutoSizeVisibleColumns(LVSCW_AUTOSIZE_USEHEADER), kCmdExport exports the rows through the
//   collection exporter; kCmdExport is enabled while the grid has rows.
// - CustomizeColumns: the dialog CDlgCustomizeColumns for this grid (at least one column
//   stays visible); TRUE when the user chose OK.
// - AutoSizeVisibleColumns(mode): with redrawing off, every visible column gets the automatic
//   width `mode` through SetColumnWidth; hidden columns stay hidden. Repainted after.
// - SetColumnWidth(column, LVSCW_AUTOSIZE_USEHEADER): the column is sized by its header text,
//   then widened by the width of the image its header item shows (the sort arrow) when the
//   header has an image list. Column -1 does so for every column. Other widths as the grid box.
// - Header notifications HDN_BEGINTRACK / HDN_TRACK for a hidden column are answered TRUE:
//   its divider cannot be dragged open. Everything else is the grid box's.
//
// CDlgCustomizeColumns (dialog kIdd "Select visible columns"): a check list (kIdcColumns)
// with one entry per column of the grid, in column order, ticked for the visible ones and
// holding the width it had when the dialog opened. OK is enabled only while at least the
// minimum number of entries (1) is ticked, checked again on every check change. OK applies,
// with the grid's redrawing off: a ticked column that was hidden gets the header-text width
// (with room for its image); an unticked column that was visible is hidden (width 0); every
// other column is left as it is. Cancel changes nothing. A grid handle that is not an item
// control fills nothing.
#pragma once

#include "framework/controls/checklistboxctrl.h"
#include "framework/controls/gridbox.h"
#include "framework/views/dialogview.h"

class CCmdUI;

// Whether the screen point lies on the list's shown header.
BOOL IsPointOnGridHeader(const CListCtrl& list, POINT point);
// The header menu of a grid (see ShowHeaderMenu below): FALSE for id 0 or a menu the
// application cannot load; the items updated through the grid's handlers, then tracked.
BOOL ShowGridHeaderMenu(CWnd& grid, POINT point, UINT menuId);

class CGridColCustomize : public CGridBox {
    DECLARE_DYNAMIC(CGridColCustomize)

public:
    enum : UINT {
        kMenuColumns = 30134,  // Customize..., the two fits, Export...
        kMenuFit = 30136,      // the two fits and Export...
        kMenuExport = 30137,   // Export... alone
    };
    enum : UINT { kCmdCustomize = 30777, kCmdFitRows = 30778, kCmdFitHeader = 30779, kCmdExport = 32779 };

    CGridColCustomize() = default;
    ~CGridColCustomize() override = default;

    UINT GetHeaderMenuId() const { return m_nHeaderMenuId; }
    void SetHeaderMenuId(UINT id) { m_nHeaderMenuId = id; }

    virtual BOOL IsColumnHidden(int column);
    virtual BOOL ShowHeaderMenu(POINT point, UINT menuId);
    virtual BOOL CustomizeColumns();
    void AutoSizeVisibleColumns(int mode);

    BOOL SetColumnWidth(int column, int width) override;
    using CGridBox::GetColumnWidth;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

    void OnCustomize();
    void OnFitRows();
    void OnFitHeader();
    void OnExport();
    void OnUpdateExport(CCmdUI* cmdUI);

private:
    // Whether the screen point lies on the grid's shown header.
    BOOL IsOnHeader(POINT point) const;

    UINT m_nHeaderMenuId = 0;

    DECLARE_MESSAGE_MAP()
};

class CDlgCustomizeColumns : public CDialogView {
    DECLARE_DYNAMIC(CDlgCustomizeColumns)

public:
    enum : UINT { kIdd = 30133, kIdcColumns = 33004 };

    CDlgCustomizeColumns(HWND grid, int minChecked = 1, CWnd* parent = nullptr);
    ~CDlgCustomizeColumns() override = default;

    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    int GetMinChecked() const { return m_nMinChecked; }

protected:
    // OK is enabled while at least the minimum number of entries is ticked.
    void UpdateOk();
    int TickedCount() const;

    CCheckListBoxCtrl m_columns;
    HWND m_hGrid = nullptr;
    int m_nMinChecked = 1;
};
