// The SQL object over the SQLite3 ODBC driver: codes, connecting, handle sharing,
// diagnostics and transactions.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "framework/core/loadconsts.h"
#include "framework/data/odbcobject.h"
#include "support/odbc_test_env.h"

namespace {

TEST(SqlCodes, FieldTypeTable) {
    struct Row {
        int code;
        const wchar_t* name;
        short cType;
        short paramType;
    };
    const Row rows[] = {{0, L"DBFT_UNKNOWN", 0, -9},      {1, L"DBFT_INT", -16, 4},
                        {2, L"DBFT_SMALLINT", -15, 5},    {3, L"DBFT_DOUBLE", 8, 8},
                        {4, L"DBFT_FLOAT", 7, 6},         {5, L"DBFT_CHAR", -8, -8},
                        {6, L"DBFT_VARCHAR", -8, -9},     {7, L"DBFT_BLOBVARCHAR", -8, -10},
                        {8, L"DBFT_BLOBBINARY", -2, -4},  {9, L"DBFT_DATE", 9, 9},
                        {10, L"DBFT_TIME", 10, 10},       {11, L"DBFT_SMALLTIME", 0, -9},
                        {12, L"DBFT_DATETIME", 11, 11},   {13, L"DBFT_SMALLDATETIME", 0, -9},
                        {14, L"DBFT_TIMESTAMP", 0, -9}};
    for (const auto& r : rows) {
        EXPECT_STREQ(GetFieldTypeName(r.code), r.name) << r.code;
        EXPECT_EQ(SqlCTypeOfFieldType(r.code), r.cType) << r.code;
        EXPECT_EQ(SqlParamTypeOfFieldType(r.code), r.paramType) << r.code;
    }
    EXPECT_STREQ(GetFieldTypeName(15), L"?");
    EXPECT_STREQ(GetFieldTypeName(-1), L"?");
    EXPECT_EQ(SqlCTypeOfFieldType(99), 0);
    EXPECT_EQ(FieldTypeOfSqlType(11, 19), DBFT_VARCHAR);  // timestamps read as text
    EXPECT_EQ(FieldTypeOfSqlType(12, 0), DBFT_BLOBVARCHAR);
    EXPECT_EQ(FieldTypeOfSqlType(-7, 1), DBFT_CHAR);
    EXPECT_EQ(FieldTypeOfSqlType(2, 10), DBFT_DOUBLE);
}

TEST(SqlCodes, SelectBuilders) {
    CODBCObject o;
    CStringArray cols, tables, conds, order;
    cols.Add(L"A");
    cols.Add(L"B");
    tables.Add(L"T");
    CString out;
    o.BuildSelectStatement(out, cols, tables, conds);
    EXPECT_STREQ(out, L"select A,B from T");
    o.BuildOrderedSelect(out, cols, tables, conds, order);
    EXPECT_STREQ(out, L"select A,B from T");
    conds.Add(L"X=1");
    conds.Add(L"Y=2");
    order.Add(L"A");
    order.Add(L"B");
    o.BuildOrderedSelect(out, cols, tables, conds, order);
    EXPECT_STREQ(out, L"select A,B from T where X=1 and Y=2 order by A,B");
}

// A SQL object whose driver diagnostics are given by the test (the message rules only).
class FixedDiagObject : public CODBCObject {
public:
    BOOL ok = TRUE;
    int nativeCode = 0;
    CString diag;
    BOOL GetDiagnosticText(CString& text, int* native, BOOL) override {
        if (!ok) return FALSE;
        text += diag;
        if (native) *native = nativeCode;
        return TRUE;
    }
};

TEST(SqlCodes, StatusMessages) {
    struct Case {
        int status;
        BOOL diagOk;
        int native;
        const wchar_t* before;
        int result;
        const wchar_t* message;
    };
    const Case cases[] = {
        {6, TRUE, 2627, L"", 10, L"Record already exists!"},
        {6, TRUE, 8, L"Was: ", 8, L"Was: S1000 general"},  // no text 3007: message kept, diag appended
        {6, TRUE, 5, L"", 5, L"A serious error occurred with database connection! (S1000 general)"},
        {6, TRUE, 208, L"", 6, L"S1000 general (Native error=208)"},
        {1, FALSE, 0, L"x", 1, L"Unknown error!"},
        {2, TRUE, 0, L"", 2, L"No data found!"},
        {7, TRUE, 0, L"", 7, L"Not enough memory!"},
        {11, TRUE, 0, L"", 11, L"Unknown error!"},
        {9, TRUE, 0, L"kept", 9, L"kept"},
        {8, TRUE, 0, L"kept", 8, L"kept"},
    };
    for (const auto& c : cases) {
        FixedDiagObject o;
        o.ok = c.diagOk;
        o.nativeCode = c.native;
        o.diag = L"S1000 general";
        o.SetStatus(c.status);
        CString message = c.before;
        int native = -1;
        EXPECT_EQ(o.GetStatusMessage(message, &native, FALSE), c.result) << c.status << "/" << c.native;
        EXPECT_STREQ(message, c.message) << c.status << "/" << c.native;
    }
    CString out;
    CODBCObject o;
    o.AppendNativeError(out, L"text", 0);
    EXPECT_STREQ(out, L"text");
    o.AppendNativeError(out, L"text", 208);
    EXPECT_STREQ(out, L"text (Native error=208)");
}

TEST(ConnectString, QuotingAndReading) {
    CODBCObject o;
    CString out;
    o.BuildFileDsnConnectString(out, L"X", L"sa", L"a;b=c}d", FALSE);
    EXPECT_STREQ(out, L"DSN=X;UID=sa;PWD={a;b=c}}d}");
    CString v;
    EXPECT_TRUE(GetConnectStringValue(out, L"PWD", v));
    EXPECT_STREQ(v, L"a;b=c}d");
    EXPECT_TRUE(GetConnectStringValue(L"DSN=X;UID=sa;PWD=", L"UID", v));
    EXPECT_STREQ(v, L"sa");
    EXPECT_TRUE(GetConnectStringValue(L"DSN=X;UID=sa;PWD=", L"PWD=", v));
    EXPECT_STREQ(v, L"");
    v = L"unchanged";
    EXPECT_FALSE(GetConnectStringValue(L"DSN=X;UID=sa;PWD=", L"APP", v));
    EXPECT_STREQ(v, L"unchanged");
    // blanks around an attribute name do not hide it
    EXPECT_TRUE(GetConnectStringValue(L"DSN=X; UID =sa;PWD=", L"UID", v));
    EXPECT_STREQ(v, L"sa");
    // a key inside a quoted value is not an attribute
    EXPECT_FALSE(GetConnectStringValue(L"PWD={x;UID=evil}", L"UID", v));
    o.BuildFileDsnConnectString(out, L"nosuchdsn", L"u", L"p", TRUE);
    EXPECT_STREQ(out, L"FILEDSN=nosuchdsn;UID=u;PWD=p");
}

// Every password value of a text is masked whole with the same mask: a braced one up to its
// closing brace whatever ";" or "}}" it holds, in any case and with blanks before "=".
TEST(ConnectString, PasswordsAreMaskedWholeWithAFixedMask) {
    const struct {
        const wchar_t* text;
        const wchar_t* shown;
    } cases[] = {
        {L"DSN=orders;UID=jane;PWD=s3cret;Port=1", L"DSN=orders;UID=jane;PWD=***;Port=1"},
        {L"DSN=x;PWD={se;cret}", L"DSN=x;PWD=***"},
        {L"DSN=x;PWD={se;cret};UID=u", L"DSN=x;PWD=***;UID=u"},
        {L"PWD={a;b=c}}d;e};UID=u", L"PWD=***;UID=u"},
        {L"pwd={unclosed;UID=u", L"pwd=***"},
        {L"Password=hunter2", L"Password=***"},
        {L"DSN=x; PASSWORD = {x}};y} ;Port=5", L"DSN=x; PASSWORD =*** ;Port=5"},
        {L"DSN=x;PWD=;UID=u", L"DSN=x;PWD=***;UID=u"},
        {L"DSN=a;PWD=1;x;Password={2};DSN=b", L"DSN=a;PWD=***;x;Password=***;DSN=b"},
        {L"Connect failed: [driver] login for \"u\" (PWD=abc)", L"Connect failed: [driver] login for \"u\" (PWD=***"},
        {L"no secret here; UID=pwd", L"no secret here; UID=pwd"},
        {L"", L""},
    };
    for (const auto& c : cases) EXPECT_STREQ(HideConnectStringSecrets(c.text), c.shown) << c.text;
}

class SqliteOdbc : public ::testing::Test {
protected:
    void SetUp() override {
        name_ = "lite" + std::to_string(++counter_);
        orvtest::AddSqliteDsn(name_);
    }
    CString Dsn() const { return CString(std::wstring(name_.begin(), name_.end()).c_str()); }
    std::string name_;
    static inline int counter_ = 0;
};

TEST_F(SqliteOdbc, ConnectByDsnStringAndCompletion) {
    CODBCObject a;
    CString error;
    ASSERT_TRUE(a.ConnectDataSource(Dsn(), L"", L"", nullptr, 5, FALSE, &error, FALSE)) << error.GetString();
    EXPECT_NE(a.GetConnection(), nullptr);
    EXPECT_NE(a.GetStatement(), nullptr);
    EXPECT_STREQ(a.GetDBMSName(), L"SQLite");
    EXPECT_STREQ(a.GetDataSource(), Dsn());
    EXPECT_FALSE(a.GetLogin().IsEmpty());  // no UID anywhere: the user's name
    EXPECT_EQ(a.GetHandleUserCount(), 1);

    CODBCObject b;
    ASSERT_TRUE(b.ConnectWithCompletion(Dsn(), L"me", L"a;b=c", nullptr, 5, FALSE, &error)) << error.GetString();
    EXPECT_STREQ(b.GetLogin(), L"me");
    EXPECT_STREQ(b.GetPassword(), L"a;b=c");

    CODBCObject c;
    std::string cs = orvtest::SqliteConnectString() + ";UID=bob;PWD={x;y}";
    ASSERT_TRUE(c.ConnectWithString(CString(std::wstring(cs.begin(), cs.end()).c_str()), 5, FALSE, &error))
        << error.GetString();
    // the SQLite3 driver's completed string carries no UID, so the login stays as it was
    EXPECT_TRUE(c.GetLogin().IsEmpty());
    EXPECT_TRUE(c.Disconnect());
    EXPECT_EQ(c.GetConnection(), nullptr);
}

TEST_F(SqliteOdbc, EnvironmentLivesAsLongAsTheLastObject) {
    EXPECT_EQ(CODBCObject::GetEnvironmentHandle(), nullptr);
    {
        auto a = std::make_unique<CODBCObject>();
        ASSERT_TRUE(a->ConnectDataSource(Dsn(), L"", L"", nullptr, 5, FALSE, nullptr, FALSE));
        auto b = std::make_unique<CODBCObject>();
        EXPECT_EQ(CODBCObject::GetEnvironmentUserCount(), 2);
        a.reset();
        EXPECT_NE(CODBCObject::GetEnvironmentHandle(), nullptr);
        b.reset();
    }
    EXPECT_EQ(CODBCObject::GetEnvironmentHandle(), nullptr);
    EXPECT_EQ(CODBCObject::GetEnvironmentUserCount(), 0);
}

// The environment and its users are guarded by the module's load-time lock: while another
// thread holds g_odbcEnvironmentLock no object can join or leave the environment.
TEST_F(SqliteOdbc, EnvironmentWaitsForTheModulesEnvironmentLock) {
    ASSERT_TRUE(g_odbcEnvironmentLock.Lock());
    std::promise<int> counted;
    std::future<int> count = counted.get_future();
    std::thread user([&] {
        CODBCObject object;
        counted.set_value(CODBCObject::GetEnvironmentUserCount());
    });
    // Never ready while the lock is held (a wait that can only end by timing out).
    EXPECT_EQ(count.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    g_odbcEnvironmentLock.Unlock();
    EXPECT_EQ(count.get(), 1);
    user.join();
    EXPECT_EQ(CODBCObject::GetEnvironmentUserCount(), 0);
}

TEST_F(SqliteOdbc, MissingDataSourceGivesStatusAndText) {
    CODBCObject o;
    CString error;
    EXPECT_FALSE(o.ConnectDataSource(L"no_such_dsn", L"", L"", nullptr, 5, FALSE, &error, FALSE));
    EXPECT_EQ(o.GetStatus(), DBSTATUS_ERROR);
    EXPECT_EQ(error.Find(L"IM002 "), 0) << error.GetString();
    EXPECT_GE(error.Find(L"Data source name not found"), 0);
    EXPECT_EQ(o.GetConnection(), nullptr);
}

}  // namespace
