// Diagnostic texts of the real drivers where the server itself raises the condition: a lost
// connection (08S01), a general error (S1000) with the server's native code, and a warning
// that says the cursor type changed. Driver-only: a general error that MariaDB's driver raises
// itself (S1000 without native code), and a long PostgreSQL message that its driver hands out
// as several diagnostic records.
#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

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

// MariaDB's driver refuses SET NAMES itself: a general error with no native code, which the
// diagnostics read as "still executing".
using MariaDbDiagnostics = orvtest::DbDriverTest<Backend::MariaDb>;

TEST_F(MariaDbDiagnostics, AGeneralErrorWithoutNativeCodeIsStillExecuting) {
    CODBCObject o;
    Connect(o);
    EXPECT_FALSE(RunOn(o, L"set names latin1"));
    EXPECT_EQ(o.GetStatus(), DBSTATUS_ERROR);
    CString text;
    int native = -1;
    ASSERT_TRUE(o.GetDiagnosticText(text, &native, FALSE));
    EXPECT_EQ(text.Left(6), CString(L"S1000 ")) << orv::WideToUtf8(text.GetString());
    EXPECT_GE(text.Find(L"SET NAMES is not allowed"), 0) << orv::WideToUtf8(text.GetString());
    EXPECT_EQ(native, DBSTATUS_STILL_EXECUTING);
    // the status message says so, with the driver's text
    EXPECT_FALSE(RunOn(o, L"set names latin1"));
    CString message;
    native = -1;
    EXPECT_EQ(o.GetStatusMessage(message, &native, FALSE), DBSTATUS_STILL_EXECUTING);
    EXPECT_GE(message.Find(L"SET NAMES is not allowed"), 0) << orv::WideToUtf8(message.GetString());
    // a server error with its own code stays an error with that code
    o.CloseStatement();
    EXPECT_FALSE(RunOn(o, L"select * from nosuch"));
    text.Empty();
    ASSERT_TRUE(o.GetDiagnosticText(text, &native, FALSE));
    EXPECT_EQ(native, 1146);
}

// PostgreSQL's driver hands a message longer than the caller's buffer out as several
// diagnostic records; the diagnostics join them into one text, a line per record, and lose
// nothing of the message.
using PgDiagnostics = orvtest::DbDriverTest<Backend::Pg>;

TEST_F(PgDiagnostics, SeveralRecordsAreJoinedIntoOneText) {
    CODBCObject o;
    Connect(o);
    // "0001 0002 ... 0400": 1999 characters, each place of the text distinct
    std::wstring raised;
    for (int i = 1; i <= 400; ++i) {
        wchar_t number[8];
        std::swprintf(number, 8, L"%04d", i);
        if (i > 1) raised += L' ';
        raised += number;
    }
    const std::wstring whole = L"ERROR: " + raised + L";\nError while executing the query";
    const wchar_t* sql = L"do $$ begin raise exception '%', (select string_agg(lpad(i::text, 4, '0'), ' ') "
                         L"from generate_series(1, 400) i); end $$";
    for (BOOL strip : {FALSE, TRUE}) {
        EXPECT_FALSE(RunOn(o, sql));
        CString text;
        int native = -1;
        ASSERT_TRUE(o.GetDiagnosticText(text, &native, strip));
        EXPECT_EQ(native, 1);
        // one line ("\r\n") per record, each with the state unless prefixes are stripped
        std::vector<std::wstring> records;
        std::wstring rest(text.GetString(), text.GetLength());
        for (std::size_t end; (end = rest.find(L"\r\n")) != std::wstring::npos; rest.erase(0, end + 2))
            records.push_back(rest.substr(0, end));
        records.push_back(rest);
        EXPECT_GE(records.size(), 3u) << orv::WideToUtf8(text.GetString());
        std::wstring joined;
        for (const std::wstring& record : records) {
            if (strip) {
                joined += record;
                continue;
            }
            EXPECT_EQ(record.substr(0, 6), L"P0001 ") << orv::WideToUtf8(record);
            joined += record.substr(6);
        }
        EXPECT_EQ(orv::WideToUtf8(joined), orv::WideToUtf8(whole));
        o.CloseStatement();
    }
}

}  // namespace
