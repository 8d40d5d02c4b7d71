// The item module's reduced application object: connection errors are shown and never stop
// the module; no break, shift, login, stop, open objects, mail or status bar; rights checks
// without progress texts; the module's decimal-separator rule.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "afx/frame.h"
#include "app_fixture.h"
#include "framework/controls/visual.h"
#include "framework/core/regmessages.h"
#include "framework/data/odbcobject.h"
#include "framework/data/sqlite_connection.h"
#include "framework/views/mainview.h"
#include "registry/winini.h"
#include "win/keystate.h"

namespace {

using orv::MessageBoxSink;
using orvtest::ItemholdAppTest;

TEST_F(ItemholdAppTest, LostConnectionIsShownEachTimeAndNeverStopsTheModule) {
    auto* connection = new CODBCObject();
    ASSERT_TRUE(m_app->RegisterConnection(L"D_CONNECT", connection));
    connection->SetStatus(0);
    m_app->ReportConnectionError(connection, nullptr);
    EXPECT_EQ(MessageBoxSink::ShownCount(), 0u);

    // Status 5 on the default connection: shown, twice, and no stop anywhere.
    connection->SetStatus(5);
    MessageBoxSink::ScriptAnswers({IDOK, IDOK});
    m_app->ReportConnectionError(connection, nullptr);
    m_app->ReportConnectionError(m_app->FindConnection(nullptr), nullptr);
    ASSERT_EQ(MessageBoxSink::ShownCount(), 2u);
    EXPECT_EQ(MessageBoxSink::Shown()[0].text, L"A serious error occurred with database connection!");
    EXPECT_EQ(MessageBoxSink::Shown()[0].type, MB_OK | MB_ICONSTOP);
    EXPECT_EQ(m_app->GetStopWindow(), nullptr);
    EXPECT_FALSE(Waiting(WM_ERROR_EXIT));

    // With the stop flag set nothing is shown.
    m_app->SetStopWindow(m_main.m_hWnd);
    m_app->ReportConnectionError(connection, nullptr);
    EXPECT_EQ(MessageBoxSink::ShownCount(), 2u);
}

// A visual that counts the data messages it receives.
class CCountingVisual : public CVisual {
public:
    BOOL OnDataMessage(CDataMessage*) override { ++m_received; return TRUE; }
    CWnd* GetWnd() override { return nullptr; }
    int m_received = 0;
};

TEST_F(ItemholdAppTest, NoBreakShiftLoginStopOpenObjectsOrMail) {
    // A key press waiting in the queue is neither taken nor asked about.
    ASSERT_TRUE(::PostMessageW(m_main.m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0));
    EXPECT_FALSE(m_app->IsBreakRequested());
    EXPECT_FALSE(m_app->IsBreakPossible());
    EXPECT_TRUE(Waiting(WM_KEYDOWN));
    EXPECT_EQ(MessageBoxSink::ShownCount(), 0u);

    orv::SetKeyStateForTest(VK_SHIFT, false);
    EXPECT_FALSE(m_app->IsShiftKeyUp());
    EXPECT_FALSE(m_app->ShowLoginDialog(L"D_CONNECT"));

    EXPECT_EQ(m_app->RequestStop(), nullptr);
    EXPECT_EQ(m_app->GetStopWindow(), nullptr);
    EXPECT_FALSE(Waiting(WM_ERROR_EXIT));

    CCountingVisual visual;
    EXPECT_FALSE(m_app->AddOpenObject(&visual));
    EXPECT_EQ(m_app->GetOpenObjectCount(), 0);
    CDataMessage message(1);
    EXPECT_FALSE(m_app->BroadcastToOpenObjects(message));
    EXPECT_EQ(visual.m_received, 0);
    EXPECT_FALSE(m_app->RemoveOpenObject(&visual));

    EXPECT_FALSE(m_app->IsMapiAvailable());
    UINT error = 99;
    EXPECT_EQ(m_app->GetMapiSendMail(error), nullptr);
    EXPECT_EQ(error, 0u);
    EXPECT_FALSE(m_app->SendMail(L"subject", L"text", nullptr, nullptr, 0, nullptr, nullptr));
    EXPECT_EQ(MessageBoxSink::ShownCount(), 0u);
}

TEST_F(ItemholdAppTest, StatusTextsShowNothing) {
    CMainView view;
    RECT rc{0, 0, 800, 600};
    ASSERT_TRUE(view.Create(nullptr, L"Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, rc));
    CStatusBar bar;
    ASSERT_TRUE(bar.Create(&view));
    const UINT panes[] = {ID_SEPARATOR};
    bar.SetIndicators(panes, 1);
    bar.SetPaneText(0, L"idle");
    m_app->m_pMainWnd = &view;
    m_app->ShowStatusProgress(CString(L"Loading:"), 3, 7);
    m_app->ShowStatusProgress(CString(L"plain"), 0, -1);
    m_app->ShowStatusMessage(3017, 1, 2);
    EXPECT_EQ(bar.GetPaneText(0), CString(L"idle"));
    EXPECT_EQ(view.GetViewObjectCount(), 0);
    m_app->m_pMainWnd = &m_main;
    bar.DestroyWindow();
    view.DestroyWindow();
}

TEST_F(ItemholdAppTest, DecimalSeparatorIsTheFirstCharacterOfTheSetting) {
    struct Case {
        const wchar_t* setting;  // null: not set
        const wchar_t* separator;
    };
    // Unset, the regional settings answer their own default (".") before the module's ",".
    const Case cases[] = {{L",", L","}, {L"., ", L"."}, {L"abcdef", L"a"}, {L"", L""}, {nullptr, L"."}};
    for (const Case& c : cases) {
        ASSERT_TRUE(::WriteProfileStringW(L"intl", L"sDecimal", c.setting));
        m_app->RefreshDecimalSeparator();
        EXPECT_EQ(m_app->GetDecimalSeparatorSetting(), CString(c.separator)) << (c.setting ? c.setting : L"(unset)");
    }
    // A new application object reads it when it is made.
    ASSERT_TRUE(::WriteProfileStringW(L"intl", L"sDecimal", L""));
    m_app->ExitInstance();
    m_app = std::make_unique<orvtest::CTestItemholdApp>();
    EXPECT_EQ(m_app->GetDecimalSeparatorSetting(), CString(L""));
    ASSERT_TRUE(::WriteProfileStringW(L"intl", L"sDecimal", nullptr));
}

// The rights readers of an application class, counting what they load and show as progress.
template <class Base>
class CCountingApp : public Base {
public:
    BOOL LoadMessageText(CString& text, UINT id) override {
        if (id == IDS_CHECKING_RIGHTS) ++m_rightsTexts;
        return Base::LoadMessageText(text, id);
    }
    void ShowStatusProgress(const orv::TextOrId& text, int position, int maximum) override {
        ++m_progress;
        Base::ShowStatusProgress(text, position, maximum);
    }
    int m_rightsTexts = 0;
    int m_progress = 0;
};

struct RightsOutcome {
    std::vector<BOOL> results;
    int rightsTexts = 0;
    int progress = 0;
};

// Runs every rights check on a fresh SQLite3 default connection with both privilege views.
template <class App>
RightsOutcome RunRightsChecks(const std::string& dsn) {
    RightsOutcome outcome;
    MessageBoxSink::Reset();
    MessageBoxSink::SetEcho(false);
    auto app = std::make_unique<CCountingApp<App>>();
    EXPECT_TRUE(orvtest::RegisterSqliteConnection(*app, dsn));
    CSQLObject* sql = app->FindConnection(nullptr);
    for (const wchar_t* statement :
         {L"CREATE TABLE VIEW_OBJECT_PRIVILEGES (name VARCHAR(40), SELECT_PRIVILEGE VARCHAR(4), UPDATE_PRIVILEGE "
          L"VARCHAR(4), INSERT_PRIVILEGE VARCHAR(4), DELETE_PRIVILEGE VARCHAR(4), EXECUTE_PRIVILEGE VARCHAR(4))",
          L"INSERT INTO VIEW_OBJECT_PRIVILEGES VALUES ('Orders', '1', '0', '1', '0', '0')",
          L"CREATE TABLE VIEW_COLUMN_PRIVILEGES (TableName VARCHAR(40), ColumnName VARCHAR(40), SELECT_PRIVILEGE "
          L"VARCHAR(4), UPDATE_PRIVILEGE VARCHAR(4), Tableid INTEGER)"}) {
        EXPECT_TRUE(sql->ExecDirect(statement, FALSE));
        sql->CloseStatement();
    }
    outcome.results.push_back(app->ReadObjectPrivileges(nullptr));
    outcome.results.push_back(app->ReadColumnPrivileges(IDS_CHECKING_RIGHTS, nullptr));
    outcome.results.push_back(app->CheckDatabaseRights());
    outcome.results.push_back(app->ReadPrototypePrivileges());
    outcome.results.push_back(app->CheckConnectionRights(nullptr));
    outcome.results.push_back(app->NotifyPrototypes(IDS_CHECKING_RIGHTS));
    outcome.rightsTexts = app->m_rightsTexts;
    outcome.progress = app->m_progress;
    app->ExitInstance();
    MessageBoxSink::Reset();
    return outcome;
}

TEST(ItemholdRights, SameResultsWithoutAnyProgressText) {
    const RightsOutcome shared = RunRightsChecks<COVApp>("ihrights_shared");
    const RightsOutcome item = RunRightsChecks<itemhold::CItemholdApp>("ihrights_item");
    // The shared base does show progress here, so the comparison means something.
    EXPECT_GT(shared.rightsTexts, 0);
    EXPECT_GT(shared.progress, 0);
    EXPECT_EQ(item.results, shared.results);
    EXPECT_EQ(item.rightsTexts, 0);
    EXPECT_EQ(item.progress, 0);
}

}  // namespace
