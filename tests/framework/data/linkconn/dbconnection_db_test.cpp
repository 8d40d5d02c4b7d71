// The link connection on the database servers: a connect with login and password, tables
// with their schema, the column catalogue, distinct values and the row count under a filter,
// where the drivers' catalogues differ from the SQLite3 one. On MariaDB: its SQL object sets
// the session up so that "\" is no escape, a raw session reopens the connection without that
// set-up, and a filter value ending in "\" finds its row in either session.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/appobjectfactory.h"
#include "framework/core/ovapp.h"
#include "framework/data/dbconnection.h"
#include "framework/data/dynpersistent.h"
#include "framework/data/fieldinfo.h"
#include "framework/data/odbcobject.h"
#include "linkconn_test_util.h"
#include "support/db_backend_test.h"
#include "ui/msgbox.h"

namespace {

using linktest::Narrow;
using linktest::RecordingHandler;

class LinkCatalogue : public orvtest::DbBackendTest {
protected:
    void SetUp() override {
        DbBackendTest::SetUp();
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);
    }
    void TearDown() override {
        orv::MessageBoxSink::Reset();
        DbBackendTest::TearDown();
    }
    bool Pg() const { return backend() == orvtest::Backend::Pg; }
};

TEST_P(LinkCatalogue, CatalogueDistinctValuesAndCount) {
    COVApp app(L"LinkCatalogue");
    RecordingHandler handler;
    {
        CDBConnection link(&handler);
        CString dsn = Dsn(), login = User(), password = Password();
        ASSERT_EQ(link.Connect(dsn, login, password, FALSE, FALSE), S_OK)
            << (handler.reports.empty() ? "" : handler.reports[0]);
        CString user, name;
        ASSERT_EQ(link.GetDatabaseUser(user, name), S_OK);
        EXPECT_EQ(user, login);
        EXPECT_EQ(name, login);

        CSQLObject* s = app.FindConnection(L"D_CONNECT");
        ASSERT_TRUE(s->ExecDirect(L"CREATE TABLE link_people (id INTEGER PRIMARY KEY, name VARCHAR(40) NOT NULL, "
                                  L"born DATE, country VARCHAR(10), notes TEXT)",
                                  FALSE));
        ASSERT_TRUE(s->ExecDirect(L"INSERT INTO link_people VALUES (1, 'Ann', '2000-01-02', 'NL', 'x'), "
                                  L"(2, 'Bob', NULL, 'DE', 'y'), (3, 'Cy', NULL, 'NL', 'z')",
                                  FALSE));
        s->CloseStatement();
        // A table whose name the first one's "_" would match as a pattern.
        ASSERT_TRUE(s->ExecDirect(L"CREATE TABLE linkxpeople (other INTEGER)", FALSE));
        s->CloseStatement();

        // PostgreSQL names the table with its schema (the test's own); MariaDB's driver lists
        // the tables of the connection's database without one.
        const CString qualified = Pg() ? W(db().name) + L".link_people" : CString(L"link_people");
        CStringArray tables;
        ASSERT_EQ(link.GetTables(dsn, login, password, tables, FALSE), S_OK);
        bool found = false;
        for (INT_PTR i = 0; i < tables.GetSize(); ++i) found = found || tables[i] == qualified;
        EXPECT_TRUE(found) << Narrow(qualified);

        CString table = qualified;
        CStringArray columns;
        ASSERT_EQ(link.GetColumns(table, columns), S_OK);
        EXPECT_EQ(table, CString(L"link_people"));
        std::vector<std::string> lines;
        for (INT_PTR i = 0; i < columns.GetSize(); ++i) lines.push_back(Narrow(columns[i]));
        ASSERT_EQ(lines.size(), 5u);
        EXPECT_EQ(lines[0], "id\t4\t4\t1\t1");
        // The Unicode drivers report varchar as a wide type; MariaDB's gives its length in
        // bytes of UTF-16.
        EXPECT_EQ(lines[1], Pg() ? "name\t-9\t40\t1\t0" : "name\t-9\t80\t1\t0");
        EXPECT_EQ(lines[2], "born\t91\t6\t0\t0");
        EXPECT_EQ(lines[3].substr(0, 8), "country\t");
        EXPECT_EQ(lines[4].substr(0, 6), "notes\t");

        CString column = L"country";
        CRowsArray rows;
        ASSERT_EQ(link.GetDistinctValues(dsn, login, password, table, column, rows), S_OK);
        std::vector<std::string> values;
        for (INT_PTR i = 0; i < rows.GetSize(); ++i) values.push_back(Narrow(rows[i][0]));
        std::sort(values.begin(), values.end());
        EXPECT_EQ(values, (std::vector<std::string>{"DE", "NL"}));

        link.SetRecord(new CDynamicPersistentObject());
        link.SetTableName(L"link_people");
        link.SetWhereFilter(L"country = 'NL' ORDER BY name");
        int count = 0;
        ASSERT_EQ(link.GetRecordCount(&count), S_OK);
        EXPECT_EQ(count, 2);
        EXPECT_TRUE(handler.reports.empty()) << handler.reports[0];
    }
    EXPECT_EQ(app.FindConnection(L"D_CONNECT"), nullptr);
    app.ExitInstance();
}

