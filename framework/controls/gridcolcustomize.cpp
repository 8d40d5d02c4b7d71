#include "framework/controls/gridcolcustomize.h"

#include "afx/menu.h"
#include "framework/controls/collectionexporter.h"
#include "framework/controls/control.h"
#include "framework/controls/headerctrlex.h"
#include "framework/core/superapp.h"

IMPLEMENT_DYNAMIC(CGridColCustomize, CGridBox)

BEGIN_MESSAGE_MAP(CGridColCustomize, CGridBox)
ON_COMMAND(CGridColCustomize::kCmdCustomize, OnCustomize)
ON_COMMAND(CGridColCustomize::kCmdFitRows, OnFitRows)
ON_COMMAND(CGridColCustomize::kCmdFitHeader, OnFitHeader)
ON_COMMAND(CGridColCustomize::kCmdExport, OnExport)
ON_UPDATE_COMMAND_UI(CGridColCustomize::kCmdExport, OnUpdateExport)
END_MESSAGE_MAP()

namespace {

bool IsHeaderTrackCode(UINT code) {
    return code == HDN_BEGINTRACKW || code == HDN_TRACKW || code == HDN_BEGINTRACKA || code == HDN_TRACKA;
}

}  // namespace

BOOL CGridColCustomize::IsColumnHidden(int column) {
    return m_hWnd && column >= 0 && GetColumnWidth(column) == 0;
}

BOOL IsPointOnGridHeader(const CListCtrl& list, POINT point) {
    const CHeaderCtrl* header = list.GetSafeHwnd() ? list.GetHeaderCtrl() : nullptr;
    if (!header || !header->GetSafeHwnd() || !header->IsWindowVisible()) return FALSE;
    RECT rect{};
    header->GetWindowRect(&rect);
    return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

BOOL ShowGridHeaderMenu(CWnd& grid, POINT point, UINT menuId) {
    if (menuId == 0 || !grid.GetSafeHwnd()) return FALSE;
    CSuperApp* app = GetSuperApp();
    CMenu menu;
    if (!app || !app->LoadMenuResource(&menu, menuId)) return FALSE;
    CMenu* popup = menu.GetSubMenu(0);
    if (!popup) return FALSE;
    orv::controls::UpdateContextMenu(popup, &grid);
    if (point.x == -1 && point.y == -1) grid.ClientToScreen(&point);
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, &grid);
    return TRUE;
}

BOOL CGridColCustomize::IsOnHeader(POINT point) const { return IsPointOnGridHeader(*this, point); }

BOOL CGridColCustomize::ShowHeaderMenu(POINT point, UINT menuId) { return ShowGridHeaderMenu(*this, point, menuId); }

BOOL CGridColCustomize::CustomizeColumns() {
    if (!m_hWnd) return FALSE;
    CDlgCustomizeColumns dialog(m_hWnd, 1, this);
    return dialog.DoModal() == IDOK;
}

void CGridColCustomize::AutoSizeVisibleColumns(int mode) {
    if (!m_hWnd) return;
    LockRedraw();
    for (int column = 0; column < GetColumnCount(); ++column)
        if (!IsColumnHidden(column)) SetColumnWidth(column, mode);
    UnlockRedraw();
    UpdateWindow();
}

BOOL CGridColCustomize::SetColumnWidth(int column, int width) {
    if (width != LVSCW_AUTOSIZE_USEHEADER || !m_hWnd) return CGridBox::SetColumnWidth(column, width);
    if (column < 0) {
        BOOL ok = TRUE;
        for (int each = 0; each < GetColumnCount(); ++each) ok = SetColumnWidth(each, width) && ok;
        return ok;
    }
    if (!CGridBox::SetColumnWidth(column, width)) return FALSE;
    int image = 0;
    const CHeaderCtrl* header = GetHeaderCtrl();
    if (header && CHeaderCtrlEx::ShowsImage(*header, column, &image))
        return CListCtrlEx::SetColumnWidth(column, GetColumnWidth(column) + image);
    return TRUE;
}

LRESULT CGridColCustomize::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CONTEXTMENU) {
        const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (IsOnHeader(point) && ShowHeaderMenu(point, m_nHeaderMenuId)) return 0;
    }
    return CGridBox::WindowProc(message, wParam, lParam);
}

