// Diagnostic texts of the real drivers where the server itself raises the condition: a lost
// connection (08S01), a general error (S1000) with the server's native code, and a warning
// that says the cursor type changed.
#include <gtest/gtest.h>

#include "stmt_cases.h"
#include "support/db_backend_test.h"

namespace {

using orvtest::Backend;

// Runs sql on the object's own statement handle, as the framework's calls do, and judges it.
BOOL RunOn(CODBCObject& o, const wchar_t* sql) {
    orv::OdbcText text(sql);
    return o.CheckSqlReturn(orvodbc::SQLExecDirectW(o.GetStatement(), text.get(), SQL_NTS));
}

// The server ends the session; the next statement fails with a communication-link failure,
// which the diagnostics turn into native code 5 and the status message of a lost connection,
// whatever the driver's native number is.
class LostConnection : public orvtest::DbBackendTest {};

TEST_P(LostConnection, TheNextStatementReportsALostConnection) {
    CODBCObject o;
    Connect(o);
    RunOn(o, backend() == Backend::Pg ? L"select pg_terminate_backend(pg_backend_pid())" : L"kill connection_id()");
    o.CloseStatement();
    EXPECT_FALSE(RunOn(o, L"select 1"));
    EXPECT_EQ(o.GetStatus(), DBSTATUS_ERROR);
    CString text;
    int native = -1;
    ASSERT_TRUE(o.GetDiagnosticText(text, &native, FALSE));
    EXPECT_EQ(text.Left(6), CString(L"08S01 ")) << orv::WideToUtf8(text.GetString());
    EXPECT_EQ(native, DBSTATUS_INVALID_HANDLE);
    EXPECT_FALSE(RunOn(o, L"select 1"));
    CString message;
    EXPECT_EQ(o.GetStatusMessage(message, &native, FALSE), DBSTATUS_INVALID_HANDLE);
    EXPECT_GE(message.Find(L"08S01"), 0) << orv::WideToUtf8(message.GetString());
}

ORV_SERVER_SUITE(LostConnection);

// A general error raised by the server keeps the server's native code: only a general error
// without one (native 0) means "still executing".
class GeneralError : public orvtest::DbBackendTest {};

TEST_P(GeneralError, KeepsTheServersNativeCode) {
    CODBCObject o;
    Connect(o);
    struct Raise {
        Backend backend;
        const wchar_t* sql;
        int native;
    };
    for (const Raise& r : {Raise{Backend::Sqlite, L"select * from nosuch", 1},
                           Raise{Backend::Pg, L"do $$ begin raise exception 'general' using errcode = 'HY000'; end $$", 1},
                           Raise{Backend::MariaDb, L"signal sqlstate 'HY000' set message_text = 'general'", 1644}}) {
        if (r.backend != backend()) continue;
        EXPECT_FALSE(RunOn(o, r.sql));
        CString text;
        int native = -1;
        ASSERT_TRUE(o.GetDiagnosticText(text, &native, FALSE));
        EXPECT_EQ(text.Left(6), CString(L"S1000 ")) << orv::WideToUtf8(text.GetString());
        EXPECT_EQ(native, r.native);
    }
}

ORV_DB_SUITE(GeneralError);

// A server warning that the cursor type changed gets the statement's cursor type appended.
using PgCursorWarning = orvtest::DbDriverTest<Backend::Pg>;

TEST_F(PgCursorWarning, CursorTypeChangedNamesTheStatementsCursorType) {
    CODBCObject o;
    Connect(o);
    // a query that raises a warning (the driver keeps a query's cursor type)
    stmtcases::Exec(o, L"create function warn(text text) returns integer language plpgsql as "
                       L"$$ begin raise warning '%', text; return 1; end $$");
    o.CloseStatement();
    struct Case {
        int cursor;
        const wchar_t* suffix;
    };
    for (const Case& c : {Case{DBCURSOR_FORWARD_ONLY, L"(to SQL_CURSOR_FORWARD_ONLY)"},
                          Case{DBCURSOR_STATIC, L"(to SQL_CURSOR_STATIC)"}}) {
        ASSERT_TRUE(o.SetCursorType(c.cursor));
        ASSERT_TRUE(RunOn(o, L"select warn('Cursor type changed')"));
        EXPECT_EQ(o.GetStatus(), DBSTATUS_SUCCESS_WITH_INFO);
        CString text;
        ASSERT_TRUE(o.GetDiagnosticText(text, nullptr, FALSE));
        EXPECT_STREQ(text, CString(L"01000 WARNING: Cursor type changed") + c.suffix);
        o.CloseStatement();
    }
    // any other warning stays as the driver gave it
    o.CloseStatement();
    ASSERT_TRUE(RunOn(o, L"select warn('plain')"));
    CString text;
    ASSERT_TRUE(o.GetDiagnosticText(text, nullptr, FALSE));
    EXPECT_STREQ(text, L"01000 WARNING: plain");
}

}  // namespace
