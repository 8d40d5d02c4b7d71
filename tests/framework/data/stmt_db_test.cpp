// Statements, parameters, block fetch and long data on every driver (SQLite3, PostgreSQL,
// MariaDB), each test in a database of its own; scrolling, more results and dates
// on the two servers; stopping a statement and a procedure call on PostgreSQL.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "stmt_cases.h"
#include "support/db_backend_test.h"

namespace {

class Stmt : public orvtest::DbBackendTest {};

TEST_P(Stmt, PreparedParametersAndNull) {
    CODBCObject o;
    Connect(o);
    stmtcases::PreparedParametersAndNull(o);
}

TEST_P(Stmt, BlockFetchWithPartialBlocksAndForwardOnly) {
    stmtcases::ProbeObject o;
    Connect(o);
    stmtcases::BlockFetchPartialBlocks(o, 173);
}

TEST_P(Stmt, LongDataInPiecesByteExact) {
    CODBCObject o;
    Connect(o);
    // MariaDB's driver counts a text's length in characters: read as of unknown length
    stmtcases::LongDataRoundTrip(o, {LongTextType(), LongBinaryType(), backend() != orvtest::Backend::MariaDb});
}

TEST_P(Stmt, LongValuesOfEachRowOfABlock) {
    CODBCObject o;
    Connect(o);
    stmtcases::LongValuesOfEachRowOfABlock(o, {LongTextType(), LongBinaryType()});
    // SQLite3's driver cannot read long data inside a block, and MariaDB's reads only the
    // block's first row: such a result is fetched row by row. PostgreSQL's reads it once the
    // cursor is put on the row.
    EXPECT_EQ(o.GetRowsetSize(), backend() == orvtest::Backend::Pg ? 50 : 1);
}

ORV_DB_SUITE(Stmt);

class ServerStmt : public orvtest::DbBackendTest {
protected:
    bool Pg() const { return backend() == orvtest::Backend::Pg; }
    // The numbers 1 to n as rows of one column.
    CString Series(int n) const {
        const std::wstring count = std::to_wstring(n);
        return CString((Pg() ? L"select generate_series(1, " + count + L")" : L"select seq from seq_1_to_" + count)
                           .c_str());
    }
};

TEST_P(ServerStmt, ScrollingFetchesAndRowNumbers) {
    CODBCObject o;
    Connect(o);
    stmtcases::Exec(o, L"create table nums (n integer)");
    stmtcases::Exec(o, L"insert into nums " + Series(120));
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
        if (Pg()) {
            EXPECT_EQ(o.GetRowNumber(0), step.first);
            EXPECT_EQ(o.GetRowNumber(1), step.current);
            EXPECT_EQ(o.GetRowNumber(2), step.last);
        } else {
            // MariaDB's driver cannot tell a row's number: the object says so (-1)
            EXPECT_EQ(o.GetRowNumber(0), -1);
            EXPECT_EQ(o.GetRowNumber(1), -1);
            EXPECT_EQ(o.GetRowNumber(2), -1);
        }
    }
}

TEST_P(ServerStmt, MoreResultsAndMaximumRows) {
    CODBCObject o;
    Connect(o);
    if (Pg()) {
        ASSERT_TRUE(o.ExecDirect(L"select 1; select 2"));
    } else {
        // the test data source sends one statement at a time: two results come from a procedure
        stmtcases::Exec(o, L"create procedure two_results() begin select 1; select 2; end");
        ASSERT_TRUE(o.ExecDirect(L"call two_results()"));
    }
    ASSERT_TRUE(o.FetchNext());
    ASSERT_TRUE(o.MoreResults());
    EXPECT_EQ(o.GetRowsFetched(), -1);
    ASSERT_TRUE(o.BindColumns(-1, FALSE));
    ASSERT_TRUE(o.FetchNext());
    CString v;
    EXPECT_TRUE(o.GetColumnText(1, v, DBFT_INT));
    EXPECT_STREQ(v, L"2");
    // (MariaDB ends a procedure's results with the call's own, which has no columns)
    if (!Pg()) { EXPECT_TRUE(o.MoreResults()); }
    EXPECT_FALSE(o.MoreResults());
    EXPECT_EQ(o.GetStatus(), DBSTATUS_NO_DATA);

    // the row limit stays on the statement handle for the statements after it
    ASSERT_TRUE(o.SetMaxRows(2));
    ASSERT_TRUE(o.ExecDirect(Series(5)));
    int rows = 0;
    while (o.FetchNext()) ++rows;
    EXPECT_EQ(rows, 2);
}

TEST_P(ServerStmt, DatesAndTimesAsValueTexts) {
    CODBCObject o;
    Connect(o);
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

ORV_SERVER_SUITE(ServerStmt);

using PgStmt = orvtest::DbDriverTest<orvtest::Backend::Pg>;

// The server runs a statement that the user stops: the driver has no asynchronous
// statements, so the statement is cancelled from the waiting thread. (A MySQL-family session
// runs its statements synchronously: there a statement runs to its end.)
TEST_F(PgStmt, LongStatementStopsOnBreak) {
    class Stoppable : public stmtcases::ProbeObject {
    public:
        std::chrono::steady_clock::time_point stopAt;
        BOOL IsBreakRequested() override { return std::chrono::steady_clock::now() >= stopAt; }
        BOOL IsBreakPossible() override { return TRUE; }
    } o;
    Connect(o);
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

TEST_F(PgStmt, ProcedureCallReturnsItsValue) {
    CODBCObject o;
    Connect(o);
    stmtcases::Exec(o, L"create function answer() returns integer as 'select 42' language sql");
    LONG result = 0;
    ASSERT_TRUE(o.PrepareProcedureCall(L"answer", &result, 0, FALSE, 0));
    ASSERT_TRUE(o.Execute(FALSE));
    EXPECT_EQ(result, 42);
}

}  // namespace
