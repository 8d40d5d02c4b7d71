// The link database connection on real SQLite3 databases: connecting, reusing and releasing
// the named SQL object, the catalogue lists with their type corrections, distinct values,
// QueryRows, the row count under the WHERE filter, the record operations and their texts,
// failures through the error handler, and the folder owner read from an emulated store.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/core/ovapp.h"
#include "framework/data/dbconnection.h"
#include "framework/data/dynpersistent.h"
#include "framework/data/fieldinfo.h"
#include "framework/data/odbcobject.h"
#include "framework/data/ovsqlobject.h"
#include "framework/core/objectfactory.h"
#include "mapi/mapitags.h"
#include "mapi/mapitest.h"
#include "mapi/mapiutil.h"
#include "linkconn_test_util.h"
#include "support/odbc_test_env.h"
#include "ui/msgbox.h"

namespace {

using linktest::Narrow;
using linktest::RecordingHandler;
using linktest::Wide;

class LinkConnection : public ::testing::Test {
protected:
    void SetUp() override {
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);
        m_app = std::make_unique<COVApp>(L"LinkTest");
        m_dsn = Wide("link" + std::to_string(++counter_));
        orvtest::AddSqliteDsn(Narrow(m_dsn));
    }
    void TearDown() override {
        if (m_app) m_app->ExitInstance();
        orv::MessageBoxSink::Reset();
    }
    HRESULT ConnectTo(CDBConnection& link) {
        CString login, password;
        return link.Connect(m_dsn, login, password, FALSE, FALSE);
    }
    void Run(const wchar_t* sql) {
        CSQLObject* sql_ = m_app->FindConnection(L"D_CONNECT");
        ASSERT_NE(sql_, nullptr);
        ASSERT_TRUE(sql_->ExecDirect(sql, FALSE)) << Narrow(sql);
        sql_->CloseStatement();
    }
    // A connected link with the People table and three rows.
    void MakePeople(CDBConnection& link) {
        ASSERT_EQ(ConnectTo(link), S_OK);
        Run(L"CREATE TABLE People (Id INTEGER NOT NULL PRIMARY KEY, Name VARCHAR(40), Country VARCHAR(10))");
        Run(L"INSERT INTO People VALUES (1, 'Ann', 'NL')");
        Run(L"INSERT INTO People VALUES (2, 'Bob', 'DE')");
        Run(L"INSERT INTO People VALUES (7, 'Cy', 'NL')");
    }
    // The record the item module gives the link: Id (key), Name, Country of People.
    static CDynamicPersistentObject* PeopleRecord() {
        auto* row = new CDynamicPersistentObject();
        row->SetRawTableName(L"People");
        row->SetPermission(DBRIGHT_ALL, TRUE);
        struct Column { WORD id; UINT type; BOOL key; const wchar_t* name; };
        for (const Column& c : {Column{1, DBFT_INT, TRUE, L"Id"}, Column{2, DBFT_VARCHAR, FALSE, L"Name"},
                                Column{3, DBFT_VARCHAR, FALSE, L"Country"}}) {
            row->AddField(c.id, c.type, 40, FALSE, c.key, 0, 0, FALSE, FALSE);
            row->GetField(c.id)->SetName(c.name);
        }
        return row;
    }
    CString Scalar(const wchar_t* sql) {
        CSQLObject* s = m_app->FindConnection(L"D_CONNECT");
        EXPECT_TRUE(s->ExecDirect(sql));
        CString text;
        if (s->FetchNext()) s->GetColumnText(1, text, DBFT_VARCHAR);
        while (s->FetchNext()) {
        }
        s->CloseStatement();
        return text;
    }

    std::unique_ptr<COVApp> m_app;
    CString m_dsn;
    static inline int counter_ = 0;
};

TEST_F(LinkConnection, ConnectsRegistersReusesAndReleasesTheNamedObject) {
    RecordingHandler handler;
    {
        CDBConnection link(&handler);
        link.SetTimeout(45);
        ASSERT_EQ(ConnectTo(link), S_OK);
        CSQLObject* sql = m_app->FindConnection(L"D_CONNECT");
        ASSERT_NE(sql, nullptr);
        EXPECT_EQ(sql->GetQueryTimeout(), 45);
        EXPECT_EQ(link.GetDataSource(), m_dsn);

        // A second link of the same name shares the object.
        CDBConnection second(&handler);
        second.SetShared(TRUE);
        CString other = L"not-a-dsn", login, password;
        EXPECT_EQ(second.Connect(other, login, password, FALSE, FALSE), S_OK);
        EXPECT_EQ(m_app->FindConnection(L"D_CONNECT"), sql);
        EXPECT_TRUE(second.GetDataSource().IsEmpty());
    }
    // The first link closed it on destruction; the shared one left it alone before.
    EXPECT_EQ(m_app->FindConnection(L"D_CONNECT"), nullptr);
    EXPECT_TRUE(handler.reports.empty());

    CDBConnection kept(&handler, L"Kept");
    kept.SetCloseOnDestroy(0);
    ASSERT_EQ(ConnectTo(kept), S_OK);
    EXPECT_NE(m_app->FindConnection(L"Kept"), nullptr);
    EXPECT_EQ(kept.Disconnect(), S_OK);
    EXPECT_EQ(m_app->FindConnection(L"Kept"), nullptr);
}

