// Test environment: every test program runs in a fresh home of its own.
//
// Before any test runs, the test main creates a private temporary directory and points
// ORVANTIS_HOME (registry hives, stores) and TMPDIR at it, so that tests never touch the
// machine's files and can run in parallel. The directory is removed at exit unless
// ORVANTIS_KEEP_TEST_DIR is set.
#pragma once

#include <filesystem>
#include <string>

namespace orvtest {

// The private directory of this test process.
// Makes the process's test directory (below TMPDIR) with its registry home and temp folder,
// and points ORVANTIS_HOME and TMPDIR there; test_main calls it first.
void InitTestRoot();
const std::filesystem::path& TestRoot();

// A fresh, empty directory below TestRoot(), removed when the object goes away.
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "dir");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return m_path; }
    std::string str() const { return m_path.string(); }

private:
    std::filesystem::path m_path;
};

// Directory of the built module libraries and of the test programs.
std::filesystem::path BinDir();
std::filesystem::path TestBinDir();
std::filesystem::path SourceDir();

}  // namespace orvtest
