// The test databases of the behaviour suites (see odbc_test_env.h). The schema or database of
// a test is made and dropped over the driver manager's narrow C interface, as the test user,
// on one connection that the test database keeps while it lives.
#include <dlfcn.h>
#include <sql.h>
#include <sqlext.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>

#include "support/odbc_test_env.h"

namespace orvtest {

namespace {

std::atomic<int> g_databases{0};

}  // namespace

void KeepOdbcInstallerLoaded() {
    static void* const installer = dlopen("libodbcinst.so.2", RTLD_NOW | RTLD_NODELETE);
    (void)installer;
}

// One connection of the test user to a server, over the driver manager's narrow C interface.
// A test database keeps the one it was made on and is dropped on it again: every login costs
// the PostgreSQL server a process of its own.
class ServerSession {
public:
    ServerSession() = default;
    ServerSession(const ServerSession&) = delete;
    ServerSession& operator=(const ServerSession&) = delete;
    ~ServerSession() { Close(); }

    // Connects with `connectString` ("DSN=..." or "DRIVER=...") as user/password.
    bool Open(const std::string& connectString, const std::string& user, const std::string& password,
              std::string* error) {
        Close();
        KeepOdbcInstallerLoaded();
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_)) ||
            !SQL_SUCCEEDED(
                SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0)) ||
            !SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_))) {
            Close();
            return false;
        }
        std::string connect = connectString;
        if (!user.empty()) connect += ";UID=" + user + ";PWD={" + password + "}";
        SQLCHAR out[1024];
        SQLSMALLINT outLength = 0;
        connected_ = SQL_SUCCEEDED(SQLDriverConnect(dbc_, nullptr, reinterpret_cast<SQLCHAR*>(connect.data()), SQL_NTS,
                                                    out, sizeof out, &outLength, SQL_DRIVER_NOPROMPT));
        if (!connected_) {
            Diagnostic(SQL_HANDLE_DBC, dbc_, error);
            Close();
        }
        return connected_;
    }
    // Runs `sql`; the driver's message on failure.
    bool Exec(const std::string& sql, std::string* error) {
        if (!connected_) return false;
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt))) return false;
        std::string text = sql;
        const bool ok = SQL_SUCCEEDED(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS));
        if (!ok) Diagnostic(SQL_HANDLE_STMT, stmt, error);
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return ok;
    }
    void Close() {
        if (connected_) SQLDisconnect(dbc_);
        connected_ = false;
        if (dbc_) SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
        if (env_) SQLFreeHandle(SQL_HANDLE_ENV, env_);
        dbc_ = SQL_NULL_HDBC;
        env_ = SQL_NULL_HENV;
    }

private:
    static void Diagnostic(SQLSMALLINT type, SQLHANDLE handle, std::string* error) {
        if (!error) return;
        SQLCHAR state[6] = {}, text[1024] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        if (SQL_SUCCEEDED(SQLGetDiagRec(type, handle, 1, state, &native, text, sizeof text, &length)))
            *error = std::string(reinterpret_cast<char*>(state)) + ": " + reinterpret_cast<char*>(text);
    }

    SQLHENV env_ = SQL_NULL_HENV;
    SQLHDBC dbc_ = SQL_NULL_HDBC;
    bool connected_ = false;
};

namespace {

// Connects, runs `sql` and disconnects.
bool RunStatement(const std::string& connectString, const std::string& user, const std::string& password,
                  const std::string& sql, std::string* error) {
    ServerSession session;
    return session.Open(connectString, user, password, error) && session.Exec(sql, error);
}

std::string UniqueName(const std::string& prefix) {
    return prefix + "_" + std::to_string(::getpid()) + "_" + std::to_string(++g_databases);
}

// The statement that drops the test's schema (PostgreSQL) or database (MariaDB).
std::string DropStatement(const TestDatabase& db) {
    return db.backend == Backend::Pg ? "drop schema if exists " + db.name + " cascade"
                                     : "drop database if exists " + db.name;
}

// Makes the test's schema or database afresh on a new session to `server` (one of the same
// name is what a crashed test of an earlier process left) and keeps the session in `db`.
bool MakeOnServer(const std::string& server, TestDatabase& db) {
    auto session = std::make_shared<ServerSession>();
    if (!session->Open(server, db.user, db.password, nullptr)) return false;
    session->Exec(DropStatement(db), nullptr);
    if (!session->Exec((db.backend == Backend::Pg ? "create schema " : "create database ") + db.name, nullptr))
        return false;
    db.session = std::move(session);
    return true;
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
            if (!MakeOnServer("DRIVER={PostgreSQL Unicode};Servername=" + info->host + ";Port=" + info->port +
                                  ";Database=" + info->db,
                              db))
                return std::nullopt;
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
            if (!MakeOnServer("DRIVER={MariaDB};Server=" + info->host + ";Port=" + info->port + ";Database=" + info->db,
                              db))
                return std::nullopt;
            AddMariaDbDsn(db.dsn, *info, db.name);
            return db;
        }
    }
    return std::nullopt;
}

void DropTestDatabase(const TestDatabase& db) {
    if (db.backend == Backend::Sqlite) return;
    const std::string sql = DropStatement(db);
    // (a test may have ended every connection of its user: then a new one drops it)
    const bool dropped = db.session && db.session->Exec(sql, nullptr);
    if (db.session) db.session->Close();
    if (!dropped) RunStatement("DSN=" + db.dsn, db.user, db.password, sql, nullptr);
}

bool ExecOnTestDatabase(const TestDatabase& db, const std::string& sql, std::string* error) {
    return RunStatement("DSN=" + db.dsn, db.user, db.password, sql, error);
}

}  // namespace orvtest
