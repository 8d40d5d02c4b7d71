// Catalog queries of the SQL object on every driver: tables, columns, primary and foreign
// keys and unique indexes of a real database.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "odbc_catalog_rows.h"
#include "support/db_backend_test.h"

namespace {

using orvtest::BoundRows;
using orvtest::CatalogColumn;
using orvtest::CatalogRows;
using orvtest::ExecSql;

class Catalog : public orvtest::DbBackendTest {
protected:
    void SetUp() override {
        DbBackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Connect(o);
        ASSERT_TRUE(ExecSql(o, L"CREATE TABLE parent (id INTEGER PRIMARY KEY, name VARCHAR(40) NOT NULL)"));
        ASSERT_TRUE(ExecSql(o, L"CREATE TABLE child (cid INTEGER NOT NULL, pid INTEGER NOT NULL, note TEXT, "
                               L"PRIMARY KEY (cid, pid), FOREIGN KEY (pid) REFERENCES parent (id))"));
        ASSERT_TRUE(ExecSql(o, L"CREATE UNIQUE INDEX parent_name ON parent (name)"));
        // other tests' tables of the same names are in their own schema (PostgreSQL) or
        // database (MariaDB, whose driver lists every database's tables without a catalog)
        if (backend() == orvtest::Backend::Pg) schema_ = orv::Utf8ToWide(db().name);
        if (backend() == orvtest::Backend::MariaDb) catalog_ = orv::Utf8ToWide(db().name);
    }
    const wchar_t* Schema() const { return schema_.empty() ? nullptr : schema_.c_str(); }
    const wchar_t* CatalogName() const { return catalog_.empty() ? nullptr : catalog_.c_str(); }
    CODBCObject o;
    std::wstring schema_, catalog_;
};

TEST_P(Catalog, TablesColumnsAndKeysOfARealDatabase) {
    ASSERT_TRUE(o.AllocStatement());
    ASSERT_TRUE(o.CheckSqlReturn(o.OdbcTables(CatalogName(), Schema(), nullptr, L"TABLE")));
    auto tables = CatalogColumn(CatalogRows(o), 3);
    std::sort(tables.begin(), tables.end());
    EXPECT_EQ(tables, (std::vector<std::wstring>{L"child", L"parent"}));

    ASSERT_TRUE(o.QueryTableColumns(L"child", schema_.c_str()));
    auto columns = BoundRows(o);
    EXPECT_EQ(CatalogColumn(columns, 4), (std::vector<std::wstring>{L"cid", L"pid", L"note"}));
    EXPECT_EQ(CatalogColumn(columns, 11), (std::vector<std::wstring>{L"0", L"0", L"1"}));  // nullable

    ASSERT_TRUE(o.QueryPrimaryKeys(L"child", Schema()));
    EXPECT_EQ(CatalogColumn(BoundRows(o), 4), (std::vector<std::wstring>{L"cid", L"pid"}));
    EXPECT_EQ(o.GetRowsetSize(), 1);

    ASSERT_TRUE(o.AllocStatement());
    ASSERT_TRUE(o.CheckSqlReturn(o.OdbcForeignKeys(CatalogName(), Schema(), L"parent", CatalogName(), Schema(), L"child")));
    auto keys = CatalogRows(o);
    EXPECT_EQ(CatalogColumn(keys, 4), (std::vector<std::wstring>{L"id"}));
    EXPECT_EQ(CatalogColumn(keys, 8), (std::vector<std::wstring>{L"pid"}));

    ASSERT_TRUE(o.AllocStatement());
    ASSERT_TRUE(o.CheckSqlReturn(o.OdbcStatistics(CatalogName(), Schema(), L"parent", SQL_INDEX_UNIQUE, SQL_QUICK)));
    auto indexes = CatalogColumn(CatalogRows(o), 6);
    EXPECT_NE(std::find(indexes.begin(), indexes.end(), L"parent_name"), indexes.end());

    // A table that does not exist has no columns and no keys.
    ASSERT_TRUE(o.QueryTableColumns(L"nosuchtable", schema_.c_str()));
    EXPECT_TRUE(BoundRows(o).empty());
}

ORV_DB_SUITE(Catalog);

}  // namespace
