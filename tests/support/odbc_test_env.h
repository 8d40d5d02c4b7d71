// Real ODBC data sources for the database tests (no mocks).
//
// UsePrivateOdbcIni() points unixODBC at ini files of this test process (ODBCINI and
// ODBCSYSINI below the test's private directory, set before the first ODBC call; the
// machine's files are never read or written). The private odbcinst.ini names the drivers
// "SQLite3" (libsqliteodbc) and "PostgreSQL Unicode" (odbc-postgresql).
// AddDsn writes one data source; AddSqliteDsn makes one on a fresh SQLite3 file database
// (StepAPI=1). PgServer() gives the connection data of the test PostgreSQL server started by
// scripts/pg-test-server.sh (the ORVANTIS_PG_* variables, else its env file).
// MariaDbServer()/AddMariaDbDsn do the same for the test MariaDB server of
// scripts/mariadb-test-server.sh (ORVANTIS_MARIADB_*, driver "MariaDB" of odbc-mariadb).
// ORV_REQUIRE_PG(info) and ORV_REQUIRE_MARIADB(info) end a test without their server: it fails
// under CI (CI=true) and skips otherwise.
// OpenTestDatabase gives a test a database of its own on any of the three (see below).
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace orvtest {

void UsePrivateOdbcIni();
// Keeps unixODBC's installer library loaded for the process. Drivers (SQLite3's among them) load
// it with each connection and unload it at the disconnect, and it never frees the profile
// strings it caches: each unload would lose that cache, which the leak check reports. The data
// layer keeps it loaded for its own connections; a program that connects with plain ODBC calls
// does it through this.
void KeepOdbcInstallerLoaded();
void AddDsn(const std::string& name, const std::map<std::string, std::string>& attributes);
// A new SQLite3 file database in a fresh directory, as DSN `name`; returns the file path.
std::string AddSqliteDsn(const std::string& name);
// Connection string of a fresh SQLite3 file database (by driver name, no DSN).
std::string SqliteConnectString();

// Connection data of a test database server.
struct ServerInfo {
    std::string host, port, user, password, db;
};
using PgInfo = ServerInfo;
std::optional<PgInfo> PgServer();
// Writes DSN `name` for the test server (no login in it).
void AddPgDsn(const std::string& name, const PgInfo& info);
std::optional<ServerInfo> MariaDbServer();
// Writes DSN `name` for the test MariaDB server (no login in it); `database` replaces the
// server's test database when given.
void AddMariaDbDsn(const std::string& name, const ServerInfo& info, const std::string& database = "");
bool RunningUnderCi();

// The database drivers the behaviour suites run on.
enum class Backend { Sqlite, Pg, MariaDb };
// "Sqlite", "Pg", "MariaDb": the prefix of the suites' instances (and of driver-only suites)
// that the test build uses to label the tests by server.
const char* BackendName(Backend backend);
inline void PrintTo(Backend backend, std::ostream* out) { *out << BackendName(backend); }

class ServerSession;

// A database of one test's own: a fresh SQLite3 file, a fresh schema on the PostgreSQL server
// (every connection through the DSN works in it), or a fresh database on the MariaDB server.
// Tests of many programs therefore run at once on one server without sharing a table.
struct TestDatabase {
    Backend backend = Backend::Sqlite;
    std::string dsn;             // data source of the database (no login in it)
    std::string user, password;  // login (empty on SQLite3)
    std::string name;            // schema or database name (empty on SQLite3)
    // The connection to the server's own test database that made it and drops it again
    // (copies share it; none on SQLite3). It carries no application name of the test and
    // stands outside its database, so a test's own connections are found without it.
    std::shared_ptr<ServerSession> session;
};
// Makes the database and its DSN; nullopt when the backend's server is missing.
std::optional<TestDatabase> OpenTestDatabase(Backend backend);
// Drops the schema or database again (the SQLite3 file goes with the test directory).
void DropTestDatabase(const TestDatabase& database);
// Runs one statement as the database's user on its DSN; the driver's message on failure.
bool ExecOnTestDatabase(const TestDatabase& database, const std::string& sql, std::string* error = nullptr);

}  // namespace orvtest

#define ORV_REQUIRE_PG(info)                                                                   \
    auto info##_opt = ::orvtest::PgServer();                                                   \
    if (!info##_opt) {                                                                         \
        if (::orvtest::RunningUnderCi()) FAIL() << "PostgreSQL test server missing under CI";  \
        GTEST_SKIP() << "no PostgreSQL test server (scripts/pg-test-server.sh start)";         \
    }                                                                                          \
    const ::orvtest::PgInfo& info = *info##_opt

#define ORV_REQUIRE_MARIADB(info)                                                              \
    auto info##_opt = ::orvtest::MariaDbServer();                                              \
    if (!info##_opt) {                                                                         \
        if (::orvtest::RunningUnderCi()) FAIL() << "MariaDB test server missing under CI";     \
        GTEST_SKIP() << "no MariaDB test server (scripts/mariadb-test-server.sh start)";       \
    }                                                                                          \
    const ::orvtest::ServerInfo& info = *info##_opt
