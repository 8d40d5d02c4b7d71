// Named connections and the database rights readers of the application object on every
// driver: the privilege views as tables, trial statements, the driver's table-privilege
// catalogue and the dependent-rights pass, on the test's own database. On the servers, logged
// on as a role with a few GRANTs: the table-privilege catalogue read by the connection and by
// the prototypes, and the trial statements, each giving exactly what the role was granted.
// Making a role takes a right the MariaDB test server's plain user lacks: there the user's own
// database is checked instead.
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/ovapp.h"
#include "framework/data/fieldinfo.h"
#include "framework/data/odbcobject.h"
#include "framework/data/superpersistent.h"
#include "support/db_backend_test.h"
#include "framework/data/persistent/persistent_rows.h"
#include "ui/msgbox.h"
#include "support/text.h"

namespace {

using namespace persisttest;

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

// The rights readers on the test's own database, where the test user owns every table: the
// privilege views as tables, trial statements, the driver's table-privilege catalogue and the
// dependent-rights pass.
// A prototype that counts the calls of its record hook and of releasing its SQL object.
class CountingPrototype : public CSuperPersistentObject {
public:
    BOOL ReservedRecordHook() override {
        ++m_hooks;
        return TRUE;
    }
    BOOL ReleaseSQLObject() override {
        ++m_releases;
        return CSuperPersistentObject::ReleaseSQLObject();
    }
    int m_hooks = 0;
    int m_releases = 0;
};

// MariaDB's table-privilege catalogue lists the grants on single tables only; the test user's
// rights are a grant on its databases, and it may not grant itself table rights.
constexpr const char* kMariaDbCatalogue =
    "MariaDB's table-privilege catalogue lists no database-wide grant, and the test user has no other";

class RightsReaders : public orvtest::DbBackendTest {
protected:
    void SetUp() override {
        DbBackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_app = std::make_unique<COVApp>(L"RightsTest");
        auto* connection = new CODBCObject();
        Connect(*connection);
        ASSERT_TRUE(m_app->RegisterConnection(L"D_CONNECT", connection));
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);
        m_sql = m_app->FindConnection(nullptr);
        ASSERT_NE(m_sql, nullptr);
        Run(L"CREATE TABLE Orders (Id INTEGER, Name VARCHAR(40), Amount DOUBLE PRECISION, CustomerId INTEGER)");
        Run(L"CREATE TABLE Customers (Id INTEGER, Name VARCHAR(40))");
        // Orders (key Id, linked to Customers: it needs the select right of Customers).
        m_orders = new CountingPrototype();
        DefineOrder(*m_orders);
        ASSERT_TRUE(m_app->RegisterPrototype(m_orders));
        // Customers without key columns.
        m_customers = new CountingPrototype();
        m_customers->SetDefinitionId(kCustomers);
        ASSERT_TRUE(m_customers->AddField(kId, DBFT_INT, 4, FALSE, FALSE, 0, 0, FALSE, FALSE));
        ASSERT_TRUE(m_customers->AddField(kName, DBFT_VARCHAR, 40, FALSE, FALSE, 0, 0, FALSE, FALSE));
        ASSERT_TRUE(m_app->RegisterPrototype(m_customers));
    }
    void TearDown() override {
        orv::MessageBoxSink::Reset();
        if (m_app) m_app->ExitInstance();
        m_app.reset();
        if (m_other) orvtest::DropTestDatabase(*m_other);
        DbBackendTest::TearDown();
    }
    // A connection to a second database of the backend, of the test's own.
    void ConnectOther(CODBCObject& connection) {
        m_other = orvtest::OpenTestDatabase(backend());
        ASSERT_TRUE(m_other.has_value());
        CString error;
        ASSERT_TRUE(connection.ConnectDataSource(W(m_other->dsn), W(m_other->user), W(m_other->password), nullptr, 5,
                                                 FALSE, &error, FALSE))
            << Narrow(error);
    }
    void Run(const CString& sql, CSQLObject* on = nullptr) {
        ASSERT_TRUE((on ? on : m_sql)->ExecDirect(sql, FALSE)) << Narrow(sql);
        (on ? on : m_sql)->CloseStatement();
    }
    void MakeObjectView(CSQLObject* on = nullptr) {
        Run(L"CREATE TABLE VIEW_OBJECT_PRIVILEGES (name VARCHAR(40), SELECT_PRIVILEGE VARCHAR(4), "
            L"UPDATE_PRIVILEGE VARCHAR(4), INSERT_PRIVILEGE VARCHAR(4), DELETE_PRIVILEGE VARCHAR(4), "
            L"EXECUTE_PRIVILEGE VARCHAR(4))",
            on);
    }

