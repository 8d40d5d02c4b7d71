// Catalog queries, browsing connect, ODBC.INI values and file data sources over the SQLite3
// driver.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <algorithm>
#include <vector>

#include "base/textconv.h"
#include "framework/data/odbcobject.h"
#include "odbc_catalog_rows.h"
#include "support/odbc_test_env.h"

namespace {

using orvtest::CatalogColumn;
using orvtest::BoundRows;
using orvtest::CatalogRows;
using orvtest::ExecSql;

class SqliteCatalog : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(orvtest::ConnectNewSqlite(o));
        ASSERT_TRUE(ExecSql(o, L"CREATE TABLE parent (id INTEGER PRIMARY KEY, name VARCHAR(40) NOT NULL)"));
        ASSERT_TRUE(ExecSql(o, L"CREATE TABLE child (cid INTEGER NOT NULL, pid INTEGER NOT NULL REFERENCES "
                               L"parent(id), note TEXT, PRIMARY KEY (cid, pid))"));
        ASSERT_TRUE(ExecSql(o, L"CREATE UNIQUE INDEX parent_name ON parent (name)"));
    }
    CODBCObject o;
};

TEST_F(SqliteCatalog, BrowsingConnectFailureLeavesNoConnection) {
    CODBCObject b;
    std::string cs = orvtest::SqliteConnectString() + ";PWD=secret";
    CString connectString(orv::Utf8ToWide(cs).c_str());
    const CString before(connectString);
    CString error;
    // The SQLite3 driver has no browsing connect.
    EXPECT_FALSE(b.ConnectBrowse(connectString, 5, 0, &error));
    EXPECT_EQ(b.GetStatus(), DBSTATUS_ERROR);
    EXPECT_FALSE(error.IsEmpty());
    EXPECT_EQ(error.Find(L"secret"), -1) << error.GetString();
    EXPECT_EQ(b.GetConnection(), nullptr);
    EXPECT_STREQ(connectString, before);
}

TEST(OdbcIni, DataSourceValuesAndFileDataSources) {
    orvtest::AddSqliteDsn("inilite");
    CString value;
    EXPECT_TRUE(ReadOdbcIniValue(L"inilite", L"Driver", value));
    EXPECT_STREQ(value, L"SQLite3");
    EXPECT_TRUE(ReadOdbcIniValue(L"inilite", L"NoSuchKey", value));
    EXPECT_TRUE(value.IsEmpty());

    // The machine's data sources, first entry then the next ones.
    CODBCObject o;
    CString name, description, found;
    for (BOOL ok = o.GetDataSourceEntry(SQL_FETCH_FIRST, name, &description); ok;
         ok = o.GetDataSourceEntry(SQL_FETCH_NEXT, name, &description))
        if (name == L"inilite") found = description;
    EXPECT_STREQ(found, L"SQLite3");
    EXPECT_EQ(o.GetStatus(), DBSTATUS_NO_DATA);

    auto dir = std::filesystem::temp_directory_path() / "filedsns";
    std::filesystem::create_directories(dir / "folder.dsn");
    for (const char* f : {"b.dsn", "a.DSN", "c.txt"}) std::ofstream(dir / f) << "[ODBC]\nDRIVER=SQLite3\n";
    orvtest::AddDsn("ODBC File DSN", {{"DefaultDSNDir", dir.string()}});
    // (asked first here: the driver manager keeps ODBC.INI answers, misses included, a while)
    EXPECT_TRUE(GetDefaultFileDsnDirectory(value));
    EXPECT_STREQ(value, orv::Utf8ToWide(dir.string()).c_str());
    CStringArray names;
    names.Add(L"machine");
    EXPECT_TRUE(ListFileDsns(names));
    ASSERT_EQ(names.GetSize(), 3);  // appended behind what the list held
    EXPECT_STREQ(names[1], L"a.DSN");
    EXPECT_STREQ(names[2], L"b.dsn");

    std::filesystem::remove(dir / "a.DSN");
    names.RemoveAll();
    EXPECT_FALSE(ListFileDsns(names));  // one entry only
    EXPECT_EQ(names.GetSize(), 1);
}

}  // namespace
