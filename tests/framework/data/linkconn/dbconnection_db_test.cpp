// The link connection on every driver: connecting, reusing and releasing the named SQL object,
// connection strings, the catalogue lists with their type corrections, distinct values,
// QueryRows, the row count under the WHERE filter, the record operations and their texts, and
// failures through the error handler. On the servers: a connect with login and password,
// tables with their schema. SQLite3 only: an object that calls its server "MySQL" doubles the
// backslashes of filter values. MariaDB only: its SQL object sets the session up so that "\"
// is no escape, a raw session reopens the connection without that set-up, and a filter value
// ending in "\" finds its row in either session.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/core/appfactory_app.h"
#include "framework/core/appobjectfactory.h"
#include "framework/core/ovapp.h"
#include "framework/data/dbconnection.h"
#include "framework/data/dynpersistent.h"
#include "framework/data/fieldinfo.h"
#include "framework/data/odbcobject.h"
#include "framework/data/ovsqlobject.h"
#include "linkconn_test_util.h"
#include "support/odbc_test_env.h"
#include "support/db_backend_test.h"
#include "ui/msgbox.h"

namespace {

using linktest::Narrow;
using linktest::RecordingHandler;
using linktest::Wide;

// A link test on the test's own database (`Base`: every driver or one), with the application
// `App` whose SQL objects the link makes.
template <class Base, class App = COVApp>
class LinkTest : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        if (this->IsSkipped() || this->HasFatalFailure()) return;
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);
        m_app = std::make_unique<App>(L"LinkTest");
    }
    void TearDown() override {
        if (m_app) m_app->ExitInstance();
        orv::MessageBoxSink::Reset();
        Base::TearDown();
    }
    // Connects the link to the test's database (a raw session on request).
    HRESULT ConnectTo(CDBConnection& link, BOOL rawSession = FALSE) {
        CString dsn = this->Dsn(), login = this->User(), password = this->Password();
        return link.Connect(dsn, login, password, FALSE, rawSession);
    }
    // The link's named SQL object.
    CODBCObject* Named() { return dynamic_cast<CODBCObject*>(m_app->FindConnection(L"D_CONNECT")); }
    void Run(const CString& sql) {
        ASSERT_NE(Named(), nullptr);
        ASSERT_TRUE(Named()->ExecDirect(sql, FALSE)) << Narrow(sql);
        Named()->CloseStatement();
    }
    CString Scalar(const wchar_t* sql) {
        CSQLObject* s = Named();
        EXPECT_TRUE(s->ExecDirect(sql));
        CString text;
        if (s->FetchNext()) s->GetColumnText(1, text, DBFT_VARCHAR);
        while (s->FetchNext()) {
        }
        s->CloseStatement();
        return text;
    }

    std::unique_ptr<App> m_app;
};

// The link connection on every driver.
class LinkConnection : public LinkTest<orvtest::DbBackendTest> {
protected:
    // A connected link with the People table and three rows.
    void MakePeople(CDBConnection& link) {
        ASSERT_EQ(ConnectTo(link), S_OK);
        Run(L"CREATE TABLE People (Id INTEGER NOT NULL PRIMARY KEY, Name VARCHAR(40), Country VARCHAR(10))");
        Run(L"INSERT INTO People VALUES (1, 'Ann', 'NL')");
        Run(L"INSERT INTO People VALUES (2, 'Bob', 'DE')");
        Run(L"INSERT INTO People VALUES (7, 'Cy', 'NL')");
    }
    static CDynamicPersistentObject* PeopleRecord() { return linktest::PeopleRecord(); }
    // The People table's name as the catalogue gives it (the link quotes the names it is given).
    CString PeopleTable() const { return Wide(Folded("People")); }
    // An unquoted identifier as the catalogue gives it back (PostgreSQL folds it to lower case).
    std::string Folded(std::string name) const {
        if (backend() == orvtest::Backend::Pg)
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        return name;
    }
    // A connection string of the test's database (the login in it on the servers).
    CString ConnectString() const {
        if (backend() == orvtest::Backend::Sqlite) return Wide(orvtest::SqliteConnectString());
        return L"DSN=" + Dsn() + L";UID=" + User() + L";PWD={" + Password() + L"}";
    }
};

