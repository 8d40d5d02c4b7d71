#include "framework/controls/gridbox.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "afx/cmdtarget.h"
#include "afx/frame.h"
#include "afx/imagelist.h"
#include "afx/winapp.h"
#include "framework/core/records.h"
#include "framework/core/regmessages.h"
#include "framework/core/strhelpers.h"
#include "framework/core/superapp.h"
#include "framework/data/criteria.h"
#include "framework/data/persistent.h"
#include "framework/data/superpersistent.h"
#include "ui/beep.h"
#include "win/combobox.h"

IMPLEMENT_DYNAMIC(CGridBox, CListCtrlEx)

namespace {

CString GridIndexedName(LPCTSTR prefix, int index) {
    CString name;
    name.Format(L"%s%d", prefix, index);
    return name;
}

// Whether `order` holds each of 0 .. size-1 once.
bool GridIsPermutation(const std::vector<int>& order) {
    std::vector<bool> seen(order.size(), false);
    for (int column : order) {
        if (column < 0 || static_cast<std::size_t>(column) >= order.size() || seen[static_cast<std::size_t>(column)])
            return false;
        seen[static_cast<std::size_t>(column)] = true;
    }
    return true;
}

}  // namespace

CGridBox::~CGridBox() {
    if (m_hWnd) DeleteAllItemData();
}

BOOL CGridBox::SubclassDlgItem(UINT nID, CWnd* pParent) {
    if (!CListCtrlEx::SubclassDlgItem(nID, pParent)) return FALSE;
    SetFullRowSelection(TRUE);
    InitListStyles();
    return TRUE;
}

// ---- the grid's own operations ----------------------------------------------------------------

BOOL CGridBox::GetCellText(int row, int column, CString& text) {
    text.Empty();
    if (!m_hWnd || row < 0 || row >= GetItemCount() || column < 0) return FALSE;
    text = CListCtrlEx::GetItemText(row, column);
    return TRUE;
}

BOOL CGridBox::SetItemText(int row, int column, LPCTSTR text) {
    if (!m_hWnd) return FALSE;
    return CListCtrlEx::SetItemText(row, column, text ? text : L"");
}

BOOL CGridBox::GetCellRect(int row, int column, RECT& rect) {
    if (!m_hWnd) return FALSE;
    return GetSubItemRect(row, column, LVIR_LABEL, rect);
}

CWnd* CGridBox::GetStatusBar() {
    auto* frame = DYNAMIC_DOWNCAST(CFrameWnd, AfxGetMainWnd());
    if (!frame) return nullptr;
    CWnd* bar = frame->GetMessageBar();
    return bar && bar->GetSafeHwnd() && bar->IsWindowVisible() ? bar : nullptr;
}

BOOL CGridBox::IsMessageEnabled(UINT message) { return CCollectionCtrl::IsMessageEnabled(message); }

BOOL CGridBox::SortByColumn(int column) {
    if (m_nSortComboId == 0 || !m_hWnd) return FALSE;
    CWnd* parent = GetParent();
    if (!parent) return FALSE;
    CWnd* combo = parent->GetDlgItem(static_cast<int>(m_nSortComboId));
    if (!combo) return FALSE;
    CStringArray titles;
    if (column < 0 || !GetColumnNames(titles) || column >= titles.GetSize()) return FALSE;
    const CString& title = titles[column];
    if (title.IsEmpty()) return FALSE;
    const LRESULT found =
        combo->SendMessage(CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(title.GetString()));
    if (found == CB_ERR) return FALSE;
    const LRESULT previous = combo->SendMessage(CB_GETCURSEL);
    if (combo->SendMessage(CB_SETCURSEL, static_cast<WPARAM>(found)) == CB_ERR) return FALSE;
    const LRESULT data = combo->SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(found));
    if (data != CB_ERR && data != 0) {
        if (auto* criteria = DYNAMIC_DOWNCAST(CSortCriteria, reinterpret_cast<CObject*>(data)))
            criteria->SetAscending(previous == found ? !criteria->IsAscending() : TRUE);
    }
    parent->PostMessage(WM_COMMAND, static_cast<WPARAM>(m_nRefreshCommandId), 0);
    return TRUE;
}

