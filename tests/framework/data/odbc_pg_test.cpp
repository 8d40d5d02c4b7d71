// The SQL object over the PostgreSQL ODBC driver, against the test server that
// scripts/pg-test-server.sh starts.
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>

#include "framework/data/dbtransaction.h"
#include "framework/data/odbcobject.h"
#include "support/odbc_test_env.h"
#include "support/text.h"

namespace {

using orvtest::Wide;

std::string ServerString(const orvtest::PgInfo& pg) {
    return "DRIVER={PostgreSQL Unicode};Servername=" + pg.host + ";Port=" + pg.port + ";Database=" + pg.db;
}

TEST(PostgresOdbc, ConnectByDsnStringAndCompletion) {
    ORV_REQUIRE_PG(pg);
    orvtest::AddPgDsn("pgmain", pg);
    CString error;
    CODBCObject a;
    ASSERT_TRUE(a.ConnectDataSource(L"pgmain", Wide(pg.user), Wide(pg.password), nullptr, 10, FALSE, &error, FALSE))
        << error.GetString();
    EXPECT_STREQ(a.GetDBMSName(), L"PostgreSQL");
    CString user;
    EXPECT_TRUE(a.GetDatabaseUserName(user));
    EXPECT_STREQ(user, Wide(pg.user));

    CODBCObject b;
    ASSERT_TRUE(b.ConnectWithCompletion(L"pgmain", Wide(pg.user), Wide(pg.password), nullptr, 10, FALSE, &error))
        << error.GetString();
    EXPECT_STREQ(b.GetLogin(), Wide(pg.user));

    CODBCObject c;
    std::string cs = ServerString(pg) + ";UID=" + pg.user + ";PWD={" + pg.password + "}";
    ASSERT_TRUE(c.ConnectWithString(Wide(cs), 10, FALSE, &error)) << error.GetString();
    EXPECT_STREQ(c.GetLogin(), Wide(pg.user));
    EXPECT_STREQ(c.GetPassword(), Wide(pg.password));
}

TEST(PostgresOdbc, WrongPasswordAndMissingDataSource) {
    ORV_REQUIRE_PG(pg);
    orvtest::AddPgDsn("pgwrong", pg);
    CODBCObject o;
    CString error;
    EXPECT_FALSE(o.ConnectDataSource(L"pgwrong", Wide(pg.user), L"wrong", nullptr, 10, FALSE, &error, FALSE));
    EXPECT_EQ(o.GetStatus(), DBSTATUS_ERROR);
    EXPECT_EQ(error.Find(L"08001 "), 0) << error.GetString();
    EXPECT_GE(error.Find(L"password authentication failed"), 0) << error.GetString();
    EXPECT_EQ(o.GetConnection(), nullptr);
    error.Empty();
    EXPECT_FALSE(o.ConnectDataSource(L"pg_no_such_dsn", Wide(pg.user), Wide(pg.password), nullptr, 10, FALSE, &error, FALSE));
    EXPECT_EQ(error.Find(L"IM002 "), 0) << error.GetString();
}

// A password holding ';', '=' and braces reaches the server whole (brace-quoted).
TEST(PostgresOdbc, PasswordWithSeparatorsIsQuoted) {
    ORV_REQUIRE_PG(pg);
    orvtest::AddPgDsn("pgquote", pg);
    CODBCObject admin;
    ASSERT_TRUE(admin.ConnectDataSource(L"pgquote", Wide(pg.user), Wide(pg.password), nullptr, 10, FALSE, nullptr, FALSE));
    const std::string role = "orvquote" + std::to_string(::getpid());
    const std::string password = "p;w=d}{x";
    std::string sql = "DROP ROLE IF EXISTS " + role + "; CREATE ROLE " + role + " LOGIN PASSWORD '" + password + "'";
    orv::OdbcText text(std::wstring(sql.begin(), sql.end()));
    ASSERT_TRUE(admin.CheckSqlReturn(orvodbc::SQLExecDirectW(admin.GetStatement(), text.get(), SQL_NTS)));
    admin.CloseStatement();

    CODBCObject o;
    CString error;
    EXPECT_TRUE(o.ConnectDataSource(L"pgquote", Wide(role), Wide(password), nullptr, 10, FALSE, &error, FALSE))
        << error.GetString();
    EXPECT_STREQ(o.GetPassword(), Wide(password));
    o.Disconnect();
    std::string drop = "DROP ROLE " + role;
    orv::OdbcText dropText(std::wstring(drop.begin(), drop.end()));
    EXPECT_TRUE(admin.CheckSqlReturn(orvodbc::SQLExecDirectW(admin.GetStatement(), dropText.get(), SQL_NTS)));
}

}  // namespace

namespace {

bool Exec(CODBCObject& o, const std::string& sql) {
    orv::OdbcText text(std::wstring(sql.begin(), sql.end()));
    BOOL ok = o.CheckSqlReturn(orvodbc::SQLExecDirectW(o.GetStatement(), text.get(), SQL_NTS));
    o.CloseStatement();
    return ok;
}

// A commit the server refuses (a deferred unique constraint) leaves no open transaction:
// it is rolled back and autocommit is on again.
TEST(PostgresOdbc, RefusedCommitRollsBackAndRestoresAutocommit) {
    ORV_REQUIRE_PG(pg);
    orvtest::AddPgDsn("pgtx", pg);
    CODBCObject o;
    ASSERT_TRUE(o.ConnectDataSource(L"pgtx", Wide(pg.user), Wide(pg.password), nullptr, 10, FALSE, nullptr, FALSE));
    const std::string table = "orvtx" + std::to_string(::getpid());
    ASSERT_TRUE(Exec(o, "CREATE TEMP TABLE " + table + " (id int UNIQUE DEFERRABLE INITIALLY DEFERRED)"));
    {
        CDBTransaction tx(&o);
        ASSERT_TRUE(tx.Begin());
        ASSERT_TRUE(Exec(o, "INSERT INTO " + table + " VALUES (1), (1)"));
        EXPECT_FALSE(tx.Commit());
        EXPECT_EQ(o.GetStatus(), DBSTATUS_ERROR);
        EXPECT_FALSE(o.IsInTransaction());
    }
    ASSERT_TRUE(Exec(o, "INSERT INTO " + table + " VALUES (2)"));  // autocommit again
    {
        CDBTransaction tx(&o);  // left without commit: rolled back
        ASSERT_TRUE(tx.Begin());
        ASSERT_TRUE(Exec(o, "INSERT INTO " + table + " VALUES (3)"));
    }
    EXPECT_FALSE(o.IsInTransaction());
    orv::OdbcText count(L"SELECT count(*) FROM " + std::wstring(table.begin(), table.end()));
    ASSERT_TRUE(o.CheckSqlReturn(orvodbc::SQLExecDirectW(o.GetStatement(), count.get(), SQL_NTS)));
    ASSERT_TRUE(o.CheckSqlReturn(orvodbc::SQLFetch(o.GetStatement())));
    orvodbc::SQLINTEGER n = -1;
    ASSERT_TRUE(o.CheckSqlReturn(orvodbc::SQLGetData(o.GetStatement(), 1, SQL_C_SLONG, &n, 0, nullptr)));
    EXPECT_EQ(n, 1);  // only the row written under autocommit
}

}  // namespace
