#include "ledgerlane/config/filterdlgs.h"

#include "framework/data/dbconnection.h"
#include "ledgerlane/config/queryresultdlg.h"

IMPLEMENT_DYNAMIC(CDlgEnterTestParam, CDialog)
IMPLEMENT_DYNAMIC(CDlgFilterRows, CDialog)

CDlgEnterTestParam::CDlgEnterTestParam(CWnd* parent) : CDialog(IDD, parent) {}

BOOL CDlgEnterTestParam::OnInitDialog() {
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_NAME, m_name);
    return TRUE;
}

void CDlgEnterTestParam::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_VALUE, m_value);
}

CDlgFilterRows::CDlgFilterRows(LPCTSTR table, CDBConnection* connection, CWnd* page)
    : CDialog(IDD, page), m_connection(connection), m_table(table ? table : L"") {
    m_nIDHelp = HELP_ID;
    if (!m_connection) return;
    CString login, userName;
    m_connection->GetDatabaseUser(login, userName);
    m_params.SetParams(login, userName, m_connection->GetOutlookUserInfo(), m_connection->GetFolderInfo());
}

CDlgFilterRows::~CDlgFilterRows() { SetFolder(nullptr); }

void CDlgFilterRows::SetFolder(IDispatch* folder) {
    if (folder) folder->AddRef();
    if (m_folder) m_folder->Release();
    m_folder = folder;
}

void CDlgFilterRows::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_CBString(pDX, IDC_PARAMETER, m_parameter);
    DDX_Text(pDX, IDC_FILTER, m_filter);
    DDX_Check(pDX, IDC_IGNORE_UPDATE, m_ignoreUpdate);
    DDX_Check(pDX, IDC_IGNORE_DELETE, m_ignoreDelete);
}

BOOL CDlgFilterRows::OnInitDialog() {
    CDialog::OnInitDialog();
    if (CWnd* combo = GetDlgItem(IDC_PARAMETER)) {
        CStringArray names;
        m_params.GetParamNames(names, nullptr, FALSE);
        for (INT_PTR i = 0; i < names.GetSize(); ++i)
            combo->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(names[i].GetString()));
    }
    UpdatePreview();
    return TRUE;
}

CString CDlgFilterRows::BuildPreview(const CString& filter) const {
    CString table = m_table;
    if (m_connection) m_connection->GetQuotedTableName(table, m_table);
    CString statement;
    statement.Format(L"select * from %s where %s", table.GetString(), filter.GetString());
    m_params.Replace(statement, m_connection && m_connection->UsesBackslashEscapes());
    return statement;
}

void CDlgFilterRows::UpdatePreview() {
    UpdateData(TRUE);
    SetDlgItemText(IDC_PREVIEW, BuildPreview(m_filter));
}

void CDlgFilterRows::UpdateParamValue(BOOL fromSelection) {
    CString text;
    CWnd* combo = GetDlgItem(IDC_PARAMETER);
    if (!combo) return;
    const int selected = static_cast<int>(combo->SendMessage(CB_GETCURSEL));
    if (fromSelection && selected >= 0) {
        const int length = static_cast<int>(combo->SendMessage(CB_GETLBTEXTLEN, selected));
        std::wstring buffer(static_cast<std::size_t>(length > 0 ? length : 0) + 1, L'\0');
        combo->SendMessage(CB_GETLBTEXT, selected, reinterpret_cast<LPARAM>(buffer.data()));
        text = buffer.c_str();
    } else {
        combo->GetWindowText(text);
    }
    m_parameter = text;
    // A placeholder's value as it is (the map keeps it with "'" doubled for statements).
    CString value;
    if (m_params.GetParams().Lookup(text, value))
        value.Replace(L"''", L"'");
    else
        value = text;
    SetDlgItemText(IDC_PARAM_VALUE, value);
}

void CDlgFilterRows::OnInsert() {
    UpdateData(TRUE);
    const CString quoted = L"'" + m_parameter + L"'";
    if (CWnd* edit = GetDlgItem(IDC_FILTER))
        edit->SendMessage(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(quoted.GetString()));
}

CString CDlgFilterRows::TestStatementOf(const CString& filter) const {
    CString statement = BuildPreview(filter);
    // Without a filter only the keyword at the end goes: a table name may hold " where ".
    static const CString keyword = L" where ";
    if (filter.IsEmpty() && statement.Right(keyword.GetLength()) == keyword)
        statement = statement.Left(statement.GetLength() - keyword.GetLength());
    return statement;
}

void CDlgFilterRows::OnTestQuery() {
    UpdatePreview();
    const CString statement = TestStatementOf(m_filter);
    CQueyResultDlg result(this);
    result.ShowQuery(m_connection, statement);
}

BOOL CDlgFilterRows::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    if (id == IDC_INSERT && code == BN_CLICKED) {
        OnInsert();
        return TRUE;
    }
    if (id == IDC_TEST && code == BN_CLICKED) {
        OnTestQuery();
        return TRUE;
    }
    if (id == IDC_FILTER && code == EN_CHANGE) {
        UpdatePreview();
        return TRUE;
    }
    if (id == IDC_PARAMETER && (code == CBN_SELCHANGE || code == CBN_EDITCHANGE)) {
        UpdateParamValue(code == CBN_SELCHANGE);
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}
