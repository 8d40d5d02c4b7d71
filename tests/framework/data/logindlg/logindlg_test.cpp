// The ODBC login dialog driven headlessly against SQLite3 data sources of a private
// ODBC.INI: what it shows when it opens, the login with the list's data source, the
// remembered login in the profile (never the password), failed logins and the
// application's login operation.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/ovapp.h"
#include "framework/data/logindlg.h"
#include "framework/data/odbcobject.h"
#include "support/odbc_test_env.h"
#include "process/process.h"
#include "registry/winreg.h"
#include "ui/msgbox.h"

namespace {

class CScriptedLogin;

// Makes the scripted login dialogs while a script is set (see ApplicationShowsTheFactorysDialog).
class CScriptedFactory : public CObjectFactory {
public:
    CLoginDlg* CreateLoginDialog(LPCTSTR connectionName) override;
    std::function<void(CScriptedLogin&)> script;
    int made = 0;
};

class CLoginTestApp : public COVApp {
public:
    CLoginTestApp() : COVApp(L"Login Tests") { SetRegistryKey(L"Velmora"); }
    CObjectFactory* GetObjectFactory() override { return scripted ? &factory : COVApp::GetObjectFactory(); }
    CScriptedFactory factory;
    bool scripted = false;
};
CLoginTestApp theApp;

constexpr LPCWSTR kConnection = L"D_CONNECT";

// What the dialog showed when it opened, and the steps that then drive it.
struct Opened {
    std::vector<std::wstring> dataSources;
    std::wstring selected;
    std::wstring user;
    int focus = 0;
    BOOL initResult = TRUE;
};

class CScriptedLogin : public CODBCLoginDlg {
public:
    using Script = std::function<void(CScriptedLogin&)>;
    CScriptedLogin(LPCTSTR connection, Script script) : CODBCLoginDlg(connection), m_script(std::move(script)) {}

    BOOL OnInitDialog() override {
        opened.initResult = CODBCLoginDlg::OnInitDialog();
        opened.dataSources = Entries();
        opened.selected = SelectedText();
        CString user;
        GetDlgItemText(IDC_USER, user);
        opened.user = user.GetString();
        CWnd* focus = CWnd::GetFocus();
        opened.focus = focus ? focus->GetDlgCtrlID() : 0;
        if (m_script) m_script(*this);
        return opened.initResult;
    }

    std::vector<std::wstring> Entries() {
        std::vector<std::wstring> out;
        for (int i = 0; i < m_dataSources.GetCount(); ++i) {
            CString text;
            m_dataSources.GetLBText(i, text);
            out.emplace_back(text.GetString());
        }
        return out;
    }
    std::wstring SelectedText() {
        CString text;
        m_dataSources.GetLBText(m_dataSources.GetCurSel(), text);
        return text.GetString();
    }
    // Fills the controls as the user would and presses the buttons (queued in order).
    void Type(LPCWSTR dataSource, LPCWSTR user, LPCWSTR password) {
        if (dataSource) m_dataSources.SelectString(-1, dataSource);
        SetDlgItemText(IDC_USER, user);
        SetDlgItemText(IDC_PASSWORD, password);
    }
    void Press(std::initializer_list<UINT> commands) {
        for (UINT command : commands) PostMessage(WM_COMMAND, command, 0);
    }

    Opened opened;

private:
    Script m_script;
};

bool Contains(const std::vector<std::wstring>& list, const std::wstring& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Every value of the connection's login section, as name=data text.
std::vector<std::wstring> LoginSectionValues() {
    std::vector<std::wstring> out;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Velmora\\Login Tests\\D_CONNECT", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return out;
    for (DWORD i = 0;; ++i) {
        WCHAR name[256] = {};
        DWORD nameChars = 256, type = 0;
        BYTE data[1024] = {};
        DWORD dataBytes = sizeof(data);
        if (RegEnumValueW(key, i, name, &nameChars, nullptr, &type, data, &dataBytes) != ERROR_SUCCESS) break;
        out.push_back(std::wstring(name) + L"=" + reinterpret_cast<const wchar_t*>(data));
    }
    RegCloseKey(key);
    std::sort(out.begin(), out.end());
    return out;
}

std::wstring WindowsUser() {
    WCHAR name[260] = {};
    DWORD size = 260;
    GetUserNameW(name, &size);
    return name;
}

class LoginDialogTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        orvtest::UsePrivateOdbcIni();
        orvtest::AddSqliteDsn("orv_login_a");
        orvtest::AddSqliteDsn("orv_login_b");
        // A data source whose database cannot be opened: its connect fails.
        orvtest::AddDsn("orv_login_broken",
                        {{"Driver", "SQLite3"}, {"Database", "/nonexistent/dir/db.sqlite"}, {"NoCreat", "1"}});
    }
    void SetUp() override {
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);
        theApp.WriteProfileString(kConnection, nullptr, nullptr);
        ASSERT_TRUE(theApp.RegisterConnection(kConnection, new CODBCObject()));
    }
    void TearDown() override {
        theApp.RemoveConnection(kConnection);
        theApp.WriteProfileString(kConnection, nullptr, nullptr);
        orv::MessageBoxSink::Reset();
    }
    static CODBCObject* Connection() { return dynamic_cast<CODBCObject*>(theApp.FindConnection(kConnection)); }
    static bool Works(CODBCObject* object) {
        std::unique_ptr<CSQLObject> clone(object->Clone());
        return clone->ExecDirect(L"select 1", FALSE) != FALSE;
    }
};

