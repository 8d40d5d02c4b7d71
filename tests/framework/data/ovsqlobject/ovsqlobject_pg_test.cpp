// The application SQL object on the PostgreSQL test server: the connect text, the mode of a
// DBMS that is not SQL Server, and statements on the execution thread while the calling
// thread handles its messages.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "afx/winapp.h"
#include "support/odbc_test_env.h"
#include "ovsql_test_util.h"

namespace {

class CPgTestApp : public CWinApp {
public:
    CPgTestApp() : CWinApp(L"OVSQL PG Tests") { SetRegistryKey(L"Velmora"); }
};
CPgTestApp theApp;

CString W(const std::string& s) { return CString(std::wstring(s.begin(), s.end()).c_str()); }

TEST(OVSQLObjectPg, ExecInThreadOnPostgreSQL) {
    ORV_REQUIRE_PG(pg);
    orvtest::AddPgDsn("pgovsql", pg);
    CString error;
    CODBCObject holder;
    ASSERT_TRUE(holder.ConnectDataSource(L"pgovsql", W(pg.user), W(pg.password), nullptr, 10, FALSE, &error, FALSE))
        << error.GetString();
    ovsqltest::CSyncOVSQLObject object(TRUE);
    ASSERT_TRUE(object.ConnectDataSource(L"pgovsql", W(pg.user), W(pg.password), nullptr, 10, FALSE, &error, FALSE))
        << error.GetString();
    CString masked(L'*', static_cast<int>(pg.password.size()));
    EXPECT_EQ(object.GetLastCallText(), L"Connect DSN:pgovsql, Login:" + W(pg.user) + L", Password:" + masked +
                                            L",Database:  TimeOut:10");
    EXPECT_EQ(object.GetSqlServerMode(), 4);
    CString quote;
    EXPECT_TRUE(object.GetIdentifierQuoteChar(&quote));
    EXPECT_EQ(quote, L"\"");

    const CString table = L"ovsql_thread_" + W(std::to_string(getpid()));
    ASSERT_TRUE(holder.ExecDirect(L"create table " + table + L"(x integer)", FALSE));
    ASSERT_TRUE(holder.BeginTransaction(nullptr));
    ASSERT_TRUE(holder.ExecDirect(L"lock table " + table + L" in access exclusive mode", FALSE));

    ovsqltest::PumpOutcome outcome = ovsqltest::RunWhileLocked(holder, object, L"insert into " + table + L" values(2)");
    EXPECT_TRUE(outcome.executed);
    EXPECT_TRUE(outcome.answered);
    EXPECT_EQ(outcome.handledOnOwner, 2);
    EXPECT_EQ(outcome.handledElsewhere, 0);

    ASSERT_TRUE(object.ExecDirect(L"select x from " + table));
    ASSERT_TRUE(object.FetchNext());
    EXPECT_EQ(ovsqltest::ColumnText(object, 1), L"2");
    EXPECT_FALSE(object.FetchNext());
    EXPECT_TRUE(holder.ExecDirect(L"drop table " + table, FALSE));
}

}  // namespace
