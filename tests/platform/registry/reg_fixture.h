// A fresh registry home for each test: ORVANTIS_HOME points at a new directory for the
// test's duration (the registry reads it at every call).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "support/test_env.h"

class FreshRegistry : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("ORVANTIS_HOME");
        if (old) m_old = old;
        m_home.emplace("reghome");
        ::setenv("ORVANTIS_HOME", m_home->str().c_str(), 1);
    }
    void TearDown() override {
        if (m_old) ::setenv("ORVANTIS_HOME", m_old->c_str(), 1);
        else ::unsetenv("ORVANTIS_HOME");
    }
    std::string Home() const { return m_home->str(); }

private:
    std::optional<orvtest::TempDir> m_home;
    std::optional<std::string> m_old;
};
