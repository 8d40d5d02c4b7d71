#include "ledgerlane/config/conversiondlgs.h"

#include "framework/outlook/dbfieldlink.h"
#include "ledgerlane/config/conversiontext.h"

IMPLEMENT_DYNAMIC(CDBArraySepDialog, CDialog)
IMPLEMENT_DYNAMIC(CDlgSmtpConvert, CDialog)

CDBArraySepDialog::CDBArraySepDialog(CWnd* parent) : CDialog(IDD, parent) { m_nIDHelp = HELP_ID; }

void CDBArraySepDialog::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_SEPARATOR, m_separator);
}

CDlgSmtpConvert::CDlgSmtpConvert(CWnd* parent) : CDialog(IDD, parent) { m_nIDHelp = HELP_ID; }

void CDlgSmtpConvert::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    int checked = m_convert ? 1 : 0;
    DDX_Check(pDX, IDC_CONVERT, checked);
    m_convert = checked == 1;
}

BOOL EditArraySeparator(CDBFieldLink* column, CWnd* parent) {
    if (!column) return FALSE;
    CDBArraySepDialog dialog(parent);
    dialog.m_separator = column->GetConversion(FALSE);
    if (dialog.DoModal() != IDOK) return FALSE;
    column->SetConversion(dialog.m_separator);
    return TRUE;
}

BOOL EditSmtpConversion(CDBFieldLink* column, CWnd* parent) {
    if (!column) return FALSE;
    CDlgSmtpConvert dialog(parent);
    dialog.m_convert = IsSmtpConversion(column->GetConversion(FALSE));
    if (dialog.DoModal() != IDOK) return FALSE;
    column->SetConversion(MakeSmtpConversion(dialog.m_convert != FALSE));
    return TRUE;
}

BOOL EditValueList(CDBFieldLink*, COutlookFieldLink*, BOOL, const CStringArray&, CWnd*) { return FALSE; }

BOOL EditDateConversion(CDBFieldLink*, int, CWnd*) { return FALSE; }