TEST_F(LoginDialogTest, OpensWithTheRememberedLogin) {
    theApp.WriteLoginProfile(kConnection, L"ann", L"orv_login_b");
    CScriptedLogin dialog(kConnection, [](CScriptedLogin& d) { d.Press({IDCANCEL}); });
    EXPECT_EQ(dialog.GetLoginUser(), CString(L"ann"));
    EXPECT_EQ(dialog.GetDataSource(), CString(L"orv_login_b"));
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(Contains(dialog.opened.dataSources, L"orv_login_a"));
    EXPECT_TRUE(Contains(dialog.opened.dataSources, L"orv_login_b"));
    EXPECT_TRUE(std::is_sorted(dialog.opened.dataSources.begin(), dialog.opened.dataSources.end()));
    EXPECT_EQ(dialog.opened.selected, L"orv_login_b");
    EXPECT_EQ(dialog.opened.user, L"ann");
    EXPECT_EQ(dialog.opened.focus, static_cast<int>(CLoginDlg::IDC_PASSWORD));
    EXPECT_FALSE(dialog.opened.initResult);
    EXPECT_EQ(Connection()->GetConnection(), nullptr);

    // Nothing remembered: no selection, the focus left where the dialog puts it.
    theApp.WriteProfileString(kConnection, nullptr, nullptr);
    CScriptedLogin fresh(kConnection, [](CScriptedLogin& d) { d.Press({IDCANCEL}); });
    EXPECT_EQ(fresh.DoModal(), IDCANCEL);
    EXPECT_EQ(fresh.opened.selected, L"");
    EXPECT_EQ(fresh.opened.user, L"");
    EXPECT_TRUE(fresh.opened.initResult);
}

