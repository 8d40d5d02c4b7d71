// The link database connection on the PostgreSQL test server: a connect with login and
// password, tables with their schema, the column catalogue, distinct values and the row count
// under a filter, where the driver's catalogue differs from the SQLite3 one.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/ovapp.h"
#include "framework/data/dbconnection.h"
#include "framework/data/dynpersistent.h"
#include "framework/data/fieldinfo.h"
#include "linkconn_test_util.h"
#include "support/odbc_test_env.h"
#include "ui/msgbox.h"

namespace {

using linktest::Narrow;
using linktest::Wide;

TEST(LinkConnectionPg, CatalogueDistinctValuesAndCount) {
    ORV_REQUIRE_PG(pg);
    orv::MessageBoxSink::Reset();
    orv::MessageBoxSink::SetEcho(false);
    orvtest::AddPgDsn("pglink", pg);
    COVApp app(L"LinkPg");
    linktest::RecordingHandler handler;
    {
        CDBConnection link(&handler);
        CString dsn = L"pglink", login = Wide(pg.user), password = Wide(pg.password);
        ASSERT_EQ(link.Connect(dsn, login, password, FALSE, FALSE), S_OK)
            << (handler.reports.empty() ? "" : handler.reports[0]);
        CString user, name;
        ASSERT_EQ(link.GetDatabaseUser(user, name), S_OK);
        EXPECT_EQ(user, login);
        EXPECT_EQ(name, login);

        CRowsArray rows;
        CString sql = L"DROP TABLE IF EXISTS link_people";
        link.QueryRows(&sql, 0, 0, rows, nullptr);
        sql = L"DROP TABLE IF EXISTS linkxpeople";
        link.QueryRows(&sql, 0, 0, rows, nullptr);
        handler.reports.clear();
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

        CStringArray tables;
        ASSERT_EQ(link.GetTables(dsn, login, password, tables, FALSE), S_OK);
        bool found = false;
        for (INT_PTR i = 0; i < tables.GetSize(); ++i) found = found || tables[i] == L"public.link_people";
        EXPECT_TRUE(found);

        CString table = L"public.link_people";
        CStringArray columns;
        ASSERT_EQ(link.GetColumns(table, columns), S_OK);
        EXPECT_EQ(table, CString(L"link_people"));
        std::vector<std::string> lines;
        for (INT_PTR i = 0; i < columns.GetSize(); ++i) lines.push_back(Narrow(columns[i]));
        ASSERT_EQ(lines.size(), 5u);
        EXPECT_EQ(lines[0], "id\t4\t4\t1\t1");
        // The Unicode driver reports varchar as a wide type with its length in bytes.
        EXPECT_EQ(lines[1], "name\t-9\t40\t1\t0");
        EXPECT_EQ(lines[2], "born\t91\t6\t0\t0");
        EXPECT_EQ(lines[3].substr(0, 8), "country\t");
        EXPECT_EQ(lines[4].substr(0, 6), "notes\t");

        CString column = L"country";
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

        sql = L"DROP TABLE link_people";
        s->ExecDirect(sql, FALSE);
        s->CloseStatement();
        sql = L"DROP TABLE linkxpeople";
        s->ExecDirect(sql, FALSE);
        s->CloseStatement();
    }
    EXPECT_EQ(app.FindConnection(L"D_CONNECT"), nullptr);
    app.ExitInstance();
}

}  // namespace
