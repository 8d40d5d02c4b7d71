// The link connection on a MariaDB server: its SQL object sets the session up so that "\" is
// no escape, a raw session reopens the connection without that set-up, and a filter value
// ending in "\" finds its row in either session.
#include <gtest/gtest.h>

#include <memory>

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

using linktest::RecordingHandler;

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
