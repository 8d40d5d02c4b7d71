#include "framework/controls/checkitdlg.h"

#include "framework/views/resizeobject.h"

IMPLEMENT_DYNAMIC(CCheckItDlg, CSizingDialog)

BEGIN_MESSAGE_MAP(CCheckItDlg, CSizingDialog)
ON_EN_CHANGE(CCheckItDlg::IDC_SEARCH, OnSearchChange)
ON_BN_CLICKED(CCheckItDlg::IDC_CHECK_ALL, OnCheckAll)
END_MESSAGE_MAP()

CCheckItDlg::CCheckItDlg(UINT templateId, const CStringArray* items, LPCTSTR caption, CWnd* parent)
      : CSizingDialog(templateId, parent), m_caption(caption ? caption : L"") {
    if (items) m_items.Copy(*items);
}

void CCheckItDlg::DoDataExchange(CDataExchange* pDX) {
    CSizingDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_CHECK_LIST, m_checkList);
    if (!pDX->m_bSaveAndValidate) {
        if (!m_caption.IsEmpty()) SetWindowText(m_caption);
        if (!m_message.IsEmpty()) SetDlgItemText(IDC_MESSAGE, m_message);
        m_checkList.ResetContent();
        for (INT_PTR i = 0; i < m_items.GetSize(); ++i) {
            const int index = m_checkList.AddItem(m_items[i]);
            if (index >= 0) m_checkList.SetCheck(index, m_initialCheck);
        }
        if (m_checkList.GetAdjustWidth()) m_checkList.AdjustWidth();
        // The check-all box starts as the entries do.
        if (GetDlgItem(IDC_CHECK_ALL)) CheckDlgButton(IDC_CHECK_ALL, m_initialCheck == 1 ? BST_CHECKED : BST_UNCHECKED);
        return;
    }
    m_result.RemoveAll();
    for (int i = 0; i < m_checkList.GetCount(); ++i)
        if (m_checkList.GetCheck(i) == 1) m_result.Add(static_cast<UINT>(i));
}

void CCheckItDlg::OnSearchChange() {
    CString search;
    GetDlgItemText(IDC_SEARCH, search);
    search.MakeLower();
    int first = -1;
    for (int i = 0; i < m_checkList.GetCount(); ++i) {
        CString text;
        m_checkList.GetItemText(i, text);
        text.MakeLower();
        const bool match = !search.IsEmpty() && text.Find(search) >= 0;
        m_checkList.SetSel(i, match ? TRUE : FALSE);
        if (match && first < 0) first = i;
    }
    if (first >= 0) m_checkList.SetTopIndex(first);
}

void CCheckItDlg::OnCheckAll() {
    const int check = IsDlgButtonChecked(IDC_CHECK_ALL) == BST_CHECKED ? 1 : 0;
    for (int i = 0; i < m_checkList.GetCount(); ++i) m_checkList.SetCheck(i, check);
}

BOOL CCheckItDlg::AddResizeControls(CResizeObject* manager) {
    if (!manager) return FALSE;
    if (CWnd* list = GetDlgItem(IDC_CHECK_LIST)) manager->AddControl(list, kStretchRightBottom);
    for (int id : {IDOK, IDCANCEL})
        if (CWnd* button = GetDlgItem(id)) manager->AddControl(button, kMoveWithBottom);
    return TRUE;
}
