// The application SQL object over the SQLite3 ODBC driver: administrator settings read and
// written back, the masked connect text, diagnostics and clones.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "afx/winapp.h"
#include "framework/data/ovsqlobject.h"
#include "framework/data/sqltrace.h"
#include "support/odbc_test_env.h"
#include "ovsql_test_util.h"
#include "registry/profile.h"

namespace {

class CSettingsTestApp : public CWinApp {
public:
    CSettingsTestApp() : CWinApp(L"OVSQL Tests") { SetRegistryKey(L"Velmora"); }
};
CSettingsTestApp theApp;

constexpr LPCWSTR kAdmin = L"Settings\\AdminOptions";

int AdminValue(LPCWSTR entry) { return static_cast<int>(theApp.GetProfileInt(kAdmin, entry, -7)); }
void SetAdmin(LPCWSTR entry, int value) { theApp.WriteProfileInt(kAdmin, entry, value); }
void ClearAdmin() { theApp.WriteProfileString(kAdmin, nullptr, nullptr); }

// A data source on a fresh SQLite3 database, named uniquely (the driver manager keeps what it
// read of the ini files, so a name is never reused within a run).
std::wstring FreshDsn() {
    static int counter = 0;
    std::string name = "OvSqlDsn" + std::to_string(++counter);
    orvtest::AddSqliteDsn(name);
    return std::wstring(name.begin(), name.end());
}

class OVSQLObjectTest : public testing::Test {
protected:
    void SetUp() override {
        orvtest::UsePrivateOdbcIni();
        ClearAdmin();
        SetTraceMode(0);
    }
    void TearDown() override {
        ClearAdmin();
        SetTraceMode(0);
    }
    // Connects both objects to a fresh database with a table t, in which `holder` holds the
    // write lock (an open transaction that inserted a row) until it commits.
    static void LockTable(CODBCObject& holder, CODBCObject& object) {
        const std::wstring dsn = FreshDsn();
        ASSERT_TRUE(holder.ConnectDataSource(dsn.c_str(), L"", L"", nullptr, 10, FALSE, nullptr, FALSE));
        ASSERT_TRUE(holder.ExecDirect(L"create table t(x integer)", FALSE));
        ASSERT_TRUE(object.ConnectDataSource(dsn.c_str(), L"", L"", nullptr, 10, FALSE, nullptr, FALSE));
        ASSERT_TRUE(holder.BeginTransaction(nullptr));
        ASSERT_TRUE(holder.ExecDirect(L"insert into t values(1)", FALSE));
    }
};

TEST_F(OVSQLObjectTest, MissingSettingsAreWrittenBackWithTheirDefaults) {
    SetTraceMode(1);
    COVSQLObject object;
    EXPECT_EQ(AdminValue(L"SQLTrace"), 0);
    EXPECT_EQ(GetTraceMode(), 1);  // the trace mode is left as it was
    EXPECT_EQ(AdminValue(L"BlockSQLServerFastForward"), 0);
    EXPECT_EQ(AdminValue(L"ForceForwardOnly"), 0);
    EXPECT_EQ(AdminValue(L"DefaultDBVarcharLength"), 128);
    EXPECT_EQ(object.GetDefaultTextLength(), 128);
    EXPECT_EQ(object.GetSqlServerMode(), 0);
    EXPECT_FALSE(object.GetForceForwardOnly());
    EXPECT_FALSE(object.GetExecInThread());
}

TEST_F(OVSQLObjectTest, SettingsTakeEffect) {
    struct Case {
        int sqlTrace;
        int modeBefore, modeAfter, traceWrittenBack;
    };
    const Case cases[] = {{1, 0, 3, 1}, {0, 3, 0, 0}, {-4, 3, 0, -4}, {2, 1, 1, 0}, {5, 3, 3, 0}};
    for (const auto& c : cases) {
        ClearAdmin();
        SetAdmin(L"SQLTrace", c.sqlTrace);
        SetTraceMode(c.modeBefore);
        COVSQLObject object;
        EXPECT_EQ(GetTraceMode(), c.modeAfter) << c.sqlTrace;
        EXPECT_EQ(AdminValue(L"SQLTrace"), c.traceWrittenBack) << c.sqlTrace;
    }

    ClearAdmin();
    SetAdmin(L"BlockSQLServerFastForward", 1);
    SetAdmin(L"ForceForwardOnly", 1);
    SetAdmin(L"DefaultDBVarcharLength", 300);
    COVSQLObject object(TRUE);
    EXPECT_EQ(object.GetSqlServerMode(), 4);
    EXPECT_TRUE(object.GetForceForwardOnly());
    EXPECT_TRUE(object.GetExecInThread());
    EXPECT_EQ(object.GetDefaultTextLength(), 300);
    EXPECT_EQ(AdminValue(L"ForceForwardOnly"), 1);  // set values are not rewritten

    SetAdmin(L"DefaultDBVarcharLength", 0);  // a bad length falls back to the default
    COVSQLObject bad;
    EXPECT_EQ(bad.GetDefaultTextLength(), 128);
    EXPECT_EQ(AdminValue(L"DefaultDBVarcharLength"), 0);
}

TEST(OVSQLObjectNames, FieldTypeNamesAndSqlServerVersions) {
    EXPECT_STREQ(GetDBFieldTypeName(0), L"DBFT_UNKNOWN");
    EXPECT_STREQ(GetDBFieldTypeName(14), L"DBFT_TIMESTAMP");
    EXPECT_STREQ(GetDBFieldTypeName(15), L"?");
    struct Case {
        LPCWSTR version;
        int mode;
    };
    const Case cases[] = {{L"", 1},         {L"06.50.0201", 1}, {L"07.00.0623", 2},
                          {L"08.00.2039", 3}, {L"10.50.1600", 3}, {L"garbage", 1}};
    for (const auto& c : cases) EXPECT_EQ(COVSQLObject::SqlServerModeOfVersion(c.version), c.mode) << c.version;
}

TEST_F(OVSQLObjectTest, ConnectTextMasksThePassword) {
    const std::wstring dsn = FreshDsn();
    struct Case {
        LPCWSTR password;
        LPCWSTR masked;
    };
    for (const Case& c : {Case{L"s3cr;et", L"*******"}, Case{L"", L""}}) {
        COVSQLObject object;
        ASSERT_TRUE(object.ConnectDataSource(dsn.c_str(), L"anna", c.password, nullptr, 17, FALSE, nullptr, FALSE));
        CString expected;
        expected.Format(L"Connect DSN:%s, Login:anna, Password:%s,Database:  TimeOut:17", dsn.c_str(), c.masked);
        EXPECT_EQ(object.GetLastCallText(), expected);
        EXPECT_EQ(object.GetSqlServerMode(), 4);  // not SQL Server
    }
}

TEST_F(OVSQLObjectTest, FailedConnectNamesTheCallWithoutThePassword) {
    COVSQLObject object;
    CString error;
    EXPECT_FALSE(object.ConnectDataSource(L"NoSuchOvDsn", L"bob", L"topsecret", L"sales", 5, FALSE, &error, FALSE));
    EXPECT_EQ(object.GetSqlServerMode(), 0);
    EXPECT_EQ(error.Find(L"Database call:\nConnect DSN:NoSuchOvDsn, Login:bob, Password:*********,Database: sales "
                         L"TimeOut:5\n\n"),
              0)
        << static_cast<LPCWSTR>(error);
    EXPECT_LT(error.Find(L"topsecret"), 0);
    EXPECT_GT(error.GetLength(), 90);  // the driver manager's text follows
}

class CTestAbort : public CAbortObject {
public:
    BOOL IsAborted() override { return answer; }
    BOOL answer = TRUE;
};

TEST_F(OVSQLObjectTest, CloneKeepsItsOwnSettingsOnTheSameConnection) {
    const std::wstring dsn = FreshDsn();
    SetAdmin(L"DefaultDBVarcharLength", 40);
    COVSQLObject object(TRUE);
    ASSERT_TRUE(object.ConnectDataSource(dsn.c_str(), L"", L"", nullptr, 10, FALSE, nullptr, FALSE));
    CTestAbort abort;
    object.SetBreakChecker(&abort);
    EXPECT_TRUE(object.IsBreakRequested());
    SetAdmin(L"DefaultDBVarcharLength", 90);  // the clone reads the settings again, then copies

    std::unique_ptr<CSQLObject> clone(object.Clone());
    auto* ov = dynamic_cast<COVSQLObject*>(clone.get());
    ASSERT_NE(ov, nullptr);
    EXPECT_EQ(ov->GetConnection(), object.GetConnection());
    EXPECT_EQ(object.GetHandleUserCount(), 2);
    EXPECT_EQ(ov->GetBreakChecker(), &abort);
    EXPECT_EQ(ov->GetSqlServerMode(), 4);
    EXPECT_TRUE(ov->GetExecInThread());
    EXPECT_EQ(ov->GetDefaultTextLength(), 40);
    abort.answer = FALSE;
    EXPECT_FALSE(ov->IsBreakRequested());
}

TEST_F(OVSQLObjectTest, DriverInformationAndFileDataSources) {
    const std::wstring dsn = FreshDsn();
    COVSQLObject object;
    ASSERT_TRUE(object.ConnectDataSource(dsn.c_str(), L"", L"", nullptr, 10, FALSE, nullptr, FALSE));
    CString quote;
    EXPECT_TRUE(object.GetIdentifierQuoteChar(&quote));
    EXPECT_FALSE(quote.IsEmpty());
    EXPECT_TRUE(object.GetIdentifierQuoteChar(nullptr));
    EXPECT_EQ(object.GetDefaultVarcharLength(), -1);  // only FileMaker gets the setting

    // A name that is no data source of the ini files is taken as a file data source.
    CString text;
    EXPECT_TRUE(object.BuildFileDsnConnectString(text, dsn.c_str(), L"u", L"p;w", FALSE));
    EXPECT_EQ(text, CString(L"DSN=") + dsn.c_str() + L";UID=u;PWD={p;w}");
    EXPECT_TRUE(object.BuildFileDsnConnectString(text, L"/tmp/x.dsn", L"u", L"", FALSE));
    EXPECT_EQ(text, L"FILEDSN=/tmp/x.dsn;UID=u;PWD=");
}

using ovsqltest::ColumnText;
using ovsqltest::CSyncOVSQLObject;

TEST_F(OVSQLObjectTest, StatementsAreTheLastCallAndWarningsAreCut) {
    const std::wstring dsn = FreshDsn();
    CSyncOVSQLObject object(TRUE);
    ASSERT_TRUE(object.ConnectDataSource(dsn.c_str(), L"", L"", nullptr, 10, FALSE, nullptr, FALSE));
    ASSERT_TRUE(object.ExecDirect(L"create table t(x integer)", FALSE));
    ASSERT_TRUE(object.ExecDirect(L"create trigger warn before insert on t when new.x = 7 begin "
                                  L"select raise(abort, 'BEGIN_WARNING_ONLY:only seven is refused'); end",
                                  FALSE));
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
    EXPECT_EQ(text.Find(L"Database call:\nselect x from nowhere\n\nno such table: nowhere"), 0)
        << static_cast<LPCWSTR>(text);
    EXPECT_EQ(object.GetConnection(), nullptr);
}

TEST_F(OVSQLObjectTest, ForcedForwardOnlyAndColumnTrace) {
    const std::wstring dsn = FreshDsn();
    std::vector<CString> trace;
    orv::trace::SetTraceWriter([&](const CString& text) { trace.push_back(text); });
    for (int force : {0, 1}) {
        SetAdmin(L"ForceForwardOnly", force);
        SetAdmin(L"SQLTrace", 1);
        SetAdmin(L"DefaultDBVarcharLength", 64);
        COVSQLObject object;
        ASSERT_TRUE(object.ConnectDataSource(dsn.c_str(), L"", L"", nullptr, 10, FALSE, nullptr, FALSE));
        trace.clear();
        ASSERT_TRUE(object.ExecDirect(L"select 1 as one, 'a' as two union all select 2, 'b'", TRUE, TRUE,
                                      DBCURSOR_STATIC));
        EXPECT_EQ(object.IsScrollable(), !force) << force;
        EXPECT_EQ(object.GetRowsetSize(), force ? 1 : 50) << force;
        ASSERT_TRUE(object.FetchNext());
        ASSERT_TRUE(object.FetchNext());
        EXPECT_EQ(ColumnText(object, 2), L"b");
        std::vector<CString> columns;
        for (const CString& line : trace)
            if (line.Find(L"Index:") == 0) columns.push_back(line);
        ASSERT_EQ(columns.size(), 2u);
        EXPECT_EQ(columns[1].Find(L"Index:2 Col.Name:two Label:two Type:DBFT_"), 0) << static_cast<LPCWSTR>(columns[1]);
        EXPECT_GT(columns[1].Find(L" Default Size: 64"), 0) << static_cast<LPCWSTR>(columns[1]);
    }
    orv::trace::SetTraceWriter(nullptr);
}

// An object that believes it talks to SQL Server of the given mode (the drivers here are no
// SQL Server): the fast forward-only option is asked of the real driver.
class CSqlServerModeObject : public COVSQLObject {
public:
    explicit CSqlServerModeObject(int mode) { m_sqlServerMode = mode; }
};

TEST_F(OVSQLObjectTest, FastForwardOnlyOptionForSqlServerSevenAndLater) {
    const std::wstring dsn = FreshDsn();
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
        ASSERT_TRUE(object.ConnectDataSource(dsn.c_str(), L"", L"", nullptr, 10, FALSE, nullptr, FALSE));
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
            traced = traced || line.Find(L"Database call:") == 0;
        }
        EXPECT_EQ(traced, c.asked) << c.mode << " " << c.block << " " << c.cursor;
    }
    orv::trace::SetTraceWriter(nullptr);
}

TEST_F(OVSQLObjectTest, ExecInThreadKeepsHandlingMessages) {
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

}  // namespace

namespace {

// A quit request that arrives while a statement runs on the execution thread is left for the
// calling thread's own message loop.
TEST_F(OVSQLObjectTest, ExecInThreadKeepsAQuitRequestForTheMessageLoop) {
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

}  // namespace
