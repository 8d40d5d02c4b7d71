// The conversion dialogs of a column link that need no grid (the date format and value list
// dialogs wait for the edit grid):
// - CDBArraySepDialog (template 234 "Set array separator", help 441): edit 304 holds the
//   separator of an Outlook string array. EditArraySeparator(column, parent): the edit starts
//   with the column's conversion without the UTC marker; OK stores the edited text unchanged
//   (empty stands for ","); TRUE on OK. FALSE without a column or on Cancel, the column as it
//   was.
// - CDlgSmtpConvert (template 254 "Email conversion (MS Exchange Only)", help 1000): check box
//   385 "Try convert to SMTP format". EditSmtpConversion(column, parent): the box starts checked
//   when the conversion (without marker) is exactly "SMTP"; OK stores "SMTP" when checked, else
//   the empty text; TRUE on OK, FALSE without a column or on Cancel.
#pragma once

#include "afx/dialog.h"
#include "base/collections.h"

class CDBFieldLink;
class COutlookFieldLink;

class CDBArraySepDialog : public CDialog {
    DECLARE_DYNAMIC(CDBArraySepDialog)
public:
    enum : UINT { IDD = 234, IDC_SEPARATOR = 304, HELP_ID = 441 };
    explicit CDBArraySepDialog(CWnd* parent = nullptr);
    void DoDataExchange(CDataExchange* pDX) override;

    CString m_separator;
};

class CDlgSmtpConvert : public CDialog {
    DECLARE_DYNAMIC(CDlgSmtpConvert)
public:
    enum : UINT { IDD = 254, IDC_CONVERT = 385, HELP_ID = 1000 };
    explicit CDlgSmtpConvert(CWnd* parent = nullptr);
    void DoDataExchange(CDataExchange* pDX) override;

    BOOL m_convert = FALSE;
};

BOOL EditArraySeparator(CDBFieldLink* column, CWnd* parent);
BOOL EditValueList(CDBFieldLink* column, COutlookFieldLink* field, BOOL yesNo, const CStringArray& samples,
                   CWnd* parent);
BOOL EditDateConversion(CDBFieldLink* column, int kind, CWnd* parent);
BOOL EditSmtpConversion(CDBFieldLink* column, CWnd* parent);
