// Statements a person writes into the link's dialogs, tested on every driver as the person
// tests them: the row filter's preview with the quoted table and its test (every row without
// a filter), a placeholder whose value holds an apostrophe that stays one text, the change
// detection page's test with the transaction number asked for (Cancel runs nothing, an empty
// statement is refused with a message), and a key statement that would change data, whose
// test changes nothing.
#include <gtest/gtest.h>

#include <cwchar>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "afx/propsheet.h"
#include "framework/core/ovapp.h"
#include "framework/data/dbconnection.h"
#include "framework/data/odbcobject.h"
#include "framework/outlook/dbfieldlink.h"
#include "framework/outlook/olfieldlink.h"
#include "ledgerlane/config/filterdlgs.h"
#include "ledgerlane/config/primarykeydlg.h"
#include "ledgerlane/config/queryresultdlg.h"
#include "ledgerlane/config/sqlproppage.h"
#include "support/db_backend_test.h"
#include "support/recording_link_errors.h"
#include "support/text.h"
#include "support/window_driver.h"
#include "ui/msgbox.h"

namespace {

using orvtest::Narrow;
using orvtest::WindowDriver;

using StatementErrors = orvtest::RecordingLinkErrors;

std::wstring TextOf(HWND dialog, int id) {
    wchar_t text[512] = {};
    ::GetWindowTextW(WindowDriver::Find(dialog, id), text, 512);
    return text;
}

// The rows a query result dialog shows, each row's cells joined by "|".
std::vector<std::string> ShownRows(HWND window) {
    auto* result = dynamic_cast<CQueyResultDlg*>(CWnd::FromHandlePermanent(window));
    std::vector<std::string> rows;
    if (!result) return rows;
    for (int row = 0; row < result->Grid().GetCount(); ++row) {
        CStringArray cells;
        result->Grid().GetItemColumns(row, cells);
        std::string line;
        for (INT_PTR i = 0; i < cells.GetSize(); ++i) line += (i ? "|" : "") + Narrow(cells[i]);
        rows.push_back(line);
    }
    return rows;
}

class TestStatementsDb : public orvtest::DbBackendTest {
protected:
    void SetUp() override {
        orvtest::DbBackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);
        m_app = std::make_unique<COVApp>(L"TestStatements");
        CODBCObject o;
        Connect(o);
        ASSERT_TRUE(o.ExecDirect(L"create table " + Table() + L" (n int, name varchar(20))", FALSE));
        for (const wchar_t* row : {L"1, 'Ann'", L"2, 'O''Neil'", L"3, 'Bob'"})
            ASSERT_TRUE(o.ExecDirect(L"insert into " + Table() + L" values (" + row + L")", FALSE));
        m_link = std::make_unique<CDBConnection>(&m_errors);
        CString dsn = Dsn(), login = User(), password = Password();
        ASSERT_EQ(S_OK, m_link->Connect(dsn, login, password, FALSE, FALSE));
        COutlookUserInfo user;
        user.m_userName = L"O'Neil";
        m_link->SetOutlookUser(user);
    }
    void TearDown() override {
        m_link.reset();
        if (m_app) m_app->ExitInstance();
        orv::MessageBoxSink::Reset();
        orvtest::DbBackendTest::TearDown();
    }
    CString Table() const { return QuotedName(L"Filter Rows"); }
    int RowCount() {
        CRowsArray rows;
        CString sql = L"select count(*) from " + Table();
        StatementErrors errors;
        CDBConnection counter(&errors, L"D_COUNT");
        CString dsn = Dsn(), login = User(), password = Password();
        if (counter.Connect(dsn, login, password, FALSE, FALSE) != S_OK) return -1;
        counter.ExecuteQuery(&sql, rows, 1);
        counter.Disconnect();
        return rows.IsEmpty() ? -1 : static_cast<int>(std::wcstol(rows[0][0], nullptr, 10));
    }
    // Runs `open` with a handler that gives each modal window to the next step of `steps`
    // (by caption), and answers how many windows came.
    int RunWith(std::function<void()> open, std::vector<std::pair<std::wstring, std::function<void(HWND)>>> steps) {
        std::size_t next = 0;
        int seen = 0;
        WindowDriver::ModalAnswer answer([&](HWND window) {
            ++seen;
            wchar_t caption[128] = {};
            ::GetWindowTextW(window, caption, 128);
            if (next < steps.size() && steps[next].first == caption) {
                auto step = steps[next++].second;
                step(window);
            } else {
                ADD_FAILURE() << "unexpected window " << Narrow(caption);
                ::PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
            }
        });
        open();
        EXPECT_EQ(next, steps.size());
        return seen;
    }
    std::unique_ptr<COVApp> m_app;
    StatementErrors m_errors;
    std::unique_ptr<CDBConnection> m_link;
};

