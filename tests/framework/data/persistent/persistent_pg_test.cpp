// The persistent object on the PostgreSQL test server: the rights the privilege catalogue
// grants the owner of a table whose name holds "_" (the suites of every driver are in
// persistent_db_test.cpp).
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>

#include "framework/core/ovapp.h"
#include "framework/data/odbcobject.h"
#include "framework/data/superpersistent.h"
#include "support/odbc_test_env.h"
#include "persistent_rows.h"
#include "support/text.h"

namespace {

using namespace persisttest;

using orvtest::Wide;

class PersistentPg : public ::testing::Test {
protected:
    void SetUp() override {
        ORV_REQUIRE_PG(pg);
        orvtest::AddPgDsn("pgpersistent", pg);
        m_app = std::make_unique<COVApp>(L"PersistentPgTest");
        auto* connection = new CODBCObject();
        CString error;
        ASSERT_TRUE(connection->ConnectDataSource(L"pgpersistent", Wide(pg.user), Wide(pg.password), nullptr, 10, FALSE,
                                                  &error, FALSE))
            << Narrow(error);
        ASSERT_TRUE(m_app->RegisterConnection(L"D_CONNECT", connection));
        m_sql = connection;
        m_table = Wide("po_orders_" + std::to_string(getpid()) + "_" + std::to_string(++counter_));
        Run(L"CREATE TABLE " + m_table + L" (Id INTEGER, Name VARCHAR(40), Amount DOUBLE PRECISION, CustomerId INTEGER)");
    }
    void TearDown() override {
        if (m_sql) m_sql->ExecDirect(L"DROP TABLE IF EXISTS " + m_table, FALSE);
        if (m_sql) m_sql->ExecDirect(L"DROP TABLE IF EXISTS " + Other(), FALSE);
        if (m_app) m_app->ExitInstance();
    }
    CString Other() const {
        CString other = m_table;
        other.Replace(L"po_orders", L"poxorders");  // what "_" would match unescaped
        return other;
    }
    void Run(const CString& sql) { ASSERT_TRUE(m_sql->ExecDirect(sql, FALSE)) << Narrow(sql); }
    void Define(CSuperPersistentObject& row) {
        DefineOrder(row);
        row.SetRawTableName(m_table);
        row.SetPermission(DBRIGHT_ALL, TRUE);
    }

    std::unique_ptr<COVApp> m_app;
    CSQLObject* m_sql = nullptr;
    CString m_table;
    static inline int counter_ = 0;
};

TEST_F(PersistentPg, OwnerRightsFromThePrivilegeCatalogue) {
    Run(L"CREATE TABLE " + Other() + L" (Id INTEGER)");
    Run(L"REVOKE DELETE ON " + Other() + L" FROM CURRENT_USER");
    Run(L"REVOKE UPDATE ON " + m_table + L" FROM CURRENT_USER");
    CSuperPersistentObject row;
    row.SetRawTableName(m_table);
    ASSERT_TRUE(row.ReadTablePrivileges(nullptr, nullptr));
    // SELECT and REFERENCES 8, INSERT 4, DELETE 1; the other table's rights do not leak in
    EXPECT_EQ(row.GetPermissions(), static_cast<DWORD>(DBRIGHT_SELECT | DBRIGHT_INSERT | DBRIGHT_DELETE));
    CSuperPersistentObject other;
    other.SetRawTableName(Other());
    ASSERT_TRUE(other.ReadTablePrivileges(nullptr, nullptr));
    EXPECT_EQ(other.GetPermissions(), static_cast<DWORD>(DBRIGHT_SELECT | DBRIGHT_INSERT | DBRIGHT_UPDATE));
    CSuperPersistentObject stranger;
    stranger.SetRawTableName(m_table);
    ASSERT_TRUE(stranger.ReadTablePrivileges(nullptr, L"nobody_at_all"));
    EXPECT_EQ(stranger.GetPermissions(), 0u);
}

}  // namespace