TEST_F(LoginDialogTest, DroppingDownRefillsAndKeepsTheSelection) {
    theApp.WriteLoginProfile(kConnection, L"", L"orv_login_a");
    std::vector<std::wstring> refilled;
    std::wstring selected;
    CScriptedLogin dialog(kConnection, [&](CScriptedLogin& d) {
        orvtest::AddSqliteDsn("orv_login_c");
        d.GetDataSourceList().SelectString(-1, L"orv_login_b");
        d.GetDataSourceList().SendMessage(CB_SHOWDROPDOWN, TRUE);
        refilled = d.Entries();
        selected = d.SelectedText();
        d.Press({IDCANCEL});
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_FALSE(Contains(dialog.opened.dataSources, L"orv_login_c"));
    EXPECT_TRUE(Contains(refilled, L"orv_login_c"));
    EXPECT_EQ(selected, L"orv_login_b");
}

TEST_F(LoginDialogTest, LogsInWithTheChosenDataSourceAndRemembersItWithoutThePassword) {
    theApp.WriteLoginProfile(kConnection, L"ann", L"orv_login_b");
    CScriptedLogin dialog(kConnection, [](CScriptedLogin& d) {
        d.Type(L"orv_login_a", L"bob", L"s3cret;PWD=x");
        d.Press({IDOK});
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    ASSERT_NE(Connection()->GetConnection(), nullptr);
    EXPECT_TRUE(Works(Connection()));
    CString dataSource;
    Connection()->GetDataSourceName(dataSource);
    EXPECT_EQ(dataSource, CString(L"orv_login_a"));
    EXPECT_EQ(LoginSectionValues(), (std::vector<std::wstring>{L"DATASOURCE=orv_login_a", L"USER=bob"}));
    EXPECT_EQ(orv::MessageBoxSink::ShownCount(), 0u);
}

TEST_F(LoginDialogTest, EmptyUserNameRemembersTheLoginTheConnectionReports) {
    CScriptedLogin dialog(kConnection, [](CScriptedLogin& d) {
        d.Type(L"orv_login_b", L"", L"");
        d.Press({IDOK});
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(LoginSectionValues(),
              (std::vector<std::wstring>{L"DATASOURCE=orv_login_b", L"USER=" + WindowsUser()}));
}

TEST_F(LoginDialogTest, FailedLoginShowsTheErrorAndKeepsTheDialogOpen) {
    theApp.WriteLoginProfile(kConnection, L"ann", L"orv_login_a");
    CScriptedLogin dialog(kConnection, [](CScriptedLogin& d) {
        d.Type(L"orv_login_broken", L"ann", L"pw");
        d.Press({IDOK, IDCANCEL});
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    auto shown = orv::MessageBoxSink::Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, L"Cannot login. Check username and password!");
    EXPECT_EQ(shown[0].type & 0xF0u, MB_ICONERROR);
    EXPECT_EQ(Connection()->GetConnection(), nullptr);
    // The remembered login stays as it was; the failed attempt wrote nothing.
    EXPECT_EQ(LoginSectionValues(), (std::vector<std::wstring>{L"DATASOURCE=orv_login_a", L"USER=ann"}));

    // A failure and then a good login in one run of the dialog.
    CScriptedLogin retried(kConnection, [](CScriptedLogin& d) {
        d.Type(L"orv_login_broken", L"ann", L"pw");
        d.Press({IDOK});
    });
    // The user answers the error box, picks another data source and tries again.
    orv::MessageBoxSink::SetHandler([&retried](const orv::MessageBoxRecord&) {
        retried.Type(L"orv_login_b", L"ann", L"pw");
        retried.Press({IDOK});
        return IDOK;
    });
    EXPECT_EQ(retried.DoModal(), IDOK);
    EXPECT_TRUE(Works(Connection()));
    EXPECT_EQ(LoginSectionValues(), (std::vector<std::wstring>{L"DATASOURCE=orv_login_b", L"USER=ann"}));
}

// A real connection whose driver reports an ODBC version below the needed one.
class COldDriverObject : public CODBCObject {
public:
    BOOL CheckOdbcVersion(CString& driverVersion, CString* managerVersion, CString* neededVersion) override {
        CODBCObject::CheckOdbcVersion(driverVersion, managerVersion, neededVersion);
        driverVersion = L"01.50";
        return FALSE;
    }
};

TEST_F(LoginDialogTest, TooOldDriverIsRefusedAndDisconnected) {
    theApp.RemoveConnection(kConnection);
    auto* old = new COldDriverObject;
    ASSERT_TRUE(theApp.RegisterConnection(kConnection, old));
    CScriptedLogin dialog(kConnection, [](CScriptedLogin& d) {
        d.Type(L"orv_login_a", L"ann", L"pw");
        d.Press({IDOK, IDCANCEL});
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    auto shown = orv::MessageBoxSink::Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text.find(L"Wrong version of ODBC drivers:\nCurrent version ODBC: "), 0u) << shown[0].text;
    EXPECT_NE(shown[0].text.find(L"\nCurrent version database driver: 01.50\nNeeded version: 2.00"),
              std::wstring::npos)
        << shown[0].text;
    EXPECT_EQ(shown[0].text.find(L"%"), std::wstring::npos);
    EXPECT_EQ(old->GetConnection(), nullptr);
    EXPECT_TRUE(LoginSectionValues().empty());
}

TEST_F(LoginDialogTest, WithoutTheConnectionOkDoesNothing) {
    CScriptedLogin dialog(L"NO_SUCH_CONNECTION", [](CScriptedLogin& d) {
        d.Type(nullptr, L"ann", L"pw");
        d.Press({IDOK, IDCANCEL});
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(dialog.opened.dataSources.empty());
    EXPECT_EQ(orv::MessageBoxSink::ShownCount(), 0u);
}

CLoginDlg* CScriptedFactory::CreateLoginDialog(LPCTSTR connectionName) {
    ++made;
    return script ? new CScriptedLogin(connectionName, script) : nullptr;
}

// The application's login: the factory's dialog run modally; TRUE exactly on OK.
TEST_F(LoginDialogTest, ApplicationShowsTheFactorysDialog) {
    {
        CObjectFactory plain;
        std::unique_ptr<CLoginDlg> dialog(plain.CreateLoginDialog(kConnection));
        ASSERT_TRUE(dialog);
        EXPECT_TRUE(dialog->IsKindOf(RUNTIME_CLASS(CODBCLoginDlg)));
        EXPECT_EQ(dialog->m_nIDTemplate, 3028u);
        EXPECT_EQ(dialog->GetConnectionName(), CString(kConnection));
    }
    CLoginTestApp& app = theApp;
    app.scripted = true;
    app.factory.script = [](CScriptedLogin& d) {
        d.Type(L"orv_login_a", L"carl", L"pw");
        d.Press({IDOK});
    };
    EXPECT_TRUE(app.ShowLoginDialog(kConnection));
    EXPECT_EQ(LoginSectionValues(), (std::vector<std::wstring>{L"DATASOURCE=orv_login_a", L"USER=carl"}));
    app.factory.script = [](CScriptedLogin& d) { d.Press({IDCANCEL}); };
    EXPECT_FALSE(app.ShowLoginDialog(kConnection));
    app.factory.script = nullptr;
    EXPECT_FALSE(app.ShowLoginDialog(kConnection));
    EXPECT_EQ(app.factory.made, 3);
    app.scripted = false;
}

}  // namespace