// The preview names the table as statements write it; without a filter the test shows every
// row; a placeholder's value with an apostrophe stays one text; the filter keeps the
// placeholder.
TEST_P(TestStatementsDb, TheFilterPreviewQuotesTheTableAndItsTestRunsOnTheDriver) {
    CDlgFilterRows dialog(L"Filter Rows", m_link.get(), nullptr);
    std::vector<std::string> allRows, filteredRows;
    RunWith([&] { EXPECT_EQ(IDOK, dialog.DoModal()); },
            {{L"Filter rows",
              [&](HWND window) {
                  EXPECT_EQ(L"select * from " + std::wstring(Table()) + L" where ",
                            TextOf(window, CDlgFilterRows::IDC_PREVIEW));
                  WindowDriver::Click(::GetDlgItem(window, CDlgFilterRows::IDC_TEST));
                  WindowDriver::Pick(WindowDriver::Find(window, CDlgFilterRows::IDC_PARAMETER), L"{OUTLOOK_USER}");
                  EXPECT_EQ(L"O'Neil", TextOf(window, CDlgFilterRows::IDC_PARAM_VALUE));
                  HWND filter = WindowDriver::Find(window, CDlgFilterRows::IDC_FILTER);
                  WindowDriver::Type(L"name = ", filter);
                  WindowDriver::Click(::GetDlgItem(window, CDlgFilterRows::IDC_INSERT));
                  EXPECT_EQ(L"name = '{OUTLOOK_USER}'", TextOf(window, CDlgFilterRows::IDC_FILTER));
                  EXPECT_EQ(L"select * from " + std::wstring(Table()) + L" where name = 'O''Neil'",
                            TextOf(window, CDlgFilterRows::IDC_PREVIEW));
                  WindowDriver::Click(::GetDlgItem(window, CDlgFilterRows::IDC_TEST));
                  WindowDriver::Click(::GetDlgItem(window, CDlgFilterRows::IDC_IGNORE_DELETE));
                  WindowDriver::Click(::GetDlgItem(window, IDOK));
              }},
             {L"Test Query",
              [&](HWND window) {
                  allRows = ShownRows(window);
                  WindowDriver::Click(::GetDlgItem(window, IDOK));
              }},
             {L"Test Query", [&](HWND window) {
                  filteredRows = ShownRows(window);
                  WindowDriver::Click(::GetDlgItem(window, IDOK));
              }}});
    EXPECT_EQ(allRows, (std::vector<std::string>{"1|Ann", "2|O'Neil", "3|Bob"}));
    EXPECT_EQ(filteredRows, (std::vector<std::string>{"2|O'Neil"}));
    EXPECT_EQ("name = '{OUTLOOK_USER}'", Narrow(dialog.m_filter));
    EXPECT_FALSE(dialog.m_ignoreUpdate);
    EXPECT_TRUE(dialog.m_ignoreDelete);
    EXPECT_TRUE(m_errors.reports.empty());
}