TEST_F(LinkConnection, AFailedConnectIsReportedAndKeepsTheEarlierSettings) {
    RecordingHandler handler;
    CDBConnection link(&handler, L"Second");
    ASSERT_EQ(ConnectTo(link), S_OK);
    ASSERT_EQ(link.Disconnect(), S_OK);
    CString missing = L"no_such_dsn_here", login = L"user", password = L"secret-pw";
    EXPECT_EQ(link.Connect(missing, login, password, FALSE, FALSE), E_FAIL);
    ASSERT_EQ(handler.reports.size(), 1u);
    EXPECT_EQ(handler.reports[0].find("secret-pw"), std::string::npos);
    EXPECT_GE(handler.checks, 1);
    EXPECT_EQ(link.GetDataSource(), m_dsn);
    EXPECT_EQ(m_app->FindConnection(L"Second"), nullptr);
}

TEST_F(LinkConnection, ConnectionStringConnectsWhereTheDriverCannotBrowse) {
    RecordingHandler handler;
    CDBConnection link(&handler);
    CString text = Wide(orvtest::SqliteConnectString()), login, password;
    ASSERT_EQ(link.Connect(text, login, password, TRUE, FALSE), S_OK) << (handler.reports.empty() ? "" : handler.reports[0]);
    EXPECT_NE(m_app->FindConnection(L"D_CONNECT"), nullptr);
    EXPECT_TRUE(handler.reports.empty());

    // A connection string that connects nowhere is reported without its password.
    CDBConnection other(&handler, L"Other");
    CString bad = L"DRIVER={No Such Driver};UID=someone;PWD=hidden-pw-42";
    EXPECT_EQ(other.Connect(bad, login, password, TRUE, FALSE), E_FAIL);
    ASSERT_EQ(handler.reports.size(), 1u);
    EXPECT_EQ(handler.reports[0].find("hidden-pw-42"), std::string::npos) << handler.reports[0];
    EXPECT_EQ(m_app->FindConnection(L"Other"), nullptr);
}

TEST_F(LinkConnection, TimeoutsOfFiveMinutesAndMoreFallBackToThirtySeconds) {
    CDBConnection link(nullptr);
    int out = 0;
    for (auto [given, expected] : {std::pair{300u, 30}, {299u, 299}, {1000u, 30}, {0u, 0}}) {
        link.SetTimeout(given);
        link.GetTimeout(&out);
        EXPECT_EQ(out, expected) << given;
    }
    EXPECT_EQ(link.GetTimeout(nullptr), E_INVALIDARG);
    EXPECT_EQ(link.GetCloseOnDestroy(nullptr), E_INVALIDARG);
}

TEST_F(LinkConnection, TablesColumnsAndPrimaryKeys) {
    RecordingHandler handler;
    CDBConnection link(&handler);
    ASSERT_EQ(ConnectTo(link), S_OK);
    Run(L"CREATE TABLE Typed (Id INTEGER NOT NULL PRIMARY KEY, Born DATE, Starts TIME, Wide NVARCHAR(100), "
        L"Open VARCHAR, Note VARCHAR(20) NOT NULL, Stamp DATETIME2)");
    Run(L"CREATE TABLE Other (A INTEGER)");
    CString login, password;
    CStringArray tables;
    ASSERT_EQ(link.GetTables(m_dsn, login, password, tables, FALSE), S_OK);
    std::vector<std::string> names;
    for (INT_PTR i = 0; i < tables.GetSize(); ++i) names.push_back(Narrow(tables[i]));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Other", "Typed"}));

    // name, type, length, required, key; a schema prefix is split off the caller's text.
    CString table = L"main.Typed";
    CStringArray columns;
    ASSERT_EQ(link.GetColumns(table, columns), S_OK);
    EXPECT_EQ(table, CString(L"Typed"));
    std::vector<std::string> lines;
    for (INT_PTR i = 0; i < columns.GetSize(); ++i) lines.push_back(Narrow(columns[i]));
    EXPECT_EQ(lines, (std::vector<std::string>{"Id\t4\t10\t1\t1", "Born\t91\t10\t0\t0", "Starts\t92\t8\t0\t0",
                                               "Wide\t12\t100\t0\t0", "Open\t12\t255\t0\t0",
                                               "Note\t12\t20\t1\t0", "Stamp\t11\t32\t0\t0"}));
    // A name whose only dot is its last character stays whole (and names no table).
    CString trailing = L"Typed.";
    ASSERT_EQ(link.GetColumns(trailing, columns), S_OK);
    EXPECT_EQ(trailing, CString(L"Typed."));
    EXPECT_EQ(columns.GetSize(), 0);

    CStringArray keys;
    ASSERT_EQ(link.GetPrimaryKeyColumns(m_dsn, login, password, table, keys), S_OK);
    ASSERT_EQ(keys.GetSize(), 1);
    EXPECT_EQ(keys[0], CString(L"Id"));
    EXPECT_TRUE(handler.reports.empty());
}

TEST_F(LinkConnection, ColumnsOfATableWhoseNameHoldsPatternCharacters) {
    RecordingHandler handler;
    CDBConnection link(&handler);
    ASSERT_EQ(ConnectTo(link), S_OK);
    Run(L"CREATE TABLE a_b (Id INTEGER NOT NULL PRIMARY KEY)");
    Run(L"CREATE TABLE axb (Other INTEGER, Id VARCHAR(5))");
    CString table = L"a_b";
    CStringArray columns;
    ASSERT_EQ(link.GetColumns(table, columns), S_OK);
    std::vector<std::string> lines;
    for (INT_PTR i = 0; i < columns.GetSize(); ++i) lines.push_back(Narrow(columns[i]));
    EXPECT_EQ(lines, (std::vector<std::string>{"Id\t4\t10\t1\t1"}));
}

