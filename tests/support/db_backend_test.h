// One body of database behaviour tests for every driver.
//
//   class MySuite : public orvtest::DbBackendTest {};
//   TEST_P(MySuite, Case) { CODBCObject o; Connect(o); ... }
//   ORV_DB_SUITE(MySuite);
//
// ORV_DB_SUITE instantiates the suite once per backend, named "Sqlite/...", "Pg/..." and
// "MariaDb/..." (ORV_SERVER_SUITE: the two servers only). Each test gets a database of its own (OpenTestDatabase), dropped after it.
// Without the backend's server a test fails under CI (CI=true) and is skipped otherwise.
// Driver-only suites beside them are named with the same prefix (PgFoo, MariaDbFoo...): the
// test build gives the tests of a "*_db_test.cpp" program the label of the server their name
// begins with ("pg", "mariadb"; SQLite3 tests are "unit").
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/textconv.h"
#include "framework/data/odbcobject.h"
#include "support/odbc_test_env.h"

namespace orvtest {

class DbBackendTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override { OpenDatabase(GetParam()); }
    void TearDown() override {
        if (db_) DropTestDatabase(*db_);
    }
    // Opens the test's database on `backend` (driver-only fixtures call it from SetUp).
    void OpenDatabase(Backend backend) {
        backend_ = backend;
        db_ = OpenTestDatabase(backend);
        if (!db_) {
            if (RunningUnderCi())
                FAIL() << BackendName(backend) << " test server missing under CI (or it refused the test's database)";
            GTEST_SKIP() << "no " << BackendName(backend) << " test server (scripts/*-test-server.sh start)";
        }
    }
    Backend backend() const { return backend_; }
    const TestDatabase& db() const { return *db_; }
    static CString W(const std::string& s) { return CString(orv::Utf8ToWide(s).c_str()); }
    CString Dsn() const { return W(db_->dsn); }
    CString User() const { return W(db_->user); }
    CString Password() const { return W(db_->password); }
    // Connects o to the test's database.
    void Connect(CODBCObject& o) {
        CString error;
        ASSERT_TRUE(o.ConnectDataSource(Dsn(), User(), Password(), nullptr, 10, FALSE, &error, FALSE))
            << orv::WideToUtf8(error.GetString());
    }
    // The quote of identifiers in the backend's SQL (MariaDB's is "`").
    const wchar_t* IdentifierQuote() const { return backend_ == Backend::MariaDb ? L"`" : L"\""; }
    // `name` quoted as an identifier in the backend's SQL.
    CString QuotedName(const wchar_t* name) const {
        const wchar_t quote = IdentifierQuote()[0];
        CString text(quote);
        for (const wchar_t* c = name; *c; ++c) {
            text += *c;
            if (*c == quote) text += quote;
        }
        return text + quote;
    }
    // Column types of long text and long binary values on the backend.
    const wchar_t* LongTextType() const {
        return backend_ == Backend::MariaDb ? L"longtext" : L"text";
    }
    // The column type of a date and time on the backend.
    const wchar_t* TimestampType() const { return backend_ == Backend::MariaDb ? L"DATETIME" : L"TIMESTAMP"; }
    const wchar_t* LongBinaryType() const {
        switch (backend_) {
            case Backend::Sqlite: return L"longvarbinary";
            case Backend::Pg: return L"bytea";
            case Backend::MariaDb: return L"longblob";
        }
        return L"";
    }

    Backend backend_ = Backend::Sqlite;
    std::optional<TestDatabase> db_;
};

// A driver-only fixture: the tests of `backend` alone, with the same database per test.
template <Backend kBackend>
class DbDriverTest : public DbBackendTest {
protected:
    void SetUp() override { OpenDatabase(kBackend); }
};

}  // namespace orvtest

#define ORV_DB_SUITE(Suite)                                                                          \
    INSTANTIATE_TEST_SUITE_P(Sqlite, Suite, ::testing::Values(::orvtest::Backend::Sqlite));          \
    INSTANTIATE_TEST_SUITE_P(Pg, Suite, ::testing::Values(::orvtest::Backend::Pg));                  \
    INSTANTIATE_TEST_SUITE_P(MariaDb, Suite, ::testing::Values(::orvtest::Backend::MariaDb))

// The same on the database servers alone (behaviour SQLite3 has no counterpart of).
#define ORV_SERVER_SUITE(Suite)                                                                      \
    INSTANTIATE_TEST_SUITE_P(Pg, Suite, ::testing::Values(::orvtest::Backend::Pg));                  \
    INSTANTIATE_TEST_SUITE_P(MariaDb, Suite, ::testing::Values(::orvtest::Backend::MariaDb))
