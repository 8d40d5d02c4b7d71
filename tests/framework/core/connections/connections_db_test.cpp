// Database rights on the database servers, logged on as a role with a few GRANTs: the
// table-privilege catalogue read by the connection and by the prototypes, and the trial
// statements, each giving exactly what the role was granted. Making a role takes a right the
// MariaDB test server's plain user lacks: there the user's own database is checked instead.
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>

#include "framework/core/ovapp.h"
#include "framework/data/odbcobject.h"
#include "framework/data/superpersistent.h"
#include "support/db_backend_test.h"
#include "framework/data/persistent/persistent_rows.h"
#include "ui/msgbox.h"
#include "support/text.h"

namespace {

using namespace persisttest;

CString W(const std::string& s) { return orvtest::Wide(s); }

class Rights : public orvtest::DbBackendTest {
protected:
    void SetUp() override {
        DbBackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (backend() == orvtest::Backend::MariaDb)
            GTEST_SKIP() << "making a user (CREATE USER, GRANT) takes rights the MariaDB test server's user lacks";
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);
        Connect(m_admin);
        const std::string suffix = std::to_string(::getpid()) + "_" + std::to_string(++counter_);
        m_role = "orvrights_" + suffix;
        m_orders = "rt_orders_" + suffix;
        m_customers = "rt_customers_" + suffix;
        const std::string password = "pw'" + suffix;
        Admin("CREATE ROLE " + m_role + " LOGIN PASSWORD 'pw''" + suffix + "'");
        Admin("CREATE TABLE " + m_orders + " (Id INTEGER, Name VARCHAR(40), Amount DOUBLE PRECISION, CustomerId INTEGER)");
        Admin("CREATE TABLE " + m_customers + " (Id INTEGER, Name VARCHAR(40))");
        // (the test's own schema: granting usage on the public one would make parallel test
        // programs update it at once, which the server refuses)
        Admin("GRANT USAGE ON SCHEMA " + db().name + " TO " + m_role);
        Admin("GRANT SELECT ON " + m_orders + " TO " + m_role);
        Admin("GRANT SELECT, INSERT ON " + m_customers + " TO " + m_role);

        m_app = std::make_unique<COVApp>(L"RightsPgTest");
        auto* connection = new CODBCObject();
        CString error;
        ASSERT_TRUE(connection->ConnectDataSource(Dsn(), W(m_role), W(password), nullptr, 10, FALSE, &error, FALSE))
            << Narrow(error);
        ASSERT_TRUE(m_app->RegisterConnection(L"D_CONNECT", connection));
        m_ordersObject = new CSuperPersistentObject();
        DefineOrder(*m_ordersObject);
        m_ordersObject->SetRawTableName(W(m_orders));
        ASSERT_TRUE(m_app->RegisterPrototype(m_ordersObject));
        m_customersObject = new CSuperPersistentObject();
        m_customersObject->SetDefinitionId(kCustomers);
        m_customersObject->SetRawTableName(W(m_customers));
        ASSERT_TRUE(m_customersObject->AddField(kId, DBFT_INT, 4, TRUE, TRUE, 0, 0, FALSE, FALSE));
        ASSERT_TRUE(m_customersObject->AddField(kName, DBFT_VARCHAR, 40, FALSE, FALSE, 0, 0, FALSE, FALSE));
        ASSERT_TRUE(m_app->RegisterPrototype(m_customersObject));
    }
    void TearDown() override {
        if (m_app) m_app->ExitInstance();
        m_app.reset();
        if (!m_role.empty()) {
            m_admin.ExecDirect(W("DROP TABLE IF EXISTS " + m_orders + ", " + m_customers), FALSE);
            m_admin.CloseStatement();
            m_admin.ExecDirect(W("REVOKE USAGE ON SCHEMA " + db().name + " FROM " + m_role), FALSE);
            m_admin.CloseStatement();
            m_admin.ExecDirect(W("DROP ROLE IF EXISTS " + m_role), FALSE);
            m_admin.CloseStatement();
        }
        orv::MessageBoxSink::Reset();
        DbBackendTest::TearDown();
    }
    void Admin(const std::string& sql) {
        ASSERT_TRUE(m_admin.ExecDirect(W(sql), FALSE)) << sql;
        m_admin.CloseStatement();
    }

    CODBCObject m_admin;
    std::unique_ptr<COVApp> m_app;
    std::string m_role, m_orders, m_customers;
    CSuperPersistentObject* m_ordersObject = nullptr;
    CSuperPersistentObject* m_customersObject = nullptr;
    static inline int counter_ = 0;
};

