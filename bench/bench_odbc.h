// What the benchmarks of the database paths share: a private driver list (the machine's ODBC
// files are neither read nor written), the connection strings of a fresh SQLite3 file
// database and of the test PostgreSQL server (scripts/pg-test-server.sh: the ORVANTIS_PG_*
// variables, else its env file). Rounds, timers and limits: rounds.h.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/cstring.h"
#include "base/textconv.h"

namespace orvbench {

namespace fs = std::filesystem;

inline std::string FindDriver(const std::string& file) {
    for (const char* dir : {"/usr/lib/x86_64-linux-gnu/odbc", "/usr/lib/aarch64-linux-gnu/odbc", "/usr/lib/odbc",
                            "/usr/local/lib/odbc"}) {
        fs::path p = fs::path(dir) / file;
        if (fs::exists(p)) return p.string();
    }
    return file;
}

// Makes the benchmark's own directory (below TMPDIR), writes the driver list there and
// points unixODBC at it; returns the directory.
inline fs::path UsePrivateOdbcIni() {
    const char* tmp = std::getenv("TMPDIR");
    std::string base = std::string(tmp && *tmp ? tmp : "/tmp") + "/orvbench.XXXXXX";
    std::vector<char> name(base.begin(), base.end());
    name.push_back(0);
    char* made = ::mkdtemp(name.data());
    fs::path dir = made ? made : fs::temp_directory_path();
    std::ofstream(dir / "odbcinst.ini") << "[SQLite3]\nDriver=" << FindDriver("libsqlite3odbc.so")
                                        << "\n\n[PostgreSQL Unicode]\nDriver=" << FindDriver("psqlodbcw.so") << "\n";
    std::ofstream(dir / "odbc.ini") << "";
    ::setenv("ODBCSYSINI", dir.c_str(), 1);
    ::setenv("ODBCINI", (dir / "odbc.ini").c_str(), 1);
    return dir;
}

inline CString Wide(const std::string& text) { return CString(orv::Utf8ToWide(text).c_str()); }

inline CString SqliteConnectString(const fs::path& file) {
    return Wide("DRIVER={SQLite3};Database=" + file.string() + ";StepAPI=1");
}

// Where the test PostgreSQL server runs and its login, or nothing when no server is known.
struct PgServer {
    std::string host, port, user, password, db;
};
inline std::optional<PgServer> FindPgServer() {
    std::map<std::string, std::string> values;
    for (const char* key : {"ORVANTIS_PG_HOST", "ORVANTIS_PG_PORT", "ORVANTIS_PG_USER", "ORVANTIS_PG_PASSWORD",
                            "ORVANTIS_PG_DB"})
        if (const char* v = std::getenv(key)) values[key] = v;
    if (values.size() < 5) {
        const char* file = std::getenv("ORVANTIS_PG_ENV_FILE");
        std::ifstream in(file ? file : ("/tmp/orvantis-pg-test-" + std::to_string(::getuid()) + ".env").c_str());
        std::string line;
        while (std::getline(in, line)) {
            auto eq = line.find('=');
            if (eq != std::string::npos) values.emplace(line.substr(0, eq), line.substr(eq + 1));
        }
    }
    if (values["ORVANTIS_PG_HOST"].empty() || values["ORVANTIS_PG_PORT"].empty() || values["ORVANTIS_PG_DB"].empty())
        return std::nullopt;
    return PgServer{values["ORVANTIS_PG_HOST"], values["ORVANTIS_PG_PORT"], values["ORVANTIS_PG_USER"],
                    values["ORVANTIS_PG_PASSWORD"], values["ORVANTIS_PG_DB"]};
}

// The test PostgreSQL server's connection string, or nothing when no server is known.
inline std::optional<CString> PgConnectString() {
    const std::optional<PgServer> pg = FindPgServer();
    if (!pg) return std::nullopt;
    return Wide("DRIVER={PostgreSQL Unicode};Servername=" + pg->host + ";Port=" + pg->port + ";Database=" + pg->db +
                ";UID=" + pg->user + ";PWD=" + pg->password);
}

}  // namespace orvbench
