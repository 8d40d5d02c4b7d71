// Real ODBC data sources for the database tests (no mocks).
//
// UsePrivateOdbcIni() points unixODBC at ini files of this test process (ODBCINI and
// ODBCSYSINI below the test's private directory, set before the first ODBC call; the
// machine's files are never read or written). The private odbcinst.ini names the drivers
// "SQLite3" (libsqliteodbc) and "PostgreSQL Unicode" (odbc-postgresql).
// AddDsn writes one data source; AddSqliteDsn makes one on a fresh SQLite3 file database
// (StepAPI=1). PgServer() gives the connection data of the test PostgreSQL server started by
// scripts/pg-test-server.sh (the ORVANTIS_PG_* variables, else its env file).
// ORV_REQUIRE_PG(info) ends a test without a server: it fails under CI (CI=true) and skips
// otherwise.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace orvtest {

void UsePrivateOdbcIni();
void AddDsn(const std::string& name, const std::map<std::string, std::string>& attributes);
// A new SQLite3 file database in a fresh directory, as DSN `name`; returns the file path.
std::string AddSqliteDsn(const std::string& name);
// Connection string of a fresh SQLite3 file database (by driver name, no DSN).
std::string SqliteConnectString();

struct PgInfo {
    std::string host, port, user, password, db;
};
std::optional<PgInfo> PgServer();
// Writes DSN `name` for the test server (no login in it).
void AddPgDsn(const std::string& name, const PgInfo& info);
bool RunningUnderCi();

}  // namespace orvtest

#define ORV_REQUIRE_PG(info)                                                                   \
    auto info##_opt = ::orvtest::PgServer();                                                   \
    if (!info##_opt) {                                                                         \
        if (::orvtest::RunningUnderCi()) FAIL() << "PostgreSQL test server missing under CI";  \
        GTEST_SKIP() << "no PostgreSQL test server (scripts/pg-test-server.sh start)";         \
    }                                                                                          \
    const ::orvtest::PgInfo& info = *info##_opt