BOOL CGridColCustomize::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    if (hdr && hdr->idFrom == 0 && IsHeaderTrackCode(hdr->code)) {
        // Both forms of the notification keep the item at the same place.
        const int item = reinterpret_cast<const NMHEADERW*>(lParam)->iItem;
        if (IsColumnHidden(item)) {
            if (pResult) *pResult = TRUE;
            return TRUE;
        }
    }
    return CGridBox::OnNotify(wParam, lParam, pResult);
}

void CGridColCustomize::OnCustomize() { CustomizeColumns(); }

void CGridColCustomize::OnFitRows() { AutoSizeVisibleColumns(LVSCW_AUTOSIZE); }

void CGridColCustomize::OnFitHeader() { AutoSizeVisibleColumns(LVSCW_AUTOSIZE_USEHEADER); }

void CGridColCustomize::OnExport() { CCollectionExporter().Export(this); }

void CGridColCustomize::OnUpdateExport(CCmdUI* cmdUI) { CCollectionExporter().UpdateCommandUI(cmdUI, this); }

// ---- CDlgCustomizeColumns ----------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CDlgCustomizeColumns, CDialogView)

namespace {

// The grid behind a customise dialog: its item control, or null when the handle has none.
CCollectionCtrl* CustomizedGrid(HWND grid) {
    return grid ? dynamic_cast<CCollectionCtrl*>(CWnd::FromHandlePermanent(grid)) : nullptr;
}

void RepaintGrid(CCollectionCtrl& grid) {
    grid.UnlockRedraw();
    if (CWnd* window = grid.GetWnd(); window && window->GetSafeHwnd()) {
        window->Invalidate();
        window->UpdateWindow();
    }
}

}  // namespace

CDlgCustomizeColumns::CDlgCustomizeColumns(HWND grid, int minChecked, CWnd* parent)
      : CDialogView(kIdd, parent), m_hGrid(grid), m_nMinChecked(minChecked) {
    m_iconId = 0;  // no icon of its own
}

BOOL CDlgCustomizeColumns::OnInitDialog() {
    CDialogView::OnInitDialog();
    CWaitCursor wait;
    m_columns.SubclassControl(kIdcColumns, this);
    CCollectionCtrl* grid = CustomizedGrid(m_hGrid);
    if (grid && m_columns.GetSafeHwnd()) {
        grid->LockRedraw();
        m_columns.ResetContent();
        CStringArray titles;
        grid->GetColumnNames(titles);
        for (int column = 0; column < static_cast<int>(titles.GetSize()); ++column) {
            int width = 0;
            grid->GetColumnWidth(column, &width);
            const int entry = m_columns.AddItem(titles[column], static_cast<DWORD_PTR>(width));
            if (entry >= 0) m_columns.SetCheck(entry, width != 0 ? 1 : 0);
        }
        RepaintGrid(*grid);
    }
    UpdateOk();
    return TRUE;
}

int CDlgCustomizeColumns::TickedCount() const {
    int ticked = 0;
    if (m_columns.GetSafeHwnd())
        for (int entry = 0; entry < m_columns.CListBox::GetCount(); ++entry)
            if (m_columns.GetCheck(entry) == 1) ++ticked;
    return ticked;
}

void CDlgCustomizeColumns::UpdateOk() {
    if (CWnd* ok = GetDlgItem(IDOK)) ok->EnableWindow(TickedCount() >= m_nMinChecked);
}

BOOL CDlgCustomizeColumns::OnCommand(WPARAM wParam, LPARAM lParam) {
    const BOOL handled = CDialogView::OnCommand(wParam, lParam);
    if (LOWORD(wParam) == kIdcColumns && HIWORD(wParam) == CLBN_CHKCHANGE) {
        UpdateOk();
        return TRUE;
    }
    return handled;
}

void CDlgCustomizeColumns::OnOK() {
    // An OK command that comes while too few columns are ticked applies nothing.
    if (TickedCount() < m_nMinChecked) return;
    CCollectionCtrl* grid = CustomizedGrid(m_hGrid);
    if (grid && m_columns.GetSafeHwnd()) {
        grid->LockRedraw();
        for (int column = 0; column < m_columns.CListBox::GetCount(); ++column) {
            const int width = static_cast<int>(m_columns.CListBox::GetItemData(column));
            const BOOL ticked = m_columns.GetCheck(column) == 1;
            if (ticked && width == 0)
                grid->SetColumnWidth(column, LVSCW_AUTOSIZE_USEHEADER);
            else if (!ticked && width > 0)
                grid->SetColumnWidth(column, 0);
        }
        RepaintGrid(*grid);
    }
    CDialogView::OnOK();
}