    std::unique_ptr<COVApp> m_app;
    CSQLObject* m_sql = nullptr;
    CountingPrototype* m_orders = nullptr;
    CountingPrototype* m_customers = nullptr;
    std::optional<orvtest::TestDatabase> m_other;
};

TEST_P(RightsReaders, ObjectViewAddsTheRowsRightsAndOnlyAnExactZeroRefuses) {
    MakeObjectView();
    Run(L"INSERT INTO VIEW_OBJECT_PRIVILEGES VALUES ('Orders', '1', '0', '0', '0', '0')");
    Run(L"INSERT INTO VIEW_OBJECT_PRIVILEGES VALUES ('Orders', '0', '1', '0', '0', '0')");
    // NULL and empty grant (the database enforces its rights; the masks only guide the views).
    Run(L"INSERT INTO VIEW_OBJECT_PRIVILEGES VALUES ('customers', NULL, '', '00', '0', '0')");
    Run(L"INSERT INTO VIEW_OBJECT_PRIVILEGES VALUES ('Products', '1', '1', '1', '1', '1')");
    EXPECT_TRUE(m_app->ReadObjectPrivileges(nullptr));
    EXPECT_EQ(m_orders->GetPermissions(), DWORD(DBRIGHT_SELECT | DBRIGHT_UPDATE));
    EXPECT_EQ(m_customers->GetPermissions(), DWORD(DBRIGHT_SELECT | DBRIGHT_UPDATE | DBRIGHT_INSERT));
    EXPECT_EQ(orv::MessageBoxSink::ShownCount(), 0u);
}

TEST_P(RightsReaders, DependentPassTakesRightsALinkedObjectLacks) {
    MakeObjectView();
    Run(L"INSERT INTO VIEW_OBJECT_PRIVILEGES VALUES ('Orders', '1', '1', '1', '1', '0')");
    Run(L"INSERT INTO VIEW_OBJECT_PRIVILEGES VALUES ('Customers', '0', '1', '0', '0', '0')");
    EXPECT_TRUE(m_app->ReadObjectPrivileges(L"D_CONNECT"));
    // Orders shows customers through its link: without their select right it cannot select.
    EXPECT_EQ(m_orders->GetPermissions(), DWORD(DBRIGHT_UPDATE | DBRIGHT_INSERT | DBRIGHT_DELETE));
    EXPECT_EQ(m_customers->GetPermissions(), DWORD(DBRIGHT_UPDATE));
}

