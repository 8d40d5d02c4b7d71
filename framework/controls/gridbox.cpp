#include "framework/controls/gridbox.h"

#include <vector>

#include "afx/winapp.h"
#include "framework/core/regmessages.h"
#include "framework/views/stringarrayex.h"

IMPLEMENT_DYNAMIC(CGridBox, CListCtrlEx)

namespace {

CString GridIndexedName(LPCTSTR prefix, int index) {
    CString name;
    name.Format(L"%s%d", prefix, index);
    return name;
}

}  // namespace

CGridBox::~CGridBox() {
    for (CObject* object : m_ownedObjects) delete object;
    m_ownedObjects.clear();
}

BOOL CGridBox::SubclassDlgItem(UINT nID, CWnd* pParent) {
    if (!CListCtrlEx::SubclassDlgItem(nID, pParent)) return FALSE;
    SetFullRowSelection(TRUE);
    InitListStyles();
    return TRUE;
}

BOOL CGridBox::SetColumns(const CStringArray& titles) {
    if (!m_hWnd) return FALSE;
    while (DeleteColumn(0)) {
    }
    m_nColumns = 0;
    for (INT_PTR i = 0; i < titles.GetSize(); ++i) {
        if (InsertColumn(static_cast<int>(i), titles[i], LVCFMT_LEFT, -1, static_cast<int>(i)) < 0) return FALSE;
        ++m_nColumns;
        CListCtrlEx::SetColumnWidth(static_cast<int>(i), LVSCW_AUTOSIZE_USEHEADER);
    }
    return TRUE;
}

BOOL CGridBox::SetColumnsText(LPCTSTR header) {
    CStringArrayEx titles;
    titles.Split(header, L"\t");
    return SetColumns(titles);
}

BOOL CGridBox::GetColumnNames(CStringArray& titles) const {
    titles.RemoveAll();
    if (!m_hWnd || m_nColumns == 0) return FALSE;
    for (int i = 0; i < m_nColumns; ++i) {
        WCHAR buffer[600] = {};
        LVCOLUMN column{};
        column.mask = LVCF_TEXT;
        column.pszText = buffer;
        column.cchTextMax = 600;
        if (!GetColumn(i, &column)) return FALSE;
        titles.Add(CString(buffer));
    }
    return TRUE;
}

BOOL CGridBox::SetColumnWidth(int column, int width) {
    if (!m_hWnd) return FALSE;
    if (column >= 0) return CListCtrlEx::SetColumnWidth(column, width);
    BOOL ok = TRUE;
    for (int i = 0; i < m_nColumns; ++i) ok = CListCtrlEx::SetColumnWidth(i, width) && ok;
    return ok;
}

void CGridBox::SizeColumnsToContent() { SetColumnWidth(-1, LVSCW_AUTOSIZE); }

int CGridBox::InsertRow(int row, const CStringArray& cells, DWORD_PTR data) {
    if (!m_hWnd) return -1;
    const int index = InsertItem(LVIF_TEXT | LVIF_PARAM, row, cells.GetSize() > 0 ? cells[0].GetString() : L"", 0, 0,
                                 0, static_cast<LPARAM>(data));
    if (index < 0) return -1;
    for (int column = 1; column < m_nColumns; ++column)
        CListCtrlEx::SetItemText(index, column, column < cells.GetSize() ? cells[column].GetString() : L"");
    return index;
}

int CGridBox::AddItemColumns(const CStringArray& cells, CObject* object) {
    const int row = InsertRow(GetItemCount(), cells, reinterpret_cast<DWORD_PTR>(object));
    if (row >= 0 && object) m_ownedObjects.insert(object);
    return row;
}

int CGridBox::AddItemColumns(const CStringArray& cells) { return InsertRow(GetItemCount(), cells, 0); }

int CGridBox::AddItem(LPCTSTR text, DWORD_PTR data) {
    CStringArrayEx cells;
    cells.Split(text, L"\t");
    return InsertRow(GetItemCount(), cells, data);
}

void CGridBox::ReleaseRow(DWORD_PTR data) {
    auto* object = reinterpret_cast<CObject*>(data);
    if (object && m_ownedObjects.erase(object) > 0) delete object;
}

int CGridBox::DeleteItem(int row) {
    if (!m_hWnd || row < 0 || row >= GetItemCount()) return -1;
    const DWORD_PTR data = GetItemData(row);
    if (!CListCtrlEx::DeleteItem(row)) return -1;
    ReleaseRow(data);
    return GetItemCount();
}

void CGridBox::ResetContent() {
    if (!m_hWnd) return;
    DeleteAllItems();
    for (CObject* object : m_ownedObjects) delete object;
    m_ownedObjects.clear();
}

BOOL CGridBox::GetCellText(int row, int column, CString& text) const {
    text.Empty();
    if (!m_hWnd || row < 0 || row >= GetItemCount() || column < 0) return FALSE;
    text = CListCtrlEx::GetItemText(row, column);
    return TRUE;
}

BOOL CGridBox::SetItemText(int row, int column, LPCTSTR text) {
    if (!m_hWnd) return FALSE;
    return CListCtrlEx::SetItemText(row, column, text);
}

BOOL CGridBox::GetItemText(int row, CString& text) const {
    text.Empty();
    if (!m_hWnd || row < 0 || row >= GetItemCount()) return FALSE;
    const int columns = m_nColumns > 0 ? m_nColumns : 1;
    for (int column = 0; column < columns; ++column) {
        if (column > 0) text += L"\t";
        text += CListCtrlEx::GetItemText(row, column);
    }
    return TRUE;
}

