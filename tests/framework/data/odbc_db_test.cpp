// The connection side of the SQL object on every driver: clones sharing one connection, and
// transactions that begin once, end with autocommit on again, and keep or drop their writes.
#include <gtest/gtest.h>

#include <memory>

#include "framework/data/dbtransaction.h"
#include "stmt_cases.h"
#include "support/db_backend_test.h"

namespace {

class Odbc : public orvtest::DbBackendTest {
protected:
    // The number of rows of table t, read on a connection of its own.
    CString CountOnAnotherConnection() {
        CODBCObject other;
        Connect(other);
        CString v;
        EXPECT_TRUE(other.ExecDirect(L"select count(*) from t")) << stmtcases::Message(other);
        EXPECT_TRUE(other.FetchNext());
        EXPECT_TRUE(other.GetColumnText(1, v, DBFT_VARCHAR));
        return v;
    }
};

TEST_P(Odbc, ClonesShareTheConnectionAndTheLastUserFreesIt) {
    auto first = std::make_unique<CODBCObject>();
    Connect(*first);
    void* handle = first->GetConnectionHandle();
    std::unique_ptr<CSQLObject> clone(first->Clone());
    std::unique_ptr<CSQLObject> clone2(clone->Clone());
    EXPECT_EQ(clone->GetConnectionHandle(), handle);
    EXPECT_EQ(clone2->GetConnectionHandle(), handle);
    EXPECT_EQ(first->GetHandleUserCount(), 3);
    auto* odbcClone = static_cast<CODBCObject*>(clone.get());
    EXPECT_EQ(odbcClone->GetStatement(), nullptr);  // each object gets its own statement
    first.reset();
    EXPECT_EQ(clone->GetHandleUserCount(), 2);
    CString name;
    EXPECT_TRUE(odbcClone->GetDatabaseName(name));  // the connection still works
    if (!db().name.empty()) {
        // the database of the test (MariaDB), or the server's test database (PostgreSQL)
        EXPECT_EQ(orv::WideToUtf8(name.GetString()) == db().name, backend() == orvtest::Backend::MariaDb);
    }
    EXPECT_TRUE(odbcClone->BeginTransaction(L""));
    EXPECT_TRUE(static_cast<CODBCObject*>(clone2.get())->IsInTransaction());  // same connection
    EXPECT_TRUE(odbcClone->RollbackTransaction(L""));
    clone.reset();
    EXPECT_EQ(clone2->GetHandleUserCount(), 1);
    EXPECT_TRUE(clone2->Disconnect());
    EXPECT_EQ(clone2->GetConnectionHandle(), nullptr);
}

TEST_P(Odbc, TransactionsBeginOnceAndEndWithAutocommit) {
    CODBCObject o;
    Connect(o);
    stmtcases::Exec(o, L"create table t (id integer)");
    o.CloseStatement();
    EXPECT_FALSE(o.IsInTransaction());
    EXPECT_FALSE(o.CommitTransaction(L""));
    EXPECT_TRUE(o.BeginTransaction(L""));
    EXPECT_FALSE(o.BeginTransaction(L""));
    EXPECT_TRUE(o.IsInTransaction());
    stmtcases::Exec(o, L"insert into t values (1)");
    o.CloseStatement();
    EXPECT_TRUE(o.RollbackTransaction(L""));
    EXPECT_FALSE(o.IsInTransaction());
    EXPECT_STREQ(CountOnAnotherConnection(), L"0");

    EXPECT_TRUE(o.BeginTransaction(L""));
    stmtcases::Exec(o, L"insert into t values (2)");
    o.CloseStatement();
    EXPECT_TRUE(o.CommitTransaction(L""));
    EXPECT_FALSE(o.IsInTransaction());
    EXPECT_STREQ(CountOnAnotherConnection(), L"1");

    {
        CDBTransaction tx(&o);  // left without commit: rolled back
        ASSERT_TRUE(tx.Begin());
        stmtcases::Exec(o, L"insert into t values (3)");
        o.CloseStatement();
    }
    EXPECT_FALSE(o.IsInTransaction());
    EXPECT_STREQ(CountOnAnotherConnection(), L"1");
}

ORV_DB_SUITE(Odbc);

}  // namespace