TEST_P(RightsReaders, MissingViewIsReportedAndEveryConnectionMustSucceed) {
    EXPECT_FALSE(m_app->ReadObjectPrivileges(L"D_CONNECT"));
    EXPECT_EQ(orv::MessageBoxSink::ShownCount(), 1u);
    EXPECT_FALSE(m_app->ReadColumnPrivileges(0, nullptr));
    EXPECT_FALSE(m_app->ReadObjectPrivileges(L"Nowhere"));
    EXPECT_EQ(m_orders->GetPermissions(), 0u);

    // A second connection: null runs the reader for each registered one.
    MakeObjectView();
    Run(L"INSERT INTO VIEW_OBJECT_PRIVILEGES VALUES ('Orders', '1', '0', '0', '0', '0')");
    Run(L"INSERT INTO VIEW_OBJECT_PRIVILEGES VALUES ('Customers', '1', '0', '0', '0', '0')");
    auto* other = new CODBCObject();
    ASSERT_NO_FATAL_FAILURE(ConnectOther(*other));
    ASSERT_TRUE(m_app->RegisterConnection(L"Other", other));
    orv::MessageBoxSink::Reset();
    EXPECT_FALSE(m_app->ReadObjectPrivileges(nullptr));
    MakeObjectView(other);
    EXPECT_TRUE(m_app->ReadObjectPrivileges(nullptr));
    EXPECT_EQ(m_orders->GetPermissions(), DWORD(DBRIGHT_SELECT));
}

TEST_P(RightsReaders, ColumnViewSetsTheMasksOfMatchingFields) {
    Run(L"CREATE TABLE VIEW_COLUMN_PRIVILEGES (Tableid INTEGER, TableName VARCHAR(40), ColumnName VARCHAR(40), "
        L"SELECT_PRIVILEGE VARCHAR(4), UPDATE_PRIVILEGE VARCHAR(4))");
    Run(L"INSERT INTO VIEW_COLUMN_PRIVILEGES VALUES (1, 'Orders', 'Name', '0', '1')");
    Run(L"INSERT INTO VIEW_COLUMN_PRIVILEGES VALUES (1, 'Orders', 'Amount', '1', '0')");
    Run(L"INSERT INTO VIEW_COLUMN_PRIVILEGES VALUES (1, 'Orders', 'ID', '0', '0')");
    Run(L"INSERT INTO VIEW_COLUMN_PRIVILEGES VALUES (1, 'Orders', 'Missing', '1', '1')");
    Run(L"INSERT INTO VIEW_COLUMN_PRIVILEGES VALUES (2, 'Products', 'Name', '1', '1')");
    Run(L"INSERT INTO VIEW_COLUMN_PRIVILEGES VALUES (3, 'Customers', 'Name', NULL, NULL)");
    m_orders->GetField(kCustomer)->SetPermission(DBRIGHT_ALL, TRUE);
    m_orders->GetField(kAmount)->SetPermission(DBRIGHT_DELETE, TRUE);
    EXPECT_TRUE(m_app->ReadColumnPrivileges(IDS_CHECKING_RIGHTS, nullptr));
    EXPECT_EQ(m_orders->GetField(kName)->GetPermissions(), DWORD(DBRIGHT_UPDATE | DBRIGHT_INSERT));
    EXPECT_EQ(m_orders->GetField(kAmount)->GetPermissions(), DWORD(DBRIGHT_SELECT));
    EXPECT_EQ(m_orders->GetField(kId)->GetPermissions(), 0u);
    EXPECT_EQ(m_orders->GetField(kCustomer)->GetPermissions(), DWORD(DBRIGHT_ALL));  // no row: untouched
    EXPECT_EQ(m_customers->GetField(kName)->GetPermissions(),
              DWORD(DBRIGHT_SELECT | DBRIGHT_UPDATE | DBRIGHT_INSERT));
    EXPECT_EQ(m_orders->GetPermissions(), 0u);  // the tables' own masks are not touched
}

