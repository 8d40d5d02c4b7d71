// CEditGrid: keyboard, mouse and focus (editgrid.h).
//
// - A keyboard hook of the thread that made the first edit grid (removed with the last one)
//   passes Tab, Enter, Escape and F4 typed in an editor to its grid (the focus window's
//   parent, or the parent of the combo box whose edit field has the focus). Tab and Enter
//   move to the next editable cell (Shift: the previous one; from the last cell of a row to
//   the first of the next, from the last row to the first) and the focus goes to the new
//   editor; Enter is left alone with Ctrl down or while a window holds the mouse capture.
//   Escape and F4 only move the focus between editor and grid: nothing typed is lost.
// - With the focus on the grid, Ctrl+Left and Ctrl+Right move the current cell; Up, Down and
//   the paging keys move the row and the editor follows into the same column. A character
//   typed on the grid goes to the open editor.
// - A click makes the clicked cell current (right of the last column: the row's last cell).
// - Getting the focus from outside opens the editor on the first editable cell from the
//   selected row (else the top visible row) on, within the visible page.
// - Scrolling, resizing a column and row changes move the editor to its cell's new place.
#include <algorithm>

#include "afx/controls.h"
#include "framework/controls/comboboxctrl.h"
#include "framework/controls/editgrid.h"
#include "framework/core/regmessages.h"
#include "framework/data/superpersistent.h"
#include "win/hook.h"
#include "win/keystate.h"

namespace {

bool EditGridKeyDown(UINT key) { return (::GetKeyState(static_cast<int>(key)) & 0x8000) != 0; }

}  // namespace

BOOL CEditGrid::IsInsideGrid(HWND window) const {
    return window && m_hWnd && (window == m_hWnd || ::IsChild(m_hWnd, window));
}

BOOL CEditGrid::OnHookKey(UINT virtualKey, LPARAM keyData) {
    switch (virtualKey) {
    case VK_TAB:
        if (EditGridKeyDown(VK_MENU) || EditGridKeyDown(VK_CONTROL)) return FALSE;
        if (!m_editor || !IsInsideGrid(::GetFocus())) return FALSE;
        HandleGridKey(EditGridKeyDown(VK_SHIFT) ? VK_LEFT : VK_RIGHT, 1, static_cast<UINT>(keyData), TRUE);
        if (m_editor) m_editor->SetFocus();
        return TRUE;
    case VK_RETURN:
        if (EditGridKeyDown(VK_CONTROL) || ::GetCapture()) return FALSE;
        return HandleGridKey(VK_RETURN, 1, static_cast<UINT>(keyData), FALSE);
    case VK_ESCAPE:
    case VK_F4: return HandleGridKey(virtualKey, 1, static_cast<UINT>(keyData), FALSE);
    default: return FALSE;
    }
}

BOOL CEditGrid::HandleGridKey(UINT virtualKey, UINT, UINT, BOOL force) {
    HWND focus = ::GetFocus();
    if (m_editor) {
        const BOOL inEditor = focus && (focus == m_editor->GetSafeHwnd() || ::IsChild(m_editor->GetSafeHwnd(), focus));
        if (virtualKey == VK_TAB || virtualKey == VK_RETURN) {
            if (inEditor || IsInsideGrid(focus)) {
                HandleGridKey(EditGridKeyDown(VK_SHIFT) ? VK_LEFT : VK_RIGHT, 1, 0, TRUE);
                if (m_editor) m_editor->SetFocus();
                return TRUE;
            }
        } else if (virtualKey == VK_ESCAPE || virtualKey == VK_F4) {
            if (inEditor || (IsInsideGrid(focus) && focus != m_hWnd))
                SetFocus();
            else
                m_editor->SetFocus();
            return TRUE;
        }
    }
    if (!m_editingEnabled || (!force && !EditGridKeyDown(VK_CONTROL)) || !m_hWnd || GetItemCount() == 0 ||
        !MoveCurrentCell(virtualKey))
        return FALSE;
    if (CListCtrlEx::GetCurSel() != m_currentRow) CListCtrlEx::SetCurSel(m_currentRow);
    PositionEditor();
    RECT client{};
    GetClientRect(&client);
    if (m_editor && (m_editorRect.left < client.left || m_editorRect.left >= client.right ||
                     m_editorRect.top < client.top || m_editorRect.top >= client.bottom)) {
        RECT cell{};
        GetCellRect(m_currentRow, m_currentColumn, cell);
        if (cell.left < client.left || cell.left > client.right) {
            Scroll(SIZE{cell.left - client.left, 0});
            PositionEditor();
        }
    }
    return TRUE;
}

