// Statements, parameters, block fetch and long data on every driver (SQLite3, PostgreSQL,
// MariaDB), each test in a database of its own.
#include <gtest/gtest.h>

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

}  // namespace