TEST_P(Rights, CatalogueGivesTheGrantsOfTheLoggedOnRole) {
    CString user;
    EXPECT_TRUE(m_app->GetConnectionUserName(user));
    EXPECT_EQ(Narrow(user), m_role);
    ASSERT_TRUE(m_app->CheckConnectionRights(nullptr));
    EXPECT_EQ(m_ordersObject->GetPermissions(), DWORD(DBRIGHT_SELECT));
    EXPECT_EQ(m_customersObject->GetPermissions(), DWORD(DBRIGHT_SELECT | DBRIGHT_INSERT));

    m_ordersObject->SetPermission(DBRIGHT_ALL, TRUE);
    m_customersObject->SetPermission(DBRIGHT_ALL, FALSE);
    ASSERT_TRUE(m_app->ReadPrototypePrivileges());
    EXPECT_EQ(m_ordersObject->GetPermissions(), DWORD(DBRIGHT_SELECT));
    EXPECT_EQ(m_customersObject->GetPermissions(), DWORD(DBRIGHT_SELECT | DBRIGHT_INSERT));
    EXPECT_EQ(orv::MessageBoxSink::ShownCount(), 0u);
}

TEST_P(Rights, TrialStatementsFindTheSameRightsAndChangeNothing) {
    Admin("INSERT INTO " + m_customers + " VALUES (1, 'kept')");
    ASSERT_TRUE(m_app->CheckDatabaseRights());
    EXPECT_EQ(m_ordersObject->GetPermissions(), DWORD(DBRIGHT_SELECT));
    EXPECT_EQ(m_customersObject->GetPermissions(), DWORD(DBRIGHT_SELECT | DBRIGHT_INSERT));
    EXPECT_EQ(orv::MessageBoxSink::ShownCount(), 0u);

    // Without the select right on customers, orders (which shows them) loses its own select.
    Admin("REVOKE SELECT ON " + m_customers + " FROM " + m_role);
    m_ordersObject->SetPermission(DBRIGHT_ALL, FALSE);
    m_customersObject->SetPermission(DBRIGHT_ALL, FALSE);
    ASSERT_TRUE(m_app->CheckDatabaseRights());
    EXPECT_EQ(m_customersObject->GetPermissions(), 0u);  // insert ... select needs both
    EXPECT_EQ(m_ordersObject->GetPermissions(), 0u);

    ASSERT_TRUE(m_admin.ExecDirect(W("SELECT COUNT(*) FROM " + m_customers)));
    ASSERT_TRUE(m_admin.FetchNext());
    CString count;
    m_admin.GetColumnText(1, count, DBFT_VARCHAR);
    EXPECT_EQ(Narrow(count), "1");
    while (m_admin.FetchNext()) {
    }
    m_admin.CloseStatement();
}

ORV_SERVER_SUITE(Rights);

// The MariaDB test user owns its database: the trial statements find every table right,
// and change nothing.
class MariaDbRights : public orvtest::DbDriverTest<orvtest::Backend::MariaDb> {};

TEST_F(MariaDbRights, OwnDatabaseGivesEveryRightAndTrialsChangeNothing) {
    orv::MessageBoxSink::Reset();
    orv::MessageBoxSink::SetEcho(false);
    CODBCObject admin;
    Connect(admin);
    ASSERT_TRUE(admin.ExecDirect(L"CREATE TABLE rt_customers (Id INTEGER, Name VARCHAR(40))", FALSE));
    ASSERT_TRUE(admin.ExecDirect(L"INSERT INTO rt_customers VALUES (1, 'kept')", FALSE));
    admin.CloseStatement();
    {
        COVApp app(L"RightsMariaDbTest");
        auto* connection = new CODBCObject();
        Connect(*connection);
        ASSERT_TRUE(app.RegisterConnection(L"D_CONNECT", connection));
        auto* customers = new CSuperPersistentObject();
        customers->SetDefinitionId(kCustomers);
        customers->SetRawTableName(L"rt_customers");
        ASSERT_TRUE(customers->AddField(kId, DBFT_INT, 4, TRUE, TRUE, 0, 0, FALSE, FALSE));
        ASSERT_TRUE(customers->AddField(kName, DBFT_VARCHAR, 40, FALSE, FALSE, 0, 0, FALSE, FALSE));
        ASSERT_TRUE(app.RegisterPrototype(customers));
        CString user;
        EXPECT_TRUE(app.GetConnectionUserName(user));
        EXPECT_EQ(user, User());
        customers->SetPermission(DBRIGHT_ALL, FALSE);
        ASSERT_TRUE(app.CheckDatabaseRights());
        // (the trials try the table rights: select, insert, delete and update)
        EXPECT_EQ(customers->GetPermissions(), DWORD(DBRIGHT_SELECT | DBRIGHT_WRITING));
        EXPECT_EQ(orv::MessageBoxSink::ShownCount(), 0u);
        app.ExitInstance();
    }
    ASSERT_TRUE(admin.ExecDirect(L"SELECT COUNT(*), MIN(Name) FROM rt_customers"));
    ASSERT_TRUE(admin.FetchNext());
    CString count, name;
    admin.GetColumnText(1, count, DBFT_VARCHAR);
    admin.GetColumnText(2, name, DBFT_VARCHAR);
    EXPECT_EQ(Narrow(count), "1");
    EXPECT_EQ(Narrow(name), "kept");
    admin.CloseStatement();
    orv::MessageBoxSink::Reset();
}

}  // namespace