BOOL CEditGrid::StepCurrentCell(UINT virtualKey) {
    int step = 0;
    if (virtualKey == VK_LEFT) step = -1;
    if (virtualKey == VK_RIGHT) step = 1;
    if (step == 0 || !m_hWnd) return FALSE;
    const int rows = GetItemCount();
    const int columns = std::max(GetColumnCount(), 1);
    if (m_currentRow < 0) m_currentRow = std::max(CListCtrlEx::GetCurSel(), 0);
    m_currentColumn += step;
    if (m_currentColumn < 0) {
        m_currentColumn = columns - 1;
        m_currentRow = m_currentRow > 0 ? m_currentRow - 1 : rows - 1;
    } else if (m_currentColumn >= columns) {
        m_currentColumn = 0;
        m_currentRow = m_currentRow + 1 < rows ? m_currentRow + 1 : 0;
    }
    return TRUE;
}

BOOL CEditGrid::MoveCurrentCell(UINT virtualKey) {
    if (IsAttached()) FetchRows(1);
    const int startRow = m_currentRow;
    const int startColumn = m_currentColumn;
    if (!StepCurrentCell(virtualKey)) return FALSE;
    const int firstRow = m_currentRow;
    const int firstColumn = m_currentColumn;
    const int cells = std::max(GetItemCount(), 1) * std::max(GetColumnCount(), 1);
    for (int tried = 0; tried <= cells; ++tried) {
        if (IsCellReachable(m_currentRow, m_currentColumn)) return TRUE;
        if ((m_currentRow == startRow && m_currentColumn == startColumn) || !StepCurrentCell(virtualKey)) break;
        if (m_currentRow == firstRow && m_currentColumn == firstColumn) break;
    }
    m_currentRow = startRow;
    m_currentColumn = startColumn;
    return FALSE;
}

BOOL CEditGrid::IsCellReachable(int row, int column) {
    // A cell whose type has no editor (long binary data) would leave no current cell: the
    // keys and the focus pass it by.
    CEditColType* type = GetColumnType(row, column);
    return IsCellEditable(type, row) && EditorKindFor(*type) != EditorKind::None;
}

BOOL CEditGrid::FindEditableCell(int& row, int& column) {
    if (!m_hWnd || row < 0) return FALSE;
    const int last = std::min(GetTopIndex() + GetCountPerPage() - 1, GetItemCount() - 1);
    for (int r = row; r <= last; ++r) {
        for (int c = r == row ? std::max(column, 0) : 0; c < GetColumnCount(); ++c) {
            if (IsCellReachable(r, c)) {
                row = r;
                column = c;
                return TRUE;
            }
        }
    }
    return FALSE;
}

void CEditGrid::SelectCellAtPoint(POINT point, BOOL) {
    if (!m_editingEnabled || !m_hWnd || GetItemCount() == 0) return;
    RECT bounds{};
    if (GetItemRect(0, &bounds, LVIR_BOUNDS) && point.x >= bounds.right) point.x = bounds.right - 1;
    const int row = HitTest(point);
    if (row < 0) return;
    int column = -1;
    for (int c = 0; c < GetColumnCount() && column < 0; ++c) {
        RECT cell{};
        if (GetCellRect(row, c, cell) && point.x >= cell.left && point.x < cell.right) column = c;
    }
    if (column < 0) return;
    if ((GetStyle() & LVS_SINGLESEL) && row != m_currentRow) CListCtrlEx::SetCurSel(row);
    m_currentRow = row;
    m_currentColumn = column;
    PositionEditor();
}

void CEditGrid::OnGridKeyDown(WPARAM wParam, LPARAM lParam) {
    if (HandleGridKey(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam), FALSE)) return;
    CGridBox::WindowProc(WM_KEYDOWN, wParam, lParam);
    if (m_editor) {
        const int selected = CListCtrlEx::GetCurSel();
        if (selected >= 0) m_currentRow = selected;
        PositionEditor();
    }
}

void CEditGrid::OnGridChar(WPARAM wParam, LPARAM lParam) {
    if (m_editor && m_editor->GetSafeHwnd() && ::GetFocus() != m_editor->GetSafeHwnd()) {
        m_editor->SetFocus();
        HWND target = ::GetFocus();
        ::SendMessageW(target ? target : m_editor->GetSafeHwnd(), WM_CHAR, wParam, lParam);
        return;
    }
    CGridBox::WindowProc(WM_CHAR, wParam, lParam);
}