BOOL CGridBox::GetCheck(int row) const {
    if (!m_hWnd) return FALSE;
    return ((GetItemState(row, LVIS_STATEIMAGEMASK) >> 12) - 1) == 1;
}

BOOL CGridBox::SetCheck(int row, BOOL check) {
    if (!m_hWnd) return FALSE;
    return SetItemState(row, INDEXTOSTATEIMAGEMASK(check ? 2 : 1), LVIS_STATEIMAGEMASK);
}

BOOL CGridBox::LayoutSection(LPCTSTR section, CString& out) const {
    const CString name = section && *section ? CString(section) : m_strLayoutSection;
    if (name.IsEmpty()) return FALSE;
    out.Format(L"%s\\Ctrl%d", name.GetString(), GetDlgCtrlID());
    return TRUE;
}

BOOL CGridBox::SaveLayout(LPCTSTR section) {
    CWinApp* app = AfxGetApp();
    CString key;
    if (!app || !m_hWnd) return FALSE;
    // An empty section still saves (under "\Ctrl" and the id); no section uses the grid's own.
    if (section)
        key.Format(L"%s\\Ctrl%d", section, GetDlgCtrlID());
    else if (!LayoutSection(nullptr, key))
        return FALSE;
    std::vector<int> order(static_cast<std::size_t>(m_nColumns > 0 ? m_nColumns : 1));
    const BOOL haveOrder = m_nColumns > 0 && GetColumnOrderArray(order.data(), m_nColumns);
    app->WriteProfileInt(key, L"SIZE", m_nColumns);
    for (int i = 0; i < m_nColumns; ++i) {
        WCHAR buffer[600] = {};
        LVCOLUMN column{};
        column.mask = LVCF_TEXT | LVCF_FMT | LVCF_WIDTH;
        column.pszText = buffer;
        column.cchTextMax = 600;
        if (!GetColumn(i, &column)) return FALSE;
        app->WriteProfileInt(key, GridIndexedName(L"W", i), column.cx);
        app->WriteProfileString(key, GridIndexedName(L"T", i), buffer);
        const int align = (column.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT ? 1
                          : (column.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER ? 2
                                                                               : 0;
        app->WriteProfileInt(key, GridIndexedName(L"S", i), align);
        app->WriteProfileInt(key, GridIndexedName(L"O", i), haveOrder ? order[static_cast<std::size_t>(i)] : i);
    }
    return TRUE;
}

BOOL CGridBox::LoadLayout(LPCTSTR section) {
    CWinApp* app = AfxGetApp();
    CString key;
    if (!app || !m_hWnd || !LayoutSection(section, key)) return FALSE;
    const int stored = static_cast<int>(app->GetProfileInt(key, L"SIZE", -1));
    if (stored <= 0 || stored != m_nColumns) return FALSE;
    std::vector<int> order(static_cast<std::size_t>(m_nColumns));
    for (int i = 0; i < m_nColumns; ++i) {
        const int width = static_cast<int>(app->GetProfileInt(key, GridIndexedName(L"W", i), -1));
        CListCtrlEx::SetColumnWidth(i, width >= 0 ? width : LVSCW_AUTOSIZE);
        LVCOLUMN column{};
        column.mask = LVCF_FMT;
        const int align = static_cast<int>(app->GetProfileInt(key, GridIndexedName(L"S", i), 0));
        column.fmt = align == 1 ? LVCFMT_RIGHT : align == 2 ? LVCFMT_CENTER : LVCFMT_LEFT;
        SetColumn(i, &column);
        order[static_cast<std::size_t>(i)] = static_cast<int>(app->GetProfileInt(key, GridIndexedName(L"O", i), i));
    }
    SetColumnOrderArray(m_nColumns, order.data());
    return TRUE;
}

void CGridBox::NotifyParent(WORD code) {
    if (!m_bNotifyParent || !m_hWnd) return;
    HWND parent = ::GetParent(m_hWnd);
    if (!parent) return;
    ::SendMessageW(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID()), code),
                   reinterpret_cast<LPARAM>(m_hWnd));
}

LRESULT CGridBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_GRIDSELCHANGE) {
        m_bSelChangePosted = FALSE;
        NotifyParent(kGridSelChange);
        return 0;
    }
    if (message == WM_DESTROY) {
        if (!m_strLayoutSection.IsEmpty()) SaveLayout(nullptr);
        const LRESULT result = CListCtrlEx::WindowProc(message, wParam, lParam);
        m_nColumns = 0;
        return result;
    }
    return CListCtrlEx::WindowProc(message, wParam, lParam);
}

BOOL CGridBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message == WM_NOTIFY && lParam) {
        const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
        switch (hdr->code) {
        case LVN_ITEMCHANGED: {
            const auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
            const UINT moved = (change->uOldState ^ change->uNewState) & (LVIS_SELECTED | LVIS_FOCUSED);
            if ((change->uChanged & LVIF_STATE) && moved && m_bNotifyParent && !m_bSelChangePosted) {
                m_bSelChangePosted = PostMessage(WM_GRIDSELCHANGE);
            }
            break;
        }
        case LVN_DELETEITEM:
            ReleaseRow(static_cast<DWORD_PTR>(reinterpret_cast<const NMLISTVIEW*>(lParam)->lParam));
            break;
        case NM_DBLCLK:
            NotifyParent(kGridDblClk);
            break;
        case NM_SETFOCUS:
            NotifyParent(kGridSetFocus);
            break;
        case NM_KILLFOCUS:
            NotifyParent(kGridKillFocus);
            break;
        default:
            break;
        }
    }
    return CListCtrlEx::OnChildNotify(message, wParam, lParam, pResult);
}