ORV_SERVER_SUITE(LinkCatalogue);

// The database-interface module's application: its SQL objects are application SQL objects.
class ModuleApp : public COVApp {
public:
    using COVApp::COVApp;
    CObjectFactory* GetObjectFactory() override { return &m_factory; }

private:
    CAppObjectFactory m_factory;
};

class MariaDbLink : public orvtest::DbDriverTest<orvtest::Backend::MariaDb> {
protected:
    void SetUp() override {
        DbDriverTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);
        m_app = std::make_unique<ModuleApp>(L"LinkMariaDb");
    }
    void TearDown() override {
        if (m_app) m_app->ExitInstance();
        orv::MessageBoxSink::Reset();
        DbDriverTest::TearDown();
    }
    HRESULT ConnectLink(CDBConnection& link, BOOL rawSession) {
        CString dsn = Dsn(), login = User(), password = Password();
        return link.Connect(dsn, login, password, FALSE, rawSession);
    }
    CODBCObject* Named() { return dynamic_cast<CODBCObject*>(m_app->FindConnection(L"D_CONNECT")); }
    void Run(const wchar_t* sql) {
        ASSERT_NE(Named(), nullptr);
        ASSERT_TRUE(Named()->ExecDirect(sql, FALSE)) << orv::WideToUtf8(sql);
        Named()->CloseStatement();
    }
    CString Scalar(const wchar_t* sql) {
        CSQLObject* s = Named();
        EXPECT_TRUE(s->ExecDirect(sql));
        CString text;
        if (s->FetchNext()) s->GetColumnText(1, text, DBFT_VARCHAR);
        s->CloseStatement();
        return text;
    }
    static CDynamicPersistentObject* PeopleRecord() {
        auto* row = new CDynamicPersistentObject();
        row->SetRawTableName(L"People");
        row->SetPermission(DBRIGHT_ALL, TRUE);
        row->AddField(1, DBFT_INT, 40, FALSE, TRUE, 0, 0, FALSE, FALSE);
        row->GetField(1)->SetName(L"Id");
        row->AddField(2, DBFT_VARCHAR, 40, FALSE, FALSE, 0, 0, FALSE, FALSE);
        row->GetField(2)->SetName(L"Name");
        return row;
    }
    std::unique_ptr<ModuleApp> m_app;
};

TEST_F(MariaDbLink, RawSessionReopensWithoutTheSetUpAndFiltersKeepTheirBackslashes) {
    COutlookUserInfo user;
    user.m_userName = L"O'Neil\\";
    RecordingHandler handler;
    CDBConnection link(&handler);
    ASSERT_EQ(ConnectLink(link, FALSE), S_OK) << (handler.reports.empty() ? "" : handler.reports[0]);
    CODBCObject* first = Named();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsMySQLFamily());
    EXPECT_FALSE(first->UsesAsyncExecution());
    EXPECT_FALSE(first->UsesBackslashEscapes());
    Run(L"CREATE TABLE People (Id INTEGER NOT NULL PRIMARY KEY, Name VARCHAR(40))");
    Run(L"INSERT INTO People VALUES (8, 'O''Neil\\'), (9, 'O''Neil')");
    link.SetRecord(PeopleRecord());
    link.SetTableName(L"People");
    link.SetOutlookUser(user);
    link.SetWhereFilter(L"Name = '{OUTLOOK_USER}'");
    EXPECT_EQ(link.GetWhereFilter(), CString(L"Name = 'O''Neil\\'"));
    int count = 0;
    ASSERT_EQ(link.GetRecordCount(&count), S_OK);
    EXPECT_EQ(count, 1);

    // A raw session on the open MySQL-family connection reopens it, without the set-up: the
    // server reads "\" as an escape, and the filter doubles it.
    ASSERT_EQ(ConnectLink(link, TRUE), S_OK) << (handler.reports.empty() ? "" : handler.reports[0]);
    CODBCObject* raw = Named();
    ASSERT_NE(raw, nullptr);
    EXPECT_TRUE(raw->UsesAsyncExecution());
    EXPECT_TRUE(raw->UsesBackslashEscapes());
    EXPECT_LT(Scalar(L"select @@session.sql_mode").Find(L"NO_BACKSLASH_ESCAPES"), 0);
    link.SetRecord(PeopleRecord());  // the reconnect let the record go
    link.SetTableName(L"People");
    link.SetWhereFilter(L"Name = '{OUTLOOK_USER}'");
    EXPECT_EQ(link.GetWhereFilter(), CString(L"Name = 'O''Neil\\\\'"));
    count = 0;
    ASSERT_EQ(link.GetRecordCount(&count), S_OK);
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(handler.reports.empty()) << handler.reports[0];
}

}  // namespace
