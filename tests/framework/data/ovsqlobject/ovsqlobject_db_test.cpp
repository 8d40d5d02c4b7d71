// The application SQL object on every driver: the masked connect text, clones, driver
// information, statements as the last call with their diagnostics, forced forward-only cursors
// and the column trace, the SQL Server cursor option, and statements on the execution thread
// while the calling thread handles its messages.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "afx/winapp.h"
#include "framework/data/sqltrace.h"
#include "ovsql_test_util.h"
#include "support/db_backend_test.h"
#include "support/text.h"

namespace {

class CServerTestApp : public CWinApp {
public:
    CServerTestApp() : CWinApp(L"OVSQL Server Tests") { SetRegistryKey(L"Velmora"); }
};
CServerTestApp theApp;

using orvtest::Narrow;
using ovsqltest::ClearAdmin;
using ovsqltest::ColumnText;
using ovsqltest::CSyncOVSQLObject;
using ovsqltest::SetAdmin;

class OVSQLObject : public orvtest::DbBackendTest {
protected:
    void SetUp() override {
        DbBackendTest::SetUp();
        ClearAdmin();
        SetTraceMode(0);
    }
    void TearDown() override {
        ClearAdmin();
        SetTraceMode(0);
        DbBackendTest::TearDown();
    }
    void ConnectObject(CODBCObject& object) {
        CString error;
        ASSERT_TRUE(object.ConnectDataSource(Dsn(), User(), Password(), nullptr, 10, FALSE, &error, FALSE))
            << Narrow(error);
    }
    // Connects both objects to the test's database with a table t, in which `holder` holds a
    // lock that keeps every insert of `object` waiting (an open transaction that inserted a
    // row) until it commits.
    void LockTable(CODBCObject& holder, CODBCObject& object) {
        ASSERT_NO_FATAL_FAILURE(ConnectObject(holder));
        ASSERT_TRUE(holder.ExecDirect(L"create table t(x integer)", FALSE));
        ASSERT_NO_FATAL_FAILURE(ConnectObject(object));
        ASSERT_TRUE(holder.BeginTransaction(nullptr));
        ASSERT_TRUE(holder.ExecDirect(L"insert into t values(1)", FALSE));
        switch (backend()) {
            case orvtest::Backend::Sqlite: break;  // the insert holds the database's write lock
            case orvtest::Backend::Pg:
                ASSERT_TRUE(holder.ExecDirect(L"lock table t in access exclusive mode", FALSE));
                break;
            case orvtest::Backend::MariaDb:
                // InnoDB: a locking read of the whole table holds off every insert into it
                ASSERT_TRUE(holder.ExecDirect(L"select x from t for update", FALSE));
                holder.CloseStatement();
                break;
        }
    }
};

class CTestAbort : public CAbortObject {
public:
    BOOL IsAborted() override { return answer; }
    BOOL answer = TRUE;
};

// An object that believes it talks to SQL Server of the given mode (the drivers here are no
// SQL Server): the fast forward-only option is asked of the real driver.
class CSqlServerModeObject : public COVSQLObject {
public:
    explicit CSqlServerModeObject(int mode) { m_sqlServerMode = mode; }
};

TEST_P(OVSQLObject, ConnectTextMasksThePassword) {
    // Any login and password on SQLite3 (its driver takes no login); the servers' own login.
    struct Case {
        CString login, password, masked;
    };
    std::vector<Case> cases;
    if (backend() == orvtest::Backend::Sqlite)
        cases = {{L"anna", L"s3cr;et", L"***"}, {L"anna", L"a-much-longer-password", L"***"}, {L"anna", L"", L""}};
    else
        cases = {{User(), Password(), L"***"}};  // the same mask whatever the length
    for (const Case& c : cases) {
        COVSQLObject object;
        CString error;
        ASSERT_TRUE(object.ConnectDataSource(Dsn(), c.login, c.password, nullptr, 17, FALSE, &error, FALSE))
            << Narrow(error);
        EXPECT_EQ(object.GetLastCallText(),
                  L"Connect DSN:" + Dsn() + L", Login:" + c.login + L", Password:" + c.masked + L",Database:  TimeOut:17");
        EXPECT_EQ(object.GetSqlServerMode(), 4);  // not SQL Server
    }
}

TEST_P(OVSQLObject, CloneKeepsItsOwnSettingsOnTheSameConnection) {
    SetAdmin(L"DefaultDBVarcharLength", 40);
    COVSQLObject object(TRUE);
    ConnectObject(object);
    EXPECT_FALSE(object.IsBreakPossible());
    CTestAbort abort;
    object.SetBreakChecker(&abort);
    EXPECT_TRUE(object.IsBreakRequested());
    EXPECT_TRUE(object.IsBreakPossible());  // the checker may answer TRUE at any time
    // Settings changed after the connection's object read them: its clones keep the object's,
    // and reading none of their own.
    SetAdmin(L"DefaultDBVarcharLength", 90);
    SetAdmin(L"ForceForwardOnly", 1);
    const long reads = COVSQLObject::GetSettingsReadCount();

    std::unique_ptr<CSQLObject> clone(object.Clone());
    for (int i = 0; i < 5; ++i) std::unique_ptr<CSQLObject>(clone->Clone());
    EXPECT_EQ(COVSQLObject::GetSettingsReadCount(), reads);
    auto* ov = dynamic_cast<COVSQLObject*>(clone.get());
    ASSERT_NE(ov, nullptr);
    EXPECT_EQ(ov->GetConnection(), object.GetConnection());
    EXPECT_EQ(object.GetHandleUserCount(), 2);
    EXPECT_EQ(ov->GetBreakChecker(), &abort);
    EXPECT_EQ(ov->GetSqlServerMode(), 4);
    EXPECT_TRUE(ov->GetExecInThread());
    EXPECT_EQ(ov->GetDefaultTextLength(), 40);
    EXPECT_FALSE(ov->GetForceForwardOnly());
    abort.answer = FALSE;
    EXPECT_FALSE(ov->IsBreakRequested());
}

TEST_P(OVSQLObject, DriverInformationAndFileDataSources) {
    COVSQLObject object;
    ConnectObject(object);
    CString quote;
    EXPECT_TRUE(object.GetIdentifierQuoteChar(&quote));
    EXPECT_EQ(quote, backend() == orvtest::Backend::MariaDb ? L"`" : L"\"");
    EXPECT_TRUE(object.GetIdentifierQuoteChar(nullptr));
    EXPECT_EQ(object.GetDefaultVarcharLength(), -1);  // only FileMaker gets the setting

    // A name that is no data source of the ini files is taken as a file data source.
    CString text;
    EXPECT_TRUE(object.BuildFileDsnConnectString(text, Dsn(), L"u", L"p;w", FALSE));
    EXPECT_EQ(text, CString(L"DSN=") + Dsn() + L";UID=u;PWD={p;w}");
    EXPECT_TRUE(object.BuildFileDsnConnectString(text, L"/tmp/x.dsn", L"u", L"", FALSE));
    EXPECT_EQ(text, L"FILEDSN=/tmp/x.dsn;UID=u;PWD=");
}

TEST_P(OVSQLObject, StatementsAreTheLastCallAndWarningsAreCut) {
    CSyncOVSQLObject object(TRUE);
    ConnectObject(object);
    ASSERT_TRUE(object.ExecDirect(L"create table t(x integer)", FALSE));
    // A trigger that refuses 7 with a text behind the warning marker, in each server's dialect.
    switch (backend()) {
        case orvtest::Backend::Sqlite:
            ASSERT_TRUE(object.ExecDirect(L"create trigger warn before insert on t when new.x = 7 begin "
                                          L"select raise(abort, 'BEGIN_WARNING_ONLY:only seven is refused'); end",
                                          FALSE));
            break;
        case orvtest::Backend::Pg:
            ASSERT_TRUE(object.ExecDirect(L"create function warn_seven() returns trigger language plpgsql as $$ "
                                          L"begin if new.x = 7 then raise exception "
                                          L"'BEGIN_WARNING_ONLY:only seven is refused'; end if; return new; end $$",
                                          FALSE));
            ASSERT_TRUE(object.ExecDirect(L"create trigger warn before insert on t for each row "
                                          L"execute function warn_seven()",
                                          FALSE));
            break;
        case orvtest::Backend::MariaDb:
            ASSERT_TRUE(object.ExecDirect(L"create trigger warn before insert on t for each row if new.x = 7 then "
                                          L"signal sqlstate '45000' set message_text = "
                                          L"'BEGIN_WARNING_ONLY:only seven is refused'; end if",
                                          FALSE));
            break;
    }
    EXPECT_FALSE(object.ExecDirect(L"insert into t values(1x)", FALSE));
    CString text;
    object.GetDiagnosticText(text, nullptr, FALSE);
    EXPECT_EQ(text.Find(L"Database call:\ninsert into t values(1x)\n\n"), 0) << static_cast<LPCWSTR>(text);

    EXPECT_FALSE(object.ExecDirect(L"insert into t values(7)", FALSE));
    text.Empty();
    object.GetDiagnosticText(text, nullptr, FALSE);
    EXPECT_EQ(text.Find(L"only seven is refused"), 0) << static_cast<LPCWSTR>(text);
    EXPECT_LT(text.Find(L"Database call"), 0);

    ASSERT_TRUE(object.Prepare(L"insert into t values(?)", FALSE, 0));
    EXPECT_EQ(object.GetLastCallText(), L"insert into t values(?)");

    // Closing looks for further results; finding none is no failure of the close.
    ASSERT_TRUE(object.ExecDirect(L"select x from t"));
    EXPECT_FALSE(object.FetchNext());
    EXPECT_EQ(object.GetStatus(), DBSTATUS_NO_DATA);
    EXPECT_TRUE(object.CloseStatement());
    EXPECT_EQ(object.GetStatus(), DBSTATUS_SUCCESS);

    EXPECT_FALSE(object.ExecDirect(L"select x from nowhere"));
    text.Empty();
    EXPECT_TRUE(object.GetDiagnosticTextAndDisconnect(text, nullptr, TRUE));
    // (each driver's own text of a missing table follows the call)
    const CString missing = backend() == orvtest::Backend::Sqlite ? CString(L"no such table: nowhere")
                            : backend() == orvtest::Backend::Pg
                                ? CString(L"ERROR: relation \"nowhere\" does not exist")
                                : L"Table '" + W(db().name) + L".nowhere' doesn't exist";
    EXPECT_EQ(text.Find(L"Database call:\nselect x from nowhere\n\n" + missing), 0)
        << static_cast<LPCWSTR>(text);
    EXPECT_EQ(object.GetConnection(), nullptr);
}

TEST_P(OVSQLObject, ForcedForwardOnlyAndColumnTrace) {
    std::vector<CString> trace;
    orv::trace::SetTraceWriter([&](const CString& text) { trace.push_back(text); });
    // (PostgreSQL's text literal is of type text, which its driver reports as a long text: read
    // through GetLongData, not as a column text)
    const CString a = backend() == orvtest::Backend::Pg ? L"cast('a' as varchar(10))" : L"'a'";
    for (int force : {0, 1}) {
        SetAdmin(L"ForceForwardOnly", force);
        SetAdmin(L"SQLTrace", 1);
        SetAdmin(L"DefaultDBVarcharLength", 64);
        COVSQLObject object;
        ConnectObject(object);
        trace.clear();
        ASSERT_TRUE(object.ExecDirect(L"select 1 as one, " + a + L" as two union all select 2, 'b'", TRUE, TRUE,
                                      DBCURSOR_STATIC));
        EXPECT_EQ(object.IsScrollable(), !force) << force;
        EXPECT_EQ(object.GetRowsetSize(), force ? 1 : 50) << force;
        ASSERT_TRUE(object.FetchNext());
        ASSERT_TRUE(object.FetchNext());
        EXPECT_EQ(Narrow(ColumnText(object, 2)), "b");
        std::vector<CString> columns;
        for (const CString& line : trace)
            if (line.Find(L"Index:") == 0) columns.push_back(line);
        ASSERT_EQ(columns.size(), 2u);
        EXPECT_EQ(columns[1].Find(L"Index:2 Col.Name:two Label:two Type:DBFT_"), 0) << static_cast<LPCWSTR>(columns[1]);
        EXPECT_GT(columns[1].Find(L" Default Size: 64"), 0) << static_cast<LPCWSTR>(columns[1]);
    }
    orv::trace::SetTraceWriter(nullptr);
}

TEST_P(OVSQLObject, FastForwardOnlyOptionForSqlServerSevenAndLater) {
    std::vector<CString> trace;
    orv::trace::SetTraceWriter([&](const CString& text) { trace.push_back(text); });
    SetTraceMode(TRACE_FILE);
    struct Case {
        int mode;
        BOOL block;
        int cursor;
        bool asked;
    };
    const Case cases[] = {{3, FALSE, DBCURSOR_FORWARD_ONLY, true}, {2, FALSE, DBCURSOR_FORWARD_ONLY, true},
                          {1, FALSE, DBCURSOR_FORWARD_ONLY, false}, {4, FALSE, DBCURSOR_FORWARD_ONLY, false},
                          {3, TRUE, DBCURSOR_FORWARD_ONLY, false}, {3, FALSE, DBCURSOR_STATIC, false}};
    for (const auto& c : cases) {
        SetAdmin(L"SQLTrace", 1);
        CSqlServerModeObject object(c.mode);
        ConnectObject(object);
        EXPECT_EQ(object.GetSqlServerMode(), c.mode);  // decided once: a connect keeps it
        object.SetFastCursorBlock(c.block);
        trace.clear();
        ASSERT_TRUE(object.ExecDirect(L"select 5", TRUE, TRUE, c.cursor)) << c.mode;
        ASSERT_TRUE(object.FetchNext());
        EXPECT_EQ(ColumnText(object, 1), L"5");
        // The driver here refuses the SQL Server option: the refusal is only traced, while the
        // cursor is set up, before the statement's own trace entry.
        bool traced = false;
        for (const CString& line : trace) {
            if (line == L"select 5") break;
            // (MariaDB's driver answers the query timeout with 01S02, "no timeout": no refusal)
            traced = traced || (line.Find(L"Database call:") == 0 && line.Find(L"\n01S02 ") < 0);
        }
        EXPECT_EQ(traced, c.asked) << c.mode << " " << c.block << " " << c.cursor;
    }
    orv::trace::SetTraceWriter(nullptr);
}

TEST_P(OVSQLObject, ExecInThreadKeepsHandlingMessages) {
    CODBCObject holder;
    CSyncOVSQLObject object(TRUE);
    ASSERT_NO_FATAL_FAILURE(LockTable(holder, object));

    ovsqltest::PumpOutcome outcome = ovsqltest::RunWhileLocked(holder, object, L"insert into t values(2)");
    EXPECT_TRUE(outcome.executed);
    EXPECT_TRUE(outcome.answered);
    EXPECT_EQ(outcome.handledOnOwner, 2);
    EXPECT_EQ(outcome.handledElsewhere, 0);

    // A fetch runs on its own execution thread as well.
    ASSERT_TRUE(object.ExecDirect(L"select sum(x) from t"));
    ASSERT_TRUE(object.FetchNext());
    EXPECT_EQ(ColumnText(object, 1), L"3");
    EXPECT_FALSE(object.FetchNext());
    EXPECT_EQ(object.GetStatus(), DBSTATUS_NO_DATA);
}

// A quit request that arrives while a statement runs on the execution thread is left for the
// calling thread's own message loop.
TEST_P(OVSQLObject, ExecInThreadKeepsAQuitRequestForTheMessageLoop) {
    CODBCObject holder;
    CSyncOVSQLObject object(TRUE);
    ASSERT_NO_FATAL_FAILURE(LockTable(holder, object));

    constexpr UINT kSent = WM_APP + 12;
    wintest::Handler handler = [](HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
        return msg == kSent ? 42 : DefWindowProcW(hwnd, msg, wp, lp);
    };
    HWND window = wintest::CreateHandlerWindow(&handler);
    const DWORD owner = GetCurrentThreadId();
    std::thread other([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        PostThreadMessageW(owner, WM_QUIT, 9, 0);
        DWORD_PTR answer = 0;
        SendMessageTimeoutW(window, kSent, 0, 0, SMTO_NORMAL, 20000, &answer);  // the owner pumps
        holder.CommitTransaction(nullptr);
    });
    EXPECT_TRUE(object.ExecDirect(L"insert into t values(2)", FALSE));
    other.join();
    DestroyWindow(window);
    MSG msg{};
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 9u);
}

ORV_DB_SUITE(OVSQLObject);

}  // namespace
