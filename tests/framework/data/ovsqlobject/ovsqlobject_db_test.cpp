// The application SQL object on the database servers: the connect text, the mode of a DBMS
// that is not SQL Server, and statements on the execution thread while the calling thread
// handles its messages.
#include <gtest/gtest.h>

#include "afx/winapp.h"
#include "ovsql_test_util.h"
#include "support/db_backend_test.h"

namespace {

class CServerTestApp : public CWinApp {
public:
    CServerTestApp() : CWinApp(L"OVSQL Server Tests") { SetRegistryKey(L"Velmora"); }
};
CServerTestApp theApp;

class OVSQLObjectServer : public orvtest::DbBackendTest {};

TEST_P(OVSQLObjectServer, ExecInThread) {
    const bool pg = backend() == orvtest::Backend::Pg;
    CString error;
    CODBCObject holder;
    Connect(holder);
    ovsqltest::CSyncOVSQLObject object(TRUE);
    ASSERT_TRUE(object.ConnectDataSource(Dsn(), User(), Password(), nullptr, 10, FALSE, &error, FALSE))
        << error.GetString();
    CString masked(L'*', Password().GetLength());
    EXPECT_EQ(object.GetLastCallText(), L"Connect DSN:" + Dsn() + L", Login:" + User() + L", Password:" + masked +
                                            L",Database:  TimeOut:10");
    EXPECT_EQ(object.GetSqlServerMode(), 4);
    CString quote;
    EXPECT_TRUE(object.GetIdentifierQuoteChar(&quote));
    EXPECT_EQ(quote, pg ? L"\"" : L"`");

    const CString table = L"ovsql_thread";
    ASSERT_TRUE(holder.ExecDirect(L"create table " + table + L"(x integer)", FALSE));
    ASSERT_TRUE(holder.BeginTransaction(nullptr));
    if (pg) {
        ASSERT_TRUE(holder.ExecDirect(L"lock table " + table + L" in access exclusive mode", FALSE));
    } else {
        // InnoDB: a locking read of the whole (empty) table holds off every insert into it
        ASSERT_TRUE(holder.ExecDirect(L"select x from " + table + L" for update", FALSE));
        holder.CloseStatement();
    }

    ovsqltest::PumpOutcome outcome = ovsqltest::RunWhileLocked(holder, object, L"insert into " + table + L" values(2)");
    EXPECT_TRUE(outcome.executed);
    EXPECT_TRUE(outcome.answered);
    EXPECT_EQ(outcome.handledOnOwner, 2);
    EXPECT_EQ(outcome.handledElsewhere, 0);

    ASSERT_TRUE(object.ExecDirect(L"select x from " + table));
    ASSERT_TRUE(object.FetchNext());
    EXPECT_EQ(ovsqltest::ColumnText(object, 1), L"2");
    EXPECT_FALSE(object.FetchNext());
    object.CloseStatement();
}

ORV_SERVER_SUITE(OVSQLObjectServer);

}  // namespace
