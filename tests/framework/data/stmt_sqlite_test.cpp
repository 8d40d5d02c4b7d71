// Statements, parameters, block fetch and long data over the SQLite3 ODBC driver.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "framework/data/dbprogress.h"
#include "base/textconv.h"
#include "framework/data/dbseams.h"

#include "support/odbc_test_env.h"
#include "stmt_cases.h"

namespace {

using SqliteStmt = stmtcases::SqliteTest;

TEST_F(SqliteStmt, RowLimitStaysAfterAPreparedStatement) {
    CODBCObject o;
    Connect(o);
    stmtcases::Exec(o, L"create table t (id integer)");
    ASSERT_TRUE(o.Prepare(L"insert into t values (?)", FALSE, 0));
    LONG id = 0;
    ASSERT_TRUE(o.BindParameterLong(1, &id, DBPARAM_INPUT, FALSE));
    for (id = 1; id <= 5; ++id) ASSERT_TRUE(o.Execute(FALSE));
    ASSERT_TRUE(o.SetMaxRows(2));
    for (int pass = 0; pass < 2; ++pass) {  // a direct statement, then one prepared before it
        if (pass == 1) {
            ASSERT_TRUE(o.Prepare(L"select id from t", FALSE, 0));
            ASSERT_TRUE(o.Execute(TRUE));
        } else {
            ASSERT_TRUE(o.ExecDirect(L"select id from t"));
        }
        int rows = 0;
        while (o.FetchNext()) ++rows;
        EXPECT_EQ(rows, 2) << pass;
    }
    // a new connection starts without a limit
    o.Disconnect();
    Connect(o);
    ASSERT_TRUE(o.Prepare(L"select id from t", FALSE, 0));
    ASSERT_TRUE(o.ExecDirect(L"select id from t"));
    int rows = 0;
    while (o.FetchNext()) ++rows;
    EXPECT_EQ(rows, 5);
}

TEST_F(SqliteStmt, RowNumberTheDriverCannotTellIsRefused) {
    // this driver answers SQL_ATTR_ROW_NUMBER after a block fetch with "unknown" (-2)
    CODBCObject o;
    Connect(o);
    o.SetRowsetSize(50);
    ASSERT_TRUE(o.ExecDirect(L"select 1 union all select 2 union all select 3", TRUE, TRUE, DBCURSOR_STATIC));
    ASSERT_TRUE(o.IsScrollable());
    ASSERT_TRUE(o.FetchNext());
    ASSERT_TRUE(o.FetchNext());
    for (int kind : {0, 1, 2}) EXPECT_EQ(o.GetRowNumber(kind), -1) << kind;
}

}  // namespace

