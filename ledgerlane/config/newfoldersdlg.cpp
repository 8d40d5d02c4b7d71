#include "ledgerlane/config/newfoldersdlg.h"

#include "framework/data/dbconnection.h"
#include "framework/views/stringarrayex.h"

IMPLEMENT_DYNAMIC(CDlgNewFolders, CDialog)

BEGIN_MESSAGE_MAP(CDlgNewFolders, CDialog)
ON_EN_CHANGE(CDlgNewFolders::IDC_NAME, OnNameChange)
END_MESSAGE_MAP()

CDlgNewFolders::CDlgNewFolders(CWnd* parent) : CDialog(IDD, parent) {}

void CDlgNewFolders::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_NAME, m_name);
}

BOOL CDlgNewFolders::OnInitDialog() {
    m_types.SubclassControl(IDC_TYPE, this);
    CDialog::OnInitDialog();
    CStringArrayEx parts;
    if (parts.Split(LoadLinkText(IDS_NEW_FOLDER_TYPES), L"\t")) {
        for (INT_PTR i = 0; i + 1 < parts.GetSize(); i += 2) {
            const int code = parts.GetAtInt(i + 1);
            const int entry = m_types.AddItem(parts[i], static_cast<DWORD_PTR>(code));
            if (code == m_folderType) m_types.SetCurSel(entry);
        }
    }
    if (m_types.GetCurSel() < 0 && m_types.GetCount() > 0) m_types.SetCurSel(0);
    UpdateData(TRUE);
    EnableOk();
    return TRUE;
}

void CDlgNewFolders::EnableOk() {
    if (CWnd* ok = GetDlgItem(IDOK)) ok->EnableWindow(!m_name.IsEmpty());
}

void CDlgNewFolders::OnNameChange() {
    UpdateData(TRUE);
    EnableOk();
}

void CDlgNewFolders::OnOK() {
    const int selected = m_types.GetCurSel();
    DWORD_PTR code = 0;
    if (selected >= 0 && m_types.GetItemData(selected, &code)) m_folderType = static_cast<int>(code);
    CDialog::OnOK();
}
