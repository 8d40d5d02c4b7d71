#include "framework/controls/checklistboxctrl.h"

#include "win/listbox.h"

IMPLEMENT_DYNAMIC(CCheckListBoxCtrl, CCheckListBox)

CCheckListBoxCtrl::CCheckListBoxCtrl() {
    SetCheckStyle(BS_AUTOCHECKBOX);
    SetAdjustWidthAfterFill(TRUE);
}

CCheckListBoxCtrl::~CCheckListBoxCtrl() {
    if (m_hWnd) {
        DeleteAllItemData();
        UnsubclassWindow();
    }
}

void CCheckListBoxCtrl::UnlockRedraw() {
    SetRedraw(TRUE);
    Invalidate();
}

BOOL CCheckListBoxCtrl::SubclassControl(UINT controlId, CWnd* parent) {
    if (m_hWnd || !parent) return FALSE;
    return SubclassDlgItem(controlId, parent);
}

CString CCheckListBoxCtrl::JoinColumns(const CStringArray& columns) {
    CString joined;
    for (INT_PTR i = 0; i < columns.GetSize(); ++i) {
        if (i) joined += L"-";
        joined += columns[i];
    }
    return joined;
}

int CCheckListBoxCtrl::KeepWithData(int index, DWORD_PTR data) {
    if (index < 0) return index;
    if (CListBox::SetItemData(index, data) == LB_ERR) {
        DeleteString(static_cast<UINT>(index));
        return -1;
    }
    return index;
}

int CCheckListBoxCtrl::AddItem(LPCTSTR text, DWORD_PTR data) {
    if (!m_hWnd) return LB_ERR;
    return KeepWithData(AddString(text), data);
}

int CCheckListBoxCtrl::AddItemColumns(const CStringArray& columns, DWORD_PTR data) {
    return AddItem(JoinColumns(columns), data);
}

int CCheckListBoxCtrl::InsertItem(int index, LPCTSTR text, DWORD_PTR data) {
    if (!m_hWnd) return LB_ERR;
    return KeepWithData(InsertString(index, text), data);
}

int CCheckListBoxCtrl::InsertItemColumns(int index, const CStringArray& columns, DWORD_PTR data) {
    return InsertItem(index, JoinColumns(columns), data);
}

int CCheckListBoxCtrl::DeleteItem(int index) {
    if (!m_hWnd || index < 0) return LB_ERR;
    DeleteItemData(index);
    return DeleteString(static_cast<UINT>(index));
}

void CCheckListBoxCtrl::ResetContent() {
    if (!m_hWnd) return;
    DeleteAllItemData();
    CListBox::ResetContent();
}

BOOL CCheckListBoxCtrl::GetItemText(int index, CString& text) {
    text.Empty();
    if (!m_hWnd || index < 0 || index >= GetCount()) return FALSE;
    GetText(index, text);
    return TRUE;
}

BOOL CCheckListBoxCtrl::GetItemData(int index, DWORD_PTR* data) {
    if (!m_hWnd || !data || index < 0 || index >= GetCount()) return FALSE;
    const LRESULT value = SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(index));
    if (value == LB_ERR) return FALSE;
    *data = static_cast<DWORD_PTR>(value);
    return TRUE;
}

BOOL CCheckListBoxCtrl::GetItem(int index, CString& text, DWORD_PTR* data) {
    return GetItemText(index, text) && GetItemData(index, data);
}

BOOL CCheckListBoxCtrl::SetItemText(int index, LPCTSTR text) {
    if (!m_hWnd || index < 0 || index >= GetCount()) return FALSE;
    const int check = GetCheck(index);
    const BOOL enabled = IsEnabled(index);
    const BOOL selected = GetSel(index) > 0;
    if (!CCollectionCtrl::SetItemText(index, text)) return FALSE;
    SetCheck(index, check);
    Enable(index, enabled);
    if (selected) CListBox::SetSel(index, TRUE);
    return TRUE;
}

int CCheckListBoxCtrl::FindItemText(LPCTSTR text) {
    if (!m_hWnd) return -1;
    const int found = FindString(-1, text);
    return found == LB_ERR ? -1 : found;
}

BOOL CCheckListBoxCtrl::AdjustWidth() {
    if (!m_hWnd) return FALSE;
    int longest = 0;
    for (int i = 0; i < GetCount(); ++i) longest = std::max(longest, GetTextLen(i));
    const int height = GetItemHeight(0) > 0 ? GetItemHeight(0) : 16;
    // The check box is one entry height wide; a character about half of it.
    SetHorizontalExtent(height + 2 + longest * (height / 2 + 1));
    return TRUE;
}

BOOL CCheckListBoxCtrl::InitStorage(int items, int bytesPerItem) {
    return m_hWnd && CListBox::InitStorage(items, static_cast<UINT>(bytesPerItem)) != LB_ERRSPACE;
}

BOOL CCheckListBoxCtrl::SetCurSel(int index) {
    if (!m_hWnd) return FALSE;
    if (!HasMultipleSelection()) return CListBox::SetCurSel(index) != LB_ERR || index == -1;
    CListBox::SetSel(-1, FALSE);
    if (index < 0) return TRUE;
    if (CListBox::SetSel(index, TRUE) == LB_ERR) return FALSE;
    SetCaretIndex(index);
    return TRUE;
}

int CCheckListBoxCtrl::GetSelItems(int max, int* indexes) {
    if (!m_hWnd || !HasMultipleSelection()) return CCollectionCtrl::GetSelItems(max, indexes);
    const int written = CListBox::GetSelItems(max, indexes);
    return written < 0 ? 0 : written;
}

int CCheckListBoxCtrl::GetSelCount() {
    if (!m_hWnd || !HasMultipleSelection()) return CCollectionCtrl::GetSelCount();
    const int count = CListBox::GetSelCount();
    return count < 0 ? 0 : count;
}

int CCheckListBoxCtrl::SetSel(int index, BOOL select) {
    if (!m_hWnd) return -1;
    const int result = CListBox::SetSel(index, select);
    return result == LB_ERR ? -1 : result;
}

void CCheckListBoxCtrl::ApplySingleCheck() {
    const int selected = GetCurSel();
    for (int i = 0; i < GetCount(); ++i) {
        const int want = i == selected ? 1 : 0;
        if (GetCheck(i) != want) SetCheck(i, want);
    }
}

LRESULT CCheckListBoxCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT handled = 0;
    if (HandleItemMessage(message, wParam, &handled,
                          [&] { return CWndControl::WindowProc(message, wParam, lParam); }))
        return handled;
    if (message == WM_DESTROY) DeleteAllItemData();
    if (message == LB_SETCURSEL && m_singleCheck) {
        const int before = GetCurSel();
        const LRESULT result = CWndControl::WindowProc(message, wParam, lParam);
        if (GetCurSel() != before) {
            ApplySingleCheck();
            HWND parent = ::GetParent(m_hWnd);
            if (parent && (GetStyle() & WS_CHILD))
                ::SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), CLBN_CHKCHANGE),
                               reinterpret_cast<LPARAM>(m_hWnd));
        }
        return result;
    }
    return CWndControl::WindowProc(message, wParam, lParam);
}

BOOL CCheckListBoxCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message == WM_COMMAND && m_singleCheck &&
        (HIWORD(wParam) == LBN_SELCHANGE || HIWORD(wParam) == CLBN_CHKCHANGE))
        ApplySingleCheck();  // the parent still sees the notification
    return CCheckListBox::OnChildNotify(message, wParam, lParam, pResult);
}
