// Diagnostics of the SQLite3 driver through the SQL object: the error text with and without
// the driver prefixes, its status message, and informational results with the trace off and
// on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/textconv.h"
#include "framework/data/odbcobject.h"
#include "framework/data/sqltrace.h"
#include "odbc_catalog_rows.h"
#include "support/odbc_test_env.h"
#include "ui/msgbox.h"

namespace {

class SqliteDiagnostics : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(orvtest::ConnectNewSqlite(o));
        orv::trace::CloseTraceFile();
        std::filesystem::remove(TracePath());
    }
    void TearDown() override {
        SetTraceMode(TRACE_OFF);
        orv::trace::CloseTraceFile();
        std::filesystem::remove(TracePath());
    }
    static std::string TracePath() { return orv::WideToUtf8(orv::trace::GetTraceFilePath().GetString()); }
    BOOL Exec(LPCWSTR sql) {
        orv::OdbcText text(sql);
        return o.CheckSqlReturn(orvodbc::SQLExecDirectW(o.GetStatement(), text.get(), SQL_NTS));
    }
    CODBCObject o;
};

TEST_F(SqliteDiagnostics, ErrorTextWithAndWithoutDriverPrefixes) {
    struct Case {
        BOOL strip;
        const wchar_t* text;
    };
    for (const Case& c : {Case{FALSE, L"S1000 [SQLite]no such table: nosuch (1)"},
                          Case{TRUE, L"no such table: nosuch (1)"}}) {
        EXPECT_FALSE(Exec(L"SELECT * FROM nosuch"));
        EXPECT_EQ(o.GetStatus(), DBSTATUS_ERROR);
        EXPECT_EQ(o.CheckWarningsOnly(), -1);  // an error, not only warnings (records stay)
        CString text = L"kept";  // the records are appended
        int native = -1;
        EXPECT_TRUE(o.GetDiagnosticText(text, &native, c.strip));
        EXPECT_STREQ(text, (CString(L"kept\r\n") + c.text));
        EXPECT_EQ(native, 1);
        o.CloseStatement();
    }
    // Read once: the driver hands each record out one time.
    EXPECT_FALSE(Exec(L"SELECT * FROM nosuch"));
    CString message;
    int native = 0;
    EXPECT_EQ(o.GetStatusMessage(message, &native, FALSE), DBSTATUS_ERROR);
    EXPECT_STREQ(message, L"S1000 [SQLite]no such table: nosuch (1) (Native error=1)");
    CString again;
    EXPECT_FALSE(o.GetDiagnosticText(again, nullptr, FALSE));
    EXPECT_TRUE(again.IsEmpty());
}

// A truncated value is a warning: status 1; its text reaches the trace only when it is on.
TEST_F(SqliteDiagnostics, WarningsAreTracedOnlyWhenTheTraceIsOn) {
    ASSERT_TRUE(Exec(L"SELECT 'abcdefghijklmnop'"));
    ASSERT_TRUE(o.CheckSqlReturn(orvodbc::SQLFetch(o.GetStatement())));
    orvodbc::SQLWCHAR piece[3];
    orvodbc::SQLLEN indicator = 0;
    auto nextPiece = [&] {
        return o.CheckSqlReturn(orvodbc::SQLGetData(o.GetStatement(), 1, SQL_C_WCHAR, piece, sizeof piece, &indicator));
    };
    SetTraceMode(TRACE_OFF);
    EXPECT_TRUE(nextPiece());
    EXPECT_EQ(o.GetStatus(), DBSTATUS_SUCCESS_WITH_INFO);
    EXPECT_EQ(o.CheckWarningsOnly(), 1);
    SetTraceMode(TRACE_FILE);
    orv::trace::CloseTraceFile();
    EXPECT_FALSE(std::filesystem::exists(TracePath()));
    EXPECT_TRUE(nextPiece());
    EXPECT_EQ(o.GetStatus(), DBSTATUS_SUCCESS_WITH_INFO);
    orv::trace::CloseTraceFile();
    std::ifstream in(TracePath(), std::ios::binary);
    std::stringstream file;
    file << in.rdbuf();
    EXPECT_NE(file.str().find(" 01004 [SQLite]data right truncated"), std::string::npos) << file.str();
    EXPECT_EQ(file.str().find("01004", file.str().find("01004") + 1), std::string::npos);  // one entry
}

// A failed connect that is to be shown: the user sees the status message (the driver
// manager's text; no native code, so nothing appended) and the object keeps status 6.
TEST(ShownConnectErrors, AMissingDataSourceIsShownWithItsDiagnosticText) {
    orv::MessageBoxSink::Reset();
    orv::MessageBoxSink::ScriptAnswers({IDOK});
    CODBCObject o;
    EXPECT_FALSE(o.ConnectDataSource(L"no_such_shown_dsn", L"", L"", nullptr, 5, TRUE, nullptr, FALSE));
    EXPECT_EQ(o.GetStatus(), DBSTATUS_ERROR);
    auto shown = orv::MessageBoxSink::Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text,
              L"IM002 [unixODBC][Driver Manager]Data source name not found and no default driver specified");
    orv::MessageBoxSink::Reset();
}

}  // namespace