namespace {

// A statement that keeps SQLite busy at execution for a long time (minutes).
constexpr const wchar_t* kLongQuery =
    L"create table big as with recursive c(x) as (select 1 union all select x + 1 from c where x < 2000000000) "
    L"select x from c";

class StoppableObject : public stmtcases::ProbeObject {
public:
    std::chrono::steady_clock::time_point stopAt = std::chrono::steady_clock::time_point::max();
    int breakQuestions = 0;
    BOOL IsBreakRequested() override {
        ++breakQuestions;
        return std::chrono::steady_clock::now() >= stopAt;
    }
    BOOL IsBreakPossible() override { return TRUE; }
};

TEST_F(SqliteStmt, AsyncStatementStopsOnBreakWithStatusZero) {
    StoppableObject o;
    Connect(o);
    o.ShowExecutingText(FALSE);
    std::vector<CString> shown;
    orv::dbseam::DbSetStatusProgressSink([&](const CString& text, long long, long long) { shown.push_back(text); });
    o.stopAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(o.ExecDirect(kLongQuery));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(o.GetStatus(), DBSTATUS_SUCCESS);
    EXPECT_GT(o.breakQuestions, 1);
    EXPECT_TRUE(shown.empty());
    // the statement handle serves the next statement
    o.stopAt = std::chrono::steady_clock::time_point::max();
    ASSERT_TRUE(o.ExecDirect(L"select 42"));
    ASSERT_TRUE(o.FetchNext());
    CString v;
    EXPECT_TRUE(o.GetColumnText(1, v, DBFT_INT));
    EXPECT_STREQ(v, L"42");
    orv::dbseam::DbSetStatusProgressSink(nullptr);
}

TEST_F(SqliteStmt, AsyncStatementShowsNoTextWithinFiveSeconds) {
    StoppableObject o;
    Connect(o);
    std::vector<CString> shown;
    orv::dbseam::DbSetStatusProgressSink([&](const CString& text, long long, long long) { shown.push_back(text); });
    o.stopAt = std::chrono::steady_clock::now();  // a stop asked at once is not looked at before 5 seconds
    ASSERT_TRUE(o.ExecDirect(L"with recursive c(x) as (select 1 union all select x + 1 from c where x < 300000) "
                             L"select count(*) from c"));
    ASSERT_TRUE(o.FetchNext());
    CString v;
    EXPECT_TRUE(o.GetColumnText(1, v, DBFT_INT));
    EXPECT_STREQ(v, L"300000");
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(o.breakQuestions, 0);
    orv::dbseam::DbSetStatusProgressSink(nullptr);
}

// From 5 seconds on the status bar shows the elapsed time and a stop is looked at.
TEST_F(SqliteStmt, LongStatementShowsElapsedTimeThenStops) {
    StoppableObject o;
    Connect(o);
    std::vector<CString> shown;
    orv::dbseam::DbSetStatusProgressSink([&](const CString& text, long long position, long long maximum) {
        EXPECT_EQ(position, -1);
        EXPECT_EQ(maximum, -1);
        shown.push_back(text);
    });
    o.stopAt = std::chrono::steady_clock::now();
    EXPECT_FALSE(o.ExecDirect(kLongQuery));
    EXPECT_EQ(o.GetStatus(), DBSTATUS_SUCCESS);
    orv::dbseam::DbSetStatusProgressSink(nullptr);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].Find(L"Executing...(Press any key to Abort):( "), 0) << shown[0].GetString();
    EXPECT_EQ(shown[0].Right(5), L"sec.)");
    EXPECT_TRUE(shown[1].IsEmpty());  // cleared
    EXPECT_EQ(o.breakQuestions, 1);
}

TEST_F(SqliteStmt, ParameterRecordsAndIndicators) {
    stmtcases::ProbeObject o;
    Connect(o);
    stmtcases::Exec(o, L"create table t (a integer, b longvarbinary)");
    ASSERT_TRUE(o.Prepare(L"insert into t (a, b) values (?, ?)", FALSE, 0));
    ASSERT_TRUE(o.BindParameter(1, DBFT_INT, DBFT_INT, nullptr, 0, DBPARAM_INPUT, FALSE));
    ASSERT_TRUE(o.BindParameter(2, DBFT_BLOBBINARY, DBFT_BLOBBINARY, nullptr, 1000, DBPARAM_INPUT, FALSE));
    EXPECT_EQ(o.Parameter(1)->indicator, -1);     // SQL NULL
    EXPECT_EQ(o.Parameter(2)->indicator, -1100);  // data at execution, 1000 bytes
    EXPECT_EQ(o.Parameter(2)->number, 2);
    LONG value = 5;
    ASSERT_TRUE(o.BindParameterLong(1, &value, DBPARAM_INPUT, TRUE));
    EXPECT_EQ(o.Parameter(1)->indicator, SQL_DEFAULT_PARAM);
    // a binding the driver refuses (a negative buffer length) keeps the record the driver
    // still holds, and the statement runs with it
    ASSERT_TRUE(o.BindParameterLong(1, &value, DBPARAM_INPUT, FALSE));
    CDBParameter* bound = o.Parameter(1);
    char16_t text[] = u"x";
    EXPECT_FALSE(o.BindParameterText(1, text, -5, DBPARAM_INPUT, FALSE));
    EXPECT_EQ(o.Parameter(1), bound);
    ASSERT_TRUE(o.BindParameter(2, DBFT_BLOBBINARY, DBFT_BLOBBINARY, nullptr, 0, DBPARAM_INPUT, FALSE));
    EXPECT_TRUE(o.Execute(FALSE, [](int, void*, long long, long long, void*) -> long long { return 0; }, nullptr))
        << [&] { CString m; o.GetDiagnosticText(m, nullptr, FALSE); return orv::WideToUtf8(m.GetString()); }();
    ASSERT_TRUE(o.ExecDirect(L"select a from t"));
    ASSERT_TRUE(o.FetchNext());
    CString v;
    EXPECT_TRUE(o.GetColumnText(1, v, DBFT_INT));
    EXPECT_STREQ(v, L"5");
    // a refused binding (here: no statement) leaves no record behind
    stmtcases::ProbeObject unconnected;
    EXPECT_FALSE(unconnected.BindParameter(2, DBFT_INT, DBFT_INT, &value, 0, DBPARAM_INPUT, FALSE));
    EXPECT_EQ(unconnected.Parameter(2), nullptr);
    EXPECT_EQ(unconnected.Parameter(1), nullptr);
    // the statement's close frees every record
    ASSERT_TRUE(o.CloseStatement());
    EXPECT_EQ(o.Parameter(1), nullptr);
}

