// The login dialog of a named connection (CSuperApp::ShowLoginDialog shows the one the
// object factory makes: CObjectFactory::CreateLoginDialog).
//
// CLoginDlg (template given by the derived dialog) logs the application's connection of
// its name (CSuperApp::FindConnection) in:
// - OK: no such connection: nothing happens, the dialog stays open. With the user edit 3034
//   and the password edit 3036 present, their texts are read and Login runs; the dialog
//   ends with IDOK when it succeeds, else stays open for another try. Without one of the
//   edits the dialog is cancelled.
// - Login(SQL object): ConnectDefault(user, password) (no data source); failure: error box
//   3008 "Cannot login. Check username and password!" and FALSE. Then the object's driver
//   version check: passed: "USER" is remembered (CSuperApp::WriteLoginProfile, section =
//   connection name) and TRUE; failed: text 3044 with "%CurrentVersion%" and
//   "%NeededVersion%" filled in an error box (error box of id 3044 when the text is
//   missing), the object disconnected, FALSE.
// The password is kept only for the attempt: it is cleared after every Login and is never
// written to the profile, a trace or a box.
//
// CODBCLoginDlg (template 3028 "Login"): the same for an ODBC connection, with the data
// sources in the sorted drop-down list 3041.
// - Constructed with the connection name; the remembered "USER" and "DATASOURCE" of the
//   connection's profile section are read (CSuperApp::ReadLoginProfile).
// - OnInitDialog: attaches the list control to 3041 (when present), FillDataSources, the
//   dialog initialisation; with a remembered user name it is put into 3034 and the focus
//   goes to the password edit (answering FALSE), else TRUE.
// - FillDataSources (also when the list drops down, CBN_DROPDOWN): with the connection an
//   ODBC object, keeps the list's selected text (or the remembered data source when nothing
//   is selected), refills the list with the names of CODBCObject::GetDataSourceEntry and
//   selects the first entry that begins with the kept text.
// - Login: a connection that is no ODBC object logs in as above. Otherwise the selected
//   list entry becomes the data source; its "Database" value is read from ODBC.INI and the
//   object is connected to the data source with user, password, that database and a
//   time-out of 30 seconds. Failure: error box 3008, FALSE. Then CheckOdbcVersion
//   (needed "2.00"): passed: an empty user name becomes the login name the connection
//   reports; "USER" and "DATASOURCE" are remembered; TRUE. Failed: text 3044 with
//   "%CurrentVersion%", "%CurrentDriverVersion%" and "%NeededVersion%" filled in an error
//   box, the object disconnected, FALSE.
#pragma once

#include "framework/controls/comboboxctrl.h"
#include "framework/views/dialogview.h"

class CSQLObject;

// Texts of the login.
#define IDS_LOGIN_FAILED 3008u       // "Cannot login. Check username and password!"
#define IDS_WRONG_ODBC_VERSION 3044u  // "Wrong version of ODBC drivers:..."

class CLoginDlg : public CDialogView {
    DECLARE_DYNAMIC(CLoginDlg)

public:
    enum : UINT { IDC_USER = 3034, IDC_PASSWORD = 3036 };

    CLoginDlg(UINT templateId, LPCTSTR connectionName, CWnd* parent);
    ~CLoginDlg() override;

    BOOL OnInitDialog() override;
    void OnOK() override;
    virtual BOOL Login(CSQLObject* sqlObject);

    const CString& GetLoginUser() const { return m_userName; }
    const CString& GetConnectionName() const { return m_connectionName; }

protected:
    // Error box of the version text `id` with its markers filled (the plain box of the id
    // when the text is missing).
    static void ShowVersionError(const CString& current, const CString* currentDriver, const CString& needed);
    void ForgetPassword();

    CString m_userName;
    CString m_password;
    CString m_connectionName;
};

class CODBCLoginDlg : public CLoginDlg {
    DECLARE_DYNAMIC(CODBCLoginDlg)

public:
    enum : UINT { IDD = 3028, IDC_DATASOURCE = 3041 };

    explicit CODBCLoginDlg(LPCTSTR connectionName, CWnd* parent = nullptr);
    ~CODBCLoginDlg() override = default;

    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;
    BOOL Login(CSQLObject* sqlObject) override;
    void FillDataSources();

    const CString& GetDataSource() const { return m_dataSource; }
    CComboBoxCtrl& GetDataSourceList() { return m_dataSources; }

protected:
    void OnDataSourcesDropDown();

    CComboBoxCtrl m_dataSources;
    CString m_dataSource;

    DECLARE_MESSAGE_MAP()
};
