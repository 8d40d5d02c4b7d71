#include "ledgerlane/config/sqlproppage.h"

#include <cwctype>

#include "framework/core/superapp.h"
#include "framework/data/dbconnection.h"
#include "framework/views/resizeobject.h"
#include "ledgerlane/config/filterdlgs.h"
#include "ledgerlane/config/queryresultdlg.h"

IMPLEMENT_DYNAMIC(CSQLPropPage, CSizingPage)
IMPLEMENT_DYNAMIC(CDBDetectionPropPage, CSQLPropPage)

BOOL CDynWhereParamEx::SetParams(LPCTSTR dbLoginUser, LPCTSTR dbUserName, const COutlookUserInfo* outlookUser,
                                 const CExchangeFolderInfo* folder) {
    const BOOL result = CDynWhereParam::SetParams(dbLoginUser, dbUserName, outlookUser, folder);
    CString value;
    if (!m_params.Lookup(kDetectTranNr, value)) SetParam(kDetectTranNr, CString());
    return result;
}

CSQLPropPage::CSQLPropPage(UINT templateId, UINT captionId) : CSizingPage(templateId, captionId) {}

void CSQLPropPage::SetConnection(CDBConnection* connection) {
    m_connection = connection;
    if (!m_connection) return;
    CString login, userName;
    m_connection->GetDatabaseUser(login, userName);
    m_params.SetParams(login, userName, m_connection->GetOutlookUserInfo(), m_connection->GetFolderInfo());
}

BOOL CSQLPropPage::InsertParameters(UINT editId, const CStringArray& parameters) {
    CWnd* edit = GetDlgItem(editId);
    if (!edit) return FALSE;
    if (parameters.IsEmpty()) {
        if (CSuperApp* app = GetSuperApp()) app->ShowErrorById(IDS_NO_PARAMETERS);
        return FALSE;
    }
    CString joined;
    for (INT_PTR i = 0; i < parameters.GetSize(); ++i) joined += (i ? L"," : L"") + parameters[i];
    edit->SendMessage(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(joined.GetString()));
    SetModified(TRUE);
    return TRUE;
}

BOOL CSQLPropPage::TestStatement(UINT editId) {
    CString statement;
    GetDlgItemText(editId, statement);
    CString trimmed = statement;
    trimmed.Trim();
    if (trimmed.IsEmpty()) {
        if (CSuperApp* app = GetSuperApp()) app->ShowError(kNoStatementText);
        return FALSE;
    }
    if (statement.Find(CDynWhereParamEx::kDetectTranNr) >= 0) {
        CDlgEnterTestParam ask(this);
        ask.m_name = CDynWhereParamEx::kDetectTranNr;
        if (ask.DoModal() != IDOK) return FALSE;
        m_params.SetTestValue(ask.m_value);
    }
    m_params.Replace(statement, m_connection && m_connection->UsesBackslashEscapes());
    CQueyResultDlg result(this);
    return result.ShowQuery(m_connection, statement);
}

// ---- change detection ----------------------------------------------------------------------

CDBDetectionPropPage::CDBDetectionPropPage() : CSQLPropPage(IDD) {
    m_nIDHelp = HELP_ID;
    m_intervalEdit.SetRange(0, 2147483647.0);
}

void CDBDetectionPropPage::DoDataExchange(CDataExchange* pDX) {
    CSQLPropPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_INTERVAL, m_intervalEdit);
    DDX_Check(pDX, IDC_ENABLE, m_enabled);
    if (pDX->m_bSaveAndValidate) {
        // Only a number inside the range is taken over; the text before stays otherwise.
        double value = 0;
        if (m_intervalEdit.GetNumber(&value) && value >= 0 && value <= 2147483647.0) {
            m_interval.Format(L"%.0f", value);
        }
    } else {
        m_intervalEdit.SetValueText(m_interval);
    }
    DDX_Text(pDX, IDC_DETECTION_SQL, m_detectionSql);
    DDX_Text(pDX, IDC_PROCESSED_SQL, m_processedSql);
}

BOOL CDBDetectionPropPage::OnInitDialog() {
    CSQLPropPage::OnInitDialog();
    m_intervalEdit.SendMessage(WM_INITIALUPDATE);  // the spin buttons
    UpdateControls();
    return TRUE;
}

void CDBDetectionPropPage::UpdateControls() {
    for (UINT id : {IDC_INSERT_DETECTION, IDC_INSERT_PROCESSED, IDC_INTERVAL, IDC_DETECTION_SQL, IDC_PROCESSED_SQL,
                    IDC_TEST_DETECTION, IDC_TEST_PROCESSED}) {
        CWnd* control = GetDlgItem(id);
        if (!control) continue;
        if (!m_enabled && ::GetFocus() == control->GetSafeHwnd()) SendMessage(WM_NEXTDLGCTL);
        control->EnableWindow(m_enabled);
    }
}

BOOL CDBDetectionPropPage::OnKillActive() {
    if (!UpdateData(TRUE)) return FALSE;
    CString blankless;
    for (int i = 0; i < m_detectionSql.GetLength(); ++i)
        if (!std::iswspace(m_detectionSql[i])) blankless += m_detectionSql[i];
    if (m_enabled && blankless.IsEmpty()) {
        if (CSuperApp* app = GetSuperApp()) app->ShowError(kEmptyStatementText);
        return FALSE;
    }
    return CSQLPropPage::OnKillActive();
}

BOOL CDBDetectionPropPage::AddResizeControls(CResizeObject* manager) {
    if (!manager) return FALSE;
    for (UINT id : {IDC_DETECTION_GROUP, IDC_PROCESSED_GROUP, IDC_DETECTION_SQL, IDC_PROCESSED_SQL})
        manager->AddControl(GetDlgItem(id), 0x3E);
    for (UINT id : {IDC_TEST_DETECTION, IDC_TEST_PROCESSED}) manager->AddControl(GetDlgItem(id), 0x27);
    for (UINT id : {IDC_DETECTION_LABEL, IDC_PROCESSED_LABEL, IDC_INSERT_DETECTION, IDC_INSERT_PROCESSED})
        manager->AddControl(GetDlgItem(id), 0x23);
    return TRUE;
}

BOOL CDBDetectionPropPage::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case IDC_ENABLE:
            UpdateData(TRUE);
            UpdateControls();
            SetModified(TRUE);
            return TRUE;
        case IDC_INSERT_DETECTION: {
            CStringArray names;
            m_params.GetParamNames(names, CDynWhereParamEx::kDetectTranNr, TRUE);
            InsertParameters(IDC_DETECTION_SQL, names);
            return TRUE;
        }
        case IDC_INSERT_PROCESSED: {
            CStringArray names;
            m_params.GetParamNames(names, nullptr, TRUE);
            InsertParameters(IDC_PROCESSED_SQL, names);
            return TRUE;
        }
        case IDC_TEST_DETECTION: TestStatement(IDC_DETECTION_SQL); return TRUE;
        case IDC_TEST_PROCESSED: TestStatement(IDC_PROCESSED_SQL); return TRUE;
        default: break;
        }
    }
    return CSQLPropPage::OnCommand(wParam, lParam);
}
