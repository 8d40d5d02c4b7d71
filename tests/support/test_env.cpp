#include "support/test_env.h"

#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

namespace fs = std::filesystem;

namespace orvtest {

namespace {
fs::path g_root;

fs::path EnvPath(const char* name, const fs::path& fallback) {
    const char* v = std::getenv(name);
    return v && *v ? fs::path(v) : fallback;
}
}  // namespace

void InitTestRoot() {
    fs::path base = EnvPath("TMPDIR", "/tmp");
    std::string tmpl = (base / "orvtest-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot create the test directory");
    g_root = tmpl;
    // Homes are the owner's only (a home others could reach is closed, saying so).
    fs::create_directories(g_root / "home");
    fs::permissions(g_root / "home", fs::perms::owner_all);
    fs::create_directories(g_root / "tmp");
    setenv("ORVANTIS_HOME", (g_root / "home").c_str(), 1);
    setenv("TMPDIR", (g_root / "tmp").c_str(), 1);
}

void CleanTestRoot() {
    if (g_root.empty() || std::getenv("ORVANTIS_KEEP_TEST_DIR")) return;
    std::error_code ec;
    fs::remove_all(g_root, ec);
}

const fs::path& TestRoot() { return g_root; }

TempDir::TempDir(const std::string& prefix) {
    static std::atomic<int> counter{0};
    m_path = g_root / (prefix + "-" + std::to_string(getpid()) + "-" + std::to_string(++counter));
    fs::create_directories(m_path);
    fs::permissions(m_path, fs::perms::owner_all);  // a test's home is the owner's only
}

TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(m_path, ec);
}

fs::path BinDir() { return EnvPath("ORVANTIS_BIN_DIR", ORVANTIS_BIN_DIR_DEFAULT); }
fs::path TestBinDir() { return EnvPath("ORVANTIS_TEST_BIN_DIR", ORVANTIS_TEST_BIN_DIR_DEFAULT); }
fs::path SourceDir() { return EnvPath("ORVANTIS_SOURCE_DIR", ORVANTIS_SOURCE_DIR_DEFAULT); }

}  // namespace orvtest
