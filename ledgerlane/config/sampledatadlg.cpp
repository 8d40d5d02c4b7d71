#include "ledgerlane/config/sampledatadlg.h"

#include "framework/core/superapp.h"
#include "framework/data/dbconnection.h"
#include "framework/views/resizeobject.h"

IMPLEMENT_DYNAMIC(CSampleDataDlg, CSizingDialog)

CSampleDataDlg::CSampleDataDlg() : CSizingDialog(IDD, nullptr) { m_nIDHelp = HELP_ID; }

BOOL CSampleDataDlg::CreateFor(CWnd* owner) {
    m_owner = owner;
    return CDialog::Create(IDD, owner);
}

BOOL CSampleDataDlg::OnInitDialog() {
    m_values.SubclassDlgItem(IDC_VALUES, this);
    CSizingDialog::OnInitDialog();
    GetWindowText(m_title);
    CString header;
    if (CSuperApp* app = GetSuperApp()) app->LoadMessageText(header, IDS_VALUES_HEADER);
    m_values.SetColumnsText(header);
    return TRUE;
}

BOOL CSampleDataDlg::AddResizeControls(CResizeObject* manager) {
    return manager && manager->AddControl(&m_values, 0x24);  // stretched to the right and bottom
}

void CSampleDataDlg::OnCancel() {
    ShowWindow(SW_HIDE);
    if (m_owner && m_owner->GetSafeHwnd()) m_owner->PostMessage(kValuesWindowMessage, 0, 0);
}

void CSampleDataDlg::ShowValues(const CString& column, const CRowsArray& rows) {
    SetWindowText(m_title + L":" + column);
    m_values.ResetContent();
    for (INT_PTR i = 0; i < rows.GetSize(); ++i) {
        CStringArray cells;
        cells.Add(rows[i].IsEmpty() ? CString() : rows[i][0]);
        m_values.AddItemColumns(cells);
    }
}

void CSampleDataDlg::ClearValues() {
    m_values.ResetContent();
    SetWindowText(m_title);
}