void CEditGrid::OnGridSetFocus(HWND previous) {
    CGridBox::WindowProc(WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    const BOOL fromInside = IsInsideGrid(previous);
    if (!fromInside) RepaintFocusRow();
    EnsureNewRow();
    if (m_editor || fromInside || m_inPosition) return;
    int row = CListCtrlEx::GetCurSel();
    if (row < 0) row = GetTopIndex();
    int column = 0;
    if (FindEditableCell(row, column)) SetCurrentCell(row, column);
}

LRESULT CEditGrid::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_GRIDEDITPOSCHANGE && message != 0) {
        PositionEditor();
        return 0;
    }
    switch (message) {
    case WM_KEYDOWN: OnGridKeyDown(wParam, lParam); return 0;
    case WM_CHAR: OnGridChar(wParam, lParam); return 0;
    case WM_SETFOCUS: OnGridSetFocus(reinterpret_cast<HWND>(wParam)); return 0;
    case WM_LBUTTONDOWN: {
        const LRESULT result = CGridBox::WindowProc(message, wParam, lParam);
        SelectCellAtPoint(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, FALSE);
        return result;
    }
    case WM_RBUTTONDOWN:
        SelectCellAtPoint(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, TRUE);
        return CGridBox::WindowProc(message, wParam, lParam);
    case WM_HSCROLL:
    case WM_VSCROLL: {
        const LRESULT result = CGridBox::WindowProc(message, wParam, lParam);
        if (m_editor) PositionEditor();
        return result;
    }
    case WM_SETFONT:
        if (m_boldFont.GetSafeHandle()) m_boldFont.DeleteObject();
        return CGridBox::WindowProc(message, wParam, lParam);
    case WM_WININICHANGE: {
        const LRESULT result = CGridBox::WindowProc(message, wParam, lParam);
        if (m_columnTypes.empty()) return result;
        CWaitCursor wait;
        LockRedraw();
        // Values read with the format in force before the change, shown again in the new one.
        std::vector<std::pair<std::pair<int, int>, CString>> values;
        for (int row = 0; row < GetItemCount(); ++row)
            for (int column = 0; column < GetColumnCount(); ++column) {
                CEditColType* type = GetColumnType(row, column);
                if (!type || !type->m_systemFormat) continue;
                CString value;
                if (!GetCellValue(row, column, value)) value.Empty();
                values.push_back({{row, column}, value});
            }
        for (auto& [key, type] : m_columnTypes)
            if (type->m_systemFormat) type->SetFormat(L"");
        for (const auto& [cell, value] : values) {
            CEditColType* type = GetColumnType(cell.first, cell.second);
            if (type && !value.IsEmpty()) CGridBox::SetItemText(cell.first, cell.second, ValueToDisplay(*type, value));
        }
        UnlockRedraw();
        if (m_editor) TransferEditValue(FALSE);
        return result;
    }
    case WM_DESTROY:
        DestroyCellEditor();
        m_columnTypes.clear();
        return CGridBox::WindowProc(message, wParam, lParam);
    default: return CGridBox::WindowProc(message, wParam, lParam);
    }
}

BOOL CEditGrid::OnCommand(WPARAM wParam, LPARAM lParam) {
    const BOOL handled = CGridBox::OnCommand(wParam, lParam);
    if (!m_editor || reinterpret_cast<HWND>(lParam) != m_editor->GetSafeHwnd()) return handled;
    switch (HIWORD(wParam)) {
    case CBN_DROPDOWN: {
        CEditColType* type = GetColumnType(m_editRow, m_editColumn);
        auto* combo = dynamic_cast<CComboBoxCtrl*>(m_editor);
        // A combo box that fills on drop-down keeps the first notice to itself and sends a
        // second one: the list is filled on that.
        if (combo && combo->IsFillOnDropDown() && handled) return handled;
        if (type && combo && type->m_lookupKind != 0) FillForeignChoices(type->m_lookupKind, combo, type->m_definition);
        return handled;
    }
    case EN_SETFOCUS:
    case CBN_SETFOCUS: RepaintFocusRow(); return TRUE;
    case EN_KILLFOCUS:
    case CBN_KILLFOCUS:
        if (::GetFocus() != m_hWnd) RepaintFocusRow();
        return TRUE;
    default: return handled;
    }
}

BOOL CEditGrid::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    const BOOL handled = CGridBox::OnNotify(wParam, lParam, pResult);
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && header->code == HDN_ITEMCHANGEDW && m_editor && m_currentRow >= 0) {
        RECT cell{};
        GetCellRect(m_currentRow, m_currentColumn, cell);
        if (!SameRect(cell, m_editorRect)) PostMessage(WM_GRIDEDITPOSCHANGE);
    }
    return handled;
}

BOOL CEditGrid::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    const BOOL handled = CGridBox::OnChildNotify(message, wParam, lParam, pResult);
    if (message != WM_DRAWITEM && m_editor && !m_inPosition && m_currentRow >= 0 && m_currentRow == m_editRow &&
        m_currentColumn == m_editColumn) {
        RECT cell{};
        GetCellRect(m_currentRow, m_currentColumn, cell);
        if (!SameRect(cell, m_editorRect)) PositionEditor();
    }
    return handled;
}