// ---- drawing ----------------------------------------------------------------------------------

void CGridBox::LockRedraw() {
    if (m_hWnd) SetRedraw(FALSE);
}

void CGridBox::UnlockRedraw() {
    if (!m_hWnd) return;
    SetRedraw(TRUE);
    Invalidate();
}

// ---- rows -------------------------------------------------------------------------------------

int CGridBox::AddItemColumns(const CStringArray& cells, DWORD_PTR data) {
    return InsertItemColumns(m_hWnd ? GetItemCount() : 0, cells, data);
}

int CGridBox::AddItem(LPCTSTR text, DWORD_PTR data) { return InsertItem(m_hWnd ? GetItemCount() : 0, text, data); }

int CGridBox::InsertItemColumns(int row, const CStringArray& cells, DWORD_PTR data) {
    if (!m_hWnd) return -1;
    const int index = CListCtrlEx::InsertItem(LVIF_TEXT | LVIF_PARAM, row, cells.GetSize() > 0 ? cells[0].GetString() : L"",
                                              0, 0, 0, static_cast<LPARAM>(data));
    if (index < 0) return -1;
    const int columns = std::max(m_nColumns, static_cast<int>(cells.GetSize()));
    for (int column = 1; column < columns; ++column)
        CListCtrlEx::SetItemText(index, column, column < cells.GetSize() ? cells[column].GetString() : L"");
    return index;
}

int CGridBox::InsertItem(int row, LPCTSTR text, DWORD_PTR data) {
    CStringArray cells;
    SplitString(text ? text : L"", cells, kColumnSeparator);
    return InsertItemColumns(row, cells, data);
}

int CGridBox::DeleteItem(int row) {
    if (!m_hWnd || row < 0 || row >= GetItemCount()) return -1;
    const DWORD_PTR data = CListCtrlEx::GetItemData(row);
    m_bDeleteNotified = FALSE;
    if (!CListCtrlEx::DeleteItem(row)) return -1;
    // A list whose parent does not hand its notifications back leaves the record to us.
    if (!m_bDeleteNotified && GetOwnsRecords() && data) delete reinterpret_cast<CMapWordToString*>(data);
    const int left = GetItemCount();
    if (left == 0) SetOwnsRecords(FALSE);
    return left;
}

void CGridBox::ResetContent() {
    if (!m_hWnd) return;
    DeleteAllItemData();
    DeleteAllItems();
    m_nCachedRow = -1;
    m_cachedTexts.RemoveAll();
}

BOOL CGridBox::GetItem(int row, CString& text, DWORD_PTR* data) {
    if (!GetItemData(row, data)) {
        text.Empty();
        return FALSE;
    }
    return GetItemText(row, text);
}

BOOL CGridBox::GetItemData(int row, DWORD_PTR* data) {
    if (!m_hWnd || !data || row < 0 || row >= GetItemCount()) return FALSE;
    *data = CListCtrlEx::GetItemData(row);
    return TRUE;
}

BOOL CGridBox::GetItemColumns(int row, CStringArray& cells) {
    if (!m_hWnd || row < 0 || row >= GetItemCount()) return FALSE;
    const int columns = m_nColumns > 0 ? m_nColumns : 1;
    for (int column = 0; column < columns; ++column) cells.Add(CListCtrlEx::GetItemText(row, column));
    return TRUE;
}

BOOL CGridBox::GetItemText(int row, CString& text) {
    text.Empty();
    CStringArray cells;
    if (!GetItemColumns(row, cells)) return FALSE;
    JoinStrings(text, cells, kColumnSeparator);
    return TRUE;
}

BOOL CGridBox::SetCurSel(int row) {
    const int current = CListCtrlEx::SetCurSel(row);  // -1 clears the selection
    return row >= 0 && current == row;
}

BOOL CGridBox::SetItemData(int row, DWORD_PTR data) {
    if (!m_hWnd || row < 0 || row >= GetItemCount()) return FALSE;
    return CListCtrlEx::SetItemData(row, data);
}