TEST_F(LinkConnection, DistinctValuesStopAtTwentyFive) {
    RecordingHandler handler;
    CDBConnection link(&handler);
    ASSERT_EQ(ConnectTo(link), S_OK);
    Run(L"CREATE TABLE \"Many Rows\" (\"Code Name\" VARCHAR(10))");
    for (int i = 0; i < 40; ++i) {
        CString sql;
        sql.Format(L"INSERT INTO \"Many Rows\" VALUES ('v%d')", i % 30);
        Run(sql);
    }
    CString login, password, table = L"Many Rows", column = L"Code Name";
    CRowsArray rows;
    ASSERT_EQ(link.GetDistinctValues(m_dsn, login, password, table, column, rows), S_OK);
    EXPECT_EQ(rows.GetSize(), 25);
    std::vector<std::string> seen;
    for (INT_PTR i = 0; i < rows.GetSize(); ++i) seen.push_back(Narrow(rows[i][0]));
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());

    // A table that is not there gives an empty list, nothing reported.
    CString missing = L"Nope";
    ASSERT_EQ(link.GetDistinctValues(m_dsn, login, password, missing, column, rows), S_OK);
    EXPECT_EQ(rows.GetSize(), 0);
    EXPECT_TRUE(handler.reports.empty());
}

TEST_F(LinkConnection, QueryRowsGivesNamesRowsAndReportsFailures) {
    RecordingHandler handler;
    CDBConnection link(&handler);
    MakePeople(link);
    CString sql = L"SELECT Id, Name FROM People ORDER BY Id";
    CRowsArray rows;
    CStringArray names;
    ASSERT_EQ(link.QueryRows(&sql, 10, 0, rows, &names), S_OK);
    ASSERT_EQ(names.GetSize(), 2);
    EXPECT_EQ(names[1], CString(L"Name"));
    ASSERT_EQ(rows.GetSize(), 3);
    EXPECT_EQ(rows[2][0], CString(L"7"));
    EXPECT_EQ(rows[2][1], CString(L"Cy"));
    ASSERT_EQ(link.ExecuteQuery(&sql, rows, 2), S_OK);
    EXPECT_EQ(rows.GetSize(), 2);
    EXPECT_TRUE(handler.reports.empty());

    CString bad = L"SELECT Id FROM Nowhere";
    EXPECT_EQ(link.QueryRows(&bad, 0, 0, rows, nullptr), E_FAIL);
    ASSERT_EQ(handler.reports.size(), 1u);
    EXPECT_NE(handler.reports[0].find("Nowhere"), std::string::npos) << handler.reports[0];
    EXPECT_EQ(rows.GetSize(), 0);
}

// A handler that turns failures into exceptions, as the item session does.
class ThrowingHandler : public RecordingHandler {
public:
    HRESULT CheckResult(HRESULT hr) override {
        if (FAILED(hr)) throw std::runtime_error("failed");
        return hr;
    }
};

TEST_F(LinkConnection, RowCountFollowsTheFilterBeforeItsOrderBy) {
    RecordingHandler handler;
    CDBConnection link(&handler);
    MakePeople(link);
    int count = -5;
    EXPECT_EQ(link.GetRecordCount(&count), E_INVALIDARG);
    ASSERT_EQ(handler.reports.size(), 1u);
    EXPECT_EQ(handler.reports[0], "No persistent object available.");
    EXPECT_EQ(count, -5);

    link.SetRecord(PeopleRecord());
    link.SetTableName(L"People");
    ASSERT_EQ(link.GetRecordCount(&count), S_OK);
    EXPECT_EQ(count, 3);
    link.SetWhereFilter(L"Country = 'NL' Order By Name");
    ASSERT_EQ(link.GetRecordCount(&count), S_OK);
    EXPECT_EQ(count, 2);
    // Only an ORDER BY outside quotes ends the condition.
    link.SetWhereFilter(L"Name <> 'order by' order by Name");
    ASSERT_EQ(link.GetRecordCount(&count), S_OK);
    EXPECT_EQ(count, 3);
    link.SetWhereFilter(L"Missing = 1");
    count = 9;
    EXPECT_EQ(link.GetRecordCount(&count), S_FALSE);
    EXPECT_EQ(count, 9);
    EXPECT_EQ(handler.reports.size(), 2u);

    ThrowingHandler strict;
    CDBConnection item(&strict);
    item.SetShared(TRUE);
    EXPECT_THROW(item.GetRecordCount(&count), std::runtime_error);
}

TEST_F(LinkConnection, FilterOfWhiteSpaceIsRefusedAndPlaceholdersAreReplaced) {
    RecordingHandler handler;
    CDBConnection link(&handler);
    ASSERT_EQ(ConnectTo(link), S_OK);
    EXPECT_EQ(link.SetWhereFilter(L"  \r\n"), S_OK);
    EXPECT_TRUE(link.GetWhereFilter().IsEmpty());
    ASSERT_EQ(handler.reports.size(), 1u);
    EXPECT_EQ(handler.reports[0], "Syntax error filter expresion! Check filter expresion");

    COutlookUserInfo user;
    user.m_email = L"o'hara@example.org";
    user.m_userName = L"Hara";
    link.SetOutlookUser(user);
    EXPECT_EQ(link.GetOutlookUserInfo()->m_email, user.m_email);
    link.SetWhereFilter(L"Mail = '{OUTLOOK_USER_EMAIL}'");
    EXPECT_EQ(link.GetWhereFilter(), CString(L"Mail = 'o''hara@example.org'"));
    EXPECT_EQ(handler.reports.size(), 1u);
}

