// The stores' SQLite plumbing (base/sqlitedb.h): kept statements are never shared by two users
// at once and come back clean, a transaction undoes what it did unless committed, and a failed
// bind stops the statement instead of writing NULL.
#include "base/sqlitedb.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/test_env.h"

namespace {

namespace sq = orv::sqlite;

class SqliteDbTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = (dir_.path() / "store.db").string();
        ASSERT_TRUE(sq::MakeOwnerFile(path_));
        ASSERT_EQ(sq::Open(path_, SQLITE_OPEN_READWRITE, 5000, &db_), SQLITE_OK);
        ASSERT_EQ(sq::UseWal(db_, "NORMAL", 5000), SQLITE_OK);
        ASSERT_EQ(sq::Exec(db_, "CREATE TABLE t(k INTEGER PRIMARY KEY, v TEXT, b BLOB);"
                                "INSERT INTO t VALUES(1, 'one', NULL), (2, 'two', NULL);"),
                  SQLITE_OK);
    }
    void TearDown() override {
        cache_.FinalizeAll();
        sqlite3_close(db_);
    }
    std::int64_t Count() {
        sq::Statement st(db_, "SELECT count(*) FROM t");
        return st.Step() == SQLITE_ROW ? st.Int(0) : -1;
    }
    orvtest::TempDir dir_{"sqlitedb"};
    std::string path_;
    sqlite3* db_ = nullptr;
    sq::StatementCache cache_;
};

constexpr const char* kSqlValueOfKey = "SELECT v FROM t WHERE k = ?";

// Two users of one text at once: bound before either steps, and one used again while the other
// is done but still open. Each reads its own row.
TEST_F(SqliteDbTest, KeptStatementIsNotSharedWhileInUse) {
    sq::Statement outer(db_, &cache_, kSqlValueOfKey);
    outer.Bind(1, 1);
    {
        sq::Statement inner(db_, &cache_, kSqlValueOfKey);
        inner.Bind(1, 2);
        ASSERT_EQ(inner.Step(), SQLITE_ROW);
        EXPECT_EQ(inner.Text(0), "two");
        EXPECT_NE(inner.handle(), outer.handle());
    }
    ASSERT_EQ(outer.Step(), SQLITE_ROW);
    EXPECT_EQ(outer.Text(0), "one");
    ASSERT_EQ(outer.Step(), SQLITE_DONE);
    sq::Statement again(db_, &cache_, kSqlValueOfKey);
    again.Bind(1, 2);
    ASSERT_EQ(again.Step(), SQLITE_ROW);
    EXPECT_EQ(again.Text(0), "two");
    ASSERT_EQ(outer.Step(), SQLITE_ROW) << "the first user's statement starts again, its binding kept";
    EXPECT_EQ(outer.Text(0), "one");
}

// The kept statement is handed out again after its user ends, reset and without the last
// user's bindings.
TEST_F(SqliteDbTest, KeptStatementComesBackResetAndUnbound) {
    sqlite3_stmt* first = nullptr;
    {
        sq::Statement st(db_, &cache_, kSqlValueOfKey);
        st.Bind(1, 1);
        ASSERT_EQ(st.Step(), SQLITE_ROW);
        first = st.handle();
    }
    sq::Statement st(db_, &cache_, kSqlValueOfKey);
    EXPECT_EQ(st.handle(), first);
    EXPECT_EQ(st.Step(), SQLITE_DONE) << "no row has k = NULL";
}

TEST_F(SqliteDbTest, TransactionUndoesUnlessCommitted) {
    for (bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "committed" : "ended");
        const std::int64_t before = Count();
        {
            sq::Transaction txn(db_, &cache_);
            ASSERT_EQ(txn.Begin(true), SQLITE_OK);
            sq::Statement ins(db_, &cache_, "INSERT INTO t(v) VALUES(?)");
            ASSERT_EQ(ins.Bind(1, "new").Step(), SQLITE_DONE);
            if (commit) {
                ASSERT_EQ(txn.Commit(), SQLITE_OK);
            }
        }
        EXPECT_EQ(Count(), before + (commit ? 1 : 0));
    }
}

// A bind that fails (here: no such parameter) leaves the statement unrun: nothing is written
// with a parameter left NULL.
TEST_F(SqliteDbTest, FailedBindStopsTheStatement) {
    const std::int64_t before = Count();
    sq::Statement ins(db_, "INSERT INTO t(v) VALUES(?)");
    ins.Bind(2, "nowhere");
    EXPECT_EQ(ins.Step(), SQLITE_RANGE);
    EXPECT_EQ(ins.rc(), SQLITE_RANGE);
    EXPECT_EQ(Count(), before);
}

TEST_F(SqliteDbTest, TextAndBlobKeepEveryByte) {
    const std::string text("a\0b", 3);
    sq::Statement ins(db_, "INSERT INTO t(k, v, b) VALUES(10, ?, ?)");
    ASSERT_EQ(ins.Bind(1, text).BindBlob(2, "", 0).Step(), SQLITE_DONE);
    sq::Statement sel(db_, "SELECT v, b FROM t WHERE k = 10");
    ASSERT_EQ(sel.Step(), SQLITE_ROW);
    EXPECT_EQ(sel.Text(0), text);
    EXPECT_FALSE(sel.IsNull(1)) << "no bytes are an empty blob, not NULL";
    std::size_t size = 99;
    EXPECT_NE(sel.BlobPtr(1, size), nullptr);
    EXPECT_EQ(size, 0u);
}

}  // namespace