BOOL CGridBox::SetItemText(int row, LPCTSTR text) {
    if (!m_hWnd || row < 0 || row >= GetItemCount()) return FALSE;
    CStringArray cells;
    SplitString(text ? text : L"", cells, kColumnSeparator);
    const int columns = m_nColumns > 0 ? m_nColumns : 1;
    BOOL ok = TRUE;
    for (int column = 0; column < columns; ++column)
        ok = CListCtrlEx::SetItemText(row, column, column < cells.GetSize() ? cells[column].GetString() : L"") && ok;
    return ok;
}

int CGridBox::FindItemText(LPCTSTR text) {
    if (!m_hWnd || !text) return -1;
    LVFINDINFO info{};
    info.flags = LVFI_STRING | LVFI_PARTIAL;
    info.psz = text;
    return FindItem(&info, -1);
}

int CGridBox::SelectItemText(LPCTSTR text) {
    const int found = FindItemText(text);
    if (found < 0 || !SetCurSel(found)) return -1;
    return found;
}

// ---- columns ----------------------------------------------------------------------------------

BOOL CGridBox::SetColumns(const CStringArray& titles) {
    if (!m_hWnd) return FALSE;
    CHeaderCtrl* header = GetHeaderCtrl();
    int extra = 0;
    if (header && header->GetSafeHwnd()) {
        CImageList* images = header->GetImageList();
        int cx = 0;
        int cy = 0;
        if (images && images->GetImageCount() > 0 && images->GetImageSize(&cx, &cy)) extra = 2 * cx;
        header->SetRedraw(FALSE);
    }
    while (DeleteColumn(0)) {
    }
    m_nColumns = 0;
    BOOL ok = TRUE;
    for (INT_PTR i = 0; i < titles.GetSize(); ++i) {
        const int index = static_cast<int>(i);
        const int width = GetStringWidth(titles[i] + L"WW") + extra;
        if (InsertColumn(index, titles[i], LVCFMT_LEFT, width, index == 0 ? -1 : index) < 0) {
            ok = FALSE;
            break;
        }
        m_nColumns = index + 1;
    }
    if (header && header->GetSafeHwnd()) header->SetRedraw(TRUE);
    return ok;
}

BOOL CGridBox::SetColumnsText(LPCTSTR header) {
    CStringArray titles;
    SplitString(header ? header : L"", titles, kColumnSeparator);
    return SetColumns(titles);
}

BOOL CGridBox::SetColumnFormat(int column, int format) {
    if (!m_hWnd) return FALSE;
    LVCOLUMN info{};
    info.mask = LVCF_FMT;
    info.fmt = format;
    return SetColumn(column, &info);
}

BOOL CGridBox::SetColumnWidth(int column, int width) {
    if (!m_hWnd) return FALSE;
    if (column >= 0) return CListCtrlEx::SetColumnWidth(column, width);
    BOOL ok = TRUE;
    for (int i = 0; i < m_nColumns; ++i) ok = CListCtrlEx::SetColumnWidth(i, width) && ok;
    return ok;
}

void CGridBox::SizeColumnsToContent() { SetColumnWidth(-1, LVSCW_AUTOSIZE); }

BOOL CGridBox::SetHeaderImageList(CImageList* images) {
    CHeaderCtrl* header = m_hWnd ? GetHeaderCtrl() : nullptr;
    if (header && header->GetSafeHwnd()) header->SetImageList(images);
    return TRUE;
}

BOOL CGridBox::SetSortImage(int column, int image) {
    CHeaderCtrl* header = m_hWnd ? GetHeaderCtrl() : nullptr;
    if (!header || !header->GetSafeHwnd()) return FALSE;
    HDITEM item{};
    item.mask = HDI_FORMAT | HDI_IMAGE;
    if (!header->GetItem(column, &item)) return FALSE;
    HDITEM wanted = item;
    if (image == -1) {
        wanted.fmt = item.fmt & ~(HDF_IMAGE | HDF_BITMAP_ON_RIGHT);
        wanted.iImage = 0;
    } else {
        wanted.fmt = item.fmt | HDF_STRING | HDF_IMAGE | HDF_BITMAP_ON_RIGHT;
        wanted.iImage = image;
    }
    if (wanted.fmt == item.fmt && wanted.iImage == item.iImage) return TRUE;
    return header->SetItem(column, &wanted);
}