// The detection statement's test asks for the transaction number: Cancel runs nothing, a value
// with an apostrophe reaches the statement as one text; an empty statement is not run. Detection on with a blank statement
// cannot leave the page.
TEST_P(TestStatementsDb, TheDetectionTestAsksForTheTransactionNumberAndKeepsItOneText) {
    CDBDetectionPropPage page;
    page.SetConnection(m_link.get());
    page.m_enabled = TRUE;
    page.m_interval = L"30";
    page.m_detectionSql = L"select n from " + Table() + L" where name = '{_DETECT_TRAN_NR}'";
    CPropertySheet sheet(L"Options");
    sheet.AddPage(&page);
    std::vector<std::string> shown;
    RunWith([&] { sheet.DoModal(); },
            {{L"Options",
              [&](HWND window) {
                  HWND pageWindow = page.GetSafeHwnd();
                  WindowDriver::Click(WindowDriver::Find(pageWindow, CDBDetectionPropPage::IDC_TEST_PROCESSED));
                  WindowDriver::Click(WindowDriver::Find(pageWindow, CDBDetectionPropPage::IDC_TEST_DETECTION));
                  WindowDriver::Click(WindowDriver::Find(pageWindow, CDBDetectionPropPage::IDC_TEST_DETECTION));
                  // The processed statement gets every placeholder, the transaction number too.
                  WindowDriver::Click(WindowDriver::Find(pageWindow, CDBDetectionPropPage::IDC_INSERT_PROCESSED));
                  EXPECT_NE(std::wstring::npos,
                            TextOf(pageWindow, CDBDetectionPropPage::IDC_PROCESSED_SQL).find(L"'{_DETECT_TRAN_NR}'"));
                  HWND detection = WindowDriver::Find(pageWindow, CDBDetectionPropPage::IDC_DETECTION_SQL);
                  ::SetFocus(detection);
                  WindowDriver::PressWith({VK_CONTROL}, 'A');
                  WindowDriver::Type(L"   ");
                  WindowDriver::Click(::GetDlgItem(window, IDOK));
                  EXPECT_TRUE(::IsWindow(window));
                  WindowDriver::Click(WindowDriver::Find(pageWindow, CDBDetectionPropPage::IDC_ENABLE));
                  EXPECT_FALSE(::IsWindowEnabled(WindowDriver::Find(pageWindow, CDBDetectionPropPage::IDC_TEST_DETECTION)));
                  EXPECT_FALSE(::IsWindowEnabled(WindowDriver::Find(pageWindow, CDBDetectionPropPage::IDC_TEST_PROCESSED)));
                  WindowDriver::Click(::GetDlgItem(window, IDOK));
              }},
             {L"Enter test param value",
              [&](HWND window) {
                  EXPECT_EQ(L"{_DETECT_TRAN_NR}", TextOf(window, CDlgEnterTestParam::IDC_NAME));
                  WindowDriver::Click(::GetDlgItem(window, IDCANCEL));
              }},
             {L"Enter test param value",
              [&](HWND window) {
                  WindowDriver::Type(L"O'Neil", WindowDriver::Find(window, CDlgEnterTestParam::IDC_VALUE));
                  WindowDriver::Click(::GetDlgItem(window, IDOK));
              }},
             {L"Test Query", [&](HWND window) {
                  shown = ShownRows(window);
                  WindowDriver::Click(::GetDlgItem(window, IDOK));
              }}});
    EXPECT_EQ(shown, std::vector<std::string>{"2"});
    ASSERT_EQ(2u, orv::MessageBoxSink::ShownCount());
    EXPECT_EQ(CSQLPropPage::kNoStatementText, orv::MessageBoxSink::Shown()[0].text);
    EXPECT_EQ(CDBDetectionPropPage::kEmptyStatementText, orv::MessageBoxSink::Shown()[1].text);
    EXPECT_FALSE(page.m_enabled);
    EXPECT_EQ("30", Narrow(page.m_interval));
}

// A key statement that would change data is tested inside a transaction that is rolled back:
// the table keeps its rows. A statement that fails is reported and the dialog stays.
TEST_P(TestStatementsDb, AKeyStatementsTestChangesNoData) {
    CDBFieldLinkArray links;
    links.SetLink(L"n", L"4", L"4", L"", L"insert into " + Table() + L" values (9, 'x')")->m_primaryKey = 1;
    links.SetLink(L"name", L"12", L"20", L"", L"select nothing from NoSuchTable")->m_mandatory = 1;
    COutlookFieldLinkArray fields;
    CDBPrimaryKeyDialog dialog(m_link.get(), nullptr);
    dialog.SetLinks(&links, &fields);
    std::vector<std::string> shown;
    RunWith([&] { EXPECT_EQ(IDCANCEL, dialog.DoModal()); },
            {{L"Primary / Mandatory keys",
              [&](HWND window) {
                  dialog.Grid().SetCurSel(0);
                  dialog.SendMessage(WM_TIMER, CDBPrimaryKeyDialog::kTimerId);
                  WindowDriver::Click(::GetDlgItem(window, CDBPrimaryKeyDialog::IDC_TEST));
                  dialog.Grid().SetCurSel(1);
                  dialog.SendMessage(WM_TIMER, CDBPrimaryKeyDialog::kTimerId);
                  WindowDriver::Click(::GetDlgItem(window, CDBPrimaryKeyDialog::IDC_TEST));
                  EXPECT_TRUE(::IsWindow(window));
                  WindowDriver::Click(::GetDlgItem(window, IDCANCEL));
              }},
             {L"Test Query", [&](HWND window) {
                  shown = ShownRows(window);
                  WindowDriver::Click(::GetDlgItem(window, IDOK));
              }}});
    EXPECT_EQ(shown, std::vector<std::string>{"No data found!"});
    EXPECT_EQ(3, RowCount());
    EXPECT_EQ(1u, m_errors.reports.size());
}

ORV_DB_SUITE(TestStatementsDb);

}  // namespace