// An application whose SQL objects call the server "MySQL" (on SQLite3, which refuses the
// MySQL set-up statement, so backslash escapes stay on).
class MySqlNamedObject : public COVSQLObject {
protected:
    BOOL ReadDBMSName() override {
        m_dbmsName = L"MySQL";
        return TRUE;
    }
};
class MySqlNamedFactory : public CObjectFactory {
public:
    CSQLObject* CreateSQLObject(LPCTSTR name) override {
        return name ? CObjectFactory::CreateSQLObject(name) : new MySqlNamedObject;
    }
};
class MySqlNamedApp : public COVApp {
public:
    using COVApp::COVApp;
    CObjectFactory* GetObjectFactory() override { return &m_factory; }

private:
    MySqlNamedFactory m_factory;
};

TEST_F(LinkConnection, FilterValuesKeepTheirBackslashesInsideTheLiteral) {
    COutlookUserInfo user;
    user.m_userName = L"O'Neil\\";
    {
        // A server without backslash escapes: the value is found as it is stored.
        RecordingHandler handler;
        CDBConnection link(&handler);
        MakePeople(link);
        Run(L"INSERT INTO People VALUES (8, 'O''Neil\\', 'IE')");
        link.SetRecord(PeopleRecord());
        link.SetTableName(L"People");
        link.SetOutlookUser(user);
        link.SetWhereFilter(L"Name = '{OUTLOOK_USER}'");
        EXPECT_EQ(link.GetWhereFilter(), CString(L"Name = 'O''Neil\\'"));
        int count = 0;
        ASSERT_EQ(link.GetRecordCount(&count), S_OK);
        EXPECT_EQ(count, 1);
    }
    m_app->ExitInstance();
    m_app.reset();
    m_app = std::make_unique<MySqlNamedApp>(L"LinkTest");

    // A MySQL session that reads "\" as an escape: a trailing "\" must not end the literal.
    RecordingHandler handler;
    CDBConnection link(&handler);
    ASSERT_EQ(ConnectTo(link), S_OK);
    auto* sql = dynamic_cast<CODBCObject*>(m_app->FindConnection(L"D_CONNECT"));
    ASSERT_NE(sql, nullptr);
    ASSERT_TRUE(sql->UsesBackslashEscapes());
    EXPECT_FALSE(sql->UsesAsyncExecution());  // the MySQL set-up ran
    link.SetOutlookUser(user);
    link.SetWhereFilter(L"Name = '{OUTLOOK_USER}' or Name = {OUTLOOK_USER}");
    EXPECT_EQ(link.GetWhereFilter(), CString(L"Name = 'O''Neil\\\\' or Name = 'O''Neil\\\\'"));

    // A raw session leaves the MySQL set-up out.
    link.Disconnect();
    CString login, password;
    ASSERT_EQ(link.Connect(m_dsn, login, password, FALSE, TRUE), S_OK);
    sql = dynamic_cast<CODBCObject*>(m_app->FindConnection(L"D_CONNECT"));
    ASSERT_NE(sql, nullptr);
    EXPECT_TRUE(sql->UsesAsyncExecution());
    EXPECT_TRUE(sql->UsesBackslashEscapes());
    EXPECT_TRUE(handler.reports.empty());
}

TEST_F(LinkConnection, WithoutAConnectionTheCatalogueReportsNoSqlObject) {
    RecordingHandler handler;
    CDBConnection link(&handler, L"Nothing");
    CString table = L"People", login, user;
    CStringArray out;
    EXPECT_EQ(link.GetColumns(table, out), E_FAIL);
    EXPECT_EQ(link.GetDatabaseUser(login, user), E_FAIL);
    ASSERT_EQ(handler.reports.size(), 2u);
    EXPECT_EQ(handler.reports[0], "Could not get a SQL object.");
    CRowsArray rows;
    CString sql = L"SELECT 1";
    EXPECT_EQ(link.QueryRows(&sql, 0, 0, rows, nullptr), E_FAIL);
    EXPECT_EQ(link.GetLastErrorText(), CString());
}

TEST_F(LinkConnection, RecordOperationsNeedTheRecord) {
    RecordingHandler handler;
    CDBConnection link(&handler);
    CStringArray names, values;
    CString text;
    int state = 0;
    const HRESULT results[] = {link.SaveRecord(nullptr, nullptr, nullptr, nullptr, nullptr),
                               link.FetchNext(text),
                               link.OpenSelect(FALSE, 1),
                               link.GetPrimaryKeyValues(names, values),
                               link.ClearValues(),
                               link.FindRecord(&state, FALSE, FALSE),
                               link.GetValues(names, values),
                               link.LoadRecord(),
                               link.SearchRecord(names, FALSE, &text),
                               link.SetValues(names, values, FALSE),
                               link.DeleteRecord(nullptr, nullptr, nullptr, nullptr, FALSE)};
    for (HRESULT hr : results) EXPECT_EQ(hr, E_INVALIDARG);
    EXPECT_EQ(handler.reports.size(), std::size(results));
}