TEST_F(SqliteStmt, ProcedureCallTextAndForwardOnlyRules) {
    stmtcases::ProbeObject o;
    Connect(o);
    std::vector<CString> trace;
    orv::dbseam::DbSetTraceMode(3);
    orv::dbseam::DbSetTraceWriter([&](const CString& text) { trace.push_back(text); });
    LONG result = 0;
    o.PrepareProcedureCall(L"P", &result, 0, FALSE, 0);  // SQLite has no procedures: the text is what counts
    orv::dbseam::DbSetTraceWriter(nullptr);
    orv::dbseam::DbSetTraceMode(0);
    ASSERT_FALSE(trace.empty());
    EXPECT_STREQ(trace.front(), L"{?=call P}");

    // a statement without a cursor walks one row per call and cannot scroll
    ASSERT_TRUE(o.ExecDirect(L"select 1 union all select 2", TRUE, FALSE, DBCURSOR_STATIC));
    EXPECT_FALSE(o.IsScrollable());
    EXPECT_EQ(o.GetRowsetSize(), 1);
    EXPECT_FALSE(o.FetchFirst());
    EXPECT_FALSE(o.FetchLast());
    EXPECT_FALSE(o.FetchPrior());
    EXPECT_FALSE(o.FetchRelative(1));
    EXPECT_EQ(o.extendedFetches, 0);
    EXPECT_EQ(o.GetRowNumber(0), -1);
    EXPECT_TRUE(o.FetchNext());
    EXPECT_TRUE(o.FetchNext());
    EXPECT_FALSE(o.FetchNext());
    EXPECT_EQ(o.GetStatus(), DBSTATUS_NO_DATA);
}

// A driver that offers forward-only cursors only.
class ForwardOnlyDriver : public stmtcases::ProbeObject {
public:
    orvodbc::SQLRETURN OdbcGetInfo(orvodbc::SQLUSMALLINT infoType, orvodbc::SQLPOINTER value,
                                   orvodbc::SQLSMALLINT length, orvodbc::SQLSMALLINT* outLength) override {
        if (infoType != SQL_SCROLL_OPTIONS) return CODBCObject::OdbcGetInfo(infoType, value, length, outLength);
        *static_cast<orvodbc::SQLUINTEGER*>(value) = SQL_SO_FORWARD_ONLY;
        return SQL_SUCCESS;
    }
};

