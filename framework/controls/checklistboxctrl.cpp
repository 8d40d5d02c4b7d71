#include "framework/controls/checklistboxctrl.h"

#include "win/listbox.h"

IMPLEMENT_DYNAMIC(CCheckListBoxCtrl, CCheckListBox)

CCheckListBoxCtrl::CCheckListBoxCtrl() { SetCheckStyle(BS_AUTOCHECKBOX); }

CString CCheckListBoxCtrl::JoinColumns(const CStringArray& columns) {
    CString joined;
    for (INT_PTR i = 0; i < columns.GetSize(); ++i) {
        if (i) joined += L"-";
        joined += columns[i];
    }
    return joined;
}

int CCheckListBoxCtrl::AddItemColumns(const CStringArray& columns, DWORD_PTR data) {
    return AddItem(JoinColumns(columns), data);
}

int CCheckListBoxCtrl::InsertItemColumns(int index, const CStringArray& columns, DWORD_PTR data) {
    return InsertItem(index, JoinColumns(columns), data);
}

BOOL CCheckListBoxCtrl::SetItemColumns(int index, const CStringArray& columns) {
    return SetItemText(index, JoinColumns(columns));
}

BOOL CCheckListBoxCtrl::SetItemText(int index, LPCTSTR text) {
    if (!m_hWnd || index < 0 || index >= GetCount()) return FALSE;
    const int check = GetCheck(index);
    const BOOL enabled = IsEnabled(index);
    const BOOL selected = GetSel(index) > 0;
    if (!CCollectionCtrl::SetItemText(index, text)) return FALSE;
    SetCheck(index, check);
    Enable(index, enabled);
    if (selected) {
        if (HasMultipleSelection()) CListBox::SetSel(index, TRUE);
        else CListBox::SetCurSel(index);
    }
    return TRUE;
}

void CCheckListBoxCtrl::NotifyCheckChange() {
    HWND parent = ::GetParent(m_hWnd);
    if (parent && (GetStyle() & WS_CHILD))
        ::SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), CLBN_CHKCHANGE), reinterpret_cast<LPARAM>(m_hWnd));
}

void CCheckListBoxCtrl::ApplySingleCheck() {
    const int selected = GetCurSel();
    for (int i = 0; i < GetCount(); ++i) {
        const int want = i == selected ? 1 : 0;
        if (GetCheck(i) != want) SetCheck(i, want);
    }
}

LRESULT CCheckListBoxCtrl::OnLeftButton(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND hWnd = m_hWnd;
    if (::GetFocus() != hWnd) ::SetFocus(hWnd);
    BOOL inCheck = FALSE;
    const int index = CheckFromPoint(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, inCheck);
    if (index >= 0 && !IsEnabled(index)) {
        inCheck = FALSE;
        m_checkClick = FALSE;
    }
    const UINT style = GetCheckStyle();
    if (!inCheck || (style != BS_AUTOCHECKBOX && style != BS_AUTO3STATE))
        return CListBox::WindowProc(message, wParam, lParam);  // the list box's own click

    const int states = style == BS_AUTO3STATE ? 3 : 2;
    int current = GetCheck(index);
    if (current == states) current = states - 1;
    const int next = (current + 1) % states;
    SetCheck(index, next);
    RECT row{};
    if (GetItemRect(index, &row) != LB_ERR) InvalidateRect(&row, FALSE);

    LRESULT result = 0;
    if (HasMultipleSelection() && GetSel(index) > 0) {
        for (int i = 0; i < GetCount(); ++i)
            if (GetSel(i) > 0) SetCheck(i, next);
    } else {
        result = CListBox::WindowProc(message, wParam, lParam);
        if (!::IsWindow(hWnd)) return result;
    }
    NotifyCheckChange();
    return result;
}

LRESULT CCheckListBoxCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_LBUTTONDOWN:
        if (!IsWindowEnabled()) break;
        return OnLeftButton(message, wParam, lParam);
    case WM_LBUTTONDBLCLK: {
        if (!IsWindowEnabled()) break;
        BOOL inCheck = FALSE;
        const int index = CheckFromPoint(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, inCheck);
        if (index >= 0 && inCheck) {
            m_checkClick = TRUE;
            const LRESULT result = OnLeftButton(message, wParam, lParam);
            m_checkClick = FALSE;
            return result;
        }
        m_checkClick = FALSE;
        return CListBox::WindowProc(message, wParam, lParam);
    }
    case LB_SETCURSEL:
        if (m_singleCheck) {
            const int before = GetCurSel();
            const LRESULT result = TListBoxCtrl::WindowProc(message, wParam, lParam);
            if (GetCurSel() != before) {
                ApplySingleCheck();  // also when the parent does not hand the change back
                NotifyCheckChange();
            }
            return result;
        }
        break;
    default:
        break;
    }
    return TListBoxCtrl::WindowProc(message, wParam, lParam);
}

BOOL CCheckListBoxCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message == WM_DRAWITEM) {
        DrawCheckItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
        if (pResult) *pResult = TRUE;
        return TRUE;
    }
    if (message == WM_COMMAND) {
        const WORD code = HIWORD(wParam);
        if (m_singleCheck && (code == LBN_SELCHANGE || code == CLBN_CHKCHANGE)) ApplySingleCheck();
        if (code == LBN_DBLCLK && m_checkClick) {
            if (pResult) *pResult = 0;
            return TRUE;  // the parent does not see a double click on a check box
        }
    }
    return CCheckListBox::OnChildNotify(message, wParam, lParam, pResult);
}
