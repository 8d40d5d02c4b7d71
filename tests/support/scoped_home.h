// Points ORVANTIS_HOME at a fresh directory of the test's own (registry hives, the user's
// secret, stores) while the object lives, and back to the previous home afterwards.
#pragma once

#include <cstdlib>
#include <string>

#include "support/test_env.h"

namespace orvtest {

class ScopedHome {
public:
    explicit ScopedHome(const std::string& prefix = "home") : m_dir(prefix) {
        const char* home = std::getenv("ORVANTIS_HOME");
        m_saved = home ? home : "";
        ::setenv("ORVANTIS_HOME", m_dir.path().c_str(), 1);
    }
    ~ScopedHome() { ::setenv("ORVANTIS_HOME", m_saved.c_str(), 1); }
    ScopedHome(const ScopedHome&) = delete;
    ScopedHome& operator=(const ScopedHome&) = delete;
    const std::filesystem::path& path() const { return m_dir.path(); }

private:
    TempDir m_dir;
    std::string m_saved;
};

}  // namespace orvtest