BOOL CGridBox::GetColumnNames(CStringArray& titles) {
    titles.RemoveAll();
    if (!m_hWnd || m_nColumns == 0) return FALSE;
    for (int i = 0; i < m_nColumns; ++i) {
        WCHAR buffer[kTitleBufferChars] = {};
        LVCOLUMN column{};
        column.mask = LVCF_TEXT;
        column.pszText = buffer;
        column.cchTextMax = kTitleBufferChars;
        if (!GetColumn(i, &column)) return FALSE;
        titles.Add(CString(buffer));
    }
    return TRUE;
}

BOOL CGridBox::GetColumnHeader(CString& header) {
    header.Empty();
    CStringArray titles;
    if (!GetColumnNames(titles)) return FALSE;
    JoinStrings(header, titles, kColumnSeparator);
    return TRUE;
}

BOOL CGridBox::GetColumnFormat(int column, int* format) {
    if (!m_hWnd || !format) return FALSE;
    LVCOLUMN info{};
    info.mask = LVCF_FMT;
    if (!GetColumn(column, &info)) return FALSE;
    *format = info.fmt;
    return TRUE;
}

BOOL CGridBox::GetColumnWidth(int column, int* width) {
    if (!m_hWnd || !width) return FALSE;
    *width = CListCtrlEx::GetColumnWidth(column);
    return TRUE;
}

// ---- layout in the profile --------------------------------------------------------------------

CString CGridBox::LayoutKey(LPCTSTR section) const {
    CString key;
    key.Format(L"%s\\Ctrl%d", section ? section : L"", GetDlgCtrlID());
    return key;
}