TEST_P(RightsReaders, TrialStatementsGiveWhatSucceedsAndUpdateOnlyWithAKey) {
    auto* missing = new CountingPrototype();
    missing->SetDefinitionId(700);
    missing->SetRawTableName(L"NoSuchTable");
    ASSERT_TRUE(m_app->RegisterPrototype(missing));
    // A name that is no plain identifier is never pasted into a statement.
    auto* hostile = new CountingPrototype();
    hostile->SetDefinitionId(701);
    hostile->SetRawTableName(L"Customers; DROP TABLE Orders");
    ASSERT_TRUE(hostile->AddField(kId, DBFT_INT, 4, TRUE, TRUE, 0, 0, FALSE, FALSE));
    ASSERT_TRUE(m_app->RegisterPrototype(hostile));
    // With quoted identifiers the name is quoted, a quote inside doubled.
    Run(L"CREATE TABLE " + QuotedName(L"Odd\"Name") + L" (" + QuotedName(L"Id") + L" INTEGER)");
    auto* odd = new CountingPrototype();
    odd->SetDefinitionId(702);
    odd->SetRawTableName(L"Odd\"Name");
    odd->SetQuoteIdentifiers(TRUE);
    odd->SetQuoteString(IdentifierQuote());
    ASSERT_TRUE(odd->AddField(kId, DBFT_INT, 4, TRUE, TRUE, 0, 0, FALSE, FALSE));
    ASSERT_TRUE(m_app->RegisterPrototype(odd));

    EXPECT_TRUE(m_app->CheckDatabaseRights());
    EXPECT_EQ(m_orders->GetPermissions(), DWORD(DBRIGHT_SELECT | DBRIGHT_INSERT | DBRIGHT_DELETE | DBRIGHT_UPDATE));
    EXPECT_EQ(m_customers->GetPermissions(), DWORD(DBRIGHT_SELECT | DBRIGHT_INSERT | DBRIGHT_DELETE));
    EXPECT_EQ(missing->GetPermissions(), 0u);
    EXPECT_EQ(hostile->GetPermissions(), 0u);
    EXPECT_EQ(odd->GetPermissions(), DWORD(DBRIGHT_SELECT | DBRIGHT_INSERT | DBRIGHT_DELETE | DBRIGHT_UPDATE));
    EXPECT_EQ(orv::MessageBoxSink::ShownCount(), 0u);  // failed trials are not shown
    // Every tried prototype gave its SQL object back; nothing was changed.
    EXPECT_EQ(m_orders->m_releases, 1);
    EXPECT_EQ(odd->m_releases, 1);
    Run(L"SELECT COUNT(*) FROM Orders");
}

// A connection whose driver answers that it has no table-privilege catalogue.
class CNoCatalogueObject : public CODBCObject {
public:
    BOOL SupportsTablePrivileges() override { return FALSE; }
};

TEST_P(RightsReaders, CatalogueReadersAndAConnectionWithoutCatalogue) {
    if (backend() == orvtest::Backend::MariaDb)
        GTEST_SKIP() << kMariaDbCatalogue;
    // The driver lists select, insert, update and delete of every table of the test's own.
    ASSERT_TRUE(m_sql->SupportsTablePrivileges());
    const DWORD granted = DBRIGHT_SELECT | DBRIGHT_INSERT | DBRIGHT_UPDATE | DBRIGHT_DELETE;
    EXPECT_TRUE(m_app->CheckConnectionRights(nullptr));
    EXPECT_EQ(m_orders->GetPermissions(), granted);
    EXPECT_EQ(m_customers->GetPermissions(), granted);

    // Each prototype rebuilds its own mask from the catalogue: a bit set before is gone.
    m_orders->SetPermission(DBRIGHT_EXECUTE, TRUE);
    auto* bare = new CNoCatalogueObject();
    ASSERT_NO_FATAL_FAILURE(Connect(*bare));
    ASSERT_TRUE(m_app->RegisterConnection(L"Bare", bare));
    auto* elsewhere = new CountingPrototype();
    elsewhere->SetDefinitionId(703);
    elsewhere->SetRawTableName(L"Anything");
    elsewhere->SetConnectionName(L"Bare");
    ASSERT_TRUE(m_app->RegisterPrototype(elsewhere));
    EXPECT_TRUE(m_app->ReadPrototypePrivileges());
    EXPECT_EQ(m_orders->GetPermissions(), granted);
    EXPECT_EQ(m_customers->GetPermissions(), granted);
    EXPECT_EQ(elsewhere->GetPermissions(), DWORD(DBRIGHT_ALL));  // nothing to read: all rights
    EXPECT_EQ(orv::MessageBoxSink::ShownCount(), 0u);
}