TEST_P(LinkConnection, ConnectsRegistersReusesAndReleasesTheNamedObject) {
    RecordingHandler handler;
    {
        CDBConnection link(&handler);
        link.SetTimeout(45);
        ASSERT_EQ(ConnectTo(link), S_OK);
        CSQLObject* sql = m_app->FindConnection(L"D_CONNECT");
        ASSERT_NE(sql, nullptr);
        EXPECT_EQ(sql->GetQueryTimeout(), 45);
        EXPECT_EQ(link.GetDataSource(), Dsn());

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

TEST_P(LinkConnection, AFailedConnectIsReportedAndKeepsTheEarlierSettings) {
    RecordingHandler handler;
    CDBConnection link(&handler, L"Second");
    ASSERT_EQ(ConnectTo(link), S_OK);
    ASSERT_EQ(link.Disconnect(), S_OK);
    CString missing = L"no_such_dsn_here", login = L"user", password = L"secret-pw";
    EXPECT_EQ(link.Connect(missing, login, password, FALSE, FALSE), E_FAIL);
    ASSERT_EQ(handler.reports.size(), 1u);
    EXPECT_EQ(handler.reports[0].find("secret-pw"), std::string::npos);
    EXPECT_GE(handler.checks, 1);
    EXPECT_EQ(link.GetDataSource(), Dsn());
    EXPECT_EQ(m_app->FindConnection(L"Second"), nullptr);
}

TEST_P(LinkConnection, ConnectionStringConnectsWhereTheDriverCannotBrowse) {
    RecordingHandler handler;
    CDBConnection link(&handler);
    CString text = ConnectString(), login, password;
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

// The column catalogue of one table on each driver: its DDL, and the lines of its columns
// (name, type, length, required, key) after the type corrections.
struct TypedTable {
    const wchar_t* ddl;
    std::vector<std::string> lines;
};

TypedTable TypedTableOf(orvtest::Backend backend) {
    switch (backend) {
        case orvtest::Backend::Sqlite:
            // (the SQLite3 driver reports the type names as written: DATETIME2 and NVARCHAR
            // get their corrections, a VARCHAR without length the driver's 255)
            return {L"CREATE TABLE Typed (Id INTEGER NOT NULL PRIMARY KEY, Born DATE, Starts TIME, "
                    L"Wide NVARCHAR(100), Open VARCHAR, Note VARCHAR(20) NOT NULL, Stamp DATETIME2)",
                    {"Id\t4\t10\t1\t1", "Born\t91\t10\t0\t0", "Starts\t92\t8\t0\t0", "Wide\t12\t100\t0\t0",
                     "Open\t12\t255\t0\t0", "Note\t12\t20\t1\t0", "Stamp\t11\t32\t0\t0"}};
        case orvtest::Backend::Pg:
            return {L"CREATE TABLE Typed (Id INTEGER NOT NULL PRIMARY KEY, Born DATE, Starts TIME, "
                    L"Wide VARCHAR(100), Open TEXT, Note VARCHAR(20) NOT NULL, Stamp TIMESTAMP)",
                    {"id\t4\t4\t1\t1", "born\t91\t6\t0\t0", "starts\t92\t6\t0\t0", "wide\t-9\t100\t0\t0",
                     "open\t-10\t8190\t0\t0", "note\t-9\t20\t1\t0", "stamp\t11\t16\t0\t0"}};
        case orvtest::Backend::MariaDb:
            return {L"CREATE TABLE Typed (Id INTEGER NOT NULL PRIMARY KEY, Born DATE, Starts TIME, "
                    L"Wide VARCHAR(100), Open TEXT, Note VARCHAR(20) NOT NULL, Stamp DATETIME)",
                    // (its driver gives the length of a wide text in bytes of UTF-16)
                    {"Id\t4\t4\t1\t1", "Born\t91\t6\t0\t0", "Starts\t92\t6\t0\t0", "Wide\t-9\t200\t0\t0",
                     "Open\t-10\t262140\t0\t0", "Note\t-9\t40\t1\t0", "Stamp\t11\t16\t0\t0"}};
    }
    return {};
}

TEST_P(LinkConnection, TablesColumnsAndPrimaryKeys) {
    RecordingHandler handler;
    CDBConnection link(&handler);
    ASSERT_EQ(ConnectTo(link), S_OK);
    const TypedTable typed = TypedTableOf(backend());
    Run(typed.ddl);
    Run(L"CREATE TABLE Other (A INTEGER)");
    // The tables of the test's database: PostgreSQL names them with their schema (and lists
    // the other schemas of the server too), SQLite3 and MariaDB without one.
    // (MariaDB's driver lists the tables of every database the user sees, those of the server's
    // own schemas and of the other tests' databases among them: the link keeps those of its own)
    const std::string schema = backend() == orvtest::Backend::Pg ? db().name + "." : "";
    CString dsn = Dsn(), login = User(), password = Password();
    CStringArray tables;
    ASSERT_EQ(link.GetTables(dsn, login, password, tables, FALSE), S_OK);
    std::vector<std::string> names;
    for (INT_PTR i = 0; i < tables.GetSize(); ++i) {
        const std::string name = Narrow(tables[i]);
        if (name.rfind(schema, 0) == 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{schema + Folded("Other"), schema + Folded("Typed")}));

    // A schema prefix is split off the caller's text (SQLite3's own schema is "main"; MariaDB's
    // driver names its tables without one, as listed above).
    CString table = L"Typed";
    if (backend() == orvtest::Backend::Sqlite) table = L"main.Typed";
    if (backend() == orvtest::Backend::Pg) table = Wide(db().name) + L"." + Wide(Folded("Typed"));
    CStringArray columns;
    ASSERT_EQ(link.GetColumns(table, columns), S_OK);
    EXPECT_EQ(Narrow(table), Folded("Typed"));
    std::vector<std::string> lines;
    for (INT_PTR i = 0; i < columns.GetSize(); ++i) lines.push_back(Narrow(columns[i]));
    EXPECT_EQ(lines, typed.lines);
    // A name whose only dot is its last character stays whole (and names no table).
    CString trailing = L"Typed.";
    ASSERT_EQ(link.GetColumns(trailing, columns), S_OK);
    EXPECT_EQ(trailing, CString(L"Typed."));
    EXPECT_EQ(columns.GetSize(), 0);

    CStringArray keys;
    ASSERT_EQ(link.GetPrimaryKeyColumns(dsn, login, password, table, keys), S_OK);
    ASSERT_EQ(keys.GetSize(), 1);
    EXPECT_EQ(Narrow(keys[0]), Folded("Id"));
    EXPECT_TRUE(handler.reports.empty());
}

TEST_P(LinkConnection, ColumnsOfATableWhoseNameHoldsPatternCharacters) {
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
    // (the length of an integer column: SQLite3 gives its digits, the servers its bytes)
    const char* length = backend() == orvtest::Backend::Sqlite ? "10" : "4";
    EXPECT_EQ(lines, (std::vector<std::string>{Folded("Id") + "\t4\t" + length + "\t1\t1"}));
}

TEST_P(LinkConnection, DistinctValuesStopAtTwentyFive) {
    RecordingHandler handler;
    CDBConnection link(&handler);
    ASSERT_EQ(ConnectTo(link), S_OK);
    Run(L"CREATE TABLE " + QuotedName(L"Many Rows") + L" (" + QuotedName(L"Code Name") + L" VARCHAR(10))");
    for (int i = 0; i < 40; ++i) {
        CString sql;
        sql.Format(L"INSERT INTO %s VALUES ('v%d')", static_cast<LPCWSTR>(QuotedName(L"Many Rows")), i % 30);
        Run(sql);
    }
    CString dsn = Dsn(), login = User(), password = Password(), table = L"Many Rows", column = L"Code Name";
    CRowsArray rows;
    ASSERT_EQ(link.GetDistinctValues(dsn, login, password, table, column, rows), S_OK);
    EXPECT_EQ(rows.GetSize(), 25);
    std::vector<std::string> seen;
    for (INT_PTR i = 0; i < rows.GetSize(); ++i) seen.push_back(Narrow(rows[i][0]));
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());

    // A table that is not there gives an empty list, nothing reported.
    CString missing = L"Nope";
    ASSERT_EQ(link.GetDistinctValues(dsn, login, password, missing, column, rows), S_OK);
    EXPECT_EQ(rows.GetSize(), 0);
    EXPECT_TRUE(handler.reports.empty());
}

TEST_P(LinkConnection, QueryRowsGivesNamesRowsAndReportsFailures) {
    RecordingHandler handler;
    CDBConnection link(&handler);
    MakePeople(link);
    CString sql = L"SELECT Id, Name FROM People ORDER BY Id";
    CRowsArray rows;
    CStringArray names;
    ASSERT_EQ(link.QueryRows(&sql, 10, 0, rows, &names), S_OK);
    ASSERT_EQ(names.GetSize(), 2);
    EXPECT_EQ(Narrow(names[1]), Folded("Name"));
    ASSERT_EQ(rows.GetSize(), 3);
    EXPECT_EQ(rows[2][0], CString(L"7"));
    EXPECT_EQ(rows[2][1], CString(L"Cy"));
    ASSERT_EQ(link.ExecuteQuery(&sql, rows, 2), S_OK);
    EXPECT_EQ(rows.GetSize(), 2);
    EXPECT_TRUE(handler.reports.empty());

    CString bad = L"SELECT Id FROM Nowhere";
    EXPECT_EQ(link.QueryRows(&bad, 0, 0, rows, nullptr), E_FAIL);
    ASSERT_EQ(handler.reports.size(), 1u);
    EXPECT_NE(handler.reports[0].find(Folded("Nowhere")), std::string::npos) << handler.reports[0];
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

TEST_P(LinkConnection, RowCountFollowsTheFilterBeforeItsOrderBy) {
    RecordingHandler handler;
    CDBConnection link(&handler);
    MakePeople(link);
    int count = -5;
    EXPECT_EQ(link.GetRecordCount(&count), E_INVALIDARG);
    ASSERT_EQ(handler.reports.size(), 1u);
    EXPECT_EQ(handler.reports[0], "No persistent object available.");
    EXPECT_EQ(count, -5);

    link.SetRecord(PeopleRecord());
    link.SetTableName(PeopleTable());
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

TEST_P(LinkConnection, FilterOfWhiteSpaceIsRefusedAndPlaceholdersAreReplaced) {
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

TEST_P(LinkConnection, FilterValuesKeepTheirBackslashesInsideTheLiteral) {
    // A session without backslash escapes (MariaDB's is set up so): the value is found as it
    // is stored.
    COutlookUserInfo user;
    user.m_userName = L"O'Neil\\";
    RecordingHandler handler;
    CDBConnection link(&handler);
    MakePeople(link);
    Run(L"INSERT INTO People VALUES (8, 'O''Neil\\', 'IE')");
    link.SetRecord(PeopleRecord());
    link.SetTableName(PeopleTable());
    link.SetOutlookUser(user);
    link.SetWhereFilter(L"Name = '{OUTLOOK_USER}'");
    EXPECT_EQ(link.GetWhereFilter(), CString(L"Name = 'O''Neil\\'"));
    int count = 0;
    ASSERT_EQ(link.GetRecordCount(&count), S_OK);
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(handler.reports.empty()) << handler.reports[0];
}

TEST_P(LinkConnection, FindLoadSaveAndDeleteUnderTheFilter) {
    RecordingHandler handler;
    CDBConnection link(&handler);
    MakePeople(link);
    link.SetRecord(PeopleRecord());
    link.SetTableName(PeopleTable());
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

TEST_P(LinkConnection, AnUpdateOfSeveralRowsGivesTheKeyText) {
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

TEST_P(LinkConnection, AStoppedAttachmentDeleteKeepsTheRowAndIsNoSuccess) {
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

TEST_P(LinkConnection, DataSourcesAndSearch) {
    RecordingHandler handler;
    CDBConnection link(&handler);
    CStringArray sources;
    ASSERT_EQ(link.GetDataSources(sources), S_OK);
    bool found = false;
    for (INT_PTR i = 0; i < sources.GetSize(); ++i) found = found || sources[i] == Dsn();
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

TEST_P(LinkConnection, OpenSelectAndFetchWalkTheFilteredRows) {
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

ORV_DB_SUITE(LinkConnection);

// An application whose SQL objects call the server "MySQL", on SQLite3: the driver refuses the
// MySQL set-up statement, so backslash escapes stay on (the SQLite3 driver alone lets the
// object take a name its server does not have).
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

class SqliteLinkConnection : public orvtest::DbDriverTest<orvtest::Backend::Sqlite> {
protected:
    void SetUp() override {
        DbDriverTest::SetUp();
        orv::MessageBoxSink::Reset();
        orv::MessageBoxSink::SetEcho(false);
    }
    void TearDown() override {
        orv::MessageBoxSink::Reset();
        DbDriverTest::TearDown();
    }
};

TEST_F(SqliteLinkConnection, AMySqlSessionWithBackslashEscapesDoublesThemInFilterValues) {
    MySqlNamedApp app(L"LinkTest");
    COutlookUserInfo user;
    user.m_userName = L"O'Neil\\";
    // A MySQL session that reads "\" as an escape: a trailing "\" must not end the literal.
    RecordingHandler handler;
    {
        CDBConnection link(&handler);
        CString dsn = Dsn(), login, password;
        ASSERT_EQ(link.Connect(dsn, login, password, FALSE, FALSE), S_OK);
        auto* sql = dynamic_cast<CODBCObject*>(app.FindConnection(L"D_CONNECT"));
        ASSERT_NE(sql, nullptr);
        ASSERT_TRUE(sql->UsesBackslashEscapes());
        EXPECT_FALSE(sql->UsesAsyncExecution());  // the MySQL set-up ran
        link.SetOutlookUser(user);
        link.SetWhereFilter(L"Name = '{OUTLOOK_USER}' or Name = {OUTLOOK_USER}");
        EXPECT_EQ(link.GetWhereFilter(), CString(L"Name = 'O''Neil\\\\' or Name = 'O''Neil\\\\'"));

        // A raw session leaves the MySQL set-up out.
        link.Disconnect();
        ASSERT_EQ(link.Connect(dsn, login, password, FALSE, TRUE), S_OK);
        sql = dynamic_cast<CODBCObject*>(app.FindConnection(L"D_CONNECT"));
        ASSERT_NE(sql, nullptr);
        EXPECT_TRUE(sql->UsesAsyncExecution());
        EXPECT_TRUE(sql->UsesBackslashEscapes());
    }
    EXPECT_TRUE(handler.reports.empty());
    app.ExitInstance();
}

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

using ModuleApp = orvtest::AppFactoryApp;

class MariaDbLink : public LinkTest<orvtest::DbDriverTest<orvtest::Backend::MariaDb>, ModuleApp> {
protected:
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
};

TEST_F(MariaDbLink, RawSessionReopensWithoutTheSetUpAndFiltersKeepTheirBackslashes) {
    COutlookUserInfo user;
    user.m_userName = L"O'Neil\\";
    RecordingHandler handler;
    CDBConnection link(&handler);
    ASSERT_EQ(ConnectTo(link), S_OK) << (handler.reports.empty() ? "" : handler.reports[0]);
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
    ASSERT_EQ(ConnectTo(link, TRUE), S_OK) << (handler.reports.empty() ? "" : handler.reports[0]);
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