BOOL CGridBox::SaveLayout(LPCTSTR section) {
    CWinApp* app = AfxGetApp();
    CStringArray titles;
    if (!app || !m_hWnd || !GetColumnNames(titles)) return FALSE;
    const CString key = LayoutKey(section);
    const int count = static_cast<int>(titles.GetSize());
    std::vector<int> order(static_cast<std::size_t>(count));
    const BOOL haveOrder = GetColumnOrderArray(order.data(), count);
    // A value the profile refuses (a section it cannot hold) makes the whole save fail.
    BOOL written = app->WriteProfileInt(key, L"SIZE", count);
    for (int i = 0; i < count; ++i) {
        int format = 0;
        GetColumnFormat(i, &format);
        const int align = (format & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT ? 1
                          : (format & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER ? 2
                                                                           : 0;
        written = app->WriteProfileInt(key, GridIndexedName(L"W", i), CListCtrlEx::GetColumnWidth(i)) &&
                  app->WriteProfileString(key, GridIndexedName(L"T", i), titles[i]) &&
                  app->WriteProfileInt(key, GridIndexedName(L"S", i), align) &&
                  (!haveOrder || app->WriteProfileInt(key, GridIndexedName(L"O", i), order[static_cast<std::size_t>(i)])) &&
                  written;
    }
    return written;
}

BOOL CGridBox::LoadLayout(LPCTSTR section) {
    CWinApp* app = AfxGetApp();
    if (!app || !m_hWnd) return FALSE;
    const CString name = section && *section ? CString(section) : GetLayoutSection();
    if (name.IsEmpty()) return FALSE;
    const CString key = LayoutKey(name);
    const int count = static_cast<int>(app->GetProfileInt(key, L"SIZE", 0));
    if (count <= 0 || count != m_nColumns) return FALSE;

    CStringArray titles;
    std::vector<int> widths;
    std::vector<int> formats;
    std::vector<int> order;
    const BOOL withOrder = (GetExtendedStyle() & LVS_EX_HEADERDRAGDROP) != 0;
    for (int i = 0; i < count; ++i) {
        int width = static_cast<int>(app->GetProfileInt(key, GridIndexedName(L"W", i), LVSCW_AUTOSIZE));
        if (width < 0 && width != LVSCW_AUTOSIZE_USEHEADER) width = LVSCW_AUTOSIZE;
        widths.push_back(width);
        titles.Add(app->GetProfileString(key, GridIndexedName(L"T", i), L"?"));
        const int align = static_cast<int>(app->GetProfileInt(key, GridIndexedName(L"S", i), 0));
        formats.push_back(align == 1 ? LVCFMT_RIGHT : align == 2 ? LVCFMT_CENTER : LVCFMT_LEFT);
        if (withOrder) order.push_back(static_cast<int>(app->GetProfileInt(key, GridIndexedName(L"O", i), i)));
    }
    // An order that does not name each column once would hide columns: the stored order goes.
    if (withOrder && !GridIsPermutation(order))
        for (int i = 0; i < count; ++i) order[static_cast<std::size_t>(i)] = i;

    SetColumns(titles);
    for (int i = 0; i < count && i < m_nColumns; ++i) {
        SetColumnWidth(i, widths[static_cast<std::size_t>(i)]);
        SetColumnFormat(i, formats[static_cast<std::size_t>(i)]);
    }
    if (withOrder && m_nColumns == count) SetColumnOrderArray(count, order.data());
    return TRUE;
}

// ---- fetching from an attached result ---------------------------------------------------------

BOOL CGridBox::InitStorage(int count, int) {
    m_nCachedRow = -1;
    m_cachedTexts.RemoveAll();
    if (!m_hWnd) return TRUE;
    m_bOwnerData = (GetStyle() & LVS_OWNERDATA) != 0;
    if (m_bOwnerData)
        SetItemCountEx(count, LVSICF_NOINVALIDATEALL);
    else
        SetItemCount(count);
    return TRUE;
}

BOOL CGridBox::FetchRows(int count) {
    CPersistentObject* result = GetAttachedResult();
    if (m_bOwnerData || !IsAttached() || !m_hWnd) return FALSE;
    if (count == 0) return TRUE;
    [[maybe_unused]] CWaitCursor wait;
    SetFilling(TRUE);
    CSuperApp* app = GetSuperApp();
    CWnd* progress = nullptr;
    CString savedStatus;
    const bool several = count == -1 || count > 1;
    if (several) {
        if ((count == -1 || count > 100) && (progress = GetStatusBar()) != nullptr) progress->GetWindowText(savedStatus);
        LockRedraw();
    }
    SetOwnsRecords(TRUE);
    BOOL answer = TRUE;
    bool atMaximum = false;
    for (int fetched = 0; count == -1 || fetched < count; ++fetched) {
        if (GetItemCount() >= GetMaxItems()) {
            CloseResult();
            if (several) UnlockRedraw();
            ::MessageBeep(MB_ICONHAND);
            if (app) app->ShowStatusMessage(IDS_MAX_ROWS, 0, -1);
            atMaximum = true;
            answer = FALSE;
            break;
        }
        if (!result->FetchNextRecord()) {
            CSQLObject* statement = result->GetSQLObject();
            if (result->HasSQLError() && (!statement || statement->GetStatus() != DBSTATUS_NO_DATA)) {
                // The rows shown so far stay; the failure is the application's to report.
                if (app) app->ReportConnectionError(statement, dynamic_cast<CSuperPersistentObject*>(result));
                answer = FALSE;
            }
            CloseResult();
            break;
        }
        auto record = std::make_unique<CMapWordToString>();
        CString text;
        if (!result->GetRowText(text, *record)) {
            CloseResult();
            answer = FALSE;
            break;
        }
        CStringArray cells;
        SplitString(text, cells, kColumnSeparator);
        if (InsertItemColumns(GetItemCount(), cells, reinterpret_cast<DWORD_PTR>(record.get())) < 0) {
            record.reset();
            CloseResult();
            if (app) app->ShowErrorById(IDS_NO_MEMORY_FOR_ITEMS);
            answer = FALSE;
            break;
        }
        record.release();  // the row owns it
        if (progress) {
            if (GetItemCount() % kProgressStep == 0) {
                CString number;
                number.Format(L"%d", GetItemCount());
                progress->SetWindowText(number);
                progress->UpdateWindow();
            }
            MSG waiting;
            if (::PeekMessageW(&waiting, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE)) {
                if (GetFillMode() == kFillAll) CloseResult();
                break;
            }
        }
    }
    if (!atMaximum) {
        if (several) UnlockRedraw();
        if (progress && progress->GetSafeHwnd()) progress->SetWindowText(savedStatus);
    }
    SetFilling(FALSE);
    return answer;
}

void CGridBox::FetchAfterKey(UINT key) {
    if (!IsAttached()) return;
    switch (key) {
    case VK_NEXT: FetchRows(50); break;
    case VK_END: FetchRows(-1); break;
    case VK_DOWN: FetchRows(2); break;
    default: break;
    }
}

void CGridBox::ShowOwnerDataText(NMLVDISPINFOW& info) {
    LVITEMW& item = info.item;
    CPersistentObject* result = GetAttachedResult();
    if (item.iItem != m_nCachedRow) {
        if (!result->GoToRecord(item.iItem)) {
            CSQLObject* statement = result->GetSQLObject();
            if (statement && statement->GetStatus() != DBSTATUS_NO_DATA) {
                if (CSuperApp* app = GetSuperApp())
                    app->ReportConnectionError(statement, dynamic_cast<CSuperPersistentObject*>(result));
                CloseResult();
            } else if (statement && result->GoToRecord(-1)) {
                // Fewer rows than the list was told: it shows as many as there are. A driver
                // that cannot number its rows leaves the count to the last row's place.
                long long rows = statement->GetRowNumber(1);
                if (rows <= 0) {
                    const long long pageSize = statement->GetRowsetSize() > 0 ? statement->GetRowsetSize() : 1;
                    rows = result->GetCurrentPage() * pageSize + statement->GetCurrentRow() + 1;
                }
                if (rows >= 0) SetItemCountEx(static_cast<int>(rows), LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
                m_nCachedRow = -1;
            }
            return;
        }
        m_nCachedRow = item.iItem;
        m_cachedTexts.RemoveAll();
        CMapWordToString record;
        CString text;
        if (result->GetRowText(text, record)) SplitString(text, m_cachedTexts, kColumnSeparator);
    }
    if (!item.pszText || item.cchTextMax <= 0 || item.iSubItem < 0 || item.iSubItem >= m_cachedTexts.GetSize()) return;
    const CString& cell = m_cachedTexts[item.iSubItem];
    const int length = std::min(cell.GetLength(), item.cchTextMax - 1);
    std::copy_n(cell.GetString(), length, item.pszText);
    item.pszText[length] = L'\0';
}

// ---- selection --------------------------------------------------------------------------------

int CGridBox::GetSelItems(int maximum, int* indexes) {
    if (!m_hWnd || !indexes || maximum <= 0) return 0;
    const int limit = std::min(maximum, static_cast<int>(GetSelectedCount()));
    int written = 0;
    for (int row = GetNextItem(-1, LVNI_SELECTED); row >= 0 && written < limit; row = GetNextItem(row, LVNI_SELECTED))
        indexes[written++] = row;
    return written;
}

int CGridBox::SetSel(int row, BOOL select) {
    if (!m_hWnd) return -1;
    return SetItemState(row, select ? LVIS_SELECTED : 0, LVIS_SELECTED) ? row : -1;
}

BOOL CGridBox::GetCheck(int row) const {
    if (!m_hWnd) return FALSE;
    return ((GetItemState(row, LVIS_STATEIMAGEMASK) >> 12) - 1) == 1;
}

BOOL CGridBox::SetCheck(int row, BOOL check) {
    if (!m_hWnd) return FALSE;
    return SetItemState(row, INDEXTOSTATEIMAGEMASK(check ? 2 : 1), LVIS_STATEIMAGEMASK);
}

// ---- messages ---------------------------------------------------------------------------------

void CGridBox::NotifyParent(WORD code) {
    if (!m_bNotifyParent || !m_hWnd) return;
    HWND parent = ::GetParent(m_hWnd);
    if (!parent) return;
    ::SendMessageW(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID()), code),
                   reinterpret_cast<LPARAM>(m_hWnd));
}

void CGridBox::OnRightButtonDown(WPARAM wParam, LPARAM lParam) {
    m_bInRightClick = TRUE;
    m_bContextMenuShown = FALSE;
    CWndControl::WindowProc(WM_RBUTTONDOWN, wParam, lParam);
    if (!m_bContextMenuShown && m_hWnd) {
        POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        if (HitTest(point) >= 0) {
            ClientToScreen(&point);
            ShowContextMenu(this, point);
        }
    }
    m_bInRightClick = FALSE;
}

LRESULT CGridBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_GRIDSELCHANGE) {
        m_bSelChangePosted = FALSE;
        NotifyParent(kGridSelChange);
        return 0;
    }
    if (message == IsMsgEnabledMessage()) return IsMessageEnabled(static_cast<UINT>(wParam));
    switch (message) {
    case WM_COPY:
        CopyToClipboard();
        return 0;
    case WM_CONTEXTMENU:
        m_bContextMenuShown = TRUE;
        ShowContextMenu(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)),
                        POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
        return 0;
    case WM_RBUTTONDOWN:
        OnRightButtonDown(wParam, lParam);
        return 0;
    case WM_DESTROY: {
        if (!GetLayoutSection().IsEmpty()) SaveLayout(GetLayoutSection());
        DeleteAllItemData();
        const LRESULT result = CWndControl::WindowProc(message, wParam, lParam);
        m_nColumns = 0;
        return result;
    }
    case WM_KEYDOWN: {
        const LRESULT result = CWndControl::WindowProc(message, wParam, lParam);
        FetchAfterKey(static_cast<UINT>(wParam));
        return result;
    }
    case WM_VSCROLL: {
        const int top = GetTopIndex();
        const LRESULT result = CWndControl::WindowProc(message, wParam, lParam);
        if (IsAttached()) FetchOnScroll(LOWORD(wParam), std::min(50, std::max(0, GetTopIndex() - top)));
        return result;
    }
    case WM_MOUSEWHEEL: {
        const int top = GetTopIndex();
        const LRESULT result = CWndControl::WindowProc(message, wParam, lParam);
        const int moved = GetTopIndex() - top;
        if (IsAttached() && moved > 0) FetchRows(moved);
        return result;
    }
    default:
        return CWndControl::WindowProc(message, wParam, lParam);
    }
}