TEST_F(LinkConnection, FindLoadSaveAndDeleteUnderTheFilter) {
    RecordingHandler handler;
    CDBConnection link(&handler);
    MakePeople(link);
    link.SetRecord(PeopleRecord());
    link.SetTableName(L"People");
    link.SetWhereFilter(L"Country = 'NL'");

    CStringArray names, values;
    names.Add(L"Id");
    values.Add(L"7");
    names.Add(L"Unknown");
    values.Add(L"x");
    ASSERT_EQ(link.SetValues(names, values, FALSE), S_OK);
    int state = 0;
    ASSERT_EQ(link.FindRecord(&state, FALSE, FALSE), S_OK);
    EXPECT_EQ(state, PORECORD_EDIT);
    ASSERT_EQ(link.GetValues(names, values), S_OK);
    ASSERT_EQ(values.GetSize(), 3);
    EXPECT_EQ(values[1], CString(L"Cy"));

    // Row 2 is outside the filter: a new row for the link, unless the filter is left out.
    names.RemoveAll();
    values.RemoveAll();
    names.Add(L"Id");
    values.Add(L"2");
    ASSERT_EQ(link.SetValues(names, values, FALSE), S_OK);
    ASSERT_EQ(link.FindRecord(&state, FALSE, FALSE), S_OK);
    EXPECT_EQ(state, PORECORD_NEW);
    ASSERT_EQ(link.FindRecord(&state, FALSE, TRUE), S_OK);
    EXPECT_EQ(state, PORECORD_EDIT);
    EXPECT_EQ(link.LoadRecord(), E_FAIL);
    ASSERT_EQ(handler.reports.size(), 1u);
    EXPECT_EQ(handler.reports.back(), "No data found in database");

    // Update of row 7: exactly one row leaves the text alone.
    names.RemoveAll();
    values.RemoveAll();
    names.Add(L"Id");
    values.Add(L"7");
    link.SetValues(names, values, FALSE);
    ASSERT_EQ(link.FindRecord(&state, FALSE, FALSE), S_OK);
    CStringArray change, changeValues;
    change.Add(L"Name");
    changeValues.Add(L"Cyd");
    ASSERT_EQ(link.SetValues(change, changeValues, TRUE), S_OK);
    CString text = L"kept";
    int noRows = -1;
    CStringArray trace;
    ASSERT_EQ(link.SaveRecord(&text, &noRows, nullptr, nullptr, &trace), S_OK);
    EXPECT_EQ(text, CString(L"kept"));
    EXPECT_EQ(noRows, 0);
    EXPECT_EQ(trace.GetSize(), 1);
    int rows = 0;
    link.GetRowsAffected(&rows);
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(Scalar(L"SELECT Name FROM People WHERE Id = 7"), CString(L"Cyd"));

    // Forced fields on an unchanged row: no statement.
    CStringArray forced;
    forced.Add(L"Name");
    noRows = 0;
    ASSERT_EQ(link.FindRecord(&state, FALSE, FALSE), S_OK);
    ASSERT_EQ(link.SaveRecord(nullptr, &noRows, &forced, nullptr, nullptr), S_OK);
    EXPECT_EQ(noRows, 1);

    // A new row with nothing to insert.
    link.ClearValues();
    state = PORECORD_NEW;
    ASSERT_EQ(link.FindRecord(&state, TRUE, FALSE), S_OK);
    int nothing = 0;
    ASSERT_EQ(link.SaveRecord(nullptr, nullptr, nullptr, &nothing, nullptr), S_OK);
    EXPECT_EQ(nothing, 1);

    // Delete: the filter keeps row 2 (DE) from going; row 7 goes.
    names.RemoveAll();
    values.RemoveAll();
    names.Add(L"Id");
    values.Add(L"2");
    link.SetValues(names, values, FALSE);
    link.FindRecord(&state, FALSE, TRUE);
    int deleted = -1;
    ASSERT_EQ(link.DeleteRecord(&deleted, nullptr, nullptr, nullptr, FALSE), S_OK);
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM People"), CString(L"3"));
    values[0] = L"7";
    link.SetValues(names, values, FALSE);
    link.FindRecord(&state, FALSE, FALSE);
    ASSERT_EQ(link.DeleteRecord(&deleted, nullptr, nullptr, nullptr, FALSE), S_OK);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM People WHERE Id = 7"), CString(L"0"));
    EXPECT_EQ(handler.reports.size(), 1u);
}

