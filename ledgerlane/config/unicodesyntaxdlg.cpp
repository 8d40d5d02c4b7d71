#include "ledgerlane/config/unicodesyntaxdlg.h"

#include "framework/data/dbconnection.h"

IMPLEMENT_DYNAMIC(CUnicodeSyntaxDlg, CDialog)

BEGIN_MESSAGE_MAP(CUnicodeSyntaxDlg, CDialog)
ON_EN_CHANGE(CUnicodeSyntaxDlg::IDC_PREFIX, OnTextChange)
ON_EN_CHANGE(CUnicodeSyntaxDlg::IDC_POSTFIX, OnTextChange)
END_MESSAGE_MAP()

CString UnicodeLiteralExample(const CString& prefix, const CString& postfix) {
    return prefix + L"'" + LoadLinkText(IDS_UNICODE_HELLO) + L"'" + postfix;
}

CUnicodeSyntaxDlg::CUnicodeSyntaxDlg(CWnd* parent) : CDialog(IDD, parent) { m_nIDHelp = HELP_ID; }

void CUnicodeSyntaxDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_PREFIX, m_prefix);
    DDX_Text(pDX, IDC_POSTFIX, m_postfix);
}

BOOL CUnicodeSyntaxDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    OnTextChange();
    return TRUE;
}

void CUnicodeSyntaxDlg::OnTextChange() {
    CString prefix, postfix;
    GetDlgItemText(IDC_PREFIX, prefix);
    GetDlgItemText(IDC_POSTFIX, postfix);
    SetDlgItemText(IDC_EXAMPLE, UnicodeLiteralExample(prefix, postfix));
}
