// Statements, parameters, block fetch and long data over the PostgreSQL ODBC driver, against
// the test server that scripts/pg-test-server.sh starts. Each test works in a schema of its own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>

#include "support/odbc_test_env.h"
#include "stmt_cases.h"

namespace {

CString W(const std::string& s) { return CString(std::wstring(s.begin(), s.end()).c_str()); }

class PgStmt : public ::testing::Test {
protected:
    // Connects o and makes a fresh schema the first of its search path.
    void Connect(CODBCObject& o, const orvtest::PgInfo& pg) {
        orvtest::AddPgDsn("pgstmt", pg);
        CString error;
        ASSERT_TRUE(o.ConnectDataSource(L"pgstmt", W(pg.user), W(pg.password), nullptr, 10, FALSE, &error, FALSE))
            << error.GetString();
        schema_ = "stmt" + std::to_string(::getpid()) + "_" + std::to_string(++counter_);
        stmtcases::Exec(o, W("drop schema if exists " + schema_ + " cascade"));
        stmtcases::Exec(o, W("create schema " + schema_));
        stmtcases::Exec(o, W("set search_path to " + schema_));
        pg_ = pg;
    }
    void TearDown() override {
        if (schema_.empty()) return;
        CODBCObject o;
        if (o.ConnectDataSource(L"pgstmt", W(pg_.user), W(pg_.password), nullptr, 10, FALSE, nullptr, FALSE))
            o.ExecDirect(W("drop schema if exists " + schema_ + " cascade"), FALSE);
    }
    std::string schema_;
    orvtest::PgInfo pg_;
    static inline int counter_ = 0;
};

TEST_F(PgStmt, ScrollingFetchesAndRowNumbers) {
    ORV_REQUIRE_PG(pg);
    CODBCObject o;
    Connect(o, pg);
    stmtcases::Exec(o, L"create table nums (n integer)");
    stmtcases::Exec(o, L"insert into nums select generate_series(1, 120)");
    o.SetRowsetSize(50);
    ASSERT_TRUE(o.ExecDirect(L"select n from nums order by n", TRUE, TRUE, DBCURSOR_STATIC));
    // each step: the value of the current row, and the row numbers of the block's first row,
    // of the current row and of the block's last row
    struct Step {
        const char* name;
        std::function<BOOL()> move;
        const wchar_t* value;
        long long first, current, last;
    };
    const Step steps[] = {
        {"first", [&] { return o.FetchFirst(); }, L"1", 1, 1, 50},
        {"next", [&] { return o.FetchNext(); }, L"51", 51, 51, 100},  // a new orientation fetches a new block
        {"last", [&] { return o.FetchLast(); }, L"71", 71, 71, 120},
        {"prior", [&] { return o.FetchPrior(); }, L"21", 21, 21, 70},
        {"absolute 51", [&] { return o.FetchAbsolute(51); }, L"51", 51, 51, 100},
        {"relative 10", [&] { return o.FetchRelative(10); }, L"61", 61, 61, 110},
        {"move 3", [&] { return o.MoveWithinRowset(3); }, L"64", 61, 64, 110},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_TRUE(step.move());
        CString value;
        ASSERT_TRUE(o.GetColumnText(1, value, DBFT_VARCHAR));
        EXPECT_STREQ(value, step.value);
        EXPECT_EQ(o.GetRowNumber(0), step.first);
        EXPECT_EQ(o.GetRowNumber(1), step.current);
        EXPECT_EQ(o.GetRowNumber(2), step.last);
    }
}

// The server runs a statement that the user stops: the driver has no asynchronous
// statements, so the statement is cancelled from the waiting thread.
TEST_F(PgStmt, LongStatementStopsOnBreak) {
    ORV_REQUIRE_PG(pg);
    class Stoppable : public stmtcases::ProbeObject {
    public:
        std::chrono::steady_clock::time_point stopAt;
        BOOL IsBreakRequested() override { return std::chrono::steady_clock::now() >= stopAt; }
    } o;
    Connect(o, pg);
    o.ShowExecutingText(FALSE);
    o.stopAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(o.ExecDirect(L"select pg_sleep(60)"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(o.GetStatus(), DBSTATUS_SUCCESS);
    o.stopAt = std::chrono::steady_clock::time_point::max();  // the user wants the next one
    ASSERT_TRUE(o.ExecDirect(L"select 6 * 7"));
    ASSERT_TRUE(o.FetchNext());
    CString v;
    EXPECT_TRUE(o.GetColumnText(1, v, DBFT_INT));
    EXPECT_STREQ(v, L"42");
}

TEST_F(PgStmt, MoreResultsAndMaximumRows) {
    ORV_REQUIRE_PG(pg);
    CODBCObject o;
    Connect(o, pg);
    ASSERT_TRUE(o.ExecDirect(L"select 1; select 2"));
    ASSERT_TRUE(o.FetchNext());
    ASSERT_TRUE(o.MoreResults());
    EXPECT_EQ(o.GetRowsFetched(), -1);
    ASSERT_TRUE(o.BindColumns(-1, FALSE));
    ASSERT_TRUE(o.FetchNext());
    CString v;
    EXPECT_TRUE(o.GetColumnText(1, v, DBFT_INT));
    EXPECT_STREQ(v, L"2");
    EXPECT_FALSE(o.MoreResults());
    EXPECT_EQ(o.GetStatus(), DBSTATUS_NO_DATA);

    // the row limit stays on the statement handle for the statements after it
    ASSERT_TRUE(o.SetMaxRows(2));
    ASSERT_TRUE(o.ExecDirect(L"select generate_series(1, 5)"));
    int rows = 0;
    while (o.FetchNext()) ++rows;
    EXPECT_EQ(rows, 2);
}

TEST_F(PgStmt, ProcedureCallReturnsItsValue) {
    ORV_REQUIRE_PG(pg);
    CODBCObject o;
    Connect(o, pg);
    stmtcases::Exec(o, L"create function answer() returns integer as 'select 42' language sql");
    LONG result = 0;
    ASSERT_TRUE(o.PrepareProcedureCall(L"answer", &result, 0, FALSE, 0));
    ASSERT_TRUE(o.Execute(FALSE));
    EXPECT_EQ(result, 42);
}

TEST_F(PgStmt, DatesAndTimesAsValueTexts) {
    ORV_REQUIRE_PG(pg);
    CODBCObject o;
    Connect(o, pg);
    o.SetFormatValues(TRUE);
    ASSERT_TRUE(o.ExecDirect(L"select date '2026-03-04', time '05:06:07', timestamp '2026-03-04 05:06:07.25', "
                             L"cast('ab   ' as char(5))"));
    ASSERT_TRUE(o.FetchNext());
    CDBColumnBinding* date = o.GetBinding(1);
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->fieldType, DBFT_DATE);
    CString v;
    EXPECT_TRUE(o.GetColumnText(1, v, DBFT_DATE));
    EXPECT_STREQ(v, L"20260304");
    EXPECT_TRUE(o.GetColumnText(3, v, DBFT_DATETIME));
    EXPECT_STREQ(v, L"20260304 05:06:07");
    EXPECT_TRUE(o.GetColumnText(4, v, DBFT_CHAR));
    EXPECT_STREQ(v, L"ab");
    EXPECT_TRUE(o.GetColumnText(4, v, DBFT_VARCHAR));  // type 6 is handed out as read
    EXPECT_STREQ(v, L"ab   ");
}

}  // namespace
