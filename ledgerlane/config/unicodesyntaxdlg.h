// The Unicode literal syntax of a folder link: the text put before and after a quoted string
// literal for Unicode columns ("UnicodePrefix", "UnicodePostfix").
//
// UnicodeLiteralExample(prefix, postfix): the prefix, "'", string 61977 "Hello", "'" and the
// postfix (N'Hello' for the prefix N).
//
// CUnicodeSyntaxDlg (template 245 "Unicode syntax", help 999): edit 347 the prefix, edit 348
// the postfix, label 349 the example, refreshed at every change of either edit.
#pragma once

#include "afx/dialog.h"

#define IDS_UNICODE_HELLO 61977u  // "Hello"

CString UnicodeLiteralExample(const CString& prefix, const CString& postfix);

class CUnicodeSyntaxDlg : public CDialog {
    DECLARE_DYNAMIC(CUnicodeSyntaxDlg)
public:
    enum : UINT { IDD = 245, IDC_PREFIX = 347, IDC_POSTFIX = 348, IDC_EXAMPLE = 349, HELP_ID = 999 };
    explicit CUnicodeSyntaxDlg(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

    CString m_prefix;
    CString m_postfix;

protected:
    void OnTextChange();

    DECLARE_MESSAGE_MAP()
};
