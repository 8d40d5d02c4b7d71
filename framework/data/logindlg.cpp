#include "framework/data/logindlg.h"

#include "afx/cmdtarget.h"
#include "framework/core/superapp.h"
#include "framework/data/odbcobject.h"
#include "framework/data/sqlobject.h"

IMPLEMENT_DYNAMIC(CLoginDlg, CDialogView)
IMPLEMENT_DYNAMIC(CODBCLoginDlg, CLoginDlg)

namespace {

constexpr int kLoginTimeout = 30;

CSQLObject* FindConnection(const CString& name) {
    CSuperApp* app = GetSuperApp();
    return app ? app->FindConnection(name) : nullptr;
}

void ShowErrorById(UINT id) {
    if (CSuperApp* app = GetSuperApp()) app->ShowErrorById(id);
}

void WriteLogin(const CString& section, const CString& user, LPCTSTR dataSource) {
    if (CSuperApp* app = GetSuperApp()) app->WriteLoginProfile(section, user, dataSource);
}

}  // namespace

// ---- CLoginDlg ------------------------------------------------------------------------------

CLoginDlg::CLoginDlg(UINT templateId, LPCTSTR connectionName, CWnd* parent)
    : CDialogView(templateId, parent), m_connectionName(connectionName ? connectionName : L"") {}

CLoginDlg::~CLoginDlg() { ForgetPassword(); }

void CLoginDlg::ForgetPassword() {
    for (int i = 0; i < m_password.GetLength(); ++i) m_password.SetAt(i, L'\0');
    m_password.Empty();
}

BOOL CLoginDlg::OnInitDialog() { return CDialogView::OnInitDialog(); }

void CLoginDlg::OnOK() {
    CSQLObject* sqlObject = FindConnection(m_connectionName);
    if (!sqlObject) return;
    if (!GetDlgItem(IDC_USER) || !GetDlgItem(IDC_PASSWORD)) {
        EndDialog(IDCANCEL);
        return;
    }
    BOOL loggedIn = FALSE;
    {
        [[maybe_unused]] CWaitCursor wait;
        GetDlgItemText(IDC_USER, m_userName);
        GetDlgItemText(IDC_PASSWORD, m_password);
        loggedIn = Login(sqlObject);
        ForgetPassword();
    }
    if (loggedIn) EndDialog(IDOK);
}

void CLoginDlg::ShowVersionError(const CString& current, const CString* currentDriver, const CString& needed) {
    CSuperApp* app = GetSuperApp();
    if (!app) return;
    CString text;
    if (!app->LoadMessageText(text, IDS_WRONG_ODBC_VERSION)) {
        app->ShowErrorById(IDS_WRONG_ODBC_VERSION);
        return;
    }
    text.Replace(L"%CurrentVersion%", current);
    if (currentDriver) text.Replace(L"%CurrentDriverVersion%", *currentDriver);
    text.Replace(L"%NeededVersion%", needed);
    app->ShowError(text);
}

BOOL CLoginDlg::Login(CSQLObject* sqlObject) {
    if (!sqlObject) return FALSE;
    if (!sqlObject->ConnectDefault(m_userName, m_password)) {
        ShowErrorById(IDS_LOGIN_FAILED);
        return FALSE;
    }
    CString current, needed;
    if (sqlObject->CheckDriverVersion(&current, &needed)) {
        WriteLogin(m_connectionName, m_userName, nullptr);
        return TRUE;
    }
    ShowVersionError(current, nullptr, needed);
    sqlObject->Disconnect();
    return FALSE;
}

// ---- CODBCLoginDlg --------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CODBCLoginDlg, CLoginDlg)
ON_CONTROL(CBN_DROPDOWN, IDC_DATASOURCE, OnDataSourcesDropDown)
END_MESSAGE_MAP()

CODBCLoginDlg::CODBCLoginDlg(LPCTSTR connectionName, CWnd* parent) : CLoginDlg(IDD, connectionName, parent) {
    if (CSuperApp* app = GetSuperApp()) app->ReadLoginProfile(m_connectionName, m_userName, &m_dataSource);
}

INT_PTR CODBCLoginDlg::DoModal() { return CLoginDlg::DoModal(); }

BOOL CODBCLoginDlg::OnInitDialog() {
    if (GetDlgItem(IDC_DATASOURCE)) m_dataSources.SubclassControl(IDC_DATASOURCE, this);
    FillDataSources();
    CLoginDlg::OnInitDialog();
    if (m_userName.IsEmpty()) return TRUE;
    SetDlgItemText(IDC_USER, m_userName);
    if (CWnd* password = GetDlgItem(IDC_PASSWORD)) GotoDlgCtrl(password);
    return FALSE;
}

void CODBCLoginDlg::OnDataSourcesDropDown() { FillDataSources(); }

void CODBCLoginDlg::FillDataSources() {
    [[maybe_unused]] CWaitCursor wait;
    if (!m_dataSources.GetSafeHwnd()) return;
    auto* odbc = dynamic_cast<CODBCObject*>(FindConnection(m_connectionName));
    if (!odbc) return;
    CString keep;
    if (!m_dataSources.GetLBText(m_dataSources.GetCurSel(), keep)) keep = m_dataSource;
    m_dataSources.ResetContent();
    CString name;
    for (int direction = SQL_FETCH_FIRST; odbc->GetDataSourceEntry(direction, name, nullptr);
         direction = SQL_FETCH_NEXT)
        m_dataSources.AddString(name);
    if (!keep.IsEmpty()) m_dataSources.SelectString(-1, keep);
}

BOOL CODBCLoginDlg::Login(CSQLObject* sqlObject) {
    auto* odbc = dynamic_cast<CODBCObject*>(sqlObject);
    if (!odbc) return CLoginDlg::Login(sqlObject);
    CString selected;
    if (m_dataSources.GetLBText(m_dataSources.GetCurSel(), selected)) m_dataSource = selected;
    CString database;
    ReadOdbcIniValue(m_dataSource, L"Database", database);
    if (!odbc->ConnectDataSource(m_dataSource, m_userName, m_password, database, kLoginTimeout, FALSE, nullptr,
                                 FALSE)) {
        ShowErrorById(IDS_LOGIN_FAILED);
        return FALSE;
    }
    CString driverVersion, managerVersion, needed;
    if (odbc->CheckOdbcVersion(driverVersion, &managerVersion, &needed)) {
        if (m_userName.IsEmpty()) m_userName = odbc->GetLogin();
        WriteLogin(m_connectionName, m_userName, m_dataSource);
        return TRUE;
    }
    ShowVersionError(managerVersion, &driverVersion, needed);
    odbc->Disconnect();
    return FALSE;
}
