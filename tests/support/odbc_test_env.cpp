#include "support/odbc_test_env.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "support/test_env.h"

namespace fs = std::filesystem;

namespace orvtest {

namespace {

std::mutex g_lock;
std::map<std::string, std::map<std::string, std::string>> g_dsns;
std::atomic<int> g_counter{0};

fs::path OdbcDir() { return TestRoot() / "odbc"; }

std::string FindDriver(const std::string& file) {
    for (const char* dir : {"/usr/lib/x86_64-linux-gnu/odbc", "/usr/lib/aarch64-linux-gnu/odbc", "/usr/lib/odbc",
                            "/usr/local/lib/odbc"}) {
        fs::path p = fs::path(dir) / file;
        if (fs::exists(p)) return p.string();
    }
    return file;
}

void WriteOdbcIni() {
    std::ofstream out(OdbcDir() / "odbc.ini", std::ios::trunc);
    for (const auto& [name, attrs] : g_dsns) {
        out << "[" << name << "]\n";
        for (const auto& [k, v] : attrs) out << k << "=" << v << "\n";
        out << "\n";
    }
}

}  // namespace

void UsePrivateOdbcIni() {
    static std::once_flag once;
    std::call_once(once, [] {
        fs::create_directories(OdbcDir());
        {
            std::ofstream inst(OdbcDir() / "odbcinst.ini", std::ios::trunc);
            inst << "[SQLite3]\nDescription=SQLite3 ODBC Driver\nDriver=" << FindDriver("libsqlite3odbc.so") << "\n\n";
            inst << "[PostgreSQL Unicode]\nDescription=PostgreSQL ODBC driver (Unicode version)\nDriver="
                 << FindDriver("psqlodbcw.so") << "\n\n";
            inst << "[MariaDB]\nDescription=MariaDB Connector/ODBC\nDriver=" << FindDriver("libmaodbc.so") << "\n\n";
        }
        std::lock_guard<std::mutex> guard(g_lock);
        WriteOdbcIni();
        setenv("ODBCSYSINI", OdbcDir().c_str(), 1);
        setenv("ODBCINI", (OdbcDir() / "odbc.ini").c_str(), 1);
    });
}

void AddDsn(const std::string& name, const std::map<std::string, std::string>& attributes) {
    UsePrivateOdbcIni();
    std::lock_guard<std::mutex> guard(g_lock);
    g_dsns[name] = attributes;
    WriteOdbcIni();
}

static std::string NewSqliteFile() {
    fs::path dir = TestRoot() / ("sqlite" + std::to_string(++g_counter));
    fs::create_directories(dir);
    return (dir / "test.db").string();
}

std::string AddSqliteDsn(const std::string& name) {
    std::string file = NewSqliteFile();
    AddDsn(name, {{"Driver", "SQLite3"}, {"Database", file}, {"StepAPI", "1"}});
    return file;
}

std::string SqliteConnectString() {
    UsePrivateOdbcIni();
    return "DRIVER={SQLite3};Database=" + NewSqliteFile() + ";StepAPI=1";
}

bool RunningUnderCi() {
    const char* ci = std::getenv("CI");
    return ci && (std::string(ci) == "true" || std::string(ci) == "1");
}

namespace {

// The server's connection data: the variables PREFIX_HOST... of the environment, else the
// env file the server script wrote ($PREFIX_ENV_FILE, else its default).
std::optional<ServerInfo> ServerFromEnvironment(const std::string& prefix, const std::string& defaultEnvFile) {
    std::map<std::string, std::string> values;
    for (const char* key : {"_HOST", "_PORT", "_USER", "_PASSWORD", "_DB"})
        if (const char* v = std::getenv((prefix + key).c_str())) values[prefix + key] = v;
    if (values.size() < 5) {
        const char* file = std::getenv((prefix + "_ENV_FILE").c_str());
        std::ifstream in(file ? std::string(file) : defaultEnvFile);
        std::string line;
        while (std::getline(in, line)) {
            auto eq = line.find('=');
            if (eq != std::string::npos) values.emplace(line.substr(0, eq), line.substr(eq + 1));
        }
    }
    ServerInfo info{values[prefix + "_HOST"], values[prefix + "_PORT"], values[prefix + "_USER"],
                    values[prefix + "_PASSWORD"], values[prefix + "_DB"]};
    if (info.host.empty() || info.port.empty() || info.user.empty() || info.db.empty()) return std::nullopt;
    return info;
}

}  // namespace

std::optional<PgInfo> PgServer() {
    return ServerFromEnvironment("ORVANTIS_PG", "/tmp/orvantis-pg-test-" + std::to_string(getuid()) + ".env");
}

std::optional<ServerInfo> MariaDbServer() {
    return ServerFromEnvironment("ORVANTIS_MARIADB",
                                 "/tmp/orvantis-mariadb-test-" + std::to_string(getuid()) + ".env");
}

void AddMariaDbDsn(const std::string& name, const ServerInfo& info, const std::string& database) {
    AddDsn(name, {{"Driver", "MariaDB"},
                  {"Server", info.host},
                  {"Port", info.port},
                  {"Database", database.empty() ? info.db : database}});
}

void AddPgDsn(const std::string& name, const PgInfo& info) {
    AddDsn(name, {{"Driver", "PostgreSQL Unicode"},
                  {"Servername", info.host},
                  {"Port", info.port},
                  {"Database", info.db}});
}

}  // namespace orvtest
