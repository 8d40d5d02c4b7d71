// The test databases of the behaviour suites (see odbc_test_env.h). The schema or database of
// a test is made and dropped over the driver manager's narrow C interface, as the test user.
#include <sql.h>
#include <sqlext.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "support/odbc_test_env.h"

namespace orvtest {

namespace {

std::atomic<int> g_databases{0};

// Connects with `connect` ("DSN=..." or "DRIVER=...") as user/password, runs `sql`, and
// disconnects.
bool RunStatement(const std::string& connectString, const std::string& user, const std::string& password,
                  const std::string& sql, std::string* error) {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    bool ok = false;
    auto diagnostic = [&](SQLSMALLINT type, SQLHANDLE handle) {
        if (!error) return;
        SQLCHAR state[6] = {}, text[1024] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        if (SQL_SUCCEEDED(SQLGetDiagRec(type, handle, 1, state, &native, text, sizeof text, &length)))
            *error = std::string(reinterpret_cast<char*>(state)) + ": " + reinterpret_cast<char*>(text);
    };
    if (SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)) &&
        SQL_SUCCEEDED(SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0)) &&
        SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc))) {
        std::string connect = connectString;
        if (!user.empty()) connect += ";UID=" + user + ";PWD={" + password + "}";
        SQLCHAR out[1024];
        SQLSMALLINT outLength = 0;
        if (SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(connect.data()), SQL_NTS, out,
                                           sizeof out, &outLength, SQL_DRIVER_NOPROMPT))) {
            if (SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt))) {
                std::string text = sql;
                ok = SQL_SUCCEEDED(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS));
                if (!ok) diagnostic(SQL_HANDLE_STMT, stmt);
                SQLFreeHandle(SQL_HANDLE_STMT, stmt);
            }
            SQLDisconnect(dbc);
        } else {
            diagnostic(SQL_HANDLE_DBC, dbc);
        }
    }
    if (dbc) SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    if (env) SQLFreeHandle(SQL_HANDLE_ENV, env);
    return ok;
}

std::string UniqueName(const std::string& prefix) {
    return prefix + "_" + std::to_string(::getpid()) + "_" + std::to_string(++g_databases);
}

}  // namespace

const char* BackendName(Backend backend) {
    switch (backend) {
        case Backend::Sqlite: return "Sqlite";
        case Backend::Pg: return "Pg";
        case Backend::MariaDb: return "MariaDb";
    }
    return "?";
}

std::optional<TestDatabase> OpenTestDatabase(Backend backend) {
    TestDatabase db;
    db.backend = backend;
    db.dsn = UniqueName(std::string("db") + BackendName(backend));
    switch (backend) {
        case Backend::Sqlite:
            AddSqliteDsn(db.dsn);
            return db;
        case Backend::Pg: {
            auto info = PgServer();
            if (!info) return std::nullopt;
            db.user = info->user;
            db.password = info->password;
            db.name = UniqueName("t");
            // (made over a connection string: the driver manager may hold on to what it read of
            // a DSN a moment ago, so a test's DSN is written once, complete)
            UsePrivateOdbcIni();
            // (a schema of the same name is what a crashed test of an earlier process left)
            const std::string server = "DRIVER={PostgreSQL Unicode};Servername=" + info->host + ";Port=" + info->port +
                                       ";Database=" + info->db;
            RunStatement(server, db.user, db.password, "drop schema if exists " + db.name + " cascade", nullptr);
            if (!RunStatement(server, db.user, db.password, "create schema " + db.name, nullptr)) return std::nullopt;
            // every connection through the DSN works in the test's schema and carries its name as
            // the application name (a test that ends connections finds its own by it)
            AddDsn(db.dsn, {{"Driver", "PostgreSQL Unicode"},
                            {"Servername", info->host},
                            {"Port", info->port},
                            {"Database", info->db},
                            {"ConnSettings", "set search_path to " + db.name + ";set application_name to '" + db.name + "'"}});
            return db;
        }
        case Backend::MariaDb: {
            auto info = MariaDbServer();
            if (!info) return std::nullopt;
            db.user = info->user;
            db.password = info->password;
            db.name = UniqueName(info->user);  // the server lets the user make "<user>_..." databases
            UsePrivateOdbcIni();
            const std::string server =
                "DRIVER={MariaDB};Server=" + info->host + ";Port=" + info->port + ";Database=" + info->db;
            RunStatement(server, db.user, db.password, "drop database if exists " + db.name, nullptr);
            if (!RunStatement(server, db.user, db.password, "create database " + db.name, nullptr)) return std::nullopt;
            AddMariaDbDsn(db.dsn, *info, db.name);
            return db;
        }
    }
    return std::nullopt;
}

void DropTestDatabase(const TestDatabase& db) {
    switch (db.backend) {
        case Backend::Sqlite: break;
        case Backend::Pg:
            RunStatement("DSN=" + db.dsn, db.user, db.password, "drop schema if exists " + db.name + " cascade",
                         nullptr);
            break;
        case Backend::MariaDb:
            RunStatement("DSN=" + db.dsn, db.user, db.password, "drop database if exists " + db.name, nullptr);
            break;
    }
}

bool ExecOnTestDatabase(const TestDatabase& db, const std::string& sql, std::string* error) {
    return RunStatement("DSN=" + db.dsn, db.user, db.password, sql, error);
}

}  // namespace orvtest