TEST_F(SqliteStmt, BestCursorFallsBackToForwardOnly) {
    ForwardOnlyDriver o;
    Connect(o);
    int best = -1;
    EXPECT_FALSE(o.GetScrollSupport(DBCURSOR_BEST, &best));
    EXPECT_EQ(best, DBCURSOR_FORWARD_ONLY);
    ASSERT_TRUE(o.ExecDirect(L"select 1 union all select 2 union all select 3", TRUE, TRUE, DBCURSOR_BEST));
    EXPECT_FALSE(o.IsScrollable());
    EXPECT_EQ(o.GetRowsetSize(), 1);
    int rows = 0;
    while (o.FetchNext()) ++rows;
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(o.extendedFetches, 0);

    stmtcases::ProbeObject real;
    Connect(real);
    EXPECT_TRUE(real.GetScrollSupport(DBCURSOR_BEST, &best));
    EXPECT_EQ(best, DBCURSOR_STATIC);  // the SQLite3 driver offers static cursors
    EXPECT_TRUE(real.GetScrollSupport(DBCURSOR_STATIC, nullptr));
    EXPECT_FALSE(real.GetScrollSupport(DBCURSOR_DYNAMIC, nullptr));
}

// A driver whose block fetch reports one row as deleted.
class DeletedRowDriver : public stmtcases::ProbeObject {
public:
    orvodbc::SQLRETURN OdbcExtendedFetch(orvodbc::SQLUSMALLINT orientation, orvodbc::SQLLEN offset,
                                         orvodbc::SQLULEN* rowsFetched, orvodbc::SQLUSMALLINT* rowStatus) override {
        orvodbc::SQLRETURN rc = ProbeObject::OdbcExtendedFetch(orientation, offset, rowsFetched, rowStatus);
        if (SQL_SUCCEEDED(rc) && *rowsFetched > 2) rowStatus[1] = SQL_ROW_DELETED;
        return rc;
    }
};

TEST_F(SqliteStmt, DeletedRowsOfABlockAreSkipped) {
    DeletedRowDriver o;
    Connect(o);
    ASSERT_TRUE(o.ExecDirect(L"select 1 union all select 2 union all select 3 union all select 4", TRUE, TRUE,
                             DBCURSOR_STATIC));
    ASSERT_TRUE(o.IsScrollable());
    std::vector<CString> seen;
    CString v;
    while (o.FetchNext()) {
        o.GetColumnText(1, v, DBFT_INT);
        seen.push_back(v);
    }
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_STREQ(seen[1], L"3");
    ASSERT_TRUE(o.ExecDirect(L"select 1 union all select 2 union all select 3", TRUE, TRUE, DBCURSOR_STATIC));
    ASSERT_TRUE(o.FetchFirst());
    ASSERT_TRUE(o.MoveWithinRowset(1));  // skips the deleted second row
    o.GetColumnText(1, v, DBFT_INT);
    EXPECT_STREQ(v, L"3");
    EXPECT_FALSE(o.MoveWithinRowset(1));
}

}  // namespace

namespace {

// Two objects on one connection: closing the statement of one leaves the other's open
// result as it is (the SQLite3 driver's cancel stops every statement of its connection).
TEST_F(SqliteStmt, ClosingOneStatementLeavesAnotherResultOfTheConnectionOpen) {
    CODBCObject a;
    Connect(a);
    ASSERT_TRUE(a.ExecDirect(L"create table t(x integer)", FALSE));
    for (int i = 1; i <= 5; ++i) {
        CString insert;
        insert.Format(L"insert into t values(%d)", i);
        ASSERT_TRUE(a.ExecDirect(insert, FALSE));
    }
    std::unique_ptr<CSQLObject> b(a.Clone());
    ASSERT_TRUE(b);
    a.SetCursorType(0);
    ASSERT_TRUE(a.ExecDirect(L"select x from t order by x"));
    ASSERT_TRUE(a.FetchNext());
    ASSERT_TRUE(b->ExecDirect(L"select count(*) from t"));
    ASSERT_TRUE(b->FetchNext());
    EXPECT_TRUE(b->CloseStatement());
    int rows = 1;
    while (a.FetchNext()) ++rows;
    EXPECT_EQ(rows, 5);
    EXPECT_EQ(a.GetStatus(), DBSTATUS_NO_DATA);
}

}  // namespace