TEST_F(LinkConnection, AnUpdateOfSeveralRowsGivesTheKeyText) {
    RecordingHandler handler;
    CDBConnection link(&handler);
    MakePeople(link);
    Run(L"CREATE TABLE Loose (Code INTEGER, Name VARCHAR(10))");
    Run(L"INSERT INTO Loose VALUES (1, 'a')");
    Run(L"INSERT INTO Loose VALUES (1, 'b')");
    auto* row = new CDynamicPersistentObject();
    row->SetRawTableName(L"Loose");
    row->SetPermission(DBRIGHT_ALL, TRUE);
    row->AddField(1, DBFT_INT, 10, FALSE, TRUE, 0, 0, FALSE, FALSE);
    row->GetField(1)->SetName(L"Code");
    row->AddField(2, DBFT_VARCHAR, 10, FALSE, FALSE, 0, 0, FALSE, FALSE);
    row->GetField(2)->SetName(L"Name");
    link.SetRecord(row);
    CStringArray names, values;
    names.Add(L"Code");
    values.Add(L"1");
    link.SetValues(names, values, FALSE);
    int state = 0;
    ASSERT_EQ(link.FindRecord(&state, FALSE, FALSE), S_OK);
    ASSERT_EQ(state, PORECORD_EDIT);
    names[0] = L"Name";
    values[0] = L"z";
    link.SetValues(names, values, TRUE);
    CString text;
    ASSERT_EQ(link.SaveRecord(&text, nullptr, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(text, CString(L"More then 1 record affected by the update statament! Check the primary keys in the "
                            L"Assign table dialog!"));
}

TEST_F(LinkConnection, AStoppedAttachmentDeleteKeepsTheRowAndIsNoSuccess) {
    RecordingHandler handler;
    CDBConnection link(&handler);
    MakePeople(link);
    Run(L"CREATE TABLE Files (PersonId INTEGER, Name VARCHAR(20))");
    Run(L"INSERT INTO Files VALUES (7, 'a.txt')");
    Run(L"INSERT INTO Files VALUES (7, 'b.txt')");
    Run(L"INSERT INTO Files VALUES (1, 'c.txt')");
    auto attachments = [](const wchar_t* table) {
        auto* child = new CDynamicPersistentObject();
        child->SetRawTableName(table);
        child->SetPermission(DBRIGHT_ALL, TRUE);
        const WORD link = child->AddLink(600, 1);
        child->AddField(10, DBFT_INT, 10, FALSE, TRUE, link, 1, FALSE, FALSE);
        child->GetField(10)->SetName(L"PersonId");
        return child;
    };
    auto select = [&](int id) {
        CStringArray names, values;
        names.Add(L"Id");
        CString value;
        value.Format(L"%d", id);
        values.Add(value);
        link.SetValues(names, values, FALSE);
        int state = 0;
        ASSERT_EQ(link.FindRecord(&state, FALSE, FALSE), S_OK);
        ASSERT_EQ(state, PORECORD_EDIT);
    };
    CDynamicPersistentObject* row = PeopleRecord();
    row->SetDefinitionId(600);
    link.SetRecord(row);
    link.SetAttachments(TRUE);

    // The attachment rows go first, then the row.
    row->SetChildRecord(DYNOBJ_ATTACHMENT_CHILD, attachments(L"Files"));
    select(7);
    int rows = -1, attachmentRows = -1;
    ASSERT_EQ(link.DeleteRecord(&rows, &attachmentRows, nullptr, nullptr, FALSE), S_OK);
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(attachmentRows, 2);
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM Files"), CString(L"1"));

    // A failing attachment delete asks the owner; "stop" keeps the row and is no success.
    row->SetChildRecord(DYNOBJ_ATTACHMENT_CHILD, attachments(L"NoFiles"));
    select(1);
    handler.answer = 0;
    rows = -1;
    EXPECT_EQ(link.DeleteRecord(&rows, &attachmentRows, nullptr, nullptr, FALSE), S_FALSE);
    EXPECT_EQ(rows, 0);
    ASSERT_EQ(handler.messages.size(), 1u);
    EXPECT_EQ(handler.messages[0].rfind("Attachment error: ", 0), 0u) << handler.messages[0];
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) FROM People WHERE Id = 1"), CString(L"1"));
    // Going on deletes the row.
    handler.answer = 1;
    ASSERT_EQ(link.DeleteRecord(&rows, &attachmentRows, nullptr, nullptr, FALSE), S_OK);
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(handler.messages.size(), 2u);
    EXPECT_TRUE(handler.reports.empty());
}

TEST_F(LinkConnection, ErrorTextsFollowTheStatusOfTheSqlObject) {
    CDBConnection link(nullptr);
    EXPECT_TRUE(link.GetLastErrorText().IsEmpty());
    CODBCObject sql;
    const std::pair<int, const char*> cases[] = {
        {DBSTATUS_SUCCESS, ""},
        {DBSTATUS_NO_DATA, "No data found in database"},
        {DBSTATUS_ROW_IN_USE, "Error during locking database"},
        {DBSTATUS_CANNOT_UNLOCK, "Error during unlocking database"},
        {DBSTATUS_INVALID_HANDLE, "Error database connection"},
        {DBSTATUS_ERROR, "Native database error without error description! (0)"},
        {DBSTATUS_OUT_OF_MEMORY, "Memory error connecting database"},
        {DBSTATUS_STILL_EXECUTING, "Error pending results connecting database"},
        {DBSTATUS_STOPPED, "Program logic error connecting database"},
        {DBSTATUS_ROW_EXISTS, "Record already exists in database"},
        {DBSTATUS_UNKNOWN_ERROR, "Unknown error during connecting database"},
        {12, ""},
    };
    for (const auto& [status, text] : cases) {
        sql.SetStatus(status);
        EXPECT_EQ(Narrow(link.GetLastErrorText(&sql)), text) << status;
    }
    // A record without an SQL object counts as an unknown error.
    link.SetRecord(PeopleRecord());
    EXPECT_EQ(Narrow(link.GetLastErrorText()), "Unknown error during connecting database");
}

TEST_F(LinkConnection, DataSourcesAndSearch) {
    RecordingHandler handler;
    CDBConnection link(&handler);
    CStringArray sources;
    ASSERT_EQ(link.GetDataSources(sources), S_OK);
    bool found = false;
    for (INT_PTR i = 0; i < sources.GetSize(); ++i) found = found || sources[i] == m_dsn;
    EXPECT_TRUE(found);

    MakePeople(link);
    link.SetRecord(PeopleRecord());
    link.SetWhereFilter(L"Country = 'NL'");
    CStringArray names, values;
    names.Add(L"Name");
    values.Add(L"Bob");
    link.SetValues(names, values, FALSE);
    CStringArray columns;
    columns.Add(L"Name");
    CString error;
    EXPECT_EQ(link.SearchRecord(columns, FALSE, &error), S_OK) << Narrow(error);
    // Bob is outside the filter; Cy is inside it.
    CString last;
    EXPECT_EQ(link.FetchNext(last), S_FALSE);
    values[0] = L"Cy";
    link.SetValues(names, values, FALSE);
    ASSERT_EQ(link.SearchRecord(columns, FALSE, &error), S_OK) << Narrow(error);
    ASSERT_EQ(link.FetchNext(last), S_OK);
    CStringArray keys, keyValues;
    ASSERT_EQ(link.GetPrimaryKeyValues(keys, keyValues), S_OK);
    EXPECT_EQ(keyValues[0], CString(L"7"));
    EXPECT_TRUE(handler.reports.empty());
}

TEST_F(LinkConnection, SetValuesFillsLongBuffersAndMarksChanges) {
    CDBConnection link(nullptr);
    CDynamicPersistentObject* row = PeopleRecord();
    row->AddField(4, DBFT_BLOBBINARY, 0, FALSE, FALSE, 0, 0, FALSE, FALSE);
    row->GetField(4)->SetName(L"Photo");
    row->AddField(5, DBFT_BLOBVARCHAR, 0x10000, FALSE, FALSE, 0, 0, FALSE, FALSE);
    row->GetField(5)->SetName(L"Body");
    link.SetRecord(row);
    CStringArray names, values;
    names.Add(L"Photo");
    values.Add(L"abc");
    names.Add(L"Name");
    values.Add(L"Dora");
    names.Add(L"Body");
    values.Add(L"\u00e9\U0001F600");
    ASSERT_EQ(link.SetValues(names, values, TRUE), S_OK);
    // The buffers hold the text as the driver takes it: UTF-16, with a terminator behind a
    // text and without one as a binary value.
    CFieldInformation* photo = row->GetField(4);
    EXPECT_TRUE(photo->IsModified());
    ASSERT_EQ(photo->GetBlob().GetSize(), 6u);
    EXPECT_EQ(std::memcmp(photo->GetBlob().GetData(), u"abc", 6), 0);
    CFieldInformation* body = row->GetField(5);
    EXPECT_TRUE(body->IsModified());
    ASSERT_EQ(body->GetBlob().GetSize(), 8u);
    EXPECT_EQ(std::memcmp(body->GetBlob().GetData(), u"\u00e9\U0001F600", 8), 0);
    CStringArray readNames, readValues;
    ASSERT_EQ(link.GetValues(readNames, readValues), S_OK);
    ASSERT_EQ(readValues.GetSize(), 5);
    EXPECT_EQ(std::wstring(readValues[4].GetString()), L"\u00e9\U0001F600");
    // As a change only the new value moves; as read, both.
    EXPECT_EQ(CString(row->GetField(2)->GetNewValueText()), CString(L"Dora"));
    EXPECT_TRUE(CString(row->GetField(2)->GetValueText()).IsEmpty());
    ASSERT_EQ(link.SetValues(names, values, FALSE), S_OK);
    EXPECT_EQ(CString(row->GetField(2)->GetValueText()), CString(L"Dora"));
    names.Add(L"Country");
    EXPECT_EQ(link.SetValues(names, values, FALSE), E_FAIL);
}

TEST_F(LinkConnection, OpenSelectAndFetchWalkTheFilteredRows) {
    RecordingHandler handler;
    CDBConnection link(&handler);
    MakePeople(link);
    link.SetRecord(PeopleRecord());
    link.SetWhereFilter(L"Country = 'NL'");
    ASSERT_EQ(link.OpenSelect(FALSE, 1), S_OK);
    CString last;
    std::vector<std::string> seen;
    HRESULT hr = S_OK;
    while ((hr = link.FetchNext(last)) == S_OK) {
        CStringArray names, values;
        ASSERT_EQ(link.GetPrimaryKeyValues(names, values), S_OK);
        ASSERT_EQ(values.GetSize(), 1);
        seen.push_back(Narrow(values[0]));
    }
    EXPECT_EQ(hr, S_FALSE);
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"1", "7"}));
    EXPECT_TRUE(handler.reports.empty());
}

