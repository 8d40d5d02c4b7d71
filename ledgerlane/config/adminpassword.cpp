#include "ledgerlane/config/adminpassword.h"

#include "framework/core/superapp.h"
#include "ledgerlane/config/configpassword.h"

IMPLEMENT_DYNAMIC(CDlgAdminPassword, CDialog)
IMPLEMENT_DYNAMIC(CCreateAdminPasswordDlg, CDialog)

namespace {

void ShowPasswordMessage(UINT id) {
    if (CSuperApp* app = GetSuperApp()) app->ShowErrorById(id);
}

// S_OK when `entered` is the configuration password; a wrong entry or a stored value that
// cannot be checked has been shown.
bool AcceptsConfigPassword(LPCTSTR entered, UINT invalidId) {
    BOOL componentMissing = FALSE;
    const HRESULT hr = CheckConfigPassword(entered, &componentMissing);
    if (hr == S_OK) return true;
    if (FAILED(hr)) ShowConfigPasswordError(hr, componentMissing);
    else ShowPasswordMessage(invalidId);
    return false;
}

}  // namespace

CDlgAdminPassword::CDlgAdminPassword(CWnd* parent) : CDialog(IDD, parent) { m_nIDHelp = HELP_ID; }

void CDlgAdminPassword::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_PASSWORD, m_password);
}

void CDlgAdminPassword::OnOK() {
    if (!UpdateData(TRUE)) return;
    if (AcceptsConfigPassword(m_password, IDS_INVALID_PASSWORD)) EndDialog(IDOK);
}

CCreateAdminPasswordDlg::CCreateAdminPasswordDlg(CWnd* parent) : CDialog(IDD, parent) {}

void CCreateAdminPasswordDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_OLD_PASSWORD, m_oldPassword);
    DDX_Text(pDX, IDC_NEW_PASSWORD, m_newPassword);
    DDX_Text(pDX, IDC_CONFIRM_PASSWORD, m_confirmPassword);
}

BOOL CCreateAdminPasswordDlg::CheckAndStorePassword() {
    if (!UpdateData(TRUE)) return FALSE;
    if (!AcceptsConfigPassword(m_oldPassword, IDS_INVALID_PASSWORD)) return FALSE;
    if (m_newPassword != m_confirmPassword) {
        ShowPasswordMessage(IDS_CONFIRM_MISMATCH);
        return FALSE;
    }
    const HRESULT hr = StoreConfigPassword(m_newPassword);
    if (FAILED(hr)) {
        ShowConfigPasswordError(hr, FALSE);
        return FALSE;
    }
    return TRUE;
}

void CCreateAdminPasswordDlg::OnOK() {
    if (CheckAndStorePassword()) EndDialog(IDOK);
}