BOOL CGridBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message != WM_NOTIFY || !lParam) return CWndControl::OnChildNotify(message, wParam, lParam, pResult);
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    const auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
    switch (hdr->code) {
    case LVN_DELETEALLITEMS:
        DeleteAllItemData();
        if (pResult) *pResult = TRUE;  // no LVN_DELETEITEM per row
        return TRUE;
    case LVN_DELETEITEM:
        DeleteItemData(change->iItem);
        m_bDeleteNotified = TRUE;
        return TRUE;
    case LVN_GETDISPINFOW:
        if (IsAttached() && (reinterpret_cast<NMLVDISPINFOW*>(lParam)->item.mask & LVIF_TEXT)) {
            ShowOwnerDataText(*reinterpret_cast<NMLVDISPINFOW*>(lParam));
            return TRUE;
        }
        break;
    default:
        break;
    }
    if (CWndControl::OnChildNotify(message, wParam, lParam, pResult)) return TRUE;
    if (IsFilling()) {
        if (pResult) *pResult = 0;
        return TRUE;
    }
    switch (hdr->code) {
    case LVN_COLUMNCLICK:
        return SortByColumn(change->iSubItem);
    case LVN_ITEMCHANGED: {
        if (!m_bNotifyParent || change->iSubItem != 0 || !(change->uChanged & LVIF_STATE)) return FALSE;
        const UINT moved = change->uOldState ^ change->uNewState;
        const bool several = (GetStyle() & LVS_SINGLESEL) == 0;
        if (!(moved & LVIS_SELECTED) && !(several && (moved & LVIS_FOCUSED))) return FALSE;
        // The grid knows whether its message waits: looking into the queue would take the news
        // of fresh input from whoever waits for it.
        if (!m_bSelChangePosted) m_bSelChangePosted = PostMessage(WM_GRIDSELCHANGE);
        return TRUE;
    }
    case NM_DBLCLK:
        NotifyParent(kGridDblClk);
        return FALSE;
    case NM_SETFOCUS:
        NotifyParent(kGridSetFocus);
        return FALSE;
    case NM_KILLFOCUS:
        NotifyParent(kGridKillFocus);
        return FALSE;
    default:
        return FALSE;
    }
}