// A store of an in-memory profile with the owner properties set as given (null: not set).
class FolderOwner : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(orv::mapi::test::CreateMemoryProfile("linkconn-owner"), S_OK);
        MAPIINIT_0 init{MAPI_INIT_VERSION, 0};
        ASSERT_EQ(MAPIInitialize(&init), S_OK);
        ASSERT_EQ(orv::mapi::test::Logon("linkconn-owner", &m_session), S_OK);
        ASSERT_EQ(orv::mapi::test::OpenDefaultStore(m_session, &m_store), S_OK);
        SetFolderStoreOpener([this](const CString& id) -> IMsgStore* {
            m_askedFor = id;
            m_store->AddRef();
            return m_store;
        });
        SetAddressEntrySmtpReader(
            [](const CString& id) { return id == L"0A0B" ? CString(L"owner@example.org") : CString(); });
    }
    void TearDown() override {
        SetFolderStoreOpener(nullptr);
        SetAddressEntrySmtpReader(nullptr);
        if (m_store) m_store->Release();
        if (m_session) {
            m_session->Logoff(0, 0, 0);
            m_session->Release();
        }
        MAPIUninitialize();
        orv::mapi::test::DropMemoryProfile("linkconn-owner");
    }
    void SetText(ULONG tag, const char* text) {
        SPropValue value{};
        value.ulPropTag = tag;
        value.Value.lpszA = const_cast<char*>(text);
        ASSERT_EQ(HrSetOneProp(m_store, &value), S_OK);
    }
    void SetBinary(ULONG tag, std::vector<BYTE> bytes) {
        SPropValue value{};
        value.ulPropTag = tag;
        value.Value.bin.cb = static_cast<ULONG>(bytes.size());
        value.Value.bin.lpb = bytes.data();
        ASSERT_EQ(HrSetOneProp(m_store, &value), S_OK);
    }
    IMAPISession* m_session = nullptr;
    IMsgStore* m_store = nullptr;
    CString m_askedFor;
};

