// The application SQL object without a database: administrator settings read and written back,
// the field type names and SQL Server versions, and the text of a connect that finds no data
// source. Its cases on a database run on every driver: ovsqlobject_db_test.cpp.
#include <gtest/gtest.h>

#include "afx/winapp.h"
#include "framework/data/ovsqlobject.h"
#include "framework/data/sqltrace.h"
#include "ovsql_test_util.h"
#include "support/odbc_test_env.h"

namespace {

class CSettingsTestApp : public CWinApp {
public:
    CSettingsTestApp() : CWinApp(L"OVSQL Tests") { SetRegistryKey(L"Velmora"); }
};
CSettingsTestApp theApp;

using ovsqltest::AdminValue;
using ovsqltest::ClearAdmin;
using ovsqltest::SetAdmin;

class OVSQLObjectTest : public testing::Test {
protected:
    void SetUp() override {
        orvtest::UsePrivateOdbcIni();
        ClearAdmin();
        SetTraceMode(0);
    }
    void TearDown() override {
        ClearAdmin();
        SetTraceMode(0);
    }
};

TEST_F(OVSQLObjectTest, MissingSettingsAreWrittenBackWithTheirDefaults) {
    SetTraceMode(1);
    COVSQLObject object;
    EXPECT_EQ(AdminValue(L"SQLTrace"), 0);
    EXPECT_EQ(GetTraceMode(), 1);  // the trace mode is left as it was
    EXPECT_EQ(AdminValue(L"BlockSQLServerFastForward"), 0);
    EXPECT_EQ(AdminValue(L"ForceForwardOnly"), 0);
    EXPECT_EQ(AdminValue(L"DefaultDBVarcharLength"), 128);
    EXPECT_EQ(object.GetDefaultTextLength(), 128);
    EXPECT_EQ(object.GetSqlServerMode(), 0);
    EXPECT_FALSE(object.GetForceForwardOnly());
    EXPECT_FALSE(object.GetExecInThread());
}

TEST_F(OVSQLObjectTest, SettingsTakeEffect) {
    struct Case {
        int sqlTrace;
        int modeBefore, modeAfter, traceWrittenBack;
    };
    const Case cases[] = {{1, 0, 3, 1}, {0, 3, 0, 0}, {-4, 3, 0, -4}, {2, 1, 1, 0}, {5, 3, 3, 0}};
    for (const auto& c : cases) {
        ClearAdmin();
        SetAdmin(L"SQLTrace", c.sqlTrace);
        SetTraceMode(c.modeBefore);
        COVSQLObject object;
        EXPECT_EQ(GetTraceMode(), c.modeAfter) << c.sqlTrace;
        EXPECT_EQ(AdminValue(L"SQLTrace"), c.traceWrittenBack) << c.sqlTrace;
    }

    ClearAdmin();
    SetAdmin(L"BlockSQLServerFastForward", 1);
    SetAdmin(L"ForceForwardOnly", 1);
    SetAdmin(L"DefaultDBVarcharLength", 300);
    COVSQLObject object(TRUE);
    EXPECT_EQ(object.GetSqlServerMode(), 4);
    EXPECT_TRUE(object.GetForceForwardOnly());
    EXPECT_TRUE(object.GetExecInThread());
    EXPECT_EQ(object.GetDefaultTextLength(), 300);
    EXPECT_EQ(AdminValue(L"ForceForwardOnly"), 1);  // set values are not rewritten

    SetAdmin(L"DefaultDBVarcharLength", 0);  // a bad length falls back to the default
    COVSQLObject bad;
    EXPECT_EQ(bad.GetDefaultTextLength(), 128);
    EXPECT_EQ(AdminValue(L"DefaultDBVarcharLength"), 0);
}

TEST(OVSQLObjectNames, FieldTypeNamesAndSqlServerVersions) {
    EXPECT_STREQ(GetDBFieldTypeName(0), L"DBFT_UNKNOWN");
    EXPECT_STREQ(GetDBFieldTypeName(14), L"DBFT_TIMESTAMP");
    EXPECT_STREQ(GetDBFieldTypeName(15), L"?");
    struct Case {
        LPCWSTR version;
        int mode;
    };
    const Case cases[] = {{L"", 1},         {L"06.50.0201", 1}, {L"07.00.0623", 2},
                          {L"08.00.2039", 3}, {L"10.50.1600", 3}, {L"garbage", 1}};
    for (const auto& c : cases) EXPECT_EQ(COVSQLObject::SqlServerModeOfVersion(c.version), c.mode) << c.version;
}

TEST_F(OVSQLObjectTest, FailedConnectNamesTheCallWithoutThePassword) {
    COVSQLObject object;
    CString error;
    EXPECT_FALSE(object.ConnectDataSource(L"NoSuchOvDsn", L"bob", L"topsecret", L"sales", 5, FALSE, &error, FALSE));
    EXPECT_EQ(object.GetSqlServerMode(), 0);
    EXPECT_EQ(error.Find(L"Database call:\nConnect DSN:NoSuchOvDsn, Login:bob, Password:***,Database: sales "
                         L"TimeOut:5\n\n"),
              0)
        << static_cast<LPCWSTR>(error);
    EXPECT_LT(error.Find(L"topsecret"), 0);
    EXPECT_GT(error.GetLength(), 90);  // the driver manager's text follows
}

}  // namespace
