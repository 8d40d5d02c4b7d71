#include "framework/controls/listctrlex.h"

IMPLEMENT_DYNAMIC(CListCtrlEx, CListCtrl)

CListCtrlEx::~CListCtrlEx() {
    if (m_hWnd && m_bSubclassed) UnsubclassWindow();
}

BOOL CListCtrlEx::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CListCtrl::Create((dwStyle & ~static_cast<DWORD>(LVS_TYPEMASK)) | LVS_REPORT, rect, pParentWnd, nID);
}

BOOL CListCtrlEx::SubclassDlgItem(UINT nID, CWnd* pParent) {
    if (m_hWnd || !pParent || !CWnd::SubclassDlgItem(nID, pParent)) return FALSE;
    m_bSubclassed = TRUE;
    ModifyStyle(LVS_TYPEMASK, LVS_REPORT);
    return TRUE;
}

BOOL CListCtrlEx::SetFullRowSelection(BOOL bOn) {
    if (!m_hWnd) return FALSE;
    ModifyStyle(LVS_OWNERDRAWFIXED, 0);
    const DWORD old = GetExtendedStyle();
    const DWORD wanted = bOn ? (old | LVS_EX_FULLROWSELECT) : (old & ~static_cast<DWORD>(LVS_EX_FULLROWSELECT));
    if (wanted == old) return FALSE;
    SetExtendedStyle(wanted);
    return TRUE;
}

BOOL CListCtrlEx::InitListStyles() {
    if (!m_hWnd) return FALSE;
    ModifyStyle(0, LVS_SHOWSELALWAYS);
    SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_HEADERDRAGDROP | LVS_EX_INFOTIP | LVS_EX_LABELTIP,
                LVS_EX_HEADERDRAGDROP | LVS_EX_INFOTIP | LVS_EX_LABELTIP);
    return TRUE;
}

int CListCtrlEx::GetCurSel() const {
    if (!m_hWnd) return -1;
    const int first = GetNextItem(-1, LVNI_SELECTED);
    if (first < 0 || GetSelectedCount() <= 1) return first;
    const int focused = GetNextItem(-1, LVNI_SELECTED | LVNI_FOCUSED);
    return focused >= 0 ? focused : first;
}

int CListCtrlEx::SetCurSel(int row) {
    if (!m_hWnd) return -1;
    const int current = GetCurSel();
    if (row == current) return row;
    if (current >= 0) SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    if (row < 0) return -1;
    if (!SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED)) return -1;
    EnsureVisible(row, FALSE);
    return row;
}
