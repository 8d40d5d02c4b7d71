#include "framework/controls/dbeditgrid.h"

#include <compare>

#include "afx/cmdtarget.h"
#include "framework/controls/collectionexporter.h"
#include "framework/controls/gridcolcustomize.h"
#include "framework/controls/headerctrlex.h"

IMPLEMENT_DYNAMIC(CDBEditGrid, CEditGrid)

BEGIN_MESSAGE_MAP(CDBEditGrid, CEditGrid)
ON_COMMAND(CDBEditGrid::kCmdFitRows, OnFitRows)
ON_COMMAND(CDBEditGrid::kCmdFitHeader, OnFitHeader)
ON_COMMAND(CDBEditGrid::kCmdExport, OnExport)
ON_UPDATE_COMMAND_UI(CDBEditGrid::kCmdExport, OnUpdateExport)
END_MESSAGE_MAP()

namespace {

int CALLBACK CompareEditGridRows(LPARAM row1, LPARAM row2, LPARAM grid) {
    return reinterpret_cast<CDBEditGrid*>(grid)->CompareRows(static_cast<int>(row1), static_cast<int>(row2));
}

// The leading whole number of a value text (0 for an empty or unreadable one).
long long EditGridNumber(const CString& text) {
    return text.IsEmpty() ? 0 : std::wcstoll(text.GetString(), nullptr, 10);
}

}  // namespace

void CDBEditGrid::EnableSortImages() {
    m_sortImages = TRUE;
    if (CImageList* images = CHeaderCtrlEx::SortImages()) SetHeaderImageList(images);
}

BOOL CDBEditGrid::SortByColumn(int column) {
    if (!m_sortImages) return CEditGrid::SortByColumn(column);
    CHeaderCtrl* header = m_hWnd ? GetHeaderCtrl() : nullptr;
    if (!header || !header->GetSafeHwnd()) return TRUE;
    HDITEM item{};
    item.mask = HDI_FORMAT | HDI_IMAGE;
    if (!header->GetItem(column, &item)) return TRUE;
    const int image = (item.fmt & HDF_IMAGE) ? item.iImage : 2;
    if (image == 3) return TRUE;
    SortByColumn(column, image == 0 ? 1 : 0);
    return TRUE;
}

BOOL CDBEditGrid::SortByColumn(int column, int direction) {
    m_sortColumn = column;
    m_sortDirection = direction;
    CStringArray titles;
    GetColumnNames(titles);
    for (int each = 0; each < titles.GetSize(); ++each) SetSortImage(each, each == column ? direction : 2);
    DestroyCellEditor();
    if (!m_hWnd) return TRUE;
    SendMessage(LVM_SORTITEMSEX, reinterpret_cast<WPARAM>(this), reinterpret_cast<LPARAM>(&CompareEditGridRows));
    int shown = -1;
    if (GetSelectedCount() > 1) shown = GetNextItem(-1, LVNI_SELECTED | LVNI_FOCUSED);
    if (shown < 0) shown = GetNextItem(-1, LVNI_SELECTED);
    if (shown >= 0) EnsureVisible(shown, TRUE);
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID()), kSortedCode),
                            reinterpret_cast<LPARAM>(m_hWnd));
    return TRUE;
}

int CDBEditGrid::CompareRows(int row1, int row2) {
    CString first, second;
    GetCellValue(row1, m_sortColumn, first);
    GetCellValue(row2, m_sortColumn, second);
    const CEditColType* type = GetColumnType(-1, m_sortColumn);
    std::strong_ordering order = std::strong_ordering::equal;
    if (type && type->m_type == 1)
        order = EditGridNumber(first) <=> EditGridNumber(second);
    else
        order = std::wstring_view(first.GetString()) <=> std::wstring_view(second.GetString());
    const int result = order < 0 ? -1 : order > 0 ? 1 : 0;
    return m_sortDirection == 1 ? -result : result;
}

BOOL CDBEditGrid::SetCellValue(int row, int column, LPCTSTR value) {
    const BOOL set = CEditGrid::SetCellValue(row, column, value);
    if (m_cellObserver) m_cellObserver->OnCellValueSet(this, row, column, value);
    return set;
}

BOOL CDBEditGrid::SetFullRowSelection(BOOL on) {
    if (m_hWnd) SetExtendedStyle(on ? GetExtendedStyle() | LVS_EX_FULLROWSELECT : GetExtendedStyle() & ~LVS_EX_FULLROWSELECT);
    return TRUE;
}

BOOL CDBEditGrid::SetColumnWidth(int column, int width) {
    if (width != LVSCW_AUTOSIZE_USEHEADER || !m_hWnd || column < 0) return CEditGrid::SetColumnWidth(column, width);
    if (!CEditGrid::SetColumnWidth(column, width)) return FALSE;
    int image = 0;
    const CHeaderCtrl* header = GetHeaderCtrl();
    if (header && CHeaderCtrlEx::ShowsImage(*header, column, &image) && image > 0)
        return CListCtrlEx::SetColumnWidth(column, CListCtrlEx::GetColumnWidth(column) + image);
    return TRUE;
}

BOOL CDBEditGrid::ShowHeaderMenu(POINT point, UINT menuId) { return ShowGridHeaderMenu(*this, point, menuId); }

void CDBEditGrid::FitColumns(int mode) {
    LockRedraw();
    for (int column = 0; column < GetColumnCount(); ++column) SetColumnWidth(column, mode);
    UnlockRedraw();
}

void CDBEditGrid::OnFitRows() { FitColumns(LVSCW_AUTOSIZE); }

void CDBEditGrid::OnFitHeader() { FitColumns(LVSCW_AUTOSIZE_USEHEADER); }

void CDBEditGrid::OnExport() { CCollectionExporter().Export(this); }

void CDBEditGrid::OnUpdateExport(CCmdUI* cmdUI) { CCollectionExporter().UpdateCommandUI(cmdUI, this); }

LRESULT CDBEditGrid::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CONTEXTMENU) {
        const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (IsPointOnGridHeader(*this, point) && ShowHeaderMenu(point, kMenuFit)) return 0;
    }
    return CEditGrid::WindowProc(message, wParam, lParam);
}
