#include "ledgerlane/config/queryresultdlg.h"

#include "framework/core/superapp.h"
#include "framework/views/resizeobject.h"

IMPLEMENT_DYNAMIC(CQueyResultDlg, CSizingDialog)

CQueyResultDlg::CQueyResultDlg(CWnd* parent) : CSizingDialog(IDD, parent) { m_nIDHelp = HELP_ID; }

BOOL CQueyResultDlg::ShowQuery(CDBConnection* connection, const CString& statement) {
    if (!connection || statement.IsEmpty()) return FALSE;
    m_statement = statement;
    if (connection->TestQuery(statement, kMaxRows, m_rows, &m_columnNames) != S_OK) return FALSE;
    DoModal();
    return TRUE;
}

BOOL CQueyResultDlg::OnInitDialog() {
    m_grid.SubclassDlgItem(IDC_ROWS, this);
    CSizingDialog::OnInitDialog();
    SetDlgItemText(IDC_STATEMENT, m_statement);
    m_grid.InitListStyles();
    m_grid.SetFullRowSelection(TRUE);
    CStringArray names;
    names.Copy(m_columnNames);
    if (names.IsEmpty()) names.Add(CString());
    m_grid.SetColumns(names);
    m_grid.LockRedraw();
    if (m_rows.IsEmpty()) {
        CString none;
        if (CSuperApp* app = GetSuperApp()) app->LoadMessageText(none, IDS_NO_DATA);
        m_grid.AddItem(none, 0);
    }
    for (INT_PTR row = 0; row < m_rows.GetSize(); ++row) m_grid.AddItemColumns(m_rows[row]);
    for (INT_PTR column = 0; column < names.GetSize(); ++column)
        m_grid.CListCtrl::SetColumnWidth(static_cast<int>(column), LVSCW_AUTOSIZE_USEHEADER);
    m_grid.UnlockRedraw();
    return TRUE;
}

BOOL CQueyResultDlg::AddResizeControls(CResizeObject* manager) {
    if (!manager) return FALSE;
    manager->AddControl(GetDlgItem(IDC_STATEMENT), CResizeObject::kRight);
    manager->AddControl(&m_grid, CResizeObject::kRight | CResizeObject::kBottom);
    manager->AddControl(GetDlgItem(IDOK), CResizeObject::kKeepSize | CResizeObject::kRight | CResizeObject::kBottom);
    return TRUE;
}
