// Against the PostgreSQL test server: a lost server connection, connect failures in the
// trace (never with the password), catalog queries and the browsing connect.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "base/textconv.h"
#include "framework/data/odbcobject.h"
#include "framework/data/sqltrace.h"
#include "odbc_catalog_rows.h"
#include "support/odbc_test_env.h"
#include "ui/msgbox.h"
#include "support/text.h"

namespace {

using orvtest::CatalogColumn;
using orvtest::BoundRows;
using orvtest::CatalogRows;
using orvtest::ExecSql;

using orvtest::Wide;

bool Connect(CODBCObject& o, const char* dsn, const orvtest::PgInfo& pg) {
    orvtest::AddPgDsn(dsn, pg);
    CString error;
    bool ok = o.ConnectDataSource(Wide(dsn), Wide(pg.user), Wide(pg.password), nullptr, 10, FALSE, &error, FALSE);
    EXPECT_TRUE(ok) << error.GetString();
    return ok;
}

std::wstring QueryOne(CODBCObject& o, const std::wstring& sql) {
    orv::OdbcText text(sql);
    if (!o.CheckSqlReturn(orvodbc::SQLExecDirectW(o.GetStatement(), text.get(), SQL_NTS))) return L"?";
    auto rows = CatalogRows(o);
    return rows.empty() ? L"" : rows[0][0];
}

// The server ends the connection (as when an administrator kills the session): the call that
// meets it fails with status 6 and the server's own text (57P01, native error 35 of the
// driver); the next call finds the link gone (08S01), which the status message reports as
// the connection text with the driver's text in brackets, result 5.
TEST(PostgresLost, ALostServerConnectionGivesTheConnectionMessage) {
    ORV_REQUIRE_PG(pg);
    CODBCObject victim, admin;
    ASSERT_TRUE(Connect(victim, "pglost", pg));
    ASSERT_TRUE(Connect(admin, "pglostadmin", pg));
    const std::wstring pid = QueryOne(victim, L"SELECT pg_backend_pid()");
    ASSERT_FALSE(pid.empty());
    EXPECT_EQ(QueryOne(admin, L"SELECT pg_terminate_backend(" + pid + L")"), L"1");
    for (int i = 0; i < 100 && QueryOne(admin, L"SELECT count(*) FROM pg_stat_activity WHERE pid = " + pid) != L"0"; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));

    orv::OdbcText sql(L"SELECT 1");
    EXPECT_FALSE(victim.CheckSqlReturn(orvodbc::SQLExecDirectW(victim.GetStatement(), sql.get(), SQL_NTS)));
    EXPECT_EQ(victim.GetStatus(), DBSTATUS_ERROR);
    CString message;
    int native = -1;
    EXPECT_EQ(victim.GetStatusMessage(message, &native, FALSE), DBSTATUS_ERROR);
    EXPECT_EQ(message.Find(L"57P01 "), 0) << message.GetString();
    EXPECT_GE(message.Find(L"terminating connection due to administrator command"), 0) << message.GetString();
    EXPECT_STREQ(message.Right(18), L" (Native error=35)") << message.GetString();

    victim.CloseStatement();
    EXPECT_FALSE(victim.CheckSqlReturn(orvodbc::SQLExecDirectW(victim.GetStatement(), sql.get(), SQL_NTS)));
    EXPECT_EQ(victim.GetStatus(), DBSTATUS_ERROR);
    message.Empty();
    EXPECT_EQ(victim.GetStatusMessage(message, &native, FALSE), DBSTATUS_INVALID_HANDLE) << message.GetString();
    EXPECT_EQ(native, DBSTATUS_INVALID_HANDLE);
    EXPECT_EQ(message.Find(L"A serious error occurred with database connection! (08S01 "), 0) << message.GetString();
    EXPECT_EQ(message.Right(1), L")");
    // The object can still be disconnected and connected again.
    victim.Disconnect();
    EXPECT_TRUE(Connect(victim, "pglost", pg));
    EXPECT_EQ(QueryOne(victim, L"SELECT 2"), L"2");
}

