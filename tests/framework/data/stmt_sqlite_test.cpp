// Statements, parameters, block fetch and long data over the SQLite3 ODBC driver.
#include <gtest/gtest.h>

#include "odbc_test_env.h"
#include "stmt_cases.h"

namespace {

class SqliteStmt : public ::testing::Test {
protected:
    void SetUp() override {
        std::string name = "stmt" + std::to_string(++counter_);
        orvtest::AddSqliteDsn(name);
        dsn_ = CString(std::wstring(name.begin(), name.end()).c_str());
    }
    void Connect(CODBCObject& o) {
        CString error;
        ASSERT_TRUE(o.ConnectDataSource(dsn_, L"", L"", nullptr, 5, FALSE, &error, FALSE)) << error.GetString();
    }
    CString dsn_;
    static inline int counter_ = 0;
};

TEST_F(SqliteStmt, PreparedParametersAndNull) {
    CODBCObject o;
    Connect(o);
    stmtcases::PreparedParametersAndNull(o);
}

TEST_F(SqliteStmt, BlockFetchWithPartialBlocksAndForwardOnly) {
    stmtcases::ProbeObject o;
    Connect(o);
    stmtcases::BlockFetchPartialBlocks(o, 123);
}

TEST_F(SqliteStmt, LongDataInPiecesByteExact) {
    CODBCObject o;
    Connect(o);
    stmtcases::LongDataRoundTrip(o, {L"text", L"longvarbinary"});
}

}  // namespace
