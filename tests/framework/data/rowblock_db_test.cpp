// A forward-only query read in blocks: on a connection set up with the driver's block options
// (a declared cursor on PostgreSQL; no options on the other drivers) it still gives every row
// in order, for an empty result, one of exactly one block and one of several blocks, and the
// connection commits its writes again once the query is closed.
#include <gtest/gtest.h>

#include <cwchar>
#include <memory>
#include <vector>

#include "stmt_cases.h"
#include "support/db_backend_test.h"

namespace {

constexpr int kRowBlockTestBlock = 3;

class RowBlockFetch : public orvtest::DbBackendTest {
protected:
    // The block options of the test's driver, read from a connection to it.
    CString BlockOptions() {
        CODBCObject probe;
        Connect(probe);
        return RowBlockConnectOptions(probe.GetDriverName(), kRowBlockTestBlock);
    }
    // A connection opened with the block options.
    void ConnectInBlocks(CODBCObject& o) {
        o.SetConnectOptions(BlockOptions());
        Connect(o);
    }
    // Table rowblock_marker with the ids 1..n, written on a connection of its own.
    void MakeRows(int n) {
        CODBCObject o;
        Connect(o);
        stmtcases::Exec(o, L"create table rowblock_marker (id integer)");
        o.CloseStatement();
        for (int i = 1; i <= n; ++i) {
            CString sql;
            sql.Format(L"insert into rowblock_marker values (%d)", i);
            stmtcases::Exec(o, sql);
            o.CloseStatement();
        }
    }
    // The cursors of the connection of `o` that read the table (asked on a clone of it, so
    // on the same server session while the query of `o` is open).
    int OpenTableCursors(CODBCObject& o) {
        std::unique_ptr<CSQLObject> clone(o.Clone());
        auto& other = static_cast<CODBCObject&>(*clone);
        // The pattern is built by the server, so that the question's own cursor never matches it.
        EXPECT_TRUE(other.ExecDirect(
            L"select count(*) from pg_cursors where statement like '%' || 'rowblock' || '_marker%'"))
            << stmtcases::Message(other);
        CString v;
        EXPECT_TRUE(other.FetchNext());
        EXPECT_TRUE(other.GetColumnText(1, v, DBFT_VARCHAR));
        other.CloseStatement();
        return static_cast<int>(std::wcstol(v.GetString(), nullptr, 10));
    }
};

TEST_P(RowBlockFetch, OnlyPostgreSqlGetsADeclaredCursorOfTheBlockSize) {
    const CString options = BlockOptions();
    if (backend() == orvtest::Backend::Pg)
        EXPECT_STREQ(options, L"UseDeclareFetch=1;Fetch=3");
    else
        EXPECT_TRUE(options.IsEmpty()) << orv::WideToUtf8(options.GetString());
    EXPECT_TRUE(RowBlockConnectOptions(L"psqlodbcw.so", 0).IsEmpty());
}

TEST_P(RowBlockFetch, GivesEveryRowInOrderForEmptyOneBlockAndManyBlocks) {
    for (int n : {0, kRowBlockTestBlock, 3 * kRowBlockTestBlock + 1}) {
        SCOPED_TRACE(n);
        MakeRows(n);
        CODBCObject o;
        ConnectInBlocks(o);
        ASSERT_TRUE(o.ExecDirect(L"select id from rowblock_marker order by id")) << stmtcases::Message(o);
        std::vector<int> ids;
        while (o.FetchNext()) {
            CString v;
            ASSERT_TRUE(o.GetColumnText(1, v, DBFT_VARCHAR));
            ids.push_back(static_cast<int>(std::wcstol(v.GetString(), nullptr, 10)));
            // The rows come from a cursor of the server, not from a result read whole.
            if (ids.size() == 1 && backend() == orvtest::Backend::Pg) {
                EXPECT_EQ(OpenTableCursors(o), 1);
            }
        }
        std::vector<int> expected;
        for (int i = 1; i <= n; ++i) expected.push_back(i);
        EXPECT_EQ(ids, expected);
        o.CloseStatement();
        // Closed, the query leaves no transaction open: a write of the connection is seen
        // by another one at once.
        stmtcases::Exec(o, L"insert into rowblock_marker values (100)");
        o.CloseStatement();
        CODBCObject other;
        Connect(other);
        ASSERT_TRUE(other.ExecDirect(L"select count(*) from rowblock_marker where id = 100"));
        CString count;
        EXPECT_TRUE(other.FetchNext());
        EXPECT_TRUE(other.GetColumnText(1, count, DBFT_VARCHAR));
        EXPECT_STREQ(count, L"1");
        other.CloseStatement();
        stmtcases::Exec(other, L"drop table rowblock_marker");
        other.CloseStatement();
    }
}

ORV_DB_SUITE(RowBlockFetch);

}  // namespace
