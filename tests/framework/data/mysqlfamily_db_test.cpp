// The MySQL-family branches of the SQL object on a real MariaDB server: the set-up after
// connecting ("NO_BACKSLASH_ESCAPES", synchronous statements), BIT(1) columns through their own
// column buffers, and the application SQL object's raw session.
#include <gtest/gtest.h>

#include "framework/data/columnbinding.h"
#include "framework/data/ovsqlobject.h"
#include "stmt_cases.h"
#include "support/db_backend_test.h"

namespace {

using MariaDbFamily = orvtest::DbDriverTest<orvtest::Backend::MariaDb>;

CString FirstValue(CODBCObject& o, const wchar_t* sql) {
    CString v;
    EXPECT_TRUE(o.ExecDirect(sql)) << stmtcases::Message(o);
    EXPECT_TRUE(o.FetchNext());
    EXPECT_TRUE(o.GetColumnText(1, v, DBFT_VARCHAR));
    o.CloseStatement();
    return v;
}

TEST_F(MariaDbFamily, SetUpAfterConnectTurnsBackslashEscapesOff) {
    CODBCObject o;
    Connect(o);
    EXPECT_TRUE(o.GetDBMSName().Find(L"MariaDB") >= 0) << orv::WideToUtf8(o.GetDBMSName().GetString());
    EXPECT_TRUE(o.IsMySQLFamily());
    EXPECT_FALSE(o.UsesAsyncExecution());
    EXPECT_FALSE(o.UsesBackslashEscapes());
    EXPECT_GE(FirstValue(o, L"select @@session.sql_mode").Find(L"NO_BACKSLASH_ESCAPES"), 0);
    // a "\" in a literal is a character of the value, as in every other server
    stmtcases::Exec(o, L"create table names (name varchar(20))");
    stmtcases::Exec(o, L"insert into names values ('O''Neil\\')");
    EXPECT_STREQ(FirstValue(o, L"select name from names"), L"O'Neil\\");
    EXPECT_STREQ(FirstValue(o, L"select count(*) from names where name = 'O''Neil\\'"), L"1");
}

TEST_F(MariaDbFamily, BitColumnsReadAsOneZeroOrEmptyInEveryRowOfABlock) {
    for (bool application : {false, true}) {
        SCOPED_TRACE(application ? "application SQL object" : "ODBC object");
        std::unique_ptr<CODBCObject> o(application ? new COVSQLObject(FALSE) : new CODBCObject);
        Connect(*o);
        stmtcases::Exec(*o, L"drop table if exists flags");
        stmtcases::Exec(*o, L"create table flags (id integer, f bit(1))");
        stmtcases::Exec(*o, L"insert into flags values (1, b'1'), (2, b'0'), (3, NULL), (4, b'1')");
        o->SetRowsetSize(50);
        ASSERT_TRUE(o->ExecDirect(L"select id, f from flags order by id", TRUE, TRUE, DBCURSOR_STATIC))
            << stmtcases::Message(*o);
        ASSERT_NE(dynamic_cast<CMySQLColumnBinding*>(o->GetBinding(2)), nullptr);
        const wchar_t* const expected[] = {L"1", L"0", L"", L"1"};
        for (const wchar_t* value : expected) {
            ASSERT_TRUE(o->FetchNext());
            CString v = L"x";
            EXPECT_TRUE(o->GetColumnText(2, v, DBFT_VARCHAR));
            EXPECT_STREQ(v, value);
        }
        EXPECT_EQ(o->GetRowsFetched(), 4);  // one block
        EXPECT_FALSE(o->FetchNext());
        o->CloseStatement();
    }
}

// The application SQL object told to skip the set-up once (a raw session) leaves the
// server's own mode, and the next connect sets it up again.
TEST_F(MariaDbFamily, RawSessionSkipsTheSetUpOnce) {
    COVSQLObject o(FALSE);
    o.SetSkipMySQLOptions(TRUE);
    Connect(o);
    EXPECT_TRUE(o.UsesAsyncExecution());
    EXPECT_TRUE(o.UsesBackslashEscapes());
    EXPECT_LT(FirstValue(o, L"select @@session.sql_mode").Find(L"NO_BACKSLASH_ESCAPES"), 0);
    o.Disconnect();
    Connect(o);
    EXPECT_FALSE(o.UsesBackslashEscapes());
    EXPECT_GE(FirstValue(o, L"select @@session.sql_mode").Find(L"NO_BACKSLASH_ESCAPES"), 0);
}

}  // namespace