TEST_F(FolderOwner, ReadFromTheStoreOfTheFolder) {
    SetText(PR_MAILBOX_OWNER_NAME_A, "Owner Name");
    SetBinary(PR_MAILBOX_OWNER_ENTRYID, {0x0A, 0x0B});
    SetText(PR_USER_NAME_A, "owner-login");
    CDBConnection link(nullptr);
    CExchangeFolderInfo* info = link.GetFolderInfo();
    info->m_folderPath = L"\\\\Mailbox\\Contacts";
    EXPECT_EQ(link.SetFolderOwner(L""), S_OK);
    EXPECT_TRUE(m_askedFor.IsEmpty());
    EXPECT_TRUE(info->m_ownerName.IsEmpty());

    EXPECT_EQ(link.SetFolderOwner(L"00AB"), S_OK);
    EXPECT_EQ(m_askedFor, CString(L"00AB"));
    EXPECT_EQ(info->m_ownerName, CString(L"Owner Name"));
    EXPECT_EQ(info->m_ownerEntryId, CString(L"0A0B"));
    EXPECT_EQ(info->m_email, CString(L"owner@example.org"));
    EXPECT_EQ(info->m_userName, CString(L"owner-login"));
    EXPECT_EQ(info->m_folderPath, CString(L"\\\\Mailbox\\Contacts"));

    // The owner placeholders of the filter read the record.
    link.SetWhereFilter(L"Owner = '{EXCHANGE_FOLDER_OWNER}' AND Mail = '{EXCHANGE_FOLDER_OWNER_EMAIL}'");
    EXPECT_EQ(link.GetWhereFilter(), CString(L"Owner = 'Owner Name' AND Mail = 'owner@example.org'"));
}

TEST_F(FolderOwner, AStoreWithoutOwnerPropertiesEmptiesThem) {
    CDBConnection link(nullptr);
    CExchangeFolderInfo* info = link.GetFolderInfo();
    info->m_ownerName = L"old";
    info->m_ownerEntryId = L"0C";
    info->m_email = L"old@example.org";
    EXPECT_EQ(link.SetFolderOwner(L"00AB"), S_OK);
    EXPECT_TRUE(info->m_ownerName.IsEmpty());
    EXPECT_TRUE(info->m_ownerEntryId.IsEmpty());
    EXPECT_TRUE(info->m_email.IsEmpty());
}

TEST_F(FolderOwner, TheDefaultOpenerFindsTheStoreOfTheFolder) {
    SetText(PR_MAILBOX_OWNER_NAME_A, "Default Owner");
    ASSERT_EQ(m_store->SaveChanges(KEEP_OPEN_READWRITE), S_OK);
    SetFolderStoreOpener(nullptr);
    orv::mapi::test::SetDefaultProfileName("linkconn-owner");
    IMAPIFolder* contacts = nullptr;
    ASSERT_EQ(orv::mapi::test::OpenStandardFolder(m_store, orv::mapi::test::Folder::Contacts, &contacts), S_OK);
    std::vector<BYTE> id = orv::mapi::test::EntryIdOf(contacts);
    contacts->Release();
    std::vector<wchar_t> hex(id.size() * 2 + 1);
    HexFromBin(id.data(), static_cast<int>(id.size()), hex.data());

    CDBConnection link(nullptr);
    EXPECT_EQ(link.SetFolderOwner(hex.data()), S_OK);
    EXPECT_EQ(link.GetFolderInfo()->m_ownerName, CString(L"Default Owner"));

    // An entry id of no folder: the framework's exception, not caught by the connection.
    bool thrown = false;
    try {
        link.SetFolderOwner(L"00112233");
    } catch (COleDispatchException* e) {
        thrown = true;
        EXPECT_EQ(e->m_wCode, 11000);
        EXPECT_EQ(Narrow(e->m_strDescription), "MAPIItems:Can't get MAPI Store ID");
        e->Delete();
    }
    EXPECT_TRUE(thrown);
    EXPECT_EQ(link.GetFolderInfo()->m_ownerName, CString(L"Default Owner"));
    orv::mapi::test::SetDefaultProfileName("");
}

TEST(LinkColumnTypes, CorrectionsFollowTheTypeName) {
    struct Case { const wchar_t* name; const wchar_t* type; const wchar_t* length; BOOL oracle;
                  const wchar_t* wantType; const wchar_t* wantLength; };
    const Case cases[] = {
        {L"date", L"11", L"16", FALSE, L"91", L"16"},
        {L"date", L"11", L"16", TRUE, L"11", L"16"},
        {L"time", L"11", L"6", FALSE, L"92", L"6"},
        {L"datetime2", L"-9", L"54", FALSE, L"93", L"54"},
        {L"datetime2", L"12", L"54", FALSE, L"12", L"54"},
        {L"nvarchar", L"-9", L"100", FALSE, L"-9", L"50"},
        {L"nchar", L"-8", L"21", FALSE, L"-8", L"10"},
        {L"varchar", L"12", L"0", FALSE, L"-1", L"0"},
        {L"nvarchar", L"-9", L"0", FALSE, L"-10", L"0"},
        {L"binary_double", L"0", L"8", TRUE, L"8", L"8"},
        {L"timestamp with time zone", L"-", L"13", TRUE, L"93", L"13"},
        {L"float", L"0", L"8", FALSE, L"6", L"8"},
        {L"nvarchar2", L"0", L"40", TRUE, L"-9", L"20"},
        {L"nchar", L"0", L"40", TRUE, L"-8", L"20"},
        {L"clob", L"0", L"1", TRUE, L"-1", L"1"},
        {L"nclob", L"0", L"1", TRUE, L"-10", L"1"},
        {L"blob", L"0", L"1", TRUE, L"-3", L"1"},
        {L"tinyint", L"0", L"1", FALSE, L"5", L"1"},
        {L"geometry", L"0", L"1", FALSE, L"12", L"1"},
        {L"integer", L"4", L"10", FALSE, L"4", L"10"},
    };
    for (const Case& c : cases) {
        CString type = c.type, length = c.length;
        CorrectColumnType(c.name, type, length, c.oracle);
        EXPECT_EQ(type, CString(c.wantType)) << Narrow(c.name) << " " << Narrow(c.type);
        EXPECT_EQ(length, CString(c.wantLength)) << Narrow(c.name) << " " << Narrow(c.type);
    }
}

}  // namespace