std::string ReadTrace() {
    std::ifstream in(orv::WideToUtf8(orv::trace::GetTraceFilePath().GetString()), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A wrong password: status 6, the server's text with its SQLSTATE, and, when the failure
// is not shown, the trace gets the diagnostic text but never the password.
TEST(PostgresLost, AWrongPasswordIsTracedWithoutThePassword) {
    ORV_REQUIRE_PG(pg);
    orvtest::AddPgDsn("pgwrongtrace", pg);
    orv::trace::CloseTraceFile();
    std::filesystem::remove(orv::WideToUtf8(orv::trace::GetTraceFilePath().GetString()));
    SetTraceMode(TRACE_FILE);
    const CString wrong = L"Wr0ng-Pa55word";
    CODBCObject o;
    EXPECT_FALSE(o.ConnectDataSource(L"pgwrongtrace", Wide(pg.user), wrong, nullptr, 10, FALSE, nullptr, FALSE));
    EXPECT_EQ(o.GetStatus(), DBSTATUS_ERROR);
    CString message;
    EXPECT_EQ(o.GetStatusMessage(message, nullptr, FALSE), DBSTATUS_ERROR);
    CString viaBrowse(orv::Utf8ToWide("DRIVER={PostgreSQL Unicode};Servername=" + pg.host + ";Port=" + pg.port +
                                      ";Database=" + pg.db + ";UID=" + pg.user + ";PWD=")
                          .c_str());
    viaBrowse += wrong;
    CODBCObject b;
    EXPECT_FALSE(b.ConnectBrowse(viaBrowse, 10, 0, nullptr));
    CODBCObject c;
    EXPECT_FALSE(c.ConnectWithString(viaBrowse, 10, FALSE, nullptr));
    SetTraceMode(TRACE_OFF);
    orv::trace::CloseTraceFile();
    std::string trace = ReadTrace();  // the pieces of each entry joined again
    for (size_t pos; (pos = trace.find("\r\n")) != std::string::npos;) trace.erase(pos, 2);
    EXPECT_NE(trace.find(" 08001 connection to server"), std::string::npos) << trace;
    EXPECT_NE(trace.find("password authentication failed"), std::string::npos) << trace;
    EXPECT_NE(trace.find(" S1C00 Function not implemented"), std::string::npos) << trace;  // no browsing here
    EXPECT_EQ(trace.find(orv::WideToUtf8(wrong.GetString())), std::string::npos) << trace;
    EXPECT_EQ(trace.find(pg.password), std::string::npos);
}

// Shown to the user, a wrong password gives the server's text with the driver's native code.
TEST(PostgresLost, AWrongPasswordIsShownWithTheServerText) {
    ORV_REQUIRE_PG(pg);
    orvtest::AddPgDsn("pgwrongshown", pg);
    orv::MessageBoxSink::Reset();
    orv::MessageBoxSink::ScriptAnswers({IDOK});
    CODBCObject o;
    EXPECT_FALSE(o.ConnectDataSource(L"pgwrongshown", Wide(pg.user), L"not-the-password", nullptr, 10, TRUE, nullptr,
                                     FALSE));
    EXPECT_EQ(o.GetStatus(), DBSTATUS_ERROR);
    auto shown = orv::MessageBoxSink::Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text.rfind(L"08001 connection to server at", 0), 0u) << shown[0].text;
    EXPECT_NE(shown[0].text.find(L"password authentication failed for user \"" + orv::Utf8ToWide(pg.user) + L"\""),
              std::wstring::npos);
    EXPECT_NE(shown[0].text.find(L" (Native error="), std::wstring::npos) << shown[0].text;
    EXPECT_EQ(shown[0].text.find(L"not-the-password"), std::wstring::npos);
    orv::MessageBoxSink::Reset();
}

TEST(PostgresCatalog, TablesColumnsAndKeysOfARealDatabase) {
    ORV_REQUIRE_PG(pg);
    CODBCObject o;
    ASSERT_TRUE(Connect(o, "pgcatalog", pg));
    const std::wstring suffix = std::to_wstring(::getpid());
    const std::wstring parent = L"orvparent" + suffix, child = L"orvchild" + suffix;
    ExecSql(o, L"DROP TABLE IF EXISTS " + child + L", " + parent);
    ASSERT_TRUE(ExecSql(o, L"CREATE TABLE " + parent + L" (id integer PRIMARY KEY, name varchar(40) NOT NULL)"));
    ASSERT_TRUE(ExecSql(o, L"CREATE TABLE " + child + L" (cid integer, pid integer REFERENCES " + parent +
                               L"(id), note text, PRIMARY KEY (cid, pid))"));

    ASSERT_TRUE(o.AllocStatement());
    ASSERT_TRUE(o.CheckSqlReturn(o.OdbcTables(nullptr, nullptr, (L"orv%" + suffix).c_str(), L"TABLE")));
    auto tables = CatalogColumn(CatalogRows(o), 3);
    std::sort(tables.begin(), tables.end());
    EXPECT_EQ(tables, (std::vector<std::wstring>{child, parent}));

    ASSERT_TRUE(o.QueryTableColumns(child.c_str(), L"public"));
    EXPECT_EQ(CatalogColumn(BoundRows(o), 4), (std::vector<std::wstring>{L"cid", L"pid", L"note"}));
    ASSERT_TRUE(o.QueryPrimaryKeys(child.c_str(), L""));
    EXPECT_EQ(CatalogColumn(BoundRows(o), 4), (std::vector<std::wstring>{L"cid", L"pid"}));

    ASSERT_TRUE(o.AllocStatement());
    ASSERT_TRUE(o.CheckSqlReturn(o.OdbcForeignKeys(nullptr, nullptr, parent.c_str(), nullptr, nullptr, child.c_str())));
    EXPECT_EQ(CatalogColumn(CatalogRows(o), 8), (std::vector<std::wstring>{L"pid"}));

    ASSERT_TRUE(o.QueryTablePrivileges(parent.c_str()));
    bool select = false;
    CString table;
    int privilege = 0;
    while (o.CheckSqlReturn(orvodbc::SQLFetch(o.GetStatement())) &&
           o.FetchTablePrivilege(table, &privilege, Wide(pg.user)))
        select = select || (table == parent.c_str() && privilege == 8);
    EXPECT_TRUE(select);  // the owner holds every right, SELECT among them
    o.CloseStatement();

    EXPECT_TRUE(ExecSql(o, L"DROP TABLE " + child + L", " + parent));
}

}  // namespace