// A connection whose catalogue query fails with the driver's diagnostics (of a statement the
// database refuses).
class CRefusingCatalogueObject : public CODBCObject {
public:
    BOOL QueryTablePrivileges(LPCWSTR) override {
        EXPECT_FALSE(ExecDirect(L"select * from NoCatalogueHere", FALSE));
        return FALSE;
    }
};

TEST_P(RightsReaders, RefusedCatalogueIsReportedAndTheThirdFailingPrototypeStops) {
    auto* refusing = new CRefusingCatalogueObject();
    ASSERT_NO_FATAL_FAILURE(Connect(*refusing));
    ASSERT_TRUE(m_app->RegisterConnection(L"Refusing", refusing));
    EXPECT_FALSE(m_app->CheckConnectionRights(L"Refusing"));
    EXPECT_EQ(orv::MessageBoxSink::ShownCount(), 1u);

    // Two failing prototypes are tolerated (each reported); the others get their rights.
    std::vector<CountingPrototype*> failing;
    for (WORD id : {710, 711, 712}) {
        auto* prototype = new CountingPrototype();
        prototype->SetDefinitionId(id);
        prototype->SetRawTableName(L"Remote");
        prototype->SetConnectionName(L"Refusing");
        failing.push_back(prototype);
    }
    ASSERT_TRUE(m_app->RegisterPrototype(failing[0]));
    ASSERT_TRUE(m_app->RegisterPrototype(failing[1]));
    orv::MessageBoxSink::Reset();
    orv::MessageBoxSink::SetEcho(false);
    EXPECT_TRUE(m_app->ReadPrototypePrivileges());
    EXPECT_EQ(orv::MessageBoxSink::ShownCount(), 2u);
    if (backend() != orvtest::Backend::MariaDb) {  // (see kMariaDbCatalogue)
        EXPECT_TRUE(m_customers->HasPermission(DBRIGHT_SELECT));
    }
    ASSERT_TRUE(m_app->RegisterPrototype(failing[2]));
    EXPECT_FALSE(m_app->ReadPrototypePrivileges());
}

TEST_P(RightsReaders, NotifyAndApplyVisitEveryPrototype) {
    EXPECT_TRUE(m_app->NotifyPrototypes(0));
    EXPECT_TRUE(m_app->NotifyPrototypes(IDS_CHECKING_RIGHTS));
    EXPECT_EQ(m_orders->m_hooks, 2);
    EXPECT_EQ(m_customers->m_hooks, 2);
    m_orders->SetPermission(DBRIGHT_ALL, TRUE);
    m_customers->SetPermission(DBRIGHT_ALL & ~DBRIGHT_SELECT, TRUE);
    EXPECT_TRUE(m_app->ApplyPrototypeRights());
    EXPECT_EQ(m_orders->GetPermissions(), DWORD(DBRIGHT_ALL & ~DBRIGHT_SELECT));
}

TEST_P(RightsReaders, RemovingConnectionsReleasesThePrototypesCopies) {
    m_customers->SetConnectionName(L"Other");
    ASSERT_NE(m_orders->GetSQLObject(), nullptr);
    int before = m_orders->m_releases;
    EXPECT_FALSE(m_app->RemoveConnection(L"Other"));
    EXPECT_EQ(m_orders->m_releases, before);
    EXPECT_GE(m_customers->m_releases, 1);
    EXPECT_TRUE(m_app->RemoveConnection(nullptr));
    EXPECT_EQ(m_orders->m_releases, before + 1);
    EXPECT_EQ(m_app->FindConnection(nullptr), nullptr);
    EXPECT_FALSE(m_app->CheckConnectionRights(L"D_CONNECT"));
    EXPECT_TRUE(m_app->CheckConnectionRights(nullptr));  // none registered
}

ORV_DB_SUITE(RightsReaders);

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
