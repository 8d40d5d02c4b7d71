// The two dialogs of the configuration password (configpassword.h keeps the password).
//
// CDlgAdminPassword (template 224 "Orvantis Setup password", help 555): edit 263 takes the
// password. OK closes the dialog only when the entry is the configuration password; a wrong
// entry shows 57355 "Invalid Password" and the dialog stays open with the text. A stored
// password that cannot be checked accepts no entry: its error is shown and the dialog stays.
//
// CCreateAdminPasswordDlg (template 225 "Create password for the configuration options"):
// edits 266 "Old Password", 264 "New Password" and 265 "Confirm new Password".
// CheckAndStorePassword (the OK button) checks the old password (without a stored password
// only an empty one is right: 57355 "Invalid Password"; one that cannot be checked shows its
// error), then that new and confirmation are the same (57356), then stores the new password
// (empty: the protection is removed). Each failure is shown and answers FALSE: the dialog
// stays open and the stored value is as it was. TRUE closes the dialog with IDOK. Cancel
// changes nothing.
#pragma once

#include "afx/dialog.h"

class CDlgAdminPassword : public CDialog {
    DECLARE_DYNAMIC(CDlgAdminPassword)
public:
    enum : UINT { IDD = 224, IDC_PASSWORD = 263, IDS_INVALID_PASSWORD = 57355, HELP_ID = 555 };
    explicit CDlgAdminPassword(CWnd* parent);

    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

    CString m_password;
};

class CCreateAdminPasswordDlg : public CDialog {
    DECLARE_DYNAMIC(CCreateAdminPasswordDlg)
public:
    enum : UINT {
        IDD = 225,
        IDC_NEW_PASSWORD = 264,
        IDC_CONFIRM_PASSWORD = 265,
        IDC_OLD_PASSWORD = 266,
        IDS_INVALID_PASSWORD = 57355,
        IDS_CONFIRM_MISMATCH = 57356,
    };
    explicit CCreateAdminPasswordDlg(CWnd* parent);

    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    BOOL CheckAndStorePassword();

    CString m_oldPassword;
    CString m_newPassword;
    CString m_confirmPassword;
};
