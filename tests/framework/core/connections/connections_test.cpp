// Named connections, the login profile and the database rights readers of the application
// object, on real SQLite3 databases: the privilege views as tables, trial statements, the
// driver's table-privilege catalogue and the dependent-rights pass.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/ovapp.h"
#include "framework/data/fieldinfo.h"
#include "framework/data/odbcobject.h"
#include "framework/data/superpersistent.h"
#include "framework/data/persistent/persistent_rows.h"
#include "framework/data/sqlite_connection.h"
#include "ui/msgbox.h"

namespace {

using namespace persisttest;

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

class Rights : public ::testing::Test {
protected:
    void SetUp() override {
        m_app = std::make_unique<COVApp>(L"RightsTest");
        ASSERT_TRUE(orvtest::RegisterSqliteConnection(*m_app, "rights" + std::to_string(++counter_)));
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);
        m_sql = m_app->FindConnection(nullptr);
        ASSERT_NE(m_sql, nullptr);
        Run(L"CREATE TABLE Orders (Id INTEGER, Name VARCHAR(40), Amount DOUBLE, CustomerId INTEGER)");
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
    }
    void Run(const wchar_t* sql, CSQLObject* on = nullptr) {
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
    static inline int counter_ = 0;
};

TEST_F(Rights, ObjectViewAddsTheRowsRightsAndOnlyAnExactZeroRefuses) {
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

TEST_F(Rights, DependentPassTakesRightsALinkedObjectLacks) {
    MakeObjectView();
    Run(L"INSERT INTO VIEW_OBJECT_PRIVILEGES VALUES ('Orders', '1', '1', '1', '1', '0')");
    Run(L"INSERT INTO VIEW_OBJECT_PRIVILEGES VALUES ('Customers', '0', '1', '0', '0', '0')");
    EXPECT_TRUE(m_app->ReadObjectPrivileges(L"D_CONNECT"));
    // Orders shows customers through its link: without their select right it cannot select.
    EXPECT_EQ(m_orders->GetPermissions(), DWORD(DBRIGHT_UPDATE | DBRIGHT_INSERT | DBRIGHT_DELETE));
    EXPECT_EQ(m_customers->GetPermissions(), DWORD(DBRIGHT_UPDATE));
}

TEST_F(Rights, MissingViewIsReportedAndEveryConnectionMustSucceed) {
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
    orvtest::AddSqliteDsn("rightsother" + std::to_string(counter_));
    CString dsn(("rightsother" + std::to_string(counter_)).c_str());
    ASSERT_TRUE(other->ConnectDataSource(dsn, L"", L"", nullptr, 5, FALSE, nullptr, FALSE));
    ASSERT_TRUE(m_app->RegisterConnection(L"Other", other));
    orv::MessageBoxSink::Reset();
    EXPECT_FALSE(m_app->ReadObjectPrivileges(nullptr));
    MakeObjectView(other);
    EXPECT_TRUE(m_app->ReadObjectPrivileges(nullptr));
    EXPECT_EQ(m_orders->GetPermissions(), DWORD(DBRIGHT_SELECT));
}

TEST_F(Rights, ColumnViewSetsTheMasksOfMatchingFields) {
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

TEST_F(Rights, TrialStatementsGiveWhatSucceedsAndUpdateOnlyWithAKey) {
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
    Run(L"CREATE TABLE \"Odd\"\"Name\" (Id INTEGER)");
    auto* odd = new CountingPrototype();
    odd->SetDefinitionId(702);
    odd->SetRawTableName(L"Odd\"Name");
    odd->SetQuoteIdentifiers(TRUE);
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

TEST_F(Rights, CatalogueReadersAndAConnectionWithoutCatalogue) {
    // The SQLite3 driver lists select, insert, update and delete of every table.
    ASSERT_TRUE(m_sql->SupportsTablePrivileges());
    const DWORD granted = DBRIGHT_SELECT | DBRIGHT_INSERT | DBRIGHT_UPDATE | DBRIGHT_DELETE;
    EXPECT_TRUE(m_app->CheckConnectionRights(nullptr));
    EXPECT_EQ(m_orders->GetPermissions(), granted);
    EXPECT_EQ(m_customers->GetPermissions(), granted);

    // Each prototype rebuilds its own mask from the catalogue: a bit set before is gone.
    m_orders->SetPermission(DBRIGHT_EXECUTE, TRUE);
    auto* bare = new CNoCatalogueObject();
    const std::string dsn = "rightsbare" + std::to_string(counter_);
    orvtest::AddSqliteDsn(dsn);
    ASSERT_TRUE(bare->ConnectDataSource(CString(std::wstring(dsn.begin(), dsn.end()).c_str()), L"", L"", nullptr, 5,
                                        FALSE, nullptr, FALSE));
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

TEST_F(Rights, RefusedCatalogueIsReportedAndTheThirdFailingPrototypeStops) {
    auto* refusing = new CRefusingCatalogueObject();
    const std::string dsn = "rightsrefusing" + std::to_string(counter_);
    orvtest::AddSqliteDsn(dsn);
    ASSERT_TRUE(refusing->ConnectDataSource(CString(std::wstring(dsn.begin(), dsn.end()).c_str()), L"", L"", nullptr,
                                            5, FALSE, nullptr, FALSE));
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
    EXPECT_TRUE(m_customers->HasPermission(DBRIGHT_SELECT));
    ASSERT_TRUE(m_app->RegisterPrototype(failing[2]));
    EXPECT_FALSE(m_app->ReadPrototypePrivileges());
}

TEST_F(Rights, NotifyAndApplyVisitEveryPrototype) {
    EXPECT_TRUE(m_app->NotifyPrototypes(0));
    EXPECT_TRUE(m_app->NotifyPrototypes(IDS_CHECKING_RIGHTS));
    EXPECT_EQ(m_orders->m_hooks, 2);
    EXPECT_EQ(m_customers->m_hooks, 2);
    m_orders->SetPermission(DBRIGHT_ALL, TRUE);
    m_customers->SetPermission(DBRIGHT_ALL & ~DBRIGHT_SELECT, TRUE);
    EXPECT_TRUE(m_app->ApplyPrototypeRights());
    EXPECT_EQ(m_orders->GetPermissions(), DWORD(DBRIGHT_ALL & ~DBRIGHT_SELECT));
}

TEST_F(Rights, RemovingConnectionsReleasesThePrototypesCopies) {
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

TEST(LoginProfile, UserAndDataSourceButNeverAPassword) {
    COVApp app(L"LoginProfileTest");
    CString user, source;
    EXPECT_FALSE(app.ReadLoginProfile(nullptr, user, &source));
    EXPECT_FALSE(app.WriteLoginProfile(nullptr, L"bob", L"Sales"));
    ASSERT_TRUE(app.ReadLoginProfile(L"Fresh", user, &source));
    EXPECT_TRUE(user.IsEmpty());
    EXPECT_TRUE(source.IsEmpty());
    ASSERT_TRUE(app.WriteLoginProfile(L"D_CONNECT", L"bob", L"Sales"));
    ASSERT_TRUE(app.WriteLoginProfile(L"D_CONNECT", L"alice", nullptr));  // the data source stays
    ASSERT_TRUE(app.ReadLoginProfile(L"D_CONNECT", user, &source));
    EXPECT_EQ(Narrow(user), "alice");
    EXPECT_EQ(Narrow(source), "Sales");
    user.Empty();
    ASSERT_TRUE(app.ReadLoginProfile(L"D_CONNECT", user, nullptr));
    EXPECT_EQ(Narrow(user), "alice");
    app.ExitInstance();
}

}  // namespace
